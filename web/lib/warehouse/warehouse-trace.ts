// "Trace & lookup": where one scanned code stands, the trace summary and its
// downloads, and the filtered bundle browser. The browser's paging and search
// pause live in a small controller without React, so the page only renders
// its state.
import { z } from "zod";

import { withQueryParams } from "@/lib/api/api-client";
import { ORDER_STATUS_WORDS } from "@/lib/vocabulary/order-status-words";
import { zonedDateTimeText } from "@/lib/vocabulary/zoned-dates";

import { BUNDLE_TEXTS, formatBundleQty } from "./bundles";

/** Status codes the lookup shows, as the floor says them. */
const LOOKUP_STATUS_WORDS: Readonly<Record<string, string>> = {
  OPEN: "Open",
  HOLD: "On hold",
  FILLED: "Full",
  LOADED: "Loaded on truck",
  DRAFT: "Draft",
  PACKED: "Packing",
  COMPLETED: "Done",
  CANCELLED: "Cancelled",
  BILLED: "Billed",
  RECEIVED: "Received",
  PRINTED: "Printed",
};

/** A party order's status as the office names it. */
const ORDER_WORDS: Readonly<Record<string, string>> = ORDER_STATUS_WORDS;

/** An order's status in words; a status outside the table is spelt out. */
export function orderStatusWords(code: string | null | undefined): string {
  const text = (code ?? "").trim();
  return ORDER_WORDS[text] ?? statusWords(text);
}

/** A status code in words: the known ones as the floor says them, any other spelt out ("ALREADY_RECEIVED" → "Already received"). */
export function statusWords(code: string | null | undefined): string {
  const text = (code ?? "").trim();
  if (text === "") return "";
  const known = LOOKUP_STATUS_WORDS[text] ?? BUNDLE_TEXTS.status[text];
  if (known) return known;
  if (!/^[A-Z0-9_]+$/.test(text)) return text;
  const spaced = text.toLowerCase().replace(/_+/g, " ").trim();
  return spaced.charAt(0).toUpperCase() + spaced.slice(1);
}

export const TRACE_TEXTS = {
  title: "Trace & lookup",
  intro: "Scan for instant detail, browse bundles with supplier and product filters, or export the full warehouse dump.",
  lookupTitle: "Barcode lookup",
  lookupHint:
    "Scan or type a bundle serial, packaging code, or party order number. One tap on the field to type; scanner refocuses after each lookup.",
  lookupPlaceholder: "Scan barcode…",
  lookupButton: "Look up",
  lookupFailed: "Lookup failed",
  product: "Product",
  supplier: "Supplier",
  kindLine: (kind: string, code: string) => `Kind: ${kind} · Code: ${code}`,
  bundle: "Bundle",
  packaging: "Packaging",
  receivingLabel: (barcode: string, status: string) => `Receiving label: ${barcode} · ${status}`,
  printed: (time: string) => `Printed: ${time}`,
  partySlip: "Party slip:",
  timeline: "Timeline",
  dash: "—",
  loadFailed: "Could not load trace data",
  loading: "Loading trace snapshot…",
  noData: "No trace data available.",
  bundlesCard: "Bundles",
  packagingCard: "Packaging codes",
  packagingSplit: (unused: number, allocated: number) => `${unused} unused · ${allocated} allocated`,
  ordersCard: "Party orders",
  dumpTitle: "Full warehouse dump (A–Z)",
  dumpHint: "All bundle trace rows for audits and dispatch reconciliation.",
  orderTitle: "Per party order",
  noOrders: "No orders yet",
  csv: "CSV",
  excel: "Excel",
  pdf: "PDF",
  busy: "…",
  downloadStarted: "Download started",
  exportFailed: "Export failed",
  tryAgain: "Try again",
  browseTitle: "Browse bundles",
  browseHint:
    "Search products to see every supplier's labels, then narrow by supplier, packaging code, or party order — without opening the supplier directory.",
  search: "Search",
  searchWithSuppliers: "Product, SKU, part no., bundle code, supplier…",
  searchPlain: "Product, SKU, bundle code…",
  allSuppliers: "All suppliers",
  allProducts: "All products",
  allPackages: "All packages",
  partyOrder: "Party order",
  allOrders: "All orders",
  clearFilters: "Clear filters",
  loadMore: (remaining: number) => `Load more (${remaining} remaining)`,
  allShown: "All matching bundles are shown.",
  matches: (count: number) => `${count} ${count === 1 ? "match" : "matches"}`,
  total: (count: number) => `${count} total`,
  showing: (shown: number) => ` · showing 1–${shown}`,
  loadingBundles: "Loading bundles…",
  emptyNoBundles: "No bundles yet — generate serials under Bundles & labels.",
  emptyNoMatch: "No bundles match this search or filter.",
  listFailed: "Could not load bundle list",
  colBundle: "Bundle",
  colProduct: "Product",
  colQty: "Qty",
  colSupplier: "Supplier",
  colPackaging: "Packaging",
  colOrder: "Order",
  colParty: "Party",
  colStatus: "Status",
  footer: "Downloads use your signed-in session.",
} as const;

