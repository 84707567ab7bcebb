// The wholesale catalogue form: one product name, a base part number and box
// packing, and a row per colour / variant with its part suffix, pack and MRP,
// like a printed price list. Stock is optional.
import { joinPartNumber, normalizePartNumber, PACK_SIZE_PRESETS } from "./part-numbers";
import {
  newRowId,
  textOrNull,
  typedAmount,
  typedNumber,
  variantCountText,
  type ProductCreateRequest,
  type ProductVariantRequest,
} from "./product-entry";

export const CATALOG_DEFAULT_PACK = "10";
const FALLBACK_PACK = 10;
const CATALOG_VARIANT_AXIS = "colour";

export const CATALOG_FORM_TEXTS = {
  title: "Add to wholesale catalog",
  intro:
    "Like a price list: product name, then each colour / variant with part no., box packing, and MRP per piece. Stock is optional — leave off for catalog-only.",
  trackStock: "Track opening stock",
  trackStockHint: "Off = catalog only (0 stock). Turn on to enter pcs on hand per variant.",
  boxButton: (pack: number) => `Box ${pack}`,
  rowCodes: (part: string) => `${part} · barcode ${part}`,
  nameRequired: "Product name is required (e.g. HLV SPLENDOR O/M)",
  noRow: "Add at least one colour / variant row with MRP",
  mrpRequired: (label: string) => `MRP per piece is required for "${label}"`,
  variantWord: "variant",
  duplicatePart: (part: string, pack: number) => `Duplicate part + box packing: ${part} · ${pack} pcs`,
  saved: (name: string, count: number) => `Saved "${name}" with ${variantCountText(count)} to the catalog — ready for manufacturing labels.`,
  saveFailed: "Could not save to catalog",
} as const;

export interface CatalogRow {
  rowId: string;
  name: string;
  suffix: string;
  pack: string;
  mrp: string;
  openingQty: string;
}

export interface CatalogFormValues {
  name: string;
  categoryKey: string;
  subCategoryKey: string;
  brand: string;
  hsn: string;
  basePart: string;
  defaultPack: string;
  trackStock: boolean;
  rows: CatalogRow[];
}

export function newCatalogRow(overrides: Partial<CatalogRow> = {}): CatalogRow {
  return { rowId: newRowId(), name: "", suffix: "", pack: CATALOG_DEFAULT_PACK, mrp: "", openingQty: "0", ...overrides };
}

/** A fresh form with two rows. */
export function emptyCatalogForm(): CatalogFormValues {
  return {
    name: "",
    categoryKey: "",
    subCategoryKey: "",
    brand: "",
    hsn: "",
    basePart: "",
    defaultPack: CATALOG_DEFAULT_PACK,
    trackStock: false,
    rows: [newCatalogRow(), newCatalogRow()],
  };
}

export { PACK_SIZE_PRESETS };

/** "Box <n>": the new default, and every row that still had no pack or the old default. */
export function withDefaultPack(values: CatalogFormValues, pack: number): CatalogFormValues {
  const old = values.defaultPack.trim();
  return {
    ...values,
    defaultPack: String(pack),
    rows: values.rows.map((row) => (row.pack.trim() === "" || row.pack.trim() === old ? { ...row, pack: String(pack) } : row)),
  };
}

/** The last row stays: a catalogue product has at least one. */
export function withoutRow(values: CatalogFormValues, rowId: string): CatalogFormValues {
  if (values.rows.length <= 1) return values;
  return { ...values, rows: values.rows.filter((row) => row.rowId !== rowId) };
}

/**
 * A row counts when anything is typed in it. Every new row starts with the
 * default packing, so a pack counts only where it differs from that default:
 * otherwise the untouched second row would demand an MRP.
 */
export function isCountedCatalogRow(row: CatalogRow, values: Pick<CatalogFormValues, "defaultPack">): boolean {
  if ([row.name, row.suffix, row.mrp].some((field) => field.trim() !== "")) return true;
  const pack = row.pack.trim();
  return pack !== "" && pack !== values.defaultPack.trim();
}

