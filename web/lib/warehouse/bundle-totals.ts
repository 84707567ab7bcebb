// What a list of bundles adds up to: which statuses count as received, the
// totals over the list and the supply per product. Free of imports, so the
// stub server answers with the very sums the pages make.

export interface BundleTotals {
  printedBundles: number;
  printedPcs: number;
  receivedBundles: number;
  receivedPcs: number;
  pendingBundles: number;
  pendingPcs: number;
  packedOrShippedPcs: number;
}

/** Printed, received and pending bundles of one product. */
export interface SupplyRow {
  inventoryItemId: string;
  itemName: string;
  sku: string | null;
  printedBundles: number;
  printedQty: number;
  receivedBundles: number;
  receivedQty: number;
  pendingBundles: number;
  pendingQty: number;
}

const NOT_RECEIVED: ReadonlySet<string> = new Set(["INCOMPLETE", "VOID", "DAMAGED"]);
const PACKED_OR_SHIPPED: ReadonlySet<string> = new Set(["IN_CARTON", "LOADED", "DISPATCHED"]);

/** A text field as sent: a string as it is, a finite number as its digits, anything else empty. */
export function fieldText(value: unknown): string {
  return typeof value === "string" ? value : typeof value === "number" && Number.isFinite(value) ? String(value) : "";
}

/** A number field as sent: a finite number, or numeric text; else null. */
export function fieldNumber(value: unknown): number | null {
  if (typeof value === "number") return Number.isFinite(value) ? value : null;
  if (typeof value === "string" && value.trim() !== "") {
    const number = Number(value.trim());
    return Number.isFinite(number) ? number : null;
  }
  return null;
}

export function isReceivedStatus(status: string | null | undefined): boolean {
  return !NOT_RECEIVED.has(fieldText(status));
}

export function bundleTotals(bundles: ReadonlyArray<{ qtyPcs: unknown; status: string | null | undefined }>): BundleTotals {
  const totals: BundleTotals = { printedBundles: 0, printedPcs: 0, receivedBundles: 0, receivedPcs: 0, pendingBundles: 0, pendingPcs: 0, packedOrShippedPcs: 0 };
  for (const bundle of bundles) {
    const qty = fieldNumber(bundle.qtyPcs) ?? 0;
    const status = fieldText(bundle.status);
    totals.printedBundles += 1;
    totals.printedPcs += qty;
    if (isReceivedStatus(status)) {
      totals.receivedBundles += 1;
      totals.receivedPcs += qty;
    }
    if (status === "INCOMPLETE") {
      totals.pendingBundles += 1;
      totals.pendingPcs += qty;
    }
    if (PACKED_OR_SHIPPED.has(status)) totals.packedOrShippedPcs += qty;
  }
  return totals;
}

/** The supply per product, in the order each product first appears. */
export function supplyTally(rows: ReadonlyArray<{ inventoryItemId: string; itemName: string; sku: string | null; qtyPcs: number; status: string }>): SupplyRow[] {
  const byItem = new Map<string, SupplyRow>();
  for (const row of rows) {
    const entry = byItem.get(row.inventoryItemId) ?? {
      inventoryItemId: row.inventoryItemId,
      itemName: row.itemName,
      sku: row.sku,
      printedBundles: 0,
      printedQty: 0,
      receivedBundles: 0,
      receivedQty: 0,
      pendingBundles: 0,
      pendingQty: 0,
    };
    entry.printedBundles += 1;
    entry.printedQty += row.qtyPcs;
    if (isReceivedStatus(row.status)) {
      entry.receivedBundles += 1;
      entry.receivedQty += row.qtyPcs;
    }
    if (row.status === "INCOMPLETE") {
      entry.pendingBundles += 1;
      entry.pendingQty += row.qtyPcs;
    }
    byItem.set(row.inventoryItemId, entry);
  }
  return [...byItem.values()];
}
