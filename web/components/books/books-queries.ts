"use client";
// The books sections' server reads: one cache entry per report and period
// (or "all"), all under the organisation's books key so that one call
// reloads every books query after a change to the ledger.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback } from "react";

import { roleHasPermission } from "@/lib/access/org-permissions";
import { apiFetch } from "@/lib/api/api-client";
import { queryKeys } from "@/lib/api/query-keys";
import { accountingReportPath, booksReportPath, periodKeyPart, type BooksReportKind } from "@/lib/books/books-reports";
import { useAuthStore } from "@/lib/session/auth-store";

export function useBooksOrg(): { orgId: string; can: (key: string) => boolean } {
  const orgId = useAuthStore((state) => state.activeOrganizationId) ?? "";
  const role = useAuthStore((state) => state.role);
  const can = useCallback((key: string) => roleHasPermission(role, key), [role]);
  return { orgId, can };
}

export function useBooksReport<Data>(kind: BooksReportKind, period: string | null, options: { code?: string; enabled?: boolean } = {}) {
  const { orgId } = useBooksOrg();
  const part = kind === "ledger" ? `${periodKeyPart(period)}:${options.code ?? ""}` : periodKeyPart(period);
  return useQuery({
    queryKey: queryKeys.modules.books.report(orgId, kind, part),
    queryFn: () => apiFetch<Data>(booksReportPath(kind, period, options.code)),
    enabled: orgId !== "" && (options.enabled ?? true),
    retry: false,
  });
}

/** A books read of its own, cached under the organisation's books key as `kind` and `part`. */
export function useBooksRead<Data>(kind: string, part: string, path: string, enabled = true) {
  const { orgId } = useBooksOrg();
  return useQuery({ queryKey: queryKeys.modules.books.report(orgId, kind, part), queryFn: () => apiFetch<Data>(path), enabled: orgId !== "" && enabled, retry: false });
}

export type AccountingReportKind = "day-book" | "comparative-pnl" | "cash-flow" | "party-ageing";

export function useAccountingReport<Data>(kind: AccountingReportKind, period: string | null, enabled = true) {
  const { orgId } = useBooksOrg();
  return useQuery({
    queryKey: queryKeys.modules.books.report(orgId, kind, kind === "party-ageing" ? "all" : periodKeyPart(period)),
    queryFn: () => apiFetch<Data>(accountingReportPath(kind, period)),
    enabled: orgId !== "" && enabled,
    retry: false,
  });
}

/** Reloads every books query of the organisation (status included). */
export function useReloadBooks(): () => Promise<void> {
  const queryClient = useQueryClient();
  const { orgId } = useBooksOrg();
  return useCallback(() => queryClient.invalidateQueries({ queryKey: queryKeys.modules.books.status(orgId).slice(0, 3) }), [queryClient, orgId]);
}

export function errorMessage(error: unknown, fallback: string): string {
  return error instanceof Error && error.message.trim() !== "" ? error.message : fallback;
}
