// Bundles and suppliers of the warehouse: the label fields of a sticker,
// generating serial bundles (at once for small runs, as a background job
// above a threshold), the 24-hour label history and its batch edit, the
// supplier directory with its stats, history and ledger, the supplier
// correction of a fresh bundle and the packers list; the trace routes read
// the bundles through `organizationBundles`.
//
// The stub keeps its own rules where the page's checks are not enough: a
// bundle's supplier changes only within 24 hours of printing by the stub's
// clock, and a supplier with shop purchases cannot be deleted. A repeated
// Idempotency-Key on generate answers the first batch (the dispatcher keeps
// the answers of writes).
import { randomUUID } from "node:crypto";

import { z } from "zod";

import { rolesHolding } from "../../../web/lib/access/org-permissions.js";
import { dateKeyInTimeZone, isIsoDayText, todayInTimeZone } from "../../../web/lib/vocabulary/zoned-dates.js";
import { bundleTotals, isReceivedStatus, supplyTally } from "../../../web/lib/warehouse/bundle-totals.js";
import { seededMomentToday } from "../day-clock.js";
import { FIXTURE_IDS, FIXTURE_TIME_ZONE, type FixtureData, type StubItem } from "../fixture.js";
import { ApiFailure, ok, parseBody } from "../http.js";
import { scopeOf, sessionOf, type Route, type RouteContext } from "../router.js";
import type { StubState } from "../state.js";

export const BUNDLE_STUB_TEXTS = {
  itemNotFound: "Inventory item not found",
  supplierNotFound: "Supplier not found",
  bundleNotFound: "Bundle not found",
  batchNotFound: "Print batch not found",
  correctionWindow: "Supplier can only be changed within 24 hours of printing",
  supplierHasPurchases: "This supplier has shop purchases and cannot be deleted",
  confirmNameMismatch: "Type the supplier name exactly to delete it",
  duplicateSupplier: "A supplier with this name already exists",
  noBundles: "Select at least one bundle",
  codeRequired: "code is required",
  labelPrinted: "Label printed",
  received: "Received into stock",
  supplierChanged: (name: string) => `Supplier changed to ${name}`,
} as const;

const CORRECTION_WINDOW_MS = 24 * 3600_000;
const HISTORY_ROW_CAP = 10_000;
const PRINT_ROLES = rolesHolding("wholesale.packaging.manage");
const SUPPLIER_WRITE_ROLES = PRINT_ROLES;

export interface StubSupplier {
  id: string;
  organizationId: string;
  name: string;
  phone: string | null;
  email: string | null;
  gstNumber: string | null;
  address: string | null;
  notes: string | null;
  purchases: number;
  purchaseLines: Array<{ inventoryItemId: string; label: string; sku: string; totalQty: number }>;
}

export interface StubBundle {
  id: string;
  organizationId: string;
  bundleCode: string;
  inventoryItemId: string;
  productName: string;
  partNumber: string | null;
  qtyPcs: number;
  unit: string;
  status: string;
  supplierId: string | null;
  supplierName: string | null;
  batchNo: string | null;
  manufacturingDate: string | null;
  packedByStaffId: string | null;
  packerCode: string | null;
  labelMeta: { mrpPaisePerPc: string; mrpInputMode: string } | null;
  printBatchId: string | null;
  createdAt: string;
  receivedAt: string | null;
  destination: string | null;
  history: Array<{ at: string; what: string; who: string }>;
}

interface PrintBatch {
  id: string;
  organizationId: string;
  requestedCount: number;
  pollsLeft: number;
  fail: string | null;
  request: GenerateBody;
  who: string;
  codes: string[];
  status: "running" | "completed" | "failed";
  error: string | null;
}

interface BundleStore {
  suppliers: StubSupplier[];
  bundles: StubBundle[];
  batches: Map<string, PrintBatch>;
  packerCodes: Map<string, string>;
  nextSerial: Map<string, number>;
  jobs: { threshold: number; polls: number; fail: string | null };
}

export const BUNDLE_FIXTURE_IDS = {
  mehtaSupplier: "5b000000-0000-4000-8000-000000000001",
  kaveriSupplier: "5b000000-0000-4000-8000-000000000002",
  freshBundle: "5c000000-0000-4000-8000-000000000001",
  agedBundle: "5c000000-0000-4000-8000-000000000002",
  receivedBundle: "5c000000-0000-4000-8000-000000000003",
} as const;

