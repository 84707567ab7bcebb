// What the dashboard and the reports hub read: the shop's period summary,
// the organisation's set-up checklist and its "done" mark, the organisation
// record, and the party-order and receiving summaries. Periods are the
// organisation's calendar days, never UTC dates.
import { reportBounds } from "../../../web/lib/reports/report-dates.js";
import { ArrayIdIndex } from "../change-index.js";
import type { FixtureData, StubItem, StubSale } from "../fixture.js";
import { ok } from "../http.js";
import { keptFor, type KeptPerShop } from "../kept-per-shop.js";
import { scopeItemsOf, type ScopeItems } from "../kept-scope-items.js";
import { saleEditsSince } from "../record-edits.js";
import type { StubState } from "../state.js";
import { salesBetween } from "./inventory-analytics.js";
import { receiveDayOf, receiveSummaryOf } from "./shop-stock.js";
import { scopeOf, type Route, type RouteContext } from "../router.js";
import { paiseOf } from "../paise.js";

interface SetupStep {
  id: string;
  label: string;
  optional: boolean;
  href: string;
  isDone: (context: RouteContext) => boolean;
}

const SETUP_STEPS: readonly SetupStep[] = [
  {
    id: "business-profile",
    label: "Add your business details",
    optional: false,
    href: "/settings/organization",
    isDone: (context) => scopeOf(context).organization.name.trim() !== "",
  },
  {
    id: "first-product",
    label: "Add your first product",
    optional: false,
    href: "/shop/inventory",
    isDone: (context) => context.state.data.items.some((item) => item.organizationId === scopeOf(context).organization.id),
  },
  {
    id: "first-bill",
    label: "Create your first bill",
    optional: false,
    href: "/shop/invoices/new",
    isDone: (context) => context.state.data.sales.some((sale) => sale.organizationId === scopeOf(context).organization.id),
  },
  {
    id: "invite-team",
    label: "Invite your team",
    optional: true,
    href: "/settings/members",
    isDone: (context) =>
      context.state.data.memberships.filter((membership) => membership.organizationId === scopeOf(context).organization.id).length > 1,
  },
];

interface CountedSale {
  customerId: string;
  name: string;
  paise: number;
  /** The bill's position in the stored bills: the first bill a customer is met with names them and breaks a tie. */
  position: number;
}

interface CustomerTotal {
  totalPaise: number;
  bills: Map<string, CountedSale>;
}

/**
 * What each customer has spent on the completed bills of one branch scope
 * (every branch's for "all"), for the dashboard's top customer: counted as
 * bills are appended and brought up to date by the bills changed in place,
 * so that an answer after a bill costs that bill, not the year's bills. The
 * top is the customer who spent most, on a tie the one met first in the
 * stored bills (as a count of every bill in their order gives it), and its
 * name the one their first bill carries. A replaced or shortened array, or a
 * log that no longer holds the last read's position, counts every bill again.
 */
class CustomerSpend {
  private array: readonly StubSale[] | null = null;
  private indexed = 0;
  private logAt = 0;
  private readonly counted = new Map<string, CountedSale>();
  private readonly positions = new Map<string, number>();
  private readonly totals = new Map<string, CustomerTotal>();
  private top: string | null = null;
  private topKnown = true;
  /** Bills the last read counted or took away, for tests: what an answer cost. */
  looked = 0;

  constructor(
    private readonly organizationId: string,
    private readonly inScope: (sale: StubSale) => boolean,
  ) {}

