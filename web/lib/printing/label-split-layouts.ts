// The three fixed wholesale label layouts (the carton grid, the narrow strip
// and the quantity-and-barcode strip), drawn at the document's own size.
// Positions are millimetres, turned into dots at the current density.

import { shopBarcodePrintPayload } from "@/lib/printing/barcode-values";
import { mmToDots } from "@/lib/printing/label-dots";
import {
  code128WidthDots,
  labelBarcodeWidthDots,
  labelSafeText,
  type LabelDocument,
  type WholesaleSplitText,
} from "@/lib/printing/label-document";
import { tsplBarcodeValue, tsplQuoted, zplCode128Data, zplFieldData } from "@/lib/printing/label-escapes";
import { wrapText } from "@/lib/printing/label-template-printer";

const SPLIT_TEXT_MAX = 100;

type Align = "L" | "C";

function blank(text: string | null | undefined): boolean {
  return typeof text !== "string" || text.trim() === "";
}

function showsCode(document: LabelDocument): boolean {
  return document.fields?.showBarcodeText !== false;
}

/* ZPL */

/** Lines of a ZPL field block, and its font height in dots: the usual floor for legibility, and the least a text may shrink to (the printer font's smallest). */
const ZPL_BLOCK_LINES = 3;
const ZPL_LEGIBLE_DOTS = 28;
const ZPL_SMALLEST_DOTS = 10;

/**
 * The font height a text is printed at: the wanted size (at least the legible
 * floor) when the text wraps into the block's lines, else the next smaller
 * size that does, so that a long price line on a narrow die shrinks rather
 * than runs out of its block.
 */
function zplFontThatFits(text: string, widthDots: number, wantedDots: number): number {
  for (let f = Math.max(ZPL_LEGIBLE_DOTS, wantedDots); f > ZPL_SMALLEST_DOTS; f -= 2) {
    if (wrapText(text, Math.floor(widthDots / Math.ceil(0.6 * f))).length <= ZPL_BLOCK_LINES) return f;
  }
  return ZPL_SMALLEST_DOTS;
}

function zplText(x: number, y: number, width: number, text: string | null | undefined, fontMm: number, align: Align): string[] {
  if (blank(text)) return [];
  const safe = labelSafeText(String(text).replace(/\^/g, ""), SPLIT_TEXT_MAX);
  const f = zplFontThatFits(safe, mmToDots(width), mmToDots(fontMm));
  return [`^FO${mmToDots(x)},${mmToDots(y)}^FB${mmToDots(width)},${ZPL_BLOCK_LINES},0,${align}^A0N,${f},${Math.round(0.92 * f)}${zplFieldData(safe)}^FS`];
}

function zplBarcode(value: string, x: number, y: number, width: number, height: number): string[] {
  const payload = shopBarcodePrintPayload(value);
  if (!payload.value) return [];
  const widthDots = mmToDots(width);
  let module = 1;
  for (let m = 8; m >= 1; m -= 1) {
    if (labelBarcodeWidthDots(payload.value, m) <= 0.98 * widthDots) {
      module = m;
      break;
    }
  }
  const left = mmToDots(x) + Math.floor((widthDots - labelBarcodeWidthDots(payload.value, module)) / 2);
  const origin = `^FO${left},${mmToDots(y)}^BY${module}`;
  return [
    payload.format === "EAN13"
      ? `${origin}^BEN,${mmToDots(height)},N,N^FD${payload.value}^FS`
      : `${origin}^BCN,${mmToDots(height)},N,N,N${zplCode128Data(payload.value)}^FS`,
  ];
}

function zplStrip(document: LabelDocument, text: WholesaleSplitText): string[] {
  const w = document.widthMm;
  const tall = document.heightMm >= 40;
  const code = shopBarcodePrintPayload(document.barcode).value;
  const fields: string[] = [];
  let y = tall ? 2 : 1.2;
  fields.push(...zplText(1, y, w - 2, text.companyLine, tall ? 5.5 : 3.2, "C"));
  y += tall ? 7 : 3.8;
  const barHeight = tall ? 18 : 5.5;
  fields.push(...zplBarcode(document.barcode, 4, y, w - 8, barHeight));
  if (document.fields?.showBarcodeText === true) {
    y += barHeight + (tall ? 2 : 1.2);
    fields.push(...zplText(1, y, w - 2, code, tall ? 5.5 : 3, "C"));
  }
  return fields;
}

