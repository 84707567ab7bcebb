// Label documents as ZPL or TSPL printer text. Plain shop labels print two
// across on a plain roll (the pair framing); wholesale labels, large labels
// and any job naming a paper stock are placed into the dies of that stock
// (the stock framing). One printer job per printed row of labels.

import { mmToDots } from "@/lib/printing/label-dots";
import {
  buildLabelDocument,
  expandLabelCopies,
  FULL_LABEL_FIELDS_DEFAULT,
  type LabelDocument,
  type LabelSize,
  type ShopLabelData,
} from "@/lib/printing/label-document";
import { tsplPlainFields, zplPlainFields } from "@/lib/printing/label-plain-layout";
import { tsplSplitFields, zplSplitFields } from "@/lib/printing/label-split-layouts";
import { LABEL_COLUMN_GAP_MM, paperStockById, paperStockScale, type PaperStock } from "@/lib/printing/paper-stocks";
import { templateLabelFieldLines, type LabelLanguage } from "@/lib/printing/template-label-printing";

export type LabelSide = "left" | "right" | "both";

export interface LabelEncodeOptions {
  paperStockId?: string | null;
  side?: LabelSide | null;
}

const TSPL_SETUP = ["GAP 2 mm, 0 mm", "DIRECTION 1", "REFERENCE 0,0", "DENSITY 10", "CLS"] as const;
const TSPL_PRINT = "PRINT 1";
const CRLF = "\r\n";

/** The EAN-13 of the test label; its check digit is right, so the bars read back as the "Code:" line says. */
export const TEST_LABEL_BARCODE = "8901030865121";

/** Millimetres as TSPL writes them: no float noise, no trailing zeros. */
function mmText(mm: number): string {
  return String(Math.round(mm * 100) / 100);
}

function tsplJob(widthMm: number, heightMm: number, fields: readonly string[]): string {
  return [`SIZE ${mmText(widthMm)} mm, ${mmText(heightMm)} mm`, ...TSPL_SETUP, ...fields, TSPL_PRINT].join(CRLF) + CRLF;
}

function isSplitLabel(document: LabelDocument): boolean {
  return document.template === "wholesale_tarnwick_split";
}

/** Template and split labels, and anything at least 80 × 40 mm, belong on a die. */
function needsStock(document: LabelDocument): boolean {
  return Boolean(document.template) || (document.widthMm >= 80 && document.heightMm >= 40);
}

function usesStockFraming(documents: readonly LabelDocument[], options?: LabelEncodeOptions): boolean {
  return Boolean(options?.paperStockId) || documents.some(needsStock);
}

/* Pair framing: two plain labels side by side on a plain roll, 2 mm apart. */

function pairs(documents: readonly LabelDocument[]): Array<[LabelDocument, LabelDocument | undefined]> {
  const labels = expandLabelCopies(documents);
  const rows: Array<[LabelDocument, LabelDocument | undefined]> = [];
  for (let index = 0; index < labels.length; index += 2) rows.push([labels[index], labels[index + 1]]);
  return rows;
}

function zplPairJobs(documents: readonly LabelDocument[]): string {
  return pairs(documents)
    .map(([first, second]) => {
      const lines = [
        "^XA",
        `^PW${mmToDots(2 * first.widthMm + LABEL_COLUMN_GAP_MM)}`,
        `^LL${mmToDots(first.heightMm)}`,
        "^PQ1",
        ...zplPlainFields(first, 0),
        ...(second ? zplPlainFields(second, mmToDots(first.widthMm + LABEL_COLUMN_GAP_MM)) : []),
        "^XZ",
      ];
      return lines.join("\n");
    })
    .join("\n");
}

function tsplPairJobs(documents: readonly LabelDocument[]): string {
  return pairs(documents)
    .map(([first, second]) =>
      tsplJob(2 * first.widthMm + LABEL_COLUMN_GAP_MM, first.heightMm, [
        ...tsplPlainFields(first, 0),
        ...(second ? tsplPlainFields(second, mmToDots(first.widthMm + LABEL_COLUMN_GAP_MM)) : []),
      ]),
    )
    .join("");
}

/* Stock framing: labels placed into the dies of a paper stock. */

type Row = [LabelDocument | null, LabelDocument | null];

