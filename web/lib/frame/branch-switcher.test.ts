import { describe, expect, it } from "vitest";

import {
  branchButtonLabel,
  branchKeyForChoice,
  branchRowDetail,
  chooseActiveBranch,
  isBranchSwitcherShown,
  offersAllBranches,
  type BranchSwitcherConfig,
} from "./branch-switcher";

const CONFIG: BranchSwitcherConfig = {
  branches: [
    { id: "b-main", code: "MAIN", name: "Main Shop", isDefault: false, headStaffName: "Asha" },
    { id: "b-godown", code: "godown", name: "Godown", isDefault: true, headStaffName: null },
  ],
  lockedBranchId: null,
  canViewAllBranches: true,
  sharingEnabled: false,
};

describe("choosing the active branch", () => {
  it.each([
    { case: "a locked branch, whatever was stored", change: { lockedBranchId: "b-main" }, stored: "all", chosen: "b-main" },
    { case: "all branches stored and allowed", change: {}, stored: "all", chosen: "all" },
    { case: "all branches stored but not allowed", change: { canViewAllBranches: false }, stored: "all", chosen: "b-godown" },
    { case: "a stored branch of the shop", change: {}, stored: "b-main", chosen: "b-main" },
    { case: "a stored branch of another shop, sharing on", change: { sharingEnabled: true }, stored: "b-other", chosen: "all" },
    { case: "nothing stored", change: {}, stored: null, chosen: "b-godown" },
    { case: "no branch marked default", change: { branches: [{ ...CONFIG.branches[0]!, isDefault: false }] }, stored: null, chosen: "b-main" },
    { case: "no branches", change: { branches: [] }, stored: null, chosen: null },
  ])("$case: $chosen", ({ change, stored, chosen }) => {
    expect(chooseActiveBranch({ ...CONFIG, ...change }, stored)).toBe(chosen);
  });

  it("shows the switcher only for shared settings with two or more branches", () => {
    expect(isBranchSwitcherShown(CONFIG)).toBe(false);
    expect(isBranchSwitcherShown({ ...CONFIG, sharingEnabled: true })).toBe(true);
    expect(isBranchSwitcherShown({ ...CONFIG, sharingEnabled: true, branches: CONFIG.branches.slice(0, 1) })).toBe(false);
  });

  it("offers all branches only without a lock and with the right to view them", () => {
    expect(offersAllBranches(CONFIG)).toBe(true);
    expect(offersAllBranches({ ...CONFIG, lockedBranchId: "b-main" })).toBe(false);
    expect(offersAllBranches({ ...CONFIG, canViewAllBranches: false })).toBe(false);
  });

  it("labels the button and rows, and keys the paths by code", () => {
    expect(branchButtonLabel(CONFIG, "all")).toEqual({ label: "All branches", headStaffName: null });
    expect(branchButtonLabel(CONFIG, "b-main")).toEqual({ label: "Main Shop", headStaffName: "Asha" });
    expect(branchButtonLabel(CONFIG, "b-gone").label).toBe("Main Shop");
    expect(branchButtonLabel({ ...CONFIG, branches: [] }, null).label).toBe("Branch");
    expect(CONFIG.branches.map(branchRowDetail)).toEqual(["Head: Asha", "godown"]);
    expect(branchKeyForChoice(CONFIG, "b-main")).toBe("main");
    expect(branchKeyForChoice(CONFIG, "all")).toBe("all");
    expect(branchKeyForChoice({ ...CONFIG, branches: [{ ...CONFIG.branches[0]!, code: " " }] }, "b-main")).toBe("main");
  });
});
