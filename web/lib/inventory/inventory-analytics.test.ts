import { describe, expect, it } from "vitest";

import { analyticsAlertTexts, analyticsWindowOf, computeInventoryAnalytics, sellerRowFacts, type AnalyticsStockItem } from "./inventory-analytics";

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
});
