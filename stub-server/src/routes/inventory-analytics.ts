// Stock insights of the branch in the headers: snapshot, best and slowest
// sellers over 7, 30 or 90 days, from the stub's items and bills.
import {
  ANALYTICS_LIST_SIZE,
  ANALYTICS_UNLIMITED_STOCK,
  analyticsLabelOf,
  analyticsWindowOf,
  analyticsWindowStart,
  type AnalyticsSeller,
  type AnalyticsSnapshot,
  type AnalyticsStockItem,
  type AnalyticsWindow,
  type InventoryAnalytics,
} from "../../../web/lib/inventory/inventory-analytics.js";
import type { FixtureData, StubItem, StubSale } from "../fixture.js";
import { ChangeLog } from "../change-index.js";
import { ok } from "../http.js";
import { saleEditsSince } from "../record-edits.js";
import { scopeOf, type Route } from "../router.js";
import type { StubState } from "../state.js";
import { keptFor, type KeptPerShop } from "../kept-per-shop.js";
import { KeptOrder } from "../kept-order.js";
import { scopeItemsOf, type ScopeItems } from "../kept-scope-items.js";

type AnalyticsItem = StubItem & { reorderLevel?: number };

export interface TimedSale {
  at: number;
  sale: StubSale;
}

/** A bill's time; one without a readable time sorts after every other. */
export function timeOf(sale: StubSale): number {
  const at = Date.parse(sale.createdAt);
  return Number.isNaN(at) ? Number.POSITIVE_INFINITY : at;
}

/**
 * An organisation's bills in the order of their time, kept as bills are
 * appended and brought up to date by the bills changed in place (an edit may
 * move a bill's date), so that a window's bills are found by their time
 * instead of reading a year of bills for a week of them. A replaced or
 * shortened array, or a log that no longer holds the last read's position,
 * orders every bill again (a new generation). The bills appended or changed
 * since are kept in a log of their own, which the windows below read.
 */
class SalesByTime {
  private array: readonly StubSale[] | null = null;
  private indexed = 0;
  private logAt = 0;
  private sorted: TimedSale[] = [];
  private readonly bySale = new Map<string, TimedSale>();
  /** Bills appended or changed since this generation began. */
  private touched = new ChangeLog();
  generation = 0;
  /** Bills the last answer looked at, for tests: what an answer cost. */
  looked = 0;

  constructor(private readonly organizationId: string) {}

  /** The organisation's bills from `since` to `until` (both counted), oldest first. */
  between(since: number, until: number): StubSale[] {
    const found: StubSale[] = [];
    for (let index = this.firstAtOrAfter(since); index < this.sorted.length; index += 1) {
      const entry = this.sorted[index] as TimedSale;
      if (entry.at > until) break;
      found.push(entry.sale);
    }
    return found;
  }

  saleOf(id: string): StubSale | undefined {
    return this.bySale.get(id)?.sale;
  }

  /** The organisation's bills at `fromAt` and before, newest first (equal times in the reverse of their order here). */
  *newestFirst(fromAt: number): Generator<TimedSale> {
    const end = fromAt === Number.POSITIVE_INFINITY ? this.sorted.length : this.firstAtOrAfter(fromAt + 1);
    for (let index = end - 1; index >= 0; index -= 1) yield this.sorted[index] as TimedSale;
  }

  /** Ids of the bills appended or changed from `position` on, and the position after them; null ids when this generation's log no longer holds them. */
  touchedSince(position: number): { ids: string[] | null; end: number } {
    return { ids: this.touched.since(position), end: this.touched.end };
  }

  catchUp(state: StubState): void {
    const array = state.data.sales;
    const edits = saleEditsSince(state, this.organizationId, this.logAt);
    this.logAt = edits.end;
    const afresh = array !== this.array || array.length < this.indexed || edits.ids === null;
    if (afresh) {
      this.array = array;
      this.indexed = 0;
      this.sorted = [];
      this.bySale.clear();
      this.touched = new ChangeLog();
      this.generation += 1;
    }
    for (; this.indexed < array.length; this.indexed += 1) {
      const sale = array[this.indexed] as StubSale;
      if (sale.organizationId !== this.organizationId) continue;
      const entry = { at: timeOf(sale), sale };
      this.bySale.set(sale.id, entry);
      if (afresh) {
        this.sorted.push(entry);
        continue;
      }
      this.insert(entry);
      this.touched.note(sale.id);
    }
    if (afresh) {
      this.sorted.sort((left, right) => left.at - right.at);
      return;
    }
    for (const id of edits.ids ?? []) {
      const entry = this.bySale.get(id);
      if (!entry) continue;
      this.touched.note(id);
      const at = timeOf(entry.sale);
      if (at === entry.at) continue;
      const index = this.sorted.indexOf(entry, this.firstAtOrAfter(entry.at));
      if (index >= 0) this.sorted.splice(index, 1);
      entry.at = at;
      this.insert(entry);
    }
  }

