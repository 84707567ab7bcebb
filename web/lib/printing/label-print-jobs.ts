// Printing labels: the "label" and "label_batch" jobs of shop and wholesale
// labels, handed to the print runtime, and the label services the runtime
// calls (encoders, sheets and the browser's print frame), installed once.
import { buildLabelDocument, expandLabelCopies, type LabelDocument, type LabelSize, type ShopLabelData } from "./label-document";
import { setLabelDpi } from "./label-dots";
import { encodeTsplLabel, encodeTsplLabelBatch, encodeZplLabel, encodeZplLabelBatch } from "./label-encoders";
import { type LabelBatchItem, shopLabelBatchSheetHtml, shopLabelSheetHtml, wholesaleLabelSheetHtml } from "./label-sheets";
import { printHtmlInHiddenFrame } from "./print-browser";
import type { LabelBatchPrintJob, LabelPrintJob, LabelPrintSide, PrintResult } from "./print-job";
import { type LabelJobServices, printRuntime, registerLabelJobServices } from "./print-runtime";

export const LABEL_JOB_SERVICES: LabelJobServices = {
  setLabelDpi,
  encodeLabel: (language, document, options) => (language === "ZPL" ? encodeZplLabel(document, options) : encodeTsplLabel(document, options)),
  encodeLabelBatch: (language, documents, options) =>
    language === "ZPL" ? encodeZplLabelBatch(documents, options) : encodeTsplLabelBatch(documents, options),
  expandLabelCopies,
  labelSheetHtml: shopLabelSheetHtml,
  labelBatchSheetHtml: shopLabelBatchSheetHtml,
  wholesaleLabelSheetHtml: (size, documents, paperStockId, side) => wholesaleLabelSheetHtml(size, documents, paperStockId, side),
  // The frame is sandboxed without scripts: nothing in a sheet can run.
  printHtml: (html) => printHtmlInHiddenFrame(html),
};

let installed = false;

/** Registers the label services with the print runtime (once). */
export function installLabelJobServices(): void {
  if (installed) return;
  registerLabelJobServices(LABEL_JOB_SERVICES);
  installed = true;
}

export type LabelJobRunner = (job: LabelPrintJob | LabelBatchPrintJob, orgSettings: unknown) => Promise<PrintResult>;

function runtimeRunner(job: LabelPrintJob | LabelBatchPrintJob, orgSettings: unknown): Promise<PrintResult> {
  installLabelJobServices();
  return printRuntime(job, { orgSettings });
}

export function shopLabelJob(size: LabelSize, data: ShopLabelData, copies: number): LabelPrintJob {
  return { kind: "label", document: buildLabelDocument({ data, size, copies }) };
}

export function labelDocumentsJob(
  documents: readonly LabelDocument[],
  size: LabelSize,
  paperStockId?: string | null,
  side?: LabelPrintSide,
): LabelBatchPrintJob {
  const job: LabelBatchPrintJob = { kind: "label_batch", size, documents: [...documents] };
  if (paperStockId) job.paperStockId = paperStockId;
  if (side) job.printSide = side;
  return job;
}

export function printShopLabel(size: LabelSize, data: ShopLabelData, copies: number, orgSettings: unknown, run: LabelJobRunner = runtimeRunner) {
  return run(shopLabelJob(size, data, copies), orgSettings);
}

export function printLabelDocuments(
  documents: readonly LabelDocument[],
  size: LabelSize,
  orgSettings: unknown,
  paperStockId?: string | null,
  side?: LabelPrintSide,
  run: LabelJobRunner = runtimeRunner,
) {
  return run(labelDocumentsJob(documents, size, paperStockId, side), orgSettings);
}

export function printShopLabelBatch(size: LabelSize, items: readonly LabelBatchItem[], orgSettings: unknown, run: LabelJobRunner = runtimeRunner) {
  const documents = items.map((item) => buildLabelDocument({ data: item.data, size, copies: item.copies }));
  return printLabelDocuments(documents, size, orgSettings, undefined, undefined, run);
}
