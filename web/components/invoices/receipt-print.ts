// The bill's own printing: the browser's print dialog for a bill, the PDF of a
// bill, and `printInvoiceReceipt`, the entry of the bill screens. It lives
// beside the bill preview because it renders one; the print runtime below
// reaches it through the receipt services registered here.
import * as gstA4PreviewParts from "@/components/invoices/gst-a4-preview-parts";
import { registerGstA4PreviewParts } from "@/components/invoices/gst-a4-preview-loader";
import { mountReceiptPreviewForCapture, unmountReceiptCaptureRoot } from "@/components/invoices/receipt-capture-mount";
import { normalizeInvoiceKind } from "@/lib/invoices/bill-texts";
import type { CashTender, InvoiceDoc } from "@/lib/invoices/invoice-doc";
import {
  applyInvoicePrintCss,
  clearInvoicePrintCss,
  INVOICE_PREVIEW_ELEMENT_ID,
  paperPageLayout,
} from "@/lib/invoices/page-layout";
import { buildReceiptDocument } from "@/lib/invoices/receipt-document";
import { rasterFromLayout, rasterFromPreview } from "@/lib/invoices/receipt-raster";
import { formatInvoiceMoney, paiseToRupees } from "@/lib/money/money";
import { captureElementForPdf, preloadHtmlToImage } from "@/lib/printing/element-capture";
import {
  A4_SHEET,
  buildPdfFromCapture,
  downloadBlob,
  pdfFileName,
  preloadPdfLibrary,
  printsThroughDesktopProgram,
  printThisPage,
} from "@/lib/printing/print-browser";
import type { PrintResult, ReceiptJobServices, ReceiptPrintJob } from "@/lib/printing/print-job";
import { THERMAL_DPI, thermalLayoutFor, type PaperSize } from "@/lib/printing/print-layout";
import { receiptPrintDedupeKey, runDeduped, runExclusivePrint } from "@/lib/printing/print-queue";
import { printRuntime, registerReceiptJobServices } from "@/lib/printing/print-runtime";
import { pagePrintTransport } from "@/lib/printing/print-transport";
import { markPrintStep } from "@/lib/printing/print-trace";
import type { InvoiceTemplate } from "@/lib/settings/shop-settings";
import { zonedDayText } from "@/lib/vocabulary/zoned-dates";

export const RECEIPT_PRINT_TEXTS = {
  previewNotFound: "Invoice preview not found — refresh and try again",
  billWord: "Bill",
  creditNoteWord: "Credit Note",
  exchangeWord: "Exchange Invoice",
  soldOnBill: (bill: string) => `Sold on bill ${bill}`,
  taxableValue: (amount: string) => `Taxable value ${amount}`,
  browserPreviewNotFound: "Invoice preview not found — refresh the page and try again",
} as const;

const PRINT_MOUNT_CLASS = "shop-invoice-print-mount";
const PRINTING_BODY_CLASS = "printing-shop-invoice";
const PLACEHOLDER_TEXT = "invoice-print-placeholder";
/** A dialog nobody closes still gives the page back. */
const PRINT_DIALOG_LIMIT_MS = 120_000;
/** How soon a bill screen readies its printing where the browser cannot say when it is idle. */
const PREPARE_FALLBACK_DELAY_MS = 1_000;
const PREPARE_IDLE_TIMEOUT_MS = 2_000;

export interface InvoiceReceiptRequest {
  invoice?: InvoiceDoc | null;
  template?: InvoiceTemplate | null;
  paperSize: PaperSize;
  printMarginMm?: number;
  cashTender?: CashTender | null;
  duplicateCopy?: boolean;
  copies?: number;
  preferBrowser?: boolean;
  printerConfig?: unknown;
  orgSettings?: unknown;
  /** The bill's own id, which tells unsaved bills apart before they have numbers. */
  clientId?: string | null;
}

export interface InvoiceReceiptCallbacks {
  onComplete?: () => void;
  onFallback?: (message: string) => void;
}

// ---------------------------------------------------------------------------
// The browser's print dialog

/**
 * The bill in the browser's print dialog; resolves once the dialog has closed.
 * Everything from mounting the bill to putting the page back happens inside
 * the one-dialog-at-a-time chain: a bill waiting for an earlier dialog must
 * not have its mount, print styles or the shared capture root torn down by
 * that dialog's clean-up.
 */
