// The stock figures as running totals: each item adds its share to its
// branch's tally, and an inventory write moves the tally by the difference
// between the row it replaces and the new one. The dashboard reads the low
// stock and the stock value; the stock insights' snapshot reads the counts,
// the units and the value of the stock that counts (see
// `computeInventoryAnalytics`). Values are kept exact (sell paise times
// thousandths of a unit) so that any order of writes gives the same figure
// as adding up the catalogue.

import { numberOrNull as numberField } from "@/lib/money/loose-numbers";
import { ANALYTICS_UNLIMITED_STOCK, type AnalyticsSnapshot } from "../../inventory/inventory-analytics";
import { toPaiseBigInt } from "../../money/money";
import { isJsonObject, type StockTotals } from "../store/local-db-types";
import { textField } from "../store/record-fields";

/**
 * One branch's tally: low-stock items and the stock value in thousandths of
 * a paisa; and for the insights' snapshot the items, those without a
 * barcode, and the units and value of the stock that counts (none for an
 * unlimited or a negative quantity), in thousandths. A tally written before
 * the snapshot's fields were kept lacks them (the store's upgrade adds them).
 */
export interface BranchStockTally {
  lowStock: number;
  valueMilliPaise: string;
  items?: number;
  noBarcode?: number;
  countedMilliUnits?: string;
  countedValueMilliPaise?: string;
}

/** An organisation's tallies by the items' branchId ("" for items without one). */
export type StockTallies = Record<string, BranchStockTally>;

interface ItemShare {
  branch: string;
  lowStock: number;
  valueMilliPaise: bigint;
  noBarcode: number;
  countedMilliUnits: bigint;
  countedValueMilliPaise: bigint;
}

/** What one stored item adds to its branch's tally; null for a row that is no item. */
export function itemStockShare(data: unknown): ItemShare | null {
  if (!isJsonObject(data)) return null;
  const quantity = numberField(data.quantity) ?? 0;
  const reorderLevel = numberField(data.reorderLevel) ?? 0;
  const sell = toPaiseBigInt(data.sellPaise as string | number | undefined);
  const counted = BigInt(Math.round((quantity >= ANALYTICS_UNLIMITED_STOCK ? 0 : Math.max(0, quantity)) * 1000));
  return {
    branch: textField(data.branchId),
    lowStock: reorderLevel > 0 && quantity <= reorderLevel ? 1 : 0,
    valueMilliPaise: sell * BigInt(Math.round(quantity * 1000)),
    noBarcode: textField(data.barcode).trim() === "" ? 1 : 0,
    countedMilliUnits: counted,
    countedValueMilliPaise: sell * counted,
  };
}

/** Moves the tallies from the row `before` (null: none) to the row `after` (null: removed). */
export function applyItemChange(tallies: StockTallies, before: unknown, after: unknown): void {
  const shift = (share: ItemShare | null, sign: 1 | -1) => {
    if (share === null) return;
    const tally = tallies[share.branch] ?? { lowStock: 0, valueMilliPaise: "0" };
    const moved = (total: string | undefined, by: bigint) => (BigInt(total ?? "0") + BigInt(sign) * by).toString();
    tallies[share.branch] = {
      lowStock: tally.lowStock + sign * share.lowStock,
      valueMilliPaise: moved(tally.valueMilliPaise, share.valueMilliPaise),
      items: (tally.items ?? 0) + sign,
      noBarcode: (tally.noBarcode ?? 0) + sign * share.noBarcode,
      countedMilliUnits: moved(tally.countedMilliUnits, share.countedMilliUnits),
      countedValueMilliPaise: moved(tally.countedValueMilliPaise, share.countedValueMilliPaise),
    };
  };
  shift(itemStockShare(before), -1);
  shift(itemStockShare(after), 1);
}

/** Rounds thousandths of a paisa to the paisa, halves up, as rupees. */
function milliPaiseToRupees(value: bigint): number {
  const shifted = value + 500n;
  const paise = shifted >= 0n ? shifted / 1000n : -((-shifted + 999n) / 1000n);
  return Number(paise) / 100;
}

/** The figures of one branch's items (null: every item) from the tallies. */
export function stockTotalsOfTallies(tallies: StockTallies, branchId: string | null): StockTotals {
  let lowStock = 0;
  let value = 0n;
  for (const [branch, tally] of Object.entries(tallies)) {
    if (branchId !== null && branch !== branchId) continue;
    lowStock += tally.lowStock;
    value += BigInt(tally.valueMilliPaise);
  }
  return { lowStockCount: lowStock, stockValueRupees: milliPaiseToRupees(value) };
}

function round2(value: number): number {
  return Math.round(value * 100) / 100;
}

/**
 * The stock insights' snapshot of one branch's items (null: every item) from
 * the tallies. Units and value are rounded to two places from the exact
 * totals, as the insights round their sums.
 */
export function stockSnapshotOfTallies(tallies: StockTallies, branchId: string | null): AnalyticsSnapshot {
  let items = 0;
  let lowStock = 0;
  let noBarcode = 0;
  let units = 0n;
  let value = 0n;
  for (const [branch, tally] of Object.entries(tallies)) {
    if (branchId !== null && branch !== branchId) continue;
    items += tally.items ?? 0;
    lowStock += tally.lowStock;
    noBarcode += tally.noBarcode ?? 0;
    units += BigInt(tally.countedMilliUnits ?? "0");
    value += BigInt(tally.countedValueMilliPaise ?? "0");
  }
  return {
    skuCount: items,
    totalUnits: round2(Number(units) / 1000),
    stockValueRupees: round2(Number(value) / 100_000),
    lowStockCount: lowStock,
    noBarcodeCount: noBarcode,
  };
}

/** The figures added up over the given items: what the tallies must always equal. */
export function stockTotalsOfItems(items: readonly unknown[]): StockTotals {
  const tallies: StockTallies = {};
  for (const item of items) applyItemChange(tallies, null, item);
  return stockTotalsOfTallies(tallies, null);
}
