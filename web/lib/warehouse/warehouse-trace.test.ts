import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { ApiClientError } from "@/lib/api/api-errors";

import {
  createTraceBrowser,
  lookupFailureText,
  productsForSupplier,
  statusWords,
  suppliersForProduct,
  TRACE_TEXTS,
  traceDownloadPath,
  traceFileName,
  tracePaging,
  type TraceBundleRow,
  type TraceFacets,
} from "./warehouse-trace";

const facets: TraceFacets = {
  suppliers: [
    { key: "s-mehta", supplierName: "Mehta Brake Works" },
    { key: "s-kaveri", supplierName: "Kaveri Spares" },
    { key: "name:lone", supplierName: "Lone Vendor" },
  ],
  products: [
    { inventoryItemId: "brake", name: "Brake Pad Set", sku: "BPS-100" },
    { inventoryItemId: "spark", name: "Spark Plug", sku: null },
    { inventoryItemId: "oil", name: "Engine Oil 1L", sku: "OIL-1" },
  ],
  links: [
    { supplierKey: "s-mehta", inventoryItemId: "brake" },
    { supplierKey: "s-mehta", inventoryItemId: "spark" },
    { supplierKey: "s-kaveri", inventoryItemId: "spark" },
  ],
  packages: [],
};

const ids = (rows: readonly { inventoryItemId: string }[]) => rows.map((row) => row.inventoryItemId);
const keys = (rows: readonly { key: string }[]) => rows.map((row) => row.key);

describe("facet choices", () => {
  it.each([
    ["no supplier chosen", facets, undefined, ["brake", "spark", "oil"]],
    ["an empty choice", facets, "", ["brake", "spark", "oil"]],
    ["a supplier of two products", facets, "s-mehta", ["brake", "spark"]],
    ["a supplier of one", facets, "s-kaveri", ["spark"]],
    ["a supplier without links", facets, "name:lone", []],
    ["an unknown supplier", facets, "nobody", []],
    ["no facets", null, "s-mehta", []],
    ["facets without products", { ...facets, products: [] }, undefined, []],
  ] as const)("productsForSupplier: %s", (_case, given, supplierKey, expected) => {
    expect(ids(productsForSupplier(given, supplierKey))).toEqual(expected);
  });

  it.each([
    ["no product chosen", facets, null, ["s-mehta", "s-kaveri", "name:lone"]],
    ["an empty choice", facets, "", ["s-mehta", "s-kaveri", "name:lone"]],
    ["a product of two suppliers", facets, "spark", ["s-mehta", "s-kaveri"]],
    ["a product of one", facets, "brake", ["s-mehta"]],
    ["a product nobody supplies", facets, "oil", []],
    ["no facets", undefined, "spark", []],
    ["facets without suppliers", { ...facets, suppliers: [] }, null, []],
  ] as const)("suppliersForProduct: %s", (_case, given, itemId, expected) => {
    expect(keys(suppliersForProduct(given, itemId))).toEqual(expected);
  });
});

describe("lookup failure text", () => {
  it.each([
    ["the server's message", new ApiClientError(403, "FORBIDDEN", "Insufficient permissions"), "Insufficient permissions"],
    ["a thrown error's message", new Error("Network down"), "Network down"],
    ["an error without words", new Error("   "), TRACE_TEXTS.lookupFailed],
    ["something that is not an error", "boom", TRACE_TEXTS.lookupFailed],
  ])("%s", (_case, error, expected) => {
    expect(lookupFailureText(error)).toBe(expected);
  });
});

describe("downloads", () => {
  it.each([
    ["all", "csv", "warehouse-bundles-az.csv"],
    ["all", "xlsx", "warehouse-bundles-az.xlsx"],
    ["all", "pdf", "warehouse-bundles-az.pdf"],
    ["order", "csv", "order-trace.csv"],
    ["order", "xlsx", "order-trace.xlsx"],
    ["order", "pdf", "order-trace.pdf"],
  ] as const)("%s as %s is saved as %s and asks for its scope and format", (scope, format, fileName) => {
    expect(traceFileName(scope, format)).toBe(fileName);
    const query = new URL(traceDownloadPath(scope, format, "o-1"), "http://x").searchParams;
    expect(Object.fromEntries(query)).toEqual(scope === "order" ? { format, scope, orderId: "o-1" } : { format, scope });
  });
});

// ---- the bundle browser ----

function rowsOf(count: number): TraceBundleRow[] {
  return Array.from({ length: count }, (_, index) => ({
    bundleCode: String(10001 + index),
    productName: "Brake Pad Set",
    partNumber: "BPS-100",
    qtyPcs: 10,
    unit: "set",
    supplierName: null,
    cartonCode: null,
    orderNumber: null,
    partyName: null,
    bundleStatus: "AVAILABLE",
    dispatched: false,
  }));
}

interface Pending {
  query: Record<string, string>;
  resolve: (answer: unknown) => void;
  reject: (error: unknown) => void;
}

