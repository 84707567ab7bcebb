import { describe, expect, it } from "vitest";

import { isPathUnder, routePath, safeInAppPath } from "./in-app-path";

describe("safeInAppPath", () => {
  it.each([
    ["/wholesale/orders?x=1", "/wholesale/orders?x=1"],
    ["  /dashboard  ", "/dashboard"],
    ["/shop/b/_/invoices/_/?nativeId=abc#top", "/shop/b/_/invoices/_/?nativeId=abc#top"],
    ["/", "/"],
    ["/%2F%2Fevil.example", "/%2F%2Fevil.example"],
  ])("accepts %j", (target, expected) => {
    expect(safeInAppPath(target)).toBe(expected);
  });

  it.each([
    ["protocol-relative", "//evil.example"],
    ["protocol-relative after spaces", "  //evil.example/x"],
    ["backslash after the slash", "/\\evil.example"],
    ["backslash anywhere", "/shop\\..\\x"],
    ["absolute URL", "https://a/b"],
    ["scheme in the query", "/login?next=https://evil.example"],
    ["script scheme", "javascript:alert(1)"],
    ["data scheme", "data:text/html,hi"],
    ["tab between the slashes", "/\t/evil.example"],
    ["line break between the slashes", "/\n/evil.example"],
    ["NUL", "/dash\u0000board"],
    ["DEL", "/dash\u007fboard"],
    ["C1 control", "/dash\u0085board"],
    ["relative path", "dashboard"],
    ["empty", ""],
    ["blank", "   "],
    ["not a text", 42],
    ["missing", undefined],
  ])("refuses %s", (_name, target) => {
    expect(safeInAppPath(target)).toBeNull();
  });
});

describe("route paths", () => {
  it.each([
    ["/dashboard/", "/dashboard"],
    ["/dashboard?x=1", "/dashboard"],
    ["/warehouse/#scan", "/warehouse"],
    ["/", "/"],
  ])("judges %s as %s", (path, expected) => {
    expect(routePath(path)).toBe(expected);
  });

  it("treats a base as under itself but not as under a longer name", () => {
    expect([isPathUnder("/staff", "/staff"), isPathUnder("/staff/me", "/staff"), isPathUnder("/staffing", "/staff")]).toEqual(
      [true, true, false],
    );
  });
});
