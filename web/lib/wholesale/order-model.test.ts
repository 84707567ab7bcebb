import { describe, expect, it } from "vitest";

import {
  canBillOrder,
  canDeleteOrder,
  canEditOrder,
  floorLineProgress,
  groupCatalogProfiles,
  hasBillableQuantity,
  orderHasBill,
  orderInvoiceLink,
  orderStatusBadge,
  orderWarehouseLink,
  progressPercent,
  shortDraftNumber,
  stockShortages,
  stockShortageText,
  stockShortageToastText,
  type WholesaleCatalogProfile,
  type WholesaleOrder,
} from "./order-model";

type BillForm = "none" | "shopSaleId" | "shopSale.id";

function ruleOrder(status: string, bill: BillForm, packed: number, loaded: number) {
  return {
    status,
    shopSaleId: bill === "shopSaleId" ? "sale-1" : null,
    shopSale: bill === "shopSale.id" ? { id: "sale-1", billNumber: "B-1", branch: { code: "main" } } : null,
    packedQtyPcs: packed,
    loadedQtyPcs: loaded,
  } satisfies Pick<WholesaleOrder, "status" | "shopSaleId" | "shopSale" | "packedQtyPcs" | "loadedQtyPcs">;
}

describe("order rules", () => {
  // status, bill form, packed, loaded -> edit, delete, bill, has bill
  const cases: [string, BillForm, number, number, boolean, boolean, boolean, boolean][] = [
    ["DRAFT", "none", 0, 0, true, true, false, false],
    ["DRAFT", "none", 3, 0, true, false, false, false],
    ["OPEN", "none", 0, 0, true, true, false, false],
    ["OPEN", "none", 2, 0, true, false, true, false],
    ["PACKING", "none", 0, 1, true, false, true, false],
    ["LOADED", "none", 5, 5, true, false, true, false],
    ["COMPLETED", "none", 0, 0, true, false, true, false],
    ["COMPLETED", "shopSaleId", 2, 2, false, false, false, true],
    // The bill record alone blocks editing and billing, but delete looks at shopSaleId only.
    ["OPEN", "shopSale.id", 0, 0, false, true, false, true],
    ["CANCELLED", "none", 0, 0, false, true, false, false],
    ["CANCELLED", "none", 2, 0, false, false, false, false],
    ["ON_HOLD", "none", 1, 0, true, false, true, false],
  ];
  it.each(cases)("%s with bill %s, packed %i, loaded %i", (status, bill, packed, loaded, edit, del, billable, hasBill) => {
    const order = ruleOrder(status, bill, packed, loaded);
    expect([canEditOrder(order), canDeleteOrder(order), canBillOrder(order), orderHasBill(order)]).toEqual([edit, del, billable, hasBill]);
  });

  it("a completed slip with nothing on it passes the rule but has nothing to bill", () => {
    const order = ruleOrder("COMPLETED", "none", 0, 0);
    expect([canBillOrder(order), hasBillableQuantity(order)]).toEqual([true, false]);
  });

  it.each([
    [{ shopSaleId: "s1", shopSale: { id: "s1", billNumber: "B", branch: { code: "main" } } }, "/shop/b/_/invoices/s1"],
    [{ shopSaleId: null, shopSale: { id: "s2", billNumber: "B", branch: { code: "godown" } } }, "/shop/b/_/invoices/s2"],
    [{ shopSaleId: "s1", shopSale: { id: "s1", billNumber: "B", branch: { code: "  " } } }, null],
    [{ shopSaleId: "s1", shopSale: null }, null],
  ])("invoice link of %j", (order, link) => {
    expect(orderInvoiceLink(order)).toBe(link);
  });

  it.each([
    ["DRAFT", "/warehouse?order=a%2Fb"],
    ["PACKED", "/warehouse?order=a%2Fb"],
    ["LOADED", "/warehouse?order=a%2Fb"],
    ["COMPLETED", null],
    ["CANCELLED", null],
  ])("warehouse link of %s", (status, link) => {
    expect(orderWarehouseLink({ id: "a/b", status })).toBe(link);
  });
});

