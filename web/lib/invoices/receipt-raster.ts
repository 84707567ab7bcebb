// A bill as the bytes of a thermal receipt. Two ways to the picture: capture
// the preview the user sees (the paper then matches the screen), or draw the
// receipt document on a canvas with a fixed layout when no preview can be
// captured. Either picture is made one-bit and wrapped in ESC/POS commands.
import JsBarcode from "jsbarcode";
import QRCode from "qrcode";

import { shopBarcodePrintPayload } from "@/lib/printing/barcode-values";
import { captureElementToCanvas } from "@/lib/printing/element-capture";
import { encodeEscPosRaster, type ReceiptStreamSettings } from "@/lib/printing/escpos-stream";
import { markPrintStep } from "@/lib/printing/print-trace";
import { THERMAL_DPI, thermalSideMarginDots, thermalWidthDots, type PrintLayout } from "@/lib/printing/print-layout";
import {
  assertLayoutRasterInk,
  assertPreviewRasterInk,
  RECEIPT_THRESHOLD,
  bandHeightOf,
  oneBitReceiptImage,
  thresholdImage,
  type RasterImage,
} from "@/lib/printing/thermal-raster";

import type { ReceiptDocument, ReceiptLineItem, ReceiptTotalRow } from "./receipt-document";

const RASTER_TEXTS = {
  previewNoContext: "Could not rasterize invoice preview for thermal print.",
  layoutNoContext: "Could not draw thermal canvas.",
  layoutUnreadable: "Could not read thermal canvas.",
  imageLoadFailed: "Could not load image for thermal print.",
  qrTimedOut: "QR code generation timed out",
  duplicateCopy: "DUPLICATE COPY",
  gstin: (gstin: string) => `GSTIN ${gstin}`,
  billNumber: (label: string, number: string) => (label === "NO." ? `NO. ${number}` : `${label} ${number}`),
  againstBill: (number: string) => `Against bill #${number}`,
  item: "Item",
  qty: "Qty",
  rate: "Rate",
  amount: "Amount",
  hsn: (code: string) => `HSN ${code}`,
  replacementItems: "Returned items",
  replacementQty: "Returned qty",
  totalQty: "Total qty",
  cashReceived: "Cash received",
  irn: (irn: string) => `IRN ${irn}`,
  scanForBill: "Scan for bill reference",
  ellipsis: "…",
  fontFamily: "Arial, sans-serif",
  subtitleColour: "#444444",
  discountColour: "#166534",
} as const;

/** Where a receipt's stream settings come from: the receipt printer's part of the printer configuration. */
export interface ReceiptRasterPrinterConfig {
  receipt?: ReceiptStreamSettings | null;
}

// ---------------------------------------------------------------------------
// From the preview

export interface RasterFromPreviewInput {
  element: HTMLElement;
  thermalPaper: unknown;
  printerConfig?: ReceiptRasterPrinterConfig | null;
}

/** The on-screen (or off-screen mounted) bill preview as an ESC/POS raster stream. */
export async function rasterFromPreview({
  element,
  thermalPaper,
  printerConfig,
}: RasterFromPreviewInput): Promise<Uint8Array> {
  const width = thermalWidthDots(thermalPaper);
  const side = thermalSideMarginDots(thermalPaper);
  // The capture draws the preview as the screen lays it out: the page's print
  // styles (paper variables, the printing class) would change nothing in it,
  // and setting them restyled the whole page twice for every receipt.
  const capture = await captureElementToCanvas(element, THERMAL_DPI, { skipClone: true });
  const drawable = Math.max(1, width - 2 * side);
  const scale = drawable / Math.max(1, capture.width);
  const height = Math.max(1, Math.round(capture.height * scale));
  // Whole 8-dot bands: the rows under the capture stay untouched canvas, which prints as paper.
  const bands = bandHeightOf(height);
  const surface = newSurface(width, bands, RASTER_TEXTS.previewNoContext);
  surface.context.imageSmoothingEnabled = false;
  surface.context.drawImage(capture, side, 0, drawable, height);
  const picture = readPixels(surface, width, bands, RASTER_TEXTS.previewNoContext);
  const oneBit = oneBitReceiptImage(picture, RECEIPT_THRESHOLD, { inPlace: true });
  assertPreviewRasterInk(oneBit);
  const bytes = encodeEscPosRaster(oneBit, width, thermalPaper, printerConfig?.receipt ?? {});
  markPrintStep("raster");
  return bytes;
}

// ---------------------------------------------------------------------------
// Canvases