export async function printInvoiceInBrowser(
  request: InvoiceReceiptRequest,
  { onComplete }: Pick<InvoiceReceiptCallbacks, "onComplete"> = {},
): Promise<void> {
  const { invoice, template } = request;
  if (!invoice || !template) {
    onComplete?.();
    throw new Error(RECEIPT_PRINT_TEXTS.browserPreviewNotFound);
  }
  await runExclusivePrint(() => printInDialog(request, invoice, template, onComplete));
}

async function printInDialog(
  request: InvoiceReceiptRequest,
  invoice: InvoiceDoc,
  template: InvoiceTemplate,
  onComplete: (() => void) | undefined,
): Promise<void> {
  let capture: Awaited<ReturnType<typeof mountReceiptPreviewForCapture>>;
  try {
    capture = await mountReceiptPreviewForCapture({
      invoice,
      template,
      paperSize: request.paperSize,
      printMarginMm: request.printMarginMm,
      cashTender: request.cashTender ?? null,
      duplicateCopy: request.duplicateCopy === true,
      allowLivePreview: true,
    });
  } catch (error) {
    // A preview that never built leaves no half-made capture root behind.
    unmountReceiptCaptureRoot();
    onComplete?.();
    throw error;
  }
  applyInvoicePrintCss(paperPageLayout(request.paperSize, request.printMarginMm));

  const preview = capture.element;
  const existingMount = preview.closest<HTMLElement>(`.${PRINT_MOUNT_CLASS}`);
  const mount = existingMount ?? preview;
  const addedClass = !existingMount;
  if (addedClass) mount.classList.add(PRINT_MOUNT_CLASS);
  let placeholder: Comment | null = null;
  if (mount.parentElement !== document.body) {
    placeholder = document.createComment(PLACEHOLDER_TEXT);
    mount.replaceWith(placeholder);
    document.body.appendChild(mount);
    mount.style.margin = "0";
  }
  document.body.classList.add(PRINTING_BODY_CLASS);

  await new Promise<void>((resolve) => {
    const printQuery = window.matchMedia?.("print");
    let finished = false;
    const finish = () => {
      if (finished) return;
      finished = true;
      clearTimeout(timer);
      printQuery?.removeEventListener?.("change", onMediaChange);
      window.removeEventListener("afterprint", finish);
      if (placeholder?.parentNode) placeholder.replaceWith(mount);
      if (placeholder) mount.style.margin = "";
      if (addedClass) mount.classList.remove(PRINT_MOUNT_CLASS);
      document.body.classList.remove(PRINTING_BODY_CLASS);
      clearInvoicePrintCss();
      capture.cleanup();
      unmountReceiptCaptureRoot();
      onComplete?.();
      resolve();
    };
    const onMediaChange = (event: MediaQueryListEvent) => {
      if (!event.matches) finish();
    };
    const timer = setTimeout(finish, PRINT_DIALOG_LIMIT_MS);
    printQuery?.addEventListener?.("change", onMediaChange);
    window.addEventListener("afterprint", finish);
    // The desktop program answers once its dialog is done and the job handed
    // over: no print event reaches the page there.
    const inDesktopProgram = printsThroughDesktopProgram();
    printThisPage().then(() => {
      if (inDesktopProgram) finish();
    }, finish);
  });
}

// ---------------------------------------------------------------------------
// The PDF of a bill

/** The day the A4's "Dated" prints: the bill's day on the organisation's calendar. */
function billDateText(invoice: InvoiceDoc): string {
  return zonedDayText(invoice.createdAt, invoice.timeZone) || invoice.createdAt;
}

/**
 * What a reader's search finds in the PDF: the bill number as its title, and
 * the number, date and total as invisible text over the picture of the bill.
 * PDF standard fonts have no rupee sign, so the total is written "Rs.".
 */
