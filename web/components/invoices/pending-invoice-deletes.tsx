"use client";
// The page side of the delayed bulk delete: one scheduler per page load over
// the tab's session storage, the request it sends when the minute is up, and
// the frame's banner with its undo. The frame mounts PendingInvoiceDeletes on
// every page, so a delete confirmed on the history page is still shown, kept
// or sent after the user moves on.
import { useQueryClient, type QueryClient } from "@tanstack/react-query";
import { useEffect } from "react";

import { useToast, type ToastOptions } from "@/components/providers/toast-provider";
import { apiFetch } from "@/lib/api/api-client";
import { queryKeys } from "@/lib/api/query-keys";
import { API_HEADERS } from "@/lib/contract/server-contract";
import { useBulkJobBannerStore } from "@/lib/frame/bulk-job-banner";
import { bulkDeleteOutcome, invoiceApiBase, INVOICE_PAGE_TEXTS } from "@/lib/invoices/invoice-history-rules";
import { windowSessionStorage } from "@/lib/shell/local-storage";
import { createPendingBulkDeletes, type PendingBulkDelete, type PendingBulkDeletes } from "@/lib/invoices/pending-bulk-delete";

type Listener = (event: { entry: PendingBulkDelete; notice: ToastOptions | null }) => void;

const listeners = new Set<Listener>();
let scheduler: PendingBulkDeletes | null = null;

async function sendDelete(entry: PendingBulkDelete): Promise<void> {
  let notice: ToastOptions | null = null;
  try {
    const answer = await apiFetch<unknown>(`${invoiceApiBase(entry.kind)}/bulk-delete`, {
      method: "POST",
      body: JSON.stringify({ ids: entry.ids }),
      headers: { [API_HEADERS.organizationId]: entry.organizationId },
    });
    const outcome = bulkDeleteOutcome(answer, entry.ids.length);
    if (outcome.kind !== "done") notice = { title: INVOICE_PAGE_TEXTS.deleteFailed, description: outcome.message, variant: "destructive" };
  } catch (error) {
    const message = error instanceof Error && error.message ? error.message : INVOICE_PAGE_TEXTS.couldNotDelete;
    notice = { title: INVOICE_PAGE_TEXTS.deleteFailed, description: message, variant: "destructive" };
  }
  for (const listener of listeners) listener({ entry, notice });
}

export function pendingInvoiceDeletes(): PendingBulkDeletes {
  scheduler ??= createPendingBulkDeletes({
    storage: windowSessionStorage(),
    now: () => Date.now(),
    setTimer: (run, ms) => window.setTimeout(run, ms),
    clearTimer: (timer) => window.clearTimeout(timer as number),
    newId: () => crypto.randomUUID(),
    send: (entry) => void sendDelete(entry),
  });
  return scheduler;
}

export function refreshInvoiceLists(queryClient: QueryClient, organizationId: string): void {
  const queryKey = queryKeys.modules.shop.invoices(organizationId).slice(0, 4);
  // A list answer still on its way was asked before this change (a page that
  // has just loaded may still be reading its first list when a due delete is
  // sent). Invalidating alone would hand that answer back as the refreshed
  // list, with the deleted bills in it; cancelled first, the list is asked again.
  void queryClient.cancelQueries({ queryKey }).then(() => queryClient.invalidateQueries({ queryKey }));
}

/** Shows the banner of a pending delete, whose undo keeps the bills. */
export function showPendingDeleteBanner(entry: PendingBulkDelete, onUndone: () => void): void {
  useBulkJobBannerStore.getState().show({
    count: entry.ids.length,
    label: INVOICE_PAGE_TEXTS.bannerLabel(entry.kind),
    expiresAt: entry.expiresAt,
    undo: () => {
      pendingInvoiceDeletes().undo(entry.id);
      onUndone();
    },
  });
}

/** Mounted once by the frame: takes up what an earlier page left and reports each send. */
export function PendingInvoiceDeletes() {
  const queryClient = useQueryClient();
  const { toast } = useToast();
  useEffect(() => {
    const listener: Listener = ({ entry, notice }) => {
      refreshInvoiceLists(queryClient, entry.organizationId);
      useBulkJobBannerStore.getState().clear();
      if (notice) toast(notice);
    };
    listeners.add(listener);
    const waiting = pendingInvoiceDeletes().resume();
    const latest = waiting.at(-1);
    if (latest) showPendingDeleteBanner(latest, () => refreshInvoiceLists(queryClient, latest.organizationId));
    return () => {
      listeners.delete(listener);
    };
  }, [queryClient, toast]);
  return null;
}
