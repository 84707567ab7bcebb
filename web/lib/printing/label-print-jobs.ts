// Label print jobs as the label pages start them: one item's labels, a batch
// of items, or built label documents, each through the print runtime.
import { buildLabelDocument, type LabelDocument, type LabelSize, type ShopLabelData } from "./label-document";
import type { LabelBatchItem } from "./label-sheets";
import type { LabelBatchPrintJob, LabelPrintJob, LabelPrintSide, PrintResult } from "./print-job";
import { printRuntime } from "./print-runtime";
import { isAnyDirectPrintTransportAvailable } from "./print-transport";
import { labelPrinterUnchosen, printerProfiles } from "./printer-profiles";
import { isNativeShell } from "@/lib/shell/native-bridge";

export type PrintJobRunner = (job: LabelPrintJob | LabelBatchPrintJob, orgSettings: unknown) => Promise<PrintResult>;

async function runtimeRunner(job: LabelPrintJob | LabelBatchPrintJob, orgSettings: unknown): Promise<PrintResult> {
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

export function printShopLabel(size: LabelSize, data: ShopLabelData, copies: number, orgSettings: unknown, run: PrintJobRunner = runtimeRunner) {
  return run(shopLabelJob(size, data, copies), orgSettings);
}

export function printLabelDocuments(
  documents: readonly LabelDocument[],
  size: LabelSize,
  orgSettings: unknown,
  paperStockId?: string | null,
  side?: LabelPrintSide,
  run: PrintJobRunner = runtimeRunner,
) {
  return run(labelDocumentsJob(documents, size, paperStockId, side), orgSettings);
}

export function printShopLabelBatch(size: LabelSize, items: readonly LabelBatchItem[], orgSettings: unknown, run: PrintJobRunner = runtimeRunner) {
  const documents = items.map((item) => buildLabelDocument({ data: item.data, size, copies: item.copies }));
  return printLabelDocuments(documents, size, orgSettings, undefined, undefined, run);
}

/** Whether this device must name its label printer before labels print (`labelPrinterUnchosen`). */
export async function labelPrinterNeedsChoosing(orgSettings: unknown): Promise<boolean> {
  const profile = printerProfiles.resolve("label", orgSettings);
  return labelPrinterUnchosen(profile, await isAnyDirectPrintTransportAvailable(), isNativeShell());
}
