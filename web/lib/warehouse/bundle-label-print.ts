// Bundle labels on the label printer: each code becomes one carton label
// document (the organisation's template when its engine is on, else the
// fixed split or strip sticker), and the documents go to the print runtime
// in chunks of twenty, each awaited before the next, so a run of 500 serials
// is never one huge job the printer's buffer chokes on. The printer-language
// text comes only from the label encoders, which escape product names.
import { bindFromLines, buildBundleLabelLines, bundleMrpLine, type BundleLabelLines, splitProductTitleLines } from "@/lib/printing/bundle-label-lines";
import { buildLabelDocument, clampCopies, FULL_LABEL_FIELDS_DEFAULT, type LabelDocument, type LabelLine, type LabelSize } from "@/lib/printing/label-document";
import { printLabelDocuments, type PrintJobRunner } from "@/lib/printing/label-print-jobs";
import { productLineFontsMm } from "@/lib/printing/label-template-text";
import { resolveLabelTemplateSettings, templateForBundleMode } from "@/lib/printing/label-template-settings";
import { DEFAULT_PAPER_STOCK_ID } from "@/lib/printing/paper-stocks";
import type { LabelPrintSide, PrintResult } from "@/lib/printing/print-job";
import {
  bundleModeFor,
  cartonToggles,
  clampExtraMarginMm,
  defaultWholesaleLabelSettings,
  type LabelLayoutKind,
  normalizeWholesaleLabelSettings,
  stockSizeOverride,
  TARNWICK_PAPER_KIND,
  type WholesaleLabelFieldToggles,
  type WholesaleLabelSettings,
} from "@/lib/printing/wholesale-label-settings";

import { LABEL_PRINT_CHUNK } from "./bundles";

const LABEL_PRINT_TEXTS = {
  inclusiveTaxes: "(Inclusive All Taxes)",
  qty: (n: number) => `QTY : ${n} PCS`,
  packMonth: (month: string) => `PKG.MONTH : ${month}`,
  packBy: (code: string) => `PKG.BY : ${code}`,
  hsn: (code: string) => `HSN ${code}`,
  unitPcs: "pcs",
} as const;

/** What the label-fields call answers for one item, quantity and pack date. */
export interface BundleLabelFields {
  inventoryItemId: string;
  productName: string;
  partNumber: string | null;
  genericBarcode: string | null;
  mrpPaise: number | null;
  qtyPcs: number;
  packMonthLabel: string | null;
  packMonthMmYyyy: string | null;
  productTitleLines: string[];
  packerCode: string | null;
  hsnSac: string | null;
}

export type CartonLayout = "tarnwick_carton" | "compact" | "stacked";

export interface CartonStockChoice {
  stock: "carton" | "strip";
  dieWidthMm: number;
  dieHeightMm: number;
  sheetWidthMm: number;
  layout: LabelLayoutKind;
}

function nonBlank(value: string | null | undefined): boolean {
  return typeof value === "string" && value.trim() !== "";
}

/**
 * The sticker a label's lines need: the 100×50 carton for part and product
 * lines or price and month, else the 48×14 strip (the quantity-and-barcode
 * form when only the quantity is left to show).
 */
export function chooseCartonLabelStock(
  lines: BundleLabelLines,
  settings: Pick<WholesaleLabelSettings, "stockSize" | "extraMarginMm">,
  toggles: WholesaleLabelFieldToggles,
  options: { qtyBarcodeOption?: boolean } = {},
): CartonStockChoice {
  const margin = clampExtraMarginMm(settings.extraMarginMm);
  const qtyBarcode = (options.qtyBarcodeOption ?? true) && toggles.showQty && nonBlank(lines.qtyLine);
  const stripLayout: LabelLayoutKind = qtyBarcode ? "qty_barcode_full" : "strip";
  const carton: CartonStockChoice = { stock: "carton", dieWidthMm: 100, dieHeightMm: 50, sheetWidthMm: 100 + margin, layout: "split" };
  const strip = (heightMm: number, layout: LabelLayoutKind): CartonStockChoice => ({
    stock: "strip",
    dieWidthMm: 48,
    dieHeightMm: heightMm,
    sheetWidthMm: 48 + margin,
    layout,
  });
  const forced = stockSizeOverride({ stockSize: settings.stockSize });
  if (forced === "carton") return carton;
  if (forced === "strip") return strip(14, stripLayout);

  const left = (nonBlank(lines.partNumber) ? 1 : 0) + lines.leftLines.filter(nonBlank).length;
  const hasMrp = nonBlank(lines.mrpMain);
  const hasMonth = nonBlank(lines.packMonthLine);
  const meta = [hasMrp, nonBlank(lines.mrpSub), toggles.showQty && nonBlank(lines.qtyLine), hasMonth, nonBlank(lines.packByLine), nonBlank(lines.hsnLine)].filter(Boolean).length;
  if (left === 0 && meta === 0) return strip(nonBlank(lines.companyLine) ? 17 : 14, "strip");
  if (left === 0 && !hasMrp && !hasMonth) return strip(14, stripLayout);
  return carton;
}

