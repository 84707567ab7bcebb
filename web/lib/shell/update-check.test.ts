import { describe, expect, it } from "vitest";

import { NATIVE_BRIDGE_TEXTS } from "./native-bridge";
import {
  androidDownloadUrl,
  compareVersions,
  decideUpdatePrompt,
  desktopUpdateOutcome,
  isBillingPath,
  isSignInPath,
  carriedVersionDocumentReads,
  parseVersionDocument,
  promptAfterNavigation,
  UPDATE_TEXTS,
  updateDue,
  visiblePrompt,
  type VersionInfo,
} from "./update-check";

describe("compareVersions", () => {
  it.each([
    { left: "1.2.10", right: "1.2.9", expected: 1 },
    { left: "1.2.9", right: "1.2.10", expected: -1 },
    { left: "v1.3.0", right: "1.3.0", expected: 0 },
    { left: "V2.0.0", right: "v2.0.0", expected: 0 },
    { left: "2.0.0", right: "10.0.0", expected: -1 },
    { left: "1.0.2-beta.1", right: "1.0.2", expected: 0 },
    // Not major.minor.patch on one side: equal texts are equal, others compare as text.
    { left: "nightly", right: "nightly", expected: 0 },
    { left: "1.2", right: "1.10", expected: 1 },
    { left: "", right: "1.0.0", expected: -1 },
  ])("$left against $right is $expected", ({ left, right, expected }) => {
    expect(compareVersions(left, right)).toBe(expected);
  });
});

describe("parseVersionDocument", () => {
  const desktop = { latest: "1.1.0", minRequired: "1.0.0" };
  const android = { latest: "1.1.0", minRequired: "1.0.0", notes: "Faster billing" };

  it("reads the document bare or under data", () => {
    expect(parseVersionDocument({ desktop, android })).toEqual({ desktop, android });
    expect(parseVersionDocument({ data: { desktop, android } })).toEqual({ desktop, android });
  });

  it.each([
    { case: "nothing", body: null },
    { case: "an error envelope", body: { error: { code: "INTERNAL_ERROR", message: "down" } } },
    { case: "a platform missing", body: { desktop } },
    { case: "a version that is not text", body: { desktop: { latest: 2, minRequired: "1.0.0" }, android } },
  ])("gives nothing for $case", ({ body }) => {
    expect(parseVersionDocument(body)).toBeNull();
  });

  it("reads a carried document as one exactly when the route's schema would", () => {
    for (const [value, reads] of [
      [{ desktop, android }, true],
      [{ desktop, android, extra: 1 }, true],
      [{ desktop, android: { ...android, notes: 3 } }, false],
      [{ desktop: { latest: 2, minRequired: "1.0.0" }, android }, false],
      [{ desktop }, false],
      [{ data: { desktop, android } }, false], // carried as read, never under data
      [null, false],
      ["1.1.0", false],
    ] as const) {
      expect(carriedVersionDocumentReads(value)).toBe(reads);
      if (reads) expect(parseVersionDocument(value)).not.toBeNull();
      else if (!(typeof value === "object" && value !== null && "data" in value)) expect(parseVersionDocument(value)).toBeNull();
    }
  });
});

describe("updateDue", () => {
  const info: VersionInfo = { latest: "1.2.0", minRequired: "1.1.0" };

  it.each([
    { current: "1.0.9", due: { mandatory: true, optional: false } },
    { current: "1.1.0", due: { mandatory: false, optional: true } },
    { current: "v1.2.0", due: { mandatory: false, optional: false } },
    { current: "1.3.0", due: { mandatory: false, optional: false } },
    // A shell that cannot tell its version is never prompted.
    { current: "0.0.0", due: { mandatory: false, optional: false } },
  ])("$current", ({ current, due }) => {
    expect(updateDue(current, info)).toEqual(due);
  });
});

describe("where the prompt may show", () => {
  it.each([
    { path: "/shop/b/_/invoices/new/", billing: true },
    { path: "/shop/b/main/invoices", billing: true },
    { path: "/shop/invoices/retail/new", billing: true },
    { path: "/shop/b/_/invoices/retail/new/?nativeId=x", billing: true },
    { path: "/cashier", billing: true },
    { path: "/cashier/scan/", billing: true },
    { path: "/shop/b/_/customers/", billing: false },
    { path: "/shop/b/_/inventory/", billing: false },
    { path: "/cashiers", billing: false },
    { path: "/dashboard/", billing: false },
    // Only shop pages count; the same words elsewhere do not.
    { path: "/wholesale/invoices", billing: false },
    { path: "/shopping/invoices", billing: false },
  ])("$path is a billing page: $billing", ({ path, billing }) => {
    expect(isBillingPath(path)).toBe(billing);
  });

  it.each([
    { path: "/login/", signIn: true },
    { path: "/login?callbackUrl=%2Fdashboard", signIn: true },
    { path: "/verify-email/", signIn: true },
    { path: "/auth/google/native/done/", signIn: true },
    { path: "/dashboard/", signIn: false },
    { path: "/invite/_/", signIn: false },
  ])("$path is a sign-in page: $signIn", ({ path, signIn }) => {
    expect(isSignInPath(path)).toBe(signIn);
  });
});

