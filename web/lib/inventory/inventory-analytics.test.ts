import { describe, expect, it } from "vitest";

import { analyticsAlertTexts, analyticsWindowOf, computeInventoryAnalytics, firstInOrder, sellerRowFacts, type AnalyticsStockItem } from "./inventory-analytics";

const NOW = Date.parse("2026-03-15T12:00:00Z");
const DAY = 86_400_000;

function item(id: string, quantity: number, changes: Partial<AnalyticsStockItem> = {}): AnalyticsStockItem {
  return { id, label: id, quantity, sellPaise: 10_000, barcode: `89${id}`, reorderLevel: 0, ...changes };
}

describe("stock insights", () => {
  const items = [item("a", 5), item("b", 0, { reorderLevel: 2 }), item("c", 9999, { barcode: null }), item("d", 3, { reorderLevel: 5 })];
  const sold = [
    { inventoryItemId: "a", qty: 2, amountRupees: 200, soldAt: NOW - 2 * DAY },
    { inventoryItemId: "b", qty: 5, amountRupees: 500, soldAt: NOW - 20 * DAY },
    { inventoryItemId: "a", qty: 1, amountRupees: 100, soldAt: NOW - 40 * DAY },
  ];

  it("counts the snapshot without unlimited stock and ranks by the window", () => {
    const week = computeInventoryAnalytics(items, sold, 7, NOW);
    expect(week.snapshot).toEqual({ skuCount: 4, totalUnits: 8, stockValueRupees: 800, lowStockCount: 2, noBarcodeCount: 1 });
    expect(week.topSellers.map((seller) => [seller.itemId, seller.qtySold, seller.revenueRupees])).toEqual([["a", 2, 200]]);
    // In stock and slowest first; ties by more stock on the shelf.
    expect(week.bottomSellers.map((seller) => seller.itemId)).toEqual(["c", "d", "a"]);
    const quarter = computeInventoryAnalytics(items, sold, 90, NOW);
    expect(quarter.topSellers.map((seller) => [seller.itemId, seller.qtySold])).toEqual([
      ["b", 5],
      ["a", 3],
    ]);
  });

  it("reads only 7, 30 or 90 days and writes the alert and row texts", () => {
    expect([analyticsWindowOf("7"), analyticsWindowOf("90"), analyticsWindowOf("365"), analyticsWindowOf(null)]).toEqual([7, 90, 30, 30]);
    expect(analyticsAlertTexts({ skuCount: 1, totalUnits: 1, stockValueRupees: 1, lowStockCount: 0, noBarcodeCount: 0 })).toEqual(["Stock OK"]);
    expect(analyticsAlertTexts({ skuCount: 1, totalUnits: 1, stockValueRupees: 1, lowStockCount: 2, noBarcodeCount: 3 })).toEqual(["2 low", "3 no barcode"]);
    expect(sellerRowFacts({ itemId: "a", label: "A", qtySold: 0, revenueRupees: 0, stockQty: 4 }, true)).toEqual({ sold: "0 sold", revenueRupees: null, stock: "4 in stock" });
    expect(sellerRowFacts({ itemId: "a", label: "A", qtySold: 2, revenueRupees: 20, stockQty: 4 }, false)).toEqual({ sold: "2 sold", revenueRupees: 20, stock: null });
  });

  it("ranks a large catalogue as sorting every item would, ties and all", () => {
    // Few distinct quantities and labels, so that most rows tie on the figures and the labels decide.
    const many = Array.from({ length: 2_000 }, (_, index) =>
      item(`i${(index * 7919) % 2_000}`, (index * 31) % 6, { label: `L${index % 13}`, sellPaise: 100 * (index % 9) }),
    );
    const lines = many.map((entry, index) => ({ inventoryItemId: entry.id, qty: index % 4, amountRupees: (index % 5) * 10, soldAt: NOW - (index % 40) * DAY }));
    for (const days of [7, 30, 90] as const) {
      const ranked = computeInventoryAnalytics(many, lines, days, NOW);
      const sold = new Map<string, { qty: number; revenue: number }>();
      for (const line of lines) {
        if (line.soldAt < NOW - days * DAY || !(line.qty > 0)) continue;
        const entry = sold.get(line.inventoryItemId) ?? { qty: 0, revenue: 0 };
        sold.set(line.inventoryItemId, { qty: entry.qty + line.qty, revenue: entry.revenue + line.amountRupees });
      }
      const sellers = many.map((entry) => ({ itemId: entry.id, label: entry.label, qtySold: sold.get(entry.id)?.qty ?? 0, revenueRupees: sold.get(entry.id)?.revenue ?? 0, stockQty: entry.quantity }));
      const byLabel = (a: (typeof sellers)[number], b: (typeof sellers)[number]) => a.label.localeCompare(b.label) || a.itemId.localeCompare(b.itemId);
      const top = sellers.filter((seller) => seller.qtySold > 0).sort((a, b) => b.qtySold - a.qtySold || b.revenueRupees - a.revenueRupees || byLabel(a, b));
      const bottom = sellers.filter((seller) => seller.stockQty > 0).sort((a, b) => a.qtySold - b.qtySold || b.stockQty - a.stockQty || byLabel(a, b));
      expect(ranked.topSellers).toEqual(top.slice(0, 5));
      expect(ranked.bottomSellers).toEqual(bottom.slice(0, 5));
    }
  });

  it.each([
    [[5, 1, 4, 1, 3], 3, [1, 1, 3]],
    [[2, 1], 5, [1, 2]],
    [[3, 2, 1], 0, []],
    [[], 2, []],
  ])("keeps the first of %j in order: %i -> %j", (values, count, first) => {
    expect(firstInOrder(values, count, (a, b) => a - b)).toEqual(first);
  });
});
