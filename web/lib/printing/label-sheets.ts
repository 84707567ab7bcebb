// Label sheets for the browser: complete HTML pages that print each label at
// its physical size, one row per page, with no headers, footers or scaling.
// Plain two-across sheets of shop labels, batch sheets, and wholesale sheets
// placed on a paper stock as the printer languages place them.
import { saveOrShareFile } from "@/lib/shell/save-file";

import { drawBarcode, templateBarcodeSvg } from "./barcode-svg";
import { shopBarcodePrintPayload } from "./barcode-values";
import { bindFromLines, type BundleLabelLines } from "./bundle-label-lines";
import { markBarcodeSvgInk } from "./code-svg";
import { buildLabelDocument, clampCopies, expandLabelCopies, type LabelDocument, LABEL_SIZES, type LabelSize, type ShopLabelData } from "./label-document";
import { fitBundleLabel, TARNWICK_GRID_CSS, tarnwickBarcodeSvg, tarnwickGridLabelHtml } from "./label-grid-html";
import { escapeHtml } from "./html-text";
import { type LabelBind, labelBindOf, type LabelTemplate, labelTemplateSchema } from "./label-template-model";
import { LABEL_TEMPLATE_CSS, renderTemplateHtml, wrapTemplateLabelHtml } from "./label-template-html";
import { migrateLabelTemplate, resolveLabelTemplate } from "./label-template-settings";
import { lineFontsByField, productLineFontsMm } from "./label-template-text";
import { LABEL_COLUMN_GAP_MM, labelPaperWidthMm, paperStockById, paperStockScale } from "./paper-stocks";
import type { LabelPrintSide } from "./print-job";
import { cartonToggles } from "./wholesale-label-settings";

const SHEET_TEXTS = {
  singleTitle: (name: string, n: number) => `${name} labels x${n}`,
  batchTitle: (n: number) => `Barcode labels x${n}`,
  labels: (n: number) => `${n} label${n === 1 ? "" : "s"}`,
  items: (m: number) => `${m} item${m === 1 ? "" : "s"}`,
  singleHint: (labels: string) => `${labels} · 2 per row on a continuous sticker roll. Choose the label printer, turn off headers and footers.`,
  batchHint: (labels: string, items: string) => `${labels} across ${items} · 2 per row on a continuous sticker roll.`,
  wholesaleHint: (labels: string, layout: string, w: number, h: number, stockHint: string) =>
    `${labels} · ${layout}. Paper/custom size ${w}×${h} mm, scale 100%, margins none, turn off browser headers and footers. ${stockHint}`,
  onePerPage: (w: number, h: number) => `1 label per page · ${w}×${h} mm`,
  twoPerRow: (w: number, h: number, pw: number, ph: number) => `2 per row · each ${w}×${h} mm on a ${pw}×${ph} mm roll`,
  untitled: "\u200b",
  defaultFileName: "label",
} as const;

const PX_PER_MM = 96 / 25.4;
const SHEET_POLICY = "default-src 'none'; style-src 'unsafe-inline'; img-src data: blob: https: http:";
const SMALL_BARCODE_PX = 28;
const FULL_BARCODE_PX = 48;
const SVG_NS = "http://www.w3.org/2000/svg";

/** One drawing per distinct code and size within a sheet: copies of a label share their barcode. */
function memo<Args extends unknown[]>(draw: (...args: Args) => string): (...args: Args) => string {
  const drawn = new Map<string, string>();
  return (...args: Args) => {
    const key = JSON.stringify(args);
    let svg = drawn.get(key);
    if (svg === undefined) {
      svg = draw(...args);
      drawn.set(key, svg);
    }
    return svg;
  };
}

interface SheetDrawers {
  template: typeof templateBarcodeSvg;
  direct: typeof directBarcodeSvg;
  grid: typeof tarnwickBarcodeSvg;
  templates: WeakMap<object, LabelTemplate | null>;
}

function sheetDrawers(): SheetDrawers {
  return { template: memo(templateBarcodeSvg), direct: memo(directBarcodeSvg), grid: memo(tarnwickBarcodeSvg), templates: new WeakMap() };
}

export interface LabelBatchItem {
  data: ShopLabelData;
  copies: number;
}