export interface CartonLabelInput {
  code: string;
  fields: BundleLabelFields;
  /** The code's own quantity, where the run gives one per code. */
  qtyPcs?: number | null;
  copies: number;
  branding: { shopName: string | null; brandName: string | null; logoUrl: string | null };
  orgSettings: unknown;
  layout?: CartonLayout | string;
  printSettings?: Partial<WholesaleLabelSettings> | null;
}

function stackedLines(fields: BundleLabelFields, qty: number, toggles: WholesaleLabelFieldToggles): LabelLine[] {
  const lines: LabelLine[] = [];
  const add = (text: string | null | undefined, emphasis?: LabelLine["emphasis"]) => {
    if (!nonBlank(text)) return;
    lines.push(emphasis ? { kind: "text", text: (text as string).trim(), emphasis } : { kind: "text", text: (text as string).trim() });
  };
  if (toggles.showPartNumber) add(fields.partNumber, "large");
  if (toggles.showProductLines) {
    const titled = fields.productTitleLines.filter(nonBlank);
    if (titled.length > 0) titled.forEach((line) => add(line));
    else add(fields.productName);
  }
  if (toggles.showMrp) add(bundleMrpLine(fields.mrpPaise, qty), "price");
  if (toggles.showInclusiveTaxes) add(LABEL_PRINT_TEXTS.inclusiveTaxes);
  if (toggles.showQty) add(LABEL_PRINT_TEXTS.qty(Math.max(1, Math.floor(qty))), "large");
  if (toggles.showPackMonth && nonBlank(fields.packMonthMmYyyy)) add(LABEL_PRINT_TEXTS.packMonth(fields.packMonthMmYyyy as string));
  if (toggles.showPackedBy && nonBlank(fields.packerCode)) add(LABEL_PRINT_TEXTS.packBy(fields.packerCode as string));
  if (toggles.showHsn && nonBlank(fields.hsnSac)) add(LABEL_PRINT_TEXTS.hsn(fields.hsnSac as string));
  return lines;
}

/** One bundle's carton label document. */
export function buildCartonLabelDoc(input: CartonLabelInput): LabelDocument {
  const templateSettings = resolveLabelTemplateSettings(input.orgSettings);
  const engineOn = templateSettings.useLabelTemplateEngine;
  const device = normalizeWholesaleLabelSettings(input.printSettings ?? defaultWholesaleLabelSettings());
  // A saved template decides what prints; the device's field choices are for the fixed stickers only.
  const settings: WholesaleLabelSettings = engineOn
    ? { ...device, leftProductLines: defaultWholesaleLabelSettings().leftProductLines, carton: defaultWholesaleLabelSettings().carton }
    : device;
  const toggles = cartonToggles(settings);
  const qty = typeof input.qtyPcs === "number" && Number.isFinite(input.qtyPcs) && input.qtyPcs > 0 ? input.qtyPcs : input.fields.qtyPcs;
  const fields: BundleLabelFields = { ...input.fields, qtyPcs: qty };
  const copies = clampCopies(input.copies);
  const base = buildLabelDocument({
    data: { name: fields.productName, barcode: input.code, sku: fields.partNumber, unit: LABEL_PRINT_TEXTS.unitPcs, branding: input.branding },
    size: "full",
    copies,
  });
  const layout = input.layout ?? TARNWICK_PAPER_KIND;

  if (layout !== TARNWICK_PAPER_KIND && layout !== "compact") {
    return { ...base, lines: stackedLines(fields, qty, toggles), printSettings: settings };
  }

  const lines: BundleLabelLines = {
    ...buildBundleLabelLines(fields, toggles, settings.leftProductLines),
    companyLine: input.branding.shopName?.trim() || null,
  };
  const stock = chooseCartonLabelStock(lines, settings, toggles);
  const mode = bundleModeFor(settings.stockSize, stock.layout, templateSettings.slots.bundleMode);
  const template = templateForBundleMode(templateSettings, mode);
  const margin = clampExtraMarginMm(settings.extraMarginMm);
  const common: LabelDocument = {
    ...base,
    fields: { ...base.fields, showBarcodeText: toggles.showBarcodeText },
    wholesaleTarnwick: lines,
    wholesaleTarnwickLayout: stock.layout,
    wholesaleTarnwickContentWidthMm: stock.dieWidthMm,
    wholesaleTarnwickContentAlign: settings.contentAlign,
    printSettings: settings,
  };
  if (engineOn) {
    return {
      ...common,
      widthMm: template.widthMm + margin,
      heightMm: template.heightMm,
      template: "wholesale_barcode_template",
      labelTemplate: template,
      labelBind: bindFromLines(input.code, lines),
      labelLineFontsMm: productLineFontsMm(lines.leftLines),
      useBarcodeTemplateEngine: true,
    };
  }
  return {
    ...common,
    widthMm: stock.sheetWidthMm,
    heightMm: stock.dieHeightMm,
    template: "wholesale_tarnwick_split",
    labelLineFontsMm: productLineFontsMm(lines.leftLines),
    useBarcodeTemplateEngine: false,
  };
}