function stockRows(documents: readonly LabelDocument[], stock: PaperStock, side: LabelSide): Row[] {
  const labels = expandLabelCopies(documents).filter((label) => !isSplitLabel(label) || label.wholesaleTarnwick);
  if (stock.columns === 1 || side === "left") return labels.map((label) => [label, null]);
  if (side === "right") return labels.map((label) => [null, label]);
  const rows: Row[] = [];
  for (let index = 0; index < labels.length; index += 2) rows.push([labels[index], labels[index + 1] ?? labels[index]]);
  return rows;
}

function positive(...values: Array<number | null | undefined>): number | undefined {
  return values.find((value): value is number => typeof value === "number" && Number.isFinite(value) && value > 0);
}

const ZPL_FIELD_DATA = "^FD";

/**
 * A split field of the right column: moved right, with the barcode sizes a
 * narrow right die still scans. Its font stays as the left column's: that is
 * already legible, or shrunk so the text fits its block.
 */
function zplRightColumn(line: string, shift: number): string {
  const dataAt = line.indexOf(ZPL_FIELD_DATA);
  const head = dataAt < 0 ? line : line.slice(0, dataAt);
  const rest = dataAt < 0 ? "" : line.slice(dataAt);
  const barMin = mmToDots(8);
  const moved = head
    .replace(/\^FO(\d+),/, (_, x: string) => `^FO${Number(x) + shift},`)
    .replace(/\^FB(\d+)/, (_, w: string) => `^FB${Math.max(8, Number(w))}`)
    .replace(/\^BY(\d+)/, (_, m: string) => `^BY${Math.min(10, Math.max(2, Number(m)))}`)
    .replace(/\^B([EC])N,(\d+)/, (_, kind: string, h: string) => `^B${kind}N,${Math.max(barMin, Number(h))}`);
  return moved + rest;
}

const TSPL_TEXT_HEAD = /^TEXT (\d+),(\d+),("[^"]*"),(\d+),(\d+),(\d+),/;
const TSPL_BARCODE_HEAD = /^BARCODE (\d+),(\d+),("[^"]*"),(\d+),(\d+),(\d+),(\d+),(\d+),/;

function tsplRightColumn(line: string, shift: number): string {
  const multiplier = (value: string) => Math.min(10, Math.max(1, Number(value)));
  if (TSPL_TEXT_HEAD.test(line)) {
    return line.replace(
      TSPL_TEXT_HEAD,
      (_, x: string, y: string, font: string, rotation: string, mx: string, my: string) =>
        `TEXT ${Number(x) + shift},${y},${font},${rotation},${multiplier(mx)},${multiplier(my)},`,
    );
  }
  return line.replace(
    TSPL_BARCODE_HEAD,
    (_, x: string, y: string, type: string, h: string, readable: string, rotation: string, n: string, w: string) => {
      const narrow = Math.min(10, Math.max(2, Number(n)));
      const wide = Math.max(narrow + 1, Number(w));
      return `BARCODE ${Number(x) + shift},${y},${type},${Math.max(mmToDots(8), Number(h))},${readable},${rotation},${narrow},${wide},`;
    },
  );
}

function fieldsOnDie(language: LabelLanguage, document: LabelDocument, column: 0 | 1, stock: PaperStock): string[] {
  const dieW = stock.dieWidthMm;
  const dieH = stock.dieHeightMm;
  const width = positive(document.labelTemplate?.widthMm, document.wholesaleTarnwickContentWidthMm, document.widthMm) ?? dieW;
  const height = positive(document.labelTemplate?.heightMm, document.heightMm) ?? dieH;
  const scale = paperStockScale(width, height, dieW, dieH);
  const xOffsetMm = column * (dieW + stock.gapMm) + (stock.columns === 1 ? Math.max(0, (dieW - width * scale) / 2) : 0);
  const yOffsetMm = Math.max(0, (dieH - height * scale) / 2);

  if (document.template === "wholesale_barcode_template") {
    return templateLabelFieldLines(language, document, {
      column,
      scale,
      xOffsetMm,
      yOffsetMm,
      xOffsetDots: mmToDots(xOffsetMm),
      yOffsetDots: mmToDots(yOffsetMm),
    });
  }
  if (isSplitLabel(document)) {
    const onDie: LabelDocument = { ...document, widthMm: dieW, heightMm: dieH, wholesaleTarnwickContentWidthMm: dieW };
    const fields = language === "zpl" ? zplSplitFields(onDie) : tsplSplitFields(onDie);
    if (column === 0) return fields;
    const shift = mmToDots(dieW + stock.gapMm);
    return fields.map((line) => (language === "zpl" ? zplRightColumn(line, shift) : tsplRightColumn(line, shift)));
  }
  const offset = mmToDots(xOffsetMm);
  return language === "zpl" ? zplPlainFields(document, offset) : tsplPlainFields(document, offset);
}