/** The sum of the copies, each 1..500. */
export function totalLabelCopies(items: ReadonlyArray<{ copies?: unknown }>): number {
  return items.reduce((sum, item) => sum + clampCopies(item.copies), 0);
}

// Only addresses that load an image: a logo URL can never become script or a stylesheet.
function safeImageUrl(url: string | null | undefined): string | null {
  const value = (url ?? "").trim();
  return /^(https?:\/\/|blob:|data:image\/(png|jpeg|gif|webp);)/i.test(value) ? value : null;
}

/** A barcode drawn directly by the generator (EAN-13 or Code 128, else Code 128); "" when nothing could be drawn. */
function directBarcodeSvg(code: string, options: { module: number; heightPx: number; text: boolean }): string {
  if (typeof document === "undefined") return "";
  const { format, value } = shopBarcodePrintPayload(code);
  if (!value) return "";
  const svg = document.createElementNS(SVG_NS, "svg");
  const drawn = drawBarcode(svg, value, {
    format,
    width: options.module,
    height: options.heightPx,
    margin: 1,
    displayValue: options.text,
    fontSize: options.heightPx > 30 ? 10 : 8,
  });
  if (!drawn) return "";
  markBarcodeSvgInk(svg);
  svg.setAttribute("style", "display:block;max-width:100%;height:auto;margin:0 auto");
  return svg.outerHTML;
}

function shopBarcodeHtml(document: LabelDocument, heightPx: number, withText: boolean, draw: SheetDrawers): string {
  const svg =
    draw.template(document.barcode, {
      widthMm: withText ? 46 : 48,
      heightMm: Math.max(4, heightPx / PX_PER_MM),
      minModuleWidth: Math.max(1.05, 1.35),
      maxModuleWidth: 3.05,
      widthFillRatio: 0.9,
      barHeightRatio: 0.88,
      quietZoneMm: 0.35,
    }) || draw.direct(document.barcode, { module: 1.35, heightPx, text: true });
  return svg ? `<div class="label-barcode">${svg}</div>` : "";
}

const DETAIL_PREFIXES = ["Size:", "Color:", "SKU:", "Unit:"];

function smallLabelBody(document: LabelDocument, draw: SheetDrawers): string {
  const first = document.lines[0]?.text;
  const paragraphs = document.lines.map((line) => {
    let kind = "product";
    if (line.emphasis === "price") kind = "price";
    else if (DETAIL_PREFIXES.some((prefix) => line.text.startsWith(prefix))) kind = "detail";
    else if (line.text.startsWith("Code:")) kind = "code";
    else if (line.text === first) kind = "shop";
    return `<p class="l-${kind}">${escapeHtml(line.text)}</p>`;
  });
  return paragraphs.join("") + shopBarcodeHtml(document, SMALL_BARCODE_PX, document.fields.showBarcodeText, draw);
}

function fullLabelBody(document: LabelDocument, draw: SheetDrawers): string {
  const { fields } = document;
  const parts: string[] = [];
  const logo = fields.showLogo ? safeImageUrl(document.branding.logoUrl) : null;
  const shop = fields.showShopName ? document.branding.shopName : null;
  if (logo || shop) {
    parts.push(
      `<div class="l-header">${logo ? `<img class="l-logo" alt="" src="${escapeHtml(logo)}">` : ""}${shop ? `<p class="l-shop">${escapeHtml(shop)}</p>` : ""}</div>`,
    );
  }
  if (fields.showProductName && document.name) parts.push(`<p class="l-name">${escapeHtml(document.name)}</p>`);
  if (fields.showDescription && document.description?.trim()) parts.push(`<p class="l-description">${escapeHtml(document.description.trim())}</p>`);
  const details = [
    fields.showSize && document.productSize ? `Size: ${document.productSize}` : null,
    fields.showColor && document.color ? `Color: ${document.color}` : null,
    fields.showVariant && document.variantLabel ? document.variantLabel : null,
    fields.showSku && document.sku ? `SKU: ${document.sku}` : null,
    fields.showUnit && document.unit ? `Unit: ${document.unit}` : null,
    fields.showBarcodeText && document.barcode ? `Code: ${document.barcode}` : null,
  ].filter((detail): detail is string => detail !== null);
  if (details.length > 0) parts.push(`<ul class="l-details">${details.map((detail) => `<li>${escapeHtml(detail)}</li>`).join("")}</ul>`);
  parts.push(shopBarcodeHtml(document, FULL_BARCODE_PX, document.fields.showBarcodeText, draw));
  if (fields.showMrp && document.mrpLabel) parts.push(`<p class="l-mrp"><s>MRP ${escapeHtml(document.mrpLabel)}</s></p>`);
  if (fields.showPrice && document.priceLabel) parts.push(`<p class="l-price">${escapeHtml(document.priceLabel)}</p>`);
  return parts.join("");
}

