// The signed-in state of the page: who the user is, the active organisation
// with its settings and the user's role there, and whether the server has
// confirmed the session in this page's life. The bootstrap asks the server
// and fills the store; a native host that cannot reach the server may start
// from the offline ticket and the display cache instead.
//
// Everything the session opens on the device (the organisation's local store,
// its first catalogue pull, its branch configuration) is opened only for an
// organisation the signed-in user belongs to, and signing out forgets the
// session in this page at once: state, tokens, the refresh and bootstrap in
// flight, and the catalogue pulls still waiting.
import { create } from "zustand";

import {
  ALL_BRANCHES_ID,
  apiFetch,
  getActiveBranchCode,
  getActiveBranchId,
  getActiveOrganizationId,
  setActiveBranchCode,
  setActiveBranchId,
  setActiveOrganizationId,
} from "../api/api-client";
import { ApiClientError, isNetworkFailureMessage } from "../api/api-errors";
import { clearSharedReads, keptCheckedAnswer, sharedRead, type SharedReadCheck } from "../api/shared-reads";
import { carriedStartFact, carryStartFact, confirmCarryOwner } from "../api/page-carry";
import { markPageStep } from "../shell/page-marks";
import {
  activeOrgFieldsFor,
  AUTH_TEXTS,
  authStateFromDisplayCache,
  decideBootstrapFailure,
  emptyActiveOrgFields,
  initialAuthState,
  keepUnchangedFields,
  memberOrganizationIdsOf,
  organizationListFromMemberships,
  pickActiveOrganizationId,
  shouldApplyDisplayCacheWhileLoading,
  type AuthState,
  type OrgRole,
  type OrgSettings,
} from "./auth-session";
import { fetchBooksStatus } from "../offline/sync/books-status";
import { seedOfflineShopBranchConfig } from "../offline/session/branch-config";
import {
  getLocalDb,
  isLocalSyncHub,
  markOfflinePrepared,
  refreshWebHubFromLocalMeta,
  setWebHubCatalogSynced,
  setWebHubLocalFirstEnabled,
  syncWebHubLocalFirstFromOrgSettings,
  type WebHubShopSettings,
} from "../offline/store/local-db";
import { isNativeShell } from "../shell/native-bridge";
import { clearNativeTokens, loadNativeTokens, waitForAccessToken } from "./native-tokens";
import { requestSessionBillCounter, takeSessionBillCounter } from "./session-bill-counter";
import {
  canStartOffline,
  canWorkOffline,
  clearDisplayCache,
  clearOfflineSessionTicket,
  offlineTicketDays,
  readDisplayCache,
  readValidOfflineTicket,
  updateDisplayCache,
  writeDisplayCache,
  writeOfflineSessionTicket,
} from "../offline/session/offline-session";
import {
  API_ERROR_CODES,
  organizationListAnswerSchema,
  sessionUserSchema,
  type OrganizationListEntry,
  type SessionUser,
} from "../contract/server-contract";
import { applyShopSettingsPatch, redactOrgSettingsSecrets, type ShopSettingsPatch } from "../settings/shop-settings";
import { parseStaffAccess } from "../access/staff-access";
import { windowSessionStorage } from "../shell/local-storage";
import { browserIsOffline } from "../shell/browser-online";
import { forgetOrganizationSessionSecrets } from "../shell/organization-session-secrets";

export type { AuthState, AuthStatus, OrgRole, StaffAccess } from "./auth-session";
export { authStateFromDisplayCache } from "./auth-session";

export const AUTH_ME_PATH = "/api/v1/auth/me";
export const ORGANIZATION_LIST_PATH = "/api/v1/organizations/list";

/** sessionStorage flag set while a completed sign-in is handed to the application frame. */
export const AUTH_HANDOFF_STORAGE_KEY = "vantrel.native.auth.handoff";

const ORGANIZATION_LIST_TIMEOUT_MS = 20_000;
/** Pauses before the second and third try of the organisation list. */
const ORGANIZATION_LIST_RETRY_DELAYS_MS = [400, 800] as const;
const VERIFY_TIMEOUT_MS = 12_000;
const FIRST_CATALOG_PULL_IDLE_MS = 8000;
/** The first catalogue pull waits at least this long before asking for an idle moment. */
const FIRST_CATALOG_PULL_MIN_DELAY_MS = 2000;
const BOOTSTRAP_ROUND_PAUSE_MS = 500;

