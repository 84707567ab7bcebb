// The Storage & Sync page: usage figures as the server sends them, the quota
// bar's state, and the grouping of failed uploads for recovery.
import { isOutboxItemEligible } from "@/lib/offline/store/local-db-outbox-policy";
import type { OutboxItem } from "@/lib/offline/store/local-db-types";
import { OUTBOX_ERROR_CLASSES, outboxErrorClass, outboxErrorClassLabel, type OutboxErrorClass } from "@/lib/offline/sync/outbox-policy";
import { zonedDateTimeText } from "@/lib/vocabulary/zoned-dates";

export const STORAGE_TEXTS = {
  title: "Storage & Sync",
  introShop: "Shop sync on the left, your plan cloud storage on the right.",
  introOther: "Bills, stock and customers sync to your shop cloud. Photo and file quota is shown below when enabled.",
  loading: "Loading storage…",
  // This build keeps shop data in its own encrypted store; no operating-system protection is named.
  catalogReady: "Local catalog ready on this PC. Shop data is encrypted on disk.",
  catalogMissing: "Full catalog not downloaded yet — use Repair from cloud.",
  usageFailed: "Storage usage could not be loaded. Check your connection and try again.",
  prepareTitle: "Prepare this PC for offline",
  prepareIntro: "Download branches, products, and stock to this device while you are online.",
  prepareReady: "Ready — offline billing is enabled on this PC.",
  prepareNeedsSession: "Sign in online with a verified session before preparing.",
  prepare: "Prepare for offline",
  reprepare: "Re-prepare offline data",
  downloading: "Downloading…",
  prepareFailed: "Could not prepare this PC.",
  shopDataTitle: "Shop data (bills & stock)",
  shopDataIntro: "Invoices, returns, inventory, customers and udhaar sync to your shop cloud.",
  shopDataQuotaNote: "They do not use the separate photo/file quota — shop can be fully synced while file quota shows 0 B.",
  verifying: "Verifying your session with the server…",
  offlineSession: "You are offline with a saved session — billing works locally. Connect to sync uploads.",
  sessionUnverified: "Session could not be verified. Check internet, then verify to sync shop data.",
  verifySession: "Verify session",
  verifyingShort: "Verifying…",
  never: "Never",
  syncNow: "Sync shop data now",
  repairCatalog: "Repair full catalog from cloud",
  offHub: "This device reads shop data from the cloud. Use the desktop app for offline billing.",
  cloudTitle: "Cloud storage",
  cloudLabel: "Cloud data",
  cloudNear: "You are near your cloud storage limit. Shop billing and sync still work.",
  cloudFull: "Cloud storage is full. Shop billing and sync still work; contact us to add space.",
  usageUnavailable: "Storage usage is unavailable.",
  recalculate: "Recalculate usage",
  recalculateFailed: "Could not recalculate storage usage.",
  filesTitle: "Photos, PDFs & backups",
  filesEstimate: "Organization data stored on server (estimate)",
  refreshing: "Refreshing this organization’s storage measurement…",
  fileQuotaLabel: "File quota",
  fileNear: "Approaching your photo/file limit. Shop billing still works.",
  fileFull: "Cloud full for new photos/backups. Shop billing and sync still work.",
  fileNearBelow: "You are near your photo/file limit. Shop data sync is not affected.",
  filePaused: "New photo and backup uploads are paused. Billing on this device still works.",
  noFiles: "No photos, PDFs or backups in this quota yet",
  recoveryTitle: "Uploads that need attention",
  repairRetry: "Repair catalog & retry",
  openInventory: "Open inventory",
  retry: "Retry",
  dismiss: "Dismiss",
  confirmDismiss: "Confirm dismiss",
  cancel: "Cancel",
  retryAll: "Retry all repairable",
} as const;

export const STORAGE_REPOLL_MS = 5000;
export const QUOTA_WARNING_THRESHOLD = 90;

export interface StorageUsageView {
  usedBytes: number;
  dataBytes: number;
  fileBytes: number | null;
  quotaBytes: number;
  cloudEnabled: boolean;
  byCategory: Array<{ category: string; count: number; bytes: number }>;
  lastMeasuredAt: string | null;
  lastCloudBackupAt: string | null;
  measurementPending: boolean;
}

function numberOf(value: unknown): number | null {
  const number = typeof value === "string" && value.trim() !== "" ? Number(value) : value;
  return typeof number === "number" && Number.isFinite(number) ? number : null;
}