function shopLabelBody(document: LabelDocument, draw: SheetDrawers): string {
  return document.size === "full" ? fullLabelBody(document, draw) : smallLabelBody(document, draw);
}

const SHOP_LABEL_CSS = `
.label{box-sizing:border-box;overflow:hidden;background:#fff;color:#000;font-family:Arial,Helvetica,sans-serif;padding:1mm 1.5mm;display:flex;flex-direction:column;align-items:center;text-align:center}
.label p{margin:0;max-width:100%}
.l-shop{font-size:2.6mm;font-weight:700}
.l-product,.l-name{font-size:2.8mm;font-weight:700;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
.l-name{font-size:3.6mm}
.l-detail,.l-details{font-size:2.2mm;color:#555}
.l-details{list-style:none;margin:0;padding:0}
.l-code{font-size:2.2mm;font-family:"Courier New",monospace}
.l-price{font-weight:800;font-size:3.4mm}
.size-full .l-price{font-size:6mm}
.l-mrp{font-size:2.6mm}
.l-header{display:flex;align-items:center;gap:1.5mm;justify-content:center}
.l-logo{max-height:8mm;max-width:20mm}
.label-barcode{width:100%;margin-top:0.5mm}
`;

interface PageOptions {
  title: string;
  hint: string;
  pageWidthMm: number;
  pageHeightMm: number;
  css: string;
  body: string;
  /** A preview: no hint, no margins, drawn at this zoom. */
  previewZoom?: number;
}

/** A whole page: each ".row" prints as one page of the paper size; the hint shows on screen only. */
function sheetPage(options: PageOptions): string {
  return (
    `<!doctype html><html><head><meta charset="utf-8">` +
    // A downloaded sheet may be opened straight in a browser: no script runs in it, whatever its text.
    `<meta http-equiv="Content-Security-Policy" content="${SHEET_POLICY}">` +
    `<title>${escapeHtml(options.title)}</title><style>` +
    `@page{size:${options.pageWidthMm}mm ${options.pageHeightMm}mm;margin:0}` +
    `html,body{margin:0;padding:0}` +
    `*{-webkit-print-color-adjust:exact;print-color-adjust:exact}` +
    `.sheet{display:flex;flex-direction:column;align-items:center;gap:4mm;padding:6mm 0}` +
    `.row{position:relative;display:flex;gap:${LABEL_COLUMN_GAP_MM}mm;width:${options.pageWidthMm}mm;height:${options.pageHeightMm}mm;overflow:hidden;break-inside:avoid}` +
    `.slot-empty{visibility:hidden}` +
    `.print-hint{font:13px Arial,Helvetica,sans-serif;color:#374151;text-align:center;margin:12px auto 0;max-width:640px}` +
    `@media screen{body{background:#e5e7eb}.label,.cell{outline:1px dashed #9ca3af}}` +
    `@media print{.print-hint{display:none}.sheet{display:block;padding:0}.row{break-after:page;page-break-after:always}.row:last-child{break-after:auto;page-break-after:auto}}` +
    options.css +
    (options.previewZoom === undefined
      ? ""
      : `body{background:#fff;overflow:hidden}.sheet{display:block;padding:0;zoom:${options.previewZoom}}.row{margin:0}`) +
    `</style></head><body>${options.previewZoom === undefined ? `<p class="print-hint">${escapeHtml(options.hint)}</p>` : ""}` +
    `<div class="sheet">${options.body}</div></body></html>`
  );
}

