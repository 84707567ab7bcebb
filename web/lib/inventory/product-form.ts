// The product form's rules: variant rows and their defaults, the part-number
// preview of an automatic prefix, stock in pieces and packagings, a row's
// discount and net price, which rows count, the checks before saving, and the
// request. Everything here is pure so the dialog only renders and calls.
import { shopBarcodeForStorage } from "@/lib/printing/barcode-values";
import { normalizeCostCodeInput } from "@/lib/money/cost-code";
import { formatPaise } from "@/lib/money/money";
import { isNonStockItemKind } from "@/lib/vocabulary/catalog-wording";

import {
  cartonCount,
  isAutomaticPartPrefix,
  joinPartNumber,
  normalizePartNumber,
  PACK_SIZE_PRESETS,
  PART_SEQUENCE_MAX,
  partNumberInput,
  partWithSequence,
  splitPartStem,
} from "./part-numbers";
import {
  formatPercentValue,
  netAfterPercent,
  newRowId,
  percentOffFromNet,
  textOrNull,
  typedAmount,
  typedNumber,
  UNLIMITED_STOCK,
  variantCountText,
  type ItemKind,
  type ProductCreateRequest,
  type ProductDiscountKind,
  type ProductVariantRequest,
} from "./product-entry";

/** Longest part suffix a row keeps. */
export const PART_SUFFIX_MAX_LENGTH = 24;
export const DESCRIPTION_MAX_LENGTH = 500;
export const HSN_SAC_MAX_DIGITS = 8;
export const DEFAULT_PACK_PCS = "10";
export const DEFAULT_REORDER_LEVEL = "5";
/** The variant column's name under the part scheme. */
export const PART_SCHEME_AXIS = "Variant";

export const PRODUCT_FORM_TEXTS = {
  nameRequired: "Product name is required",
  noCountedRow: (axis: string, withColour: boolean) =>
    `Add at least one ${axis.toLowerCase()}${withColour ? ", colour" : ""}, sell price, or purchase cost — or turn off multiple variants`,
  listedTwice: (label: string) => `"${label}" is listed twice at the same price`,
  variantWord: "variant",
  barcodeTwice: (code: string) =>
    `Packaging code ${code} is used more than once — each pack size needs a unique part number or a different pcs per packaging`,
  partTwice: (part: string, pack: number) => `Part ${part} with ${pack} pcs pack is listed twice — change the suffix or pack size.`,
  sequenceFull: (prefix: string, left: number, wanted: number) =>
    `Only ${left} automatic part number(s) are left for ${prefix} and ${wanted} row(s) need one — give some rows their own suffix or use another prefix.`,
  saveButton: (count: number) => `Save product with ${variantCountText(count)}`,
  summary: (count: number, pieces: number, partScheme: boolean) =>
    `${variantCountText(count)}${pieces > 0 ? ` · ${pieces} pcs total` : ""} · ${
      partScheme ? "barcode = part number" : "barcodes auto-generated where blank"
    }`,
  totalHint: (pieces: number, cartons: number, pack: number) =>
    `= ${pieces} pcs${cartons > 0 ? ` · ~${cartons} packaging at ${pack}/packaging` : ""}`,
  rowPiecesHint: (pieces: number, cartons: number) => `${pieces} pcs · ${cartons} packaging`,
  packMrp: (paiseText: string) => `Pack MRP ${paiseText}`,
  packName: (pack: number) => `${pack} pcs pack`,
  presetButton: (pack: number) => `${pack} pcs`,
  autoPrefixHint: (next: string | null) =>
    `Letters only (e.g. KLB). The next number ${next ?? "01–99"} is assigned on save — put colour or fit in variant name, not in the part code.`,
  manualPrefixHint:
    "Optional. Use a letter prefix (KLB) for auto 01, 02… or a full manual code (KLT-89-A). Barcode matches the part number.",
  discountNote:
    "Product discount and GST apply to every size that leaves Disc % empty. Fill Disc % or Net ₹ on a size only when that size is different. MRP is never copied between sizes.",
  descriptionHint: "Printed on the full-size price label",
  introNonStock: "Bill by service or menu item — stock tracking is optional and unlimited by default.",
  introPartScheme:
    "One product name; each variant can have its own part suffix, pack size, stock, and packaging scan code.",
  introDefault:
    "One product, one row in your stock list. If it comes in several sizes, each size gets its own barcode and stock count.",
  variantsSwitch: "Does this product have multiple variants?",
  saved: (name: string, count: number) => `Saved "${name}" with ${variantCountText(count)} — barcodes are ready to print.`,
  saveFailed: "Could not save the product",
} as const;