function zplQtyBarcode(document: LabelDocument, text: WholesaleSplitText): string[] {
  const w = document.widthMm;
  const fields = zplBarcode(document.barcode, 4, 1, w - 8, 6.5);
  let y = 8.2;
  if (document.fields?.showBarcodeText === true) {
    fields.push(...zplText(1, y, w - 2, shopBarcodePrintPayload(document.barcode).value, 2.8, "C"));
    y += 3.2;
  }
  fields.push(...zplText(1, y, w - 2, text.qtyLine, 2.8, "C"));
  return fields;
}

function lineFontMm(document: LabelDocument, index: number): number {
  const fitted = document.labelLineFontsMm?.[index];
  return Math.max(5.5, typeof fitted === "number" && Number.isFinite(fitted) && fitted > 0 ? fitted : 6.5);
}

function productLines(text: WholesaleSplitText): string[] {
  return (text.leftLines ?? []).filter((line) => !blank(line)).slice(0, 3);
}

function gridScale(document: LabelDocument): number {
  return Math.min(document.widthMm / 100, document.heightMm / 50);
}

function zplGrid(document: LabelDocument, text: WholesaleSplitText): string[] {
  const w = document.widthMm;
  const h = document.heightMm;
  const k = gridScale(document);
  const fields = [
    `^FO${mmToDots(49.85 * k)},0^GB${mmToDots(0.35 * k)},${mmToDots(36 * k)},${mmToDots(0.35 * k)}^FS`,
    `^FO0,${mmToDots(36 * k)}^GB${mmToDots(w)},${mmToDots(h - 36 * k)},${mmToDots(0.3)}^FS`,
  ];
  let y = 1.2;
  if (!blank(text.partNumber)) fields.push(...zplText(1.5 * k, y * k, 47 * k, `Part No: ${text.partNumber}`, 4.8 * k, "L"));
  y += 5.5;
  productLines(text).forEach((line, index) => {
    const font = lineFontMm(document, index);
    fields.push(...zplText(1.5 * k, y * k, 47 * k, line, font * k, "L"));
    y += font + 1.2;
  });

  fields.push(...zplBarcode(document.barcode, 51 * k, 1.2 * k, 48 * k, 13 * k));
  const right = (top: number, value: string | null | undefined, font: number) =>
    fields.push(...zplText(51 * k, top * k, 48 * k, value, font * k, "C"));
  if (showsCode(document)) right(15.4, shopBarcodePrintPayload(document.barcode).value, 5.2);
  right(20.9, text.mrpMain, 4.5);
  right(25.9, text.mrpSub, 3.4);
  right(29.9, text.packMonthLine, 4.2);

  if (!blank(text.qtyLine) && blank(text.packByLine)) {
    fields.push(...zplText(2 * k, 39.5 * k, w - 4 * k, text.qtyLine, 5.8 * k, "C"));
  } else {
    fields.push(...zplText(2 * k, 39.5 * k, 48 * k, text.qtyLine, 5.5 * k, "C"));
    fields.push(...zplText(51 * k, 39.5 * k, 47 * k, text.packByLine, 4.5 * k, "C"));
  }
  return fields;
}

/** The ZPL fields of a wholesale split label; none without its wholesale text. */
export function zplSplitFields(document: LabelDocument): string[] {
  const text = document.wholesaleTarnwick;
  if (!text) return [];
  const layout = document.wholesaleTarnwickLayout ?? "split";
  if (layout === "strip") return zplStrip(document, text);
  if (layout === "qty_barcode_full") return zplQtyBarcode(document, text);
  return zplGrid(document, text);
}

/* TSPL: always Code 128, the printer's own font "0" scaled by multipliers. */