type Context2D = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;
type Canvas = HTMLCanvasElement | OffscreenCanvas;

interface Surface {
  canvas: Canvas;
  context: Context2D;
}

/**
 * A blank canvas, off-screen where the browser has one. It is left
 * transparent rather than painted white: the threshold prints a transparent
 * pixel as paper, so the picture comes out the same, and painting a tall
 * receipt white cost more than drawing everything on it.
 */
function newSurface(width: number, height: number, noContextText: string): Surface {
  const canvas: Canvas =
    typeof OffscreenCanvas === "function" ? new OffscreenCanvas(width, height) : Object.assign(document.createElement("canvas"), { width, height });
  // Every receipt canvas is read back once drawn: keep its pixels in memory rather than on the GPU.
  const context = canvas.getContext("2d", { willReadFrequently: true }) as Context2D | null;
  if (!context) throw new Error(noContextText);
  return { canvas, context };
}

function readPixels(surface: Surface, width: number, height: number, failureText: string): RasterImage {
  try {
    return surface.context.getImageData(0, 0, width, height);
  } catch {
    throw new Error(failureText);
  }
}

function withTimeout<T>(work: Promise<T>, ms: number, text: string): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(text)), ms);
    work.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (error: unknown) => {
        clearTimeout(timer);
        reject(error instanceof Error ? error : new Error(String(error)));
      },
    );
  });
}

// ---------------------------------------------------------------------------
// Codes, cached per value for the life of the page

const QR_TIME_LIMIT_MS = 1_200;
const LOGO_TIME_LIMIT_MS = 2_000;
const QR_MARGIN_MODULES = 1;

const qrCache = new Map<string, Promise<Canvas>>();
const barcodeCache = new Map<string, Promise<Canvas>>();

/**
 * A QR code `size` dots square, black on white with a one-module margin, each
 * module a whole number of dots so no edge is left grey for the threshold to
 * guess at.
 */
function drawQrCode(text: string, size: number): Canvas {
  const qr = QRCode.create(text, { errorCorrectionLevel: "M" });
  const count = qr.modules.size;
  const module = Math.max(1, Math.floor(size / (count + 2 * QR_MARGIN_MODULES)));
  const surface = newSurface(size, size, RASTER_TEXTS.layoutNoContext);
  const offset = Math.floor((size - module * count) / 2);
  surface.context.fillStyle = "#000000";
  for (let row = 0; row < count; row += 1) {
    for (let col = 0; col < count; col += 1) {
      if (qr.modules.get(row, col)) surface.context.fillRect(offset + col * module, offset + row * module, module, module);
    }
  }
  return surface.canvas;
}

function qrImage(text: string, size: number): Promise<Canvas> {
  const key = `${size}:${text}`;
  let cached = qrCache.get(key);
  if (!cached) {
    cached = withTimeout(Promise.resolve().then(() => drawQrCode(text, size)), QR_TIME_LIMIT_MS, RASTER_TEXTS.qrTimedOut);
    cached.catch(() => qrCache.delete(key));
    qrCache.set(key, cached);
  }
  return cached;
}

/**
 * Bars a whole number of dots wide: a 2.4-dot bar lands on the head as 2 or 3
 * dots with grey edges that the threshold turns black, fattening every bar
 * until the code no longer scans. Wide heads get the wider bars.
 */
function barWidthFor(widthDots: number): number {
  return widthDots <= 400 ? 2 : 3;
}

/** The bill barcode with its digits: EAN-13 for a valid 13-digit code, else Code 128 (also when EAN-13 fails). */
function drawBillBarcode(value: string, heightPx: number, barWidth: number): Canvas {
  const payload = shopBarcodePrintPayload(value);
  const canvas = document.createElement("canvas");
  const options = { displayValue: true, height: heightPx, margin: 2, fontSize: 10, width: barWidth };
  try {
    JsBarcode(canvas, payload.value, { ...options, format: payload.format });
  } catch {
    JsBarcode(canvas, payload.value, { ...options, format: "CODE128" });
  }
  return canvas;
}

function barcodeImage(value: string, heightPx: number, barWidth: number): Promise<Canvas> {
  const key = `${heightPx}:${barWidth}:${value}`;
  let cached = barcodeCache.get(key);
  if (!cached) {
    cached = Promise.resolve().then(() => drawBillBarcode(value, heightPx, barWidth));
    cached.catch(() => barcodeCache.delete(key));
    barcodeCache.set(key, cached);
  }
  return cached;
}