// ---------------------------------------------------------------------------
// What other parts plug in

export interface SessionHooks {
  /** The sync engine's wholesale catalogue pull; it records success as ShopMeta.wholesaleSynced. */
  pullWholesaleCatalog: (orgId: string) => Promise<unknown>;
  /** The sync store's reset after a verified session (not blocked, no error). */
  resetSyncSession: () => void;
  /** Signs the browser's cookie session out (the browser host's sign-in library). */
  signOutBrowserSession: (callbackUrl: string) => Promise<void> | void;
}

// ---------------------------------------------------------------------------
// Page-wide session bookkeeping

interface PendingCatalogPull {
  timer: ReturnType<typeof setTimeout> | null;
  idleHandle: number | null;
}

const page: {
  /** The bootstrap running now (single-flight). */
  bootstrap: Promise<void> | null;
  /** Whether this page's first bootstrap has started: only it may use the answers kept by earlier pages. */
  startupBootstrapStarted: boolean;
  /** Changes on sign-out: work started before it must not bring the session back. */
  epoch: number;
  catalogPulls: Map<string, PendingCatalogPull>;
  hooks: Partial<SessionHooks>;
} = { bootstrap: null, startupBootstrapStarted: false, epoch: 0, catalogPulls: new Map(), hooks: {} };

/** Plugs parts of the application into the session; the answer unplugs them. */
export function registerSessionHooks(hooks: Partial<SessionHooks>): () => void {
  const previous = page.hooks;
  page.hooks = { ...page.hooks, ...hooks };
  return () => {
    page.hooks = previous;
  };
}

// ---------------------------------------------------------------------------
// Sign-in hand-over flag

export function setAuthHandoff(): void {
  try {
    windowSessionStorage()?.setItem(AUTH_HANDOFF_STORAGE_KEY, "1");
  } catch {
    // Without the flag the frame simply bootstraps on its own schedule.
  }
}

export function clearAuthHandoff(): void {
  try {
    windowSessionStorage()?.removeItem(AUTH_HANDOFF_STORAGE_KEY);
  } catch {
    // Nothing stored where nothing can be read.
  }
}

export function isAuthHandoff(): boolean {
  try {
    return windowSessionStorage()?.getItem(AUTH_HANDOFF_STORAGE_KEY) === "1";
  } catch {
    return false;
  }
}

// ---------------------------------------------------------------------------
// The store

export interface SetActiveOrgInput {
  id: string;
  name: string | null;
  role: OrgRole | null;
  businessType?: string;
  shopSector?: string | null;
  enableStaff?: boolean;
  enabledModules?: Record<string, boolean>;
  timezone?: string;
  linkedStaffId?: string | null;
  linkedStaffName?: string | null;
  orgSettings?: OrgSettings | null;
  linkedStaffAccess?: Record<string, unknown> | null;
}

export interface AuthActions {
  /** Asks the server who the user is and fills the store; a call while one runs answers the running one. */
  bootstrap: () => Promise<void>;
  /** Switches the active organisation; refused (false) for one the signed-in user does not belong to. */
  setActiveOrg: (input: SetActiveOrgInput) => boolean;
  updateUser: (changes: Partial<SessionUser>) => void;
  /** Merges a partial save into the active organisation's shop settings, checked as the settings readers check them. */
  mergeActiveOrgShopSettings: (changes: ShopSettingsPatch) => void;
  /** Replaces the active organisation's settings with the server's answer, secrets removed. */
  replaceActiveOrgSettings: (settings: OrgSettings) => void;
  markAuthenticating: () => void;
  failAuthenticating: (message?: string | null) => void;
  cancelAuthenticating: () => void;
  /** `byUser`: the member signed out on purpose (not a session the server ended). */
  logout: (byUser?: boolean) => void;
}

export interface SignOutFacts {
  /**
   * The last session ended by its member's own sign-out: whoever signs in
   * next starts at their own landing page, not at the page left behind.
   * Cleared when the next sign-in starts.
   */
  signedOutByUser: boolean;
}