export interface PackagingPrintInput {
  codes: readonly string[];
  /** Per-code quantities, where a run mixes them. */
  qtyByCode?: Readonly<Record<string, number>> | null;
  copies: number;
  organizationName: string | null;
  branding: { shopName: string | null; brandName: string | null; logoUrl: string | null };
  orgSettings: unknown;
  fields: BundleLabelFields | null;
  titleByCode?: Readonly<Record<string, string>> | null;
  layout?: CartonLayout | string;
  printSettings?: Partial<WholesaleLabelSettings> | null;
  paperStockId?: string | null;
  side?: LabelPrintSide | null;
}

/** The documents of a run: carton labels with the fields, small shop labels without them. */
export function packagingLabelDocuments(input: PackagingPrintInput): { size: LabelSize; documents: LabelDocument[] } {
  if (input.fields) {
    const fields = input.fields;
    return {
      size: "full",
      documents: input.codes.map((code) =>
        buildCartonLabelDoc({
          code,
          fields,
          qtyPcs: input.qtyByCode?.[code] ?? null,
          copies: input.copies,
          branding: input.branding,
          orgSettings: input.orgSettings,
          layout: input.layout,
          printSettings: input.printSettings,
        }),
      ),
    };
  }
  return {
    size: "small",
    documents: input.codes.map((code) =>
      buildLabelDocument({
        data: {
          name: input.titleByCode?.[code] ?? code,
          barcode: code,
          branding: { shopName: input.organizationName, brandName: null, logoUrl: null },
          fields: { ...FULL_LABEL_FIELDS_DEFAULT, showShopName: true, showBarcodeText: true, showPrice: false, showMrp: false },
        },
        size: "small",
        copies: input.copies,
      }),
    ),
  };
}

/** Prints a run of bundle labels in chunks of twenty; a failed chunk throws and ends the run. Null for no codes. */
export async function printBundleLabels(input: PackagingPrintInput, run?: PrintJobRunner): Promise<PrintResult | null> {
  const { size, documents } = packagingLabelDocuments(input);
  const paperStockId = input.paperStockId ?? DEFAULT_PAPER_STOCK_ID;
  const side = input.side ?? "both";
  let last: PrintResult | null = null;
  for (let start = 0; start < documents.length; start += LABEL_PRINT_CHUNK) {
    last = await printLabelDocuments(documents.slice(start, start + LABEL_PRINT_CHUNK), size, input.orgSettings, paperStockId, side, run);
  }
  return last;
}

const MONTH_NAMES = ["JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"];

/**
 * The sticker's fields before the server's arrive: the part, the product
 * lines from the name and variant, the item's price and the pack month of the
 * form's date (today's when it is not a date).
 */
export function previewLabelFields(input: {
  inventoryItemId: string;
  productName: string;
  variantLabel?: string | null;
  partNumber?: string | null;
  genericCode?: string | null;
  sellPaise?: number | null;
  qtyPcs: number;
  packDate: string;
  today: string;
}): BundleLabelFields {
  const day = /^\d{4}-\d{2}-\d{2}$/.test(input.packDate) ? input.packDate : input.today;
  const [year = "", month = "01"] = day.split("-");
  const name = input.productName.trim().toUpperCase();
  const variant = (input.variantLabel ?? "").trim().toUpperCase();
  const words = variant && variant !== name ? [name, variant] : [name];
  const lines = splitProductTitleLines(words, "multi");
  return {
    inventoryItemId: input.inventoryItemId,
    productName: input.productName,
    partNumber: input.partNumber?.trim() || input.genericCode?.trim() || "—",
    genericBarcode: input.genericCode ?? null,
    mrpPaise: typeof input.sellPaise === "number" ? input.sellPaise : null,
    qtyPcs: input.qtyPcs,
    packMonthLabel: `${MONTH_NAMES[Number(month) - 1] ?? ""} ${year}`,
    packMonthMmYyyy: `${month}/${year}`,
    productTitleLines: lines.length > 0 ? lines : [name],
    packerCode: null,
    hsnSac: null,
  };
}