function plainSheet(size: LabelSize, documents: LabelDocument[], title: string, hint: string): string {
  const { widthMm, heightMm } = LABEL_SIZES[size];
  const draw = sheetDrawers();
  const labels = expandLabelCopies(documents).map(
    (document) => `<div class="label size-${size}" style="width:${widthMm}mm;height:${heightMm}mm">${shopLabelBody(document, draw)}</div>`,
  );
  const rows: string[] = [];
  for (let index = 0; index < labels.length; index += 2) {
    const second = labels[index + 1] ?? `<div class="label slot-empty" style="width:${widthMm}mm;height:${heightMm}mm"></div>`;
    rows.push(`<div class="row">${labels[index]}${second}</div>`);
  }
  return sheetPage({ title, hint, pageWidthMm: labelPaperWidthMm(widthMm), pageHeightMm: heightMm, css: SHOP_LABEL_CSS, body: rows.join("") });
}

/** One item's labels, two across. */
export function labelSheetHtml(size: LabelSize, data: ShopLabelData, copies: number): string {
  const document = buildLabelDocument({ data, size, copies });
  return shopLabelSheetHtml(size, document);
}

/** The sheet of a built label document (as the print runtime holds it). */
export function shopLabelSheetHtml(size: LabelSize, document: LabelDocument): string {
  const n = clampCopies(document.copies);
  return plainSheet(size, [document], SHEET_TEXTS.singleTitle(document.name ?? "", n), SHEET_TEXTS.singleHint(SHEET_TEXTS.labels(n)));
}

export function labelBatchSheetHtml(size: LabelSize, items: readonly LabelBatchItem[]): string {
  return shopLabelBatchSheetHtml(
    size,
    items.map((item) => buildLabelDocument({ data: item.data, size, copies: item.copies })),
  );
}

/** The batch sheet of built label documents. */
export function shopLabelBatchSheetHtml(size: LabelSize, documents: readonly LabelDocument[]): string {
  const n = totalLabelCopies(documents);
  return plainSheet(
    size,
    [...documents],
    SHEET_TEXTS.batchTitle(n),
    SHEET_TEXTS.batchHint(SHEET_TEXTS.labels(n), SHEET_TEXTS.items(documents.length)),
  );
}

/** The download's name: "Blue Shirt (XL)", small, 3 -> "Blue-Shirt-XL-small-3.html". */
export function labelSheetFileName(name: string | null | undefined, size: LabelSize, copies: number): string {
  const base =
    (name ?? "")
      .replace(/[^\p{L}\p{N}_\s-]/gu, "")
      .trim()
      .replace(/\s+/g, "-")
      .slice(0, 40) || SHEET_TEXTS.defaultFileName;
  return `${base}-${size}-${clampCopies(copies)}.html`;
}

export function downloadLabelSheetHtml(size: LabelSize, data: ShopLabelData, copies: number) {
  const html = labelSheetHtml(size, data, copies);
  return saveOrShareFile(new Blob([html], { type: "text/html;charset=utf-8" }), labelSheetFileName(data.name, size, copies));
}

// Wholesale sheets ---------------------------------------------------------

function readDocumentTemplate(source: unknown): LabelTemplate | null {
  const parsed = labelTemplateSchema.safeParse(source);
  if (parsed.success) return migrateLabelTemplate(parsed.data);
  const id = (source as { id?: unknown } | null | undefined)?.id;
  return typeof id === "string" && id.trim() ? resolveLabelTemplate(undefined, id) : null;
}

// Copies of a label share one template object: it is read and repaired once per sheet.
function documentTemplate(document: LabelDocument, draw: SheetDrawers): LabelTemplate | null {
  const source = document.labelTemplate;
  if (!source || typeof source !== "object") return null;
  if (!draw.templates.has(source)) draw.templates.set(source, readDocumentTemplate(source));
  return draw.templates.get(source) ?? null;
}

function documentBind(document: LabelDocument, lines: Partial<BundleLabelLines>): LabelBind {
  return document.labelBind ? labelBindOf(document.labelBind) : bindFromLines(document.barcode, lines);
}

function onlyBarcode(lines: Partial<BundleLabelLines>): boolean {
  return (
    !lines.partNumber &&
    (lines.leftLines ?? []).length === 0 &&
    !lines.mrpMain &&
    !lines.mrpSub &&
    !lines.qtyLine &&
    !lines.packMonthLine &&
    !lines.packByLine &&
    !lines.hsnLine &&
    !lines.supplierLine
  );
}