export type AuthStore = AuthState & AuthActions & SignOutFacts;

function shopSettingsOf(settings: OrgSettings | null | undefined): WebHubShopSettings | null {
  const shop = settings?.shop;
  return typeof shop === "object" && shop !== null && !Array.isArray(shop) ? (shop as WebHubShopSettings) : null;
}

function signedOutState(): AuthState {
  return { ...initialAuthState(), status: "unauthenticated", initialized: true };
}

export const useAuthStore = create<AuthStore>()((set, get) => ({
  ...initialAuthState(),
  signedOutByUser: false,

  bootstrap: () => startBootstrap(),

  setActiveOrg: (input) => {
    if (!isOrganizationOfSignedInUser(input.id)) return false;
    const previousId = get().activeOrganizationId;
    const access = input.linkedStaffAccess ?? null;
    set({
      activeOrganizationId: input.id,
      activeOrganizationName: input.name,
      role: input.role,
      activeBusinessType: input.businessType ?? emptyActiveOrgFields().activeBusinessType,
      activeShopSector: input.shopSector ?? null,
      enableStaff: input.enableStaff ?? false,
      enabledModules: { ...(input.enabledModules ?? {}) },
      timezone: input.timezone ?? emptyActiveOrgFields().timezone,
      linkedStaffId: input.linkedStaffId ?? null,
      linkedStaffName: input.linkedStaffName ?? null,
      activeOrgSettings: redactOrgSettingsSecrets(input.orgSettings),
      linkedStaffAccess: parseStaffAccess(access),
      linkedStaffCanViewAttendance: access?.canViewOwnAttendance === true,
    });
    setActiveOrganizationId(input.id);
    // The kept user and organisation list describe the organisation left.
    if (input.id !== previousId) clearSharedReads();
    syncWebHubLocalFirstFromOrgSettings(shopSettingsOf(input.orgSettings));
    void refreshWebHubFromLocalMeta(input.id).catch(() => undefined);
    scheduleFirstCatalogPull(input.id);
    return true;
  },

  updateUser: (changes) => {
    const user = get().user;
    if (!user) return;
    set({ user: { ...user, ...changes } });
    if (typeof changes.name === "string" && isNativeShell()) updateDisplayCache({ userName: changes.name });
  },

  mergeActiveOrgShopSettings: (changes) => {
    const settings = get().activeOrgSettings;
    if (!settings) return;
    // Key by key, so a partial invoice patch keeps the other invoice fields.
    const merged = redactOrgSettingsSecrets(applyShopSettingsPatch(settings, changes));
    set({ activeOrgSettings: merged });
    if (isNativeShell()) updateDisplayCache({ activeOrgSettings: merged });
    syncWebHubLocalFirstFromOrgSettings(shopSettingsOf(merged));
  },

  replaceActiveOrgSettings: (settings) => {
    if (!get().activeOrganizationId) return;
    const redacted = redactOrgSettingsSecrets(settings);
    set({ activeOrgSettings: redacted });
    if (isNativeShell()) updateDisplayCache({ activeOrgSettings: redacted });
    syncWebHubLocalFirstFromOrgSettings(shopSettingsOf(redacted));
  },

  markAuthenticating: () => {
    clearSharedReads();
    // Whoever signs in next unlocks the floor's PINs again.
    forgetOrganizationSessionSecrets();
    set({ status: "authenticating", error: null, signedOutByUser: false });
  },

  failAuthenticating: (message) => {
    clearAuthHandoff();
    const { status } = get();
    if (status === "authenticating" || status === "loading") {
      set({ status: "unauthenticated", initialized: true, sessionVerified: false, error: message ?? null });
    }
  },

  cancelAuthenticating: () => {
    clearAuthHandoff();
    if (get().status === "authenticating") set({ status: "unauthenticated", error: null });
  },

  logout: (byUser = false) => {
    forgetSessionInPage();
    clearAuthHandoff();
    clearActiveBranch();
    clearOfflineSessionTicket();
    clearDisplayCache();
    setWebHubLocalFirstEnabled(false);
    syncWebHubLocalFirstFromOrgSettings(null);
    setWebHubCatalogSynced(false);
    // The tokens are forgotten in this page before the call returns; the
    // shell's file follows.
    void clearNativeTokens().catch(() => undefined);
    setActiveOrganizationId(null);
    set({ ...signedOutState(), signedOutByUser: byUser });
  },
}));

