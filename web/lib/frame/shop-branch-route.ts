// Which branch a shop page works in. Three rules keep it right: an
// unbranched /shop address gets the branch key of the active (else default)
// branch; a /shop/b/<key>/... page resolves its key against the branch
// configuration, keeping a member to the branch they are locked to; and the
// branch home forwards each member to their first page.
import { ALL_BRANCHES_ID } from "@/lib/contract/server-contract";
import type { ShopBranch, ShopBranchConfig } from "@/lib/offline/session/branch-config";
import { isCashierModeUser } from "@/lib/access/cashier-access";
import { staffHomeRoute } from "@/lib/access/staff-home-route";
import { defaultStaffAccess, type StaffAccess } from "@/lib/access/staff-access";
import { STATIC_SEGMENT } from "@/lib/shell/static-params";
import {
  ALL_BRANCHES_KEY,
  DEFAULT_BRANCH_KEY,
  isBranchShopPath,
  shopBranchPath,
  unbranchedShopPath,
} from "@/lib/shell/shop-branch";
import { isShopBusinessType, isWholesaleBusinessType } from "@/lib/vocabulary/business-types";

import { BRANCH_CHANGED_EVENT, branchSwitcherConfig, chooseActiveBranch } from "./branch-switcher";

export const SHOP_ROUTE_TEXTS = {
  loading: "Loading...",
  redirecting: "Redirecting...",
  loadingShop: "Loading shop...",
  loadingBranch: "Loading branch...",
  openingShop: "Opening shop…",
  configFailed: "Could not load branch configuration.",
  noBranches:
    "Could not load branch configuration. Connect online once to sync branches, or open Settings → Storage to repair the local catalog.",
  offlineBanner:
    "Offline — saved branch settings are in use. Bills and stock work on this device; cloud sync when you are back online.",
  otherBranch: "You are assigned to a different branch.",
  allNotAllowed: "All branches view is not allowed.",
} as const;

export const REFUSED_BRANCH_TARGET = "/dashboard";
const WHOLESALE_HOME = "/shop/inventory";
const SHOP_HOME = "/shop/invoices/new";
const SHOP_HOME_SUB = "/invoices/new";

// ---------------------------------------------------------------------------
// Every /shop address

/** Shops, service businesses and wholesalers have shop pages; others go to the dashboard. */
export function businessHasShopPages(businessType: string | null | undefined): boolean {
  return isShopBusinessType(businessType) || isWholesaleBusinessType(businessType);
}

function defaultOrFirst(branches: readonly ShopBranch[]): ShopBranch | undefined {
  return branches.find((branch) => branch.isDefault) ?? branches[0];
}

/** The key an unbranched address goes under: every branch, the active one, else the default (else first), else "main". */
export function branchKeyForUnbranched(
  branches: readonly ShopBranch[],
  activeBranchId: string | null,
): string {
  if (activeBranchId === ALL_BRANCHES_ID) return ALL_BRANCHES_KEY;
  const active = branches.find((branch) => branch.id === activeBranchId);
  const chosen = active ?? defaultOrFirst(branches);
  return (chosen?.code || DEFAULT_BRANCH_KEY).toLowerCase();
}

/** The branch address of an unbranched /shop address with the same query; null for other paths. */
export function branchedShopAddress(path: string, search: string, branchKey: string): string | null {
  if (isBranchShopPath(path)) return null;
  if (path !== "/shop" && !path.startsWith("/shop/")) return null;
  const sub = path.slice("/shop".length).replace(/\/+$/, "");
  const query = search === "" || search.startsWith("?") ? search : `?${search}`;
  return `${shopBranchPath(branchKey, sub === "" ? "/" : sub)}${query}`;
}

/**
 * Where an unbranched /shop address goes: its branch address under
 * `branchKeyForUnbranched`; an organisation without branches has its one shop
 * under "main". Null for an address that is not an unbranched shop address.
 */
export function unbranchedShopTarget(
  path: string,
  search: string,
  branches: readonly ShopBranch[],
  activeBranchId: string | null,
): { key: string; target: string } | null {
  const key = branchKeyForUnbranched(branches, activeBranchId);
  const target = branchedShopAddress(path, search, key);
  return target === null ? null : { key, target };
}

// ---------------------------------------------------------------------------
// The branch of a /shop/b/<key>/... page

export type BranchResolution =
  | { kind: "branch"; branch: ShopBranch }
  | { kind: "all" }
  | { kind: "refused"; message: string }
  | { kind: "unresolved" };

export interface BranchResolutionInput {
  /** The key segment of the address, URL-decoded. */
  key: string;
  config: Pick<ShopBranchConfig, "branches" | "lockedBranchId" | "canViewAllBranches">;
  activeBranchId: string | null;
  activeBranchCode: string | null;
}

function lockedBranchOf(config: BranchResolutionInput["config"]): ShopBranch | undefined {
  return config.lockedBranchId ? config.branches.find((branch) => branch.id === config.lockedBranchId) : undefined;
}

function isLockedElsewhere(config: BranchResolutionInput["config"], branch: ShopBranch): boolean {
  return config.lockedBranchId !== null && config.lockedBranchId !== branch.id;
}