export const TRACE_EXPORT_PATH = "/api/v1/wholesale/reports/export";
export const LOOKUP_PATH = "/api/v1/wholesale/lookup";
export const TRACE_PAGE_SIZE = 100;
export const TRACE_SEARCH_PAUSE_MS = 320;

// ---- answers ----------------------------------------------------------------

const text = z.string().nullable().optional().catch(null);
const num = z.number().nullable().optional().catch(null);

export const barcodeLookupSchema = z.object({
  scan: z.object({ code: text, kind: z.string().catch("UNKNOWN"), productName: text }).nullable().optional().catch(null),
  productName: text,
  bundle: z
    .object({ bundleCode: z.string(), qtyPcs: num, status: text, supplierName: text, unit: text })
    .nullable()
    .optional()
    .catch(null),
  carton: z.object({ code: text, status: text }).nullable().optional().catch(null),
  order: z.object({ id: text, orderNumber: text, partyName: text, status: text }).nullable().optional().catch(null),
  receiveUnit: z.object({ barcode: text, printedAt: text, status: text }).nullable().optional().catch(null),
  history: z.array(z.object({ at: text, what: z.string().catch(""), who: text })).catch([]),
});
export type BarcodeLookupResult = z.infer<typeof barcodeLookupSchema>;

export const traceSummarySchema = z.object({
  bundleCount: z.number().catch(0),
  orderCount: z.number().catch(0),
  cartonCounts: z.record(z.string(), z.number()).catch({}),
});
export type TraceSummary = z.infer<typeof traceSummarySchema>;

export const traceFacetsSchema = z.object({
  suppliers: z.array(z.object({ key: z.string(), supplierName: z.string() })).catch([]),
  products: z.array(z.object({ inventoryItemId: z.string(), name: z.string(), sku: z.string().nullable().catch(null) })).catch([]),
  links: z.array(z.object({ supplierKey: z.string(), inventoryItemId: z.string() })).catch([]),
  packages: z.array(z.string()).catch([]),
});
export type TraceFacets = z.infer<typeof traceFacetsSchema>;

export const traceBundleRowSchema = z.object({
  bundleCode: z.string(),
  productName: z.string().catch(""),
  partNumber: text,
  qtyPcs: z.number().catch(0),
  unit: text,
  supplierName: text,
  cartonCode: text,
  orderNumber: text,
  partyName: text,
  bundleStatus: z.string().catch(""),
  dispatched: z.boolean().catch(false),
});
export type TraceBundleRow = z.infer<typeof traceBundleRowSchema>;

export const tracePageSchema = z.object({ total: z.number().catch(0), rows: z.array(traceBundleRowSchema).catch([]) });
export type TracePage = z.infer<typeof tracePageSchema>;

export interface TraceOrderChoice {
  id: string;
  orderNumber: string;
  partyName: string;
  status: string;
}

/** The order list's answer as choices; anything unreadable is left out. */
export function traceOrderChoices(answer: unknown): TraceOrderChoice[] {
  const orders = typeof answer === "object" && answer !== null ? (answer as { orders?: unknown }).orders : null;
  if (!Array.isArray(orders)) return [];
  return orders.flatMap((order) => {
    const row = order as Record<string, unknown>;
    if (typeof row.id !== "string" || typeof row.orderNumber !== "string") return [];
    return [{ id: row.id, orderNumber: row.orderNumber, partyName: typeof row.partyName === "string" ? row.partyName : "", status: typeof row.status === "string" ? row.status : "" }];
  });
}

// ---- lookup -----------------------------------------------------------------

export function lookupPath(code: string): string {
  return withQueryParams(LOOKUP_PATH, { code: code.trim() });
}

/** A failure's own message, else "Lookup failed". */
export function lookupFailureText(error: unknown): string {
  const message = error instanceof Error ? error.message.trim() : "";
  return message !== "" ? message : TRACE_TEXTS.lookupFailed;
}

export interface LookupView {
  known: boolean;
  productName: string;
  supplierName: string | null;
  kindLine: string;
  bundleLine: string | null;
}

