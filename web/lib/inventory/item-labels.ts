// Item labels of the shop's stock: an item's label data (what the label
// document is built from), the fields each size prints, the copy count, the
// batch dialog's checks and summary, and when the label page prints by itself.
// Turning the data into documents and bytes is the printing engine's.

import { formatPaise, type PaiseInput } from "@/lib/money/money";
import { applyStorePrefix } from "@/lib/printing/barcode-values";
import { clampCopies, type LabelBranding, type LabelFieldFlags, type LabelSize, type ShopLabelData } from "@/lib/printing/label-document";
import { type BarcodeLabelSettings, loadBarcodeLabelSettings } from "@/lib/settings/barcode-label-settings";
import { costCodeOnLabelEnabled } from "@/lib/settings/shop-settings";

export const ITEM_LABEL_TEXTS = {
  defaultUnit: "pcs",
  defaultShopName: "Shop",
  rate: (amount: string) => `Rate   ${amount} /-`,
  labelCount: (n: number) => `${n} label${n === 1 ? "" : "s"}`,
  itemCount: (k: number) => `${k} item${k === 1 ? "" : "s"}`,
  summary: (n: number, k: number) => `${ITEM_LABEL_TEXTS.labelCount(n)} across ${ITEM_LABEL_TEXTS.itemCount(k)}`,
  addRows: "Add rows above",
  addItem: "Add at least one item",
  barcodeMissing: "Barcode missing",
  barcodeMissingBody: "Generate barcodes in Inventory → Tools for items without a barcode.",
  copiesRequired: "Copies required",
  copiesRequiredBody: "Enter how many labels to print for each item (1–500).",
  variantRequired: "Variant required",
  variantRequiredBody: "Choose a variant for each product before printing.",
  batchPrinted: (total: number, k: number) => `${total} labels across ${k} items.`,
  fieldsEnabled: (n: number, size: LabelSize) => `${n} field${n === 1 ? "" : "s"} enabled for ${size} labels.`,
} as const;

/** What an item label reads from a stock item (the label page's item, a picker's variant). */
export interface LabelItem {
  name?: string | null;
  productName?: string | null;
  description?: string | null;
  barcode?: string | null;
  size?: string | null;
  color?: string | null;
  variantLabel?: string | null;
  sku?: string | null;
  unit?: string | null;
  sellPaise?: unknown;
  costPaise?: unknown;
  costCodeLetter?: string | null;
}

export const clampLabelCopies = clampCopies;

/** The copy counts the panel offers as one-press presets. */
export const LABEL_COPY_PRESETS = [1, 5, 10, 20, 50] as const;

/** Copies asked for in the page's address above this wait for the user's own "Print". */
export const AUTO_PRINT_MAX_COPIES = 50;

export const AUTO_PRINT_DELAY_MS = 500;

function textOrNull(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const trimmed = value.trim();
  return trimmed ? trimmed : null;
}

/** Whole paise of a stored amount; null when absent, blank or not a whole number. */
function paiseOf(value: unknown): bigint | null {
  if (typeof value === "bigint") return value;
  if (typeof value === "number") return Number.isSafeInteger(value) ? BigInt(value) : null;
  if (typeof value !== "string" || !/^-?\d+$/.test(value.trim())) return null;
  return BigInt(value.trim());
}

const WHOLE_RUPEES = new Intl.NumberFormat("en-IN", { style: "currency", currency: "INR", minimumFractionDigits: 0, maximumFractionDigits: 0 });

/** "Rate   ₹450 /-" for whole rupees, the money text otherwise; null without a price above 0. */
export function labelPriceText(sellPaise: unknown): string | null {
  const paise = paiseOf(sellPaise);
  if (paise === null || paise <= 0n) return null;
  if (paise % 100n === 0n) return ITEM_LABEL_TEXTS.rate(WHOLE_RUPEES.format(paise / 100n));
  return formatPaise(paise as PaiseInput);
}

/** The flags of one size out of the label settings. */
export function labelFieldsForSize(size: LabelSize, settings: BarcodeLabelSettings): LabelFieldFlags {
  return { ...(size === "full" ? settings.full : settings.small) };
}

export interface ShopLabelOptions {
  size: LabelSize;
  settings?: BarcodeLabelSettings | null;
  orgSettings: unknown;
}

/**
 * The label data of an item. The purchase cost never reaches it: items carry
 * no MRP of their own, so the MRP line stays empty rather than print the cost.
 */
export function shopLabelData(item: LabelItem, branding: LabelBranding, options: ShopLabelOptions): ShopLabelData {
  const withCostCode = costCodeOnLabelEnabled(options.orgSettings);
  const costCode = textOrNull(item.costCodeLetter);
  const settings = options.settings ?? loadBarcodeLabelSettings(options.orgSettings);
  return {
    name: textOrNull(item.name) ?? textOrNull(item.productName),
    barcode: applyStorePrefix(item.barcode ?? "", costCode, withCostCode),
    description: textOrNull(item.description),
    priceLabel: labelPriceText(item.sellPaise),
    mrpLabel: null,
    productSize: textOrNull(item.size),
    color: textOrNull(item.color),
    variantLabel: textOrNull(item.variantLabel),
    sku: textOrNull(item.sku),
    unit: textOrNull(item.unit) ?? ITEM_LABEL_TEXTS.defaultUnit,
    costCodeLetter: withCostCode ? costCode : null,
    branding,
    fields: labelFieldsForSize(options.size, settings),
  };
}

/** How many fields of the size's editor options are on. */
export function enabledFieldCount(fields: LabelFieldFlags, options: readonly (keyof LabelFieldFlags)[]): number {
  return options.filter((field) => fields[field]).length;
}

