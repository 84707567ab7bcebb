// Trace and lookup: where one code stands (bundle, pack or slip, with its
// timeline), and the trace exports of the reports route (the summary's pack
// counts, the browser's facets and pages, the full dump and one slip's
// bundles) as JSON, CSV, a workbook or a PDF.
//
// A bundle's place is read from the packing board, not stored twice: the pack
// holding it names its packaging code and slip, and the slip's events give the
// packing part of its timeline. Downloads carry a file name, but the device
// saves under its own fixed names.
import { roleHasPermission } from "../../../web/lib/access/org-permissions.js";
import { ACCESS_TEXTS } from "../access.js";
import { FIXTURE_IDS } from "../fixture.js";
import { ApiFailure, ok, type Answer } from "../http.js";
import { scopeOf, type Route, type RouteContext } from "../router.js";
import { simplePdf } from "../text-pdf.js";
import { buildWorkbook } from "../workbook.js";
import { csvCell } from "./shop.js";
import { organizationBundles, organizationSuppliers, BUNDLE_STUB_TEXTS, type StubBundle } from "./warehouse-bundles.js";
import { packCartons, packFixtureBundles, scanLookup, type StoredCarton } from "./warehouse-pack.js";
import { mayDoWarehouseWork } from "./warehouse-rights.js";
import { orderStoreOf, type StoredOrder } from "./wholesale-orders.js";
import { staffAccessOf } from "./wholesale-access.js";

export const TRACE_STUB_TEXTS = {
  orderRequired: "orderId is required",
  orderNotFound: "Wholesale order not found",
  invalidFormat: "format must be json, csv, xlsx or pdf",
  invalidPaging: "limit must be 1 to 500 and offset 0 or more",
  labelPrinted: BUNDLE_STUB_TEXTS.labelPrinted,
  packed: (carton: string, order: string) => `Packed into ${carton} for ${order}`,
  removed: (carton: string, order: string) => `Removed from ${carton} of ${order}`,
  loaded: (carton: string, truck: string | null) => `Loaded on truck${truck ? ` ${truck}` : ""} in ${carton}`,
} as const;

export const TRACE_SCOPES = ["trace-facets", "trace-preview", "all", "order"] as const;
type TraceScope = (typeof TRACE_SCOPES)[number];

const PREVIEW_LIMIT_MAX = 500;
const DISPATCHED_ORDER_STATES = new Set(["COMPLETED", "BILLED"]);

/** A printed bundle or one of the board's, with the time its label was printed. */
type TraceBundle = Pick<StubBundle, "bundleCode" | "inventoryItemId" | "productName" | "partNumber" | "qtyPcs" | "unit" | "supplierId" | "supplierName" | "status"> & {
  printedAt: string;
  history: Array<{ at: string; what: string; who: string | null }>;
};

interface TraceRow {
  bundleCode: string;
  productName: string;
  partNumber: string | null;
  qtyPcs: number;
  unit: string;
  supplierName: string | null;
  cartonCode: string | null;
  orderNumber: string | null;
  partyName: string | null;
  bundleStatus: string;
  dispatched: boolean;
}

interface Place {
  carton: StoredCarton;
  order: StoredOrder;
}

// ---- who may trace ----

function mayTrace(context: RouteContext): boolean {
  if (mayDoWarehouseWork(context, "trace")) return true;
  const scope = scopeOf(context);
  return roleHasPermission(scope.membership.role, "wholesale.reports.export") || staffAccessOf(context.state, scope)?.canViewTraceabilityReports === true;
}

export function requireTrace(context: RouteContext): void {
  if (!mayTrace(context)) throw new ApiFailure(403, "FORBIDDEN", ACCESS_TEXTS.insufficientPermissions);
}

// ---- the organisation's bundles and where they are ----

