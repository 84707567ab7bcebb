// Bundles: counted packs of one stock item with their own barcode. The rules
// here are the page's decisions without the page: the codes a bundle prints,
// how its quantity reads, what its status means, the totals over a list, the
// 24-hour history's batches, the M.R.P a batch edit sends, and the supplier a
// generated serial records.
import { normalizePartNumber, packCode } from "@/lib/inventory/part-numbers";

import { bundleTotals, fieldNumber as finite, fieldText as text, type BundleTotals } from "./bundle-totals";

export { bundleTotals, isReceivedStatus, type BundleTotals } from "./bundle-totals";

export const BUNDLE_TEXTS = {
  status: {
    INCOMPLETE: "Pending receive",
    AVAILABLE: "In stock",
    ALLOCATED: "Allocated",
    IN_CARTON: "Packed",
    LOADED: "On truck",
    DISPATCHED: "Dispatched",
    RETURNED: "Returned",
    DAMAGED: "Damaged",
    BLOCKED: "Blocked",
    VOID: "Void",
  } as Readonly<Record<string, string>>,
  qtyLabelPcs: "Pcs per bundle",
  qtyLabelSets: "Sets per bundle",
  qtyLabelOther: (unit: string) => `Qty per bundle (${unit})`,
  qtyPositivePcs: "Pcs per bundle must be greater than zero.",
  qtyPositiveSets: "Sets per bundle must be greater than zero.",
  qtyPositiveOther: "Quantity per bundle must be greater than zero.",
  invalidMrp: "Enter a valid MRP amount.",
} as const;

export type BundleStatus =
  | "INCOMPLETE"
  | "AVAILABLE"
  | "ALLOCATED"
  | "IN_CARTON"
  | "LOADED"
  | "DISPATCHED"
  | "RETURNED"
  | "DAMAGED"
  | "BLOCKED"
  | "VOID";

export type MrpInputMode = "per_piece" | "per_bundle";

export interface BundleLabelMeta {
  /** Integer paise as text. */
  mrpPaisePerPc?: string | null;
  mrpInputMode?: MrpInputMode | null;
}

export interface WarehouseBundle {
  id: string;
  bundleCode: string;
  inventoryItemId: string;
  productName: string;
  partNumber: string | null;
  qtyPcs: number;
  unit: string | null;
  status: string;
  supplierId: string | null;
  supplierName: string | null;
  batchNo: string | null;
  manufacturingDate: string | null;
  packedByStaffId: string | null;
  packerCode: string | null;
  labelMeta: BundleLabelMeta | null;
  printBatchId: string | null;
  createdAt: string;
}

export type BarcodeIdentity = "part_pack" | "part_number_only";

export const MAX_LABEL_COPIES = 500;
export const LABEL_PRINT_CHUNK = 20;
export const BUNDLE_HISTORY_HOURS = 24;
export const BUNDLE_HISTORY_TAKE = 300;
export const BUNDLE_HISTORY_REFRESH_MS = 45_000;
export const PREVIEW_SERIAL = 48291;
export const RECENT_SUPPLIERS_KEY = "tovani:warehouse-recent-bundle-suppliers";
export const RECENT_SUPPLIERS_MAX = 8;
export const SUPPLIER_NAME_MAX = 120;

// ---- codes -------------------------------------------------------------

/** The item's generic code trimmed and upper-cased, else its part number so treated, else null. */
export function partLabelCode(item: { genericCode?: string | null; partNumber?: string | null } | null | undefined): string | null {
  const generic = text(item?.genericCode).trim().toUpperCase();
  if (generic) return generic;
  const part = text(item?.partNumber).trim().toUpperCase();
  return part || null;
}

/** The code every label of a generic run prints; null without a part code or a positive quantity. */
export function bundleBarcodeOf(partCode: string | null | undefined, qty: unknown, identity: BarcodeIdentity = "part_pack"): string | null {
  const quantity = finite(qty);
  if (!partCode || !partCode.trim() || quantity === null || quantity <= 0) return null;
  const part = normalizePartNumber(partCode);
  if (!part) return null;
  if (identity === "part_number_only") return part;
  return packCode(part, quantity) ?? part;
}