/** Stops everything of the current session that is still running in this page. */
function forgetSessionInPage(): void {
  page.epoch += 1;
  page.bootstrap = null;
  clearSharedReads();
  cancelFirstCatalogPulls();
}

/** Forgets the active branch and the display cache that would restore it. */
export function clearActiveBranch(): void {
  setActiveBranchId(null);
  clearDisplayCache();
}

/** Signs out here, forgets the tokens, then ends the browser's cookie session. */
export async function signOutEverywhere(): Promise<void> {
  useAuthStore.getState().logout(true);
  await clearNativeTokens().catch(() => undefined);
  await page.hooks.signOutBrowserSession?.("/login");
}

/** True for an organisation the signed-in user belongs to (as far as this page knows). */
export function isOrganizationOfSignedInUser(orgId: string | null | undefined): boolean {
  if (!orgId) return false;
  const { status, memberOrganizationIds } = useAuthStore.getState();
  return status !== "unauthenticated" && memberOrganizationIds.includes(orgId);
}

// ---------------------------------------------------------------------------
// Session gate

/** In a native host with a valid ticket and a display cache naming an organisation: that state, verified. */
export function offlineStartState(): AuthState | null {
  if (!isNativeShell() || !readValidOfflineTicket()) return null;
  const cache = readDisplayCache();
  if (!cache?.activeOrganizationId) return null;
  return { ...authStateFromDisplayCache(cache), sessionVerified: true };
}

export function isAuthBootstrapInFlight(): boolean {
  return page.bootstrap !== null;
}

/** Whether pages may be used now, before or without the server's word. */
export function isSessionUsable(
  state: Pick<AuthState, "initialized" | "sessionVerified" | "status">,
  bootstrapInFlight: boolean = isAuthBootstrapInFlight(),
): boolean {
  if (!isNativeShell()) return state.initialized && state.sessionVerified;
  if (!state.initialized) return canStartOffline();
  if (state.sessionVerified) return true;
  if (state.status === "authenticated" && canStartOffline()) return true;
  return bootstrapInFlight && (canStartOffline() || readDisplayCache() !== null);
}

export function needsSessionVerification(state: AuthState = useAuthStore.getState()): boolean {
  return (
    state.initialized &&
    state.status === "authenticated" &&
    !state.sessionVerified &&
    !isAuthBootstrapInFlight() &&
    !(browserIsOffline() && canWorkOffline())
  );
}

/** Starts a bootstrap when the session is still to be confirmed and the network is back. */
export function reverifySessionIfNeeded(): Promise<void> | null {
  const state = useAuthStore.getState();
  const waiting = state.status === "authenticated" || state.status === "error";
  if (!state.initialized || state.sessionVerified || !waiting || browserIsOffline() || isAuthBootstrapInFlight()) {
    return null;
  }
  return state.bootstrap();
}

// ---------------------------------------------------------------------------
// Verification

function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

/** Asks the server who the user is; a confirmed user renews the offline ticket. */
export async function verifySession({ timeoutMs = VERIFY_TIMEOUT_MS }: { timeoutMs?: number } = {}): Promise<boolean> {
  try {
    const answer = await apiFetch<unknown>(AUTH_ME_PATH, { timeoutMs });
    const id = typeof answer === "object" && answer !== null ? (answer as { id?: unknown }).id : undefined;
    if (typeof id !== "string" || id === "") return false;
    writeOfflineSessionTicket(id, offlineTicketDays());
    return true;
  } catch {
    return false;
  }
}

export async function verifySessionWithRetries(tries = 12, delayMs = 100, timeoutMs = VERIFY_TIMEOUT_MS): Promise<boolean> {
  for (let attempt = 1; attempt <= tries; attempt += 1) {
    if (await verifySession({ timeoutMs })) return true;
    if (attempt < tries) await sleep(delayMs);
  }
  return false;
}

