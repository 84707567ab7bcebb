// Which branches the shop has and which one this device bills for, kept per
// organisation in localStorage so that a device without a connection still
// knows. Online the server's answer is cached; offline the answer is built
// from the cache, the session's display cache, the active branch, or the
// branch ids found in the local store, in that order.
import {
  ALL_BRANCHES_ID,
  getActiveBranchCode,
  getActiveBranchId,
  getActiveOrganizationId,
  setActiveBranchCode,
  setActiveBranchId,
} from "../../api/api-client";
import { getLocalDb } from "../store/local-db";
import { readDisplayCache } from "./offline-session";
import { ApiClientError } from "../../api/api-errors";
import { API_ERROR_CODES } from "../../contract/server-contract";
import { fetchServerData } from "../../api/server-read";
import { browserIsOnline } from "../../shell/browser-online";
import { keptSharedAnswer, SHARED_READ_FRESH_MS, sharedRead } from "../../api/shared-reads";
import { isJsonObject } from "../store/local-db-types";

/** localStorage key prefix; the organisation id follows. */
export const SHOP_BRANCH_CONFIG_CACHE_PREFIX = "vantrel.shop.branchConfig.v1.";

export const SHOP_BRANCH_CONFIG_PATH = "/api/v1/shop/branches?config=1";

/** The code of the one branch a shop has before it names any. */
export const FALLBACK_BRANCH_CODE = "main";

/** Local stores whose rows carry a branchId, in the order they are read. */
const BRANCHED_LOCAL_STORES = ["sales", "inventory", "purchases", "returns"] as const;

/** Length of the id prefix that stands in for the code of a branch only known by id. */
const INFERRED_CODE_LENGTH = 8;

export type BranchScope = "SHARED" | "ISOLATED";

export interface ShopBranchSettings {
  enabled: boolean;
  preset: string;
  customers: BranchScope;
  inventory: BranchScope;
  udhaar: BranchScope;
}

export interface ShopBranch {
  id: string;
  code: string;
  name?: string;
  isDefault: boolean;
}

export type ShopBranchConfigSource = "network" | "offline";

export interface ShopBranchConfig {
  branches: ShopBranch[];
  lockedBranchId: string | null;
  canViewAllBranches: boolean;
  settings: ShopBranchSettings;
  /** ISO time the configuration was cached (cached values only). */
  cachedAt?: string;
  /** Where an answer of `fetchShopBranchConfig` came from. */
  source?: ShopBranchConfigSource;
}

/** Settings for a configuration that arrives without them: nothing shared. */
export function defaultBranchConfigSettings(): ShopBranchSettings {
  return { enabled: false, preset: "independent", customers: "ISOLATED", inventory: "ISOLATED", udhaar: "ISOLATED" };
}

function scopeOr(value: unknown, fallback: BranchScope): BranchScope {
  return value === "SHARED" || value === "ISOLATED" ? value : fallback;
}

function normalizeSettings(value: unknown): ShopBranchSettings {
  const defaults = defaultBranchConfigSettings();
  if (!isJsonObject(value)) return defaults;
  return {
    enabled: typeof value.enabled === "boolean" ? value.enabled : defaults.enabled,
    preset: typeof value.preset === "string" && value.preset !== "" ? value.preset : defaults.preset,
    customers: scopeOr(value.customers, defaults.customers),
    inventory: scopeOr(value.inventory, defaults.inventory),
    udhaar: scopeOr(value.udhaar, defaults.udhaar),
  };
}

/** Branches as the client keeps them: id as text, code trimmed, isDefault a boolean; entries without id dropped. */
export function normalizeBranches(value: unknown): ShopBranch[] {
  if (!Array.isArray(value)) return [];
  const branches: ShopBranch[] = [];
  for (const entry of value) {
    if (!isJsonObject(entry)) continue;
    const rawId = entry.id;
    const id = typeof rawId === "string" || typeof rawId === "number" ? String(rawId).trim() : "";
    if (id === "") continue;
    const branch: ShopBranch = {
      id,
      code: typeof entry.code === "string" ? entry.code.trim() : "",
      isDefault: entry.isDefault === true,
    };
    if (typeof entry.name === "string") branch.name = entry.name;
    branches.push(branch);
  }
  return branches;
}

function textOrNull(value: unknown): string | null {
  return typeof value === "string" && value !== "" ? value : null;
}