function serialPart(serial: number | string): string {
  if (typeof serial === "number") {
    const whole = Number.isFinite(serial) ? Math.max(1, Math.round(serial)) : 1;
    return String(whole).padStart(6, "0");
  }
  const cleaned = serial.replace(/-/g, "").toUpperCase();
  if (/^\d{5,12}$/.test(cleaned) || /^[0-9A-F]{32}$/.test(cleaned)) return cleaned;
  if (/^\d{1,6}$/.test(cleaned)) return cleaned.padStart(6, "0");
  return cleaned;
}

/** "<PART>-<pack>-<serial>": what a unique serial looks like before the server makes one. */
export function serialPreviewCode(part: string, pack: unknown, serial: number | string): string {
  const quantity = finite(pack);
  const packs = quantity === null ? 1 : Math.max(1, Math.round(quantity));
  return `${part.trim().toUpperCase()}-${String(packs).padStart(3, "0")}-${serialPart(serial)}`;
}

/** Labels per run: floored and kept within 1..500; anything not a number is 1. */
export function clampBundleLabelCopies(value: unknown): number {
  const number = finite(value);
  if (number === null) return 1;
  return Math.min(MAX_LABEL_COPIES, Math.max(1, Math.floor(number)));
}

// ---- units -------------------------------------------------------------

type UnitKind = "pcs" | "set" | "other";

function unitOf(unit: string | null | undefined): { kind: UnitKind; name: string } {
  const name = text(unit).trim().toLowerCase();
  if (name === "" || name === "piece" || name === "pieces" || name === "pc" || name === "pcs") return { kind: "pcs", name: "pcs" };
  if (name === "set" || name === "sets") return { kind: "set", name: "set" };
  return { kind: "other", name };
}

/** "10 pcs", "1 set", "2.5 kg". */
export function formatBundleQty(qty: unknown, unit?: string | null): string {
  const number = finite(qty) ?? 0;
  const shown = Number.isInteger(number) ? String(number) : number.toFixed(1);
  const single = number === 1 || number === -1;
  const { kind, name } = unitOf(unit);
  const word = kind === "pcs" ? (single ? "pc" : "pcs") : kind === "set" ? (single ? "set" : "sets") : name;
  return `${shown} ${word}`;
}

export function bundleQtyLabel(unit?: string | null): string {
  const { kind, name } = unitOf(unit);
  if (kind === "pcs") return BUNDLE_TEXTS.qtyLabelPcs;
  if (kind === "set") return BUNDLE_TEXTS.qtyLabelSets;
  return BUNDLE_TEXTS.qtyLabelOther(name);
}

export function bundleQtyPositiveMessage(unit?: string | null): string {
  const { kind } = unitOf(unit);
  if (kind === "pcs") return BUNDLE_TEXTS.qtyPositivePcs;
  if (kind === "set") return BUNDLE_TEXTS.qtyPositiveSets;
  return BUNDLE_TEXTS.qtyPositiveOther;
}

// ---- status and totals -------------------------------------------------

export function bundleStatusLabel(status: string | null | undefined): string {
  const key = text(status);
  return BUNDLE_TEXTS.status[key] ?? key.toLowerCase().replace(/_/g, " ");
}

// ---- history batches ---------------------------------------------------

export interface BundleHistoryBatch {
  key: string;
  bundles: WarehouseBundle[];
  codes: string[];
  bundleIds: string[];
  inventoryItemId: string;
  productName: string;
  partNumber: string | null;
  qtyPcs: number;
  unit: string;
  supplierId: string | null;
  supplierName: string | null;
  batchNo: string | null;
  manufacturingDate: string | null;
  packedByStaffId: string | null;
  packerCode: string | null;
  labelMeta: BundleLabelMeta | null;
  createdAt: string;
  totals: BundleTotals;
}

