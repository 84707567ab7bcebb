// Printing and saving through the browser: a whole HTML page printed from an
// invisible frame, the PDF of a captured bill, and handing a file to the user.
import { getShellInvoke, shellErrorText, shellInvoke } from "@/lib/shell/native-bridge";
import { saveOrShareFile, type SaveFileOutcome } from "@/lib/shell/save-file";

import { addDeflatedRgb, registerDeflatedRgb, type DeflatedRgb } from "./pdf-picture";
import { loadedOnce } from "./lazy-module";

export const PRINT_BROWSER_TEXTS = {
  browserOnly: "Print is only available in the browser",
  timedOut: "Print timed out",
  frameUnavailable: "Print frame unavailable",
  dialogFailed: "Could not open print dialog",
  loadFailed: "Could not load print preview",
} as const;

export const HIDDEN_FRAME_PRINT_TIMEOUT_MS = 120_000;
/** How long the page waits on the desktop program's print dialog, which the user may leave open a while. */
export const PRINT_DIALOG_WAIT_MS = 30 * 60_000;
/** The desktop program's command that prints the page, or a given document, through the system print dialog. */
export const PRINT_PAGE_COMMAND = "print_page";
/** Barcodes and SVGs need a moment to lay out before the dialog snapshots the page. */
const SVG_SETTLE_MS = 400;
const PLAIN_SETTLE_MS = 150;
const FRAME_REMOVE_DELAY_MS = 500;
const HAS_DRAWN_CODES = /<svg[\s>]|class=["'][^"']*label-barcode/i;

/** True where the desktop program's command bridge answers: prints go through its print dialog command. */
export function printsThroughDesktopProgram(): boolean {
  return getShellInvoke() !== null;
}

/**
 * The desktop program prints through its own command: the webview does not
 * answer a page's print call there. Resolves once the dialog is done and the
 * job handed over (or the dialog cancelled); the program's error text otherwise.
 */
async function printInDesktopProgram(args: { html?: string }, timeoutMs: number): Promise<void> {
  try {
    await shellInvoke(PRINT_PAGE_COMMAND, args, timeoutMs);
  } catch (reason) {
    throw reason instanceof Error ? reason : new Error(shellErrorText(reason));
  }
}

/**
 * Prints the page on screen (its print styles apply) and resolves once the
 * dialog is done: the system print dialog of the desktop program, or the
 * browser's own print.
 */
export async function printThisPage(): Promise<void> {
  if (typeof window === "undefined") throw new Error(PRINT_BROWSER_TEXTS.browserOnly);
  if (printsThroughDesktopProgram()) {
    await printInDesktopProgram({}, PRINT_DIALOG_WAIT_MS);
    return;
  }
  window.print();
}

/**
 * Prints `html` from an invisible frame and resolves once the dialog is done.
 * The frame is sandboxed without scripts: record text inside a sheet can
 * never run in, or reach, the application's page. The desktop program prints
 * the document from a view of its own, with scripts off as well.
 */
export function printHtmlInHiddenFrame(html: string, timeoutMs: number = HIDDEN_FRAME_PRINT_TIMEOUT_MS): Promise<void> {
  if (typeof document === "undefined") return Promise.reject(new Error(PRINT_BROWSER_TEXTS.browserOnly));
  if (printsThroughDesktopProgram()) return printInDesktopProgram({ html }, timeoutMs);
  return new Promise<void>((resolve, reject) => {
    const frame = document.createElement("iframe");
    frame.setAttribute("aria-hidden", "true");
    frame.setAttribute("tabindex", "-1");
    frame.setAttribute("sandbox", "allow-same-origin allow-modals");
    Object.assign(frame.style, {
      position: "fixed",
      right: "0",
      bottom: "0",
      width: "0",
      height: "0",
      border: "0",
      opacity: "0",
      pointerEvents: "none",
    });
    let settled = false;
    const finish = (error?: unknown) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      setTimeout(() => frame.remove(), FRAME_REMOVE_DELAY_MS);
      if (error === undefined) resolve();
      else reject(error instanceof Error ? error : new Error(PRINT_BROWSER_TEXTS.dialogFailed));
    };
    const timer = setTimeout(() => finish(new Error(PRINT_BROWSER_TEXTS.timedOut)), timeoutMs);
    frame.addEventListener("error", () => finish(new Error(PRINT_BROWSER_TEXTS.loadFailed)));
    frame.addEventListener("load", () => {
      const frameWindow = frame.contentWindow;
      if (!frameWindow) {
        finish(new Error(PRINT_BROWSER_TEXTS.frameUnavailable));
        return;
      }
      frameWindow.addEventListener("afterprint", () => finish());
      setTimeout(
        () => {
          try {
            frameWindow.focus();
            frameWindow.print();
          } catch (error) {
            finish(error instanceof Error ? error : new Error(PRINT_BROWSER_TEXTS.dialogFailed));
          }
        },
        HAS_DRAWN_CODES.test(html) ? SVG_SETTLE_MS : PLAIN_SETTLE_MS,
      );
    });
    frame.srcdoc = html;
    document.body.appendChild(frame);
  });
}