  read(state: StubState): { name: string; totalPaise: number; orderCount: number } | null {
    const array = state.data.sales;
    const edits = saleEditsSince(state, this.organizationId, this.logAt);
    this.logAt = edits.end;
    this.looked = 0;
    if (array !== this.array || array.length < this.indexed || edits.ids === null) {
      this.array = array;
      this.indexed = 0;
      this.counted.clear();
      this.positions.clear();
      this.totals.clear();
      this.top = null;
      this.topKnown = true;
    } else {
      for (const id of new Set(edits.ids)) {
        const position = this.positions.get(id);
        const sale = position === undefined ? undefined : array[position];
        if (position === undefined || sale?.id !== id) continue;
        this.uncount(id);
        this.count(sale, position);
      }
    }
    for (; this.indexed < array.length; this.indexed += 1) {
      const sale = array[this.indexed] as StubSale;
      if (sale.organizationId !== this.organizationId) continue;
      this.positions.set(sale.id, this.indexed);
      this.count(sale, this.indexed);
    }
    if (!this.topKnown) {
      this.top = null;
      for (const customerId of this.totals.keys()) if (this.ahead(customerId, this.top)) this.top = customerId;
      this.topKnown = true;
    }
    const top = this.top === null ? undefined : this.totals.get(this.top);
    if (!top) return null;
    return { name: firstOf(top).name, totalPaise: top.totalPaise, orderCount: top.bills.size };
  }

  private count(sale: StubSale, position: number): void {
    this.looked += 1;
    if (!sale.customerId || sale.status !== "COMPLETED" || !this.inScope(sale)) return;
    const entry: CountedSale = { customerId: sale.customerId, name: sale.customerName ?? "", paise: paiseOf(sale.totalRupees), position };
    this.counted.set(sale.id, entry);
    const total = this.totals.get(entry.customerId) ?? { totalPaise: 0, bills: new Map<string, CountedSale>() };
    total.totalPaise += entry.paise;
    total.bills.set(sale.id, entry);
    this.totals.set(entry.customerId, total);
    // A total that grew passes the top or does not; one that fell (a bill below zero) may let another by.
    if (entry.paise < 0) this.topKnown = false;
    else if (this.topKnown && this.ahead(entry.customerId, this.top)) this.top = entry.customerId;
  }

  private uncount(saleId: string): void {
    this.looked += 1;
    const entry = this.counted.get(saleId);
    if (!entry) return;
    this.counted.delete(saleId);
    const total = this.totals.get(entry.customerId);
    if (!total) return;
    total.totalPaise -= entry.paise;
    total.bills.delete(saleId);
    if (total.bills.size === 0) this.totals.delete(entry.customerId);
    // Less spent (or met later) may let another customer by: the top is found again at the read's end.
    this.topKnown = false;
  }

  /** Whether `customerId` comes before `other` (none: always). */
  private ahead(customerId: string, other: string | null): boolean {
    const mine = this.totals.get(customerId);
    const theirs = other === null ? undefined : this.totals.get(other);
    if (!mine) return false;
    if (!theirs) return true;
    if (mine.totalPaise !== theirs.totalPaise) return mine.totalPaise > theirs.totalPaise;
    return firstOf(mine).position < firstOf(theirs).position;
  }
}

function firstOf(total: CustomerTotal): CountedSale {
  let first: CountedSale | undefined;
  for (const entry of total.bills.values()) if (!first || entry.position < first.position) first = entry;
  return first as CountedSale;
}

interface CountedItem {
  /** Its selling price times its quantity, in thousandths of a paisa (quantities have at most three decimals). */
  value: bigint;
  low: boolean;
}

/**
 * The stock figures of one branch scope's items (every branch's for "all"):
 * their selling value and how many are at or under their reorder level,
 * counted from the scope's kept items and brought up to date by the items
 * appended or changed since the last read (a bill, a return, an adjustment,
 * an edit), so that an answer after a bill costs the bill's items, not the
 * catalogue. The value is summed exactly and rounded once. A new generation
 * of the kept items (a replaced or shortened array, a log run over) counts
 * every item again.
 */
class ItemFigures {
  private generation = -1;
  private position = 0;
  private readonly counted = new Map<string, CountedItem>();
  private value = 0n;
  private low = 0;
  /** Items the last read counted, for tests: what an answer cost. */
  looked = 0;

  constructor(private readonly scope: ScopeItems) {}

  read(): { lowStockCount: number; stockValueRupees: number } {
    const { ids, end } = this.scope.changedSince(this.generation, this.position);
    this.looked = 0;
    if (ids === null) {
      this.generation = this.scope.generation;
      this.counted.clear();
      this.value = 0n;
      this.low = 0;
      for (const item of this.scope.byId.values()) this.count(item.id, item);
    } else {
      for (const id of new Set(ids)) this.count(id, this.scope.byId.get(id));
    }
    this.position = end;
    return { lowStockCount: this.low, stockValueRupees: roundedRupees(this.value) };
  }