function batchKey(bundle: WarehouseBundle): string {
  if (bundle.printBatchId) return `pb:${bundle.printBatchId}`;
  return `${bundle.inventoryItemId}|${bundle.qtyPcs}|${bundle.supplierName ?? ""}|${text(bundle.createdAt).slice(0, 16)}`;
}

function instant(textValue: string | null | undefined): number {
  const value = Date.parse(text(textValue));
  return Number.isNaN(value) ? 0 : value;
}

/** The history's rows as the batches they were printed in, newest first. */
export function groupBundleHistory(bundles: readonly WarehouseBundle[]): BundleHistoryBatch[] {
  const groups = new Map<string, WarehouseBundle[]>();
  for (const bundle of bundles) {
    const key = batchKey(bundle);
    const rows = groups.get(key);
    if (rows) rows.push(bundle);
    else groups.set(key, [bundle]);
  }
  const batches: BundleHistoryBatch[] = [];
  for (const [key, rows] of groups) {
    const first = rows[0] as WarehouseBundle;
    batches.push({
      key,
      bundles: rows,
      codes: rows.map((row) => row.bundleCode),
      bundleIds: rows.map((row) => row.id),
      inventoryItemId: first.inventoryItemId,
      productName: first.productName,
      partNumber: first.partNumber,
      qtyPcs: first.qtyPcs,
      unit: text(first.unit).trim() || "pcs",
      supplierId: first.supplierId,
      supplierName: first.supplierName,
      batchNo: first.batchNo,
      manufacturingDate: first.manufacturingDate,
      packedByStaffId: first.packedByStaffId,
      packerCode: first.packerCode,
      labelMeta: first.labelMeta,
      createdAt: first.createdAt,
      totals: bundleTotals(rows),
    });
  }
  const newest = (batch: BundleHistoryBatch) => Math.max(...batch.bundles.map((row) => instant(row.createdAt)));
  return batches.sort((a, b) => newest(b) - newest(a));
}

// ---- M.R.P of a batch edit ---------------------------------------------

function packPieces(qty: unknown): number {
  const number = finite(qty);
  return number === null ? 1 : Math.max(1, Math.floor(number));
}

/** The amount the batch edit's M.R.P field starts from, in rupees, for the batch's input mode. */
export function mrpFieldFromMeta(meta: BundleLabelMeta | null | undefined, bundleQty: unknown): { amount: string; mode: MrpInputMode } {
  const mode: MrpInputMode = meta?.mrpInputMode === "per_bundle" ? "per_bundle" : "per_piece";
  const paise = finite(meta?.mrpPaisePerPc);
  if (paise === null || paise <= 0) return { amount: "", mode };
  const total = mode === "per_bundle" ? paise * packPieces(bundleQty) : paise;
  return { amount: String(total / 100), mode };
}

/** Paise per piece from the typed amount; null when it is not above 0. */
export function mrpPaisePerPcFromInput(amount: string, mode: MrpInputMode, bundleQty: unknown): number | null {
  const cleaned = amount.replace(/[^0-9.]/g, "");
  const rupees = Number(cleaned);
  if (cleaned === "" || !Number.isFinite(rupees)) return null;
  const paise = Math.round(100 * rupees);
  const perPiece = mode === "per_bundle" ? Math.round(paise / packPieces(bundleQty)) : paise;
  return perPiece > 0 ? perPiece : null;
}

// ---- suppliers on bundles -----------------------------------------------

export const SUPPLIER_NONE = "";
export const SUPPLIER_ONE_OFF = "__one_off__";

export interface SupplierOption {
  id: string;
  name: string;
}

/** The supplier name a bundle records: the directory supplier's name, else the typed name. */
export function bundleSupplierName(choice: string, typedName: string, suppliers: readonly SupplierOption[]): string {
  if (choice !== SUPPLIER_NONE && choice !== SUPPLIER_ONE_OFF) {
    const supplier = suppliers.find((candidate) => candidate.id === choice);
    if (supplier) return supplier.name.trim();
  }
  return typedName.trim();
}

