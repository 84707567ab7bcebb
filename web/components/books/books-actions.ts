"use client";
// The books' writes shared by several sections: the shop-bill import and
// posting a journal. Each reloads every books query when it succeeds, and
// reports whether it is running so its button can be disabled meanwhile.
import { useMutation } from "@tanstack/react-query";

import { apiFetch } from "@/lib/api/api-client";
import { BOOKS_PATHS, type ImportResult } from "@/lib/books/books-reports";
import { BOOKS_TEXTS as T, importedKindsText } from "@/lib/books/books-texts";
import type { JournalRequest } from "@/lib/books/journal-entry";
import { useToast } from "@/components/providers/toast-provider";

import { errorMessage, useReloadBooks } from "./books-queries";

export function importResultText(result: ImportResult): string {
  const added = result.salesPosted + result.purchasesPosted + result.expensesPosted;
  return added > 0 ? T.importAdded(importedKindsText(result)) : T.importNothing;
}

export function useImportShopBills() {
  const { toast } = useToast();
  const reload = useReloadBooks();
  return useMutation({
    mutationFn: () => apiFetch<ImportResult>(BOOKS_PATHS.postingQueue, { method: "POST", body: JSON.stringify({ action: "sync-unposted" }) }),
    onSuccess: async (result) => {
      const errors = Array.isArray(result.errors) ? result.errors : [];
      toast({ title: importResultText(result), description: errors.length > 0 ? errors.join("\n") : undefined, variant: errors.length > 0 ? "destructive" : "success" });
      await reload();
    },
    onError: (error) => toast({ title: T.importFailed, description: errorMessage(error, T.importFailed), variant: "destructive" }),
  });
}

export function postJournal(request: JournalRequest): Promise<unknown> {
  return apiFetch(BOOKS_PATHS.journals, { method: "POST", body: JSON.stringify(request) });
}

/** A journal above the maker-checker threshold is answered as waiting for an approver, not posted. */
export function journalAwaitsApproval(answer: unknown): boolean {
  return typeof answer === "object" && answer !== null && (answer as { status?: unknown }).status === "PENDING_APPROVAL";
}