export type StockMode = "pieces" | "cartons";

export interface VariantRow {
  rowId: string;
  size: string;
  color: string;
  barcode: string;
  sku: string;
  quantity: string;
  sellRupees: string;
  costRupees: string;
  costCodeLetter: string;
  packPcs: string;
  discountKind: "PERCENT";
  discountValue: string;
  netRupees: string;
  stockReceiveMode: StockMode;
  cartonCount: string;
  partNumberSuffix: string;
}

export interface RecipeRow {
  inventoryItemId: string;
  qtyPerServe: string;
  name: string;
}

export interface ProductFormValues {
  name: string;
  brand: string;
  description: string;
  categoryKey: string;
  subCategoryKey: string;
  itemKind: ItemKind;
  unit: string;
  hasVariants: boolean;
  variantAxis: string;
  defaultSellRupees: string;
  defaultCostRupees: string;
  reorderLevel: string;
  stock: string;
  packPcs: string;
  stockMode: StockMode;
  packagingCount: string;
  partPrefix: string;
  discountKind: ProductDiscountKind | null;
  discountValue: string;
  defaultGstRatePercent: number | null;
  supplierName: string;
  batchNo: string;
  manufacturingDate: string;
  hsnSac: string;
  expiryDate: string;
  /** The sector's extra attribute fields, by attribute key. */
  extraAttributes: Record<string, string>;
  recipe: RecipeRow[];
  rows: VariantRow[];
}

/** What the form's rules depend on besides the typed values. */
export interface ProductFormContext {
  /** Wholesale business, or sectors with a part-number field. */
  partScheme: boolean;
  /** The colour column (size/colour sectors, outside the part scheme). */
  showColor: boolean;
  /** The expiry date field of the sectors. */
  showExpiry: boolean;
  /** The next automatic part of the prefix, when the server gave one. */
  nextPart: string | null;
}

export function newVariantRow(overrides: Partial<VariantRow> = {}): VariantRow {
  return {
    rowId: newRowId(),
    size: "",
    color: "",
    barcode: "",
    sku: "",
    quantity: "0",
    sellRupees: "",
    costRupees: "",
    costCodeLetter: "",
    packPcs: DEFAULT_PACK_PCS,
    discountKind: "PERCENT",
    discountValue: "",
    netRupees: "",
    stockReceiveMode: "pieces",
    cartonCount: "",
    partNumberSuffix: "",
    ...overrides,
  };
}

export interface ProductFormDefaults {
  itemKind: ItemKind;
  unit: string;
  variantsByDefault: boolean;
  variantAxis: string;
  partScheme: boolean;
}

/** A fresh form: under the part scheme always with variants on the "Variant" column. */
export function emptyProductForm(defaults: ProductFormDefaults): ProductFormValues {
  return {
    name: "",
    brand: "",
    description: "",
    categoryKey: "",
    subCategoryKey: "",
    itemKind: defaults.itemKind,
    unit: defaults.unit,
    hasVariants: defaults.partScheme ? true : defaults.variantsByDefault,
    variantAxis: defaults.partScheme ? PART_SCHEME_AXIS : defaults.variantAxis,
    defaultSellRupees: "",
    defaultCostRupees: "",
    reorderLevel: DEFAULT_REORDER_LEVEL,
    stock: "0",
    packPcs: DEFAULT_PACK_PCS,
    stockMode: "pieces",
    packagingCount: "",
    partPrefix: "",
    discountKind: null,
    discountValue: "",
    defaultGstRatePercent: null,
    supplierName: "",
    batchNo: "",
    manufacturingDate: "",
    hsnSac: "",
    expiryDate: "",
    extraAttributes: {},
    recipe: [],
    rows: [newVariantRow()],
  };
}