/** After a sign-in: the session must verify, then bootstraps until one authenticates. */
export async function verifyAndBootstrap(rounds = 6): Promise<boolean> {
  if (!(await verifySessionWithRetries(20, 150, VERIFY_TIMEOUT_MS))) return false;
  const store = useAuthStore;
  for (let round = 1; round <= rounds; round += 1) {
    await store.getState().bootstrap();
    const { status } = store.getState();
    if (status === "authenticated") return true;
    if (status === "unauthenticated") {
      await verifySession();
      await store.getState().bootstrap();
      return store.getState().status === "authenticated";
    }
    if (round < rounds) await sleep(BOOTSTRAP_ROUND_PAUSE_MS * round);
  }
  return store.getState().status === "authenticated";
}

// ---------------------------------------------------------------------------
// Bootstrap

function startBootstrap(useKept = !page.startupBootstrapStarted): Promise<void> {
  if (page.bootstrap) return page.bootstrap;
  page.startupBootstrapStarted = true;
  const running: Promise<void> = runBootstrap(page.epoch, useKept).finally(() => {
    if (page.bootstrap === running) page.bootstrap = null;
    const { initialized, status } = useAuthStore.getState();
    if (initialized && status !== "authenticating" && status !== "loading") clearAuthHandoff();
  });
  page.bootstrap = running;
  return running;
}

function unreadableAnswer(): Error {
  return new Error(AUTH_TEXTS.loadFailed);
}

/** Applies answers that a background refresh brought, without asking again. */
function applyRefreshedReads(): void {
  const { status } = useAuthStore.getState();
  if (status === "authenticated") void startBootstrap(true);
}

/**
 * A start-up read's check by its route's schema (see SharedReadCheck): an
 * earlier page's kept answer that passed it is not parsed again.
 */
function checkedBy<T>(id: string, schema: { safeParse(answer: unknown): { success: true; data: T } | { success: false } }): SharedReadCheck<T> {
  return {
    id,
    parse: (answer) => {
      const parsed = schema.safeParse(answer);
      if (!parsed.success) throw unreadableAnswer();
      return parsed.data;
    },
  };
}

const SESSION_USER_CHECK = checkedBy<SessionUser>("session-user", sessionUserSchema);
/** The organisation list as its route's schema reads it. */
export interface OrganizationListAnswer {
  organizations: OrganizationListEntry[];
  activeOrganizationId: string | null;
  canCreateMore: boolean;
  maxOrganizations: number;
}

const ORGANIZATION_LIST_CHECK = checkedBy<OrganizationListAnswer>("organization-list", organizationListAnswerSchema);

function fetchSessionUser(useKept: boolean): Promise<SessionUser> {
  return sharedRead(AUTH_ME_PATH, () => apiFetch<unknown>(AUTH_ME_PATH), {
    network: !useKept,
    onRefresh: applyRefreshedReads,
    check: SESSION_USER_CHECK,
  });
}

/**
 * Gets the shop's bill counter to the device's store for a bill that found
 * none there (see session-bill-counter); null when there is no one to ask.
 */
export function requestBillCounter(orgId: string): Promise<void> | null {
  if (!isOrganizationOfSignedInUser(orgId) || !isLocalSyncHub()) return null;
  return requestSessionBillCounter(orgId, {
    readSessionUser: () => fetchSessionUser(false),
    bootstrapRunning: () => page.bootstrap,
    offline: browserIsOffline,
  });
}

async function hasStoredAccessToken(): Promise<boolean> {
  try {
    return !!(await loadNativeTokens())?.accessToken;
  } catch {
    return false;
  }
}

/**
 * The organisation list as this page read it last, shared by everything in the
 * page that needs it (see shared-reads) and checked as sign-in checks it, so
 * a list kept by an earlier page is not parsed again; `fresh` asks the server
 * again (after a change to the list's own fields).
 */
export function readOrganizationList(fresh = false): Promise<OrganizationListAnswer> {
  return sharedRead(ORGANIZATION_LIST_PATH, loadOrganizationList, { network: fresh, onRefresh: applyRefreshedReads, check: ORGANIZATION_LIST_CHECK });
}

/** The list an earlier page kept, when it passed that check before it was kept; null otherwise (see keptCheckedAnswer). */
export function keptCheckedOrganizationList(): OrganizationListAnswer | null {
  return keptCheckedAnswer(ORGANIZATION_LIST_PATH, ORGANIZATION_LIST_CHECK);
}

