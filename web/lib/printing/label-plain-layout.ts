// The plain shop label in dots: text lines from the top, the barcode below
// them, shrunk until everything fits the label's height. ZPL and TSPL draw the
// same geometry, so a label looks alike whichever language the printer speaks.

import { shopBarcodePrintPayload, type BarcodeFormat } from "@/lib/printing/barcode-values";
import { mmToDots } from "@/lib/printing/label-dots";
import {
  labelBarcodeWidthDots,
  labelSafeText,
  type LabelDocument,
  type LabelLineEmphasis,
} from "@/lib/printing/label-document";
import { tsplBarcodeValue, tsplQuoted, zplCode128Data, zplFieldData } from "@/lib/printing/label-escapes";

const TEXT_TOP = 8;
const SIDE_MARGIN = 8;
const MODULE = 2;

interface PlainTextLine {
  y: number;
  text: string;
  emphasis: LabelLineEmphasis;
}

interface PlainBarcode {
  format: BarcodeFormat;
  value: string;
  x: number;
  y: number;
  height: number;
}

export interface PlainLabelLayout {
  full: boolean;
  widthDots: number;
  heightDots: number;
  lines: PlainTextLine[];
  barcode: PlainBarcode | null;
}

function lineHeight(emphasis: LabelLineEmphasis, full: boolean): number {
  if (emphasis === "large") return 24;
  if (emphasis === "price") return full ? 30 : 24;
  return full ? 24 : 20;
}

/** Centred in `total`, kept 8 dots from either edge unless centring cannot allow it. */
export function centredX(total: number, width: number): number {
  return Math.max(SIDE_MARGIN, Math.min(Math.max(SIDE_MARGIN, total - SIDE_MARGIN - width), Math.floor((total - width) / 2)));
}

export function plainLabelLayout(document: LabelDocument): PlainLabelLayout {
  const full = document.size === "full";
  const widthDots = mmToDots(document.widthMm);
  const heightDots = mmToDots(document.heightMm);
  const lines: PlainTextLine[] = [];
  let y = TEXT_TOP;
  for (const line of document.lines) {
    const emphasis = line.emphasis ?? "normal";
    lines.push({ y, text: line.text, emphasis });
    y += lineHeight(emphasis, full);
  }
  const textEnd = y;

  const payload = shopBarcodePrintPayload(document.barcode);
  if (!payload.value) return { full, widthDots, heightDots, lines, barcode: null };

  const bottomMargin = mmToDots(2);
  const reserve = full ? 18 : 16;
  const minBar = mmToDots(full ? 10 : 7);
  const minGap = mmToDots(0.5);
  let bar = mmToDots(full ? 14 : 11);
  let gap = mmToDots(full ? 2 : 1.5);
  const fits = () => textEnd + gap + bar + reserve + bottomMargin <= heightDots;
  while (!fits() && bar > minBar) bar -= 2;
  while (!fits() && gap > minGap) gap -= 2;

  let barcodeY = textEnd + gap;
  const lowest = heightDots - bottomMargin - reserve - bar;
  if (barcodeY > lowest) barcodeY = Math.max(textEnd + minGap, lowest);

  const width = labelBarcodeWidthDots(payload.value, MODULE);
  return {
    full,
    widthDots,
    heightDots,
    lines,
    barcode: { format: payload.format, value: payload.value, x: centredX(widthDots, width), y: barcodeY, height: bar },
  };
}

function zplTextHeight(emphasis: LabelLineEmphasis, full: boolean): number {
  if (emphasis === "price") return full ? 28 : 22;
  if (emphasis === "large") return full ? 22 : 18;
  return full ? 18 : 16;
}

/** The ZPL fields of a plain label whose left edge is `offset` dots in. */
export function zplPlainFields(document: LabelDocument, offset: number): string[] {
  const layout = plainLabelLayout(document);
  const blockWidth = Math.max(40, layout.widthDots - 20);
  const fields = layout.lines.map((line) => {
    const h = zplTextHeight(line.emphasis, layout.full);
    const data = zplFieldData(labelSafeText(line.text, 40));
    return `^FO${10 + offset},${line.y}^FB${blockWidth},1,0,C,0^A0N,${h},${h}${data}^FS`;
  });
  const barcode = layout.barcode;
  if (barcode) {
    const origin = `^FO${barcode.x + offset},${barcode.y}^BY${MODULE}`;
    fields.push(
      barcode.format === "EAN13"
        ? `${origin}^BEN,${barcode.height},Y,N^FD${barcode.value}^FS`
        : `${origin}^BCN,${barcode.height},Y,N,N${zplCode128Data(barcode.value)}^FS`,
    );
  }
  return fields;
}

const TSPL_FONTS: Readonly<Record<LabelLineEmphasis, { font: string; charWidth: number; max: number }>> = {
  price: { font: "4", charWidth: 14, max: 12 },
  large: { font: "3", charWidth: 10, max: 28 },
  normal: { font: "2", charWidth: 8, max: 28 },
};

/**
 * The price font holds 12 characters; a longer price ("Rate   Rs.450 /-")
 * cut there would print "Rate   Rs..." with no amount, so it steps down to
 * the large font, where the whole line fits.
 */
function tsplLineStyle(emphasis: LabelLineEmphasis, text: string): { font: string; charWidth: number; max: number } {
  const style = TSPL_FONTS[emphasis];
  if (emphasis !== "price" || labelSafeText(text, TSPL_FONTS.large.max).length <= style.max) return style;
  return TSPL_FONTS.large;
}

/** The TSPL fields of a plain label whose left edge is `offset` dots in. */
export function tsplPlainFields(document: LabelDocument, offset: number): string[] {
  const layout = plainLabelLayout(document);
  const fields = layout.lines.map((line) => {
    const style = tsplLineStyle(line.emphasis, line.text);
    const text = labelSafeText(line.text, style.max);
    const x = offset + centredX(layout.widthDots, Math.ceil(text.length * style.charWidth));
    return `TEXT ${x},${line.y},"${style.font}",0,1,1,${tsplQuoted(text)}`;
  });
  const barcode = layout.barcode;
  if (barcode) {
    const type = barcode.format === "EAN13" ? "EAN13" : "128";
    const wide = layout.full ? 8 : 6;
    fields.push(
      `BARCODE ${barcode.x + offset},${barcode.y},"${type}",${barcode.height},1,0,${MODULE},${wide},${tsplBarcodeValue(barcode.value)}`,
    );
  }
  return fields;
}