const BRAKE_ITEM = "d0000000-0000-4000-8000-000000000001";
const SPARK_ITEM = "d0000000-0000-4000-8000-000000000003";

const stores = new WeakMap<FixtureData, BundleStore>();

function iso(ms: number): string {
  return new Date(ms).toISOString();
}

function seedStore(state: StubState): BundleStore {
  const org = FIXTURE_IDS.testTraders;
  const now = state.now();
  const ago = (hours: number) => iso(seededMomentToday(now, hours, FIXTURE_TIME_ZONE));
  const bundle = (id: string, code: string, itemId: string, name: string, part: string, qty: number, unit: string, hoursAgo: number, received: boolean): StubBundle => {
    const printedAt = ago(hoursAgo);
    return {
      id,
      organizationId: org,
      bundleCode: code,
      inventoryItemId: itemId,
      productName: name,
      partNumber: part,
      qtyPcs: qty,
      unit,
      status: received ? "AVAILABLE" : "INCOMPLETE",
      supplierId: BUNDLE_FIXTURE_IDS.mehtaSupplier,
      supplierName: "Mehta Brake Works",
      batchNo: null,
      manufacturingDate: dateKeyInTimeZone(printedAt, FIXTURE_TIME_ZONE),
      packedByStaffId: null,
      packerCode: null,
      labelMeta: null,
      printBatchId: `seed-${id}`,
      createdAt: printedAt,
      receivedAt: received ? ago(1) : null,
      destination: null,
      history: [{ at: printedAt, what: BUNDLE_STUB_TEXTS.labelPrinted, who: "Owner" }],
    };
  };
  return {
    suppliers: [
      {
        id: BUNDLE_FIXTURE_IDS.mehtaSupplier,
        organizationId: org,
        name: "Mehta Brake Works",
        phone: "9822012345",
        email: "sales@mehtabrake.test",
        gstNumber: "27AABCM1234F1Z5",
        address: "Bhosari, Pune",
        notes: null,
        purchases: 2,
        purchaseLines: [{ inventoryItemId: BRAKE_ITEM, label: "Brake Pad Set", sku: "BPS-100", totalQty: 60 }],
      },
      {
        id: BUNDLE_FIXTURE_IDS.kaveriSupplier,
        organizationId: org,
        name: "Kaveri Spares",
        phone: "9845098450",
        email: null,
        gstNumber: null,
        address: null,
        notes: "Pays in 30 days",
        purchases: 0,
        purchaseLines: [],
      },
    ],
    bundles: [
      bundle(BUNDLE_FIXTURE_IDS.freshBundle, "10001", BRAKE_ITEM, "Brake Pad Set", "BPS-100", 10, "set", 2, false),
      bundle(BUNDLE_FIXTURE_IDS.agedBundle, "10002", BRAKE_ITEM, "Brake Pad Set", "BPS-100", 10, "set", 30, true),
      bundle(BUNDLE_FIXTURE_IDS.receivedBundle, "10003", SPARK_ITEM, "Spark Plug", "SP-4", 20, "pc", 50, true),
    ],
    batches: new Map(),
    packerCodes: new Map([[FIXTURE_IDS.packerStaff, "PK1"]]),
    nextSerial: new Map([[org, 10004]]),
    jobs: { threshold: 50, polls: 2, fail: null },
  };
}

function storeOf(state: StubState): BundleStore {
  let store = stores.get(state.data);
  if (!store) {
    store = seedStore(state);
    stores.set(state.data, store);
  }
  return store;
}

/** The pack codes that bundle labels print, by staff id (the packers list reads and writes them). */
export function packerCodesOf(state: StubState): Map<string, string> {
  return storeOf(state).packerCodes;
}

function zoneOf(context: RouteContext): string {
  return scopeOf(context).organization.timezone || "Asia/Kolkata";
}

function orgItems(context: RouteContext): StubItem[] {
  const orgId = scopeOf(context).organization.id;
  return context.state.data.items.filter((item) => item.organizationId === orgId);
}

function partNumberOf(item: StubItem): string {
  return (item.attributes?.partNumber ?? item.sku ?? "").trim().toUpperCase();
}

function whoOf(context: RouteContext): string {
  return sessionOf(context).user.name ?? "Staff";
}

// ---- label fields ---------------------------------------------------------

const MONTHS = ["JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"];