function traceBundles(context: RouteContext): TraceBundle[] {
  const organizationId = scopeOf(context).organization.id;
  const printed: TraceBundle[] = organizationBundles(context.state, organizationId).map((bundle) => ({
    bundleCode: bundle.bundleCode,
    inventoryItemId: bundle.inventoryItemId,
    productName: bundle.productName,
    partNumber: bundle.partNumber,
    qtyPcs: bundle.qtyPcs,
    unit: bundle.unit,
    supplierId: bundle.supplierId,
    supplierName: bundle.supplierName,
    status: bundle.status,
    printedAt: bundle.createdAt,
    history: bundle.history,
  }));
  if (organizationId !== FIXTURE_IDS.testTraders) return printed;
  const items = new Map(context.state.data.items.map((item) => [item.id, item]));
  const board: TraceBundle[] = packFixtureBundles(context.state).map((bundle) => {
    const item = items.get(bundle.inventoryItemId);
    return {
      bundleCode: bundle.bundleCode,
      inventoryItemId: bundle.inventoryItemId,
      productName: bundle.productName,
      partNumber: item?.sku ?? null,
      qtyPcs: bundle.qtyPcs,
      unit: item?.unit ?? "pcs",
      supplierId: null,
      supplierName: bundle.supplierName,
      status: "AVAILABLE",
      printedAt: bundle.printedAt,
      history: [{ at: bundle.printedAt, what: TRACE_STUB_TEXTS.labelPrinted, who: null }],
    };
  });
  return [...printed, ...board];
}

function organizationOrderMap(context: RouteContext): Map<string, StoredOrder> {
  const organizationId = scopeOf(context).organization.id;
  return new Map([...orderStoreOf(context.state).orders.values()].filter((order) => order.organizationId === organizationId).map((order) => [order.id, order]));
}

/** The pack holding each bundle code, among the organisation's slips. */
function placesOf(context: RouteContext): Map<string, Place> {
  const orders = organizationOrderMap(context);
  const places = new Map<string, Place>();
  for (const carton of packCartons(context.state)) {
    const order = orders.get(carton.orderId);
    if (!order) continue;
    for (const entry of carton.entries) if (entry.kind === "bundle") places.set(entry.code.toUpperCase(), { carton, order });
  }
  return places;
}

function rowOf(bundle: TraceBundle, place: Place | undefined): TraceRow {
  const loaded = place?.carton.boardStatus === "LOADED";
  return {
    bundleCode: bundle.bundleCode,
    productName: bundle.productName,
    partNumber: bundle.partNumber,
    qtyPcs: bundle.qtyPcs,
    unit: bundle.unit,
    supplierName: bundle.supplierName,
    cartonCode: place?.carton.code ?? null,
    orderNumber: place?.order.orderNumber ?? null,
    partyName: place?.order.partyName ?? null,
    bundleStatus: place ? (loaded ? "LOADED" : "IN_CARTON") : bundle.status,
    dispatched: loaded && DISPATCHED_ORDER_STATES.has(place.order.status),
  };
}

/** A directory supplier's id, else the supplier's name as a key of its own. */
function supplierKeyOf(bundle: TraceBundle, directory: ReadonlyMap<string, string>): string | null {
  if (bundle.supplierId) return bundle.supplierId;
  const name = bundle.supplierName?.trim().toLowerCase() ?? "";
  if (name === "") return null;
  return directory.get(name) ?? `name:${name}`;
}

function directoryByName(context: RouteContext): Map<string, string> {
  const suppliers = organizationSuppliers(context.state, scopeOf(context).organization.id);
  return new Map(suppliers.map((supplier) => [supplier.name.trim().toLowerCase(), supplier.id]));
}

const byProductThenCode = (left: TraceRow, right: TraceRow) =>
  left.productName.localeCompare(right.productName) || left.bundleCode.localeCompare(right.bundleCode, undefined, { numeric: true });

// ---- facets, filters and rows ----

function facetsOf(context: RouteContext) {
  const directory = directoryByName(context);
  const suppliers = new Map<string, string>();
  const products = new Map<string, { inventoryItemId: string; name: string; sku: string | null }>();
  const links = new Map<string, { supplierKey: string; inventoryItemId: string }>();
  for (const bundle of traceBundles(context)) {
    products.set(bundle.inventoryItemId, { inventoryItemId: bundle.inventoryItemId, name: bundle.productName, sku: bundle.partNumber });
    const key = supplierKeyOf(bundle, directory);
    if (key === null) continue;
    if (!suppliers.has(key)) suppliers.set(key, (bundle.supplierName ?? "").trim());
    links.set(`${key}\u0000${bundle.inventoryItemId}`, { supplierKey: key, inventoryItemId: bundle.inventoryItemId });
  }
  const orders = organizationOrderMap(context);
  const packages = packCartons(context.state)
    .filter((carton) => orders.has(carton.orderId))
    .map((carton) => carton.code)
    .sort();
  return {
    suppliers: [...suppliers].map(([key, supplierName]) => ({ key, supplierName })).sort((a, b) => a.supplierName.localeCompare(b.supplierName)),
    products: [...products.values()].sort((a, b) => a.name.localeCompare(b.name)),
    links: [...links.values()],
    packages,
  };
}