export function invoicePdfSearchText(invoice: InvoiceDoc | null | undefined, fallbackTitle: string) {
  if (!invoice) return { title: fallbackTitle, lines: [] };
  const number = (invoice.billNumber ?? "").trim();
  const plain = (rupees: number) => formatInvoiceMoney(rupees).replace(/₹/g, "Rs. ").replace(/[^\x20-\x7e]/g, " ");
  // An exchange or credit note that gave money back states what went back; any other bill what was paid.
  const returnPaper = invoice.documentKind === "CREDIT_NOTE" || invoice.documentKind === "EXCHANGE_INVOICE";
  const refund = returnPaper ? (invoice.returnMeta?.refundRupees ?? 0) : 0;
  const amountLine = refund > 0.004 ? `Refund ${plain(refund)}` : `Total ${plain(paiseToRupees(invoice.totalPaise))}`;
  // A return's own paper is found as what it is: its credit note or exchange invoice.
  const word =
    invoice.documentKind === "CREDIT_NOTE"
      ? RECEIPT_PRINT_TEXTS.creditNoteWord
      : invoice.returnReceiptId
        ? RECEIPT_PRINT_TEXTS.exchangeWord
        : RECEIPT_PRINT_TEXTS.billWord;
  // An exchange invoice names the bill its replacements were sold on and the tax that bill charged them.
  const soldOn = invoice.documentKind === "EXCHANGE_INVOICE" ? invoice.exchangeSaleBillNumber?.trim() : "";
  const pricing = invoice.pricing;
  const heads: [string, number][] = pricing ? [["CGST", pricing.cgstRupees ?? 0], ["SGST", pricing.sgstRupees ?? 0], ["IGST", pricing.igstRupees ?? 0]] : [];
  const replacementTax =
    soldOn && pricing && pricing.gstRupees > 0
      ? [RECEIPT_PRINT_TEXTS.taxableValue(plain(pricing.taxableRupees)), ...heads.filter(([, rupees]) => rupees > 0).map(([head, rupees]) => `${head} ${plain(rupees)}`)].join(" ")
      : "";
  return {
    title: number || fallbackTitle,
    lines: [
      number ? `${word} ${number}` : "",
      `Date ${billDateText(invoice)}`,
      amountLine,
      soldOn ? RECEIPT_PRINT_TEXTS.soldOnBill(soldOn) : "",
      replacementTax,
    ].filter(Boolean),
  };
}

async function pdfOfElement(element: HTMLElement, invoice: InvoiceDoc | null | undefined, fileName: string): Promise<Blob> {
  const capture = await captureElementForPdf(element, THERMAL_DPI);
  // A bill laid out for A4 is an A4 document; a roll's bill is a page as long as the bill.
  const sheet = element.dataset.paperSize === "A4" ? A4_SHEET : null;
  const pdf = await buildPdfFromCapture(capture, invoicePdfSearchText(invoice, fileName.replace(/\.pdf$/, "")), sheet);
  markPrintStep("pdf");
  return pdf;
}

/** The PDF of the bill preview on screen. */
export async function buildInvoicePdf({
  fileName,
  invoice,
}: { fileName?: string | null; invoice?: InvoiceDoc | null } = {}): Promise<{ blob: Blob; fileName: string }> {
  const element = document.getElementById(INVOICE_PREVIEW_ELEMENT_ID);
  if (!element) throw new Error(RECEIPT_PRINT_TEXTS.previewNotFound);
  const name = pdfFileName(fileName);
  return { blob: await pdfOfElement(element, invoice, name), fileName: name };
}

/** Saves the PDF of the bill on screen; the file name used. */
export async function downloadInvoicePdf(fileName?: string | null, invoice?: InvoiceDoc | null): Promise<string> {
  const pdf = await buildInvoicePdf({ fileName, invoice });
  await downloadBlob(pdf.blob, pdf.fileName);
  return pdf.fileName;
}

/** The job's own receipt preview, mounted off-screen for capture (never the live one on screen). */
function mountJobForCapture(job: ReceiptPrintJob): ReturnType<typeof mountReceiptPreviewForCapture> {
  return mountReceiptPreviewForCapture({
    invoice: job.invoice,
    template: job.template,
    paperSize: job.paperSize,
    printMarginMm: job.printMarginMm,
    cashTender: job.cashTender ?? null,
    duplicateCopy: job.duplicateCopy === true,
    allowLivePreview: false,
  });
}

/**
 * The PDF of the job's own bill, rendered off-screen: by the time a saved
 * bill prints, the editor on screen may already show the next one.
 */
