// The server calls of the bundle and supplier pages, each answering a plain
// value or an outcome with the server's own message; the pages keep only
// their state.
import { apiFetch, withQueryParams } from "@/lib/api/api-client";
import { ApiClientError } from "@/lib/api/api-errors";

import type { BundleLabelFields } from "./bundle-label-print";
import type { BundleTotals, SupplyRow } from "./bundle-totals";
import type { BarcodeIdentity, BundleLabelMeta, WarehouseBundle } from "./bundles";
import type { DirectorySupplier } from "./supplier-directory";
import { fetchRawAnswer } from "./bundle-jobs";

export const LABEL_FIELDS_TIMEOUT_MS = 20_000;

export interface CatalogProfile {
  productId: string | null;
  productName: string;
  variantLabel: string | null;
  partNumber: string | null;
  genericCode: string | null;
  defaultBundleQty: number | null;
  inventoryItem: { id: string; name: string; quantity: number; unit: string | null; sellPaise: number | null };
}

export interface WarehousePacker {
  id: string;
  name: string;
  roleKey: string | null;
  packerCode: string | null;
}

export interface WarehouseSupplier extends DirectorySupplier {
  _count?: { purchases?: number };
}

export interface PackagingFlags {
  bundleSuppliersEnabled: boolean;
  bundlePackedByEnabled: boolean;
}

export type Outcome<Value> = { ok: true; value: Value } | { ok: false; message: string | null; status: number };

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function arrayOf<Row>(value: unknown): Row[] {
  return Array.isArray(value) ? (value as Row[]) : [];
}

async function attempt<Value>(call: () => Promise<Value>): Promise<Outcome<Value>> {
  try {
    return { ok: true, value: await call() };
  } catch (error) {
    if (error instanceof ApiClientError) return { ok: false, message: error.message || null, status: error.status };
    return { ok: false, message: error instanceof Error ? error.message : null, status: 0 };
  }
}

/** A write with the server's own refusal text (not the client's friendly wording), for the pages' fixed fallbacks. */
async function write<Value>(method: string, path: string, body: unknown): Promise<Outcome<Value>> {
  try {
    const answer = await fetchRawAnswer(path, { method, body: JSON.stringify(body) });
    if (answer.status >= 200 && answer.status <= 299) return { ok: true, value: answer.data as Value };
    return { ok: false, message: answer.message, status: answer.status };
  } catch (error) {
    return { ok: false, message: error instanceof Error ? error.message : null, status: 0 };
  }
}

export function loadCatalogProfiles(): Promise<Outcome<CatalogProfile[]>> {
  return attempt(async () => arrayOf<CatalogProfile>((await apiFetch<{ profiles?: unknown }>("/api/v1/wholesale/inventory/profile"))?.profiles));
}

export async function loadPackagingFlags(): Promise<PackagingFlags> {
  const answer = await attempt(() => apiFetch<{ packaging?: unknown }>("/api/v1/wholesale/settings/packaging"));
  const flags = answer.ok && isRecord(answer.value?.packaging) ? answer.value.packaging : {};
  return { bundleSuppliersEnabled: flags.bundleSuppliersEnabled === true, bundlePackedByEnabled: flags.bundlePackedByEnabled === true };
}

export async function loadBarcodeIdentity(): Promise<BarcodeIdentity> {
  const answer = await attempt(() => apiFetch<{ operations?: { barcodeIdentity?: unknown } }>("/api/v1/wholesale/settings/operations"));
  return answer.ok && answer.value?.operations?.barcodeIdentity === "part_number_only" ? "part_number_only" : "part_pack";
}

/** The organisation settings a label print needs: {wholesale: {labelTemplates}}; the defaults when they cannot be had. */
export async function loadLabelTemplateSettings(): Promise<unknown> {
  const answer = await attempt(() => apiFetch<{ labelTemplates?: unknown }>("/api/v1/wholesale/settings/label-templates"));
  return answer.ok && isRecord(answer.value?.labelTemplates) ? { wholesale: { labelTemplates: answer.value.labelTemplates } } : {};
}

export async function loadPackers(): Promise<WarehousePacker[]> {
  const answer = await attempt(() => apiFetch<unknown>("/api/v1/wholesale/packers"));
  return answer.ok ? arrayOf<WarehousePacker>(answer.value) : [];
}

export function loadSuppliers(): Promise<Outcome<WarehouseSupplier[]>> {
  return attempt(async () => arrayOf<WarehouseSupplier>(await apiFetch<unknown>("/api/v1/wholesale/suppliers")));
}

export function loadBundleHistory(): Promise<Outcome<WarehouseBundle[]>> {
  return attempt(async () => arrayOf<WarehouseBundle>((await apiFetch<{ bundles?: unknown }>("/api/v1/wholesale/bundles?take=300&hours=24"))?.bundles));
}

export interface LabelFieldsQuery {
  inventoryItemId: string;
  qtyPcs: number;
  manufacturingDate: string;
  packedByStaffId?: string | null;
  mrpPaisePerPc?: string | null;
}

