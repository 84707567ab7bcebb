// Developer Mode: the unlock code kept per organisation for this browser
// session only, checked by the server, and sent with the organisation's
// requests.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { installShellPage, type SessionPage } from "@/tests/support/session-page";
import { FIXTURE_EMAILS, FIXTURE_IDS, FIXTURE_PASSWORD, startStub, type RunningStub } from "@/tests/support/stub-server";

import { ONBOARDING_FIXTURE } from "../../../stub-server/src/routes/onboarding-invites";
import type * as AuthStore from "./auth-store";
import type * as DevMode from "./dev-mode";
import type * as SignInFlow from "./sign-in-flow";

let stub: RunningStub;
let session: SessionPage;
let devMode: typeof DevMode;
let auth: typeof AuthStore;
let flow: typeof SignInFlow;

const ORG = FIXTURE_IDS.testTraders;
const STORAGE_KEY = `tovani:dev-mode:${ORG}`;
const UNLOCK_CODE = ONBOARDING_FIXTURE.retailUnlockCode;

beforeAll(async () => {
  stub = await startStub();
});
afterAll(async () => {
  await stub.close();
});
beforeEach(async () => {
  await stub.reset();
  session = await installShellPage(stub, "vantrel://app.localhost/dashboard/index.html");
  [devMode, auth, flow] = await Promise.all([import("./dev-mode"), import("./auth-store"), import("./sign-in-flow")]);
});
afterEach(() => {
  auth.useAuthStore.getState().logout();
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
});

describe("the stored unlock", () => {
  it("lasts eight hours, then reads as locked and is removed", () => {
    const now = Date.UTC(2025, 0, 6, 4, 30);
    devMode.setDevModeCode(ORG, "ABC123", now);
    expect(JSON.parse(String(session.page.sessionStorage.getItem(STORAGE_KEY)))).toEqual({ code: "ABC123", expiresAt: now + 28_800_000 });
    expect(devMode.getDevModeCode(ORG, now + 28_799_999)).toBe("ABC123");
    expect(devMode.getDevModeCode(FIXTURE_IDS.rivalWholesale, now)).toBeNull();

    expect(devMode.getDevModeCode(ORG, now + 28_800_000)).toBeNull();
    expect(session.page.sessionStorage.getItem(STORAGE_KEY)).toBeNull();
  });

  it.each([["not json"], ['{"code":""}'], ['{"code":"X","expiresAt":"later"}'], ["null"]])("removes the unreadable entry %s", (text) => {
    session.page.sessionStorage.setItem(STORAGE_KEY, text);
    expect(devMode.getDevModeCode(ORG)).toBeNull();
    expect(session.page.sessionStorage.getItem(STORAGE_KEY)).toBeNull();
  });

  it.each([
    [" dev tt 2025 ", "DEVTT2025"],
    ["a".repeat(40), "A".repeat(32)],
    ["\tx\ny", "XY"],
  ])("takes the typed code %j as %j", (typed, code) => {
    expect(devMode.normalizeUnlockCodeInput(typed)).toBe(code);
  });
});

describe("unlocking", () => {
  beforeEach(async () => {
    expect(await flow.signInWithPassword(FIXTURE_EMAILS.owner, FIXTURE_PASSWORD)).toEqual({ kind: "signed-in" });
    stub.server.state.requestLog.splice(0);
  });

  it("refuses a wrong code and keeps nothing", async () => {
    expect(await devMode.unlockDevMode(ORG, "WRONG1")).toEqual({ kind: "refused", message: "Incorrect unlock code." });
    expect(devMode.getDevModeCode(ORG)).toBeNull();
  });

  it("keeps an accepted code for the session only, tells the page, and sends it with the organisation's requests", async () => {
    const changed = vi.fn();
    Object.assign(window, { dispatchEvent: changed });
    const typed = ` ${UNLOCK_CODE.toLowerCase().slice(0, 3)} ${UNLOCK_CODE.toLowerCase().slice(3)}`;

    expect(await devMode.unlockDevMode(ORG, typed)).toEqual({ kind: "unlocked" });
    expect(devMode.getDevModeCode(ORG)).toBe(UNLOCK_CODE);
    expect(changed).toHaveBeenCalledWith(expect.objectContaining({ type: "tovani:dev-mode-changed" }));

    const sent: Array<string | null> = [];
    const pageFetch = globalThis.fetch;
    vi.stubGlobal("fetch", (input: RequestInfo | URL, init?: RequestInit) => {
      sent.push(new Headers(init?.headers).get("X-Retail-Unlock-Code"));
      return pageFetch(input, init);
    });
    expect(await auth.verifySession()).toBe(true);
    expect(sent).toEqual([UNLOCK_CODE]);
    const [unlock] = await stub.requests();
    expect(unlock?.body).toEqual({ password: "[redacted]" });

    // Nowhere that outlives the session: not in localStorage (display cache, tokens' copy, flags).
    for (let index = 0; index < session.page.localStorage.length; index += 1) {
      const key = session.page.localStorage.key(index) ?? "";
      expect(session.page.localStorage.getItem(key)).not.toContain(UNLOCK_CODE);
    }

    devMode.lockDevMode(ORG);
    expect(devMode.getDevModeCode(ORG)).toBeNull();
  });

  it("says so when the server cannot check the code", async () => {
    await stub.fault({ path: "/api/v1/shop/retail-unlock", status: 500 });
    expect(await devMode.unlockDevMode(ORG, UNLOCK_CODE)).toEqual({ kind: "refused", message: "Could not verify password. Try again." });
  });

  it("opens retail bills only when the unlock is known and on", () => {
    expect(devMode.canUseRetailBills({ ready: true, canAccess: true })).toBe(true);
    expect(devMode.canUseRetailBills({ ready: false, canAccess: true })).toBe(false);
    expect(devMode.canUseRetailBills({ ready: true, canAccess: false })).toBe(false);
  });
});
