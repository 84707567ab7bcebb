// @vitest-environment jsdom
import { QueryClient } from "@tanstack/react-query";
import { beforeEach, describe, expect, it, vi } from "vitest";

import { carriedAnswerFits, hasCarriedShape } from "./carried-answer-shapes";
import { queryClientDefaults } from "./query-client";
import { queryKeys } from "./query-keys";

const ORG = "org-a";
const T0 = 1_750_000_000_000;

const INVOICE_ROW = { id: "inv-1", billNumber: "TT/25-26/0001", invoiceKind: "TAX", customerName: null, totalPaise: "25000", paymentMethod: "CASH", createdAt: "2025-06-01T06:30:00.000Z" };
const FIGURES = {
  period: "today",
  salesPaise: "150000",
  invoiceCount: 3,
  profitPaise: null,
  netProfitPaise: null,
  expenseTotalPaise: "0",
  outstandingCreditPaise: "0",
  lowStockCount: 0,
  stockValueRupees: 1200,
  recentReturnsCount: 0,
  paymentSplit: { CASH: 3 },
};
const NOTIFICATION = { id: "n-1", type: "SYSTEM", title: "Stock low", body: "Brake pads", readAt: null, createdAt: "2025-06-01T06:30:00.000Z" };
const CUSTOMER_ROW = { id: "c-1", name: "Asha", phone: null, lastSaleAt: null, _count: { sales: 2 }, totalSpendPaise: "5000", activeMembership: null };

const invoiceList = [...queryKeys.modules.shop.invoices(ORG, { kind: "TAX", customerId: "", staffView: false, owner: false }), ""];
const customerList = [...queryKeys.modules.shop.customers(ORG, { sort: "lastSale" }), "list", ""];

function pages(...list: unknown[]) {
  return { pages: list, pageParams: list.map((_, index) => (index === 0 ? null : `c${index}`)) };
}

// [query, key, paged, an answer that fits]
const QUERIES: Array<[string, readonly unknown[], boolean, unknown]> = [
  ["the bill history", invoiceList, true, pages({ items: [INVOICE_ROW], nextCursor: "c1", hasMore: true }, { items: [], nextCursor: null, hasMore: false })],
  ["the customer list", customerList, true, pages({ items: [CUSTOMER_ROW], nextCursor: null, hasMore: false })],
  ["today's figures", queryKeys.modules.shop.dashboard(ORG, "today"), false, FIGURES],
  ["the notifications", queryKeys.notifications(ORG), false, [NOTIFICATION]],
  ["the unread count", queryKeys.notificationsUnread(ORG), false, 4],
  ["the team", queryKeys.staff.list(ORG, "hub"), false, [{ id: "s-1", name: "Asha", roleTitle: "Cashier", roleKey: null }]],
  ["the next bill number", queryKeys.modules.shop.invoiceCounter(ORG, { branchId: "b-1", kind: "TAX" }), false, { previewNumber: "TT/25-26/0019" }],
];

// Hostile answers of each JSON kind, none of them any query's shape.
const HOSTILE: Array<[string, unknown]> = [
  ["a string", "string"],
  ["a number", 7.5],
  ["null", null],
  ["an empty object", {}],
  ["a list of strings", ["a", "b"]],
  ["pages that are strings", { pages: ["a"], pageParams: [null] }],
  ["pages without their list", { pages: "all", pageParams: [] }],
  ["a page whose items are a string", pages({ items: "inv-1", nextCursor: null, hasMore: false })],
  ["a page whose rows lack their fields", pages({ items: [{ id: "inv-1" }], nextCursor: null, hasMore: false })],
  ["figures with text counts", { ...FIGURES, invoiceCount: "3" }],
  ["notifications with a title missing", [{ ...NOTIFICATION, title: undefined }]],
];

describe("a carried answer against its query's shape", () => {
  it.each(QUERIES)("%s: a fitting answer is taken up", (_name, key, paged, answer) => {
    expect(carriedAnswerFits(key, answer, paged)).toBe(true);
  });

  it.each(QUERIES.flatMap(([name, key, paged]) => HOSTILE.map(([hostile, value]) => [name, hostile, key, paged, value] as const)))(
    "%s: %s is dropped",
    (_name, _hostile, key, paged, value) => {
      expect(carriedAnswerFits(key, value, paged)).toBe(false);
    },
  );

  it("a list read page by page is not taken as a plain answer, nor a plain answer as pages", () => {
    expect(carriedAnswerFits(invoiceList, { items: [INVOICE_ROW], nextCursor: null, hasMore: false }, false)).toBe(false);
    expect(carriedAnswerFits(queryKeys.modules.shop.dashboard(ORG, "today"), pages(FIGURES), true)).toBe(false);
  });

  it.each<[string, readonly unknown[]]>([
    ["a query whose shape is not known here", queryKeys.modules.shop.returns(ORG, "billing-staff")],
    ["the cashier's summary under the dashboard's family", queryKeys.modules.shop.dashboard(ORG, { cashierSummary: "today" })],
    ["a bill's detail under the bill history's family", queryKeys.modules.shop.invoices(ORG, { detail: "inv-1" })],
  ])("%s is not carried", (_name, key) => {
    expect(hasCarriedShape(key)).toBe(false);
    expect(carriedAnswerFits(key, FIGURES, false)).toBe(false);
  });
});

describe("a page taking up a carry planted with answers of the right kind but the wrong shape", () => {
  beforeEach(() => {
    sessionStorage.clear();
    localStorage.clear();
  });

  it("asks each of them again and takes up the rest", async () => {
    vi.resetModules();
    const carry = await import("./page-carry");
    const client = new QueryClient({ defaultOptions: queryClientDefaults });
    carry.hydrateCarriedQueries(client, ORG, T0);
    for (const [, key, paged, answer] of QUERIES) {
      if (paged) {
        await client.fetchInfiniteQuery({ queryKey: key, queryFn: async () => (answer as { pages: unknown[] }).pages[0], initialPageParam: null, getNextPageParam: () => undefined });
      } else {
        client.setQueryData(key, answer, { updatedAt: T0 });
      }
    }
    carry.saveCarriedQueries(client, ORG, T0 + 1_000);

    // Every carried answer becomes a text, stored as a text ("kind": "string"), but the unread count.
    const stored = JSON.parse(sessionStorage.getItem(carry.PAGE_CARRY_KEYS.queries) ?? "{}") as { queries: Array<Record<string, unknown>> };
    expect(stored.queries).toHaveLength(QUERIES.length);
    const unreadHash = JSON.stringify(queryKeys.notificationsUnread(ORG));
    for (const entry of stored.queries) {
      if (JSON.stringify(entry.queryKey) === unreadHash) continue;
      entry.data = "string";
      entry.kind = "string";
      delete entry.queryType;
    }
    sessionStorage.setItem(carry.PAGE_CARRY_KEYS.queries, JSON.stringify(stored));

    vi.resetModules();
    const next = await import("./page-carry");
    const nextClient = new QueryClient({ defaultOptions: queryClientDefaults });
    next.hydrateCarriedQueries(nextClient, ORG, T0 + 2_000);
    expect(nextClient.getQueryCache().getAll().map((query) => query.queryKey)).toEqual([queryKeys.notificationsUnread(ORG)]);
    expect(nextClient.getQueryData(queryKeys.notificationsUnread(ORG))).toBe(4);
  });
});