/** A fake server: every page request waits until the test answers it. */
function fakeServer() {
  const pending: Pending[] = [];
  const fetchPage = vi.fn(
    (path: string) =>
      new Promise<unknown>((resolve, reject) => {
        pending.push({ query: Object.fromEntries(new URL(path, "http://x").searchParams), resolve, reject });
      }),
  );
  const answerWith = (all: TraceBundleRow[]) => {
    const request = pending.shift();
    if (!request) throw new Error("no request is waiting");
    const offset = Number(request.query.offset);
    request.resolve({ total: all.length, rows: all.slice(offset, offset + Number(request.query.limit)) });
    return request.query;
  };
  return { pending, fetchPage, answerWith };
}

const settle = () => vi.advanceTimersByTimeAsync(0);

describe("the bundle browser", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it("asks once, 320 ms after the last keystroke, with the search from offset 0", async () => {
    const server = fakeServer();
    const browser = createTraceBrowser({ fetchPage: server.fetchPage, onError: vi.fn() });
    browser.start();
    server.answerWith(rowsOf(3));
    await settle();
    server.fetchPage.mockClear();

    for (const text of ["b", "br", "bra", "brake"]) {
      browser.setSearch(text);
      await vi.advanceTimersByTimeAsync(200);
    }
    expect(server.fetchPage).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(119);
    expect(server.fetchPage).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(server.fetchPage).toHaveBeenCalledTimes(1);
    expect(server.answerWith(rowsOf(2))).toMatchObject({ scope: "trace-preview", format: "json", q: "brake", offset: "0", limit: "100" });
    await settle();
    expect(browser.getState().rows).toHaveLength(2);
    browser.dispose();
  });

  it("loads 100, 200, then 230 of 230 bundles, and then says all are shown", async () => {
    const all = rowsOf(230);
    const server = fakeServer();
    const browser = createTraceBrowser({ fetchPage: server.fetchPage, onError: vi.fn() });
    browser.start();
    const seen: Array<{ offset: string; shown: number; remaining: number; allShown: boolean }> = [];
    for (let round = 0; round < 3; round += 1) {
      if (round > 0) browser.loadMore();
      const query = server.answerWith(all);
      await settle();
      const state = browser.getState();
      seen.push({ offset: query.offset as string, shown: state.rows.length, ...tracePaging(state) });
    }
    expect(seen).toEqual([
      { offset: "0", shown: 100, remaining: 130, allShown: false },
      { offset: "100", shown: 200, remaining: 30, allShown: false },
      { offset: "200", shown: 230, remaining: 0, allShown: true },
    ]);
    expect(browser.getState().rows.map((row) => row.bundleCode)).toEqual(all.map((row) => row.bundleCode));
    browser.loadMore();
    expect(server.pending).toHaveLength(0);
    browser.dispose();
  });

  it("reloads from offset 0 on a filter change, and a slower earlier page never lands on the new rows", async () => {
    const server = fakeServer();
    const browser = createTraceBrowser({ fetchPage: server.fetchPage, onError: vi.fn() });
    browser.start();
    server.answerWith(rowsOf(230));
    await settle();
    browser.loadMore();
    browser.setFilter("supplierKey", "s-kaveri");
    expect(server.pending.map((request) => [request.query.offset, request.query.supplierKey])).toEqual([
      ["100", undefined],
      ["0", "s-kaveri"],
    ]);
    const stale = server.pending.shift() as Pending;
    server.answerWith(rowsOf(4));
    stale.resolve({ total: 230, rows: rowsOf(100) });
    await settle();
    expect(browser.getState()).toMatchObject({ total: 4, loading: false });
    expect(browser.getState().rows).toHaveLength(4);
    browser.dispose();
  });

  it("empties the list when a first page fails, keeps the rows when a later one does, and reports both", async () => {
    const onError = vi.fn();
    const server = fakeServer();
    const browser = createTraceBrowser({ fetchPage: server.fetchPage, onError });
    browser.start();
    server.answerWith(rowsOf(150));
    await settle();
    browser.loadMore();
    server.pending.shift()?.reject(new Error("offline"));
    await settle();
    expect(browser.getState().rows).toHaveLength(100);
    browser.setFilter("orderId", "o-1");
    server.pending.shift()?.reject(new Error("offline"));
    await settle();
    expect(browser.getState()).toMatchObject({ rows: [], total: 0, loading: false });
    expect(onError).toHaveBeenCalledTimes(2);
    browser.dispose();
  });
});

describe("status codes in words", () => {
  it.each([
    ["OPEN", "Open"],
    ["LOADED", "Loaded on truck"],
    ["IN_CARTON", "Packed"],
    ["ALREADY_RECEIVED", "Already received"],
    ["Packed", "Packed"],
    [null, ""],
  ])("%s reads %j", (code, words) => {
    expect(statusWords(code)).toBe(words);
  });
});
