// The bill editor's customer reads as cache entries of the app's query
// client: suggestions, the lookup by mobile, the customer's engagement, the
// membership programme and preview, and gift-card lookups. None is retried:
// a lookup that fails leaves the bill as the cashier typed it.
import type { QueryClient } from "@tanstack/react-query";

import { apiFetch } from "@/lib/api/api-client";
import { queryKeys } from "@/lib/api/query-keys";
import {
  type BillCustomerRecord,
  CUSTOMER_PATHS,
  customerEngagementPath,
  customerLookupPath,
  customerSuggestionsPath,
  giftCardLookupPath,
  membershipPreviewPath,
  toBillCustomerRecord,
} from "@/lib/billing/customer-rules";
import {
  type EngagementSummary,
  type MembershipPreviewItem,
  type MembershipProgramme,
  toEngagementSummary,
} from "@/lib/billing/engagement-rules";

export const CUSTOMER_READ_FRESH_MS = {
  suggestions: 10_000,
  lookup: 30_000,
  engagement: 30_000,
  membershipProgram: 60_000,
  membershipPreview: 10_000,
} as const;

export interface MembershipPreviewAnswer {
  membershipDiscountRupees: number;
  lineDiscountRupees: number[];
}

function customerList(answer: unknown): BillCustomerRecord[] {
  const items = Array.isArray(answer) ? answer : (answer as { items?: unknown } | null)?.items;
  if (!Array.isArray(items)) return [];
  return items.map(toBillCustomerRecord).filter((record): record is BillCustomerRecord => record !== null);
}

function previewAnswer(answer: unknown): MembershipPreviewAnswer {
  const record = (typeof answer === "object" && answer !== null ? answer : {}) as Record<string, unknown>;
  const discount = Number(record.membershipDiscountRupees);
  const lines = Array.isArray(record.lineDiscountRupees) ? record.lineDiscountRupees.map((value) => Number(value) || 0) : [];
  return { membershipDiscountRupees: Number.isFinite(discount) && discount > 0 ? discount : 0, lineDiscountRupees: lines };
}

export const customerReads = {
  suggestions: (orgId: string, query: string) => ({
    queryKey: queryKeys.modules.shop.customers(orgId, { billSuggestions: query }),
    queryFn: async () => customerList(await apiFetch<unknown>(customerSuggestionsPath(query))),
    staleTime: CUSTOMER_READ_FRESH_MS.suggestions,
    retry: false,
  }),
  lookup: (orgId: string, mobile: string) => ({
    queryKey: queryKeys.modules.shop.customerByPhone(orgId, mobile),
    queryFn: async () => toBillCustomerRecord(await apiFetch<unknown>(customerLookupPath(mobile))),
    staleTime: CUSTOMER_READ_FRESH_MS.lookup,
    retry: false,
  }),
  engagement: (orgId: string, customerId: string) => ({
    queryKey: queryKeys.modules.shop.engagement(orgId, { customerId }),
    queryFn: async (): Promise<EngagementSummary> => toEngagementSummary(await apiFetch<unknown>(customerEngagementPath(customerId))),
    staleTime: CUSTOMER_READ_FRESH_MS.engagement,
    retry: false,
  }),
  membershipProgram: (orgId: string) => ({
    queryKey: queryKeys.modules.shop.engagement(orgId, "membership-program"),
    queryFn: async () => (await apiFetch<MembershipProgramme | null>(CUSTOMER_PATHS.membershipProgram)) ?? null,
    staleTime: CUSTOMER_READ_FRESH_MS.membershipProgram,
    retry: false,
  }),
  membershipPreview: (orgId: string, customerId: string, items: readonly MembershipPreviewItem[]) => ({
    queryKey: queryKeys.modules.shop.membershipPreview(orgId, { customerId, items: JSON.stringify(items) }),
    queryFn: async () => previewAnswer(await apiFetch<unknown>(membershipPreviewPath(customerId, items))),
    staleTime: CUSTOMER_READ_FRESH_MS.membershipPreview,
    retry: false,
  }),
  giftCard: (orgId: string, code: string) => ({
    queryKey: queryKeys.modules.shop.engagement(orgId, { giftCardCode: code }),
    queryFn: async () => (await apiFetch<Record<string, unknown> | null>(giftCardLookupPath(code))) ?? null,
    staleTime: 0,
    retry: false,
  }),
} as const;

/** A reset forgets what was looked up about the organisation's customers. */
export function clearCustomerCaches(queryClient: QueryClient, orgId: string): void {
  queryClient.removeQueries({ queryKey: queryKeys.modules.shop.customerByPhone(orgId, "").slice(0, 4) });
  queryClient.removeQueries({ queryKey: queryKeys.modules.shop.engagement(orgId).slice(0, 4) });
  queryClient.removeQueries({ queryKey: queryKeys.modules.shop.membershipPreview(orgId).slice(0, 4) });
}