/** "invoice" unless named; every run of other characters one "_"; then ".pdf". */
export function pdfFileName(name?: string | null): string {
  const cleaned = (name ?? "invoice").replace(/[^A-Za-z0-9_.-]+/g, "_").replace(/_+/g, "_");
  return `${cleaned === "" ? "invoice" : cleaned}.pdf`;
}

/**
 * Hands the file to the user. The object URL lives on until the download has
 * started (the shared saver keeps it), so no file is reported saved that the
 * browser never read.
 */
export function downloadBlob(blob: Blob, fileName: string): Promise<SaveFileOutcome> {
  return saveOrShareFile(blob, fileName);
}

interface CapturedMeasures {
  widthMm: number;
  widthPx: number;
  heightPx: number;
}

/** A captured page: its pixels deflated for the PDF as they are, or (where the browser cannot compress) a PNG. */
export type CapturedPage = CapturedMeasures & ({ pixels: DeflatedRgb } | { dataUrl: string });

export interface PdfSearchText {
  /** The document title. */
  title: string;
  /** Lines laid invisibly over the image, so a reader's search finds them. */
  lines: string[];
}

const SEARCH_TEXT_PT = 6;

/** A sheet the PDF is printed on, in millimetres. */
export interface PdfSheet {
  widthMm: number;
  heightMm: number;
}

/** ISO A4: 595.28 x 841.89 points. */
export const A4_SHEET: PdfSheet = Object.freeze({ widthMm: 210, heightMm: 297 });

export interface PdfPagePlan {
  pageWidthMm: number;
  pageHeightMm: number;
  /** Where the picture starts across the page: centred on a sheet wider than the capture. */
  imageXmm: number;
  imageWidthMm: number;
  imageHeightMm: number;
  /** Pages the picture runs over, each showing the next sheet-high slice of it. */
  pageCount: number;
}

/**
 * How a capture lies on the PDF's pages: one page its own size, or, on a
 * sheet paper, pages of exactly that sheet (a bill on A4 is an A4 PDF, not
 * one as tall as the picture happened to be).
 */
export function pdfPagePlan(capture: CapturedMeasures, sheet?: PdfSheet | null): PdfPagePlan {
  const imageWidthMm = capture.widthMm;
  const imageHeightMm = (capture.heightPx * imageWidthMm) / Math.max(1, capture.widthPx);
  if (!sheet) {
    return { pageWidthMm: imageWidthMm, pageHeightMm: imageHeightMm, imageXmm: 0, imageWidthMm, imageHeightMm, pageCount: 1 };
  }
  // A picture a hair wider than the sheet (rounding of the capture) is brought to its width.
  const scale = imageWidthMm > sheet.widthMm ? sheet.widthMm / imageWidthMm : 1;
  const width = imageWidthMm * scale;
  const height = imageHeightMm * scale;
  // A slice a hair over a whole page (rounding again) adds no page.
  const pageCount = Math.max(1, Math.ceil(height / sheet.heightMm - 0.005));
  return {
    pageWidthMm: sheet.widthMm,
    pageHeightMm: sheet.heightMm,
    imageXmm: (sheet.widthMm - width) / 2,
    imageWidthMm: width,
    imageHeightMm: height,
    pageCount,
  };
}

const loadPdfLibrary = loadedOnce(() => import("jspdf"));

/** Loads the PDF library ahead of the first PDF (a page whose bills print on A4). */
export function preloadPdfLibrary(): void {
  loadPdfLibrary().catch(() => undefined);
}

/** The PDF of a captured bill: its own size, or pages of `sheet` when the bill is printed on one. */
export async function buildPdfFromCapture(capture: CapturedPage, searchText: PdfSearchText, sheet?: PdfSheet | null): Promise<Blob> {
  const { jsPDF } = await loadPdfLibrary();
  registerDeflatedRgb(jsPDF);
  const plan = pdfPagePlan(capture, sheet);
  const pdf = new jsPDF({
    unit: "mm",
    format: sheet?.widthMm === A4_SHEET.widthMm && sheet.heightMm === A4_SHEET.heightMm ? "a4" : [plan.pageWidthMm, plan.pageHeightMm],
    orientation: plan.pageHeightMm >= plan.pageWidthMm ? "portrait" : "landscape",
    compress: true,
  });
  pdf.setProperties({ title: searchText.title });
  for (let page = 0; page < plan.pageCount; page += 1) {
    if (page > 0) pdf.addPage();
    // Each page shows the next slice: the same picture, drawn one page higher.
    const y = -page * plan.pageHeightMm;
    if ("pixels" in capture) addDeflatedRgb(pdf, capture.pixels, plan.imageXmm, y, plan.imageWidthMm, plan.imageHeightMm);
    else pdf.addImage(capture.dataUrl, "PNG", plan.imageXmm, y, plan.imageWidthMm, plan.imageHeightMm, undefined, "FAST");
  }
  pdf.setPage(1);
  pdf.setFontSize(SEARCH_TEXT_PT);
  searchText.lines.forEach((line, index) => {
    pdf.text(line, 1, 3 + index * 3, { renderingMode: "invisible" });
  });
  return pdf.output("blob");
}
