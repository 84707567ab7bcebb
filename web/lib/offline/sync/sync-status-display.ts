// What the frame says about sync: the status chip of the top bar and the
// banners above the page. Plain functions of the sync status, so every state
// has exactly one text.
import { ERROR_CODE_TEXTS, isCloudStorageDisabledError } from "@/lib/api/api-errors";
import { heldTicketPeriodDays } from "@/lib/offline/session/offline-session";
import type { SyncStatus } from "@/lib/offline/sync/sync-store";
import { isPathUnder, routePath } from "@/lib/shell/in-app-path";

export const SYNC_DISPLAY_TEXTS = {
  verifySession: "Verify session",
  offline: "Offline",
  syncing: "Syncing",
  failed: "Sync failed",
  stuck: "Sync stuck",
  waiting: (count: number) => `${count} waiting`,
  retrying: (count: number) => `${count} retrying`,
  synced: "Synced",
  checking: "Checking",
  /** While the whole shop comes down: items, bills and other records on this device of all the server said the pull hands. */
  gettingShopData: (done: number, total: number | null) =>
    total === null
      ? "Getting this shop's data…"
      : `Getting this shop's data: ${done.toLocaleString("en-IN")} of ${total.toLocaleString("en-IN")}`,
  /** The chip's word and the changes that wait meanwhile, in one. */
  alongside: (first: string, second: string) => `${first} · ${second}`,
  cloudFull: "Cloud full",

  syncingChanges: (count: number) => `Syncing ${count} change(s) with the server…`,
  syncingShopData: "Syncing shop data with the server…",
  needAttention: (count: number) => `${count} upload(s) need attention.`,
  reviewInStorage: "Review in Storage & Sync.",
  offlineBanner: (pending: number) =>
    `No internet — bills, returns and stock still work on this device. ${pending} change(s) will upload when Wi\u2011Fi returns.`,
  serverAwayBanner: (pending: number) =>
    `The server can't be reached — bills, returns and stock still work on this device. ${pending} change(s) will upload when it answers again.`,
  counterStillWorks: "Counter billing still works from the copy on this device.",
  signIn: "Sign in",
  localCopyRepairing: "Local shop copy was outdated and is being repaired — tap Sync on Settings → Storage, or refresh the page.",
  syncFailedWith: (error: string) => `Shop sync failed: ${error}. Counter billing still works from the copy on this device.`,
  couldNotSync: "Could not sync shop data with the server. Counter billing still works from the copy on this device.",

  prepareOffline: "Prepare this PC for offline billing in Settings → Storage.",
  offlineExpires: (days: number) => `Offline access expires in ${days} ${days === 1 ? "day" : "days"}.`,
  renewSession: (ticketDays: number) => `Sign in online to renew your ${ticketDays}-day device session.`,
  cloudOnlyOffline: "Connect to the internet to view and update shop data on this device.",
  deviceCopyOnly: "Showing this computer's data — the server can't be reached. Figures from other devices appear once it answers again.",

  /** Said after the cut-off sentence, in place of the notes that would each repeat it. */
  savedBranchSettingsWhileCutOff: "Saved branch settings are in use.",
  deviceCopyWhileCutOff: "Pages show this computer's data; figures from other devices appear once the server answers again.",

  stockConflict:
    "Stock on this PC does not match the cloud (another device changed inventory). Repair the catalog before new stock adjustments sync.",
  localDataUnreadable: "Local shop data could not be read. Repair from cloud before continuing.",
  repairLink: "Settings → Storage → Repair full catalog from cloud",
} as const;

export const STORAGE_SETTINGS_ROUTE = "/settings/storage";

// ---------------------------------------------------------------------------
// Chip

export type SyncChipTone = "warning" | "danger" | "neutral" | "ok";
export type SyncChipIcon = "offline" | "spinning" | "alert" | "done";

export interface SyncChipView {
  label: string;
  /** The tooltip: the last error when there is one, else the label. */
  title: string;
  tone: SyncChipTone;
  icon: SyncChipIcon;
  /** The icon turns: only while a sync run is under way. */
  spins: boolean;
}

export type SyncChipFacts = Pick<
  SyncStatus,
  "sessionBlocked" | "connection" | "deadCount" | "stuckCount" | "pending" | "errorCount" | "lastError"
> &
  Partial<Pick<SyncStatus, "serverReachable" | "outboxCountedFor" | "shopDataPull">>;