interface RowFilters {
  q: string;
  supplierKey: string;
  inventoryItemId: string;
  cartonCode: string;
  orderId: string;
}

function filtersOf(context: RouteContext): RowFilters {
  const query = context.request.query;
  const read = (name: string) => query.get(name)?.trim() ?? "";
  return { q: read("q").toLowerCase(), supplierKey: read("supplierKey"), inventoryItemId: read("inventoryItemId"), cartonCode: read("cartonCode").toUpperCase(), orderId: read("orderId") };
}

function matchingRows(context: RouteContext, filters: RowFilters): TraceRow[] {
  const places = placesOf(context);
  const directory = directoryByName(context);
  const rows: TraceRow[] = [];
  for (const bundle of traceBundles(context)) {
    const place = places.get(bundle.bundleCode.toUpperCase());
    if (filters.orderId && place?.order.id !== filters.orderId) continue;
    if (filters.cartonCode && place?.carton.code.toUpperCase() !== filters.cartonCode) continue;
    if (filters.inventoryItemId && bundle.inventoryItemId !== filters.inventoryItemId) continue;
    if (filters.supplierKey && supplierKeyOf(bundle, directory) !== filters.supplierKey) continue;
    if (filters.q) {
      const haystack = [bundle.productName, bundle.partNumber, bundle.bundleCode, bundle.supplierName].map((value) => (value ?? "").toLowerCase());
      if (!haystack.some((value) => value.includes(filters.q))) continue;
    }
    rows.push(rowOf(bundle, place));
  }
  return rows.sort(byProductThenCode);
}

function pagingOf(context: RouteContext): { limit: number; offset: number } {
  const query = context.request.query;
  const limit = query.get("limit") === null ? 100 : Number(query.get("limit"));
  const offset = query.get("offset") === null ? 0 : Number(query.get("offset"));
  if (!Number.isInteger(limit) || limit < 1 || limit > PREVIEW_LIMIT_MAX || !Number.isInteger(offset) || offset < 0) {
    throw new ApiFailure(400, "VALIDATION_ERROR", TRACE_STUB_TEXTS.invalidPaging);
  }
  return { limit, offset };
}

function orderOf(context: RouteContext): StoredOrder {
  const id = context.request.query.get("orderId")?.trim() ?? "";
  if (id === "") throw new ApiFailure(400, "VALIDATION_ERROR", TRACE_STUB_TEXTS.orderRequired);
  const order = organizationOrderMap(context).get(id);
  if (!order) throw new ApiFailure(404, "NOT_FOUND", TRACE_STUB_TEXTS.orderNotFound);
  return order;
}

/** The summary's pack counts by board state; a pack with nothing scanned in counts as UNUSED. */
export function cartonCountsOf(context: RouteContext): Record<string, number> {
  const orders = organizationOrderMap(context);
  const counts: Record<string, number> = { UNUSED: 0 };
  for (const carton of packCartons(context.state)) {
    if (!orders.has(carton.orderId)) continue;
    const key = carton.entries.length === 0 ? "UNUSED" : carton.boardStatus;
    counts[key] = (counts[key] ?? 0) + 1;
  }
  return counts;
}

export function traceBundleCount(context: RouteContext): number {
  return traceBundles(context).length;
}

// ---- files ----

type Cell = string | number;
export interface TraceTable {
  title: string;
  headers: string[];
  rows: Cell[][];
}

const ROW_HEADERS = ["Bundle", "Product", "Part number", "Qty", "Unit", "Supplier", "Packaging", "Order", "Party", "Status", "Dispatched"];

function rowTable(title: string, rows: readonly TraceRow[]): TraceTable {
  return {
    title,
    headers: ROW_HEADERS,
    rows: rows.map((row) => [
      row.bundleCode,
      row.productName,
      row.partNumber ?? "",
      row.qtyPcs,
      row.unit,
      row.supplierName ?? "",
      row.cartonCode ?? "",
      row.orderNumber ?? "",
      row.partyName ?? "",
      row.bundleStatus,
      row.dispatched ? "Yes" : "No",
    ]),
  };
}