function loadOrganizationList(): Promise<unknown> {
  return apiFetch<unknown>(ORGANIZATION_LIST_PATH, { timeoutMs: ORGANIZATION_LIST_TIMEOUT_MS });
}

/** The organisation list, tried three times; a native host with a token falls back to the memberships. */
async function fetchOrganizations(
  user: SessionUser,
  nativeHost: boolean,
  stale: () => boolean,
  useKept: boolean,
): Promise<{ list: OrganizationListEntry[]; listActiveId: string | null }> {
  let lastError: unknown = null;
  for (let attempt = 0; attempt <= ORGANIZATION_LIST_RETRY_DELAYS_MS.length && !stale(); attempt += 1) {
    if (attempt > 0) await sleep(ORGANIZATION_LIST_RETRY_DELAYS_MS[attempt - 1] ?? 0);
    try {
      const answer = await sharedRead(ORGANIZATION_LIST_PATH, loadOrganizationList, {
        network: !useKept || attempt > 0,
        onRefresh: applyRefreshedReads,
        check: ORGANIZATION_LIST_CHECK,
      });
      return { list: answer.organizations, listActiveId: answer.activeOrganizationId };
    } catch (error) {
      lastError = error;
    }
  }
  if (nativeHost && (await hasStoredAccessToken())) {
    return {
      list: organizationListFromMemberships(user),
      listActiveId: user.organizationMembers[0]?.organizationId ?? null,
    };
  }
  throw lastError;
}

/**
 * The failure's text for the user. A request that never reached the server
 * has only the browser's own words ("Failed to fetch"), which explain
 * nothing: the session's own text is shown for it instead.
 */
function errorText(error: unknown): string {
  const text = error instanceof Error ? error.message.trim() : typeof error === "string" ? error.trim() : "";
  return isNetworkFailureMessage(text) ? "" : text;
}

async function runBootstrap(epoch: number, useKept: boolean): Promise<void> {
  const store = useAuthStore;
  const stale = () => epoch !== page.epoch;
  const before = store.getState();
  const nativeHost = isNativeShell();
  const wasReady = before.initialized && (before.status === "authenticated" || before.status === "error");
  const signingIn = before.status === "authenticating";
  const offlineStart = offlineStartState();
  let hadToken = false;
  if (nativeHost) hadToken = (await waitForAccessToken(1000)) !== null;
  markPageStep("token-read");
  if (stale()) return;

  if (wasReady || signingIn) store.setState({ error: null });
  else if (offlineStart && !before.initialized) store.setState({ ...offlineStart, status: "loading" });
  else if (offlineStart || (nativeHost && canStartOffline())) store.setState({ error: null });
  else store.setState({ status: "loading", sessionVerified: false });

  // Answers kept by an earlier page stand for this page's first bootstrap only,
  // and only while a session is there to refresh them.
  const keptAllowed = useKept && !signingIn && (!nativeHost || hadToken);
  try {
    const user = await fetchSessionUser(keptAllowed);
    const { list, listActiveId } = await fetchOrganizations(user, nativeHost, stale, keptAllowed);
    if (stale()) return;

    const memberOrganizationIds = memberOrganizationIdsOf(user, list);
    const activeId = pickActiveOrganizationId({
      storedId: getActiveOrganizationId(),
      listActiveId,
      memberIds: memberOrganizationIds,
      firstMembershipId: user.organizationMembers[0]?.organizationId ?? null,
    });
    const cache = readDisplayCache();
    if (cache && cache.activeOrganizationId !== activeId) {
      clearDisplayCache();
    } else if (
      cache &&
      shouldApplyDisplayCacheWhileLoading({ nativeHost, status: store.getState().status, cache, activeOrganizationId: activeId })
    ) {
      // The page shows what it last showed while the organisation's fields are read.
      store.setState(authStateFromDisplayCache(cache));
    }
    const activeFields = activeOrgFieldsFor(activeId, user, list);
    const fields = { ...activeFields, activeOrgSettings: redactOrgSettingsSecrets(activeFields.activeOrgSettings) };

    setActiveOrganizationId(activeId);
    confirmCarryOwner(user.id, activeId);
    clearAuthHandoff();
    // What the page already shows (its start from the display cache, an
    // earlier bootstrap) keeps its objects, so only what changed renders again.
    store.setState(
      keepUnchangedFields<AuthState>(store.getState(), {
        ...fields,
        user,
        memberOrganizationIds,
        isPlatformAdmin: user.isPlatformAdmin,
        sessionVerified: true,
        status: "authenticated",
        initialized: true,
        error: null,
      }),
    );

    markPageStep("session-confirmed");
    page.hooks.resetSyncSession?.();
    syncWebHubLocalFirstFromOrgSettings(shopSettingsOf(fields.activeOrgSettings));
    if (activeId) {
      void refreshWebHubFromLocalMeta(activeId).catch(() => undefined);
      // Before any catalogue page: the till numbers no bill without it.
      if (isLocalSyncHub()) takeSessionBillCounter(activeId, user);
      scheduleFirstCatalogPull(activeId);
    }

    if (nativeHost) {
      const branchId = getActiveBranchId();
      writeDisplayCache({
        userName: user.name,
        userEmail: user.email,
        activeOrganizationId: fields.activeOrganizationId,
        activeOrganizationName: fields.activeOrganizationName,
        activeBusinessType: fields.activeBusinessType,
        activeShopSector: fields.activeShopSector,
        activeOrgSettings: fields.activeOrgSettings,
        timezone: fields.timezone,
        enableStaff: fields.enableStaff,
        enabledModules: fields.enabledModules,
        role: fields.role,
        linkedStaffId: fields.linkedStaffId,
        linkedStaffName: fields.linkedStaffName,
        linkedStaffAccess: fields.linkedStaffAccess,
        linkedStaffCanViewAttendance: fields.linkedStaffCanViewAttendance,
        isPlatformAdmin: user.isPlatformAdmin,
        defaultBranchId: branchId && branchId !== ALL_BRANCHES_ID ? branchId : null,
        defaultBranchCode: getActiveBranchCode(),
      });
    }
    writeOfflineSessionTicket(user.id, offlineTicketDays());
  } catch (error) {
    if (stale()) return;
    await applyBootstrapFailure(error, nativeHost, hadToken, stale);
  }
}