function dotsOfMm(mm: number, dpi: number): number {
  return Math.round((mm / 25.4) * dpi);
}

function upiQrDots(sizePx: number, dpi: number): number {
  return Math.max(48, Math.round((sizePx * dpi) / 96));
}

/**
 * Makes the document's payment QR and bill barcode ahead of printing, at the
 * sizes the layout draws them on `thermalPaper`, so printing does not wait.
 */
export async function preloadReceiptImages(document: ReceiptDocument, thermalPaper: unknown = document.layout.paper): Promise<void> {
  const dpi = document.layout.dpi || THERMAL_DPI;
  const work: Promise<unknown>[] = [];
  if (document.upiQr?.uri) work.push(qrImage(document.upiQr.uri, upiQrDots(document.upiQr.sizePx, dpi)));
  if (document.barcode?.value) {
    work.push(barcodeImage(document.barcode.value, document.barcode.heightPx, barWidthFor(thermalWidthDots(thermalPaper))));
  }
  await Promise.allSettled(work);
}

function loadLogo(url: string): Promise<HTMLImageElement> {
  return withTimeout(
    new Promise<HTMLImageElement>((resolve, reject) => {
      const image = new Image();
      image.crossOrigin = "anonymous";
      image.onload = () => resolve(image);
      image.onerror = () => reject(new Error(RASTER_TEXTS.imageLoadFailed));
      image.src = url;
    }),
    LOGO_TIME_LIMIT_MS,
    RASTER_TEXTS.imageLoadFailed,
  );
}

// ---------------------------------------------------------------------------
// From the layout

interface TextSizes {
  title: number;
  emphasis: number;
  small: number;
  item: number;
}

const COMPACT_SIZES: TextSizes = { title: 15, emphasis: 12, small: 10, item: 11 };
const SHEET_SIZES: TextSizes = { title: 16, emphasis: 13, small: 11, item: 12 };

const COLUMN_SHARES = { name: 0.4, qty: 0.14, rate: 0.23, amount: 0.23 } as const;
/** Space kept between two number columns. */
const COLUMN_GAP = 4;

interface ItemColumns {
  qtyX: number;
  rateX: number;
  /** Widest text of each number column: on a 58 mm roll wide amounts are narrowed rather than drawn over the rate. */
  qtyWidth: number;
  rateWidth: number;
  amountWidth: number;
}

function itemColumns(painter: ReceiptPainter): ItemColumns {
  const share = (value: number) => painter.contentWidth * value;
  return {
    qtyX: painter.left + share(COLUMN_SHARES.name + COLUMN_SHARES.qty),
    rateX: painter.left + share(COLUMN_SHARES.name + COLUMN_SHARES.qty + COLUMN_SHARES.rate),
    qtyWidth: share(COLUMN_SHARES.qty) - COLUMN_GAP,
    rateWidth: share(COLUMN_SHARES.rate) - COLUMN_GAP,
    amountWidth: share(COLUMN_SHARES.amount) - COLUMN_GAP,
  };
}
const ROW_VALUE_SHARE = 0.65;
const LOGO_MAX_HEIGHT_MM = 12;
const LOGO_THRESHOLD = 240;
const IRN_QR_MM = 24;

interface TextStyle {
  size: number;
  bold?: boolean;
  colour?: string;
}

type DrawStep = (context: Context2D) => void;

/**
 * Lays a receipt out top to bottom, recording the drawing; the canvas is made
 * once the height is known, exactly as tall as the picture read from it, and
 * the drawing replayed on it. (A canvas guessed tall enough cost more to
 * allocate than everything drawn on it, and growing one means copying it.)
 */
class ReceiptPainter {
  /** Text is measured here, in the font the drawing will use. */
  private readonly measurer: Context2D;
  private readonly steps: DrawStep[] = [];
  y: number;
  readonly left: number;
  readonly right: number;
  readonly contentWidth: number;

  constructor(
    readonly width: number,
    readonly layout: PrintLayout,
  ) {
    this.measurer = newSurface(1, 1, RASTER_TEXTS.layoutNoContext).context;
    this.y = this.dots(layout.marginMm);
    const padding = this.dots(layout.marginMm + layout.safeInsetMm);
    this.left = padding;
    this.right = width - padding;
    this.contentWidth = Math.max(1, this.right - this.left);
  }

  private draw(step: DrawStep): void {
    this.steps.push(step);
  }

  dots(mm: number): number {
    return dotsOfMm(mm, this.layout.dpi);
  }

