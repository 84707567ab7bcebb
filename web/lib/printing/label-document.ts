// The label document all label printing works from (printer languages,
// browser sheets, previews), and the shop item label built from an item's
// label data.

import { shopBarcodePrintPayload } from "@/lib/printing/barcode-values";
import { toPrintableAscii } from "@/lib/printing/printer-text";

export type LabelSize = "small" | "full";

export const LABEL_SIZES: Readonly<Record<LabelSize, { widthMm: number; heightMm: number }>> = {
  small: { widthMm: 50, heightMm: 26 },
  full: { widthMm: 50, heightMm: 82 },
};

export const LABEL_FIELD_FLAGS = [
  "showShopName",
  "showProductName",
  "showDescription",
  "showSize",
  "showColor",
  "showVariant",
  "showSku",
  "showUnit",
  "showPrice",
  "showMrp",
  "showBarcodeText",
  "showLogo",
] as const;

export type LabelFieldFlag = (typeof LABEL_FIELD_FLAGS)[number];
export type LabelFieldFlags = Record<LabelFieldFlag, boolean>;

/** What a full label prints unless the shop chose otherwise. */
export const FULL_LABEL_FIELDS_DEFAULT: Readonly<LabelFieldFlags> = {
  showShopName: true,
  showProductName: true,
  showDescription: true,
  showSize: true,
  showColor: true,
  showVariant: true,
  showSku: false,
  showUnit: false,
  showPrice: true,
  showMrp: true,
  showBarcodeText: true,
  showLogo: true,
};

export interface LabelBranding {
  shopName: string | null;
  brandName: string | null;
  logoUrl: string | null;
}

/** An item's label data, as the label page builds it from the item and the shop. */
export interface ShopLabelData {
  name: string | null;
  barcode: string;
  description?: string | null;
  priceLabel?: string | null;
  mrpLabel?: string | null;
  productSize?: string | null;
  color?: string | null;
  variantLabel?: string | null;
  sku?: string | null;
  unit?: string | null;
  costCodeLetter?: string | null;
  branding: LabelBranding;
  fields?: LabelFieldFlags | null;
}

export type LabelLineEmphasis = "normal" | "large" | "price";

export interface LabelLine {
  kind: "text";
  text: string;
  emphasis?: LabelLineEmphasis;
}

export type LabelTemplateKind = "wholesale_barcode_template" | "wholesale_tarnwick_split";
export type WholesaleSplitLayout = "split" | "strip" | "qty_barcode_full";

/** The text of a wholesale carton, strip or pool label; hidden parts are "" or null, product lines at most 3. */
export interface WholesaleSplitText {
  partNumber: string;
  leftLines: readonly string[];
  mrpMain: string | null;
  mrpSub: string | null;
  qtyLine: string;
  packMonthLine: string;
  packByLine: string | null;
  supplierLine: string | null;
  hsnLine: string | null;
  companyLine?: string | null;
}

/** The size of a designer template, which is all that placing it on a die needs. */
export interface LabelTemplateFrame {
  widthMm: number;
  heightMm: number;
}

export interface LabelDocument {
  size: LabelSize;
  widthMm: number;
  heightMm: number;
  copies: number;
  barcode: string;
  fields: LabelFieldFlags;
  branding: LabelBranding;
  name: string | null;
  description: string | null;
  priceLabel: string | null;
  mrpLabel: string | null;
  productSize: string | null;
  color: string | null;
  variantLabel: string | null;
  sku: string | null;
  unit: string | null;
  lines: LabelLine[];
  template?: LabelTemplateKind;
  labelTemplate?: LabelTemplateFrame | null;
  labelBind?: Readonly<Record<string, string>> | null;
  labelLineFontsMm?: readonly number[] | null;
  useBarcodeTemplateEngine?: boolean;
  wholesaleTarnwick?: WholesaleSplitText | null;
  wholesaleTarnwickLayout?: WholesaleSplitLayout;
  wholesaleTarnwickContentWidthMm?: number | null;
  wholesaleTarnwickContentAlign?: "left" | "right";
  printSettings?: unknown;
}

export const MAX_LABEL_COPIES = 500;

