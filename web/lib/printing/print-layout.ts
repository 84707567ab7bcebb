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

/** Thermal receipt heads print 8 dots per millimetre. */
export const THERMAL_DPI = 203;
const DEFAULT_DPI = THERMAL_DPI;

export type ThermalPaper = "58mm" | "80mm";

/** The printable dots of the common 58 mm and 80 mm heads at 203 dpi. */
const THERMAL_DOTS: Readonly<Record<ThermalPaper, number>> = { "58mm": 384, "80mm": 560 };
/** Font A text columns of those heads. */
const THERMAL_COLUMNS: Readonly<Record<ThermalPaper, number>> = { "58mm": 32, "80mm": 48 };
const THERMAL_SIDE_MARGIN_DOTS = 8;

/** The element id of the on-screen bill preview, which the printing engine captures. */
export const INVOICE_PREVIEW_ELEMENT_ID = "shop-invoice-preview-content";

/**
 * Marks an element of a bill preview scaled down to fit its panel: a capture
 * for printing lays the page out at its own size again (the printed document
 * never depends on the panel that showed it).
 */
export const SCALED_PREVIEW_ATTRIBUTE = "data-preview-scaled";

/** Any paper other than the 58 mm roll prints on the 80 mm head. */
export function thermalPaperOf(paper: unknown): ThermalPaper {
  return paper === "58mm" ? "58mm" : "80mm";
}

export function isThermalPaper(paper: unknown): paper is ThermalPaper {
  return paper === "58mm" || paper === "80mm";
}

export function thermalWidthDots(paper: unknown): number {
  return THERMAL_DOTS[thermalPaperOf(paper)];
}

/** The blank dots kept on each side of a receipt picture. */
export function thermalSideMarginDots(_paper?: unknown): number {
  return THERMAL_SIDE_MARGIN_DOTS;
}

export function receiptColumns(paper: unknown): number {
  return THERMAL_COLUMNS[thermalPaperOf(paper)];
}

/** The roll a receipt prints on: an explicit choice, else the bill's paper or the printer's when thermal, else 80 mm. */
export function resolveThermalPaper(paper: unknown, fallback?: unknown, override?: unknown): ThermalPaper {
  if (typeof override === "string" && override.trim() !== "") return thermalPaperOf(override.trim());
  if (isThermalPaper(paper)) return paper;
  if (isThermalPaper(fallback)) return fallback;
  return "80mm";
}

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
    maxWidthDots: sheet ? Math.round((dpi / 25.4) * widthMm) : THERMAL_DOTS[thermalPaperOf(size)],
    barcodeHeightPx: size === "58mm" ? 36 : 40,
  };
}