async function pdfOfJob(job: ReceiptPrintJob): Promise<Uint8Array> {
  const capture = await mountJobForCapture(job);
  try {
    const blob = await pdfOfElement(capture.element, job.invoice, pdfFileName(job.invoice.billNumber));
    return new Uint8Array(await blob.arrayBuffer());
  } finally {
    capture.cleanup();
    unmountReceiptCaptureRoot();
  }
}

export const receiptJobServices: ReceiptJobServices = {
  mountForCapture: mountJobForCapture,
  unmountCaptureRoot: unmountReceiptCaptureRoot,
  rasterFromPreview: ({ printerConfig, ...input }) => rasterFromPreview({ ...input, printerConfig: { receipt: printerConfig } }),
  rasterFromLayout: ({ printerConfig, ...input }) => rasterFromLayout({ ...input, printerConfig: { receipt: printerConfig } }),
  buildJobPdf: pdfOfJob,
  printInBrowser: (job) => printInvoiceInBrowser(job),
};

registerReceiptJobServices(receiptJobServices);
// A print's off-screen preview of an A4 bill is drawn in the render that mounts it.
registerGstA4PreviewParts(gstA4PreviewParts);

// ---------------------------------------------------------------------------
// The entry of the bill screens

/**
 * Readies the page for printing its bills while the user is still at work on
 * one: the capture library, the PDF library where bills print on A4, and the
 * printer list a print asks for first. The first print, and a Save & print
 * on a freshly opened editor, then start on the bill itself.
 */
export function prepareBillPrinting(paperSize: PaperSize | null | undefined): void {
  if (typeof window === "undefined") return;
  preloadHtmlToImage();
  const prepare = () => {
    if (paperSize === "A4" || paperSize === "A4_HALF") preloadPdfLibrary();
    pagePrintTransport()
      .isAnyDirectPrintTransportAvailable()
      .catch(() => false);
  };
  if (typeof window.requestIdleCallback === "function") window.requestIdleCallback(prepare, { timeout: PREPARE_IDLE_TIMEOUT_MS });
  else window.setTimeout(prepare, PREPARE_FALLBACK_DELAY_MS);
}

/**
 * Prints a bill once however often it is asked within a few seconds: a
 * double click, or the save handler and a manual reprint, make one print.
 */
export async function printInvoiceReceipt(
  request: InvoiceReceiptRequest,
  callbacks: InvoiceReceiptCallbacks = {},
): Promise<PrintResult> {
  const key = receiptPrintDedupeKey({
    billNumber: request.invoice?.billNumber,
    totalPaise: request.invoice?.totalPaise === undefined ? null : String(request.invoice.totalPaise),
    duplicateCopy: request.duplicateCopy === true,
    scope: normalizeInvoiceKind(request.invoice?.invoiceKind) === "RETAIL" ? "retail" : "tax",
    clientId: request.clientId,
  });
  const run = await runDeduped(key, async (): Promise<PrintResult> => {
    markPrintStep("job");
    const { invoice, template } = request;
    if (request.preferBrowser || !invoice || !template) {
      await printInvoiceInBrowser(request, callbacks);
      return { ok: true, channel: "browser", copies: request.copies ?? 1, renderer: "browser" };
    }
    const document = buildReceiptDocument({
      invoice,
      template,
      printMarginMm: request.printMarginMm,
      cashTender: request.cashTender ?? null,
      duplicateCopy: request.duplicateCopy === true,
      layout: thermalLayoutFor(request.paperSize, request.printMarginMm),
      orgSettings: request.orgSettings ?? request.printerConfig,
    });
    const job: ReceiptPrintJob = {
      kind: "receipt",
      document,
      invoice,
      template,
      paperSize: request.paperSize,
      ...(request.printMarginMm === undefined ? {} : { printMarginMm: request.printMarginMm }),
      ...(request.copies === undefined ? {} : { copies: request.copies }),
      cashTender: request.cashTender ?? null,
      duplicateCopy: request.duplicateCopy === true,
    };
    const result = await printRuntime(job, {
      orgSettings: request.orgSettings ?? request.printerConfig,
      ...(callbacks.onFallback ? { onFallback: callbacks.onFallback } : {}),
    });
    callbacks.onComplete?.();
    return result;
  });
  if (run.status === "ran") return run.value;
  return { ok: true, channel: "browser", copies: 0, renderer: run.reason === "in_flight" ? "deduped_in_flight" : "deduped" };
}