/**
 * What the pull of the whole shop has come to, while it is under way (or cut
 * short, to go on): null when there is none, or when it failed (the chip and
 * the page say so instead).
 */
export function shopDataPullText(status: Pick<SyncStatus, "connection"> & Partial<Pick<SyncStatus, "shopDataPull">>): string | null {
  const pull = status.shopDataPull;
  if (!pull || status.connection === "error") return null;
  return SYNC_DISPLAY_TEXTS.gettingShopData(pull.done, pull.total);
}

/** Offline as the device knows it, or a server that did not answer the last request. */
function isCutOff(status: { connection: SyncStatus["connection"]; serverReachable?: boolean }): boolean {
  return status.connection === "offline" || status.serverReachable === false;
}

/**
 * The chip's word. With the active organisation given, "Synced" needs the
 * counts to be of its outbox: until the outbox is counted after sign-in (or a
 * change of organisation) a bill may still wait there, so the chip says it is
 * checking.
 */
function chipParts(status: SyncChipFacts, activeOrgId?: string | null): Omit<SyncChipView, "title" | "spins"> {
  if (status.sessionBlocked) return { label: SYNC_DISPLAY_TEXTS.verifySession, tone: "warning", icon: "alert" };
  if (isCutOff(status)) return { label: SYNC_DISPLAY_TEXTS.offline, tone: "warning", icon: "offline" };
  // A new till's first pull brings a year: the chip says how far it has come
  // and what waits to go up meanwhile, never "Synced".
  const shopData = shopDataPullText(status);
  if (shopData !== null) {
    const label = status.pending > 0 ? SYNC_DISPLAY_TEXTS.alongside(shopData, SYNC_DISPLAY_TEXTS.waiting(status.pending)) : shopData;
    return { label, tone: "neutral", icon: "spinning" };
  }
  if (status.connection === "syncing") return { label: SYNC_DISPLAY_TEXTS.syncing, tone: "neutral", icon: "spinning" };
  if (status.deadCount > 0) return { label: SYNC_DISPLAY_TEXTS.failed, tone: "danger", icon: "alert" };
  if (status.stuckCount > 0) return { label: SYNC_DISPLAY_TEXTS.stuck, tone: "danger", icon: "alert" };
  if (status.connection === "error") return { label: SYNC_DISPLAY_TEXTS.failed, tone: "danger", icon: "alert" };
  if (status.pending > 0) return { label: SYNC_DISPLAY_TEXTS.waiting(status.pending), tone: "neutral", icon: "spinning" };
  if (status.errorCount > 0) return { label: SYNC_DISPLAY_TEXTS.retrying(status.errorCount), tone: "neutral", icon: "alert" };
  if (activeOrgId && status.outboxCountedFor !== activeOrgId) return { label: SYNC_DISPLAY_TEXTS.checking, tone: "neutral", icon: "spinning" };
  return { label: SYNC_DISPLAY_TEXTS.synced, tone: "ok", icon: "done" };
}

/**
 * Whether the chip's icon turns. Only a run under way ("Syncing") moves it:
 * changes that wait for the next run ("3 waiting") and the outbox's first
 * count ("Checking") show the same icon still. A turning icon repaints the
 * window several times a second, and a bill may wait for a minute or more.
 */
export function syncChipSpins(status: SyncChipFacts): boolean {
  return !status.sessionBlocked && !isCutOff(status) && status.connection === "syncing";
}

export function syncChipView(status: SyncChipFacts, activeOrgId?: string | null): SyncChipView {
  const parts = chipParts(status, activeOrgId);
  const lastError = status.lastError?.trim() ?? "";
  return { ...parts, title: lastError !== "" ? lastError : parts.label, spins: syncChipSpins(status) };
}

// ---------------------------------------------------------------------------
// Banners

export interface BannerView {
  text: string;
  /** The whole text links here. */
  href?: string;
  /** A link after the text. */
  link?: { href: string; label: string };
  /** A button after the text: "signIn" ends the session the server no longer knows and opens the sign-in page. */
  action?: { kind: "signIn"; label: string };
  tone: "info" | "warning" | "danger";
}

export type SyncBannerFacts = Pick<SyncStatus, "connection" | "pending" | "errorCount" | "deadCount" | "lastError"> &
  Partial<Pick<SyncStatus, "serverReachable">>;