async function applyBootstrapFailure(
  error: unknown,
  nativeHost: boolean,
  hadTokenAtStart: boolean,
  stale: () => boolean,
): Promise<void> {
  const store = useAuthStore;
  const httpStatus = error instanceof ApiClientError ? error.status : null;
  // Judged by the token in storage now: a refresh or sign-in may have
  // changed it while the bootstrap ran.
  const hadToken = nativeHost ? await hasStoredAccessToken() : hadTokenAtStart;
  if (stale()) return;
  const cache = readDisplayCache();
  const outcome = decideBootstrapFailure({
    nativeHost,
    httpStatus,
    hadToken,
    hasDisplayCache: cache !== null,
    hasValidTicket: readValidOfflineTicket() !== null,
  });
  const message = errorText(error);

  switch (outcome.kind) {
    case "offline-start":
      if (cache) store.setState({ ...authStateFromDisplayCache(cache), sessionVerified: true });
      return;
    case "unauthenticated":
      clearSharedReads();
      store.setState(signedOutState());
      return;
    case "revoked":
      if (error instanceof ApiClientError && error.code === API_ERROR_CODES.SESSION_STALE) {
        void Promise.resolve(page.hooks.signOutBrowserSession?.("/login")).catch(() => undefined);
      }
      forgetSessionInPage();
      clearAuthHandoff();
      clearDisplayCache();
      clearOfflineSessionTicket();
      void clearNativeTokens().catch(() => undefined);
      setActiveOrganizationId(null);
      store.setState(signedOutState());
      return;
    case "offline-continue": {
      if (!cache) return;
      const orgId = cache.activeOrganizationId;
      setActiveOrganizationId(orgId);
      if (cache.defaultBranchId) {
        setActiveBranchId(cache.defaultBranchId);
        setActiveBranchCode(cache.defaultBranchCode);
      }
      syncWebHubLocalFirstFromOrgSettings(shopSettingsOf(cache.activeOrgSettings));
      store.setState({ ...authStateFromDisplayCache(cache), sessionVerified: true, error: message || outcome.defaultMessage });
      if (orgId) {
        scheduleFirstCatalogPull(orgId);
        void seedOfflineShopBranchConfig(orgId).catch(() => undefined);
      }
      return;
    }
    case "error":
      store.setState({ status: "error", sessionVerified: false, initialized: true, error: message || outcome.defaultMessage });
      return;
    case "forget-offline-session":
      clearDisplayCache();
      clearOfflineSessionTicket();
      store.setState(signedOutState());
      return;
  }
}