// ---------------------------------------------------------------------------
// Inputs

export function partSuffixInput(text: string): string {
  return partNumberInput(text).slice(0, PART_SUFFIX_MAX_LENGTH);
}

export function hsnSacInput(text: string): string {
  return text.replace(/\D/g, "").slice(0, HSN_SAC_MAX_DIGITS);
}

const PERCENT_TYPING = /^\d{1,3}(\.\d{0,2})?$/;

/** Typed "Disc %": the percent (0–100, two decimals) replaces any net price. */
export function withRowPercent(row: VariantRow, typed: string): VariantRow {
  const text = typed.trim();
  // A percent being typed ("12.") stays as it is while it is still a valid one.
  if (text === "" || (PERCENT_TYPING.test(text) && Number(text) <= 100)) return { ...row, discountValue: text, netRupees: "" };
  const value = typedNumber(text);
  return { ...row, discountValue: value === null ? row.discountValue : formatPercentValue(value), netRupees: "" };
}

function rowSell(row: VariantRow, values: Pick<ProductFormValues, "defaultSellRupees">): number {
  return typedAmount(row.sellRupees) ?? typedAmount(values.defaultSellRupees) ?? 0;
}

/** Typed "Net ₹": with a sell price the percent follows it; a blank net clears it. */
export function withRowNet(row: VariantRow, typed: string, values: Pick<ProductFormValues, "defaultSellRupees">): VariantRow {
  if (typed.trim() === "") return { ...row, netRupees: "" };
  const sell = rowSell(row, values);
  const net = typedNumber(typed);
  if (!(sell > 0) || net === null) return { ...row, netRupees: typed };
  return { ...row, netRupees: typed, discountValue: formatPercentValue(percentOffFromNet(sell, net)) };
}

/** A new sell price keeps a typed net (the percent follows) or drops the net. */
export function withRowSell(row: VariantRow, typed: string): VariantRow {
  const next = { ...row, sellRupees: typed };
  if (row.netRupees.trim() === "") return next;
  const sell = typedAmount(typed);
  const net = typedNumber(row.netRupees);
  if (sell === null || !(sell > 0) || net === null) return { ...next, netRupees: "" };
  return { ...next, discountValue: formatPercentValue(percentOffFromNet(sell, net)) };
}

/** The net price shown for a row: the typed one, else what its percent leaves of the sell price. */
export function rowNetShown(row: VariantRow, values: Pick<ProductFormValues, "defaultSellRupees">): string {
  if (row.netRupees.trim() !== "") return row.netRupees;
  const sell = rowSell(row, values);
  if (!(sell > 0)) return "";
  return String(netAfterPercent(sell, typedNumber(row.discountValue) ?? 0));
}

// ---------------------------------------------------------------------------
// Rows that count

/** A row counts when anything of a variant is typed; the pack only where its column shows. */
export function isCountedRow(row: VariantRow, partScheme: boolean): boolean {
  const fields = [row.size, row.color, row.sellRupees, row.costRupees];
  if (partScheme) fields.push(row.packPcs);
  return fields.some((field) => field.trim() !== "");
}

export function countedRows(values: ProductFormValues, context: Pick<ProductFormContext, "partScheme">): VariantRow[] {
  return values.rows.filter((row) => isCountedRow(row, context.partScheme));
}

/** How many variants a save creates. */
export function variantCount(values: ProductFormValues, context: Pick<ProductFormContext, "partScheme">): number {
  return values.hasVariants ? countedRows(values, context).length : 1;
}

// ---------------------------------------------------------------------------
// Packs and pieces

