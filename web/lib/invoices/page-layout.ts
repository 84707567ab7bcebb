// Page geometry of a bill for the browser's print: the content width, the
// @page size and the safe inset, handed to the print stylesheet as variables.
import { INVOICE_PREVIEW_ELEMENT_ID, THERMAL_SAFE_INSET_MM, sheetContentWidthMm } from "@/lib/printing/print-layout";
import { defaultPrintMarginMm, type PaperSize } from "@/lib/settings/shop-settings";

export { INVOICE_PREVIEW_ELEMENT_ID };

const PRINT_CSS_VARIABLES = {
  paperWidth: "--invoice-paper-width",
  pageSize: "--invoice-page-size",
  pageMargin: "--invoice-page-margin",
  safeInset: "--invoice-safe-inset",
} as const;

const PAPER_LABELS: Readonly<Record<PaperSize, string>> = {
  "58mm": "58mm thermal",
  "80mm": "80mm thermal",
  A4: "A4",
  A4_HALF: "Half A4",
};

export interface PaperPageLayout {
  paperSize: PaperSize;
  width: string;
  pageSize: string;
  marginMm: number;
  safeInsetMm: number;
  compact: boolean;
  barcodeHeight: number;
}

function paperSizeOf(value: unknown): PaperSize {
  return value === "58mm" || value === "A4" || value === "A4_HALF" ? value : "80mm";
}

export function paperPageLayout(paperSize: unknown, marginMm?: number): PaperPageLayout {
  const paper = paperSizeOf(paperSize);
  const margin = typeof marginMm === "number" && Number.isFinite(marginMm) ? marginMm : defaultPrintMarginMm(paper);
  if (paper === "58mm" || paper === "80mm") {
    return {
      paperSize: paper,
      width: paper,
      pageSize: `${paper} auto`,
      marginMm: margin,
      safeInsetMm: THERMAL_SAFE_INSET_MM,
      compact: true,
      barcodeHeight: paper === "58mm" ? 36 : 40,
    };
  }
  return {
    paperSize: paper,
    width: `${sheetContentWidthMm(margin)}mm`,
    pageSize: paper === "A4" ? "A4 portrait" : "148mm 210mm",
    marginMm: margin,
    safeInsetMm: paper === "A4" ? 0 : THERMAL_SAFE_INSET_MM,
    compact: false,
    barcodeHeight: 40,
  };
}

/** As the paper's layout, except that a tax bill on a sheet is the full-width GST A4 form. */
export function invoicePageLayout(paperSize: unknown, marginMm?: number, kind: unknown = "TAX"): PaperPageLayout {
  const layout = paperPageLayout(paperSize, marginMm);
  if (kind === "RETAIL" || (layout.paperSize !== "A4" && layout.paperSize !== "A4_HALF")) return layout;
  return { ...layout, width: "210mm", pageSize: layout.paperSize === "A4" ? "A4 portrait" : "148mm 210mm" };
}

export function paperSizeLabel(paperSize: unknown): string {
  return PAPER_LABELS[paperSizeOf(paperSize)];
}

export function applyInvoicePrintCss(layout: PaperPageLayout, root: HTMLElement = document.documentElement): void {
  root.style.setProperty(PRINT_CSS_VARIABLES.paperWidth, layout.width);
  root.style.setProperty(PRINT_CSS_VARIABLES.pageSize, layout.pageSize);
  root.style.setProperty(PRINT_CSS_VARIABLES.pageMargin, `${layout.marginMm}mm`);
  root.style.setProperty(PRINT_CSS_VARIABLES.safeInset, `${layout.safeInsetMm}mm`);
}

export function clearInvoicePrintCss(root: HTMLElement = document.documentElement): void {
  for (const name of Object.values(PRINT_CSS_VARIABLES)) root.style.removeProperty(name);
}