// ---------------------------------------------------------------------------
// First catalogue pull

interface IdleWindow {
  requestIdleCallback?: (callback: () => void, options?: { timeout: number }) => number;
  cancelIdleCallback?: (handle: number) => void;
}

function idleWindow(): IdleWindow | null {
  return typeof window === "undefined" ? null : (window as unknown as IdleWindow);
}

function cancelPendingPull(pending: PendingCatalogPull): void {
  if (pending.timer !== null) clearTimeout(pending.timer);
  if (pending.idleHandle !== null) idleWindow()?.cancelIdleCallback?.(pending.idleHandle);
}

function cancelFirstCatalogPulls(): void {
  for (const pending of page.catalogPulls.values()) cancelPendingPull(pending);
  page.catalogPulls.clear();
}

// The first pull belongs to the session's start, and in the desktop program
// every page change is a page start: once it has found the catalogue on the
// device, later pages of the window leave it (a new session runs it again).
export const FIRST_CATALOG_PULL_FACT = "firstCatalogPullDone";

function markFirstCatalogPullDone(orgId: string): void {
  markOfflinePrepared(orgId);
  carryStartFact(orgId, FIRST_CATALOG_PULL_FACT, "done");
}

async function runFirstCatalogPull(orgId: string): Promise<void> {
  // The user may have signed out or switched accounts while this waited.
  if (!isOrganizationOfSignedInUser(orgId)) return;
  try {
    await seedOfflineShopBranchConfig(orgId);
  } catch {
    // Each step stands on its own.
  }
  try {
    await fetchBooksStatus(orgId);
  } catch {
    // As above.
  }
  try {
    const localDb = getLocalDb();
    if ((await localDb.getMeta(orgId))?.wholesaleSynced === true) {
      markFirstCatalogPullDone(orgId);
      return;
    }
    const pull = page.hooks.pullWholesaleCatalog;
    if (!pull || !isOrganizationOfSignedInUser(orgId)) return;
    await pull(orgId);
    if ((await localDb.getMeta(orgId))?.wholesaleSynced === true) markFirstCatalogPullDone(orgId);
  } catch {
    // The next session start tries again.
  }
}

/**
 * Schedules the organisation's first catalogue pull for a quiet moment (native
 * host on the sync hub only); a new call for the same organisation replaces
 * the waiting one.
 */
export function scheduleFirstCatalogPull(orgId: string, idleTimeout: number = FIRST_CATALOG_PULL_IDLE_MS): void {
  if (!isNativeShell() || !isLocalSyncHub() || !isOrganizationOfSignedInUser(orgId)) return;
  if (carriedStartFact(orgId, FIRST_CATALOG_PULL_FACT) !== null) return;
  const waiting = page.catalogPulls.get(orgId);
  if (waiting) cancelPendingPull(waiting);

  const pending: PendingCatalogPull = { timer: null, idleHandle: null };
  const run = () => {
    if (page.catalogPulls.get(orgId) === pending) page.catalogPulls.delete(orgId);
    void runFirstCatalogPull(orgId);
  };
  const requestIdle = idleWindow()?.requestIdleCallback;
  if (typeof requestIdle === "function") {
    pending.timer = setTimeout(() => {
      pending.timer = null;
      pending.idleHandle = requestIdle.call(idleWindow(), run, { timeout: idleTimeout });
    }, Math.min(idleTimeout, FIRST_CATALOG_PULL_MIN_DELAY_MS));
  } else {
    pending.timer = setTimeout(run, idleTimeout);
  }
  page.catalogPulls.set(orgId, pending);
}

/** Organisation ids with a first catalogue pull still waiting (for the frame's status and tests). */
export function pendingFirstCatalogPulls(): string[] {
  return [...page.catalogPulls.keys()];
}
