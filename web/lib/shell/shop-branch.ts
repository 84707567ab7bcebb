// Branches as the client keeps them, and the branch key in shop page paths.
// Route tables name shop pages unbranched (/shop/<sub>); pages live under
// /shop/b/<branchKey>/<sub>, and in the static export every generated path
// carries "_" as the key, the branch in force being the stored active branch.
import { ALL_BRANCHES_ID } from "@/lib/contract/server-contract";
import { STATIC_SEGMENT } from "@/lib/shell/static-params";

/** The branch key that means every branch. */
export const ALL_BRANCHES_KEY = ALL_BRANCHES_ID;

/** Key of the first branch when nothing else names one. */
export const DEFAULT_BRANCH_KEY = "main";

const BRANCH_TEXTS = {
  unnamedBranch: "Branch",
} as const;

/** Every page path is generated once with the placeholder segment in this build. */
const USES_STATIC_EXPORT_ROUTES = true;

const SHOP_ROOT = "/shop";
const BRANCH_PREFIX = "/shop/b/";

export interface BranchRef {
  id: string;
  code: string;
  name?: string | null;
  isDefault: boolean;
  headStaffName?: string | null;
}

/** The trimmed name, else the code, else a generic word. */
export function branchDisplayName(branch: Pick<BranchRef, "code" | "name">): string {
  const name = (branch.name ?? "").trim();
  if (name !== "") return name;
  return branch.code.trim() !== "" ? branch.code : BRANCH_TEXTS.unnamedBranch;
}

export function isUuid(text: string | null | undefined): boolean {
  return /^[0-9a-f-]{36}$/i.test((text ?? "").trim());
}

export function normalizeBranchKey(text: string | null | undefined): string {
  const trimmed = (text ?? "").trim().toLowerCase();
  return trimmed === ALL_BRANCHES_KEY ? ALL_BRANCHES_KEY : trimmed;
}

function branchKeySegment(branchKey: string, staticExport: boolean): string {
  if (staticExport) return STATIC_SEGMENT;
  const normalized = normalizeBranchKey(branchKey);
  if (normalized === ALL_BRANCHES_KEY) return ALL_BRANCHES_KEY;
  return isUuid(branchKey) ? branchKey.trim() : normalized;
}

export function shopBranchPath(branchKey: string, subPath = "", staticExport = USES_STATIC_EXPORT_ROUTES): string {
  const sub = subPath === "" || subPath.startsWith("/") ? subPath : `/${subPath}`;
  return `${BRANCH_PREFIX}${encodeURIComponent(branchKeySegment(branchKey, staticExport))}${sub}`;
}

export function isBranchShopPath(path: string): boolean {
  return path.startsWith(BRANCH_PREFIX);
}

/** "/shop" itself or a path below it (not "/shopping"). */
function isUnbranchedShopPath(path: string): boolean {
  return path === SHOP_ROOT || path.startsWith(`${SHOP_ROOT}/`) || path.startsWith(`${SHOP_ROOT}?`);
}

function isShopPath(path: string): boolean {
  return isBranchShopPath(path) || isUnbranchedShopPath(path);
}

function rawKeySegment(path: string): string {
  const rest = path.slice(BRANCH_PREFIX.length);
  const end = rest.indexOf("/");
  return end === -1 ? rest : rest.slice(0, end);
}