  private use({ size, bold, colour }: TextStyle): number {
    const font = `${bold ? "bold " : ""}${size}px ${RASTER_TEXTS.fontFamily}`;
    const fill = colour ?? "#000000";
    this.measurer.font = font;
    this.draw((context) => {
      context.font = font;
      context.fillStyle = fill;
      context.textBaseline = "top";
    });
    return Math.round(1.35 * size);
  }

  private measure(text: string): number {
    return this.measurer.measureText(text).width;
  }

  private text(text: string, x: number, y: number, align: CanvasTextAlign, maxWidth?: number): void {
    this.draw((context) => {
      context.textAlign = align;
      if (maxWidth === undefined) context.fillText(text, x, y);
      else context.fillText(text, x, y, maxWidth);
    });
  }

  gap(mm: number): void {
    this.y += this.dots(mm);
  }

  rule(thickness: number): void {
    const { left, y, contentWidth } = this;
    this.draw((context) => {
      context.fillStyle = "#000000";
      context.fillRect(left, y, contentWidth, thickness);
    });
    this.y += thickness + 3;
  }

  centred(text: string, style: TextStyle): void {
    const lineHeight = this.use(style);
    this.text(text, this.left + this.contentWidth / 2, this.y, "center", this.contentWidth);
    this.y += lineHeight;
  }

  leftLine(text: string, style: TextStyle, indent = 0): void {
    const lineHeight = this.use(style);
    this.text(text, this.left + indent, this.y, "left", this.contentWidth - indent);
    this.y += lineHeight;
  }

  /** Greedy word wrap within `width`; a word wider than the width stands on its own line. */
  wrap(text: string, style: TextStyle, width: number = this.contentWidth): string[] {
    this.use(style);
    const lines: string[] = [];
    for (const paragraph of text.split(/\r?\n/)) {
      let line = "";
      for (const word of paragraph.split(/\s+/).filter(Boolean)) {
        const candidate = line ? `${line} ${word}` : word;
        if (line && this.measure(candidate) > width) {
          lines.push(line);
          line = word;
        } else {
          line = candidate;
        }
      }
      if (line) lines.push(line);
    }
    return lines;
  }

  paragraph(text: string, style: TextStyle): void {
    for (const line of this.wrap(text, style)) this.leftLine(line, style);
  }

  /** The longest prefix of `text` that fits `width` with "…" after it, found by halving. */
  private fit(text: string, width: number): string {
    if (this.measure(text) <= width) return text;
    let low = 0;
    let high = text.length;
    while (low < high) {
      const mid = Math.ceil((low + high) / 2);
      if (this.measure(text.slice(0, mid) + RASTER_TEXTS.ellipsis) <= width) low = mid;
      else high = mid - 1;
    }
    return text.slice(0, low) + RASTER_TEXTS.ellipsis;
  }

  row(label: string, value: string, style: TextStyle): void {
    const lineHeight = this.use(style);
    const shown = this.fit(value, this.contentWidth * ROW_VALUE_SHARE);
    const labelWidth = Math.max(1, this.contentWidth - this.measure(shown) - 4);
    this.text(label, this.left, this.y, "left", labelWidth);
    this.text(shown, this.right, this.y, "right");
    this.y += lineHeight;
  }

  textAt(text: string, x: number, align: CanvasTextAlign, style: TextStyle, y: number = this.y, maxWidth?: number): void {
    this.use(style);
    this.text(text, x, y, align, maxWidth === undefined ? undefined : Math.max(1, maxWidth));
  }

  /** Draws `image` centred at `width` x `height` and advances past it. */
  image(image: CanvasImageSource, width: number, height: number, advance: number): { x: number; y: number } {
    const x = Math.round(this.left + (this.contentWidth - width) / 2);
    const y = this.y;
    this.draw((context) => {
      context.imageSmoothingEnabled = false;
      context.drawImage(image, x, y, width, height);
    });
    this.y += advance;
    return { x, y };
  }

  /** Thresholds one area of the canvas at `level` in place (a logo's soft edges). */
  thresholdArea(x: number, y: number, width: number, height: number, level: number): void {
    if (width < 1 || height < 1) return;
    this.draw((context) => {
      const area = context.getImageData(x, y, width, height);
      const oneBit = thresholdImage(area, level);
      area.data.set(oneBit.data);
      context.putImageData(area, x, y);
    });
  }

