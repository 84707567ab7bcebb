// The books status the books pages and the frame show, cached per
// organisation for offline use. The cache holds the server's answer exactly
// as received; the device's own unsynced sales are added at the moment of
// reading, so each one is counted once whichever path produced the figure:
// only while the server cannot have it.
import { getActiveOrganizationId } from "../../api/api-client";
import { getLocalDb, isLocalSyncHub, isOutboxItemEligible, type OutboxItem } from "../store/local-db";
import { outboxSyncingSince } from "../store/local-db-outbox-policy";
import { fetchServerData } from "../../api/server-read";
import { carriedRead, carriedReadKey } from "../../api/page-carry";
import { browserIsOnline } from "../../shell/browser-online";
import { isJsonObject } from "../store/local-db-types";

/** localStorage key prefix; the organisation id follows. */
export const BOOKS_STATUS_CACHE_PREFIX = "vantrel.books.status.v1.";

export const BOOKS_STATUS_PATH = "/api/v1/books/status";

/**
 * The server's status is asked at most once a minute, whoever asks (the
 * frame's badge, the books pages, a finished sync, the session start) and on
 * whichever page: a write that changes the books (a bill, a pushed change)
 * marks it stale sooner (page-carry).
 */
export const BOOKS_STATUS_SERVER_FRESH_MS = 60_000;
const BOOKS_STATUS_READ_KEY = carriedReadKey(["books"], "status");

const SALE_CREATE_KIND = "sale.create";

export interface UnpostedBooks {
  unpostedSales: number;
  unpostedPurchases: number;
  unpostedExpenses: number;
  [field: string]: unknown;
}

export interface PostingQueue {
  pendingServerOutbox: number;
  failedServerOutbox: number;
  pendingApprovals: number;
  unpostedTotal: number;
  [field: string]: unknown;
}

/** GET /api/v1/books/status, with the fields the client reads named; the rest kept as sent. */
export interface BooksStatus {
  plan?: string;
  currentPeriod?: string;
  gstinConfigured?: boolean;
  gstin?: string | null;
  fixQueueCount?: number;
  unpostedBooks?: UnpostedBooks;
  postingQueue?: PostingQueue;
  booksHealth?: ({ unpostedTotal?: number } & Record<string, unknown>) | null;
  [field: string]: unknown;
}

export interface BooksStatusCacheEntry {
  status: BooksStatus;
  cachedAt: string;
}

/** What the books pages show on a device that never fetched a status. */
export function minimalOfflineBooksStatus(): BooksStatus {
  return {
    plan: "offline",
    gstReturnJson: false,
    books: true,
    bankReconciliation: false,
    einvoice: false,
    ewayBill: false,
    currentPeriod: "",
    gstinConfigured: false,
  };
}

function cacheKey(orgId: string): string {
  return `${BOOKS_STATUS_CACHE_PREFIX}${orgId}`;
}

