// The bill editor's reads in a query client with a fake clock: each is asked
// again only once its freshness has run out, keys keep organisations and
// branches apart, a branch change drops the item caches, and only a missing
// connection counts as offline.
import { QueryClient } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { ApiClientError, CLIENT_ERROR_CODES } from "@/lib/api/api-errors";

const apiFetch = vi.hoisted(() => vi.fn<(path: string, init?: RequestInit) => Promise<unknown>>());
vi.mock("@/lib/api/api-client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/lib/api/api-client")>()),
  apiFetch,
  // The catalogue's envelope answer comes through the same script.
  apiFetchEnvelope: (path: string, init?: RequestInit) => apiFetch(path, init),
}));

const { BILLING_READ_FRESH_MS, billingReads, clearBillingBranchCaches, isOfflineFailure } = await import("./billing-reads");

let client: QueryClient;

beforeEach(() => {
  vi.useFakeTimers();
  apiFetch.mockReset();
  apiFetch.mockImplementation(async (path) => ({
    path,
    quote: { billTotalRupees: 1, tenderDueRupees: 1 },
    data: [],
    meta: { totalCount: 0, searchMode: false },
  }));
  client = new QueryClient();
});
afterEach(() => {
  client.clear();
  vi.useRealTimers();
});

const READS = [
  { name: "counter", fresh: BILLING_READ_FRESH_MS.counter, read: () => billingReads.counter("org-1", "br-1", "TAX") },
  { name: "checkout settings", fresh: BILLING_READ_FRESH_MS.checkoutSettings, read: () => billingReads.checkoutSettings("org-1") },
  { name: "inventory", fresh: BILLING_READ_FRESH_MS.inventory, read: () => billingReads.inventory("org-1", "br-1") },
  { name: "categories", fresh: BILLING_READ_FRESH_MS.categories, read: () => billingReads.categories("org-1", "br-1") },
  { name: "staff UPI", fresh: BILLING_READ_FRESH_MS.staffUpi, read: () => billingReads.staffUpi("org-1", "br-1", "st-1") },
  { name: "quote", fresh: BILLING_READ_FRESH_MS.quote, read: () => billingReads.quote("org-1", "br-1", { items: [{ qty: 1 }] }) },
];

describe("bill editor reads", () => {
  it.each(READS)("$name is asked again only after its fresh time", async ({ fresh, read }) => {
    const fetchRead = () => client.fetchQuery(read() as Parameters<QueryClient["fetchQuery"]>[0]);
    await fetchRead();
    vi.advanceTimersByTime(fresh - 1);
    await fetchRead();
    expect(apiFetch).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(2);
    await fetchRead();
    expect(apiFetch).toHaveBeenCalledTimes(2);
  });

  it("keeps organisations, branches and what was asked apart", () => {
    const keys = [
      billingReads.counter("org-1", "br-1", "TAX").queryKey,
      billingReads.counter("org-1", "br-1", "RETAIL").queryKey,
      billingReads.counter("org-1", "br-2", "TAX").queryKey,
      billingReads.counter("org-2", "br-1", "TAX").queryKey,
      billingReads.inventory("org-1", "br-1").queryKey,
      billingReads.inventory("org-1", "br-2").queryKey,
      billingReads.categories("org-1", "br-1").queryKey,
      billingReads.categories("org-1", "br-2").queryKey,
      billingReads.staffUpi("org-1", "br-1", "st-1").queryKey,
      billingReads.staffUpi("org-1", "br-1", "st-2").queryKey,
      billingReads.quote("org-1", "br-1", { qty: 1 }).queryKey,
      billingReads.quote("org-1", "br-1", { qty: 2 }).queryKey,
    ].map((key) => JSON.stringify(key));
    expect(new Set(keys).size).toBe(keys.length);
    for (const key of keys) expect(key.startsWith('["org","org-')).toBe(true);
  });

  it("a quote is posted with the bill summary and answers its quote", async () => {
    const answer = await client.fetchQuery(billingReads.quote("org-1", "br-1", { invoiceKind: "TAX" }));
    expect(answer).toEqual({ billTotalRupees: 1, tenderDueRupees: 1 });
    expect(apiFetch).toHaveBeenCalledWith("/api/v1/shop/invoices/quote", { method: "POST", body: '{"invoiceKind":"TAX"}' });
  });

  it("a branch change drops every branch's billing inventory and reads the counter and UPI account again", async () => {
    const inventoryOne = billingReads.inventory("org-1", "br-1");
    const inventoryTwo = billingReads.inventory("org-1", "br-2");
    const otherOrg = billingReads.inventory("org-2", "br-1");
    const counter = billingReads.counter("org-1", "br-1", "TAX");
    const upi = billingReads.staffUpi("org-1", "br-1", "st-1");
    const categories = billingReads.categories("org-1", "br-1");
    for (const read of [inventoryOne, inventoryTwo, otherOrg, counter, upi, categories]) {
      await client.fetchQuery(read as Parameters<QueryClient["fetchQuery"]>[0]);
    }
    clearBillingBranchCaches(client, "org-1");
    expect(client.getQueryData(inventoryOne.queryKey)).toBeUndefined();
    expect(client.getQueryData(inventoryTwo.queryKey)).toBeUndefined();
    expect(client.getQueryData(otherOrg.queryKey)).toBeDefined();
    expect(client.getQueryState(counter.queryKey)?.isInvalidated).toBe(true);
    expect(client.getQueryState(upi.queryKey)?.isInvalidated).toBe(true);
    expect(client.getQueryState(categories.queryKey)?.isInvalidated).toBe(false);
  });

  it.each([
    { answer: {}, fails: true },
    { answer: [], fails: true },
    { answer: { data: [{ id: "i-1" }] }, fails: true },
    { answer: { data: [{ id: "i-1" }], meta: {} }, fails: true },
    { answer: { data: [{ id: "i-1" }], meta: { totalCount: 1, searchMode: false } }, fails: false },
  ])("the catalogue answer $answer is a failed read: $fails", async ({ answer, fails }) => {
    apiFetch.mockResolvedValueOnce(answer);
    const read = client.fetchQuery(billingReads.inventory("org-1", "br-1"));
    if (fails) await expect(read).rejects.toThrow("Something went wrong. Please try again.");
    else await expect(read).resolves.toEqual(answer);
  });

  it.each([
    { name: "the browser is offline", error: new ApiClientError(500, "INTERNAL", "Server error"), online: false, offline: true },
    { name: "the request never left", error: new TypeError("Failed to fetch"), online: true, offline: true },
    { name: "no answer in time", error: new ApiClientError(408, CLIENT_ERROR_CODES.REQUEST_TIMEOUT, "Timed out"), online: true, offline: true },
    { name: "the server refused", error: new ApiClientError(500, "INTERNAL", "Server error"), online: true, offline: false },
    { name: "a bad request", error: new ApiClientError(400, "VALIDATION_ERROR", "Bad items"), online: true, offline: false },
  ])("offline failure when $name: $offline", ({ error, online, offline }) => {
    expect(isOfflineFailure(error, online)).toBe(offline);
  });
});
