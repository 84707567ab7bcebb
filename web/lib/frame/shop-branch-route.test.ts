import { afterEach, describe, expect, it, vi } from "vitest";

import { defaultStaffAccess } from "@/lib/access/staff-access";
import type { ShopBranch } from "@/lib/offline/session/branch-config";

import {
  activeBranchForRoute,
  announceActiveBranch,
  branchedShopAddress,
  branchHomeTarget,
  branchKeyForUnbranched,
  unbranchedShopTarget,
  resetAnnouncedBranch,
  resolveBranchRoute,
  SHOP_ROUTE_TEXTS,
  unresolvedBranchTarget,
  type BranchResolution,
} from "./shop-branch-route";

const MAIN: ShopBranch = { id: "b-main", code: "Main", isDefault: true };
const GODOWN: ShopBranch = { id: "b-godown", code: "GODOWN", isDefault: false };
const branches = [MAIN, GODOWN];

function config(lockedBranchId: string | null, canViewAllBranches = lockedBranchId === null) {
  return { branches, lockedBranchId, canViewAllBranches };
}

const branch = (value: ShopBranch): BranchResolution => ({ kind: "branch", branch: value });
const refused = (message: string): BranchResolution => ({ kind: "refused", message });

describe("resolving a branch page's key", () => {
  it.each<[string, string, ReturnType<typeof config>, string | null, string | null, BranchResolution]>([
    // a. the placeholder
    ["placeholder: all branches when stored and allowed", "_", config(null), "all", null, { kind: "all" }],
    ["placeholder: the active branch", "_", config(null), "b-godown", "main", branch(GODOWN)],
    ["placeholder: the stored code", "_", config(null), "gone", "godown", branch(GODOWN)],
    ["placeholder: the default", "_", config(null), null, null, branch(MAIN)],
    ["placeholder: a locked member in their branch, whatever was stored", "_", config("b-godown"), null, "main", branch(GODOWN)],
    ["placeholder: a locked member asking for all branches", "_", config("b-godown"), "all", null, branch(GODOWN)],
    ["placeholder: a lock to a branch not listed is refused", "_", config("b-elsewhere"), "b-main", null, refused(SHOP_ROUTE_TEXTS.otherBranch)],
    // b. all
    ["all: everyone who may", "ALL", config(null), null, null, { kind: "all" }],
    ["all: a locked member gets their branch", "all", config("b-godown"), null, null, branch(GODOWN)],
    ["all: refused when the locked branch is not listed", "all", config("b-elsewhere"), null, null, refused(SHOP_ROUTE_TEXTS.allNotAllowed)],
    // c. a code
    ["code: case-insensitive", "godown", config(null), null, null, branch(GODOWN)],
    ["code: another branch than the lock is refused", "main", config("b-godown"), null, null, refused(SHOP_ROUTE_TEXTS.otherBranch)],
    ["code: the locked one", "Godown", config("b-godown"), null, null, branch(GODOWN)],
    // d. an id, e. anything else
    ["id", "b-godown", config(null), null, null, branch(GODOWN)],
    ["unknown", "north", config(null), null, null, { kind: "unresolved" }],
  ])("%s", (_name, key, given, activeBranchId, activeBranchCode, expected) => {
    expect(resolveBranchRoute({ key, config: given, activeBranchId, activeBranchCode })).toEqual(expected);
  });

  it("leaves an empty branch list unresolved", () => {
    expect(resolveBranchRoute({ key: "_", config: { branches: [], lockedBranchId: null, canViewAllBranches: true }, activeBranchId: null, activeBranchCode: null })).toEqual({ kind: "unresolved" });
  });

  it("sends an unresolved key to the new bill of the active or default branch", () => {
    expect(unresolvedBranchTarget(branches, "b-godown", false)).toBe("/shop/b/godown/invoices/new");
    expect(unresolvedBranchTarget(branches, null, false)).toBe("/shop/b/main/invoices/new");
    expect(unresolvedBranchTarget(branches, null)).toBe("/shop/b/_/invoices/new");
  });
});

