// What each item sold, kept per day with the bills: the stock insights' best
// and slowest sellers add up one small record per day of their window instead
// of reading the window's bills (a year of a busy shop's bills is a hundred
// thousand). Each bill adds its counted lines to the record of its day, by
// its branch, in the transaction that writes it; a bill written again first
// takes away what it added, so the records never drift from the bills.
//
// Days are whole days of the clock's time (UTC), not the shop's calendar: a
// record only groups bills, and a change of the shop's time zone must not
// move them. The window (now less 7, 30 or 90 days, to the millisecond) cuts
// its first day, and may cut its last one (bills dated after now): the bills
// of the cut-off part are read through the sales' "newest" index and taken
// away, or, when the part inside the window is the smaller, read and added
// instead of that day's record.

import { numberOrNull } from "@/lib/money/loose-numbers";
import { saleItems } from "@/lib/invoices/invoice-doc";
import { soldFigures, soldUnits } from "../../inventory/inventory-analytics";
import { isJsonObject, type JsonObject, type SoldCounts } from "../store/local-db-types";
import { textField } from "../store/record-fields";

export const SOLD_DAY_MS = 86_400_000;
const SOLD_DAY_TAG = "sold-day";

/** A line as the insights count it: the item, its quantity and its amount (rupees), both in millionths. */
export type SoldLine = [itemId: string, qtyUnits: number, amountUnits: number];

/** A bill as the insights count it: when it was sold, its branch ("" for none) and its counted lines. */
export interface SoldBill {
  at: number;
  branch: string;
  lines: SoldLine[];
  /** Whether the sales' "newest" index finds the bill by this time (it does unless the time came from `soldAt`). */
  indexed: boolean;
}

/** The key of an organisation's record of one day, in the meta store: an array key no organisation id can take. */
export type SoldDayKey = [orgId: string, tag: typeof SOLD_DAY_TAG, day: number];

/**
 * One day's record. It has no orgId field, so the meta store's organisation
 * index does not list it (the key begins with the organisation).
 */
export interface SoldDayRecord {
  id: SoldDayKey;
  /** By branch ("" for bills without one), by item: [quantity, amount] in millionths of the indexed bills. */
  branches: Record<string, Record<string, [number, number]>>;
  /** The day's bills the "newest" index does not find by their time, by sale id: counted one by one. */
  loose?: Record<string, SoldBill>;
}

export function soldDayKey(orgId: string, day: number): SoldDayKey {
  return [orgId, SOLD_DAY_TAG, day];
}

export function isSoldDayRecord(record: unknown): boolean {
  const id = (record as { id?: unknown } | null)?.id;
  return Array.isArray(id) && id[1] === SOLD_DAY_TAG;
}

export function soldDayOf(time: number): number {
  return Math.floor(time / SOLD_DAY_MS);
}

/**
 * What a stored sale counts for: the lines of a completed bill that name an
 * item and sell a quantity above 0, at the bill's time (its createdAt, else
 * its soldAt); null for a bill that counts for nothing.
 */
export function soldBillOf(sale: unknown): SoldBill | null {
  if (!isJsonObject(sale)) return null;
  const status = textField(sale.status) || "COMPLETED";
  if (status !== "COMPLETED") return null;
  const at = Date.parse(textField(sale.createdAt) || textField(sale.soldAt));
  if (Number.isNaN(at)) return null;
  const lines: SoldLine[] = [];
  for (const line of saleItems(sale) as unknown as JsonObject[]) {
    if (!isJsonObject(line)) continue;
    const itemId = textField(line.inventoryItemId);
    const qty = numberOrNull(line.qty) ?? 0;
    if (!itemId || !(qty > 0)) continue;
    const amount = numberOrNull(line.lineTotalRupees) ?? qty * (numberOrNull(line.priceRupees) ?? 0);
    lines.push([itemId, soldUnits(qty), soldUnits(amount)]);
  }
  if (lines.length === 0) return null;
  // The "newest" index keys a sale by its createdAt text alone (see `saleTimeKey`).
  const indexed = typeof sale.createdAt === "string" && Date.parse(sale.createdAt) === at;
  return { at, branch: textField(sale.branchId), lines, indexed };
}

function sameBill(left: SoldBill | null, right: SoldBill | null): boolean {
  return JSON.stringify(left) === JSON.stringify(right);
}

/** A sale's row replaced: what it counted before and what it counts now (null: nothing, or no row). */
export interface SoldMove {
  saleId: string;
  beforeOrg: string | null;
  before: SoldBill | null;
  afterOrg: string;
  after: SoldBill | null;
}

/** Whether the move changes any record: a bill written again with the same counted lines does not. */
export function soldMoveChanges(move: SoldMove): boolean {
  return !(move.beforeOrg === move.afterOrg && sameBill(move.before, move.after));
}

/** The day records a move touches, as "orgId, day" pairs. */
export function soldMoveDays(move: SoldMove): Array<[orgId: string, day: number]> {
  const days: Array<[string, number]> = [];
  if (move.before && move.beforeOrg !== null) days.push([move.beforeOrg, soldDayOf(move.before.at)]);
  if (move.after) days.push([move.afterOrg, soldDayOf(move.after.at)]);
  return days;
}