/** The usage as the page reads it; byte counts may arrive as numbers or as integer texts. */
export function storageUsageOf(raw: unknown): StorageUsageView {
  const value = typeof raw === "object" && raw !== null ? (raw as Record<string, unknown>) : {};
  const categories = Array.isArray(value.byCategory) ? value.byCategory : [];
  return {
    usedBytes: numberOf(value.usedBytes) ?? 0,
    dataBytes: numberOf(value.dataBytes) ?? 0,
    fileBytes: numberOf(value.fileBytes),
    quotaBytes: numberOf(value.quotaBytes) ?? 0,
    cloudEnabled: value.cloudEnabled !== false,
    byCategory: categories.flatMap((entry) => {
      const row = typeof entry === "object" && entry !== null ? (entry as Record<string, unknown>) : null;
      if (!row || typeof row.category !== "string") return [];
      return [{ category: row.category, count: numberOf(row.count) ?? 0, bytes: numberOf(row.bytes) ?? 0 }];
    }),
    lastMeasuredAt: typeof value.lastMeasuredAt === "string" ? value.lastMeasuredAt : null,
    lastCloudBackupAt: typeof value.lastCloudBackupAt === "string" ? value.lastCloudBackupAt : null,
    measurementPending: value.measurementPending === true,
  };
}

export function percentOf(used: number, quota: number): number {
  return quota > 0 ? (used / quota) * 100 : 0;
}

export interface QuotaBarState {
  fill: number;
  amber: boolean;
  message: "near" | "full" | null;
}

/** Filled to the percent within 0..100, amber from the threshold, the full message from 100. */
export function quotaBarState(percent: number, warningThreshold = QUOTA_WARNING_THRESHOLD): QuotaBarState {
  const safe = Number.isFinite(percent) ? percent : 0;
  return {
    fill: Math.min(100, Math.max(0, safe)),
    amber: safe >= warningThreshold,
    message: safe >= 100 ? "full" : safe >= warningThreshold ? "near" : null,
  };
}

const CATEGORY_NAMES: Readonly<Record<string, string>> = { backup: "Cloud backups", "attendance-photos": "Attendance photos" };

export function categoryName(category: string): string {
  return CATEGORY_NAMES[category] ?? category.replace(/-/g, " ");
}

export interface RecoveryGroup {
  errorClass: OutboxErrorClass;
  label: string;
  items: OutboxItem[];
}

/** Open entries: neither uploaded nor dismissed. */
export function openOutboxEntries(items: readonly OutboxItem[]): OutboxItem[] {
  return items.filter((item) => item.status !== "DONE" && item.status !== "DISMISSED");
}

/** Failed or still-eligible entries by error class, in the fixed class order, empty classes left out. */
export function recoveryGroups(items: readonly OutboxItem[], now: number = Date.now()): RecoveryGroup[] {
  const relevant = items.filter(
    (item) => item.status === "ERROR" || item.status === "DEAD" || isOutboxItemEligible(item.status, item.attempts, item.createdAt, now),
  );
  return OUTBOX_ERROR_CLASSES.map((errorClass) => ({
    errorClass,
    label: outboxErrorClassLabel(errorClass),
    items: relevant.filter((item) => outboxErrorClass(item) === errorClass),
  })).filter((group) => group.items.length > 0);
}

export function failedCount(items: readonly OutboxItem[]): number {
  return items.filter((item) => item.status === "ERROR" || item.status === "DEAD").length;
}

/** The offline sentence with the offline ticket's real length. */
export function offlinePeriodSentence(days: number): string {
  return `After that, billing works offline for up to ${days} days without signing in again (until you log out or the period expires).`;
}

/** A moment on the shop's clock (its time zone, not the computer's); "—" without one. */
export function formatMeasuredTime(iso: string | null, timeZone: string | null): string {
  if (!iso) return "—";
  return zonedDateTimeText(iso, timeZone) || iso;
}

/**
 * "Last sync: <time>": the latest of the times the device knows a sync
 * reached the server — this page's own run, the last pull kept with the
 * shop's data and the last run that ended without a fault (a page change
 * starts a new page life, so the running figure alone would say Never after
 * every one) — on the shop's clock; "Never" without any.
 */
export function lastSyncLine(times: readonly (string | null | undefined)[], timeZone: string | null): string {
  let latest: { ms: number; iso: string } | null = null;
  for (const iso of times) {
    const ms = iso ? Date.parse(iso) : Number.NaN;
    if (Number.isFinite(ms) && (latest === null || ms > latest.ms)) latest = { ms, iso: iso as string };
  }
  return `Last sync: ${latest ? formatMeasuredTime(latest.iso, timeZone) : STORAGE_TEXTS.never}`;
}