describe("the prompt after a check", () => {
  const info: VersionInfo = { latest: "1.3.0", minRequired: "1.1.0" };
  const billingPage = "/shop/b/_/invoices/new/";

  it("blocks at once when the update is required, even on a billing page", () => {
    const prompt = decideUpdatePrompt({ current: "1.0.0", info, path: billingPage, dismissedVersion: "1.3.0" });
    expect(prompt.kind).toBe("blocking");
    expect(visiblePrompt(prompt, billingPage).kind).toBe("blocking");
  });

  it("holds an optional update back on a billing page and shows it on the next other page", () => {
    const held = decideUpdatePrompt({ current: "1.2.0", info, path: billingPage, dismissedVersion: null });
    expect(held.kind).toBe("held");
    expect(visiblePrompt(held, billingPage).kind).toBe("none");
    expect(promptAfterNavigation(held, "/shop/b/_/invoices/retail/new/").kind).toBe("held");
    const shown = promptAfterNavigation(held, "/dashboard/");
    expect(shown).toEqual({ kind: "dialog", current: "1.2.0", info });
    expect(promptAfterNavigation(shown, billingPage).kind).toBe("held");
  });

  it("offers an optional update elsewhere, unless that very version was put off", () => {
    expect(decideUpdatePrompt({ current: "1.2.0", info, path: "/dashboard/", dismissedVersion: null }).kind).toBe("dialog");
    expect(decideUpdatePrompt({ current: "1.2.0", info, path: "/dashboard/", dismissedVersion: "1.3.0" }).kind).toBe("none");
    // "Later" put off 1.2.5, not the next version.
    expect(decideUpdatePrompt({ current: "1.2.0", info, path: "/dashboard/", dismissedVersion: "1.2.5" }).kind).toBe("dialog");
  });

  it("never shows anything on the sign-in pages", () => {
    const blocking = decideUpdatePrompt({ current: "1.0.0", info, path: "/dashboard/", dismissedVersion: null });
    expect(visiblePrompt(blocking, "/login/").kind).toBe("none");
    expect(visiblePrompt(blocking, "/dashboard/").kind).toBe("blocking");
  });
});

describe("desktopUpdateOutcome", () => {
  it.each([
    { case: "installed (the shell restarts)", result: { ok: true }, outcome: { openInstaller: false, message: null } },
    {
      case: "nothing to install",
      result: { ok: true, message: NATIVE_BRIDGE_TEXTS.alreadyUpToDate },
      outcome: { openInstaller: false, message: NATIVE_BRIDGE_TEXTS.alreadyUpToDate },
    },
    {
      case: "the updater failed and opened the download itself",
      result: { ok: false, message: NATIVE_BRIDGE_TEXTS.autoUpdateUnavailable },
      outcome: { openInstaller: false, message: NATIVE_BRIDGE_TEXTS.autoUpdateUnavailable },
    },
    {
      case: "a failure with its own text",
      result: { ok: false, message: "Not running in desktop shell" },
      outcome: { openInstaller: true, message: "Not running in desktop shell" },
    },
    {
      case: "a failure without text",
      result: { ok: false },
      outcome: { openInstaller: true, message: UPDATE_TEXTS.desktopDownloadOpened },
    },
  ])("$case", ({ result, outcome }) => {
    expect(desktopUpdateOutcome(result)).toEqual(outcome);
  });
});

describe("androidDownloadUrl", () => {
  it.each([
    {
      case: "the store page first",
      document: { data: { playStoreUrl: "https://play.example/app", apkUrl: "https://dl.example/Vantrel.apk" } },
      url: "https://play.example/app",
    },
    { case: "else the APK with the version", document: { apkUrl: "https://dl.example/Vantrel.apk?ch=1" }, url: "https://dl.example/Vantrel.apk?ch=1&v=1.3.0" },
    { case: "no address", document: { data: {} }, url: null },
    { case: "an address that is not https", document: { apkUrl: "javascript:alert(1)" }, url: null },
  ])("$case", ({ document, url }) => {
    expect(androidDownloadUrl(document, "1.3.0")).toBe(url);
  });
});
