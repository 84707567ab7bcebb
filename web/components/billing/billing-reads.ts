// The bill editor's server reads as cache entries of the app's query client:
// how long each stays fresh, its key (organisation, branch and what was
// asked), and what a branch change throws away. The counter screen asks the
// same things many times a minute; the cache keeps those asks off the wire.
import type { QueryClient } from "@tanstack/react-query";

import { apiFetch, apiFetchEnvelope, withQueryParams } from "@/lib/api/api-client";
import { ApiClientError, CLIENT_ERROR_CODES, GENERIC_ERROR_TEXT, isNetworkFailureMessage } from "@/lib/api/api-errors";
import { shouldUseLocalApi } from "@/lib/api/api-handoffs";
import { queryKeys } from "@/lib/api/query-keys";
import type { InvoiceKind, InvoiceQuote } from "@/lib/billing/bill-pricing";
import { peekLocalBillNumber } from "@/lib/offline/writes/offline-writes";
import { checkoutSettingsOf, type CheckoutSettings } from "@/lib/settings/shop-checkout-settings";
import { invoiceApiBase, SETTINGS_PATHS, type StaffUpiResolved } from "@/lib/settings/settings-contract";

export const BILLING_READ_FRESH_MS = {
  counter: 30_000,
  checkoutSettings: 60_000,
  inventory: 30_000,
  categories: 60_000,
  staffUpi: 60_000,
  quote: 5_000,
} as const;

export const BILLING_READ_PATHS = {
  inventory: "/api/v1/shop/inventory?for=billing",
  categories: "/api/v1/shop/categories",
  staffUpi: "/api/v1/shop/staff-upi",
  quote: "/api/v1/shop/invoices/quote",
} as const;

/** The resolved UPI account; an older server may leave out `source` and `options`. */
export type StaffUpi = Partial<StaffUpiResolved>;

/** The editor's reads; a branch of null is "no branch" (every read waits for one). */
export const billingReads = {
  counter: (orgId: string, branchId: string, kind: InvoiceKind) => ({
    queryKey: queryKeys.modules.shop.invoiceCounter(orgId, { branchId, kind }),
    // A bill saved through this device's store keeps the number this device
    // gives it, so the preview is that number, not the server's series.
    queryFn: async (): Promise<{ previewNumber?: string }> =>
      shouldUseLocalApi(invoiceApiBase(kind), "POST")
        ? { previewNumber: await peekLocalBillNumber(orgId, kind) }
        : apiFetch<{ previewNumber?: string }>(`${invoiceApiBase(kind)}/counter`),
    staleTime: BILLING_READ_FRESH_MS.counter,
    retry: false,
  }),
  checkoutSettings: (orgId: string) => ({
    queryKey: queryKeys.modules.shop.checkoutSettings(orgId),
    queryFn: async (): Promise<CheckoutSettings> => checkoutSettingsOf(await apiFetch(SETTINGS_PATHS.checkoutSettings)),
    staleTime: BILLING_READ_FRESH_MS.checkoutSettings,
    retry: false,
  }),
  /** The whole envelope: the items are its data, whether the server or this device answered. */
  inventory: <Answer>(orgId: string, branchId: string) => ({
    queryKey: [...billingInventoryKeyPrefix(orgId), branchId] as const,
    queryFn: async () => billingInventoryOf<Answer>(await apiFetchEnvelope(BILLING_READ_PATHS.inventory)),
    staleTime: BILLING_READ_FRESH_MS.inventory,
    retry: false,
  }),
  categories: (orgId: string, branchId: string) => ({
    queryKey: queryKeys.modules.shop.categories(orgId, { branchId }),
    queryFn: () => apiFetch<unknown>(BILLING_READ_PATHS.categories),
    staleTime: BILLING_READ_FRESH_MS.categories,
    retry: false,
  }),
  /** The account of the payment QR: `staffUpiId` when the cashier chose one, else the staff member's default. */
  staffUpi: (orgId: string, branchId: string, staffId: string, staffUpiId: string | null = null) => ({
    queryKey: queryKeys.modules.shop.staffUpi(orgId, { branchId, staffId, staffUpiId: staffUpiId ?? "" }),
    queryFn: () => apiFetch<StaffUpi>(withQueryParams(BILLING_READ_PATHS.staffUpi, { resolve: 1, staffId, branchId, staffUpiId })),
    staleTime: BILLING_READ_FRESH_MS.staffUpi,
    retry: false,
  }),
  /** The quote of one bill summary: the same summary within 5 s is answered from the cache. */
  quote: (orgId: string, branchId: string, summary: Readonly<Record<string, unknown>>) => ({
    queryKey: queryKeys.modules.shop.invoiceQuote(orgId, { branchId, summary: JSON.stringify(summary) }),
    queryFn: async () =>
      (await apiFetch<{ quote?: InvoiceQuote | null }>(BILLING_READ_PATHS.quote, { method: "POST", body: JSON.stringify(summary) })).quote ?? null,
    staleTime: BILLING_READ_FRESH_MS.quote,
    retry: false,
  }),
} as const;

/**
 * The catalogue's envelope, checked for its items and its meta: an answer
 * without them (a body the client could not read whole) is a failed read that
 * the editor shows, never an editor that breaks on reading it.
 */
export function billingInventoryOf<Answer>(envelope: unknown): Answer {
  const answer = envelope as { data?: unknown; meta?: unknown } | null;
  const meta = answer?.meta as { searchMode?: unknown } | null | undefined;
  if (!answer || !Array.isArray(answer.data) || typeof meta !== "object" || meta === null || typeof meta.searchMode !== "boolean") {
    throw new Error(GENERIC_ERROR_TEXT);
  }
  return envelope as Answer;
}

function billingInventoryKeyPrefix(orgId: string) {
  return queryKeys.modules.shop.inventory(orgId, "billing");
}

/**
 * After a branch change: the item caches go (every branch's billing
 * inventory), and the counter and the staff UPI account are read again.
 */
export function clearBillingBranchCaches(queryClient: QueryClient, orgId: string): void {
  queryClient.removeQueries({ queryKey: billingInventoryKeyPrefix(orgId) });
  void queryClient.invalidateQueries({ queryKey: queryKeys.modules.shop.invoiceCounter(orgId).slice(0, 4) });
  void queryClient.invalidateQueries({ queryKey: queryKeys.modules.shop.staffUpi(orgId).slice(0, 4) });
}

/**
 * A call that failed because this device has no connection (the browser
 * says so, the request never reached a server, or it timed out). On the
 * desktop such failures of the counter, offers and quote calls stay quiet:
 * the bill goes on with "DRAFT", no offer and the amount worked out here.
 */
export function isOfflineFailure(error: unknown, online: boolean): boolean {
  if (!online) return true;
  if (error instanceof ApiClientError) return error.code === CLIENT_ERROR_CODES.REQUEST_TIMEOUT;
  return error instanceof Error && isNetworkFailureMessage(error.message);
}
