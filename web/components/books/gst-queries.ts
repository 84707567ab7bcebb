"use client";
// The GST sections' reads: one cache entry per read and period under the
// organisation's books key, so the books' reload refreshes them too.
import { useQuery } from "@tanstack/react-query";
import { useCallback, useState } from "react";

import { apiFetch } from "@/lib/api/api-client";
import { queryKeys } from "@/lib/api/query-keys";

import { useToast } from "@/components/providers/toast-provider";

import { errorMessage, useBooksOrg, useReloadBooks } from "./books-queries";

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

/**
 * One write at a time for a section: the key of the running write (so its
 * button, and the others, stay disabled meanwhile), the toast of its outcome
 * and the books' reload after a success.
 */
export function useSectionAction() {
  const { toast } = useToast();
  const reload = useReloadBooks();
  const [running, setRunning] = useState<string | null>(null);
  const run = useCallback(
    async <Result,>(key: string, write: () => Promise<Result>, success: (result: Result) => string, failure: string): Promise<Result | undefined> => {
      if (running !== null) return undefined;
      setRunning(key);
      try {
        const result = await write();
        toast({ title: success(result), variant: "success" });
        await reload();
        return result;
      } catch (error) {
        toast({ title: failure, description: errorMessage(error, failure), variant: "destructive" });
        return undefined;
      } finally {
        setRunning(null);
      }
    },
    [running, toast, reload],
  );
  return { running, run };
}
