import { describe, expect, it } from "vitest";

import { isPublicPath, loginRedirectTarget, organizationSetupTarget } from "./auth-guard";

describe("the session guard's targets", () => {
  it.each([
    ["/", true],
    ["/login", true],
    ["/login/", true],
    ["/invite/_", true],
    ["/warehouse/join", true],
    ["/verify-email?token=x", true],
    ["/dashboard", false],
    ["/loginx", false],
    ["/warehouse", false],
  ] as const)("%s is public: %s", (path, expected) => {
    expect(isPublicPath(path)).toBe(expected);
  });

  it.each([
    ["/wholesale/orders", "/login?callbackUrl=%2Fwholesale%2Forders"],
    ["/wholesale/orders/", "/login?callbackUrl=%2Fwholesale%2Forders"],
    ["/shop/b/_/invoices/new", "/login?callbackUrl=%2Fshop%2Fb%2F_%2Finvoices%2Fnew"],
  ])("signed out on %s goes to %s", (path, target) => {
    expect(loginRedirectTarget(path)).toBe(target);
  });

  it.each([
    ["the session ended by itself: back to the page afterwards", false, "/login?callbackUrl=%2Fwholesale%2Fparties"],
    ["its member signed out: the next one starts at their own landing page", true, "/login"],
  ])("on /wholesale/parties, %s", (_case, signedOutByUser, target) => {
    expect(loginRedirectTarget("/wholesale/parties/", signedOutByUser)).toBe(target);
  });

  it.each([
    { path: "/dashboard", warehouseAppMode: false, target: "/onboarding" },
    { path: "/dashboard", warehouseAppMode: true, target: "/warehouse/join" },
    { path: "/onboarding", warehouseAppMode: false, target: null },
    { path: "/warehouse/join", warehouseAppMode: true, target: null },
    { path: "/ops/users", warehouseAppMode: false, target: null },
  ])("without an organisation, $path (app mode $warehouseAppMode) goes to $target", ({ path, warehouseAppMode, target }) => {
    expect(organizationSetupTarget(path, warehouseAppMode)).toBe(target);
  });
});