function labelFields(context: RouteContext, item: StubItem, qty: number, day: string, packerId: string | null, mrpPaise: number | null) {
  const store = storeOf(context.state);
  const product = context.state.data.products.find((candidate) => candidate.id === item.productId);
  const [year, month] = day.split("-");
  const name = item.productName ?? item.name;
  return {
    inventoryItemId: item.id,
    productName: name,
    partNumber: partNumberOf(item) || null,
    genericBarcode: partNumberOf(item) ? `${partNumberOf(item)}-${Math.round(qty)}` : null,
    mrpPaise: mrpPaise ?? item.sellPaise,
    qtyPcs: qty,
    packMonthLabel: `${MONTHS[Number(month) - 1] ?? ""} ${year}`,
    packMonthMmYyyy: `${month}/${year}`,
    productTitleLines: [name.toUpperCase(), ...(item.variantLabel ? [item.variantLabel.toUpperCase()] : [])],
    packerCode: packerId ? (store.packerCodes.get(packerId) ?? null) : null,
    hsnSac: product?.hsnSac ?? null,
  };
}

// ---- generate ---------------------------------------------------------------

const generateSchema = z.object({
  inventoryItemId: z.string().min(1),
  genericCode: z.string().trim().min(1).max(40),
  qtyPerBundle: z.number().positive().max(100_000),
  count: z.number().int().min(1).max(500),
  manufacturingDate: z.string().optional().nullable(),
  printedForStaffId: z.string().min(1).optional().nullable(),
  supplierName: z.string().trim().max(120).optional().nullable(),
  supplierId: z.string().min(1).optional().nullable(),
});
type GenerateBody = z.infer<typeof generateSchema>;

function createBundles(context: RouteContext, body: GenerateBody, batchId: string, who: string): string[] {
  const store = storeOf(context.state);
  const orgId = scopeOf(context).organization.id;
  const item = orgItems(context).find((candidate) => candidate.id === body.inventoryItemId) as StubItem;
  const supplier = body.supplierId ? store.suppliers.find((candidate) => candidate.id === body.supplierId && candidate.organizationId === orgId) : undefined;
  const createdAt = iso(context.state.now());
  const codes: string[] = [];
  for (let index = 0; index < body.count; index += 1) {
    const serial = store.nextSerial.get(orgId) ?? 10001;
    store.nextSerial.set(orgId, serial + 1);
    const code = String(serial);
    codes.push(code);
    store.bundles.unshift({
      id: randomUUID(),
      organizationId: orgId,
      bundleCode: code,
      inventoryItemId: item.id,
      productName: item.productName ?? item.name,
      partNumber: partNumberOf(item) || null,
      qtyPcs: body.qtyPerBundle,
      unit: item.unit,
      status: "INCOMPLETE",
      supplierId: supplier?.id ?? null,
      supplierName: supplier?.name ?? (body.supplierName?.trim() || null),
      batchNo: null,
      manufacturingDate: body.manufacturingDate && isIsoDayText(body.manufacturingDate) ? body.manufacturingDate : null,
      packedByStaffId: body.printedForStaffId ?? null,
      packerCode: body.printedForStaffId ? (store.packerCodes.get(body.printedForStaffId) ?? null) : null,
      labelMeta: null,
      printBatchId: batchId,
      createdAt,
      receivedAt: null,
      destination: null,
      history: [{ at: createdAt, what: BUNDLE_STUB_TEXTS.labelPrinted, who }],
    });
  }
  return codes;
}

// ---- rows and filters --------------------------------------------------------

function supplierRow(bundle: StubBundle) {
  return {
    bundleId: bundle.id,
    bundleCode: bundle.bundleCode,
    itemName: bundle.productName,
    sku: bundle.partNumber,
    qtyPcs: bundle.qtyPcs,
    unit: bundle.unit,
    status: bundle.status,
    printedAt: bundle.createdAt,
    receivedAt: bundle.receivedAt,
    inventoryItemId: bundle.inventoryItemId,
    destination: bundle.destination,
    supplierName: bundle.supplierName,
    supplierId: bundle.supplierId,
  };
}

function historyRow(bundle: StubBundle) {
  const { organizationId: _org, receivedAt: _received, destination: _destination, history: _history, ...row } = bundle;
  return row;
}

function basisDates(bundle: StubBundle, basis: string): Array<string | null> {
  if (basis === "printed") return [bundle.createdAt];
  if (basis === "received") return [bundle.receivedAt];
  return [bundle.createdAt, bundle.receivedAt];
}