function wholesaleContent(document: LabelDocument, widthMm: number, heightMm: number, draw: SheetDrawers): string {
  const lines = document.wholesaleTarnwick as Partial<BundleLabelLines>;
  const toggles = cartonToggles((document.printSettings ?? null) as { carton?: Record<string, boolean> } | null);
  const template = document.useBarcodeTemplateEngine !== false ? documentTemplate(document, draw) : null;
  if (template) {
    const bind = documentBind(document, lines);
    const fonts = document.labelLineFontsMm?.length ? document.labelLineFontsMm : productLineFontsMm(lines.leftLines ?? []);
    return wrapTemplateLabelHtml(renderTemplateHtml(template, bind, lines, lineFontsByField(fonts), draw.template), template.widthMm, template.heightMm);
  }
  const code = escapeHtml(document.barcode);
  if (document.wholesaleTarnwickLayout === "qty_barcode_full") {
    return (
      `<div class="ws-strip">${lines.qtyLine ? `<p class="ws-qty">${escapeHtml(lines.qtyLine)}</p>` : ""}` +
      `${draw.direct(document.barcode, { module: 1.05, heightPx: 10, text: false })}<p class="ws-code">${code}</p></div>`
    );
  }
  if (document.wholesaleTarnwickLayout === "strip" || onlyBarcode(lines)) {
    const company = lines.companyLine?.trim();
    return (
      `<div class="ws-strip">${company ? `<p class="ws-company">${escapeHtml(company)}</p>` : ""}` +
      `${draw.direct(document.barcode, { module: 1.05, heightPx: company ? 20 : 28, text: false })}` +
      `${company && toggles.showBarcodeText ? `<p class="ws-code">${code}</p>` : ""}</div>`
    );
  }
  return tarnwickGridLabelHtml(document.barcode, lines, widthMm, heightMm, draw.grid(document.barcode));
}

function isWholesaleDocument(document: LabelDocument): boolean {
  return (document.template === "wholesale_barcode_template" || document.template === "wholesale_tarnwick_split") && !!document.wholesaleTarnwick;
}

function labelCell(document: LabelDocument, column: 0 | 1, stock: ReturnType<typeof paperStockById>, draw: SheetDrawers): string {
  const fallback = LABEL_SIZES[document.size] ?? LABEL_SIZES.small;
  const widthMm = document.widthMm > 0 ? document.widthMm : fallback.widthMm;
  const heightMm = document.heightMm > 0 ? document.heightMm : fallback.heightMm;
  const scale = paperStockScale(widthMm, heightMm, stock.dieWidthMm, stock.dieHeightMm);
  const left = column * (stock.dieWidthMm + stock.gapMm);
  const xInset = stock.columns === 1 ? Math.max(0, (stock.dieWidthMm - widthMm * scale) / 2) : 0;
  const yInset = Math.max(0, (stock.dieHeightMm - heightMm * scale) / 2);
  let content: string;
  if (isWholesaleDocument(document)) {
    const lines = document.wholesaleTarnwick as Partial<BundleLabelLines>;
    const contentWidth = document.wholesaleTarnwickContentWidthMm && document.wholesaleTarnwickContentWidthMm > 0 ? document.wholesaleTarnwickContentWidthMm : widthMm;
    const justify = document.wholesaleTarnwickContentAlign === "right" ? "flex-end" : "flex-start";
    const fit = fitBundleLabel(contentWidth, heightMm, lines, cartonToggles((document.printSettings ?? null) as { carton?: Record<string, boolean> } | null).showBarcodeText);
    content =
      `<div class="ws-label" style="width:${widthMm}mm;height:${heightMm}mm;justify-content:${justify}">` +
      `<div class="ws-content" style="width:${contentWidth}mm;height:${heightMm}mm;--tw-scale:${fit}">${wholesaleContent(document, contentWidth, heightMm, draw)}</div></div>`;
  } else {
    content = `<div class="label size-${document.size}" style="width:${widthMm}mm;height:${heightMm}mm">${shopLabelBody(document, draw)}</div>`;
  }
  return (
    // The zoom sits on an inner box: zoom also scales an element's own offsets.
    `<div class="cell" data-column="${column}" style="left:${left}mm;top:0;width:${stock.dieWidthMm}mm;height:${stock.dieHeightMm}mm">` +
    `<div class="die-pos" style="left:${xInset}mm;top:${yInset}mm"><div class="die-fit" style="--fit:${scale};width:${widthMm}mm;height:${heightMm}mm">${content}</div></div></div>`
  );
}

