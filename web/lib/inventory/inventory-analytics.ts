// Stock insights for the analytics side panel: the answer's shape, how it is
// computed from stock items and sold lines (the stub server and the offline
// answer share this), and the panel's texts and display rules.
//
// The stub server imports this module, so it stays free of imports.

export const ANALYTICS_WINDOWS = [7, 30, 90] as const;
export type AnalyticsWindow = (typeof ANALYTICS_WINDOWS)[number];
export const DEFAULT_ANALYTICS_WINDOW: AnalyticsWindow = 30;
/** Rows in each ranked list. */
export const ANALYTICS_LIST_SIZE = 5;
/** A quantity at or above this means unlimited stock: it has no units or value to count. */
export const ANALYTICS_UNLIMITED_STOCK = 9999;
const DAY_MS = 86_400_000;

export const INVENTORY_ANALYTICS_TEXTS = {
  snapshot: "Stock snapshot",
  skus: "SKUs",
  units: "Units",
  stockValue: "Stock value",
  alerts: "Alerts",
  stockOk: "Stock OK",
  low: (count: number) => `${count} low`,
  noBarcode: (count: number) => `${count} no barcode`,
  topSellers: "Top sellers",
  sold: (qty: number) => `${qty} sold`,
  noTopSellers: "No linked inventory sales in this period. Sell from stock at counter to track.",
  slowMovers: "Slow movers",
  slowMoversWindow: (days: number) => `In stock · ${days}d`,
  inStock: (qty: number) => `${qty} in stock`,
  noSlowMovers: "No in-stock items to rank yet.",
  slowMoversNote: "Items with the fewest sales while still in stock — consider promos or less reordering.",
  loading: "Loading insights...",
  failed: "Failed to load insights",
  windowLabel: (days: number) => `${days}d`,
  unnamedItem: "Item",
} as const;

export interface AnalyticsSnapshot {
  skuCount: number;
  totalUnits: number;
  stockValueRupees: number;
  lowStockCount: number;
  noBarcodeCount: number;
}

export interface AnalyticsSeller {
  itemId: string;
  label: string;
  qtySold: number;
  revenueRupees: number;
  stockQty: number;
}

export interface InventoryAnalytics {
  snapshot: AnalyticsSnapshot;
  topSellers: AnalyticsSeller[];
  bottomSellers: AnalyticsSeller[];
}

export interface AnalyticsStockItem {
  id: string;
  label: string;
  quantity: number;
  sellPaise: number | null;
  barcode: string | null;
  reorderLevel: number;
}

export interface AnalyticsSoldLine {
  inventoryItemId: string;
  qty: number;
  /** What the line brought in, in rupees. */
  amountRupees: number;
  soldAt: number;
}

/**
 * A ranked row's label: the variant's own display name (the stock list's
 * `displayName`, the item's name on the server and on the device alike), so
 * that two sizes of one product read apart; "Item" for an item without one.
 * The server and the device's offline answer both name rows by this.
 */
export function analyticsLabelOf(item: { name?: unknown }): string {
  return (typeof item.name === "string" ? item.name.trim() : "") || INVENTORY_ANALYTICS_TEXTS.unnamedItem;
}

/** 7, 30 or 90 from the query; anything else is the default window. */
export function analyticsWindowOf(text: string | number | null | undefined): AnalyticsWindow {
  const days = Number(text);
  return (ANALYTICS_WINDOWS as readonly number[]).includes(days) ? (days as AnalyticsWindow) : DEFAULT_ANALYTICS_WINDOW;
}

export function inventoryAnalyticsPath(days: AnalyticsWindow): string {
  return `/api/v1/shop/inventory/analytics?days=${days}`;
}

function round2(value: number): number {
  return Math.round(value * 100) / 100;
}

/** The first instant of the last `days` days before `now`: a line sold from then to `now` counts. */
export function analyticsWindowStart(days: AnalyticsWindow, now: number): number {
  return now - days * DAY_MS;
}

/**
 * The first `count` of `rows` in `compare`'s order, as sorting them all and
 * taking the head would give (`compare` is a total order): one pass that keeps
 * the best `count` so far, so a catalogue of any size is not sorted for five rows.
 */
export function firstInOrder<Row>(rows: Iterable<Row>, count: number, compare: (left: Row, right: Row) => number): Row[] {
  const kept: Row[] = [];
  if (count <= 0) return kept;
  for (const row of rows) {
    if (kept.length === count && compare(row, kept[count - 1] as Row) >= 0) continue;
    let at = kept.length === count ? count - 1 : kept.length;
    while (at > 0 && compare(row, kept[at - 1] as Row) < 0) at -= 1;
    kept.splice(at, 0, row);
    if (kept.length > count) kept.pop();
  }
  return kept;
}

/**
 * Sold quantities and amounts are added up in millionths, as whole numbers:
 * a sum of whole numbers is the same in any order, so figures kept per day
 * and added up (the device's) equal a sum over the lines in whatever order
 * the bills were read.
 */
export const SOLD_UNIT_SCALE = 1_000_000;

