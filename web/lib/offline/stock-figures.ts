// The dashboard's stock figures as running totals: each item adds its share
// to its branch's tally, and an inventory write moves the tally by the
// difference between the row it replaces and the new one. The value is kept
// exact (sell paise times thousandths of a unit) so that any order of writes
// gives the same figure as adding up the catalogue.

import { numberOrNull as numberField } from "@/lib/money/loose-numbers";
import { toPaiseBigInt } from "../money/money";
import { isJsonObject, type StockTotals } from "./local-db-types";
import { textField } from "./record-fields";

/** One branch's tally: low-stock items and the stock value in thousandths of a paisa. */
export interface BranchStockTally {
  lowStock: number;
  valueMilliPaise: string;
}

/** An organisation's tallies by the items' branchId ("" for items without one). */
export type StockTallies = Record<string, BranchStockTally>;

interface ItemShare {
  branch: string;
  lowStock: number;
  valueMilliPaise: bigint;
}

/** What one stored item adds to its branch's tally; null for a row that is no item. */
export function itemStockShare(data: unknown): ItemShare | null {
  if (!isJsonObject(data)) return null;
  const quantity = numberField(data.quantity) ?? 0;
  const reorderLevel = numberField(data.reorderLevel) ?? 0;
  const sell = data.sellPaise as string | number | undefined;
  return {
    branch: textField(data.branchId),
    lowStock: reorderLevel > 0 && quantity <= reorderLevel ? 1 : 0,
    valueMilliPaise: toPaiseBigInt(sell) * BigInt(Math.round(quantity * 1000)),
  };
}

/** Moves the tallies from the row `before` (null: none) to the row `after` (null: removed). */
export function applyItemChange(tallies: StockTallies, before: unknown, after: unknown): void {
  const shift = (share: ItemShare | null, sign: 1 | -1) => {
    if (share === null) return;
    const tally = tallies[share.branch] ?? { lowStock: 0, valueMilliPaise: "0" };
    tallies[share.branch] = {
      lowStock: tally.lowStock + sign * share.lowStock,
      valueMilliPaise: (BigInt(tally.valueMilliPaise) + BigInt(sign) * share.valueMilliPaise).toString(),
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

/** The figures added up over the given items: what the tallies must always equal. */
export function stockTotalsOfItems(items: readonly unknown[]): StockTotals {
  const tallies: StockTallies = {};
  for (const item of items) applyItemChange(tallies, null, item);
  return stockTotalsOfTallies(tallies, null);
}