/** A row's pieces per packaging: its own, else the form's; `fallback` when neither is a number above 0. */
export function rowPack(row: VariantRow, values: Pick<ProductFormValues, "packPcs">, fallback: number): number {
  const own = typedNumber(row.packPcs);
  if (own !== null && own > 0) return own;
  const form = typedNumber(values.packPcs);
  return form !== null && form > 0 ? form : fallback;
}

/** A row's stock in pieces: packagings × pack in packaging mode, else the typed quantity. */
export function rowPieces(row: VariantRow, values: Pick<ProductFormValues, "packPcs">, packFallback = 0): number {
  if (row.stockReceiveMode === "cartons") {
    return Math.max(0, Math.round(typedNumber(row.cartonCount) ?? 0)) * rowPack(row, values, packFallback);
  }
  return Math.max(0, typedNumber(row.quantity) ?? 0);
}

/** The product's stock in pieces without variants. */
export function singlePieces(values: ProductFormValues): number {
  if (values.stockMode === "cartons") {
    const pack = typedNumber(values.packPcs);
    return Math.max(0, Math.round(typedNumber(values.packagingCount) ?? 0)) * (pack !== null && pack > 0 ? pack : 10);
  }
  return Math.max(0, typedNumber(values.stock) ?? 0);
}

export function totalPieces(values: ProductFormValues, context: Pick<ProductFormContext, "partScheme">): number {
  if (!values.hasVariants) return singlePieces(values);
  return countedRows(values, context).reduce((sum, row) => sum + rowPieces(row, values), 0);
}

export function rowPiecesHint(row: VariantRow, values: ProductFormValues): string {
  const pieces = rowPieces(row, values);
  return PRODUCT_FORM_TEXTS.rowPiecesHint(pieces, cartonCount(pieces, rowPack(row, values, 0)));
}

export function totalPiecesHint(values: ProductFormValues): string {
  const pieces = singlePieces(values);
  const pack = typedNumber(values.packPcs) ?? 0;
  return PRODUCT_FORM_TEXTS.totalHint(pieces, cartonCount(pieces, pack), pack);
}

/** "Pack MRP ₹…" of a sell price times the pack; null without both. */
export function packMrpText(sellRupees: number | null, pack: number): string | null {
  if (sellRupees === null || !(sellRupees > 0) || !(pack > 0)) return null;
  return PRODUCT_FORM_TEXTS.packMrp(formatPaise(Math.round(sellRupees * pack * 100)));
}

// ---------------------------------------------------------------------------
// Automatic part numbers

/** Whether the server numbers the variants: a letters-only prefix under the part scheme. */
export function isAutomaticPartMode(values: Pick<ProductFormValues, "partPrefix">, partScheme: boolean): boolean {
  return partScheme && isAutomaticPartPrefix(values.partPrefix);
}

/** The part a row carries before the server numbers it. */
export function rowJoinedPart(row: VariantRow, values: Pick<ProductFormValues, "partPrefix">): string {
  return joinPartNumber(values.partPrefix, row.partNumberSuffix);
}

/** A row that takes the next automatic number: no part of its own beyond the prefix. */
export function takesAutomaticNumber(row: VariantRow, values: Pick<ProductFormValues, "partPrefix">): boolean {
  const joined = rowJoinedPart(row, values);
  return joined === "" || joined === normalizePartNumber(values.partPrefix);
}

export interface PartPreview {
  rowId: string;
  /** The part shown; null when the sequence is exhausted or no next number is known. */
  part: string | null;
  automatic: boolean;
}

/**
 * Each counted row's part as it will be: in automatic mode rows without their
 * own suffix take the sequence from the server's next number, in order; past
 * 99 they show nothing. Only a preview: the server assigns the numbers.
 */
