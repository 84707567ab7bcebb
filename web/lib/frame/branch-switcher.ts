// The branch switcher's decisions: which branch the device works in for a
// configuration and what was stored, what the button says, and the key that
// goes into shop paths for a choice.
import type { ShopBranch, ShopBranchConfig } from "@/lib/offline/session/branch-config";
import { ALL_BRANCHES_ID } from "@/lib/contract/server-contract";
import { branchDisplayName, DEFAULT_BRANCH_KEY, isMultiBranchActive, type BranchRef } from "@/lib/shell/shop-branch";

export const BRANCH_SWITCHER_TEXTS = {
  allBranches: "All branches",
  fallbackLabel: "Branch",
  head: (name: string) => `Head: ${name}`,
  chooseBranch: "Choose branch",
} as const;

/** Window event raised with detail {branchId} when the user picks another branch. */
export const BRANCH_CHANGED_EVENT = "orvane:branch-changed";

/** Query keys dropped when the branch changes: everything of the organisation, and the bill counter. */
export const BRANCH_CHANGE_INVALIDATED_KEYS: readonly (readonly string[])[] = [["org"], ["shop", "bill-counter"]];

export interface BranchSwitcherConfig {
  branches: BranchRef[];
  lockedBranchId: string | null;
  canViewAllBranches: boolean;
  sharingEnabled: boolean;
}

function headStaffNameOf(branch: ShopBranch): string | null {
  const value = (branch as ShopBranch & { headStaffName?: unknown }).headStaffName;
  return typeof value === "string" && value.trim() !== "" ? value.trim() : null;
}

/** The switcher's view of a branch configuration (missing parts read as their defaults). */
export function branchSwitcherConfig(config: ShopBranchConfig | null | undefined): BranchSwitcherConfig {
  return {
    branches: (config?.branches ?? []).map((branch) => ({
      id: branch.id,
      code: branch.code,
      name: branch.name ?? null,
      isDefault: branch.isDefault,
      headStaffName: headStaffNameOf(branch),
    })),
    lockedBranchId: config?.lockedBranchId ?? null,
    canViewAllBranches: config?.canViewAllBranches ?? true,
    sharingEnabled: config?.settings?.enabled ?? false,
  };
}

export function defaultBranchOf(branches: readonly BranchRef[]): BranchRef | null {
  return branches.find((branch) => branch.isDefault) ?? branches[0] ?? null;
}

/**
 * The branch the device works in: the locked one; else every branch when
 * that was stored and is allowed; else the stored branch when it is one of
 * these; else every branch when shared and allowed; else the default.
 */
export function chooseActiveBranch(config: BranchSwitcherConfig, storedId: string | null): string | null {
  if (config.lockedBranchId) return config.lockedBranchId;
  if (storedId === ALL_BRANCHES_ID && config.canViewAllBranches) return ALL_BRANCHES_ID;
  if (storedId && config.branches.some((branch) => branch.id === storedId)) return storedId;
  if (config.sharingEnabled && config.canViewAllBranches) return ALL_BRANCHES_ID;
  return defaultBranchOf(config.branches)?.id ?? null;
}

export function isBranchSwitcherShown(config: BranchSwitcherConfig): boolean {
  return isMultiBranchActive({ enabled: config.sharingEnabled }, config.branches.length);
}

/** "All branches" appears only where no branch is locked and all may be viewed. */
export function offersAllBranches(config: BranchSwitcherConfig): boolean {
  return !config.lockedBranchId && config.canViewAllBranches;
}

export interface BranchButtonLabel {
  label: string;
  /** Shown after the label on wider screens. */
  headStaffName: string | null;
}

export function branchButtonLabel(config: BranchSwitcherConfig, chosenId: string | null): BranchButtonLabel {
  if (chosenId === ALL_BRANCHES_ID) return { label: BRANCH_SWITCHER_TEXTS.allBranches, headStaffName: null };
  const chosen = config.branches.find((branch) => branch.id === chosenId) ?? config.branches[0] ?? null;
  if (!chosen) return { label: BRANCH_SWITCHER_TEXTS.fallbackLabel, headStaffName: null };
  return { label: branchDisplayName(chosen), headStaffName: chosen.headStaffName ?? null };
}

/** The second line of a branch row: its head, else its code. */
export function branchRowDetail(branch: BranchRef): string {
  return branch.headStaffName ? BRANCH_SWITCHER_TEXTS.head(branch.headStaffName) : branch.code;
}

/** The shop-path key of a choice: "all", else the branch's code (or "main"), lower-cased. */
export function branchKeyForChoice(config: BranchSwitcherConfig, chosenId: string): string {
  if (chosenId === ALL_BRANCHES_ID) return ALL_BRANCHES_ID;
  const code = config.branches.find((branch) => branch.id === chosenId)?.code.trim() ?? "";
  return (code === "" ? DEFAULT_BRANCH_KEY : code).toLowerCase();
}