/** One table as the asked format: CSV (formula-safe cells), a one-sheet workbook, or a text PDF. */
export function tableFile(table: TraceTable, format: "csv" | "xlsx" | "pdf", fileStem: string): Answer {
  const disposition = (extension: string) => ({ "Content-Disposition": `attachment; filename="${fileStem}.${extension}"` });
  if (format === "csv") {
    const csv = [table.headers, ...table.rows].map((row) => row.map((cell) => csvCell(cell)).join(",")).join("\r\n") + "\r\n";
    return { status: 200, raw: csv, headers: { "Content-Type": "text/csv; charset=utf-8", ...disposition("csv") }, remember: false };
  }
  if (format === "xlsx") {
    return {
      status: 200,
      raw: buildWorkbook(fileStem.slice(0, 31), [table.headers, ...table.rows]),
      headers: { "Content-Type": "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", ...disposition("xlsx") },
      remember: false,
    };
  }
  const lines = [table.title, "", table.headers.join(" | "), ...table.rows.map((row) => row.join(" | "))];
  return { status: 200, raw: simplePdf(lines), headers: { "Content-Type": "application/pdf", ...disposition("pdf") }, remember: false };
}

export function isTraceScope(scope: string | null): scope is TraceScope {
  return (TRACE_SCOPES as readonly (string | null)[]).includes(scope);
}

export function traceExport(context: RouteContext): Answer {
  requireTrace(context);
  const query = context.request.query;
  const format = query.get("format") ?? "json";
  if (format !== "json" && format !== "csv" && format !== "xlsx" && format !== "pdf") throw new ApiFailure(400, "VALIDATION_ERROR", TRACE_STUB_TEXTS.invalidFormat);
  const scope = query.get("scope") as TraceScope;
  if (scope === "trace-facets") {
    const facets = facetsOf(context);
    if (format === "json") return ok(facets);
    const suppliers = new Map(facets.suppliers.map((supplier) => [supplier.key, supplier.supplierName]));
    const products = new Map(facets.products.map((product) => [product.inventoryItemId, product]));
    const rows = facets.links.map((link) => [suppliers.get(link.supplierKey) ?? "", products.get(link.inventoryItemId)?.name ?? "", products.get(link.inventoryItemId)?.sku ?? ""]);
    return tableFile({ title: "Suppliers and products", headers: ["Supplier", "Product", "SKU"], rows }, format, "trace-facets");
  }
  if (scope === "trace-preview") {
    const rows = matchingRows(context, filtersOf(context));
    if (format !== "json") return tableFile(rowTable("Bundle trace", rows), format, "trace-preview");
    const { limit, offset } = pagingOf(context);
    return ok({ total: rows.length, rows: rows.slice(offset, offset + limit) });
  }
  if (scope === "all") {
    const rows = matchingRows(context, { q: "", supplierKey: "", inventoryItemId: "", cartonCode: "", orderId: "" });
    return format === "json" ? ok({ rows }) : tableFile(rowTable("Warehouse bundles A-Z", rows), format, "warehouse-bundles-az");
  }
  const order = orderOf(context);
  const rows = matchingRows(context, { q: "", supplierKey: "", inventoryItemId: "", cartonCode: "", orderId: order.id });
  if (format === "json") return ok({ order: { id: order.id, orderNumber: order.orderNumber, partyName: order.partyName, status: order.status }, rows });
  return tableFile(rowTable(`Order ${order.orderNumber} - ${order.partyName}`, rows), format, "order-trace");
}

// ---- lookup ----

interface TimelineEntry {
  at: string | null;
  what: string;
  who: string | null;
}

function slipEvents(context: RouteContext, order: StoredOrder) {
  return orderStoreOf(context.state).events.filter((event) => event.orderId === order.id);
}

/** The packing part of a bundle's timeline, from the events of every slip of the organisation. */
function packingTimeline(context: RouteContext, code: string, place: Place | undefined): TimelineEntry[] {
  const upper = code.toUpperCase();
  const entries: TimelineEntry[] = [];
  for (const order of organizationOrderMap(context).values()) {
    for (const event of slipEvents(context, order)) {
      const who = event.actorUser?.name ?? null;
      const carton = event.carton?.code ?? "";
      if (event.bundle?.bundleCode.toUpperCase() === upper) {
        if (event.eventType === "BUNDLE_ADDED_TO_CARTON") entries.push({ at: event.createdAt, what: TRACE_STUB_TEXTS.packed(carton, order.orderNumber), who });
        if (event.eventType === "BUNDLE_REMOVED_FROM_CARTON") entries.push({ at: event.createdAt, what: TRACE_STUB_TEXTS.removed(carton, order.orderNumber), who });
      } else if (event.eventType === "CARTON_LOADED" && place && order.id === place.order.id && carton === place.carton.code) {
        const truck = typeof event.payloadJson.truckNumber === "string" ? event.payloadJson.truckNumber : null;
        entries.push({ at: event.createdAt, what: TRACE_STUB_TEXTS.loaded(carton, truck), who });
      }
    }
  }
  return entries;
}

