// Where sign-in, invitation and onboarding pages send the user: targets from
// outside are checked, judged by the route guard, and made openable.
import { afterEach, describe, expect, it, vi } from "vitest";

import { FakeShellStorage } from "@/tests/support/fake-shell-storage";
import { installPageHost, SHELL_USER_AGENT } from "@/tests/support/page-host";

import {
  canonicalTarget,
  goToAppRoute,
  inviteTokenFromCallback,
  landingHref,
  routableHref,
  tokenRouteOf,
  type LandingInput,
} from "./auth-navigation";

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("invitation routes", () => {
  it.each([
    { href: "/invite/inv-abc", found: { route: "/invite", token: "inv-abc" } },
    { href: "/invite/_/?nativeId=inv-abc", found: { route: "/invite", token: "inv-abc" } },
    { href: "/invite/_?nativeId=inv%20abc", found: { route: "/invite", token: "inv abc" } },
    { href: "/project-invite/pinv-1/", found: { route: "/project-invite", token: "pinv-1" } },
    { href: "/invite/_", found: null },
    { href: "/invite/a/b", found: null },
    { href: "/invites/x", found: null },
    { href: "/dashboard", found: null },
  ])("$href holds $found", ({ href, found }) => {
    expect(tokenRouteOf(href)).toEqual(found);
  });

  it.each([
    { callbackUrl: "/invite/inv-abc", token: "inv-abc" },
    { callbackUrl: "/invite/_/?nativeId=inv-abc", token: "inv-abc" },
    { callbackUrl: "/project-invite/pinv-1", token: null },
    { callbackUrl: "//evil.example/invite/x", token: null },
    { callbackUrl: null, token: null },
  ])("a login callback $callbackUrl carries the invitation $token", ({ callbackUrl, token }) => {
    expect(inviteTokenFromCallback(callbackUrl)).toBe(token);
  });

  it("writes exported record pages with their id, so the guard (which drops queries) keeps it", () => {
    expect(canonicalTarget("/invite/_/?nativeId=inv-abc")).toBe("/invite/inv-abc/");
    expect(canonicalTarget("/wholesale/orders/_/?nativeId=AAECAwQFBgcICQoLDA0ODw")).toBe(
      "/wholesale/orders/00010203-0405-0607-0809-0a0b0c0d0e0f/",
    );
    expect(canonicalTarget("/wholesale/orders?x=1")).toBe("/wholesale/orders?x=1");
  });

  it("opens invitations in the exported form and shop routes under the branch", () => {
    expect(routableHref("/invite/inv-abc", "main")).toBe("/invite/_/?nativeId=inv-abc");
    expect(routableHref("/shop/inventory", "godown")).toBe("/shop/b/_/inventory");
    expect(routableHref("/dashboard", "main")).toBe("/dashboard");
  });
});

describe("landingHref", () => {
  const guard = (allowed: readonly string[], home: string) => (path: string) => (allowed.includes(path.split("?")[0] ?? "") ? path : home);
  const base: Omit<LandingInput, "target"> = {
    fallback: "/dashboard",
    resolveLanding: guard(["/dashboard", "/wholesale/orders", "/invite/inv-abc/"], "/shop/inventory"),
    branchKey: "main",
    androidLocalhost: false,
  };

  it.each([
    { case: "an allowed target", target: "/wholesale/orders", href: "/wholesale/orders" },
    { case: "no target", target: null, href: "/dashboard" },
    { case: "a target the guard refuses", target: "/ops/users", href: "/shop/b/_/inventory" },
    { case: "another origin", target: "https://evil.example/dashboard", href: "/dashboard" },
    { case: "a protocol-relative address", target: "//evil.example", href: "/dashboard" },
    { case: "a backslash trick", target: "/\\evil.example", href: "/dashboard" },
    { case: "a control character", target: "/\tevil", href: "/dashboard" },
    { case: "an exported invitation", target: "/invite/_/?nativeId=inv-abc", href: "/invite/_/?nativeId=inv-abc" },
  ])("lands $case on $href", ({ target, href }) => {
    expect(landingHref({ ...base, target })).toBe(href);
  });

  it("gives the Android app's local pages their stored form", () => {
    expect(landingHref({ ...base, target: "/ops", androidLocalhost: true })).toBe("/shop/b/_/inventory/");
  });
});

describe("goToAppRoute", () => {
  it("moves through the shell's page navigation in the shell, and through the router elsewhere", async () => {
    const shell = new FakeShellStorage();
    installPageHost({ url: "vantrel://app.localhost/login/index.html", userAgent: SHELL_USER_AGENT, shellInvoke: shell.handle });
    const router = { replace: vi.fn() };
    goToAppRoute("/invite/_/?nativeId=inv-abc", router);
    await vi.waitFor(() => expect(shell.calls.map((call) => call.command)).toContain("navigate_bundled_path"));
    expect(shell.callsOf("navigate_bundled_path")).toEqual([{ path: "invite/_/index.html?nativeId=inv-abc" }]);
    expect(router.replace).not.toHaveBeenCalled();

    vi.unstubAllGlobals();
    installPageHost({ url: "https://vantrel.example/login/" });
    goToAppRoute("/dashboard", router);
    expect(router.replace).toHaveBeenCalledWith("/dashboard");
  });
});