  /** The picture from the top to the pen plus the bottom margin. */
  read(): RasterImage {
    // Whole 8-dot bands: the rows below the margin are untouched canvas, which prints as paper.
    const height = bandHeightOf(Math.max(1, Math.ceil(this.y + this.dots(this.layout.marginMm))));
    const surface = newSurface(this.width, height, RASTER_TEXTS.layoutNoContext);
    for (const step of this.steps) step(surface.context);
    return readPixels(surface, this.width, height, RASTER_TEXTS.layoutUnreadable);
  }
}

export interface RasterFromLayoutInput {
  document: ReceiptDocument;
  thermalPaper: unknown;
  printerConfig?: ReceiptRasterPrinterConfig | null;
}

async function drawLogo(painter: ReceiptPainter, url: string): Promise<void> {
  try {
    const logo = await loadLogo(url);
    const maxHeight = painter.dots(LOGO_MAX_HEIGHT_MM);
    const scale = Math.min(1, painter.contentWidth / logo.naturalWidth, maxHeight / logo.naturalHeight);
    const width = Math.max(1, Math.round(logo.naturalWidth * scale));
    const height = Math.max(1, Math.round(logo.naturalHeight * scale));
    const at = painter.image(logo, width, height, height + 6);
    painter.thresholdArea(at.x, at.y, width, height, LOGO_THRESHOLD);
  } catch {
    // A shop's logo is decoration: a receipt without it still prints.
  }
}

function drawItems(painter: ReceiptPainter, items: readonly ReceiptLineItem[], sizes: TextSizes): void {
  const nameWidth = painter.contentWidth * COLUMN_SHARES.name - 4;
  const columns = itemColumns(painter);
  const itemStyle: TextStyle = { size: sizes.item };
  for (const item of items) {
    const top = painter.y;
    const nameLines = painter.wrap(item.name, itemStyle, nameWidth);
    for (const line of nameLines.length > 0 ? nameLines : [""]) painter.leftLine(line, itemStyle);
    const notes: Array<[string, string | undefined]> = [];
    if (item.subtitle) notes.push([item.subtitle, RASTER_TEXTS.subtitleColour]);
    if (item.hsnSac) notes.push([RASTER_TEXTS.hsn(item.hsnSac), undefined]);
    if (item.discountHint) notes.push([item.discountHint, RASTER_TEXTS.discountColour]);
    for (const [text, colour] of notes) {
      for (const line of painter.wrap(text, { size: sizes.small }, nameWidth - 2)) painter.leftLine(line, { size: sizes.small, colour }, 2);
    }
    const nameBottom = painter.y;
    painter.textAt(item.qty, columns.qtyX, "right", itemStyle, top, columns.qtyWidth);
    painter.textAt(item.rate, columns.rateX, "right", itemStyle, top, columns.rateWidth);
    painter.textAt(item.amount, painter.right, "right", itemStyle, top, columns.amountWidth);
    painter.y = Math.max(nameBottom, top + Math.round(1.35 * sizes.item));
  }
}

function drawTotals(painter: ReceiptPainter, rows: readonly ReceiptTotalRow[], sizes: TextSizes): void {
  for (const row of rows) {
    painter.row(row.label, row.value, row.bold ? { size: sizes.emphasis, bold: true } : { size: sizes.item });
  }
}

