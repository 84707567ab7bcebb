// The texts of a variant's "History & barcodes" view.
import { formatStockQty } from "@/lib/billing/cart";

export const HISTORY_TEXTS = {
  title: "History & barcodes",
  currentStock: "Current stock",
  variantCreated: "Variant created",
  productInCatalog: "Product in catalog",
  lastUpdated: "Last updated",
  none: "—",
  shelfBarcodes: "Shelf barcodes (billing / labels)",
  primary: "Primary",
  previousAliases: "Previous aliases",
  skuPart: "SKU / part #",
  noPrimary: "No primary barcode",
  noShelfBarcode: "No shelf barcode on this variant yet.",
  receiveStickers: "Receive sticker barcodes",
  pendingBadge: (count: number) => `${count} pending`,
  receivedBadge: (count: number) => `${count} received`,
  pendingTab: (count: number) => `Pending (${count})`,
  receivedTab: (count: number) => `Received (${count})`,
  pendingLine: (batch: string | null, time: string) => `${batch || "Batch"} · printed ${time}`,
  noPending: "No pending stickers — print receive labels to add stock.",
  receivedLine: (batch: string | null, time: string, by: string | null) => `${batch ?? ""} · ${time}${by ? ` · ${by}` : ""}`,
  noReceived: "No receive scans yet.",
  printBatches: "Print batches",
  batchTitle: (batch: string | null, id: string, time: string, by: string | null) => `${batch || id.slice(0, 8)} · ${time} · ${by ?? ""}`,
  batchCounts: (pending: number, received: number, printed: number) => `${pending} pending, ${received} received (${printed} printed)`,
  noPrintBatches: "No print batches yet.",
  stockMovements: "Stock movements",
  noStockMovements: "No stock movements yet.",
  loadFailed: "Could not load history for this variant.",
} as const;

const MOVEMENT_KINDS: Readonly<Record<string, string>> = {
  RECEIPT: "Stock received",
  ISSUE: "Stock issued",
  RETURN: "Return",
  ADJUSTMENT: "Adjustment",
};

export function movementKindText(kind: string): string {
  return MOVEMENT_KINDS[kind] ?? kind;
}

const DATE_TIME = new Intl.DateTimeFormat("en-IN", { dateStyle: "medium", timeStyle: "short", timeZone: "Asia/Kolkata" });

/** A medium date and short time; "—" for what is missing or not a date. */
export function historyTime(value: string | null | undefined): string {
  if (!value) return HISTORY_TEXTS.none;
  const time = Date.parse(value);
  return Number.isNaN(time) ? HISTORY_TEXTS.none : DATE_TIME.format(time);
}

export interface VariantHistory {
  item: { quantity: number; unit: string; createdAt: string | null; updatedAt: string | null; barcode: string | null; barcodeAliases: string[]; sku: string | null };
  product: { createdAt: string } | null;
  receiveLabels: {
    enabled: boolean;
    counts: { pending: number; received: number };
    pendingBarcodes: Array<{ barcode: string; batchCode: string | null; printedAt: string }>;
    receivedBarcodes: Array<{ barcode: string; batchCode: string | null; receivedAt: string; receivedByName: string | null }>;
    batches: Array<{ id: string; batchCode: string | null; createdAt: string; createdBy: string | null; pending: number; received: number; printed: number }>;
  };
  stockMovements: Array<{ id: string; kind: string; qtyPcs: number; barcode: string | null; createdAt: string; actorName: string | null }>;
}

export interface HistoryFacts {
  rows: Array<{ label: string; value: string }>;
  shelf: Array<{ label: string; value: string }> | string;
}

export function historyFacts(history: VariantHistory): HistoryFacts {
  const { item } = history;
  const rows = [
    { label: HISTORY_TEXTS.currentStock, value: formatStockQty(item.quantity, item.unit) },
    { label: HISTORY_TEXTS.variantCreated, value: historyTime(item.createdAt) },
    { label: HISTORY_TEXTS.productInCatalog, value: historyTime(history.product?.createdAt) },
    { label: HISTORY_TEXTS.lastUpdated, value: historyTime(item.updatedAt) },
  ];
  const aliases = item.barcodeAliases.filter(Boolean);
  if (!item.barcode && aliases.length === 0 && !item.sku) return { rows, shelf: HISTORY_TEXTS.noShelfBarcode };
  const shelf: Array<{ label: string; value: string }> = [{ label: HISTORY_TEXTS.primary, value: item.barcode || HISTORY_TEXTS.noPrimary }];
  if (aliases.length > 0) shelf.push({ label: HISTORY_TEXTS.previousAliases, value: aliases.join(", ") });
  if (item.sku) shelf.push({ label: HISTORY_TEXTS.skuPart, value: item.sku });
  return { rows, shelf };
}
