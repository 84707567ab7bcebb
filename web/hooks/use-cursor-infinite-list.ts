"use client";

import { useInfiniteQuery, type QueryKey } from "@tanstack/react-query";
import { useMemo } from "react";

import { apiFetch } from "@/lib/api/api-client";
import { flattenPages, type CursorPage } from "@/lib/api/cursor-page";

import { useDebouncedValue } from "./use-debounced-value";

export interface CursorInfiniteListOptions {
  queryKey: QueryKey;
  /** The API path of one page; cursor is null for the first page. */
  buildUrl: (cursor: string | null, search: string) => string;
  enabled?: boolean;
  search?: string;
  debounceMs?: number;
}

/**
 * A list read page by page with cursors. The key ends with the debounced
 * search, so typing starts a new list only once the user pauses; items holds
 * the items of every page loaded so far, each id once.
 */
export function useCursorInfiniteList<Item extends { id: string }>({
  queryKey,
  buildUrl,
  enabled = true,
  search = "",
  debounceMs = 300,
}: CursorInfiniteListOptions) {
  const debouncedSearch = useDebouncedValue(search, debounceMs);
  const query = useInfiniteQuery({
    queryKey: [...queryKey, debouncedSearch],
    queryFn: ({ pageParam, signal }) => apiFetch<CursorPage<Item>>(buildUrl(pageParam, debouncedSearch), { signal }),
    initialPageParam: null as string | null,
    getNextPageParam: (lastPage) => (lastPage.hasMore && lastPage.nextCursor ? lastPage.nextCursor : undefined),
    enabled,
  });
  const items = useMemo(() => flattenPages(query.data?.pages), [query.data]);
  return { ...query, items, search: debouncedSearch };
}