function tsplText(x: number, y: number, multiplier: number, text: string | null | undefined): string[] {
  if (blank(text)) return [];
  const printable = labelSafeText(String(text).replace(/"/g, ""), SPLIT_TEXT_MAX);
  return [`TEXT ${x},${y},"0",0,${multiplier},${multiplier},${tsplQuoted(printable)}`];
}

function tsplBarcode(x: number, y: number, height: number, narrow: number, wide: number, value: string): string[] {
  if (!value) return [];
  return [`BARCODE ${x},${y},"128",${height},0,0,${narrow},${wide},${tsplBarcodeValue(value)}`];
}

function tsplStrip(document: LabelDocument, text: WholesaleSplitText): string[] {
  const tall = document.heightMm >= 40;
  const code = shopBarcodePrintPayload(document.barcode).value;
  const fields: string[] = [];
  let y = tall ? 2 : 1.2;
  fields.push(...tsplText(mmToDots(2), mmToDots(y), tall ? 4 : 2, text.companyLine));
  y += tall ? 7 : 3.8;
  const barHeight = tall ? 18 : 5.5;
  const narrow = tall ? 3 : 2;
  fields.push(...tsplBarcode(mmToDots(4), mmToDots(y), mmToDots(barHeight), narrow, 2 * narrow, code));
  if (document.fields?.showBarcodeText === true) {
    y += barHeight + (tall ? 2 : 1.2);
    fields.push(...tsplText(mmToDots(2), mmToDots(y), tall ? 3 : 2, code));
  }
  return fields;
}

function tsplQtyBarcode(document: LabelDocument, text: WholesaleSplitText): string[] {
  const code = shopBarcodePrintPayload(document.barcode).value;
  const fields = tsplBarcode(mmToDots(4), mmToDots(1), mmToDots(6.5), 2, 4, code);
  let y = mmToDots(1) + mmToDots(8);
  if (document.fields?.showBarcodeText === true) {
    fields.push(...tsplText(mmToDots(2), y, 2, code));
    y += mmToDots(3.5);
  }
  fields.push(...tsplText(mmToDots(2), y, 2, text.qtyLine));
  return fields;
}

function tsplGrid(document: LabelDocument, text: WholesaleSplitText): string[] {
  const k = gridScale(document);
  const multiplier = (v: number) => Math.max(2, Math.round(v * k));
  const code = shopBarcodePrintPayload(document.barcode).value;
  const fields: string[] = [];
  let y = 1.2;
  if (!blank(text.partNumber)) fields.push(...tsplText(mmToDots(1.5 * k), mmToDots(y * k), multiplier(3), `Part No: ${text.partNumber}`));
  y += 5.5;
  for (const line of productLines(text)) {
    fields.push(...tsplText(mmToDots(1.5 * k), mmToDots(y * k), multiplier(4), line));
    y += 7.5;
  }

  if (code) {
    const boxDots = mmToDots(48 * k);
    let narrow = 1;
    for (let n = 10; n >= 1; n -= 1) {
      if (code128WidthDots(code.length, n) <= 0.98 * boxDots) {
        narrow = n;
        break;
      }
    }
    const width = code128WidthDots(code.length, narrow);
    const x = mmToDots(52 * k) + Math.floor(Math.max(0, boxDots - width) / 2);
    fields.push(...tsplBarcode(x, mmToDots(1.2 * k), mmToDots(13 * k), narrow, Math.max(narrow + 1, 2 * narrow), code));
  }
  const right = (top: number, value: string | null | undefined, m: number) =>
    fields.push(...tsplText(mmToDots(52 * k), mmToDots(top * k), multiplier(m), value));
  if (showsCode(document)) right(15.4, code, 3);
  right(20.9, text.mrpMain, 3);
  right(25.9, text.mrpSub, 2);
  right(29.9, text.packMonthLine, 2);
  fields.push(...tsplText(mmToDots(8 * k), mmToDots(39.5 * k), multiplier(4), text.qtyLine));
  return fields;
}

/** The TSPL fields of a wholesale split label; none without its wholesale text. */
export function tsplSplitFields(document: LabelDocument): string[] {
  const text = document.wholesaleTarnwick;
  if (!text) return [];
  const layout = document.wholesaleTarnwickLayout ?? "split";
  if (layout === "strip") return tsplStrip(document, text);
  if (layout === "qty_barcode_full") return tsplQtyBarcode(document, text);
  return tsplGrid(document, text);
}