function addLines(record: SoldDayRecord, bill: SoldBill, sign: 1 | -1): void {
  const items = (record.branches[bill.branch] ??= {});
  for (const [itemId, qty, amount] of bill.lines) {
    const [heldQty, heldAmount] = items[itemId] ?? [0, 0];
    const next: [number, number] = [heldQty + sign * qty, heldAmount + sign * amount];
    // Whole numbers: the last bill of an item taken away leaves exactly nothing.
    if (next[0] === 0 && next[1] === 0) delete items[itemId];
    else items[itemId] = next;
  }
  if (Object.keys(items).length === 0) delete record.branches[bill.branch];
}

/** Moves a day's record by a bill taken away (-1) or added (1). */
export function applySoldBill(record: SoldDayRecord, saleId: string, bill: SoldBill, sign: 1 | -1): void {
  if (bill.indexed) {
    addLines(record, bill, sign);
    return;
  }
  const loose = { ...(record.loose ?? {}) };
  if (sign > 0) loose[saleId] = bill;
  else delete loose[saleId];
  if (Object.keys(loose).length === 0) delete record.loose;
  else record.loose = loose;
}

export function isEmptySoldDay(record: SoldDayRecord): boolean {
  return Object.keys(record.branches).length === 0 && record.loose === undefined;
}

/** Whether bills of `branch` count for the insights of `branchId` (null: every branch): a bill without a branch counts for every one. */
export function countsForBranch(branchId: string | null, branch: string): boolean {
  if (branchId === null || branchId === "" || branchId === "all") return true;
  return branch === "" || branch === branchId;
}

function addCount(counts: SoldCounts, itemId: string, qty: number, amount: number, sign: 1 | -1): void {
  const [heldQty, heldAmount] = counts.get(itemId) ?? [0, 0];
  counts.set(itemId, [heldQty + sign * qty, heldAmount + sign * amount]);
}

/** Adds (or takes away) a day record's indexed bills of the branch scope. */
export function addSoldDay(counts: SoldCounts, record: SoldDayRecord, branchId: string | null, sign: 1 | -1): void {
  for (const [branch, items] of Object.entries(record.branches)) {
    if (!countsForBranch(branchId, branch)) continue;
    for (const [itemId, [qty, amount]] of Object.entries(items)) addCount(counts, itemId, qty, amount, sign);
  }
}

/** Adds (or takes away) a bill's lines when it counts for the branch scope. */
export function addSoldBill(counts: SoldCounts, bill: SoldBill, branchId: string | null, sign: 1 | -1): void {
  if (!countsForBranch(branchId, bill.branch)) return;
  for (const [itemId, qty, amount] of bill.lines) addCount(counts, itemId, qty, amount, sign);
}

/**
 * How the window from `since` to `until` (both counted) meets the day
 * records: the days to read, and the stretches of the first and last day
 * whose indexed bills are read one by one.
 * - `firstDay`, `lastDay`: the records read (at most one per day);
 * - `skipFirstDay`: the first day's record is not added; its bills from
 *   `since` on are (`add`), as they are fewer than those before it;
 * - `add`: bills read and added; `takeAway`: bills read and taken away
 *   from their day's record (those before `since`, and after `until`).
 */
export interface SoldWindowPlan {
  firstDay: number;
  lastDay: number;
  skipFirstDay: boolean;
  add: Array<[from: number, to: number]>;
  takeAway: Array<[from: number, to: number]>;
}

export function soldWindowPlan(since: number, until: number): SoldWindowPlan {
  const firstDay = soldDayOf(since);
  const lastDay = soldDayOf(until);
  const firstStart = firstDay * SOLD_DAY_MS;
  const firstEnd = firstStart + SOLD_DAY_MS - 1;
  const lastEnd = lastDay * SOLD_DAY_MS + SOLD_DAY_MS - 1;
  const plan: SoldWindowPlan = { firstDay, lastDay, skipFirstDay: false, add: [], takeAway: [] };
  if (firstDay === lastDay) {
    // A window within one day: its bills themselves.
    plan.skipFirstDay = true;
    plan.add.push([since, until]);
    return plan;
  }
  if (since > firstStart) {
    if (firstEnd - since < since - firstStart) {
      plan.skipFirstDay = true;
      plan.add.push([since, firstEnd]);
    } else plan.takeAway.push([firstStart, since - 1]);
  }
  if (until < lastEnd) plan.takeAway.push([until + 1, lastEnd]);
  return plan;
}

/** What each item sold, as the ranked lists show it, from the counts; items that sold nothing are left out. */
export function soldFiguresOf(counts: SoldCounts): Map<string, { qtySold: number; revenueRupees: number }> {
  const figures = new Map<string, { qtySold: number; revenueRupees: number }>();
  for (const [itemId, [qty, amount]] of counts) {
    if (qty === 0 && amount === 0) continue;
    figures.set(itemId, soldFigures(qty, amount));
  }
  return figures;
}