function cacheKey(orgId: string): string {
  return `${SHOP_BRANCH_CONFIG_CACHE_PREFIX}${orgId}`;
}

// ---------------------------------------------------------------------------
// Cache

export function readShopBranchConfigCache(orgId: string | null | undefined): ShopBranchConfig | null {
  if (!orgId) return null;
  let parsed: unknown;
  try {
    const text = globalThis.localStorage?.getItem(cacheKey(orgId));
    if (!text) return null;
    parsed = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isJsonObject(parsed)) return null;
  const branches = normalizeBranches(parsed.branches);
  if (branches.length === 0) return null;
  const config: ShopBranchConfig = {
    branches,
    lockedBranchId: textOrNull(parsed.lockedBranchId),
    canViewAllBranches: typeof parsed.canViewAllBranches === "boolean" ? parsed.canViewAllBranches : true,
    settings: normalizeSettings(parsed.settings),
  };
  if (typeof parsed.cachedAt === "string") config.cachedAt = parsed.cachedAt;
  return config;
}

export function writeShopBranchConfigCache(orgId: string, config: ShopBranchConfig, now: number = Date.now()): void {
  const { source: _source, ...stored } = config;
  void _source;
  try {
    globalThis.localStorage?.setItem(cacheKey(orgId), JSON.stringify({ ...stored, cachedAt: new Date(now).toISOString() }));
  } catch {
    // Storage full or blocked: the next read rebuilds the answer offline.
  }
}

/** Caches the server's answer when it names at least one branch. */
export function cacheShopBranchConfigFromApiResponse(orgId: string, answer: unknown): void {
  if (!isJsonObject(answer)) return;
  const branches = normalizeBranches(answer.branches);
  if (branches.length === 0) return;
  writeShopBranchConfigCache(orgId, {
    branches,
    lockedBranchId: textOrNull(answer.lockedBranchId),
    canViewAllBranches: typeof answer.canViewAllBranches === "boolean" ? answer.canViewAllBranches : true,
    settings: normalizeSettings(answer.settings),
  });
}

// ---------------------------------------------------------------------------
// Offline answers

/** The configuration of a shop known to have exactly this one branch. */
function oneBranchConfig(id: string, code: string, now: number): ShopBranchConfig {
  return {
    branches: [{ id, code, isDefault: true }],
    lockedBranchId: id,
    canViewAllBranches: false,
    settings: defaultBranchConfigSettings(),
    cachedAt: new Date(now).toISOString(),
  };
}

function lowerCodeOrNull(code: string | null | undefined): string | null {
  const trimmed = (code ?? "").trim().toLowerCase();
  return trimmed === "" ? null : trimmed;
}

/** The distinct branch ids of the organisation's local rows, as branches; null when there are none or on error. */
export async function inferBranchConfigFromLocalDb(orgId: string): Promise<ShopBranchConfig | null> {
  try {
    const localDb = getLocalDb();
    const found: string[] = [];
    for (const store of BRANCHED_LOCAL_STORES) {
      const rows = await localDb.getAll<unknown>(store, orgId);
      for (const row of rows) {
        const branchId = isJsonObject(row) && typeof row.branchId === "string" ? row.branchId.trim() : "";
        if (branchId !== "" && !found.includes(branchId)) found.push(branchId);
      }
    }
    if (found.length === 0) return null;
    const activeId = getActiveBranchId();
    const chosen = activeId && found.includes(activeId) ? activeId : (found[0] as string);
    const chosenCode = lowerCodeOrNull(getActiveBranchCode()) ?? FALLBACK_BRANCH_CODE;
    return {
      branches: found.map((id) => ({
        id,
        code: id === chosen ? chosenCode : id.slice(0, INFERRED_CODE_LENGTH).toLowerCase(),
        isDefault: id === chosen,
      })),
      lockedBranchId: found.length === 1 ? chosen : null,
      canViewAllBranches: found.length > 1,
      settings: defaultBranchConfigSettings(),
    };
  } catch {
    return null;
  }
}