/** A quantity or an amount in millionths. */
export function soldUnits(value: number): number {
  return Math.round(value * SOLD_UNIT_SCALE);
}

/** What an item sold, as the ranked lists show it, from its quantity and amount in millionths. */
export function soldFigures(qtyUnits: number, amountUnits: number): { qtySold: number; revenueRupees: number } {
  return { qtySold: round2(qtyUnits / SOLD_UNIT_SCALE), revenueRupees: round2(amountUnits / SOLD_UNIT_SCALE) };
}

/** What each item sold in the window: quantity and revenue, rounded as the ranked lists show them. */
export function soldInWindow(lines: readonly AnalyticsSoldLine[], days: AnalyticsWindow, now: number): Map<string, { qtySold: number; revenueRupees: number }> {
  const since = analyticsWindowStart(days, now);
  const sold = new Map<string, { qty: number; revenue: number }>();
  for (const line of lines) {
    if (!(line.soldAt >= since && line.soldAt <= now) || !(line.qty > 0)) continue;
    const entry = sold.get(line.inventoryItemId) ?? { qty: 0, revenue: 0 };
    entry.qty += soldUnits(line.qty);
    entry.revenue += soldUnits(line.amountRupees);
    sold.set(line.inventoryItemId, entry);
  }
  return new Map([...sold].map(([id, entry]) => [id, soldFigures(entry.qty, entry.revenue)]));
}

/** Snapshot of the stock and the best and slowest sellers of the last `days` days. */
export function computeInventoryAnalytics(
  items: readonly AnalyticsStockItem[],
  lines: readonly AnalyticsSoldLine[],
  days: AnalyticsWindow,
  now: number,
): InventoryAnalytics {
  return rankInventoryAnalytics(items, soldInWindow(lines, days, now));
}

/** Snapshot of the stock and the best and slowest sellers, from what each item sold in the window (none when absent). */
export function rankInventoryAnalytics(
  items: readonly AnalyticsStockItem[],
  sold: ReadonlyMap<string, { qtySold: number; revenueRupees: number }>,
): InventoryAnalytics {
  const counted = (item: AnalyticsStockItem) => (item.quantity >= ANALYTICS_UNLIMITED_STOCK ? 0 : Math.max(0, item.quantity));
  const sellers: AnalyticsSeller[] = items.map((item) => ({
    itemId: item.id,
    label: item.label,
    qtySold: sold.get(item.id)?.qtySold ?? 0,
    revenueRupees: sold.get(item.id)?.revenueRupees ?? 0,
    stockQty: item.quantity,
  }));
  const byLabel = (a: AnalyticsSeller, b: AnalyticsSeller) => a.label.localeCompare(b.label) || a.itemId.localeCompare(b.itemId);
  return {
    snapshot: {
      skuCount: items.length,
      totalUnits: round2(items.reduce((sum, item) => sum + counted(item), 0)),
      stockValueRupees: round2(items.reduce((sum, item) => sum + ((item.sellPaise ?? 0) / 100) * counted(item), 0)),
      lowStockCount: items.filter((item) => item.reorderLevel > 0 && item.quantity <= item.reorderLevel).length,
      noBarcodeCount: items.filter((item) => !(item.barcode ?? "").trim()).length,
    },
    topSellers: firstInOrder(
      sellers.filter((seller) => seller.qtySold > 0),
      ANALYTICS_LIST_SIZE,
      (a, b) => b.qtySold - a.qtySold || b.revenueRupees - a.revenueRupees || byLabel(a, b),
    ),
    bottomSellers: firstInOrder(
      sellers.filter((seller) => seller.stockQty > 0),
      ANALYTICS_LIST_SIZE,
      (a, b) => a.qtySold - b.qtySold || b.stockQty - a.stockQty || byLabel(a, b),
    ),
  };
}

/** The alert line: "<n> low" or "Stock OK", then "<n> no barcode" when some lack one. */
export function analyticsAlertTexts(snapshot: AnalyticsSnapshot): string[] {
  const texts: string[] = [
    snapshot.lowStockCount > 0 ? INVENTORY_ANALYTICS_TEXTS.low(snapshot.lowStockCount) : INVENTORY_ANALYTICS_TEXTS.stockOk,
  ];
  if (snapshot.noBarcodeCount > 0) texts.push(INVENTORY_ANALYTICS_TEXTS.noBarcode(snapshot.noBarcodeCount));
  return texts;
}

/** The small texts of one ranked row: sold count, revenue when above 0, stock when asked and above 0. */
export function sellerRowFacts(seller: AnalyticsSeller, withStock: boolean): { sold: string; revenueRupees: number | null; stock: string | null } {
  return {
    sold: INVENTORY_ANALYTICS_TEXTS.sold(seller.qtySold),
    revenueRupees: seller.revenueRupees > 0 ? seller.revenueRupees : null,
    stock: withStock && seller.stockQty > 0 ? INVENTORY_ANALYTICS_TEXTS.inStock(seller.stockQty) : null,
  };
}