export function lookupView(result: BarcodeLookupResult, suppliersOn: boolean): LookupView {
  const kind = result.scan?.kind ?? "UNKNOWN";
  const bundle = result.bundle ?? null;
  return {
    known: kind !== "UNKNOWN",
    productName: result.productName || result.scan?.productName || TRACE_TEXTS.dash,
    supplierName: suppliersOn && bundle?.supplierName ? bundle.supplierName : null,
    kindLine: TRACE_TEXTS.kindLine(kind, result.scan?.code || TRACE_TEXTS.dash),
    bundleLine: bundle ? `${bundle.status ?? TRACE_TEXTS.dash} · ${formatBundleQty(bundle.qtyPcs ?? 0, bundle.unit)}` : null,
  };
}

// ---- facets -----------------------------------------------------------------

type FacetLists = { readonly [Key in keyof TraceFacets]: Readonly<TraceFacets[Key]> };

/** The products the chosen supplier has labels for; no choice means all of them. */
export function productsForSupplier(facets: FacetLists | null | undefined, supplierKey?: string | null): TraceFacets["products"] {
  const products = [...(facets?.products ?? [])];
  if (products.length === 0) return [];
  if (!supplierKey) return products;
  const linked = new Set((facets?.links ?? []).filter((link) => link.supplierKey === supplierKey).map((link) => link.inventoryItemId));
  return products.filter((product) => linked.has(product.inventoryItemId));
}

/** The suppliers with labels of the chosen product; no choice means all of them. */
export function suppliersForProduct(facets: FacetLists | null | undefined, inventoryItemId?: string | null): TraceFacets["suppliers"] {
  const suppliers = [...(facets?.suppliers ?? [])];
  if (suppliers.length === 0) return [];
  if (!inventoryItemId) return suppliers;
  const linked = new Set((facets?.links ?? []).filter((link) => link.inventoryItemId === inventoryItemId).map((link) => link.supplierKey));
  return suppliers.filter((supplier) => linked.has(supplier.key));
}

export function productChoiceLabel(product: TraceFacets["products"][number]): string {
  return product.sku ? `${product.name} (${product.sku})` : product.name;
}

// ---- summary and downloads --------------------------------------------------

export function packagingTotals(summary: TraceSummary): { total: number; unused: number; allocated: number } {
  const total = Object.values(summary.cartonCounts).reduce((sum, count) => sum + count, 0);
  const unused = summary.cartonCounts.UNUSED ?? 0;
  return { total, unused, allocated: total - unused };
}

export type TraceDownloadScope = "all" | "order";
export type TraceDownloadFormat = "csv" | "xlsx" | "pdf";
export const TRACE_DOWNLOAD_FORMATS: readonly { format: TraceDownloadFormat; label: string }[] = [
  { format: "csv", label: TRACE_TEXTS.csv },
  { format: "xlsx", label: TRACE_TEXTS.excel },
  { format: "pdf", label: TRACE_TEXTS.pdf },
];

export function traceSummaryPath(): string {
  return withQueryParams(TRACE_EXPORT_PATH, { format: "json", scope: "summary" });
}

export function traceFacetsPath(): string {
  return withQueryParams(TRACE_EXPORT_PATH, { format: "json", scope: "trace-facets" });
}

export function traceDownloadPath(scope: TraceDownloadScope, format: TraceDownloadFormat, orderId?: string | null): string {
  return withQueryParams(TRACE_EXPORT_PATH, { format, scope, orderId: scope === "order" ? orderId : null });
}

/** The device's own name for a download; the server's file name is never used. */
export function traceFileName(scope: TraceDownloadScope, format: TraceDownloadFormat): string {
  return `${scope === "all" ? "warehouse-bundles-az" : "order-trace"}.${format}`;
}

export function orderDownloadLabel(order: TraceOrderChoice): string {
  return `${order.orderNumber} · ${order.partyName} (${orderStatusWords(order.status)})`;
}

export function orderFilterLabel(order: TraceOrderChoice): string {
  return `${order.orderNumber} · ${order.partyName}`;
}

/** A failed download's detail: its message, else "Try again". */
export function exportFailureDetail(error: unknown): string {
  const message = error instanceof Error ? error.message.trim() : "";
  return message !== "" ? message : TRACE_TEXTS.tryAgain;
}

// ---- the bundle browser -----------------------------------------------------

export interface TraceFilters {
  q: string;
  supplierKey: string;
  inventoryItemId: string;
  cartonCode: string;
  orderId: string;
}

export const NO_TRACE_FILTERS: TraceFilters = { q: "", supplierKey: "", inventoryItemId: "", cartonCode: "", orderId: "" };

export function hasTraceFilters(filters: TraceFilters): boolean {
  return Object.values(filters).some((value) => value.trim() !== "");
}

