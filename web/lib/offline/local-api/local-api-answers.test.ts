// The device's own dashboard: profit is what the goods cost as this device
// knows it (the bill's stored cost, its line's, else its item's), and unknown
// when a line's cost is not known, never equal to the sales.
import { describe, expect, it } from "vitest";

import { buildLocalDashboard, filterInvoiceRows, itemCostsOf, itemIdsWithoutLineCost, saleForLookup } from "./local-api-answers";
import type { JsonObject } from "../store/local-db-types";

const DAY = { start: Date.parse("2026-06-01T00:00:00Z"), end: Date.parse("2026-06-01T23:59:59Z"), label: "Today" };
const inventory = [
  { id: "brake", costPaise: "90000", quantity: 40 },
  { id: "oil", costPaise: "30000", quantity: 120 },
];

function bill(totalPaise: string, items: Array<Record<string, unknown>>, extra: Record<string, unknown> = {}) {
  return { totalPaise, createdAt: "2026-06-01T10:00:00Z", status: "COMPLETED", items, ...extra };
}

describe("the device's dashboard profit", () => {
  it.each([
    { name: "from the items' costs", sales: [bill("250000", [{ inventoryItemId: "brake", qty: 2 }]), bill("45000", [{ inventoryItemId: "oil", qty: 1 }])], profit: "85000" },
    { name: "from a line's own cost first", sales: [bill("125000", [{ inventoryItemId: "brake", qty: 1, costPaisePerUnit: 100000 }])], profit: "25000" },
    { name: "from a bill's stored cost first", sales: [bill("125000", [{ inventoryItemId: "brake", qty: 1 }], { totalCostPaise: "50000" })], profit: "75000" },
    { name: "unknown when a line's cost is not known", sales: [bill("125000", [{ inventoryItemId: "brake", qty: 1 }]), bill("25000", [{ name: "Loose belt", qty: 1 }])], profit: null },
    { name: "nothing sold", sales: [], profit: "0" },
  ])("$name", ({ sales, profit }) => {
    // Only the items the bills name without a cost are looked up.
    const named = new Set(itemIdsWithoutLineCost(sales));
    const itemCosts = itemCostsOf(inventory.filter((item) => named.has(item.id)));
    const stock = { lowStockCount: 0, stockValueRupees: 0 };
    const answer = buildLocalDashboard({ sales, stock, itemCosts, branchId: null, period: "today", kind: null, bounds: DAY });
    expect([answer.profitPaise, answer.netProfitPaise]).toEqual([profit, profit]);
  });
});

// A printed bill's barcode, scanned at the counter while the device answers.
describe("a bill found by its printed barcode", () => {
  const sales = [
    // An older tax bill of another series whose number ends in the same digits: the newer one is meant.
    { id: "s-tax-older", billNumber: "XT/26-27/0002", invoiceKind: "TAX", status: "COMPLETED", createdAt: "2026-05-01T10:00:00Z", items: [] },
    { id: "s-tax", billNumber: "TT/26-27/0002", invoiceKind: "TAX", status: "COMPLETED", createdAt: "2026-06-01T10:00:00Z", items: [] },
    { id: "s-retail", billNumber: "RTL/26-27/0002", invoiceKind: "RETAIL", status: "COMPLETED", createdAt: "2026-06-01T11:00:00Z", items: [] },
  ];

  it.each([
    { text: "TT/26-27/0002", found: "s-tax" },
    { text: "tt/26-27/0002", found: "s-tax" },
    { text: "100026270002", found: "s-tax" },
    { text: "010026270002", found: "s-retail" },
    { text: "100026270009", error: "No invoice found for this bill barcode" },
    { text: "552026270002", error: "Invalid bill barcode" },
    { text: "TT/26-27/0009", error: "No invoice found for this bill number" },
  ])("the lookup of $text", async ({ text, found, error }) => {
    const reads = {
      byNumber: async (number: string) => sales.find((sale) => sale.billNumber.toLowerCase() === number.toLowerCase()),
      // As the index answers: every kind and series that shares the ten digits, in store order.
      byBarcode: async (code: string) => sales.filter((sale) => sale.billNumber.replace(/\D/g, "").slice(-10).padStart(10, "0") === code.slice(2)),
    };
    if (error) await expect(saleForLookup(reads, text)).rejects.toThrow(error);
    else expect((await saleForLookup(reads, text)).id).toBe(found);
  });

  it("finds the bill in the history search by its barcode", () => {
    const found = (q: string) => filterInvoiceRows(sales, { kind: null, branchId: null, customerId: null, q }).map((row) => row.id);
    // Both tax bills whose numbers end in the digits, newest first.
    expect(found("100026270002")).toEqual(["s-tax", "s-tax-older"]);
    expect(found("010026270002")).toEqual(["s-retail"]);
    expect(found("100026270009")).toEqual([]);
  });
});