function inRange(bundle: StubBundle, basis: string, from: string | null, to: string | null, zone: string): boolean {
  if (!from || !to) return true;
  const [low, high] = from <= to ? [from, to] : [to, from];
  return basisDates(bundle, basis).some((date) => {
    if (!date) return false;
    const key = dateKeyInTimeZone(date, zone);
    return key !== null && key >= low && key <= high;
  });
}

function suppliedBy(bundle: StubBundle, supplier: StubSupplier): boolean {
  if (bundle.supplierId) return bundle.supplierId === supplier.id;
  return (bundle.supplierName ?? "").trim().toLowerCase() === supplier.name.trim().toLowerCase();
}

function directoryFields(supplier: StubSupplier) {
  return {
    id: supplier.id,
    name: supplier.name,
    phone: supplier.phone,
    email: supplier.email,
    gstNumber: supplier.gstNumber,
    address: supplier.address,
    notes: supplier.notes,
    _count: { purchases: supplier.purchases },
  };
}

function orgSupplier(context: RouteContext, id: string): StubSupplier {
  const orgId = scopeOf(context).organization.id;
  const supplier = storeOf(context.state).suppliers.find((candidate) => candidate.id === id && candidate.organizationId === orgId);
  if (!supplier) throw new ApiFailure(404, "NOT_FOUND", BUNDLE_STUB_TEXTS.supplierNotFound);
  return supplier;
}

/** The organisation's bundles and directory suppliers, for the trace and lookup routes. */
export function organizationBundles(state: StubState, organizationId: string): StubBundle[] {
  return storeOf(state).bundles.filter((bundle) => bundle.organizationId === organizationId);
}

export function organizationSuppliers(state: StubState, organizationId: string): StubSupplier[] {
  return storeOf(state).suppliers.filter((supplier) => supplier.organizationId === organizationId);
}

function orgBundles(context: RouteContext): StubBundle[] {
  const orgId = scopeOf(context).organization.id;
  return storeOf(context.state).bundles.filter((bundle) => bundle.organizationId === orgId);
}

function optionalText(max: number) {
  return z
    .string()
    .max(max)
    .nullable()
    .optional()
    .transform((value) => (value && value.trim() ? value.trim() : null));
}

const supplierSchema = z.object({
  name: z.string().trim().min(2).max(120),
  phone: optionalText(20),
  email: optionalText(120),
  gstNumber: optionalText(15),
  address: optionalText(300),
  notes: optionalText(500),
});

const supplierChangeSchema = z.object({
  supplierId: z.string().min(1).nullable().optional(),
  supplierName: z.string().trim().max(120).nullable().optional(),
});

const bulkSupplierSchema = supplierChangeSchema.extend({ bundleIds: z.array(z.string().min(1)).min(1).max(1000) });

const batchEditSchema = z.object({
  bundleIds: z.array(z.string().min(1)).min(1).max(1000),
  supplierId: z.string().min(1).nullable().optional(),
  supplierName: z.string().trim().max(120).nullable().optional(),
  manufacturingDate: z.string().nullable().optional(),
  packedByStaffId: z.string().min(1).nullable().optional(),
  batchNo: z.string().trim().max(60).nullable().optional(),
  labelMeta: z
    .object({ mrpPaisePerPc: z.string().regex(/^\d{1,9}$/), mrpInputMode: z.enum(["per_piece", "per_bundle"]) })
    .optional(),
});

/** The supplier a change names: a directory supplier of the organisation, else a one-off name of at least 2 characters. */
function resolveSupplierChange(context: RouteContext, body: { supplierId?: string | null; supplierName?: string | null }): { id: string | null; name: string } {
  if (body.supplierId) {
    const supplier = orgSupplier(context, body.supplierId);
    return { id: supplier.id, name: supplier.name };
  }
  const name = body.supplierName?.trim() ?? "";
  if (name.length < 2) throw new ApiFailure(400, "VALIDATION_ERROR", "Pick a supplier from the list or type a name (min 2 characters).");
  return { id: null, name };
}