const WHOLESALE_CSS = `
.row{display:block}
.cell{position:absolute;box-sizing:border-box;overflow:hidden}
.die-pos{position:absolute}
.die-fit{zoom:var(--fit)}
@supports not (zoom:1){.die-fit{zoom:normal;transform:scale(var(--fit));transform-origin:top left}}
.ws-label{display:flex;overflow:hidden;background:#fff}
.ws-content{flex:none;overflow:hidden}
.ws-strip{display:flex;flex-direction:column;align-items:center;justify-content:center;height:100%;font-family:Arial,Helvetica,sans-serif;text-align:center}
.ws-strip p{margin:0;font-weight:800;font-size:2.8mm;line-height:1.1}
.ws-strip svg{max-width:100%;height:auto}
`;

function wholesaleRows(documents: readonly LabelDocument[], paperStockId: string | null | undefined, side: LabelPrintSide): string[] {
  const stock = paperStockById(paperStockId);
  const draw = sheetDrawers();
  const labels = expandLabelCopies([...documents]);
  const rows: string[] = [];
  const row = (cells: string) => rows.push(`<div class="row">${cells}</div>`);
  for (let index = 0; index < labels.length; index += 1) {
    const label = labels[index] as LabelDocument;
    if (stock.columns === 1 || side === "left") row(labelCell(label, 0, stock, draw));
    else if (side === "right") row(labelCell(label, 1, stock, draw));
    else {
      const next = labels[index + 1] ?? label;
      row(labelCell(label, 0, stock, draw) + labelCell(next, 1, stock, draw));
      index += 1;
    }
  }
  return rows;
}

const WHOLESALE_SHEET_CSS = SHOP_LABEL_CSS + LABEL_TEMPLATE_CSS + TARNWICK_GRID_CSS + WHOLESALE_CSS;

/** Wholesale (or any) labels placed on the dies of a paper stock, one feed per page. */
export function wholesaleLabelSheetHtml(
  size: LabelSize,
  documents: readonly LabelDocument[],
  paperStockId?: string | null,
  side: LabelPrintSide = "both",
): string {
  const stock = paperStockById(paperStockId);
  const rows = wholesaleRows(documents, paperStockId, side);
  const n = expandLabelCopies([...documents]).length;
  const layout =
    stock.columns === 1
      ? SHEET_TEXTS.onePerPage(stock.dieWidthMm, stock.dieHeightMm)
      : SHEET_TEXTS.twoPerRow(stock.dieWidthMm, stock.dieHeightMm, stock.paperWidthMm, stock.paperHeightMm);
  void size;
  return sheetPage({
    title: SHEET_TEXTS.untitled,
    hint: SHEET_TEXTS.wholesaleHint(SHEET_TEXTS.labels(n), layout, stock.paperWidthMm, stock.paperHeightMm, stock.hint),
    pageWidthMm: stock.paperWidthMm,
    pageHeightMm: stock.paperHeightMm,
    css: WHOLESALE_SHEET_CSS,
    body: rows.join(""),
  });
}

/**
 * One label as it sits on its paper, the whole paper width drawn at `zoom`
 * (the caller fits it to its frame), with no print advice around it.
 */
export function wholesaleLabelPreviewHtml(document: LabelDocument, paperStockId: string | null | undefined, zoom: number): string {
  const stock = paperStockById(paperStockId);
  const [first = ""] = wholesaleRows([{ ...document, copies: 1 }], paperStockId, "both");
  return sheetPage({
    title: SHEET_TEXTS.untitled,
    hint: "",
    pageWidthMm: stock.paperWidthMm,
    pageHeightMm: stock.paperHeightMm,
    css: WHOLESALE_SHEET_CSS,
    body: first,
    previewZoom: zoom > 0 && Number.isFinite(zoom) ? zoom : 1,
  });
}

/** The paper a preview draws, in millimetres. */
export function wholesalePreviewPaperMm(paperStockId: string | null | undefined): { widthMm: number; heightMm: number } {
  const stock = paperStockById(paperStockId);
  return { widthMm: stock.paperWidthMm, heightMm: stock.paperHeightMm };
}