export function partPreview(values: ProductFormValues, context: ProductFormContext): PartPreview[] {
  const automatic = isAutomaticPartMode(values, context.partScheme);
  const prefix = normalizePartNumber(values.partPrefix);
  const start = splitPartStem(context.nextPart);
  let counter = start && start.stem === prefix ? start.sequence : null;
  return countedRows(values, context).map((row) => {
    if (!automatic || !takesAutomaticNumber(row, values)) {
      return { rowId: row.rowId, part: rowJoinedPart(row, values) || null, automatic: false };
    }
    if (counter === null || counter > PART_SEQUENCE_MAX) {
      if (counter !== null) counter += 1;
      return { rowId: row.rowId, part: null, automatic: true };
    }
    const part = partWithSequence(prefix, counter);
    counter += 1;
    return { rowId: row.rowId, part, automatic: true };
  });
}

export function prefixHint(values: ProductFormValues, context: ProductFormContext): string {
  if (!isAutomaticPartMode(values, context.partScheme)) return PRODUCT_FORM_TEXTS.manualPrefixHint;
  const start = splitPartStem(context.nextPart);
  return PRODUCT_FORM_TEXTS.autoPrefixHint(start && start.stem === normalizePartNumber(values.partPrefix) ? context.nextPart : null);
}

/** Under a prefix every row's barcode is its part (read-only in the form). */
export function withPrefixBarcodes(values: ProductFormValues): ProductFormValues {
  if (normalizePartNumber(values.partPrefix) === "") return values;
  return {
    ...values,
    rows: values.rows.map((row) => ({
      ...row,
      barcode: shopBarcodeForStorage(values.hasVariants ? rowJoinedPart(row, values) : normalizePartNumber(values.partPrefix)),
    })),
  };
}

// ---------------------------------------------------------------------------
// Quick add

/** Part scheme: a row of that pack, unless one has it already. */
export function addPackPreset(values: ProductFormValues, pack: number): VariantRow[] {
  if (values.rows.some((row) => typedNumber(row.packPcs) === pack)) return values.rows;
  return [...values.rows, newVariantRow({ packPcs: String(pack) })];
}

/** Sizes of a preset not yet present (case-insensitive) as new rows; rows without a size dropped. */
export function addSizePreset(values: ProductFormValues, sizes: readonly string[]): VariantRow[] {
  const kept = values.rows.filter((row) => row.size.trim() !== "");
  const present = new Set(kept.map((row) => row.size.trim().toLowerCase()));
  const added = sizes.filter((size) => !present.has(size.toLowerCase())).map((size) => newVariantRow({ size }));
  return [...kept, ...added];
}

export { PACK_SIZE_PRESETS };

// ---------------------------------------------------------------------------
// Checks before saving

function rowLabel(row: VariantRow): string {
  const label = [row.color.trim(), row.size.trim()].filter(Boolean).join(" ");
  return label === "" ? PRODUCT_FORM_TEXTS.variantWord : label;
}