/** The row's own pack above 0, else the default above 0, else 10. */
export function catalogRowPack(row: CatalogRow, values: Pick<CatalogFormValues, "defaultPack">): number {
  const own = typedNumber(row.pack);
  if (own !== null && own > 0) return own;
  const fallback = typedNumber(values.defaultPack);
  return fallback !== null && fallback > 0 ? fallback : FALLBACK_PACK;
}

export function catalogRowPart(row: CatalogRow, values: Pick<CatalogFormValues, "basePart">): string {
  return joinPartNumber(values.basePart, row.suffix);
}

export function validateCatalogForm(values: CatalogFormValues): string | null {
  if (values.name.trim() === "") return CATALOG_FORM_TEXTS.nameRequired;
  const rows = values.rows.filter((row) => isCountedCatalogRow(row, values));
  if (rows.length === 0) return CATALOG_FORM_TEXTS.noRow;
  for (const row of rows) {
    const mrp = typedAmount(row.mrp);
    if (mrp === null || !(mrp > 0)) return CATALOG_FORM_TEXTS.mrpRequired(row.name.trim() || CATALOG_FORM_TEXTS.variantWord);
  }
  const seen = new Set<string>();
  for (const row of rows) {
    const part = catalogRowPart(row, values);
    // Rows without any part number have nothing to collide on.
    if (part === "") continue;
    const pack = catalogRowPack(row, values);
    const key = `${part}\u0000${pack}`;
    if (seen.has(key)) return CATALOG_FORM_TEXTS.duplicatePart(part, pack);
    seen.add(key);
  }
  return null;
}

export function buildCatalogCreateRequest(values: CatalogFormValues): ProductCreateRequest {
  const basePart = normalizePartNumber(values.basePart);
  const barcoded = new Set<string>();
  const variants: ProductVariantRequest[] = values.rows.filter((row) => isCountedCatalogRow(row, values)).map((row) => {
    const part = catalogRowPart(row, values);
    const pack = catalogRowPack(row, values);
    // One barcode per part: a part repeated with another pack gets a generated one.
    const firstOfPart = part !== "" && !barcoded.has(part);
    if (firstOfPart) barcoded.add(part);
    const suffix = normalizePartNumber(row.suffix);
    const attributes: Record<string, string> = { packPcs: String(pack) };
    if (part !== "") attributes.partNumber = part;
    if (suffix !== "") attributes.partNumberSuffix = suffix;
    return {
      size: null,
      variantLabel: textOrNull(row.name),
      color: null,
      barcode: firstOfPart ? part : null,
      sku: textOrNull(part),
      quantity: values.trackStock ? Math.max(0, typedNumber(row.openingQty) ?? 0) : 0,
      attributes,
      reorderLevel: 0,
      sellRupees: typedAmount(row.mrp),
      costRupees: null,
      costCodeLetter: null,
      expiryDate: null,
      discountKind: null,
      discountValue: null,
    };
  });
  const attributes: Record<string, string> = {};
  if (basePart !== "") {
    attributes.partNumber = basePart;
    attributes.defaultPackPcs = values.defaultPack.trim() || CATALOG_DEFAULT_PACK;
  }
  return {
    name: values.name.trim(),
    itemKind: "PRODUCT",
    description: null,
    brand: textOrNull(values.brand),
    categoryKey: textOrNull(values.categoryKey),
    subCategoryKey: textOrNull(values.subCategoryKey),
    supplierName: null,
    batchNo: null,
    hsnSac: textOrNull(values.hsn),
    notes: null,
    unit: "pcs",
    hasVariants: true,
    variantAxis: CATALOG_VARIANT_AXIS,
    defaultSellRupees: null,
    defaultCostRupees: null,
    defaultReorderLevel: 0,
    discountKind: null,
    discountValue: null,
    defaultGstRatePercent: null,
    autoBarcode: true,
    autoSku: true,
    attributes,
    variants,
  };
}