function changeSuppliers(context: RouteContext, ids: readonly string[], body: { supplierId?: string | null; supplierName?: string | null }) {
  const bundles = orgBundles(context);
  const chosen = ids.map((id) => {
    const bundle = bundles.find((candidate) => candidate.id === id);
    if (!bundle) throw new ApiFailure(404, "NOT_FOUND", BUNDLE_STUB_TEXTS.bundleNotFound);
    return bundle;
  });
  const now = context.state.now();
  // The window is the server's rule, whatever the device's clock says.
  for (const bundle of chosen) {
    const printed = Date.parse(bundle.createdAt);
    if (Number.isNaN(printed) || now - printed > CORRECTION_WINDOW_MS) throw new ApiFailure(409, "CONFLICT", BUNDLE_STUB_TEXTS.correctionWindow);
  }
  const supplier = resolveSupplierChange(context, body);
  const who = whoOf(context);
  for (const bundle of chosen) {
    bundle.supplierId = supplier.id;
    bundle.supplierName = supplier.name;
    bundle.history.push({ at: iso(now), what: BUNDLE_STUB_TEXTS.supplierChanged(supplier.name), who });
  }
  return { updated: chosen.length };
}

const ledgerBasis = (value: string | null) => (value === "received" ? "received" : "printed");

