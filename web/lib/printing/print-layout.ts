// The printable geometry of a paper: how wide the content is, how far it stays
// from the edges, and how many dots a thermal head has for it.
export const PAPER_SIZES = ["58mm", "80mm", "A4", "A4_HALF"] as const;
export type PaperSize = (typeof PAPER_SIZES)[number];

/** Sheets keep a 10 mm margin by default; thermal rolls print edge to edge within their safe inset. */
export function defaultPrintMarginMm(paperSize: PaperSize): number {
  return paperSize === "A4" || paperSize === "A4_HALF" ? 10 : 0;
}

/** Thermal heads cannot print the last few millimetres of a roll; content stays this far in. */
export const THERMAL_SAFE_INSET_MM = 3;

const DEFAULT_DPI = 203;
/** The printable dots of the common 58 mm and 80 mm heads at 203 dpi. */
const THERMAL_DOTS: Readonly<Record<"58mm" | "80mm", number>> = { "58mm": 384, "80mm": 560 };

export interface PrintLayout {
  paper: PaperSize;
  widthMm: number;
  marginMm: number;
  safeInsetMm: number;
  compact: boolean;
  dpi: number;
  maxWidthDots: number;
  barcodeHeightPx: number;
}

export function isSheetPaper(paper: PaperSize): boolean {
  return paper === "A4" || paper === "A4_HALF";
}

/** Paper outside the known sizes prints as the common 80 mm roll. */
export function paperOf(value: unknown): PaperSize {
  return value === "58mm" || value === "A4" || value === "A4_HALF" ? value : "80mm";
}

/** Content width of a sheet: the page less both margins, never below 160 mm. */
export function sheetContentWidthMm(marginMm: number): number {
  return Math.max(160, 210 - 2 * marginMm);
}

export function thermalLayoutFor(paper: unknown, marginMm?: number | null, dpi: number = DEFAULT_DPI): PrintLayout {
  const size = paperOf(paper);
  const margin = typeof marginMm === "number" && Number.isFinite(marginMm) ? marginMm : defaultPrintMarginMm(size);
  const sheet = isSheetPaper(size);
  const widthMm = sheet ? sheetContentWidthMm(margin) : size === "58mm" ? 58 : 80;
  return {
    paper: size,
    widthMm,
    marginMm: margin,
    safeInsetMm: sheet ? 0 : THERMAL_SAFE_INSET_MM,
    compact: !sheet,
    dpi,
    maxWidthDots: sheet ? Math.round((dpi / 25.4) * widthMm) : THERMAL_DOTS[size === "58mm" ? "58mm" : "80mm"],
    barcodeHeightPx: size === "58mm" ? 36 : 40,
  };
}