/** The best configuration this device can give without the server, or null. */
export async function resolveOfflineShopBranchConfig(orgId: string, now: number = Date.now()): Promise<ShopBranchConfig | null> {
  const cached = readShopBranchConfigCache(orgId);
  if (cached) return cached;

  const display = readDisplayCache();
  if (display && display.activeOrganizationId === orgId && display.defaultBranchId) {
    const code = lowerCodeOrNull(display.defaultBranchCode) ?? lowerCodeOrNull(getActiveBranchCode()) ?? FALLBACK_BRANCH_CODE;
    return oneBranchConfig(display.defaultBranchId, code, now);
  }

  const activeId = getActiveBranchId();
  if (activeId && activeId !== ALL_BRANCHES_ID) {
    return oneBranchConfig(activeId, lowerCodeOrNull(getActiveBranchCode()) ?? FALLBACK_BRANCH_CODE, now);
  }

  return inferBranchConfigFromLocalDb(orgId);
}

/**
 * Makes a branch of the configuration active: the branch a member is locked
 * to always (any other would be refused by every shop page), else the active
 * one keeps its place (its code refreshed; "All branches" where allowed),
 * otherwise the default or the first.
 */
export function applyActiveBranchFromConfig(
  config: Pick<ShopBranchConfig, "branches" | "lockedBranchId"> & Partial<Pick<ShopBranchConfig, "canViewAllBranches">>,
): void {
  const locked = config.lockedBranchId ? config.branches.find((branch) => branch.id === config.lockedBranchId) : undefined;
  const activeId = getActiveBranchId();
  // "All branches", chosen by a member who may view them, survives a refresh
  // of the configuration (the catalogue pull seeds it on every start).
  if (activeId === ALL_BRANCHES_ID && config.canViewAllBranches === true && !config.lockedBranchId) return;
  const active = activeId && activeId !== ALL_BRANCHES_ID ? config.branches.find((branch) => branch.id === activeId) : undefined;
  if (active && (!locked || active.id === locked.id)) {
    setActiveBranchCode(active.code.toLowerCase());
    return;
  }
  const chosen = locked ?? config.branches.find((branch) => branch.isDefault) ?? config.branches[0];
  if (!chosen) return;
  setActiveBranchId(chosen.id);
  setActiveBranchCode(chosen.code.toLowerCase());
}

/** Puts an offline configuration in place (active branch and cache); null when none can be built. */
export async function seedOfflineShopBranchConfig(orgId: string): Promise<ShopBranchConfig | null> {
  const resolved = await resolveOfflineShopBranchConfig(orgId);
  if (!resolved || resolved.branches.length === 0) return null;
  applyActiveBranchFromConfig(resolved);
  writeShopBranchConfigCache(orgId, resolved);
  return resolved;
}

// ---------------------------------------------------------------------------
// The configuration for pages

/** How long a page waits for the server's configuration when the device keeps one. */
export const BRANCH_CONFIG_WAIT_MS = 5_000;

/**
 * The promise's answer; once `waitMs` has passed without it, a rejection when
 * `giveUp` says so (asked then, not before, so that a prompt answer costs
 * nothing more), else still the answer whenever it comes.
 */
function withinWait<T>(promise: Promise<T>, waitMs: number, giveUp: () => Promise<boolean>): Promise<T> {
  promise.catch(() => undefined);
  return new Promise<T>((resolve, reject) => {
    let settled = false;
    const timer = setTimeout(() => {
      void giveUp()
        .catch(() => false)
        .then((stop) => {
          if (stop && !settled) reject(new Error("The server did not answer in time"));
        });
    }, waitMs);
    promise.then(
      (value) => {
        settled = true;
        clearTimeout(timer);
        resolve(value);
      },
      (error: unknown) => {
        settled = true;
        clearTimeout(timer);
        reject(error);
      },
    );
  });
}

async function deviceCanAnswer(orgId: string): Promise<boolean> {
  if (readShopBranchConfigCache(orgId)) return true;
  const resolved = await resolveOfflineShopBranchConfig(orgId);
  return resolved !== null && resolved.branches.length > 0;
}

function configFromServerAnswer(answer: unknown): ShopBranchConfig {
  const data = isJsonObject(answer) ? answer : {};
  return {
    branches: normalizeBranches(data.branches),
    lockedBranchId: textOrNull(data.lockedBranchId),
    canViewAllBranches: typeof data.canViewAllBranches === "boolean" ? data.canViewAllBranches : true,
    settings: normalizeSettings(data.settings),
    source: "network",
  };
}

/**
 * The configuration that `fetchShopBranchConfig(orgId, { shared: "kept" })`
 * would answer at once from the server's answer an earlier page of this window
 * kept, with the time it was kept; null where that call would wait (no such
 * answer, offline, another organisation than the requests carry).
 */
