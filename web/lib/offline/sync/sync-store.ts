// The page-wide sync status that the frame's chip and banners and the Storage
// page show. The sync engine writes it; nothing else decides what it says.

import { create } from "zustand";

import type { OutboxSummary, ShopStorageUsage } from "../store/local-db-types";
import { carriedServerReachable } from "../../api/page-carry";

export type SyncConnection = "online" | "offline" | "syncing" | "error";

/** Texts a finished (or refused) sync run leaves in the status. */
export const SYNC_STATUS_TEXTS = {
  deadChanges: (count: number) => `${count} change(s) could not sync — open Storage to retry or dismiss.`,
  interrupted: "Sync was interrupted — retrying automatically.",
  sessionUnverified: "Could not verify your session — check internet, then open Storage and tap Verify session.",
  drainFailed: "Server posting queue drain failed",
} as const;

const BYTE_UNITS = ["B", "KB", "MB", "GB"] as const;
const BYTES_PER_UNIT = 1024;

/** "0 B" for none; B, KB, MB or GB by 1024, one decimal below 10, else whole. */
export function formatStorageBytes(bytes: number | null | undefined): string {
  if (typeof bytes !== "number" || !Number.isFinite(bytes) || bytes <= 0) return "0 B";
  let value = bytes;
  let unit = 0;
  while (value >= BYTES_PER_UNIT && unit < BYTE_UNITS.length - 1) {
    value /= BYTES_PER_UNIT;
    unit += 1;
  }
  const shown = value < 10 ? value.toFixed(1) : String(Math.round(value));
  return `${shown} ${BYTE_UNITS[unit]}`;
}

export interface StorageStatus {
  storageUsedLabel: string;
  storageQuotaLabel: string;
  storagePercent: number;
  cloudEnabled: boolean;
  quotaFull: boolean;
}

function finiteOrZero(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

/** The storage fields of the status for the server's usage figures. */
export function storageStatusOf(usage: Partial<ShopStorageUsage> | null | undefined): StorageStatus {
  const used = finiteOrZero(usage?.usedBytes);
  const quota = finiteOrZero(usage?.quotaBytes);
  return {
    storageUsedLabel: formatStorageBytes(used),
    storageQuotaLabel: formatStorageBytes(quota),
    storagePercent: quota > 0 ? (used / quota) * 100 : 0,
    cloudEnabled: usage?.cloudEnabled !== false,
    quotaFull: quota > 0 && used >= quota,
  };
}

/** How far the pull of the whole shop (a new device's first, or a repair) has come. */
export interface ShopDataPull {
  /** Items, bills and other records brought down to this device so far. */
  done: number;
  /** How many the server said the pull hands in all; null before its first answer, or when it does not say. */
  total: number | null;
}

export interface SyncStatus {
  connection: SyncConnection;
  /** The pull of the whole shop under way (or cut short and to go on); null when there is none. */
  shopDataPull: ShopDataPull | null;
  /** False from the first request the server did not answer until one it answers. */
  serverReachable: boolean;
  pending: number;
  /** The organisation whose outbox the counts are of; null before any count on this page. */
  outboxCountedFor: string | null;
  errorCount: number;
  deadCount: number;
  stuckCount: number;
  sessionBlocked: boolean;
  stockConflict: boolean;
  lastSyncAt: string | null;
  lastError: string | null;
  storageUsedLabel: string | null;
  storageQuotaLabel: string | null;
  storagePercent: number;
  cloudEnabled: boolean;
  quotaFull: boolean;
}

export interface SyncStore extends SyncStatus {
  setConnection(connection: SyncConnection): void;
  setServerReachable(reachable: boolean): void;
  setPending(pending: number): void;
  setShopDataPull(pull: ShopDataPull | null): void;
  /** pending, error, dead and stuck into the four counts. */
  setOutboxSummary(summary: Pick<OutboxSummary, "pending" | "error" | "dead" | "stuck">, orgId?: string): void;
  setSessionBlocked(blocked: boolean): void;
  setStockConflict(conflict: boolean): void;
  setLastSync(lastSyncAt: string | null): void;
  /** A text turns the connection to "error"; so do dead or stuck changes without one. */
  setError(message: string | null): void;
  /** Each given field replaces the current one. */
  setStorage(storage: Partial<StorageStatus>): void;
}

export const INITIAL_SYNC_STATUS: SyncStatus = {
  connection: "online",
  shopDataPull: null,
  serverReachable: true,
  pending: 0,
  outboxCountedFor: null,
  errorCount: 0,
  deadCount: 0,
  stuckCount: 0,
  sessionBlocked: false,
  stockConflict: false,
  lastSyncAt: null,
  lastError: null,
  storageUsedLabel: null,
  storageQuotaLabel: null,
  storagePercent: 0,
  cloudEnabled: true,
  quotaFull: false,
};

export const useSyncStore = create<SyncStore>()((set) => ({
  ...INITIAL_SYNC_STATUS,
  // A server the last page could not reach is counted away until it answers
  // this page: the page may show what it carried without asking anything.
  serverReachable: carriedServerReachable(),
  setConnection: (connection) => set({ connection }),
  setServerReachable: (serverReachable) => set((state) => (state.serverReachable === serverReachable ? state : { serverReachable })),
  setPending: (pending) => set({ pending }),
  setShopDataPull: (shopDataPull) =>
    set((state) =>
      state.shopDataPull?.done === shopDataPull?.done && state.shopDataPull?.total === shopDataPull?.total ? state : { shopDataPull },
    ),
  setOutboxSummary: (summary, orgId) =>
    set((state) => ({
      outboxCountedFor: orgId ?? state.outboxCountedFor,
      pending: summary.pending,
      errorCount: summary.error,
      deadCount: summary.dead,
      stuckCount: summary.stuck,
    })),
  setSessionBlocked: (sessionBlocked) => set({ sessionBlocked }),
  setStockConflict: (stockConflict) => set({ stockConflict }),
  setLastSync: (lastSyncAt) => set({ lastSyncAt }),
  setError: (message) =>
    set((state) => {
      const failing = (message !== null && message !== "") || state.deadCount > 0 || state.stuckCount > 0;
      return { lastError: message, connection: failing ? "error" : "online" };
    }),
  setStorage: (storage) => {
    const changes: Partial<StorageStatus> = {};
    for (const [field, value] of Object.entries(storage) as [keyof StorageStatus, unknown][]) {
      if (value !== undefined) (changes as Record<string, unknown>)[field] = value;
    }
    set(changes);
  },
}));
