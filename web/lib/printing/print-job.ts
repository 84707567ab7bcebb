// What the print runtime prints: a bill receipt, one label document, a batch
// of label documents, or a staff card; and what it reports back.
import type { CashTender, InvoiceDoc } from "@/lib/invoices/invoice-doc";
import type { ReceiptDocument } from "@/lib/invoices/receipt-document";
import type { InvoiceTemplate } from "@/lib/settings/shop-settings";

import type { LabelDocument, LabelSize } from "./label-document";
import type { PaperSize } from "./print-layout";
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