function countOf(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

// ---------------------------------------------------------------------------
// Cache

export function readBooksStatusCache(orgId: string | null | undefined): BooksStatus | null {
  if (!orgId) return null;
  try {
    const text = globalThis.localStorage?.getItem(cacheKey(orgId));
    if (!text) return null;
    const entry: unknown = JSON.parse(text);
    return isJsonObject(entry) && isJsonObject(entry.status) ? (entry.status as BooksStatus) : null;
  } catch {
    return null;
  }
}

export function writeBooksStatusCache(orgId: string, status: BooksStatus, now: number = Date.now()): void {
  const entry: BooksStatusCacheEntry = { status, cachedAt: new Date(now).toISOString() };
  try {
    globalThis.localStorage?.setItem(cacheKey(orgId), JSON.stringify(entry));
  } catch {
    // Storage full or blocked: offline reads fall back to the placeholder.
  }
}

// ---------------------------------------------------------------------------
// Pending local sales

/**
 * Sales made on this device that the server cannot have yet: sale outbox items
 * waiting for their first push or for another try after a refusal. A sale
 * whose push has left the device (SYNCING, in this page or in one that closed
 * before the answer came, or put back after a push that got no answer) may
 * already be in the server's own count, so it is not added here: adding it
 * would show one bill twice. Its next push settles it either way, and the
 * status is read again then.
 */
export async function countPendingLocalSalesForBooks(orgId: string | null | undefined, now: number = Date.now()): Promise<number> {
  if (!orgId || !isLocalSyncHub()) return 0;
  try {
    const outbox = await getLocalDb().listOutbox(orgId);
    return outbox.filter(
      (item: OutboxItem) =>
        item.kind === SALE_CREATE_KIND &&
        item.status !== "SYNCING" &&
        item.sentWithoutAnswer !== true &&
        isOutboxItemEligible(item.status, item.attempts, outboxSyncingSince(item), now),
    ).length;
  } catch {
    return 0;
  }
}

/** The status with `count` more unposted sales; the status itself for a count of 0 or less. */
export function mergeBooksStatusWithLocalPending(status: BooksStatus, count: number): BooksStatus {
  if (!(count > 0)) return status;
  const unposted = isJsonObject(status.unpostedBooks) ? status.unpostedBooks : undefined;
  const queue = isJsonObject(status.postingQueue) ? status.postingQueue : undefined;
  const merged: BooksStatus = {
    ...status,
    unpostedBooks: {
      unpostedPurchases: 0,
      unpostedExpenses: 0,
      ...unposted,
      unpostedSales: countOf(unposted?.unpostedSales) + count,
    },
    postingQueue: {
      pendingServerOutbox: 0,
      failedServerOutbox: 0,
      pendingApprovals: 0,
      ...queue,
      unpostedTotal: countOf(queue?.unpostedTotal) + count,
    },
  };
  if (isJsonObject(status.booksHealth)) {
    merged.booksHealth = { ...status.booksHealth, unpostedTotal: countOf(status.booksHealth.unpostedTotal) + count };
  }
  return merged;
}

// ---------------------------------------------------------------------------
// Reading the status

/** The cached status (or the placeholder) with the device's pending sales added. */
export async function resolveLocalBooksStatus(orgId: string): Promise<BooksStatus> {
  const count = await countPendingLocalSalesForBooks(orgId);
  return mergeBooksStatusWithLocalPending(readBooksStatusCache(orgId) ?? minimalOfflineBooksStatus(), count);
}

export type BooksStatusSource = "server" | "cache" | "placeholder";

export interface BooksStatusReading {
  status: BooksStatus;
  source: BooksStatusSource;
  /** Why the server's answer is missing, when it was asked and failed. */
  error: unknown;
}

/** The status and where it came from: the server (cached as received), the device's copy, or the placeholder. */
export async function readBooksStatus(orgId: string): Promise<BooksStatusReading> {
  let error: unknown = null;
  // Requests carry the active organisation: another one's answer must not be
  // cached under this organisation's key.
  if (browserIsOnline() && orgId === getActiveOrganizationId()) {
    try {
      const answer = await carriedRead(
        orgId,
        BOOKS_STATUS_READ_KEY,
        async () => {
          const fetched = await fetchServerData(BOOKS_STATUS_PATH);
          if (isJsonObject(fetched)) writeBooksStatusCache(orgId, fetched as BooksStatus);
          return fetched;
        },
        { freshMs: BOOKS_STATUS_SERVER_FRESH_MS, accept: isJsonObject },
      );
      if (isJsonObject(answer)) {
        // Counted after the server's answer: a sale pushed while it was on its
        // way is in that answer and no longer waiting here.
        const count = await countPendingLocalSalesForBooks(orgId);
        return { status: mergeBooksStatusWithLocalPending(answer as BooksStatus, count), source: "server", error: null };
      }
    } catch (failure) {
      // Answered from this device below.
      error = failure;
    }
  }
  const count = await countPendingLocalSalesForBooks(orgId);
  const cached = readBooksStatusCache(orgId);
  return {
    status: mergeBooksStatusWithLocalPending(cached ?? minimalOfflineBooksStatus(), count),
    source: cached ? "cache" : "placeholder",
    error,
  };
}

/** The server's status (cached as received) with the pending sales added; offline or on failure the local one. */
export async function fetchBooksStatus(orgId: string): Promise<BooksStatus> {
  return (await readBooksStatus(orgId)).status;
}

/** After a local sale: the local status with the new count; nothing is stored. */
export function refreshLocalBooksStatusAfterSale(orgId: string): Promise<BooksStatus> {
  return resolveLocalBooksStatus(orgId);
}