export function keptShopBranchConfig(orgId: string, now: number = Date.now()): { config: ShopBranchConfig; savedAt: number } | null {
  if (!browserIsOnline() || orgId === "" || orgId !== getActiveOrganizationId()) return null;
  const kept = keptSharedAnswer(`${SHOP_BRANCH_CONFIG_PATH}#${orgId}`, now);
  return kept ? { config: configFromServerAnswer(kept.value), savedAt: kept.savedAt } : null;
}

export interface BranchConfigFirstData {
  data: ShopBranchConfig;
  /** When the data counts as asked: now for a young answer, 0 (stale, asked again at once) for an older one. */
  updatedAt: number;
  /** A young answer is the page's first ask: a later ask goes to the server. */
  answersFirstAsk: boolean;
}

/**
 * A query's first data from `keptShopBranchConfig`, as the page's first ask
 * would have used it: a young answer without asking, an older one at once
 * while it is asked again (the kept answer refreshed in the background).
 */
export function branchConfigFirstData(
  kept: { config: ShopBranchConfig; savedAt: number } | null,
  now: number = Date.now(),
): BranchConfigFirstData | undefined {
  if (!kept) return undefined;
  const young = now - kept.savedAt < SHARED_READ_FRESH_MS;
  return { data: kept.config, updatedAt: young ? now : 0, answersFirstAsk: young };
}

export interface FetchShopBranchConfigOptions {
  preferNetwork?: boolean;
  /**
   * Through the shared reads: "kept" may use this page's or an earlier page's
   * answer (see shared-reads), "network" asks and keeps the answer for the next
   * page. Without it the server is simply asked.
   */
  shared?: "kept" | "network";
}

/**
 * The organisation's branch configuration: the server's when it answers,
 * else the offline one (put in place and cached), else an empty one.
 */
export async function fetchShopBranchConfig(
  orgId: string,
  { preferNetwork = true, shared }: FetchShopBranchConfigOptions = {},
): Promise<ShopBranchConfig> {
  // Requests carry the active organisation; another organisation's answer
  // must not be cached under this one's key.
  if (preferNetwork && browserIsOnline() && orgId === getActiveOrganizationId()) {
    try {
      const load = () => fetchServerData(SHOP_BRANCH_CONFIG_PATH);
      const read = async (): Promise<unknown> => {
        let answer: unknown;
        try {
          answer = shared
            ? await sharedRead(`${SHOP_BRANCH_CONFIG_PATH}#${orgId}`, load, { network: shared === "network" })
            : await load();
        } catch (error) {
          // The request carries the stored branch; one the member may no longer
          // use (unlocked elsewhere, removed) makes the server refuse even the
          // list that would let the device choose another. Forget it and ask
          // again: the caller then applies the branch the answer names.
          if (!(error instanceof ApiClientError) || error.code !== API_ERROR_CODES.INVALID_BRANCH || !getActiveBranchId()) throw error;
          setActiveBranchId(null);
          answer = await load();
        }
        cacheShopBranchConfigFromApiResponse(orgId, answer);
        return answer;
      };
      // A server that has gone quiet holds a request until it drops: a
      // device that can answer for itself (its copy, or the branch it was
      // last on) stops waiting after a while and goes on with that answer;
      // the late one still updates the copy.
      return configFromServerAnswer(await withinWait(read(), BRANCH_CONFIG_WAIT_MS, () => deviceCanAnswer(orgId)));
    } catch {
      // Answered from this device below.
    }
  }

  const resolved = await resolveOfflineShopBranchConfig(orgId);
  if (resolved && resolved.branches.length > 0) {
    applyActiveBranchFromConfig(resolved);
    writeShopBranchConfigCache(orgId, resolved);
    return { ...resolved, settings: resolved.settings ?? defaultBranchConfigSettings(), source: "offline" };
  }

  return {
    branches: [],
    lockedBranchId: null,
    canViewAllBranches: false,
    settings: defaultBranchConfigSettings(),
    source: "offline",
  };
}

/** The branch configuration as this device knows it, without asking the server. */
export function fetchShopBranchConfigOffline(orgId: string): Promise<ShopBranchConfig> {
  return fetchShopBranchConfig(orgId, { preferNetwork: false });
}