/** The first thing wrong with the form, as the warning shown; null when it may be sent. */
export function validateProductForm(values: ProductFormValues, context: ProductFormContext): string | null {
  if (values.name.trim() === "") return PRODUCT_FORM_TEXTS.nameRequired;
  if (!values.hasVariants) return null;
  const rows = countedRows(values, context);
  if (rows.length === 0) return PRODUCT_FORM_TEXTS.noCountedRow(values.variantAxis || PRODUCT_FORM_TEXTS.variantWord, context.showColor);

  // Rows that take an automatic number all show the bare prefix until the
  // server numbers them, so they are not duplicates of one another.
  const automatic = isAutomaticPartMode(values, context.partScheme);
  const ownCode = (row: VariantRow) => !(automatic && takesAutomaticNumber(row, values));

  const seen = new Map<string, VariantRow>();
  for (const row of rows) {
    const key = JSON.stringify([
      row.size.trim().toLowerCase(),
      row.color.trim().toLowerCase(),
      context.partScheme ? rowPack(row, values, 0) : 0,
      typedAmount(row.sellRupees),
      typedAmount(row.costRupees),
      context.partScheme ? (ownCode(row) ? rowJoinedPart(row, values) : row.rowId) : "",
    ]);
    const earlier = seen.get(key);
    if (earlier) return PRODUCT_FORM_TEXTS.listedTwice(rowLabel(earlier));
    seen.set(key, row);
  }

  const barcodes = new Set<string>();
  for (const row of rows) {
    const code = shopBarcodeForStorage(row.barcode);
    if (code === "" || !ownCode(row)) continue;
    if (barcodes.has(code.toLowerCase())) return PRODUCT_FORM_TEXTS.barcodeTwice(code);
    barcodes.add(code.toLowerCase());
  }

  if (context.partScheme) {
    const parts = new Set<string>();
    for (const row of rows) {
      const pack = rowPack(row, values, 0);
      const part = rowJoinedPart(row, values);
      if (!(pack > 0) || part === "" || !ownCode(row)) continue;
      const key = `${part}\u0000${pack}`;
      if (parts.has(key)) return PRODUCT_FORM_TEXTS.partTwice(part, pack);
      parts.add(key);
    }
  }

  if (automatic) {
    const wanted = rows.filter((row) => takesAutomaticNumber(row, values)).length;
    const start = splitPartStem(context.nextPart);
    const first = start && start.stem === normalizePartNumber(values.partPrefix) ? start.sequence : 1;
    const left = Math.max(0, PART_SEQUENCE_MAX - first + 1);
    if (wanted > left) return PRODUCT_FORM_TEXTS.sequenceFull(normalizePartNumber(values.partPrefix), left, wanted);
  }
  return null;
}

// ---------------------------------------------------------------------------
// The request

/** Recipe rows kept for `recipeJson`: an item and a quantity above 0. */
export function recipeJson(rows: readonly RecipeRow[]): string | null {
  const kept = rows
    .map((row) => ({ row, qty: typedNumber(row.qtyPerServe) }))
    .filter(({ row, qty }) => row.inventoryItemId.trim() !== "" && qty !== null && qty > 0)
    .map(({ row, qty }) => ({ inventoryItemId: row.inventoryItemId, qtyPerServe: qty as number, ...(row.name ? { name: row.name } : {}) }));
  return kept.length === 0 ? null : JSON.stringify(kept);
}

function wholeOr(text: string, fallback: number): number {
  const value = typedNumber(text);
  return value === null ? fallback : value;
}

function productAttributes(values: ProductFormValues, context: ProductFormContext): Record<string, string> {
  const attributes: Record<string, string> = {};
  for (const [key, value] of Object.entries(values.extraAttributes)) {
    if (value.trim() !== "") attributes[key] = value.trim();
  }
  const recipe = recipeJson(values.recipe);
  if (recipe !== null) attributes.recipeJson = recipe;
  const prefix = normalizePartNumber(values.partPrefix);
  if (context.partScheme && prefix !== "") {
    attributes.partNumber = prefix;
    attributes.defaultPackPcs = values.packPcs.trim() || DEFAULT_PACK_PCS;
    const pieces = totalPieces(values, context);
    if (pieces > 0) attributes.totalPieces = String(pieces);
  }
  if (values.manufacturingDate.trim() !== "") attributes.manufacturingDate = values.manufacturingDate.trim();
  return attributes;
}