export const warehouseBundleRoutes: Route[] = [
  {
    method: "GET",
    path: "/api/v1/wholesale/packers",
    access: "organization",
    handle: (context) => {
      const orgId = scopeOf(context).organization.id;
      const codes = storeOf(context.state).packerCodes;
      const packers = context.state.data.staff
        .filter((staff) => staff.organizationId === orgId && staff.status === "ACTIVE")
        .map((staff) => ({ id: staff.id, name: staff.name, roleKey: staff.roleKey, packerCode: codes.get(staff.id) ?? null }));
      return ok(packers);
    },
  },
  {
    method: "GET",
    path: "/api/v1/wholesale/labels/fields",
    access: "organization",
    handle: (context) => {
      const query = context.request.query;
      const item = orgItems(context).find((candidate) => candidate.id === query.get("inventoryItemId"));
      if (!item) throw new ApiFailure(404, "NOT_FOUND", BUNDLE_STUB_TEXTS.itemNotFound);
      const qty = Number(query.get("qtyPcs"));
      const day = query.get("manufacturingDate");
      const mrp = Number(query.get("mrpPaisePerPc"));
      const fields = labelFields(
        context,
        item,
        Number.isFinite(qty) && qty > 0 ? qty : 10,
        isIsoDayText(day) ? day : todayInTimeZone(zoneOf(context), new Date(context.state.now())),
        query.get("packedByStaffId"),
        Number.isInteger(mrp) && mrp > 0 ? mrp : null,
      );
      return ok({ fields });
    },
  },
  {
    method: "POST",
    path: "/api/v1/wholesale/bundles/generate",
    access: "organization",
    roles: PRINT_ROLES,
    handle: (context) => {
      const body = parseBody(generateSchema, context.request.body);
      if (!orgItems(context).some((item) => item.id === body.inventoryItemId)) throw new ApiFailure(404, "NOT_FOUND", BUNDLE_STUB_TEXTS.itemNotFound);
      if (body.supplierId) orgSupplier(context, body.supplierId);
      const store = storeOf(context.state);
      const batchId = randomUUID();
      if (body.count > store.jobs.threshold) {
        store.batches.set(batchId, {
          id: batchId,
          organizationId: scopeOf(context).organization.id,
          requestedCount: body.count,
          pollsLeft: store.jobs.polls,
          fail: store.jobs.fail,
          request: body,
          who: whoOf(context),
          codes: [],
          status: "running",
          error: null,
        });
        return ok({ job: batchId, printBatchId: batchId }, 202);
      }
      return ok({ codes: createBundles(context, body, batchId, whoOf(context)), printBatchId: batchId });
    },
  },
  {
    method: "GET",
    path: "/api/v1/wholesale/bundles/print-batch/:id",
    access: "organization",
    handle: (context) => {
      const batch = storeOf(context.state).batches.get(context.params.id ?? "");
      if (!batch || batch.organizationId !== scopeOf(context).organization.id) throw new ApiFailure(404, "NOT_FOUND", BUNDLE_STUB_TEXTS.batchNotFound);
      if (batch.status === "running") {
        if (batch.pollsLeft > 0) batch.pollsLeft -= 1;
        else if (batch.fail) {
          batch.status = "failed";
          batch.error = batch.fail;
        } else {
          batch.codes = createBundles(context, batch.request, batch.id, batch.who);
          batch.status = "completed";
        }
      }
      const created = batch.status === "completed" ? batch.codes.length : Math.floor(batch.requestedCount / 2);
      return ok({ status: batch.status, requestedCount: batch.requestedCount, createdCount: created, codes: batch.codes, error: batch.error });
    },
  },
  {
    method: "GET",
    path: "/api/v1/wholesale/bundles",
    access: "organization",
    handle: (context) => {
      const take = Math.min(HISTORY_ROW_CAP, Math.max(1, Number(context.request.query.get("take")) || 300));
      const hours = Math.max(1, Number(context.request.query.get("hours")) || 24);
      const since = context.state.now() - hours * 3600_000;
      const bundles = orgBundles(context)
        .filter((bundle) => Date.parse(bundle.createdAt) >= since)
        .sort((a, b) => b.createdAt.localeCompare(a.createdAt))
        .slice(0, take)
        .map(historyRow);
      return ok({ bundles });
    },
  },
  {
    method: "PATCH",
    path: "/api/v1/wholesale/bundles/batch-edit",
    access: "organization",
    roles: PRINT_ROLES,
    handle: (context) => {
      const body = parseBody(batchEditSchema, context.request.body);
      const bundles = orgBundles(context);
      const chosen = body.bundleIds.map((id) => {
        const bundle = bundles.find((candidate) => candidate.id === id);
        if (!bundle) throw new ApiFailure(404, "NOT_FOUND", BUNDLE_STUB_TEXTS.bundleNotFound);
        return bundle;
      });
      const supplier = body.supplierId !== undefined || body.supplierName !== undefined ? resolveSupplierChange(context, body) : null;
      if (body.manufacturingDate && !isIsoDayText(body.manufacturingDate)) throw new ApiFailure(400, "VALIDATION_ERROR", "manufacturingDate must be YYYY-MM-DD");
      const store = storeOf(context.state);
      for (const bundle of chosen) {
        if (supplier) {
          bundle.supplierId = supplier.id;
          bundle.supplierName = supplier.name;
        }
        if (body.manufacturingDate !== undefined) bundle.manufacturingDate = body.manufacturingDate;
        if (body.packedByStaffId !== undefined) {
          bundle.packedByStaffId = body.packedByStaffId;
          bundle.packerCode = body.packedByStaffId ? (store.packerCodes.get(body.packedByStaffId) ?? null) : null;
        }
        if (body.batchNo !== undefined) bundle.batchNo = body.batchNo?.trim() || null;
        if (body.labelMeta) bundle.labelMeta = { ...body.labelMeta };
      }
      return ok({ updated: chosen.length });
    },
  },
  {
    method: "PATCH",
    path: "/api/v1/wholesale/bundles/supplier/bulk",
    access: "organization",
    roles: SUPPLIER_WRITE_ROLES,
    handle: (context) => {
      const body = parseBody(bulkSupplierSchema, context.request.body);
      return ok(changeSuppliers(context, body.bundleIds, body));
    },
  },
  {
    method: "PATCH",
    path: "/api/v1/wholesale/bundles/:id/supplier",
    access: "organization",
    roles: SUPPLIER_WRITE_ROLES,
    handle: (context) => {
      const body = parseBody(supplierChangeSchema, context.request.body);
      return ok(changeSuppliers(context, [context.params.id ?? ""], body));
    },
  },
  {
    method: "GET",
    path: "/api/v1/wholesale/suppliers/bundle-stats",
    access: "organization",
    handle: (context) => {
      const orgId = scopeOf(context).organization.id;
      const bundles = orgBundles(context);
      const suppliers = storeOf(context.state).suppliers.filter((supplier) => supplier.organizationId === orgId);
      const stats = suppliers.map((supplier) => {
        const own = bundles.filter((bundle) => suppliedBy(bundle, supplier));
        const totals = bundleTotals(own);
        return { supplierId: supplier.id, printedBundles: totals.printedBundles, pendingPcs: totals.pendingPcs };
      });
      const productLinks = suppliers.flatMap((supplier) => {
        const seen = new Map<string, { supplierId: string; itemName: string; sku: string | null }>();
        for (const bundle of bundles.filter((candidate) => suppliedBy(candidate, supplier))) {
          seen.set(bundle.inventoryItemId, { supplierId: supplier.id, itemName: bundle.productName, sku: bundle.partNumber });
        }
        return [...seen.values()];
      });
      return ok({ stats, productLinks });
    },
  },
  {
    method: "GET",
    path: "/api/v1/wholesale/suppliers/ledger",
    access: "organization",
    handle: (context) => {
      const query = context.request.query;
      const basis = ledgerBasis(query.get("basis"));
      const zone = zoneOf(context);
      const from = query.get("from");
      const to = query.get("to");
      const withSupplier = orgBundles(context).filter((bundle) => (bundle.supplierName ?? "").trim() !== "");
      const dated = withSupplier
        .map((bundle) => {
          const at = basis === "received" ? bundle.receivedAt : bundle.createdAt;
          return { bundle, date: at ? dateKeyInTimeZone(at, zone) : null };
        })
        .filter((entry): entry is { bundle: StubBundle; date: string } => entry.date !== null && (!isIsoDayText(from) || entry.date >= from) && (!isIsoDayText(to) || entry.date <= to));
      const rows = new Map<string, { date: string; supplierName: string; bundleCount: number; pcs: number; receivedPcs: number; pendingPcs: number }>();
      for (const { bundle, date } of dated) {
        const name = (bundle.supplierName as string).trim();
        const key = `${date}\u0000${name.toLowerCase()}`;
        const row = rows.get(key) ?? { date, supplierName: name, bundleCount: 0, pcs: 0, receivedPcs: 0, pendingPcs: 0 };
        row.bundleCount += 1;
        row.pcs += bundle.qtyPcs;
        if (isReceivedStatus(bundle.status)) row.receivedPcs += bundle.qtyPcs;
        if (bundle.status === "INCOMPLETE") row.pendingPcs += bundle.qtyPcs;
        rows.set(key, row);
      }
      const sorted = [...rows.values()].sort((a, b) => b.date.localeCompare(a.date) || a.supplierName.localeCompare(b.supplierName));
      const days = new Map<string, { date: string; suppliers: Array<{ supplierName: string; pcs: number }>; totalPcs: number }>();
      for (const row of sorted) {
        const day = days.get(row.date) ?? { date: row.date, suppliers: [], totalPcs: 0 };
        day.suppliers.push({ supplierName: row.supplierName, pcs: row.pcs });
        day.totalPcs += row.pcs;
        days.set(row.date, day);
      }
      const drillDate = query.get("drillDate");
      const drillName = (query.get("drillSupplierName") ?? "").trim().toLowerCase();
      const drillDown = drillDate
        ? dated.filter(({ bundle, date }) => date === drillDate && (bundle.supplierName ?? "").trim().toLowerCase() === drillName).map(({ bundle }) => supplierRow(bundle))
        : [];
      return ok({ rows: sorted, daySummaries: [...days.values()], drillDown });
    },
  },
  {
    method: "GET",
    path: "/api/v1/wholesale/suppliers",
    access: "organization",
    handle: (context) => {
      const orgId = scopeOf(context).organization.id;
      const suppliers = storeOf(context.state)
        .suppliers.filter((supplier) => supplier.organizationId === orgId)
        .sort((a, b) => a.name.localeCompare(b.name))
        .map(directoryFields);
      return ok(suppliers);
    },
  },
  {
    method: "POST",
    path: "/api/v1/wholesale/suppliers",
    access: "organization",
    roles: SUPPLIER_WRITE_ROLES,
    handle: (context) => {
      const body = parseBody(supplierSchema, context.request.body);
      const orgId = scopeOf(context).organization.id;
      const store = storeOf(context.state);
      if (store.suppliers.some((supplier) => supplier.organizationId === orgId && supplier.name.toLowerCase() === body.name.toLowerCase())) {
        throw new ApiFailure(409, "CONFLICT", BUNDLE_STUB_TEXTS.duplicateSupplier);
      }
      const supplier: StubSupplier = { id: randomUUID(), organizationId: orgId, ...body, purchases: 0, purchaseLines: [] };
      store.suppliers.push(supplier);
      return ok(directoryFields(supplier), 201);
    },
  },
  {
    method: "GET",
    path: "/api/v1/wholesale/suppliers/:id/history",
    access: "organization",
    handle: (context) => {
      const supplier = orgSupplier(context, context.params.id ?? "");
      const query = context.request.query;
      const basis = query.get("basis") === "printed" || query.get("basis") === "received" ? (query.get("basis") as string) : "either";
      const zone = zoneOf(context);
      const all = orgBundles(context)
        .filter((bundle) => suppliedBy(bundle, supplier))
        .filter((bundle) => inRange(bundle, basis, query.get("from"), query.get("to"), zone))
        .sort((a, b) => b.createdAt.localeCompare(a.createdAt));
      const items = all.slice(0, HISTORY_ROW_CAP);
      // Each product's unit is that of its newest bundle in the list.
      const units = new Map<string, string>();
      for (const bundle of items) if (!units.has(bundle.inventoryItemId)) units.set(bundle.inventoryItemId, bundle.unit);
      const supply = supplyTally(
        items.map((bundle) => ({ inventoryItemId: bundle.inventoryItemId, itemName: bundle.productName, sku: bundle.partNumber, qtyPcs: bundle.qtyPcs, status: bundle.status })),
      ).map((row) => ({ ...row, unit: units.get(row.inventoryItemId) ?? "" }));
      return ok({
        supplier: directoryFields(supplier),
        summary: bundleTotals(items),
        items: items.map(supplierRow),
        products: supply.map(({ inventoryItemId, itemName, sku }) => ({ inventoryItemId, itemName, sku })),
        historyLoad: { truncated: all.length > HISTORY_ROW_CAP },
        supplyByProduct: supply,
        purchaseByProduct: supplier.purchaseLines.map((line) => ({ ...line, purchaseCount: supplier.purchases })),
      });
    },
  },
  {
    method: "PATCH",
    path: "/api/v1/wholesale/suppliers/:id",
    access: "organization",
    roles: SUPPLIER_WRITE_ROLES,
    handle: (context) => {
      const supplier = orgSupplier(context, context.params.id ?? "");
      const body = parseBody(supplierSchema, context.request.body);
      Object.assign(supplier, body);
      return ok(directoryFields(supplier));
    },
  },
  {
    method: "DELETE",
    path: "/api/v1/wholesale/suppliers/:id",
    access: "organization",
    roles: SUPPLIER_WRITE_ROLES,
    handle: (context) => {
      const supplier = orgSupplier(context, context.params.id ?? "");
      const body = parseBody(z.object({ confirmName: z.string() }), context.request.body);
      if (body.confirmName.trim() !== supplier.name.trim()) throw new ApiFailure(400, "VALIDATION_ERROR", BUNDLE_STUB_TEXTS.confirmNameMismatch);
      if (supplier.purchases > 0) throw new ApiFailure(409, "CONFLICT", BUNDLE_STUB_TEXTS.supplierHasPurchases);
      const store = storeOf(context.state);
      store.suppliers = store.suppliers.filter((candidate) => candidate !== supplier);
      return ok({ deleted: true });
    },
  },
];