  /** Counts the item as it is now (none: gone from the scope), in place of what it was counted as before. */
  private count(id: string, item: StubItem | undefined): void {
    this.looked += 1;
    const was = this.counted.get(id);
    if (was) {
      this.value -= was.value;
      if (was.low) this.low -= 1;
      this.counted.delete(id);
    }
    if (!item) return;
    const level = reorderLevelOf(item);
    const now: CountedItem = { value: wholeOf(item.sellPaise) * wholeOf(item.quantity * 1000), low: level > 0 && item.quantity <= level };
    this.counted.set(item.id, now);
    this.value += now.value;
    if (now.low) this.low += 1;
  }
}

/** A figure as a whole number (one that is no number counts nothing). */
function wholeOf(value: number): bigint {
  return Number.isFinite(value) ? BigInt(Math.round(value)) : 0n;
}

/** Thousandths of a paisa as whole rupees, a half rounded up (as `Math.round` does). */
function roundedRupees(milliPaise: bigint): number {
  const unit = 100_000n;
  const whole = milliPaise / unit;
  const rest = milliPaise % unit;
  if (rest * 2n >= unit) return Number(whole + 1n);
  if (rest * 2n < -unit) return Number(whole - 1n);
  return Number(whole);
}

const itemFigures: KeptPerShop<ItemFigures> = new WeakMap();

// The stored items by id (one index per fixture data, which a reset replaces): a bill's line finds its cost without a map of the catalogue.
const itemIndexes = new WeakMap<FixtureData, ArrayIdIndex<StubItem>>();

function itemsById(state: StubState): ArrayIdIndex<StubItem> {
  const data = state.data;
  let index = itemIndexes.get(data);
  if (!index) {
    index = new ArrayIdIndex(() => data.items);
    itemIndexes.set(data, index);
  }
  return index;
}

/** For tests in the same process: how many items the organisation's last dashboard counted for its stock figures (null: none asked yet). */
export function dashboardItemsReadLast(state: StubState, organizationId: string, branchKey: string): number | null {
  return itemFigures.get(state.data)?.get(`${organizationId}\u0000${branchKey}`)?.looked ?? null;
}

// Each organisation's and branch scope's spend per customer, kept for the fixture data it was counted from.
const spends: KeptPerShop<CustomerSpend> = new WeakMap();

type BranchRecord = { organizationId: string; branchId: string };

/** A branch scope (null: every branch): the key its kept figures go by, and whether a bill or an item is in it. */
function branchScope(organizationId: string, branchId: string | null): { key: string; inScope: (record: BranchRecord) => boolean } {
  return {
    key: `${organizationId}\u0000${branchId ?? "all"}`,
    inScope: (record) => record.organizationId === organizationId && (branchId === null || record.branchId === branchId),
  };
}

/** The branch in the headers ("all" or none: every branch) as a scope. */
function scopeInHeaders(context: RouteContext): { organizationId: string; branchId: string | null } {
  const { organization, branch } = scopeOf(context);
  return { organizationId: organization.id, branchId: branch === null || branch === "all" ? null : branch.id };
}

function spendOf(state: StubState, organizationId: string, branchId: string | null): CustomerSpend {
  const { key, inScope } = branchScope(organizationId, branchId);
  return keptFor(spends, state.data, key, () => new CustomerSpend(organizationId, inScope));
}

function itemFiguresOf(state: StubState, organizationId: string, branchId: string | null): ItemFigures {
  const scope = scopeItemsOf(state, organizationId, branchId);
  return keptFor(itemFigures, state.data, branchScope(organizationId, branchId).key, () => new ItemFigures(scope));
}

/**
 * Counts the dashboard's kept figures of a branch scope (null: every branch)
 * ahead of its first answer, as a server's are there from the writes that
 * made the shop: the scale seed writes a year of bills at once.
 */
