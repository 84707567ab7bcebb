import { describe, expect, it } from "vitest";

import {
  branchDisplayName,
  branchKeyForId,
  branchKeyFromPath,
  branchSharingPreset,
  BRANCH_SHARING_PRESETS,
  isActiveShopPath,
  isMultiBranchActive,
  isUuid,
  normalizeBranchKey,
  resolveShopBranchKey,
  shopBranchPath,
  shopHref,
  shopSubPath,
  unbranchedShopPath,
  withBranchKeyInNav,
} from "./shop-branch";

const BRANCH_ID = "b1c2d3e4-0001-4000-8000-000000000001";

describe("branch paths", () => {
  it("puts every key under the placeholder segment in the static export", () => {
    expect(shopBranchPath("HQ", "invoices")).toBe("/shop/b/_/invoices");
    expect(shopBranchPath("all", "/inventory")).toBe("/shop/b/_/inventory");
    expect(shopBranchPath("main")).toBe("/shop/b/_");
  });

  it.each([
    [" HQ ", "/shop/b/hq/invoices"],
    ["ALL", "/shop/b/all/invoices"],
    [` ${BRANCH_ID.toUpperCase()} `, `/shop/b/${BRANCH_ID.toUpperCase()}/invoices`],
    ["main st", "/shop/b/main%20st/invoices"],
  ])("names key %j in its own segment where pages are served per key", (key, path) => {
    expect(shopBranchPath(key, "invoices", false)).toBe(path);
  });

  it.each([
    ["/shop/b/main%20st/invoices", "main st", "/invoices"],
    ["/shop/b/_/invoices/new", "_", "/invoices/new"],
    ["/shop/b/%E0%A4/x", "%E0%A4", "/x"],
    ["/shop/b/_", "_", "/"],
    ["/shop/b//x", null, "/x"],
    ["/shop", null, "/"],
    ["/shop/invoices", null, "/invoices"],
    ["/wholesale/orders", null, "/wholesale/orders"],
  ])("%s: key %j, sub-path %s", (path, key, sub) => {
    expect(branchKeyFromPath(path)).toBe(key);
    expect(shopSubPath(path)).toBe(sub);
  });

  it.each([
    ["/shop/invoices", "/shop/b/_/invoices"],
    ["/shop", "/shop/b/_/"],
    ["/shop/b/_/invoices", "/shop/b/_/invoices"],
    ["/shopping", "/shopping"],
    ["/wholesale/orders", "/wholesale/orders"],
  ])("shopHref(%s) is %s", (href, expected) => {
    expect(shopHref(href, "main")).toBe(expected);
  });

  it("unbranches paths and leaves others alone", () => {
    expect(unbranchedShopPath("/shop/b/_/invoices/settings")).toBe("/shop/invoices/settings");
    expect(unbranchedShopPath("/shop/b/_")).toBe("/shop");
    expect(unbranchedShopPath("/staff/me")).toBe("/staff/me");
  });

  it.each([
    ["/shop/b/_/invoices/new", "/shop/invoices", true],
    ["/shop/b/_/invoicesx", "/shop/invoices", false],
    ["/shop/b/_/invoices", "/shop/b/main/invoices", true],
    ["/wholesale/orders/_", "/wholesale/orders", true],
    ["/wholesale/ordersx", "/wholesale/orders", false],
  ])("%s is active for %s: %s", (current, target, expected) => {
    expect(isActiveShopPath(current, target)).toBe(expected);
  });

  it("puts navigation items and their children under the key", () => {
    const items = [{ href: "/shop/inventory", label: "Inventory", children: [{ href: "/shop/inventory/report" }] }];
    expect(withBranchKeyInNav(items, "main")).toEqual([
      { href: "/shop/b/_/inventory", label: "Inventory", children: [{ href: "/shop/b/_/inventory/report" }] },
    ]);
  });
});

describe("branch keys", () => {
  it("recognises ids and normalises keys", () => {
    expect([isUuid(` ${BRANCH_ID} `), isUuid("main"), isUuid(`${BRANCH_ID}0`)]).toEqual([true, false, false]);
    expect([normalizeBranchKey(" ALL "), normalizeBranchKey(" HQ ")]).toEqual(["all", "hq"]);
    expect(branchKeyForId("all", {})).toBe("all");
    expect(branchKeyForId(BRANCH_ID, { [BRANCH_ID]: "main" })).toBe("main");
    expect(branchKeyForId(BRANCH_ID, new Map())).toBe(BRANCH_ID);
  });

  it.each([
    ["ALL", "godown", null, "all"],
    ["_", "godown", null, "godown"],
    ["_", null, null, "_"],
    [BRANCH_ID.toUpperCase(), null, null, BRANCH_ID],
    ["HQ", "godown", null, "hq"],
    [null, "godown", "all", "godown"],
    [null, null, "all", "all"],
    [null, null, BRANCH_ID, "main"],
  ])("path key %j, stored code %j, active branch %j -> %s", (pathKey, code, activeId, expected) => {
    expect(resolveShopBranchKey(pathKey, code, activeId)).toBe(expected);
  });

  it("shows a branch by trimmed name, else code", () => {
    expect(branchDisplayName({ code: "main", name: "  Main Shop " })).toBe("Main Shop");
    expect(branchDisplayName({ code: "main", name: " " })).toBe("main");
    expect(branchDisplayName({ code: "", name: null })).toBe("Branch");
  });
});

describe("branch sharing", () => {
  it("hands out copies of the presets", () => {
    const scopes = branchSharingPreset("one_shop");
    expect(scopes).toEqual({ customers: "SHARED", inventory: "ISOLATED", udhaar: "SHARED" });
    scopes.customers = "ISOLATED";
    expect(BRANCH_SHARING_PRESETS.one_shop.customers).toBe("SHARED");
  });

  it("counts as multi-branch only when enabled with more than one branch", () => {
    expect(isMultiBranchActive({ enabled: true }, 2)).toBe(true);
    expect(isMultiBranchActive({ enabled: true }, 1)).toBe(false);
    expect(isMultiBranchActive({ enabled: false }, 3)).toBe(false);
    expect(isMultiBranchActive(null, 3)).toBe(false);
  });
});