  private insert(entry: TimedSale): void {
    this.sorted.splice(this.firstAtOrAfter(entry.at + 1), 0, entry);
  }

  /** The first position whose time is at or after `at`. */
  private firstAtOrAfter(at: number): number {
    let low = 0;
    let high = this.sorted.length;
    while (low < high) {
      const middle = (low + high) >>> 1;
      const time = (this.sorted[middle] as TimedSale).at;
      if (time < at) low = middle + 1;
      else high = middle;
    }
    return low;
  }
}

interface CountedLine {
  itemId: string;
  qty: number;
  amount: number;
}

/**
 * What each item sold over a window that moves with the clock, for one
 * branch scope: counted as bills come into the window, change, and leave it,
 * so that an answer after a bill costs the bill and the bills the clock moved
 * past, not the window's bills. Each bill's lines are kept as counted, so
 * that a bill leaving or changed takes away exactly what it added. The clock
 * moving back, or a new generation of the bills' order, counts the window
 * afresh.
 */
class WindowSold {
  private readonly counted = new Map<string, CountedLine[]>();
  private readonly sold = new Map<string, { qty: number; revenue: number; lines: number }>();
  private since = Number.NaN;
  private until = Number.NaN;
  private generation = -1;
  private touchedAt = 0;
  /** The bills the last read looked at. */
  examined = new Set<string>();
  /** The items whose figures the last read moved; null when it counted the window afresh. */
  moved: Set<string> | null = null;

  constructor(
    private readonly days: AnalyticsWindow,
    private readonly inBranch: (branchId: string) => boolean,
  ) {}

  /** Brings the window's figures to the window ending `now`. */
  read(bills: SalesByTime, now: number): void {
    const since = analyticsWindowStart(this.days, now);
    const touched = bills.touchedSince(this.touchedAt);
    this.touchedAt = touched.end;
    this.examined = new Set();
    if (bills.generation !== this.generation || touched.ids === null || !(now >= this.until && since >= this.since)) {
      this.counted.clear();
      this.sold.clear();
      this.generation = bills.generation;
      this.moved = null;
      for (const sale of bills.between(since, now)) this.count(sale, since, now);
    } else {
      this.moved = new Set();
      // Bills the window's start moved past, bills its end reached, and bills appended or changed.
      for (const sale of bills.between(this.since, since - 1)) this.uncount(sale.id);
      for (const sale of bills.between(this.until + 1, now)) this.count(sale, since, now);
      for (const id of touched.ids) {
        this.uncount(id);
        const sale = bills.saleOf(id);
        if (sale) this.count(sale, since, now);
      }
    }
    this.since = since;
    this.until = now;
  }

  /** What an item sold in the window, rounded as the ranked lists show it (as `soldInWindow` sums a line per item). */
  figuresOf(itemId: string): { qtySold: number; revenueRupees: number } {
    const total = this.sold.get(itemId);
    if (!total || !(total.qty > 0)) return { qtySold: 0, revenueRupees: 0 };
    return { qtySold: round2(total.qty), revenueRupees: round2(total.revenue) };
  }

  private count(sale: StubSale, since: number, now: number): void {
    this.examined.add(sale.id);
    if (this.counted.has(sale.id) || sale.status !== "COMPLETED" || !this.inBranch(sale.branchId)) return;
    const soldAt = Date.parse(sale.createdAt);
    if (!(soldAt >= since && soldAt <= now)) return;
    const lines: CountedLine[] = [];
    for (const line of sale.items) {
      if (!line.inventoryItemId || !(line.qty > 0)) continue;
      lines.push({ itemId: line.inventoryItemId, qty: line.qty, amount: line.qty * line.priceRupees });
    }
    this.counted.set(sale.id, lines);
    for (const line of lines) this.add(line, 1);
  }

  private uncount(saleId: string): void {
    this.examined.add(saleId);
    const lines = this.counted.get(saleId);
    if (!lines) return;
    this.counted.delete(saleId);
    for (const line of lines) this.add(line, -1);
  }

  private add(line: CountedLine, by: 1 | -1): void {
    this.moved?.add(line.itemId);
    const total = this.sold.get(line.itemId) ?? { qty: 0, revenue: 0, lines: 0 };
    total.lines += by;
    // An item whose last line left sells nothing, exactly (no sum of adds and takes left over).
    if (total.lines === 0) {
      this.sold.delete(line.itemId);
      return;
    }
    total.qty += by * line.qty;
    total.revenue += by * line.amount;
    this.sold.set(line.itemId, total);
  }
}

function round2(value: number): number {
  return Math.round(value * 100) / 100;
}