describe("the active branch a page resolves with", () => {
  const shared = (lockedBranchId: string | null, canViewAllBranches = true) => ({
    ...config(lockedBranchId, canViewAllBranches),
    settings: { enabled: true, preset: "one_shop", customers: "SHARED" as const, inventory: "ISOLATED" as const, udhaar: "SHARED" as const },
  });
  const separate = { ...shared(null), settings: { ...shared(null).settings, enabled: false } };
  it.each([
    ["nothing stored, branches shared: all, as the frame chooses", shared(null), null, "all"],
    ["an unknown branch stored, branches shared: all", shared(null), "gone", "all"],
    ["a branch stored, branches shared: that branch", shared(null), "b-godown", "b-godown"],
    ["nothing stored, branches separate: nothing (the default follows)", separate, null, null],
    ["nothing stored, shared but all not allowed", shared(null, false), null, null],
    ["a locked member: the stored id, for the lock to decide", shared("b-godown", false), "b-main", "b-main"],
  ])("%s", (_name, given, stored, expected) => {
    expect(activeBranchForRoute(given, stored)).toBe(expected);
  });
});

describe("unbranched shop addresses", () => {
  const hq: ShopBranch[] = [{ id: "b1", code: "North", isDefault: false }, { id: "b2", code: "HQ", isDefault: true }];
  it.each([
    [hq, null, "hq"],
    [hq, "b1", "north"],
    [hq, "all", "all"],
    [[{ ...hq[0], isDefault: false }] as ShopBranch[], "gone", "north"],
    [[], null, "main"],
  ])("%j with active %j goes under %j", (given, active, key) => {
    expect(branchKeyForUnbranched(given, active)).toBe(key);
  });

  it("keeps the sub-path and the query, under the static key", () => {
    expect(branchedShopAddress("/shop/inventory", "?q=visor&page=2", "hq")).toBe("/shop/b/_/inventory?q=visor&page=2");
    expect(branchedShopAddress("/shop/invoices/new/", "", "hq")).toBe("/shop/b/_/invoices/new");
    expect(branchedShopAddress("/shop", "", "hq")).toBe("/shop/b/_/");
    expect(branchedShopAddress("/shop/b/_/inventory", "", "hq")).toBeNull();
    expect(branchedShopAddress("/shopping", "", "hq")).toBeNull();
  });

  it.each([
    ["an organisation without branches: its one shop, under main", [], null, { key: "main", target: "/shop/b/_/inventory?q=1" }],
    ["the active branch", branches, "b-godown", { key: "godown", target: "/shop/b/_/inventory?q=1" }],
    ["all branches", [], "all", { key: "all", target: "/shop/b/_/inventory?q=1" }],
  ] as const)("sends an unbranched address on for %s", (_name, given, active, expected) => {
    expect(unbranchedShopTarget("/shop/inventory", "?q=1", given, active)).toEqual(expected);
  });

  it("leaves an address that is not an unbranched shop address alone", () => {
    expect(unbranchedShopTarget("/dashboard", "", [], null)).toBeNull();
  });
});

describe("announcing the branch", () => {
  afterEach(() => resetAnnouncedBranch());

  it("fires once per change of branch", () => {
    const target = new EventTarget();
    const heard = vi.fn();
    target.addEventListener("orvane:branch-changed", (event) => heard((event as CustomEvent).detail));
    announceActiveBranch("b1", target);
    announceActiveBranch("b1", target);
    announceActiveBranch("b2", target);
    announceActiveBranch("b2", target);
    announceActiveBranch("b1", target);
    expect(heard.mock.calls).toEqual([[{ branchId: "b1" }], [{ branchId: "b2" }], [{ branchId: "b1" }]]);
  });
});

describe("the branch home", () => {
  const counter = { ...defaultStaffAccess(), canBill: true };
  const warehouse = { ...defaultStaffAccess(), canUseWarehouse: true, warehouseRole: "PACKER" as const };
  it.each([
    ["a wholesaler", "WHOLESALE", "OWNER", null, "/shop/b/_/inventory"],
    ["a shop owner", "SHOPKEEPER", "OWNER", null, "/shop/b/_/invoices/new"],
    ["a shop partner", "SHOPKEEPER", "PARTNER", null, "/shop/b/_/invoices/new"],
    ["a shop cashier who bills", "SHOPKEEPER", "CASHIER", counter, "/shop/b/_/invoices/new"],
    ["a shop cashier with attendance only", "SHOPKEEPER", "CASHIER", defaultStaffAccess(), "/staff/me"],
    ["a wholesale cashier (never in cashier mode)", "WHOLESALE", "CASHIER", warehouse, "/shop/b/_/inventory"],
  ])("forwards %s", (_name, businessType, role, linkedStaffAccess, target) => {
    expect(branchHomeTarget({ businessType, role, linkedStaffAccess, branchKey: "_" })).toBe(target);
  });
});
