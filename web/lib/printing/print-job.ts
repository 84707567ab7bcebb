// What the print runtime prints: a bill receipt, one label document, a batch
// of label documents, or a staff card; and what it reports back.
import type { CashTender, InvoiceDoc } from "@/lib/invoices/invoice-doc";
import type { ReceiptDocument } from "@/lib/invoices/receipt-document";
import type { InvoiceTemplate } from "@/lib/settings/shop-settings";

import type { LabelDocument, LabelSize } from "./label-document";
import type { PaperSize, ThermalPaper } from "./print-layout";
import type { ReceiptPrinterSettings } from "./printer-config";
import type { StaffBadgeDocument } from "./staff-card";

export type { LabelDocument };

export type LabelSheetSize = LabelSize;
export type LabelPrintSide = "left" | "right" | "both";

export interface ReceiptPrintJob {
  kind: "receipt";
  document: ReceiptDocument;
  invoice: InvoiceDoc;
  template: InvoiceTemplate;
  paperSize: PaperSize;
  printMarginMm?: number;
  copies?: number;
  cashTender?: CashTender | null;
  duplicateCopy?: boolean;
}

export interface LabelPrintJob {
  kind: "label";
  document: LabelDocument;
}

export interface LabelBatchPrintJob {
  kind: "label_batch";
  size: LabelSheetSize;
  documents: LabelDocument[];
  paperStockId?: string;
  printSide?: LabelPrintSide;
}

export interface CardPrintJob {
  kind: "card";
  document: StaffBadgeDocument;
}

export type PrintJob = ReceiptPrintJob | LabelPrintJob | LabelBatchPrintJob | CardPrintJob;

export type PrintRenderer =
  | "a4_pdf_silent"
  | "thermal_preview"
  | "thermal_canvas"
  | "zpl"
  | "tspl"
  | "fargo"
  | "browser"
  | "browser_html"
  | "deduped"
  | "deduped_in_flight";

export interface PrintResult {
  /** Always true: a failure is thrown as a PrintError. */
  ok: true;
  channel: "direct" | "browser";
  copies: number;
  renderer: PrintRenderer;
}

// ---------------------------------------------------------------------------
// What the jobs need from the layers that render them

export interface MountedCapture {
  element: HTMLElement;
  cleanup: () => void;
}

/** What the receipt job needs from the bill layer. */
export interface ReceiptJobServices {
  /** The job's own bill rendered off-screen, never a preview the screen happens to show. */
  mountForCapture(job: ReceiptPrintJob): Promise<MountedCapture>;
  unmountCaptureRoot(): void;
  rasterFromPreview(input: {
    element: HTMLElement;
    thermalPaper: ThermalPaper;
    printerConfig: ReceiptPrinterSettings;
  }): Promise<Uint8Array>;
  rasterFromLayout(input: {
    document: ReceiptPrintJob["document"];
    thermalPaper: ThermalPaper;
    printerConfig: ReceiptPrinterSettings;
  }): Promise<Uint8Array>;
  /** The PDF of the job's own bill. */
  buildJobPdf(job: ReceiptPrintJob): Promise<Uint8Array>;
  printInBrowser(job: ReceiptPrintJob): Promise<void>;
}

export interface LabelEncodeOptions {
  paperStockId?: string;
  side?: LabelPrintSide;
}

/** What the label jobs need from the label encoders and sheets. */
export interface LabelJobServices {
  setLabelDpi(dpi: number): void;
  encodeLabel(language: "ZPL" | "TSPL", document: LabelDocument, options: LabelEncodeOptions): Uint8Array;
  encodeLabelBatch(language: "ZPL" | "TSPL", documents: LabelDocument[], options: LabelEncodeOptions): Uint8Array;
  /** One document per copy, each of one copy. */
  expandLabelCopies(documents: LabelDocument[]): LabelDocument[];
  labelSheetHtml(size: LabelSheetSize, document: LabelDocument): string;
  labelBatchSheetHtml(size: LabelSheetSize, documents: LabelDocument[]): string;
  wholesaleLabelSheetHtml(
    size: LabelSheetSize,
    documents: LabelDocument[],
    paperStockId: string | undefined,
    side: LabelPrintSide,
  ): string;
  printHtml(html: string): Promise<void>;
}

