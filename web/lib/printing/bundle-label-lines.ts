// The text of a wholesale label: the part number, up to three product lines,
// the M.R.P and tax lines, quantity, pack month and packer, and the 14-field
// bind that label templates draw from.
import { numberOrNull, recordText } from "@/lib/money/loose-numbers";

import type { WholesaleSplitText } from "./label-document";
import { emptyLabelBind, LABEL_BIND_FIELDS, type LabelBind, type LabelBindField } from "./label-template-model";
import { lineFontsByField, type LineFontsMm, productLineFontsMm } from "./label-template-text";
import { cartonToggles, type WholesaleLabelFieldToggles, type WholesaleLabelSettings } from "./wholesale-label-settings";

/** The lines built here are what a wholesale label document carries as its text. */
export type BundleLabelLines = WholesaleSplitText;

export interface BundleLabelFields {
  partNumber?: string | null;
  productName?: string | null;
  productTitleLines?: readonly string[] | null;
  mrpPaise?: number | null;
  qtyPcs?: number | null;
  packMonthMmYyyy?: string | null;
  packerCode?: string | null;
  hsnSac?: string | null;
}

export type ProductLineMode = "single" | "multi";

const BUNDLE_TEXTS = {
  noMrp: "M.R.P = —/- EACH",
  mrpEach: (each: string) => `M.R.P = ₹${each}/-\u00a0EACH`,
  mrpBox: (box: string) => ` · BOX ₹${box}/-`,
  mrpSub: "(Including All Taxes)",
  qty: (n: number) => (n === 1 ? "QTY : 1 PC" : `QTY : ${n} PCS`),
  packMonth: (month: string) => `PKG. MONTH : ${month}`,
  packBy: (code: string) => `PACKED BY : ${code}`,
  hsn: (code: string) => `HSN ${code}`,
} as const;

const COLOURS = new Set(["BLACK", "WHITE", "GREY", "GRAY", "RED", "BLUE", "GREEN", "YELLOW", "ORANGE", "BROWN", "SILVER", "GOLD", "CHROME"]);

/** Rupees from paise with at most two decimals; whole amounts without any. */
export function formatMrpRupees(paise: number): string {
  const whole = Math.round(paise);
  return whole % 100 === 0 ? String(whole / 100) : (whole / 100).toFixed(2);
}

function pieces(qty: unknown): number {
  const value = numberOrNull(qty);
  return value === null ? 1 : Math.max(1, Math.floor(value));
}

export function bundleMrpLine(mrpPaise: unknown, qty: unknown = 1): string {
  const paise = numberOrNull(mrpPaise);
  if (paise === null || paise <= 0) return BUNDLE_TEXTS.noMrp;
  const n = pieces(qty);
  const each = BUNDLE_TEXTS.mrpEach(formatMrpRupees(paise));
  return n === 1 ? each : each + BUNDLE_TEXTS.mrpBox(formatMrpRupees(Math.round(paise) * n));
}

const MONTH_FORMAT = new Intl.DateTimeFormat("en-GB", { timeZone: "Asia/Kolkata", month: "2-digit", year: "numeric" });

/** "MM/YYYY" of the date in the organisation's zone; "" for what is not a date. */
export function packMonthLabel(date: Date | string | number): string {
  const value = date instanceof Date ? date : new Date(date);
  if (Number.isNaN(value.getTime())) return "";
  const parts = MONTH_FORMAT.formatToParts(value);
  const month = parts.find((part) => part.type === "month")?.value ?? "";
  const year = parts.find((part) => part.type === "year")?.value ?? "";
  return `${month}/${year}`;
}

function cleanWords(words: readonly unknown[]): string[] {
  return words.map((word) => recordText(word).trim().toUpperCase()).filter((word) => word !== "");
}

/** Up to three product lines from the title's words, keeping a trailing colour on a line of its own. */
export function splitProductTitleLines(words: readonly unknown[], mode: ProductLineMode = "multi"): string[] {
  const cleaned = cleanWords(words);
  if (cleaned.length === 0) return [];
  if (mode === "single") return [cleaned.join(" ")];
  let colour = "";
  let rest = cleaned;
  if (cleaned.length > 1 && COLOURS.has(cleaned[cleaned.length - 1] as string)) {
    colour = cleaned[cleaned.length - 1] as string;
    rest = cleaned.slice(0, -1);
  }
  const tokens = rest.join(" ").split(/\s+/).filter(Boolean);
  if (tokens.length === 0) return colour ? [colour] : [];

  const twister = tokens.indexOf("TWISTER", 1);
  if (twister > 0) {
    const before = tokens.slice(0, twister);
    const after = tokens.slice(twister + 1).join(" ");
    if (before.length >= 3) {
      return [before.slice(0, 2).join(" "), before.slice(2).join(" "), `TWISTER ${colour || after}`.trim()];
    }
    return [before.join(" "), "TWISTER", colour || after].filter((line) => line !== "");
  }
  if (tokens.length <= 3) {
    if (colour) return [...tokens.slice(0, 2), colour];
    return tokens;
  }
  if (colour) {
    const half = Math.ceil(tokens.length / 2);
    return [tokens.slice(0, half).join(" "), tokens.slice(half).join(" "), colour];
  }
  const third = Math.ceil(tokens.length / 3);
  return [tokens.slice(0, third).join(" "), tokens.slice(third, 2 * third).join(" "), tokens.slice(2 * third).join(" ")]
    .filter((line) => line !== "")
    .slice(0, 3);
}