function eventWords(eventType: string): string {
  const words = eventType.replace(/_/g, " ").toLowerCase();
  return words.charAt(0).toUpperCase() + words.slice(1);
}

const byTime = (left: TimelineEntry, right: TimelineEntry) => (left.at ?? "").localeCompare(right.at ?? "");

function orderLink(order: StoredOrder) {
  return { id: order.id, orderNumber: order.orderNumber, partyName: order.partyName, status: order.status };
}

function lookupAnswer(context: RouteContext, raw: string) {
  const scan = scanLookup(context, raw);
  const base = {
    scan: { code: scan.code, kind: scan.kind, productName: scan.productName },
    productName: scan.productName,
    bundle: null as null | { bundleCode: string; qtyPcs: number; status: string; supplierName: string | null; unit: string },
    carton: null as null | { code: string; status: string },
    order: null as null | ReturnType<typeof orderLink>,
    receiveUnit: scan.kind === "RECEIVE_UNIT" ? { barcode: scan.code, printedAt: scan.printedAt, status: null } : null,
    history: [] as TimelineEntry[],
  };
  const places = placesOf(context);
  // The board's lookup knows only bundles on the floor; trace also finds one
  // still waiting to be received, or already returned.
  const traced = traceBundles(context).find((candidate) => candidate.bundleCode.toUpperCase() === scan.code.toUpperCase());
  if (scan.kind === "BUNDLE" || traced) {
    const bundle = traced;
    if (!bundle) return base;
    const place = places.get(bundle.bundleCode.toUpperCase());
    const row = rowOf(bundle, place);
    return {
      ...base,
      scan: { ...base.scan, kind: "BUNDLE" as const, productName: bundle.productName },
      productName: bundle.productName,
      bundle: { bundleCode: bundle.bundleCode, qtyPcs: bundle.qtyPcs, status: row.bundleStatus, supplierName: bundle.supplierName, unit: bundle.unit },
      carton: place ? { code: place.carton.code, status: place.carton.boardStatus } : null,
      order: place ? orderLink(place.order) : null,
      history: [...bundle.history, ...packingTimeline(context, bundle.bundleCode, place)].sort(byTime),
    };
  }
  if (scan.kind === "CARTON") {
    const carton = packCartons(context.state).find((candidate) => candidate.code.toUpperCase() === scan.code.toUpperCase());
    const order = carton ? organizationOrderMap(context).get(carton.orderId) : undefined;
    if (!carton || !order) return base;
    const history = slipEvents(context, order)
      .filter((event) => event.carton?.code === carton.code)
      .map((event) => ({ at: event.createdAt, what: event.bundle ? `${eventWords(event.eventType)} · ${event.bundle.bundleCode}` : eventWords(event.eventType), who: event.actorUser?.name ?? null }));
    return { ...base, productName: carton.entries[0]?.productName ?? null, carton: { code: carton.code, status: carton.boardStatus }, order: orderLink(order), history: history.sort(byTime) };
  }
  if (scan.kind === "ORDER") {
    const order = [...organizationOrderMap(context).values()].find((candidate) => candidate.orderNumber === scan.code);
    if (!order) return base;
    const history = slipEvents(context, order).map((event) => ({
      at: event.createdAt,
      what: event.bundle ? `${eventWords(event.eventType)} · ${event.bundle.bundleCode}` : eventWords(event.eventType),
      who: event.actorUser?.name ?? null,
    }));
    return { ...base, order: orderLink(order), history: history.sort(byTime) };
  }
  return base;
}

export const warehouseTraceRoutes: Route[] = [
  {
    method: "GET",
    path: "/api/v1/wholesale/lookup",
    access: "organization",
    handle: (context) => {
      requireTrace(context);
      const code = (context.request.query.get("code") ?? "").trim();
      if (!code) throw new ApiFailure(400, "VALIDATION_ERROR", BUNDLE_STUB_TEXTS.codeRequired);
      return ok(lookupAnswer(context, code));
    },
  },
];
