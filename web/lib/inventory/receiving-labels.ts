// Receiving barcodes of a wholesale variant: how many to print, the carton
// fields of each printed code, and the texts of results and batches. Printed
// labels are not stock; a warehouse scan of one code adds exactly one piece.
import { packMonthLabel } from "@/lib/printing/bundle-label-lines";
import type { PackagingCarton } from "@/lib/warehouse/packaging-labels";

export const RECEIVING_TEXTS = {
  title: "Print receiving barcodes",
  note: "Printed labels are not stock. Warehouse scan of a unique barcode adds exactly 1.",
  howMany: "How many new labels",
  enterCount: "Enter how many labels to print.",
  confirmMany: (count: number) => `Create ${count} new barcodes? Each one is saved before it prints.`,
  created: (batch: string, printed: number, stock: number) => `${batch}: ${printed} labels created. Stock stayed ${stock}. Printing does not receive stock.`,
  printFailed: (batch: string, printed: number, stock: number) =>
    `${batch} was saved (${printed} labels, stock ${stock}). Print failed — use Reprint. Stock was not increased.`,
  createFailed: "Could not create labels",
  batchLine: (printed: number, received: number, pending: number, stock: number | null) =>
    `Printed ${printed} · Received ${received} · Pending ${pending}${stock === null ? "" : ` · Available stock ${stock}`}`,
  noBatches: "No receiving labels printed yet.",
  batchesFailed: "Could not load print batches",
  reprint: "Reprint",
  scanned: "Scanned",
  pending: "Pending",
  cancel: "Cancel",
  reprinted: (count: number, stock: number | null) => `Reprinted ${count} existing labels. No new barcodes. Stock ${stock === null ? "unchanged" : stock}.`,
  reprintFailed: "Reprint failed",
  unitLine: (barcode: string, status: string, name: string | null) => `${barcode} · ${status}${name ? ` · ${name}` : ""}`,
  cancelled: (barcode: string) => `${barcode} cancelled. Stock was not changed.`,
  cancelFailed: "Cancel failed",
  receiveStock: "Receive stock",
  defaultBatch: "Receive",
  summary: (printed: number, received: number, pending: number) => `Printed ${printed} · Received ${received} · Pending scan ${pending}`,
} as const;

export const DEFAULT_RECEIVING_LABELS = 100;
/** Above this many, the count is confirmed before any barcode is created. */
export const RECEIVING_CONFIRM_ABOVE = 500;

export type LabelCount = { ok: true; count: number; needsConfirm: boolean } | { ok: false; error: string };

export function receivingLabelCount(text: string): LabelCount {
  const value = Math.floor(Number(text.trim()));
  if (text.trim() === "" || !Number.isFinite(value) || value <= 0) return { ok: false, error: RECEIVING_TEXTS.enterCount };
  return { ok: true, count: value, needsConfirm: value > RECEIVING_CONFIRM_ABOVE };
}

export function receiveSummaryText(counts: { printed: number; received: number; pending: number } | undefined): string | null {
  if (!counts || (counts.printed === 0 && counts.received === 0 && counts.pending === 0)) return null;
  return RECEIVING_TEXTS.summary(counts.printed, counts.received, counts.pending);
}

export interface ReceivingVariant {
  id: string;
  sku: string | null;
}

/** One carton per printed code, one copy each, no MRP, one piece. */
export function receivingCartons(codes: readonly string[], variant: ReceivingVariant, productName: string, batchCode: string | null, now: Date): PackagingCarton[] {
  const partNumber = variant.sku?.trim() || productName;
  const month = packMonthLabel(now);
  return codes.map((code) => ({
    inventoryItemId: variant.id,
    productName,
    partNumber,
    genericBarcode: code,
    mrpPaise: null,
    qtyPcs: 1,
    packMonthLabel: batchCode?.trim() || RECEIVING_TEXTS.defaultBatch,
    packMonth: month,
    titleLines: [productName],
    packerCode: null,
    hsn: null,
    copies: 1,
  }));
}