/** A typed copy count: blank stays blank (missing), anything else rounded into 1..500. */
export function typedCopies(text: string): number | null {
  if (text.trim() === "") return null;
  const value = Number(text);
  return Number.isFinite(value) ? clampLabelCopies(value) : null;
}

// ---------------------------------------------------------------------------
// The batch dialog

export interface LabelBatchRow {
  key: string;
  productId: string | null;
  productName: string | null;
  variantId: string | null;
  variant: LabelItem | null;
  copies: number | null;
}

export function emptyBatchRow(key: string): LabelBatchRow {
  return { key, productId: null, productName: null, variantId: null, variant: null, copies: 1 };
}

function hasVariant(row: LabelBatchRow): row is LabelBatchRow & { variant: LabelItem } {
  return row.variantId !== null && row.variant !== null;
}

export function rowHasBarcode(row: LabelBatchRow): boolean {
  return textOrNull(row.variant?.barcode) !== null;
}

export interface BatchCheckFailure {
  title: string;
  description?: string;
}

/** The checks before a batch prints, in their order; null when it may print. */
export function batchLabelCheck(rows: readonly LabelBatchRow[]): BatchCheckFailure | null {
  const chosen = rows.filter(hasVariant);
  if (chosen.length === 0) return { title: ITEM_LABEL_TEXTS.addItem };
  if (chosen.some((row) => !rowHasBarcode(row))) return { title: ITEM_LABEL_TEXTS.barcodeMissing, description: ITEM_LABEL_TEXTS.barcodeMissingBody };
  const started = rows.filter((row) => row.productId !== null);
  if (started.some((row) => row.copies === null || row.copies < 1)) {
    return { title: ITEM_LABEL_TEXTS.copiesRequired, description: ITEM_LABEL_TEXTS.copiesRequiredBody };
  }
  if (started.some((row) => !hasVariant(row))) return { title: ITEM_LABEL_TEXTS.variantRequired, description: ITEM_LABEL_TEXTS.variantRequiredBody };
  return null;
}

/** "<n> label(s) across <k> item(s)" over the rows with a variant, or the hint to add rows. */
export function batchSummaryText(rows: readonly LabelBatchRow[]): string {
  const chosen = rows.filter(hasVariant);
  if (chosen.length === 0) return ITEM_LABEL_TEXTS.addRows;
  const labels = chosen.reduce((sum, row) => sum + (row.copies !== null && row.copies > 0 ? row.copies : 0), 0);
  return ITEM_LABEL_TEXTS.summary(labels, chosen.length);
}

export interface BatchLabelOptions {
  size: LabelSize;
  settings: BarcodeLabelSettings;
  orgSettings: unknown;
  branding: LabelBranding;
}

/** The batch's items in row order: each chosen variant's label data and its copies. */
export function batchLabelItems(rows: readonly LabelBatchRow[], options: BatchLabelOptions): Array<{ data: ShopLabelData; copies: number }> {
  return rows.filter(hasVariant).map((row) => ({
    data: shopLabelData(row.variant, options.branding, options),
    copies: clampLabelCopies(row.copies),
  }));
}

// ---------------------------------------------------------------------------
// The label page

export type LabelPageSizeParam = string | null | undefined;

export interface LabelPageQuery {
  size: LabelSize;
  copies: number;
  print: boolean;
}

export function labelPageQuery(query: { get(name: string): string | null }): LabelPageQuery {
  const copiesText = query.get("copies");
  return {
    size: query.get("size") === "full" ? "full" : "small",
    copies: copiesText === null || copiesText.trim() === "" ? 1 : clampLabelCopies(Number(copiesText)),
    print: query.get("print") === "1",
  };
}

/** The page's query for a request: the same page at another size keeps its copies and its print request. */
export function labelPageSearch(query: LabelPageQuery): string {
  const search = new URLSearchParams({ size: query.size, copies: String(query.copies) });
  if (query.print) search.set("print", "1");
  return search.toString();
}

/** JSON with the keys of every object in sorted order: equal values give equal text whatever the key order. */
export function stableText(value: unknown): string {
  return JSON.stringify(value, (_key, inner: unknown) => {
    if (inner === null || typeof inner !== "object" || Array.isArray(inner)) return inner;
    const record = inner as Record<string, unknown>;
    return Object.fromEntries(Object.keys(record).sort().map((key) => [key, record[key]]));
  });
}

/** What one print request of the page is: equal requests are the same print. */
export function labelPrintKey(size: LabelSize, copies: number, data: ShopLabelData, orgSettings: unknown): string {
  return stableText({ size, copies, data, orgSettings: orgSettings ?? null });
}

/**
 * Whether the page prints by itself now: only when asked in the address, for
 * a request it has not printed yet, and for a count small enough that a
 * mistyped address cannot empty a label roll.
 */
export function autoPrintDecision(input: { print: boolean; copies: number; key: string | null; lastKey: string | null }): "print" | "none" {
  if (!input.print || input.key === null || input.key === input.lastKey) return "none";
  return input.copies > AUTO_PRINT_MAX_COPIES ? "none" : "print";
}

// ---------------------------------------------------------------------------
// The preview

export const PREVIEW_BARCODE_HEIGHT_PX: Readonly<Record<LabelSize, number>> = { small: 19, full: 34 };

/** The preview's narrow-bar width: longer codes get thinner bars so they stay on the label. */
export function previewBarWidth(size: LabelSize, code: string): number {
  const length = code.length;
  if (size === "small") return length <= 8 ? 2.1 : length <= 12 ? 1.85 : 1.55;
  return length <= 8 ? 2 : length <= 12 ? 1.75 : 1.6;
}