function pickForPlaceholder({ config, activeBranchId, activeBranchCode }: BranchResolutionInput): ShopBranch | undefined {
  const code = (activeBranchCode ?? "").trim().toLowerCase();
  // A member locked to a branch works there whatever this device stored last.
  return (
    lockedBranchOf(config) ??
    config.branches.find((branch) => branch.id === activeBranchId) ??
    (code === "" ? undefined : config.branches.find((branch) => branch.code.toLowerCase() === code)) ??
    defaultOrFirst(config.branches)
  );
}

/**
 * The active branch a page resolves with: the stored one, except where the
 * frame's branch switcher puts a device with nothing usable stored on "All
 * branches" (branches shared and all may be viewed), so that the page and the
 * frame agree on the branch.
 */
export function activeBranchForRoute(config: ShopBranchConfig, storedId: string | null): string | null {
  return chooseActiveBranch(branchSwitcherConfig(config), storedId) === ALL_BRANCHES_ID ? ALL_BRANCHES_ID : storedId;
}

/** The first rule that applies to the key: the placeholder, "all", a branch code, a branch id; else unresolved. */
export function resolveBranchRoute(input: BranchResolutionInput): BranchResolution {
  const { key, config } = input;
  if (key === STATIC_SEGMENT) {
    if (input.activeBranchId === ALL_BRANCHES_ID && config.canViewAllBranches) return { kind: "all" };
    const picked = pickForPlaceholder(input);
    if (!picked) return { kind: "unresolved" };
    if (isLockedElsewhere(config, picked)) return { kind: "refused", message: SHOP_ROUTE_TEXTS.otherBranch };
    return { kind: "branch", branch: picked };
  }
  if (key.trim().toLowerCase() === ALL_BRANCHES_KEY) {
    if (!config.canViewAllBranches && config.lockedBranchId) {
      const locked = lockedBranchOf(config);
      return locked ? { kind: "branch", branch: locked } : { kind: "refused", message: SHOP_ROUTE_TEXTS.allNotAllowed };
    }
    return { kind: "all" };
  }
  const byCode = config.branches.find((branch) => branch.code.toLowerCase() === key.trim().toLowerCase());
  if (byCode) {
    if (isLockedElsewhere(config, byCode)) return { kind: "refused", message: SHOP_ROUTE_TEXTS.otherBranch };
    return { kind: "branch", branch: byCode };
  }
  const byId = config.branches.find((branch) => branch.id === key.trim());
  if (byId) return { kind: "branch", branch: byId };
  return { kind: "unresolved" };
}

/** Where an unresolved key goes: the new-bill page of the active (else default) branch. */
export function unresolvedBranchTarget(
  branches: readonly ShopBranch[],
  activeBranchId: string | null,
  staticExport = true,
): string {
  const active = branches.find((branch) => branch.id === activeBranchId);
  const code = ((active ?? defaultOrFirst(branches))?.code || DEFAULT_BRANCH_KEY).toLowerCase();
  return shopBranchPath(code, SHOP_HOME_SUB, staticExport);
}

// ---------------------------------------------------------------------------
// Announcing the branch

let announcedBranchId: string | null = null;

/**
 * Tells the page's listeners (billing, invoice settings) that the branch in
 * force changed; the same branch again, as on every render, refetch or page
 * change within the shop, is not a change.
 */
export function announceActiveBranch(branchId: string, target: EventTarget | null = globalThis.window ?? null): boolean {
  if (announcedBranchId === branchId) return false;
  announcedBranchId = branchId;
  target?.dispatchEvent(new CustomEvent(BRANCH_CHANGED_EVENT, { detail: { branchId } }));
  return true;
}

/** For tests: forget what was announced. */
export function resetAnnouncedBranch(): void {
  announcedBranchId = null;
}

export function resolutionBranchId(resolution: BranchResolution): string | null {
  if (resolution.kind === "all") return ALL_BRANCHES_ID;
  if (resolution.kind === "branch") return resolution.branch.id;
  return null;
}

// ---------------------------------------------------------------------------
// The branch home

export interface BranchHomeInput {
  businessType: string | null | undefined;
  role: string | null | undefined;
  linkedStaffAccess: StaffAccess | null;
  /** The decoded key of the address. */
  branchKey: string | null;
}

/**
 * The member's first page: wholesalers' inventory, else the new bill; counter
 * staff their own first page. A staff home outside the shop is opened as it
 * is, since no such page exists under a branch.
 */
export function branchHomeTarget({ businessType, role, linkedStaffAccess, branchKey }: BranchHomeInput): string {
  let target = isWholesaleBusinessType(businessType) ? WHOLESALE_HOME : SHOP_HOME;
  const counterStaff = isCashierModeUser({ role, businessType }) && role !== "OWNER" && role !== "PARTNER";
  if (counterStaff) target = staffHomeRoute(linkedStaffAccess ?? defaultStaffAccess(), businessType ?? null);
  if (target !== "/shop" && !target.startsWith("/shop/")) return target;
  const sub = unbranchedShopPath(target).slice("/shop".length) || SHOP_HOME_SUB;
  return shopBranchPath(branchKey || DEFAULT_BRANCH_KEY, sub);
}