/** The receipt document drawn with the fixed thermal layout, as an ESC/POS raster stream. */
export async function rasterFromLayout({ document: doc, thermalPaper, printerConfig }: RasterFromLayoutInput): Promise<Uint8Array> {
  const width = thermalWidthDots(thermalPaper);
  const layout = doc.layout;
  const dpi = layout.dpi || THERMAL_DPI;
  const sizes = layout.compact ? COMPACT_SIZES : SHEET_SIZES;
  const painter = new ReceiptPainter(width, { ...layout, dpi });
  const small: TextStyle = { size: sizes.small };
  const emphasis: TextStyle = { size: sizes.emphasis };

  const upiSize = doc.upiQr?.uri ? upiQrDots(doc.upiQr.sizePx, dpi) : 0;
  const irnSize = painter.dots(IRN_QR_MM);
  // Codes are made while the header draws; the layout waits for them only where they go.
  const upiImage = doc.upiQr?.uri ? qrImage(doc.upiQr.uri, upiSize) : null;
  const irnImage = doc.irnQr?.value ? qrImage(doc.irnQr.value, irnSize) : null;
  const billBarcode = doc.barcode?.value ? barcodeImage(doc.barcode.value, doc.barcode.heightPx, barWidthFor(width)) : null;
  for (const pending of [upiImage, irnImage, billBarcode]) pending?.catch(() => undefined);

  if (doc.showLogo && doc.logoUrl) await drawLogo(painter, doc.logoUrl);
  if (doc.displayName) painter.centred(doc.displayName, { size: sizes.title, bold: true });
  if (doc.documentTitle) painter.centred(doc.documentTitle, small);
  if (doc.duplicateCopy) painter.centred(RASTER_TEXTS.duplicateCopy, { ...small, bold: true });
  if (doc.gstin) painter.centred(RASTER_TEXTS.gstin(doc.gstin), small);
  if (doc.address) painter.paragraph(doc.address, small);
  if (doc.contactLine) painter.centred(doc.contactLine, small);
  if (doc.headerBillNumber) {
    painter.centred(RASTER_TEXTS.billNumber(doc.documentNumberLabel, doc.headerBillNumber), { ...emphasis, bold: true });
  }
  if (doc.originalBillNumber) painter.centred(RASTER_TEXTS.againstBill(doc.originalBillNumber), small);

  painter.gap(2);
  painter.rule(1);
  for (const row of doc.metaRows) painter.row(row.label, row.value, emphasis);

  painter.gap(2);
  painter.rule(2);
  const head: TextStyle = { size: sizes.item, bold: true };
  const columns = itemColumns(painter);
  painter.textAt(RASTER_TEXTS.qty, columns.qtyX, "right", head, painter.y, columns.qtyWidth);
  painter.textAt(RASTER_TEXTS.rate, columns.rateX, "right", head, painter.y, columns.rateWidth);
  painter.textAt(RASTER_TEXTS.amount, painter.right, "right", head, painter.y, columns.amountWidth);
  painter.leftLine(RASTER_TEXTS.item, head);
  painter.rule(1);
  drawItems(painter, doc.lineItems, sizes);
  painter.rule(1);

  if (doc.replacementItems.length > 0) {
    painter.gap(2);
    painter.leftLine(RASTER_TEXTS.replacementItems, { ...emphasis, bold: true });
    drawItems(painter, doc.replacementItems, sizes);
    if (doc.replacementTotalQty) painter.row(RASTER_TEXTS.replacementQty, doc.replacementTotalQty, { size: sizes.item });
  }
  if (doc.itemQtyLabel) painter.row(RASTER_TEXTS.totalQty, doc.itemQtyLabel, { size: sizes.item });

  painter.gap(2);
  painter.rule(1);
  drawTotals(painter, doc.returnBlock ?? doc.totals, sizes);

  if (doc.cashTender) {
    painter.gap(1);
    painter.row(RASTER_TEXTS.cashReceived, doc.cashTender.received, { size: sizes.item });
    // The document's own label: "Balance due" when the cash fell short, not "Change".
    painter.row(doc.cashTender.changeLabel, doc.cashTender.change, { size: sizes.item });
  }
  if (doc.termsText) {
    painter.gap(2);
    painter.paragraph(doc.termsText, small);
  }
  if (doc.upiQr && upiImage) {
    painter.gap(2);
    painter.image(await upiImage, upiSize, upiSize, upiSize + 4);
    if (doc.upiQr.label) painter.centred(doc.upiQr.label, small);
  }
  if (doc.irnQr && irnImage) {
    painter.gap(2);
    painter.image(await irnImage, irnSize, irnSize, irnSize + 4);
    if (doc.irnQr.irn) painter.centred(RASTER_TEXTS.irn(doc.irnQr.irn), small);
  }
  if (doc.barcode && billBarcode) {
    painter.gap(2);
    const image = await billBarcode;
    const scale = Math.min(1, painter.contentWidth / Math.max(1, image.width));
    const barcodeWidth = Math.max(1, Math.floor(image.width * scale));
    const barcodeHeight = Math.max(1, Math.round(image.height * scale));
    painter.image(image, barcodeWidth, barcodeHeight, barcodeHeight + 6);
    painter.centred(doc.barcode.value, small);
    if (doc.barcode.displayNumber) painter.centred(doc.barcode.displayNumber, small);
    painter.centred(RASTER_TEXTS.scanForBill, small);
  }
  if (doc.footerText) {
    painter.gap(2);
    painter.paragraph(doc.footerText, small);
    painter.gap(4);
  }

  const oneBit = oneBitReceiptImage(painter.read(), RECEIPT_THRESHOLD, { inPlace: true });
  assertLayoutRasterInk(oneBit);
  return encodeEscPosRaster(oneBit, width, thermalPaper, printerConfig?.receipt ?? {});
}