/**
 * The packaging switches live with the organisation's wholesale settings,
 * where the settings page reads and writes them; the test hook sets them there.
 */
function setPackagingFlags(state: StubState, flags: { bundleSuppliersEnabled: boolean; bundlePackedByEnabled: boolean }): void {
  const organization = state.data.organizations.find((candidate) => candidate.id === FIXTURE_IDS.testTraders);
  if (!organization) return;
  const current = organization.settings.wholesale;
  const wholesale = typeof current === "object" && current !== null && !Array.isArray(current) ? (current as Record<string, unknown>) : {};
  organization.settings.wholesale = { ...wholesale, packaging: { ...flags } };
}

const bundleTestSchema = z.object({
  packaging: z.object({ bundleSuppliersEnabled: z.boolean(), bundlePackedByEnabled: z.boolean() }).optional(),
  jobThreshold: z.number().int().min(0).max(500).optional(),
  jobPolls: z.number().int().min(0).max(1000).optional(),
  jobFail: z.string().nullable().optional(),
  /** Moves a bundle's print time, for the correction window. */
  bundlePrintedAt: z.object({ id: z.string().min(1), printedAt: z.string().min(1) }).optional(),
});

export const warehouseBundleTestRoutes: Route[] = [
  {
    method: "POST",
    path: "/__test/wholesale-bundles",
    access: "public",
    handle: ({ state, request }) => {
      const body = parseBody(bundleTestSchema, request.body);
      const store = storeOf(state);
      if (body.packaging) setPackagingFlags(state, body.packaging);
      if (body.jobThreshold !== undefined) store.jobs.threshold = body.jobThreshold;
      if (body.jobPolls !== undefined) store.jobs.polls = body.jobPolls;
      if (body.jobFail !== undefined) store.jobs.fail = body.jobFail;
      if (body.bundlePrintedAt) {
        const bundle = store.bundles.find((candidate) => candidate.id === body.bundlePrintedAt?.id);
        if (!bundle) throw new ApiFailure(404, "NOT_FOUND", BUNDLE_STUB_TEXTS.bundleNotFound);
        bundle.createdAt = body.bundlePrintedAt.printedAt;
      }
      return ok({ jobs: store.jobs, packaging: body.packaging ?? null });
    },
  },
];
