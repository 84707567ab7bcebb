"use client";
// The books status query, shared by the workspace and the frame's fix-queue
// badge (one cache entry per organisation). A device that never stored a
// status and cannot reach the server gets an error, never the offline
// placeholder dressed up as the organisation's books.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useEffect, useRef } from "react";

import { queryKeys } from "../api/query-keys";
import { readBooksStatus, readBooksStatusCache, type BooksStatus } from "../offline/books-status";
import { useSyncStore } from "../offline/sync-store";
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

export function useBooksStatus(orgId: string | null | undefined, enabled = true) {
  const queryClient = useQueryClient();
  // The status adds this device's unsent sales to the server's figures, so
  // once the outbox's counts move (a push settled, or a push cut off by a page
  // change was put back in line) or a sync ends (a sale in flight, counted by
  // neither side, has landed) the sum shown is out of date.
  const outboxCounts = useSyncStore(
    (state) => `${state.outboxCountedFor ?? ""}:${state.pending}:${state.stuckCount}:${state.lastSyncAt ?? ""}`,
  );
  const countsSeen = useRef(outboxCounts);
  useEffect(() => {
    if (countsSeen.current === outboxCounts) return;
    countsSeen.current = outboxCounts;
    if (orgId && enabled) void queryClient.invalidateQueries({ queryKey: queryKeys.modules.books.status(orgId) });
  }, [outboxCounts, orgId, enabled, queryClient]);
  return useQuery(booksStatusQueryOptions(orgId, enabled));
}

/** True when the status says no GSTIN is configured and no fetch is running. */
export function isGstinMissingForGstr(status: BooksStatus | null | undefined, isFetching = false): boolean {
  return !isFetching && status?.gstinConfigured === false;
}