export async function loadLabelFields(query: LabelFieldsQuery, signal?: AbortSignal): Promise<BundleLabelFields | null> {
  const path = withQueryParams("/api/v1/wholesale/labels/fields", {
    inventoryItemId: query.inventoryItemId,
    qtyPcs: query.qtyPcs,
    manufacturingDate: query.manufacturingDate,
    packedByStaffId: query.packedByStaffId ?? null,
    mrpPaisePerPc: query.mrpPaisePerPc ?? null,
  });
  const answer = await attempt(() => apiFetch<{ fields?: unknown }>(path, { timeoutMs: LABEL_FIELDS_TIMEOUT_MS, signal }));
  return answer.ok && isRecord(answer.value?.fields) ? (answer.value.fields as unknown as BundleLabelFields) : null;
}

export interface BundleBatchEditRequest {
  bundleIds: string[];
  supplierId?: string | null;
  supplierName?: string | null;
  manufacturingDate?: string | null;
  packedByStaffId?: string | null;
  batchNo: string | null;
  labelMeta?: BundleLabelMeta;
}

export function saveBatchEdit(body: BundleBatchEditRequest): Promise<Outcome<unknown>> {
  return write("PATCH", "/api/v1/wholesale/bundles/batch-edit", body);
}

export interface SupplierChange {
  supplierId: string | null;
  supplierName: string | null;
}

export function changeBundleSuppliers(bundleIds: readonly string[], change: SupplierChange): Promise<Outcome<unknown>> {
  if (bundleIds.length === 1) return write("PATCH", `/api/v1/wholesale/bundles/${encodeURIComponent(bundleIds[0] as string)}/supplier`, change);
  return write("PATCH", "/api/v1/wholesale/bundles/supplier/bulk", { bundleIds, ...change });
}

export interface SupplierBody {
  name: string;
  phone: string | null;
  email: string | null;
  gstNumber: string | null;
  address: string | null;
  notes: string | null;
}

export function saveSupplier(id: string | null, body: SupplierBody): Promise<Outcome<WarehouseSupplier>> {
  return id ? write("PATCH", `/api/v1/wholesale/suppliers/${encodeURIComponent(id)}`, body) : write("POST", "/api/v1/wholesale/suppliers", body);
}

export function deleteSupplier(id: string, confirmName: string): Promise<Outcome<unknown>> {
  return write("DELETE", `/api/v1/wholesale/suppliers/${encodeURIComponent(id)}`, { confirmName });
}

export interface SupplierBundleStats {
  stats: Array<{ supplierId: string; printedBundles: number; pendingPcs: number }>;
  productLinks: Array<{ supplierId: string; itemName: string; sku: string | null }>;
}

export async function loadSupplierBundleStats(): Promise<SupplierBundleStats> {
  const answer = await attempt(() => apiFetch<SupplierBundleStats>("/api/v1/wholesale/suppliers/bundle-stats"));
  return answer.ok && answer.value ? { stats: arrayOf(answer.value.stats), productLinks: arrayOf(answer.value.productLinks) } : { stats: [], productLinks: [] };
}

export interface SupplierBundleRow {
  bundleId: string;
  bundleCode: string;
  itemName: string;
  sku: string | null;
  qtyPcs: number;
  unit: string | null;
  status: string;
  printedAt: string | null;
  receivedAt: string | null;
  inventoryItemId: string;
  destination: string | null;
  supplierName?: string | null;
}

export interface SupplyByProduct extends SupplyRow {
  unit?: string | null;
}

export interface SupplierHistory {
  supplier: WarehouseSupplier;
  summary: BundleTotals;
  items: SupplierBundleRow[];
  products: Array<{ inventoryItemId: string; itemName: string; sku: string | null }>;
  historyLoad: { truncated: boolean };
  supplyByProduct: SupplyByProduct[];
  purchaseByProduct: Array<{ inventoryItemId: string; label: string; sku: string | null; totalQty: number; purchaseCount: number }>;
}

export function loadSupplierHistory(id: string, query: { basis: string; from?: string | null; to?: string | null }): Promise<Outcome<SupplierHistory>> {
  const path = withQueryParams(`/api/v1/wholesale/suppliers/${encodeURIComponent(id)}/history`, { basis: query.basis, from: query.from, to: query.to });
  return attempt(() => apiFetch<SupplierHistory>(path));
}

export interface SupplierLedger {
  rows: Array<{ date: string; supplierName: string; bundleCount: number; pcs: number; receivedPcs: number; pendingPcs: number }>;
  daySummaries: Array<{ date: string; suppliers: Array<{ supplierName: string; pcs: number }>; totalPcs: number }>;
  drillDown: SupplierBundleRow[];
}

export function loadSupplierLedger(query: { basis: string; from: string; to: string; drillDate?: string | null; drillSupplierName?: string | null }): Promise<Outcome<SupplierLedger>> {
  return attempt(() => apiFetch<SupplierLedger>(withQueryParams("/api/v1/wholesale/suppliers/ledger", { ...query })));
}

export interface BarcodeLookup {
  order?: { orderNumber?: string | null; partyName?: string | null } | null;
  carton?: { code?: string | null; status?: string | null } | null;
  history?: Array<{ at: string; what: string; who: string }>;
}

export function lookupCode(code: string): Promise<Outcome<BarcodeLookup>> {
  return attempt(() => apiFetch<BarcodeLookup>(withQueryParams("/api/v1/wholesale/lookup", { code })));
}