export function tracePreviewPath(filters: TraceFilters, offset: number): string {
  return withQueryParams(TRACE_EXPORT_PATH, {
    format: "json",
    scope: "trace-preview",
    limit: TRACE_PAGE_SIZE,
    offset,
    q: filters.q.trim(),
    orderId: filters.orderId,
    supplierKey: filters.supplierKey,
    inventoryItemId: filters.inventoryItemId,
    cartonCode: filters.cartonCode,
  });
}

export function traceCountText(total: number, shown: number, filtered: boolean): string {
  return `${filtered ? TRACE_TEXTS.matches(total) : TRACE_TEXTS.total(total)}${shown > 0 ? TRACE_TEXTS.showing(shown) : ""}`;
}

export type TraceStatusTone = "dispatched" | "pending" | "active" | "muted";
const ACTIVE_STATUSES = new Set(["AVAILABLE", "ALLOCATED", "IN_CARTON", "LOADED"]);

export function traceStatusTone(row: Pick<TraceBundleRow, "bundleStatus" | "dispatched">): TraceStatusTone {
  if (row.dispatched) return "dispatched";
  if (row.bundleStatus === "INCOMPLETE") return "pending";
  return ACTIVE_STATUSES.has(row.bundleStatus) ? "active" : "muted";
}

export interface TraceBrowserState {
  filters: TraceFilters;
  /** What the search field shows; applied to `filters.q` after the pause. */
  searchText: string;
  rows: TraceBundleRow[];
  total: number;
  loading: boolean;
  loaded: boolean;
}

export interface TraceBrowserOptions {
  fetchPage: (path: string) => Promise<unknown>;
  onError: () => void;
  pauseMs?: number;
}

export interface TraceBrowser {
  getState(): TraceBrowserState;
  subscribe(listener: () => void): () => void;
  start(): void;
  setSearch(text: string): void;
  setFilter(key: Exclude<keyof TraceFilters, "q">, value: string): void;
  clearFilters(): void;
  loadMore(): void;
  dispose(): void;
}

/** Rows left to load, and whether the end note shows (everything loaded, more than one page). */
export function tracePaging(state: Pick<TraceBrowserState, "rows" | "total">): { remaining: number; allShown: boolean } {
  const remaining = Math.max(0, state.total - state.rows.length);
  return { remaining, allShown: remaining === 0 && state.total > TRACE_PAGE_SIZE };
}

export function createTraceBrowser(options: TraceBrowserOptions): TraceBrowser {
  const pauseMs = options.pauseMs ?? TRACE_SEARCH_PAUSE_MS;
  let state: TraceBrowserState = { filters: NO_TRACE_FILTERS, searchText: "", rows: [], total: 0, loading: false, loaded: false };
  const listeners = new Set<() => void>();
  let timer: ReturnType<typeof setTimeout> | null = null;
  // Only the newest request's answer is kept: a slower earlier page must not
  // land on top of a newer filter's rows.
  let generation = 0;
  let disposed = false;

  const set = (next: Partial<TraceBrowserState>) => {
    state = { ...state, ...next };
    for (const listener of listeners) listener();
  };

  const load = (offset: number) => {
    const mine = ++generation;
    set({ loading: true });
    options.fetchPage(tracePreviewPath(state.filters, offset)).then(
      (answer) => {
        if (disposed || mine !== generation) return;
        const page = tracePageSchema.parse(answer ?? {});
        set({ rows: offset === 0 ? page.rows : [...state.rows, ...page.rows], total: page.total, loading: false, loaded: true });
      },
      () => {
        if (disposed || mine !== generation) return;
        set(offset === 0 ? { rows: [], total: 0, loading: false, loaded: true } : { loading: false });
        options.onError();
      },
    );
  };

  const cancelPause = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };

  return {
    getState: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    start: () => load(0),
    setSearch(textValue) {
      set({ searchText: textValue });
      cancelPause();
      timer = setTimeout(() => {
        timer = null;
        if (textValue.trim() === state.filters.q.trim()) return;
        set({ filters: { ...state.filters, q: textValue } });
        load(0);
      }, pauseMs);
    },
    setFilter(key, value) {
      if (state.filters[key] === value) return;
      set({ filters: { ...state.filters, [key]: value } });
      load(0);
    },
    clearFilters() {
      cancelPause();
      set({ filters: NO_TRACE_FILTERS, searchText: "" });
      load(0);
    },
    loadMore() {
      if (state.loading || state.rows.length >= state.total) return;
      load(state.rows.length);
    },
    dispose() {
      disposed = true;
      cancelPause();
      listeners.clear();
    },
  };
}

/** A timeline or print time on the organisation's clock, else "—". */
export function formatTraceTime(value: string | null | undefined, timeZone: string | null | undefined): string {
  if (!value) return TRACE_TEXTS.dash;
  return zonedDateTimeText(value, timeZone) || TRACE_TEXTS.dash;
}