/** The share of the stock that counts in units and value: none for unlimited stock or a quantity below zero. */
function countedQuantity(quantity: number): number {
  return quantity >= ANALYTICS_UNLIMITED_STOCK ? 0 : Math.max(0, quantity);
}

/** An item as the insights read it. */
function stockItemOf(item: AnalyticsItem): AnalyticsStockItem {
  return {
    id: item.id,
    label: analyticsLabelOf(item),
    quantity: item.quantity,
    sellPaise: item.sellPaise,
    barcode: item.barcode,
    reorderLevel: item.reorderLevel ?? 0,
  };
}

/**
 * The snapshot of a scope's items as running counts, moved by each item that
 * changes: units in thousandths and the value in thousandths of a paisa, kept
 * exact, so that any order of changes gives the figure a sum over the
 * catalogue gives.
 */
class SnapshotTally {
  private items = 0;
  private low = 0;
  private noBarcode = 0;
  private milliUnits = 0n;
  private milliPaise = 0n;

  add(item: AnalyticsStockItem, by: 1 | -1): void {
    const counted = countedQuantity(item.quantity);
    const milliUnits = BigInt(Number.isFinite(counted) ? Math.round(counted * 1000) : 0);
    this.items += by;
    if (item.reorderLevel > 0 && item.quantity <= item.reorderLevel) this.low += by;
    if (!(item.barcode ?? "").trim()) this.noBarcode += by;
    this.milliUnits += BigInt(by) * milliUnits;
    this.milliPaise += BigInt(by) * milliUnits * BigInt(Math.round(item.sellPaise ?? 0));
  }

  snapshot(): AnalyticsSnapshot {
    return {
      skuCount: this.items,
      totalUnits: round2(Number(this.milliUnits) / 1000),
      stockValueRupees: round2(Number(this.milliPaise) / 100_000),
      lowStockCount: this.low,
      noBarcodeCount: this.noBarcode,
    };
  }
}

const byLabel = (left: AnalyticsSeller, right: AnalyticsSeller) => left.label.localeCompare(right.label) || left.itemId.localeCompare(right.itemId);
/** The best sellers' order and the slowest sellers', as `computeInventoryAnalytics` ranks them. */
const bestFirst = (left: AnalyticsSeller, right: AnalyticsSeller) =>
  right.qtySold - left.qtySold || right.revenueRupees - left.revenueRupees || byLabel(left, right);
const slowestFirst = (left: AnalyticsSeller, right: AnalyticsSeller) => left.qtySold - right.qtySold || right.stockQty - left.stockQty || byLabel(left, right);

/**
 * A scope's stock insights for one window, kept between requests: the
 * snapshot as running counts, and the sellers in the best sellers' and the
 * slowest sellers' orders (the items that sold, and those in stock), so that
 * an answer reads its five rows of each. After a write only the items it
 * changed and the items whose sales in the window moved are put back in their
 * places; a new generation of the items, or a window counted afresh, orders
 * every item again.
 */
class KeptInsights {
  private generation = -1;
  private position = 0;
  private readonly stock = new Map<string, AnalyticsStockItem>();
  private readonly sellers = new Map<string, AnalyticsSeller>();
  private tally = new SnapshotTally();
  private readonly best = new KeptOrder<AnalyticsSeller>(bestFirst);
  private readonly slowest = new KeptOrder<AnalyticsSeller>(slowestFirst);
  /** Items the last read looked at, for tests: what an answer cost. */
  looked = 0;

  read(scope: ScopeItems, sold: WindowSold): InventoryAnalytics {
    const changed = scope.changedSince(this.generation, this.position);
    this.generation = scope.generation;
    this.position = changed.end;
    if (changed.ids === null) {
      this.tally = new SnapshotTally();
      this.stock.clear();
      for (const item of scope.byId.values()) {
        const row = stockItemOf(item);
        this.stock.set(row.id, row);
        this.tally.add(row, 1);
      }
    } else {
      for (const id of changed.ids) {
        const was = this.stock.get(id);
        if (was) this.tally.add(was, -1);
        this.stock.delete(id);
        const item = scope.byId.get(id);
        if (!item) continue;
        const row = stockItemOf(item);
        this.stock.set(id, row);
        this.tally.add(row, 1);
      }
    }
    if (changed.ids === null || sold.moved === null) {
      this.sellers.clear();
      for (const row of this.stock.values()) this.sellers.set(row.id, this.sellerOf(row, sold));
      const all = [...this.sellers.values()];
      this.best.reset(all.filter((seller) => seller.qtySold > 0));
      this.slowest.reset(all.filter((seller) => seller.stockQty > 0));
      this.looked = this.stock.size;
    } else {
      const ids = new Set([...changed.ids, ...sold.moved]);
      for (const id of ids) {
        const was = this.sellers.get(id);
        if (was) {
          if (was.qtySold > 0) this.best.remove(was);
          if (was.stockQty > 0) this.slowest.remove(was);
          this.sellers.delete(id);
        }
        const row = this.stock.get(id);
        if (!row) continue;
        const seller = this.sellerOf(row, sold);
        this.sellers.set(id, seller);
        if (seller.qtySold > 0) this.best.put(seller);
        if (seller.stockQty > 0) this.slowest.put(seller);
      }
      this.looked = ids.size;
    }
    return {
      snapshot: this.tally.snapshot(),
      topSellers: this.best.rows.slice(0, ANALYTICS_LIST_SIZE),
      bottomSellers: this.slowest.rows.slice(0, ANALYTICS_LIST_SIZE),
    };
  }