describe("numbers, badges and progress", () => {
  it.each([
    ["DR-0042-AB7C", "DR-0042"],
    ["dr-0042-ab7c", "DR-0042"],
    ["DR-42-AB7C", "DR-42-AB7C"],
    ["  ORD-0007 ", "ORD-0007"],
    ["DR-OFF-1A2B3C4D", "DR-OFF-1A2B3C4D"],
  ])("%s shows as %s", (number, shown) => {
    expect(shortDraftNumber(number)).toBe(shown);
  });

  it.each([
    ["DRAFT", "Draft slip", "amber"],
    ["PACKED", "Packing", "blue"],
    ["PACKING", "Packing", "blue"],
    ["LOADED", "Loaded", "violet"],
    ["RETURNED", "RETURNED", "muted"],
  ])("badge of %s", (status, label, tone) => {
    expect(orderStatusBadge(status)).toEqual({ label, tone });
  });

  it.each([
    [5, 10, 50],
    [2, 3, 67],
    [12, 10, 100],
    [4, 0, 0],
  ])("%i of %i is %i%%", (value, required, percent) => {
    expect(progressPercent(value, required)).toBe(percent);
  });

  it.each([
    [{ requiredQtyPcs: 10, packedQtyPcs: 4, loadedQtyPcs: 6 }, { reached: 6, extra: 0, short: 4 }],
    [{ requiredQtyPcs: 10, packedQtyPcs: 12, loadedQtyPcs: 0 }, { reached: 12, extra: 2, short: 0 }],
    [{ requiredQtyPcs: 0, packedQtyPcs: 3, loadedQtyPcs: 0 }, { reached: 3, extra: 3, short: 0 }],
  ])("floor view of %j", (line, view) => {
    expect(floorLineProgress(line)).toEqual(view);
  });
});

function profile(id: string, productId: string | null, productName: string, variantLabel: string | null, quantity: number): WholesaleCatalogProfile {
  return {
    productId,
    productName,
    categoryKey: "spare-parts",
    subCategoryKey: null,
    brand: null,
    supplierName: null,
    variantLabel,
    partNumber: null,
    genericCode: null,
    defaultBundleQty: null,
    inventoryItem: { id, name: variantLabel ? `${productName} ${variantLabel}` : productName, quantity, unit: "pc", sellPaise: 100 },
  };
}

describe("catalogue and shortage", () => {
  const profiles = [
    profile("i3", "p1", "Clutch Plate", "Small", 60),
    profile("i1", null, "Brake Pad", null, 40),
    profile("i2", "p1", "Clutch Plate", "Large", 500),
  ];

  it("groups variants under their product and stands alone what has none", () => {
    const products = groupCatalogProfiles(profiles);
    expect(products.map((product) => [product.key, product.variants.map((variant) => variant.variantLabel)])).toEqual([
      ["standalone:i1", [null]],
      ["p1", ["Large", "Small"]],
    ]);
  });

  it("writes one line per short item; unknown items and blank quantities are judged as the rules say", () => {
    const shortages = stockShortages(
      [
        { itemId: "i3", qty: "100" },
        { itemId: "i1", qty: "" },
        { itemId: "gone", qty: "999" },
        { itemId: "i2", qty: "501" },
      ],
      profiles,
    );
    expect(stockShortageText(shortages)).toBe(
      "Clutch Plate Small: 40 pcs short (60 in stock)\nClutch Plate Large: 1 pcs short (500 in stock)",
    );
    expect(stockShortageToastText(shortages)).toBe(
      "Clutch Plate Small: 40 pcs short (60 in stock) · Clutch Plate Large: 1 pcs short (500 in stock)",
    );
    expect(stockShortageText([])).toBeNull();
  });
});