function productLines(fields: BundleLabelFields, mode: ProductLineMode): string[] {
  const titled = cleanWords(fields.productTitleLines ?? []);
  const name = recordText(fields.productName).trim().toUpperCase();
  const words = titled.length > 0 ? titled : name ? [name] : [];
  if (words.length === 0) return [];
  if (mode === "single") return [words.join(" ")];
  if (words.length <= 3) return words;
  return splitProductTitleLines(words, "multi").slice(0, 3);
}

export function buildBundleLabelLines(
  fields: BundleLabelFields,
  toggles: WholesaleLabelFieldToggles,
  mode: ProductLineMode = "single",
): BundleLabelLines {
  const packer = recordText(fields.packerCode).trim();
  const hsn = recordText(fields.hsnSac).trim();
  return {
    partNumber: toggles.showPartNumber ? recordText(fields.partNumber).trim() : "",
    leftLines: toggles.showProductLines ? productLines(fields, mode) : [],
    mrpMain: toggles.showMrp ? bundleMrpLine(fields.mrpPaise, fields.qtyPcs) : null,
    mrpSub: toggles.showInclusiveTaxes ? BUNDLE_TEXTS.mrpSub : null,
    qtyLine: toggles.showQty ? BUNDLE_TEXTS.qty(pieces(fields.qtyPcs)) : "",
    packMonthLine: toggles.showPackMonth ? BUNDLE_TEXTS.packMonth(recordText(fields.packMonthMmYyyy).trim()) : "",
    packByLine: toggles.showPackedBy && packer ? BUNDLE_TEXTS.packBy(packer) : null,
    supplierLine: null,
    hsnLine: toggles.showHsn && hsn ? BUNDLE_TEXTS.hsn(hsn) : null,
  };
}

function trimmed(value: unknown): string {
  return recordText(value).trim();
}

export function bindFromLines(barcode: unknown, lines: Partial<BundleLabelLines> | null | undefined): LabelBind {
  const bind = emptyLabelBind();
  const left = lines?.leftLines ?? [];
  bind.barcode = trimmed(barcode);
  bind.partNumber = trimmed(lines?.partNumber);
  bind.partNumberCaption = bind.partNumber;
  bind.productLine1 = trimmed(left[0]);
  bind.productLine2 = trimmed(left[1]);
  bind.productLine3 = trimmed(left[2]);
  bind.mrpMain = trimmed(lines?.mrpMain);
  bind.mrpSub = trimmed(lines?.mrpSub);
  bind.qtyLine = trimmed(lines?.qtyLine);
  bind.packMonthLine = trimmed(lines?.packMonthLine);
  bind.packByLine = trimmed(lines?.packByLine);
  bind.supplierLine = trimmed(lines?.supplierLine);
  bind.hsnLine = trimmed(lines?.hsnLine);
  bind.companyLine = trimmed(lines?.companyLine);
  return bind;
}

export function poolTemplateBind(document: { barcode?: unknown; wholesaleTarnwick?: { companyLine?: string | null } | null }): LabelBind {
  const bind = emptyLabelBind();
  bind.barcode = trimmed(document.barcode);
  bind.companyLine = trimmed(document.wholesaleTarnwick?.companyLine);
  return bind;
}

export function bindValue(bind: Partial<LabelBind> | null | undefined, field: LabelBindField): string {
  return LABEL_BIND_FIELDS.includes(field) ? (bind?.[field] ?? "") : "";
}

/** What a wholesale label document carries for its template. */
export interface TemplateBindSource {
  barcode?: unknown;
  bundleFields?: BundleLabelFields | null;
  wholesaleTarnwick?: Partial<BundleLabelLines> | null;
  printSettings?: Partial<WholesaleLabelSettings> | null;
}

export interface TemplateBindResult {
  bind: LabelBind;
  lines: BundleLabelLines;
  lineFontsMm: LineFontsMm;
}

/**
 * The bind of a wholesale label: lines built from the document's fields under
 * its print settings, or the document's own lines when it carries no fields.
 */
export function buildTemplateBind(document: TemplateBindSource): TemplateBindResult {
  const settings = document.printSettings ?? {};
  const toggles = cartonToggles(settings);
  const mode: ProductLineMode = settings.leftProductLines === "single" ? "single" : "multi";
  const lines: BundleLabelLines = document.bundleFields
    ? buildBundleLabelLines(document.bundleFields, toggles, mode)
    : {
        partNumber: trimmed(document.wholesaleTarnwick?.partNumber),
        leftLines: [...(document.wholesaleTarnwick?.leftLines ?? [])].slice(0, 3),
        mrpMain: document.wholesaleTarnwick?.mrpMain ?? null,
        mrpSub: document.wholesaleTarnwick?.mrpSub ?? null,
        qtyLine: trimmed(document.wholesaleTarnwick?.qtyLine),
        packMonthLine: trimmed(document.wholesaleTarnwick?.packMonthLine),
        packByLine: document.wholesaleTarnwick?.packByLine ?? null,
        supplierLine: document.wholesaleTarnwick?.supplierLine ?? null,
        hsnLine: document.wholesaleTarnwick?.hsnLine ?? null,
        companyLine: document.wholesaleTarnwick?.companyLine ?? null,
      };
  return { bind: bindFromLines(document.barcode, lines), lines, lineFontsMm: lineFontsByField(productLineFontsMm(lines.leftLines)) };
}