function rowFields(language: LabelLanguage, [left, right]: Row, stock: PaperStock): string[] {
  return [
    ...(left ? fieldsOnDie(language, left, 0, stock) : []),
    ...(right ? fieldsOnDie(language, right, 1, stock) : []),
  ];
}

function sideOf(options?: LabelEncodeOptions): LabelSide {
  return options?.side === "left" || options?.side === "right" ? options.side : "both";
}

function zplStockJobs(documents: readonly LabelDocument[], options?: LabelEncodeOptions): string {
  const stock = paperStockById(options?.paperStockId);
  return stockRows(documents, stock, sideOf(options))
    .map((row) =>
      [
        "^XA",
        "^JMA",
        `^PW${mmToDots(stock.paperWidthMm)}`,
        `^LL${mmToDots(stock.paperHeightMm)}`,
        "^LS0",
        "^PQ1",
        ...rowFields("zpl", row, stock),
        "^XZ",
      ].join("\n"),
    )
    .join("\n");
}

function tsplStockJobs(documents: readonly LabelDocument[], options?: LabelEncodeOptions): string {
  const stock = paperStockById(options?.paperStockId);
  return stockRows(documents, stock, sideOf(options))
    .map((row) => tsplJob(stock.paperWidthMm, stock.paperHeightMm, rowFields("tspl", row, stock)))
    .join("");
}

/* The encoders. */

export function zplLabelBatchString(documents: readonly LabelDocument[], options?: LabelEncodeOptions): string {
  return usesStockFraming(documents, options) ? zplStockJobs(documents, options) : zplPairJobs(documents);
}

export function tsplLabelBatchString(documents: readonly LabelDocument[], options?: LabelEncodeOptions): string {
  return usesStockFraming(documents, options) ? tsplStockJobs(documents, options) : tsplPairJobs(documents);
}

export function zplLabelString(document: LabelDocument, options?: LabelEncodeOptions): string {
  return zplLabelBatchString([document], options);
}

export function tsplLabelString(document: LabelDocument, options?: LabelEncodeOptions): string {
  return tsplLabelBatchString([document], options);
}

const UTF8 = new TextEncoder();

export function encodeLabelText(text: string): Uint8Array {
  return UTF8.encode(text);
}

export function encodeZplLabel(document: LabelDocument, options?: LabelEncodeOptions): Uint8Array {
  return encodeLabelText(zplLabelString(document, options));
}

export function encodeTsplLabel(document: LabelDocument, options?: LabelEncodeOptions): Uint8Array {
  return encodeLabelText(tsplLabelString(document, options));
}

export function encodeZplLabelBatch(documents: readonly LabelDocument[], options?: LabelEncodeOptions): Uint8Array {
  return encodeLabelText(zplLabelBatchString(documents, options));
}

export function encodeTsplLabelBatch(documents: readonly LabelDocument[], options?: LabelEncodeOptions): Uint8Array {
  return encodeLabelText(tsplLabelBatchString(documents, options));
}

/** The printer text of a shop item label, in the pair framing. */
export function zplLabelText(size: LabelSize, data: ShopLabelData, copies = 1): string {
  return zplLabelString(buildLabelDocument({ data, size, copies }));
}

export function tsplLabelText(size: LabelSize, data: ShopLabelData, copies = 1): string {
  return tsplLabelString(buildLabelDocument({ data, size, copies }));
}

function testLabelDocument(shopName: string): LabelDocument {
  return buildLabelDocument({
    data: {
      name: "Test Product",
      barcode: TEST_LABEL_BARCODE,
      priceLabel: "Rs.99",
      branding: { shopName, brandName: shopName, logoUrl: null },
      fields: { ...FULL_LABEL_FIELDS_DEFAULT },
    },
    size: "small",
    copies: 1,
  });
}

/** A small label that shows a printer prints text, price and a scannable barcode. */
export function zplTestLabel(shopName: string): string {
  return zplLabelString(testLabelDocument(shopName));
}

export function tsplTestLabel(shopName: string): string {
  return tsplLabelString(testLabelDocument(shopName));
}
