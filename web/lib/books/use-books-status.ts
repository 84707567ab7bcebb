"use client";
// The books status query, shared by the workspace and the frame's fix-queue
// badge (one cache entry per organisation). A device that never stored a
// status and cannot reach the server gets an error, never the offline
// placeholder dressed up as the organisation's books.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useEffect, useRef } from "react";

import { carriedStartFact, carryStartFact } from "../api/page-carry";
import { queryKeys } from "../api/query-keys";
import { readBooksStatus, readBooksStatusCache, type BooksStatus } from "../offline/sync/books-status";
import { useSyncStore } from "../offline/sync/sync-store";
import { browserIsOnline } from "../shell/browser-online";

export const BOOKS_STATUS_FRESH_MS = 60_000;

export const BOOKS_STATUS_TEXTS = {
  offlineNoCopy: "You are offline and no saved Books status is on this device. Open Books once while online, then you can view cached data offline.",
  couldNotLoad: "Could not load books status. Check your connection and try again.",
} as const;

/** Why the workspace has no status: offline without a copy, or the server's failure. */
export class BooksStatusUnavailableError extends Error {
  constructor(
    message: string,
    readonly offline: boolean,
  ) {
    super(message);
    this.name = "BooksStatusUnavailableError";
  }
}

export async function loadBooksStatus(orgId: string): Promise<BooksStatus> {
  const reading = await readBooksStatus(orgId);
  if (reading.source !== "placeholder") return reading.status;
  const offline = !browserIsOnline();
  const cause = reading.error instanceof Error && reading.error.message.trim() !== "" ? reading.error.message : BOOKS_STATUS_TEXTS.couldNotLoad;
  throw new BooksStatusUnavailableError(offline ? BOOKS_STATUS_TEXTS.offlineNoCopy : cause, offline);
}

export function booksStatusQueryOptions(orgId: string | null | undefined, enabled = true) {
  return {
    queryKey: queryKeys.modules.books.status(orgId ?? ""),
    queryFn: () => loadBooksStatus(orgId ?? ""),
    placeholderData: () => readBooksStatusCache(orgId) ?? undefined,
    staleTime: BOOKS_STATUS_FRESH_MS,
    refetchOnWindowFocus: false,
    enabled: Boolean(orgId) && enabled,
    retry: false,
    // The status is answered from the device when the server cannot be
    // reached, so the query runs offline too instead of waiting for a network.
    networkMode: "always",
  } as const;
}

/** The outbox's counts as the books status reads them; a page's first count is one of these too. */
export interface BooksStatusCounts {
  /** The organisation the outbox was counted for in this page, null before its first count. */
  countedFor: string | null;
  pending: number;
  stuck: number;
  /** When a sync ended in this page, null before. */
  lastSyncAt: string | null;
}

/** Under this name the counts the status was last read against are carried to the next page. */
const BOOKS_STATUS_COUNTS_FACT = "booksStatusCounts";

function countsText(counts: BooksStatusCounts): string {
  return `${counts.countedFor ?? ""}:${counts.pending}:${counts.stuck}:${counts.lastSyncAt ?? ""}`;
}

/**
 * Whether the status must be read again now that the counts are `now`.
 * `seen` is what this page last saw; `carried` the pending and stuck counts
 * an earlier page of this window read the status against. A page's first
 * count is a change unless it finds just what the carried status was read
 * with: every page change is a page start, and its first count would
 * otherwise throw the carried status away each time.
 */
export function booksStatusCountsChanged(seen: string, now: BooksStatusCounts, orgId: string, carried: string | null): boolean {
  if (seen === countsText(now)) return false;
  if (now.countedFor !== orgId) return true;
  const firstCount = !seen.startsWith(`${orgId}:`);
  return !(firstCount && now.lastSyncAt === null && carried === `${now.pending}:${now.stuck}`);
}

/** The counts of the sync store's state that the status is read against. */
function countsOf(state: ReturnType<typeof useSyncStore.getState>): BooksStatusCounts {
  return { countedFor: state.outboxCountedFor, pending: state.pending, stuck: state.stuckCount, lastSyncAt: state.lastSyncAt };
}

/**
 * Reads the status again once the outbox's counts move. The counts are
 * followed by a subscription of the store, not read in render: a sale put in
 * the outbox, or pushed, no longer renders the hook's component (the frame,
 * for its badge) for counts it does not show.
 */
function useBooksStatusRefresh(orgId: string | null | undefined, enabled: boolean): void {
  const queryClient = useQueryClient();
  const countsSeen = useRef<string | null>(null);
  useEffect(() => {
    const follow = (counts: BooksStatusCounts) => {
      const seen = countsSeen.current;
      countsSeen.current = countsText(counts);
      if (!orgId) return;
      // The counts a hook mounts with are what its status is read with: no change.
      const changed = seen !== null && booksStatusCountsChanged(seen, counts, orgId, carriedStartFact(orgId, BOOKS_STATUS_COUNTS_FACT));
      if (counts.countedFor === orgId) carryStartFact(orgId, BOOKS_STATUS_COUNTS_FACT, `${counts.pending}:${counts.stuck}`);
      if (changed && enabled) void queryClient.invalidateQueries({ queryKey: queryKeys.modules.books.status(orgId) });
    };
    follow(countsOf(useSyncStore.getState()));
    return useSyncStore.subscribe((state, previous) => {
      const counts = countsOf(state);
      if (countsText(counts) !== countsText(countsOf(previous))) follow(counts);
    });
  }, [orgId, enabled, queryClient]);
}

export function useBooksStatus(orgId: string | null | undefined, enabled = true) {
  // The status adds this device's unsent sales to the server's figures, so
  // once the outbox's counts move (a push settled, or a push cut off by a page
  // change was put back in line) or a sync ends (a sale in flight, counted by
  // neither side, has landed) the sum shown is out of date.
  useBooksStatusRefresh(orgId, enabled);
  return useQuery(booksStatusQueryOptions(orgId, enabled));
}

function fixQueueCountOf(status: BooksStatus): number {
  const count = status.fixQueueCount;
  return typeof count === "number" && Number.isFinite(count) ? count : 0;
}

/**
 * The fix-queue count alone (0 until the status is read): its component
 * renders when the count changes, not when another figure of the status
 * does (a sale counted as unsent, then as booked).
 */
export function useBooksFixQueueCountOf(orgId: string | null | undefined, enabled = true): number {
  useBooksStatusRefresh(orgId, enabled);
  return useQuery({ ...booksStatusQueryOptions(orgId, enabled), select: fixQueueCountOf }).data ?? 0;
}

/** True when the status says no GSTIN is configured and no fetch is running. */
export function isGstinMissingForGstr(status: BooksStatus | null | undefined, isFetching = false): boolean {
  return !isFetching && status?.gstinConfigured === false;
}