/** The directory id a bundle records; null for none or a one-off name. */
export function bundleSupplierId(choice: string, suppliers: readonly SupplierOption[]): string | null {
  if (choice === SUPPLIER_NONE || choice === SUPPLIER_ONE_OFF) return null;
  return suppliers.some((candidate) => candidate.id === choice) ? choice : null;
}

/** The typed name's suggestions: directory names, then the recent names, without case-insensitive repeats. */
export function supplierNameSuggestions(directory: readonly string[], recent: readonly string[]): string[] {
  const seen = new Set<string>();
  const names: string[] = [];
  for (const name of [...directory, ...recent]) {
    const trimmed = name.trim();
    const key = trimmed.toLowerCase();
    if (!trimmed || seen.has(key)) continue;
    seen.add(key);
    names.push(trimmed);
  }
  return names;
}

/** The recent names with this one first, older equal names (ignoring case) dropped, at most eight. */
export function rememberSupplierName(recent: readonly string[], name: string): string[] {
  const trimmed = name.trim();
  if (!trimmed) return [...recent].slice(0, RECENT_SUPPLIERS_MAX);
  const key = trimmed.toLowerCase();
  return [trimmed, ...recent.filter((entry) => entry.trim().toLowerCase() !== key)].slice(0, RECENT_SUPPLIERS_MAX);
}

export function parseRecentSupplierNames(raw: string | null): string[] {
  if (!raw) return [];
  try {
    const value: unknown = JSON.parse(raw);
    if (!Array.isArray(value)) return [];
    return value.filter((entry): entry is string => typeof entry === "string" && entry.trim() !== "").slice(0, RECENT_SUPPLIERS_MAX);
  } catch {
    return [];
  }
}

export function readRecentSupplierNames(storage: Pick<Storage, "getItem"> | null = browserStorage()): string[] {
  try {
    return parseRecentSupplierNames(storage?.getItem(RECENT_SUPPLIERS_KEY) ?? null);
  } catch {
    return [];
  }
}

/** Remembers the name; a full or refused storage only loses the suggestion. */
export function storeRecentSupplierName(name: string, storage: Pick<Storage, "getItem" | "setItem"> | null = browserStorage()): string[] {
  const next = rememberSupplierName(readRecentSupplierNames(storage), name);
  try {
    storage?.setItem(RECENT_SUPPLIERS_KEY, JSON.stringify(next));
  } catch {
    // Suggestions only; nothing is lost.
  }
  return next;
}

function browserStorage(): Storage | null {
  try {
    return typeof window === "undefined" ? null : window.localStorage;
  } catch {
    return null;
  }
}

// ---- batch edit ----------------------------------------------------------

export interface BatchEditForm {
  bundleIds: readonly string[];
  bundleQty: number;
  suppliersOn: boolean;
  supplierName: string;
  supplierId: string | null;
  dateEditable: boolean;
  manufacturingDate: string;
  packerEditable: boolean;
  packedByStaffId: string;
  batchNo: string;
  mrpAmount: string;
  mrpMode: MrpInputMode;
}

/** The batch edit's body, or the text that stops it. */
export function batchEditBody(form: BatchEditForm): { ok: true; body: Record<string, unknown> } | { ok: false; message: string } {
  const body: Record<string, unknown> = { bundleIds: [...form.bundleIds] };
  if (form.suppliersOn && form.supplierName.trim().length >= 2) {
    body.supplierId = form.supplierId;
    body.supplierName = form.supplierId ? null : form.supplierName.trim();
  }
  if (form.dateEditable) body.manufacturingDate = form.manufacturingDate.trim() || null;
  if (form.packerEditable) body.packedByStaffId = form.packedByStaffId || null;
  body.batchNo = form.batchNo.trim() || null;
  if (form.mrpAmount.trim() !== "") {
    const paise = mrpPaisePerPcFromInput(form.mrpAmount, form.mrpMode, form.bundleQty);
    if (paise === null) return { ok: false, message: BUNDLE_TEXTS.invalidMrp };
    body.labelMeta = { mrpPaisePerPc: String(paise), mrpInputMode: form.mrpMode };
  }
  return { ok: true, body };
}