/** The decoded branch key of a branch path; null for other paths or an empty key. */
export function branchKeyFromPath(path: string): string | null {
  if (!isBranchShopPath(path)) return null;
  const segment = rawKeySegment(path);
  if (segment === "") return null;
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

/** What follows the key of a branch path, or "/shop" of a shop path ("/" when nothing); other paths unchanged. */
export function shopSubPath(path: string): string {
  if (isBranchShopPath(path)) {
    const rest = path.slice(BRANCH_PREFIX.length + rawKeySegment(path).length);
    return rest === "" ? "/" : rest;
  }
  if (isUnbranchedShopPath(path)) {
    const rest = path.slice(SHOP_ROOT.length);
    return rest === "" ? "/" : rest;
  }
  return path;
}

export function branchKeyForId(
  branchId: string,
  idToCode: Readonly<Record<string, string | undefined>> | ReadonlyMap<string, string>,
): string {
  if (branchId === ALL_BRANCHES_KEY) return ALL_BRANCHES_KEY;
  const code = idToCode instanceof Map ? idToCode.get(branchId) : (idToCode as Record<string, string | undefined>)[branchId];
  return code ?? branchId;
}

/** An unbranched shop path put under the branch key; branch paths and other paths stay as they are. */
export function withBranchKey(path: string, branchKey: string): string {
  if (isBranchShopPath(path) || !isUnbranchedShopPath(path)) return path;
  const sub = path.slice(SHOP_ROOT.length);
  return shopBranchPath(branchKey, sub === "" ? "/" : sub);
}

/** A link target made ready for navigation: shop routes get the branch key. */
export function shopHref(href: string, branchKey: string): string {
  return isUnbranchedShopPath(href) ? withBranchKey(href, branchKey) : href;
}

export function unbranchedShopPath(path: string): string {
  if (!isBranchShopPath(path)) return path;
  const sub = shopSubPath(path);
  return sub === "/" ? SHOP_ROOT : `${SHOP_ROOT}${sub}`;
}

export interface NavLink {
  href: string;
  children?: readonly NavLink[];
}

/** Navigation items with every shop link (children too) under the branch key. */
export function withBranchKeyInNav<Item extends NavLink>(items: readonly Item[], branchKey: string): Item[] {
  return items.map((item) => ({
    ...item,
    href: shopHref(item.href, branchKey),
    ...(item.children ? { children: withBranchKeyInNav(item.children, branchKey) } : {}),
  }));
}

function isSameOrBelow(current: string, target: string): boolean {
  return current === target || current.startsWith(`${target}/`);
}

/** Whether a navigation target is the current page or one of its parents; shop paths compare by sub-path. */
export function isActiveShopPath(current: string, target: string): boolean {
  if (isShopPath(current) && isShopPath(target)) return isSameOrBelow(shopSubPath(current), shopSubPath(target));
  return isSameOrBelow(current, target);
}

/**
 * The branch key of the current page: the path's own key, except that the
 * placeholder and ids read as the stored branch code; without a key, the
 * stored code, else every branch or the first branch.
 */
export function resolveShopBranchKey(
  pathKey: string | null,
  storedBranchCode: string | null,
  activeBranchId: string | null,
): string {
  if (pathKey !== null && pathKey !== "") {
    if (normalizeBranchKey(pathKey) === ALL_BRANCHES_KEY) return ALL_BRANCHES_KEY;
    if (pathKey === STATIC_SEGMENT || isUuid(pathKey)) return storedBranchCode || pathKey.toLowerCase();
    return pathKey.toLowerCase();
  }
  if (storedBranchCode) return storedBranchCode;
  return activeBranchId === ALL_BRANCHES_ID ? ALL_BRANCHES_KEY : DEFAULT_BRANCH_KEY;
}

// ---------------------------------------------------------------------------
// Sharing data between branches

export type BranchScope = "SHARED" | "ISOLATED";
export type BranchSharingPreset = "independent" | "one_shop" | "hq_warehouse";

export interface BranchScopes {
  customers: BranchScope;
  inventory: BranchScope;
  udhaar: BranchScope;
}

export interface BranchSharingSettings extends BranchScopes {
  enabled: boolean;
  preset: BranchSharingPreset;
}

export const BRANCH_SHARING_PRESETS: Readonly<Record<BranchSharingPreset, Readonly<BranchScopes>>> = {
  independent: { customers: "ISOLATED", inventory: "ISOLATED", udhaar: "ISOLATED" },
  one_shop: { customers: "SHARED", inventory: "ISOLATED", udhaar: "SHARED" },
  hq_warehouse: { customers: "SHARED", inventory: "ISOLATED", udhaar: "SHARED" },
};

export const DEFAULT_BRANCH_SETTINGS: Readonly<BranchSharingSettings> = {
  enabled: false,
  preset: "one_shop",
  ...BRANCH_SHARING_PRESETS.one_shop,
};

/** What a branch configuration without settings means: nothing shared, one branch in use. */
export const MISSING_BRANCH_SETTINGS: Readonly<BranchSharingSettings> = {
  enabled: false,
  preset: "independent",
  ...BRANCH_SHARING_PRESETS.independent,
};

export function branchSharingPreset(preset: BranchSharingPreset): BranchScopes {
  return { ...BRANCH_SHARING_PRESETS[preset] };
}

export function isMultiBranchActive(
  settings: Pick<BranchSharingSettings, "enabled"> | null | undefined,
  branchCount: number,
): boolean {
  return settings?.enabled === true && branchCount > 1;
}