  private sellerOf(row: AnalyticsStockItem, sold: WindowSold): AnalyticsSeller {
    const figures = sold.figuresOf(row.id);
    return { itemId: row.id, label: row.label, qtySold: figures.qtySold, revenueRupees: figures.revenueRupees, stockQty: row.quantity };
  }
}

// Each organisation's bills by time and each scope's windows (what sold, and the insights kept from it), kept
// for the fixture data they were counted from.
const salesByTime: KeptPerShop<SalesByTime> = new WeakMap();
const windows: KeptPerShop<{ sold: WindowSold; insights: KeptInsights }> = new WeakMap();

function salesByTimeOf(state: StubState, organizationId: string): SalesByTime {
  return keptFor(salesByTime, state.data, organizationId, () => new SalesByTime(organizationId));
}

function windowOf(state: StubState, key: string, days: AnalyticsWindow, inBranch: (branchId: string) => boolean) {
  return keptFor(windows, state.data, key, () => ({ sold: new WindowSold(days, inBranch), insights: new KeptInsights() }));
}

/**
 * Orders an organisation's bills by time ahead of the first stock insights,
 * as a server's index is there from the writes that made the shop: the scale
 * seed writes a year of bills at once.
 */
export function prepareSalesByTime(state: StubState, organizationId: string): void {
  salesByTimeOf(state, organizationId).catchUp(state);
}

/** The organisation's bills from `since` to `until` (both counted), oldest first, the order first brought up to date with the writes. */
export function salesBetween(state: StubState, organizationId: string, since: number, until: number): StubSale[] {
  const bills = salesByTimeOf(state, organizationId);
  bills.catchUp(state);
  return bills.between(since, until);
}

/** The organisation's bills with their times, at `fromAt` and before, newest first, the order first brought up to date with the writes. */
export function salesNewestFirst(state: StubState, organizationId: string, fromAt = Number.POSITIVE_INFINITY): Generator<TimedSale> {
  const bills = salesByTimeOf(state, organizationId);
  bills.catchUp(state);
  return bills.newestFirst(fromAt);
}

/** For tests in the same process: how many bills the organisation's last stock insights read (null: none asked yet). */
export function insightsBillsReadLast(state: StubState, organizationId: string): number | null {
  return salesByTime.get(state.data)?.get(organizationId)?.looked ?? null;
}

/** For tests in the same process: how many items the last stock insights of a scope and window looked at (null: none asked yet). */
export function insightsItemsReadLast(state: StubState, organizationId: string, branchKey: string, days: AnalyticsWindow): number | null {
  return windows.get(state.data)?.get([organizationId, branchKey, String(days)].join("\u0000"))?.insights.looked ?? null;
}

export const inventoryAnalyticsRoutes: Route[] = [
  {
    method: "GET",
    path: "/api/v1/shop/inventory/analytics",
    access: "organization",
    handle: (context) => {
      const { organization, branch } = scopeOf(context);
      const window = analyticsWindowOf(context.request.query.get("days"));
      const now = context.state.now();
      // The answer is kept until the next write (and at most a minute, as the
      // window moves with the clock); worked out again, it reads the bills that
      // came, changed or left the window since, and the items they or the writes changed.
      const branchKey = branch === null ? "" : branch === "all" ? "all" : branch.id;
      const key = ["inventory-analytics", organization.id, branchKey, String(window), String(Math.floor(now / 60_000))].join("\u0000");
      return ok(
        context.state.kept(key, () => {
          const inBranch = (branchId: string) => branch === null || branch === "all" || branchId === branch.id;
          const items = scopeItemsOf(context.state, organization.id, branch === null || branch === "all" ? null : branch.id);
          // What each item sold in the window, counted as bills come and go: an
          // answer after a bill reads that bill, not the window's bills.
          const bills = salesByTimeOf(context.state, organization.id);
          bills.catchUp(context.state);
          const kept = windowOf(context.state, [organization.id, branchKey, String(window)].join("\u0000"), window, inBranch);
          kept.sold.read(bills, now);
          bills.looked = kept.sold.examined.size;
          return kept.insights.read(items, kept.sold);
        }),
      );
    },
  },
];
