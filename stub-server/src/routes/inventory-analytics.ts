// Stock insights of the branch in the headers: snapshot, best and slowest
// sellers over 7, 30 or 90 days, from the stub's items and bills.
import {
  analyticsWindowOf,
  analyticsWindowStart,
  computeInventoryAnalytics,
  type AnalyticsSoldLine,
} from "../../../web/lib/inventory/inventory-analytics.js";
import type { FixtureData, StubItem, StubSale } from "../fixture.js";
import { ok } from "../http.js";
import { saleEditsSince } from "../record-edits.js";
import { scopeOf, type Route } from "../router.js";
import type { StubState } from "../state.js";

type AnalyticsItem = StubItem & { reorderLevel?: number; displayName?: string };

interface TimedSale {
  at: number;
  sale: StubSale;
}

/** A bill's time; one without a readable time sorts after every other. */
function timeOf(sale: StubSale): number {
  const at = Date.parse(sale.createdAt);
  return Number.isNaN(at) ? Number.POSITIVE_INFINITY : at;
}

/**
 * An organisation's bills in the order of their time, kept as bills are
 * appended and brought up to date by the bills changed in place (an edit may
 * move a bill's date), so that a window's bills are found by their time
 * instead of reading a year of bills for a week of them. A replaced or
 * shortened array, or a log that no longer holds the last read's position,
 * orders every bill again.
 */
class SalesByTime {
  private array: readonly StubSale[] | null = null;
  private indexed = 0;
  private logAt = 0;
  private sorted: TimedSale[] = [];
  private readonly bySale = new Map<string, TimedSale>();
  /** Bills the last look between two times handed out, for tests: what a window cost. */
  lastRead = 0;

  constructor(private readonly organizationId: string) {}

  /** The organisation's bills from `since` to `until` (both counted), oldest first. */
  between(state: StubState, since: number, until: number): StubSale[] {
    this.catchUp(state);
    const found: StubSale[] = [];
    for (let index = this.firstAtOrAfter(since); index < this.sorted.length; index += 1) {
      const entry = this.sorted[index] as TimedSale;
      if (entry.at > until) break;
      found.push(entry.sale);
    }
    this.lastRead = found.length;
    return found;
  }

  private catchUp(state: StubState): void {
    const array = state.data.sales;
    const edits = saleEditsSince(state, this.organizationId, this.logAt);
    this.logAt = edits.end;
    if (array !== this.array || array.length < this.indexed || edits.ids === null) {
      this.array = array;
      this.indexed = 0;
      this.sorted = [];
      this.bySale.clear();
    }
    const appended = this.indexed === 0 && this.sorted.length === 0;
    for (; this.indexed < array.length; this.indexed += 1) {
      const sale = array[this.indexed] as StubSale;
      if (sale.organizationId !== this.organizationId) continue;
      const entry = { at: timeOf(sale), sale };
      this.bySale.set(sale.id, entry);
      if (appended) this.sorted.push(entry);
      else this.insert(entry);
    }
    if (appended) this.sorted.sort((left, right) => left.at - right.at);
    for (const id of edits.ids ?? []) {
      const entry = this.bySale.get(id);
      if (!entry) continue;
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

// Each organisation's bills by time, kept for the fixture data they were ordered from.
const salesByTime = new WeakMap<FixtureData, Map<string, SalesByTime>>();

function salesByTimeOf(state: StubState, organizationId: string): SalesByTime {
  let byOrg = salesByTime.get(state.data);
  if (!byOrg) {
    byOrg = new Map();
    salesByTime.set(state.data, byOrg);
  }
  let found = byOrg.get(organizationId);
  if (!found) {
    found = new SalesByTime(organizationId);
    byOrg.set(organizationId, found);
  }
  return found;
}

/** For tests in the same process: how many bills the organisation's last stock insights read (null: none asked yet). */
export function insightsBillsReadLast(state: StubState, organizationId: string): number | null {
  return salesByTime.get(state.data)?.get(organizationId)?.lastRead ?? null;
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
      // The insights read every bill of the window: kept until the next write
      // (and at most a minute, as the window moves with the clock), so that
      // going back and forth to the stock page does not read a year of bills each time.
      const branchKey = branch === null ? "" : branch === "all" ? "all" : branch.id;
      const key = ["inventory-analytics", organization.id, branchKey, String(window), String(Math.floor(now / 60_000))].join("\u0000");
      return ok(
        context.state.kept(key, () => {
          const inBranch = (branchId: string) => branch === null || branch === "all" || branchId === branch.id;
          const items = (context.state.data.items as AnalyticsItem[]).filter(
            (item) => item.organizationId === organization.id && inBranch(item.branchId),
          );
          // Only the window's bills give lines, found by their time: a year of bills
          // outside the window is not read.
          const since = analyticsWindowStart(window, now);
          const lines: AnalyticsSoldLine[] = [];
          for (const sale of salesByTimeOf(context.state, organization.id).between(context.state, since, now)) {
            if (sale.status !== "COMPLETED" || !inBranch(sale.branchId)) continue;
            const soldAt = Date.parse(sale.createdAt);
            if (!(soldAt >= since && soldAt <= now)) continue;
            for (const line of sale.items) {
              if (line.inventoryItemId) lines.push({ inventoryItemId: line.inventoryItemId, qty: line.qty, amountRupees: line.qty * line.priceRupees, soldAt });
            }
          }
          const stock = items.map((item) => ({
            id: item.id,
            label: item.displayName ?? item.name,
            quantity: item.quantity,
            sellPaise: item.sellPaise,
            barcode: item.barcode,
            reorderLevel: item.reorderLevel ?? 0,
          }));
          return computeInventoryAnalytics(stock, lines, window, now);
        }),
      );
    },
  },
];