export function prepareDashboard(state: StubState, organizationId: string, branchId: string | null): void {
  spendOf(state, organizationId, branchId).read(state);
  itemFiguresOf(state, organizationId, branchId).read();
}

/** For tests in the same process: how many bills the organisation's last dashboard counted for its top customer (null: none asked yet). */
export function dashboardBillsReadLast(state: StubState, organizationId: string, branchKey: string): number | null {
  return spends.get(state.data)?.get(`${organizationId}\u0000${branchKey}`)?.looked ?? null;
}

function reorderLevelOf(item: StubItem): number {
  const level = (item as StubItem & { reorderLevel?: number }).reorderLevel;
  return typeof level === "number" ? level : 0;
}

export const dashboardRoutes: Route[] = [
  {
    method: "GET",
    path: "/api/v1/shop/dashboard",
    access: "organization",
    handle: (context) => {
      const { query } = context.request;
      const { organization } = scopeOf(context);
      const bounds = reportBounds(
        { period: query.get("period"), date: query.get("date"), from: query.get("from"), to: query.get("to") },
        new Date(context.state.now()),
        organization.timezone,
      );
      const kind = query.get("invoiceKind");
      // The period's bills by their time, not the year's filtered.
      const inHeaders = scopeInHeaders(context);
      const { inScope } = branchScope(inHeaders.organizationId, inHeaders.branchId);
      const sales = salesBetween(context.state, organization.id, bounds.start, bounds.end).filter(
        (sale) => inScope(sale) && sale.status === "COMPLETED" && (kind === "TAX" || kind === "RETAIL" ? sale.invoiceKind === kind : true),
      );
      const costs = itemsById(context.state);
      const salesPaise = sales.reduce((sum, sale) => sum + paiseOf(sale.totalRupees), 0);
      const costPaise = sales.reduce(
        (sum, sale) => sum + sale.items.reduce((lines, line) => lines + (costs.get(line.inventoryItemId ?? "")?.costPaise ?? 0) * line.qty, 0),
        0,
      );
      const paymentSplit: Record<string, number> = {};
      for (const sale of sales) paymentSplit[sale.paymentMethod] = (paymentSplit[sale.paymentMethod] ?? 0) + 1;
      const stock = itemFiguresOf(context.state, inHeaders.organizationId, inHeaders.branchId).read();
      const top = spendOf(context.state, inHeaders.organizationId, inHeaders.branchId).read(context.state);
      const owed = context.state.data.customers
        .filter((customer) => customer.organizationId === organization.id)
        .reduce((sum, customer) => sum + (customer.udhaarPaise ?? 0), 0);
      return ok({
        period: bounds.period,
        salesPaise: String(salesPaise),
        invoiceCount: sales.length,
        profitPaise: String(salesPaise - costPaise),
        netProfitPaise: String(salesPaise - costPaise),
        expenseTotalPaise: "0",
        outstandingCreditPaise: String(owed),
        lowStockCount: stock.lowStockCount,
        stockValueRupees: stock.stockValueRupees,
        recentReturnsCount: 0,
        paymentSplit,
        topCustomer: top ? { name: top.name, totalPaise: String(top.totalPaise), orderCount: top.orderCount } : null,
      });
    },
  },
  {
    method: "GET",
    path: "/api/v1/organizations/setup-status",
    access: "organization",
    handle: (context) => {
      const items = SETUP_STEPS.map((step) => ({
        id: step.id,
        label: step.label,
        complete: step.isDone(context),
        optional: step.optional,
        href: step.href,
      }));
      return ok({
        items,
        requiredComplete: items.every((item) => item.optional || item.complete),
        onboardingCompleteAt: scopeOf(context).organization.onboardingCompleteAt ?? null,
      });
    },
  },
  {
    method: "GET",
    path: "/api/v1/wholesale/inventory/barcodes/summary",
    access: "organization",
    handle: (context) => {
      const { organization } = scopeOf(context);
      const items = receiveSummaryOf(context.state, organization.id);
      const day = reportBounds({ period: "today" }, new Date(context.state.now()), organization.timezone);
      return ok({ today: receiveDayOf(context.state, organization.id, day.start, day.end), items });
    },
  },
];