/** Words of the browser's own database errors: the local copy is out of date. */
const LOCAL_COPY_ERROR_WORDS = ["IDBDatabase", "object stores", "Local shop database"];

/** Sync errors that only a new sign-in mends: the server no longer knows this session. */
const SIGNED_OUT_ERRORS: ReadonlySet<string> = new Set(
  [ERROR_CODE_TEXTS.UNAUTHORIZED, ERROR_CODE_TEXTS.INVALID_REFRESH].filter((text): text is string => text !== undefined),
);

function cutOffText(pending: number, browserOnline: boolean): string {
  return browserOnline ? SYNC_DISPLAY_TEXTS.serverAwayBanner(pending) : SYNC_DISPLAY_TEXTS.offlineBanner(pending);
}

/** Cut off from the server: the device offline, or the server not answering the last request. */
export function isCutOffFromServer(status: { connection: SyncStatus["connection"]; serverReachable?: boolean }): boolean {
  return isCutOff(status);
}

export function syncBannerView(status: SyncBannerFacts, browserOnline: boolean): BannerView | null {
  const lastError = status.lastError?.trim() ?? "";
  // The machine's own connection decides the words: with it up, only the server is away.
  if (isCutOff(status)) return { text: cutOffText(status.pending, browserOnline), tone: "warning" };
  switch (status.connection) {
    case "syncing":
      return {
        text: status.pending > 0 ? SYNC_DISPLAY_TEXTS.syncingChanges(status.pending) : SYNC_DISPLAY_TEXTS.syncingShopData,
        tone: "info",
      };
    case "online": {
      const failing = status.errorCount + status.deadCount;
      if (failing <= 0) return null;
      return {
        text: SYNC_DISPLAY_TEXTS.needAttention(failing),
        link: { href: STORAGE_SETTINGS_ROUTE, label: SYNC_DISPLAY_TEXTS.reviewInStorage },
        tone: "warning",
      };
    }
    case "offline":
      return { text: cutOffText(status.pending, browserOnline), tone: "warning" };
    case "error":
      if (browserOnline && lastError !== "") {
        const text = `${lastError} ${SYNC_DISPLAY_TEXTS.counterStillWorks}`;
        if (SIGNED_OUT_ERRORS.has(lastError)) return { text, action: { kind: "signIn", label: SYNC_DISPLAY_TEXTS.signIn }, tone: "danger" };
        return { text, tone: "danger" };
      }
      if (LOCAL_COPY_ERROR_WORDS.some((word) => lastError.includes(word))) {
        return { text: SYNC_DISPLAY_TEXTS.localCopyRepairing, tone: "danger" };
      }
      if (lastError !== "" && !isCloudStorageDisabledError(lastError)) {
        return { text: SYNC_DISPLAY_TEXTS.syncFailedWith(lastError), tone: "danger" };
      }
      return { text: SYNC_DISPLAY_TEXTS.couldNotSync, tone: "danger" };
  }
}

export interface OfflineReadinessFacts {
  offlinePrepared: boolean;
  sessionVerified: boolean;
  /** Whole days left on the offline ticket, null without one. */
  ticketDaysLeft: number | null;
  /** How long a renewed ticket lasts on this device. */
  ticketDays: number;
  /** How long the held ticket was made for (a warehouse sign-in makes short ones); null when unknown. */
  ticketLengthDays?: number | null;
}

const EXPIRY_WARNING_DAYS = 7;

export function offlineReadinessView(facts: OfflineReadinessFacts): BannerView | null {
  if (!facts.offlinePrepared && facts.sessionVerified) {
    return { text: SYNC_DISPLAY_TEXTS.prepareOffline, href: STORAGE_SETTINGS_ROUTE, tone: "info" };
  }
  const left = facts.ticketDaysLeft;
  // The period of the ticket held, as the storage page states it.
  const period = heldTicketPeriodDays(facts.ticketLengthDays, facts.ticketDays);
  // A ticket with all its days still left was just renewed: a short
  // (warehouse) ticket is not "expiring" right after an online sign-in.
  if (left !== null && left >= 1 && left <= EXPIRY_WARNING_DAYS && left < period) {
    return { text: `${SYNC_DISPLAY_TEXTS.offlineExpires(left)} ${SYNC_DISPLAY_TEXTS.renewSession(period)}`, tone: "warning" };
  }
  return null;
}

export interface LocalDataFacts {
  stockConflict: boolean;
  localStoreOk: boolean;
  localStoreMessage: string | null;
}