function variantOfRow(values: ProductFormValues, context: ProductFormContext, row: VariantRow): ProductVariantRequest {
  const nonStock = isNonStockItemKind(values.itemKind);
  const axisIsSize = values.variantAxis.trim().toLowerCase() === "size";
  const value = textOrNull(row.size);
  const pack = rowPack(row, values, 10);
  const joined = context.partScheme ? rowJoinedPart(row, values) : "";
  const suffix = normalizePartNumber(row.partNumberSuffix);
  const attributes: Record<string, string> = {};
  if (context.partScheme) {
    attributes.packPcs = String(pack);
    if (joined !== "") attributes.partNumber = joined;
    if (suffix !== "") attributes.partNumberSuffix = suffix;
  }
  const percent = typedNumber(row.discountValue);
  let variantLabel: string | null;
  if (context.partScheme) variantLabel = value ?? (pack > 0 ? PRODUCT_FORM_TEXTS.packName(pack) : null);
  else variantLabel = axisIsSize ? null : value;
  return {
    size: context.partScheme || !axisIsSize ? null : value,
    variantLabel,
    color: context.partScheme ? null : textOrNull(row.color),
    barcode: textOrNull(shopBarcodeForStorage(row.barcode)) ?? textOrNull(joined),
    sku: textOrNull(row.sku) ?? textOrNull(joined),
    quantity: nonStock ? UNLIMITED_STOCK : context.partScheme ? rowPieces(row, values, 10) : Math.max(0, typedNumber(row.quantity) ?? 0),
    attributes,
    reorderLevel: nonStock ? 0 : wholeOr(values.reorderLevel, 0),
    sellRupees: typedAmount(row.sellRupees) ?? typedAmount(values.defaultSellRupees),
    costRupees: typedAmount(row.costRupees) ?? typedAmount(values.defaultCostRupees),
    costCodeLetter: textOrNull(normalizeCostCodeInput(row.costCodeLetter)),
    expiryDate: context.showExpiry ? textOrNull(values.expiryDate) : null,
    discountKind: percent !== null ? "PERCENT" : null,
    discountValue: percent,
  };
}

function singleVariant(values: ProductFormValues, context: ProductFormContext): ProductVariantRequest {
  const nonStock = isNonStockItemKind(values.itemKind);
  const typedBarcode = textOrNull(shopBarcodeForStorage(values.rows[0]?.barcode ?? ""));
  return {
    size: null,
    variantLabel: null,
    color: null,
    barcode: typedBarcode ?? textOrNull(context.partScheme ? normalizePartNumber(values.partPrefix) : ""),
    sku: null,
    quantity: nonStock ? UNLIMITED_STOCK : singlePieces(values),
    attributes: {},
    reorderLevel: nonStock ? 0 : wholeOr(values.reorderLevel, 0),
    sellRupees: typedAmount(values.defaultSellRupees),
    costRupees: typedAmount(values.defaultCostRupees),
    costCodeLetter: null,
    expiryDate: context.showExpiry ? textOrNull(values.expiryDate) : null,
    discountKind: null,
    discountValue: null,
  };
}

export function buildProductCreateRequest(values: ProductFormValues, context: ProductFormContext): ProductCreateRequest {
  const discountValue = values.discountKind ? typedNumber(values.discountValue) : null;
  return {
    name: values.name.trim(),
    itemKind: values.itemKind,
    description: textOrNull(values.description.slice(0, DESCRIPTION_MAX_LENGTH)),
    brand: textOrNull(values.brand),
    categoryKey: textOrNull(values.categoryKey),
    subCategoryKey: textOrNull(values.subCategoryKey),
    supplierName: textOrNull(values.supplierName),
    batchNo: textOrNull(values.batchNo),
    hsnSac: textOrNull(values.hsnSac),
    notes: null,
    unit: values.unit.trim() || "pcs",
    hasVariants: values.hasVariants,
    variantAxis: values.hasVariants ? textOrNull(values.variantAxis) : null,
    defaultSellRupees: typedAmount(values.defaultSellRupees),
    defaultCostRupees: typedAmount(values.defaultCostRupees),
    defaultReorderLevel: wholeOr(values.reorderLevel, 0),
    discountKind: values.discountKind,
    discountValue,
    defaultGstRatePercent: values.defaultGstRatePercent,
    autoBarcode: true,
    autoSku: !isAutomaticPartMode(values, context.partScheme),
    attributes: productAttributes(values, context),
    variants: values.hasVariants
      ? countedRows(values, context).map((row) => variantOfRow(values, context, row))
      : [singleVariant(values, context)],
  };
}

export function productFormIntro(itemKind: ItemKind, partScheme: boolean): string {
  if (isNonStockItemKind(itemKind)) return PRODUCT_FORM_TEXTS.introNonStock;
  return partScheme ? PRODUCT_FORM_TEXTS.introPartScheme : PRODUCT_FORM_TEXTS.introDefault;
}