export function clampCopies(copies: unknown): number {
  if (typeof copies !== "number" || !Number.isFinite(copies)) return 1;
  return Math.min(MAX_LABEL_COPIES, Math.max(1, Math.round(copies)));
}

function present(text: string | null | undefined): string | null {
  if (typeof text !== "string") return null;
  const trimmed = text.trim();
  return trimmed ? trimmed : null;
}

/** The shop item label of `data` at `size`: its text lines in print order, copies 1..500. */
export function buildLabelDocument({
  data,
  size,
  copies,
}: {
  data: ShopLabelData;
  size: LabelSize;
  copies?: number;
}): LabelDocument {
  const fields: LabelFieldFlags = { ...FULL_LABEL_FIELDS_DEFAULT, ...(data.fields ?? {}) };
  const full = size === "full";
  const lines: LabelLine[] = [];
  const add = (text: string | null, emphasis?: LabelLineEmphasis) => {
    if (text) lines.push(emphasis ? { kind: "text", text, emphasis } : { kind: "text", text });
  };
  const shopName = present(data.branding?.shopName);
  const name = present(data.name);
  const description = present(data.description);
  const productSize = present(data.productSize);
  const color = present(data.color);
  const variantLabel = present(data.variantLabel);
  const sku = present(data.sku);
  const unit = present(data.unit);
  const priceLabel = present(data.priceLabel);
  const mrpLabel = present(data.mrpLabel);
  const barcode = typeof data.barcode === "string" ? data.barcode : "";

  if (fields.showShopName) add(shopName, "normal");
  if (fields.showProductName) add(name, full ? "large" : "normal");
  if (fields.showDescription) add(description, "normal");
  if (fields.showSize && productSize) add(`Size: ${productSize}`, "normal");
  if (fields.showColor && color) add(`Color: ${color}`, "normal");
  if (fields.showVariant) add(variantLabel, "normal");
  if (fields.showSku && sku) add(`SKU: ${sku}`, "normal");
  if (fields.showUnit && unit) add(`Unit: ${unit}`, "normal");
  if (fields.showPrice) add(priceLabel, "price");
  if (fields.showMrp && full) add(mrpLabel, "normal");
  if (fields.showBarcodeText) add(`Code: ${barcode}`, "normal");

  return {
    size,
    ...LABEL_SIZES[size],
    copies: clampCopies(copies),
    barcode,
    fields,
    branding: {
      shopName: data.branding?.shopName ?? null,
      brandName: data.branding?.brandName ?? null,
      logoUrl: data.branding?.logoUrl ?? null,
    },
    name: data.name ?? null,
    description: data.description ?? null,
    priceLabel: data.priceLabel ?? null,
    mrpLabel: data.mrpLabel ?? null,
    productSize: data.productSize ?? null,
    color: data.color ?? null,
    variantLabel: data.variantLabel ?? null,
    sku: data.sku ?? null,
    unit: data.unit ?? null,
    lines,
  };
}

/**
 * One document per printed label, each saying one copy: whoever expands or
 * counts again downstream gets the same labels, never copies × copies.
 */
export function expandLabelCopies(documents: readonly LabelDocument[]): LabelDocument[] {
  const expanded: LabelDocument[] = [];
  for (const document of documents) {
    const single = document.copies === 1 ? document : { ...document, copies: 1 };
    for (let copy = clampCopies(document.copies); copy > 0; copy -= 1) expanded.push(single);
  }
  return expanded;
}

const RUPEE_SIGN = /₹/g;

/** Label text as printable ASCII; the rupee sign, which label fonts lack, spelt "Rs.". */
export function labelSafeText(text: string | null | undefined, max = 40): string {
  return toPrintableAscii(String(text ?? "").replace(RUPEE_SIGN, "Rs."), max);
}

/** The printed width of `code` in dots at `module` dots per narrow bar. */
export function labelBarcodeWidthDots(code: string, module: number): number {
  const payload = shopBarcodePrintPayload(code);
  if (payload.format === "EAN13") return 95 * module;
  return code128WidthDots(payload.value.length, module);
}

/** Start, data, check and stop symbols of 11 modules, the stop's 2-module bar on top. */
export function code128WidthDots(length: number, module: number): number {
  return (11 * (Math.max(1, length) + 2) + 13) * module;
}