export function localDataBannerView(facts: LocalDataFacts): BannerView | null {
  const link = { href: STORAGE_SETTINGS_ROUTE, label: SYNC_DISPLAY_TEXTS.repairLink };
  if (facts.stockConflict) return { text: SYNC_DISPLAY_TEXTS.stockConflict, link, tone: "danger" };
  if (!facts.localStoreOk) {
    const message = facts.localStoreMessage?.trim() ?? "";
    return { text: message !== "" ? message : SYNC_DISPLAY_TEXTS.localDataUnreadable, link, tone: "danger" };
  }
  return null;
}

// ---------------------------------------------------------------------------
// One strip above the page

/** The frame's banners as one strip: each part keeps its own text, link and action. */
export interface JoinedBannerView {
  parts: BannerView[];
  /** The strongest tone of its parts. */
  tone: BannerView["tone"];
}

export interface FrameBannerFacts {
  sync: BannerView | null;
  /** The note over a page read from this device's copy (only while cut off). */
  deviceCopy: BannerView | null;
  /** The page runs on branch settings saved on this device while cut off (its own full sentence). */
  savedBranchSettings: BannerView | null;
  readiness: BannerView | null;
  cloudOnly: BannerView | null;
  localData: BannerView | null;
}

const TONE_WEIGHT: Readonly<Record<BannerView["tone"], number>> = { info: 0, warning: 1, danger: 2 };

/**
 * Everything the frame has to say above the page, in one strip rather than a
 * stack that pushes the page down: while cut off from the server the cut-off
 * sentence leads, and the notes that only follow from it (the device's copy,
 * the saved branch settings) add a short clause each instead of saying it again.
 */
export function frameBannerView(facts: FrameBannerFacts): JoinedBannerView | null {
  // The sync part is the cut-off sentence whenever either note stands: both show only while cut off.
  const led = facts.sync !== null;
  const parts: BannerView[] = [];
  if (facts.sync) parts.push(facts.sync);
  if (facts.savedBranchSettings) parts.push(led ? { text: SYNC_DISPLAY_TEXTS.savedBranchSettingsWhileCutOff, tone: "warning" } : facts.savedBranchSettings);
  if (facts.deviceCopy) parts.push(led ? { text: SYNC_DISPLAY_TEXTS.deviceCopyWhileCutOff, tone: "info" } : facts.deviceCopy);
  for (const view of [facts.readiness, facts.cloudOnly, facts.localData]) if (view) parts.push(view);
  if (parts.length === 0) return null;
  const tone = parts.reduce<BannerView["tone"]>((strongest, part) => (TONE_WEIGHT[part.tone] > TONE_WEIGHT[strongest] ? part.tone : strongest), "info");
  return { parts, tone };
}

// ---------------------------------------------------------------------------
// Pages read from the device's copy

/** Pages whose figures and lists the local API answers while the server is away. */
const DEVICE_COPY_PAGES = ["/dashboard", "/shop", "/staff", "/wholesale", "/books", "/cashier"] as const;

export interface DeviceCopyFacts {
  connection: SyncStatus["connection"];
  serverReachable: boolean;
  /** This device keeps a copy of the shop (it bills and answers reads offline). */
  keepsLocalCopy: boolean;
  /** The page's route as the frame knows it. */
  pagePath: string;
}

/**
 * The note over a page that shows only this device's copy: without it a
 * dashboard at ₹0 reads as the server's figure.
 */
export function deviceCopyNoteView(facts: DeviceCopyFacts): BannerView | null {
  if (!facts.keepsLocalCopy || !isCutOff(facts)) return null;
  const path = routePath(facts.pagePath);
  const served = DEVICE_COPY_PAGES.some((page) => isPathUnder(path, page));
  return served ? { text: SYNC_DISPLAY_TEXTS.deviceCopyOnly, tone: "info" } : null;
}

/**
 * A banner as a session may act on it: one whose whole text leads to a page
 * the session cannot open is not shown (its only message is to go there);
 * a link after the text to such a page is dropped, the text stays.
 */
export function bannerForSession(view: BannerView | null, mayOpen: (path: string) => boolean): BannerView | null {
  if (!view) return null;
  if (view.href !== undefined && !mayOpen(view.href)) return null;
  if (view.link !== undefined && !mayOpen(view.link.href)) {
    const { link: _dropped, ...rest } = view;
    return rest;
  }
  return view;
}
