"use client";
// The GST sections' reads: one cache entry per read and period under the
// organisation's books key, so the books' reload refreshes them too.
import { useQuery } from "@tanstack/react-query";

import { apiFetch } from "@/lib/api/api-client";
import { queryKeys } from "@/lib/api/query-keys";

import { useBooksOrg } from "./books-queries";

export function useGstRead<Data>(kind: string, part: string, path: string, options: { enabled?: boolean; staleTime?: number } = {}) {
  const { orgId } = useBooksOrg();
  return useQuery({
    queryKey: queryKeys.modules.books.report(orgId, kind, part),
    queryFn: () => apiFetch<Data>(path),
    enabled: orgId !== "" && (options.enabled ?? true),
    staleTime: options.staleTime,
    retry: false,
  });
}

export function postJson<Data>(path: string, body?: unknown, method = "POST"): Promise<Data> {
  return apiFetch<Data>(path, { method, body: body === undefined ? undefined : JSON.stringify(body) });
}
