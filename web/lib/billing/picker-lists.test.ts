import { describe, expect, it } from "vitest";

import { billingBranchRefusal, chooseBillingView, validateManualItem } from "./bill-editor";
import { isOutOfStock, nextActiveIndex, sortInventoryOptions, sortVariants, variantOptionLabel } from "./picker-lists";

describe("list keyboard movement", () => {
  const disabled = (set: number[]) => (index: number) => set.includes(index);
  it.each([
    [-1, 4, 1, [], 0],
    [-1, 4, -1, [], 3],
    [3, 4, 1, [], 0],
    [0, 4, -1, [3], 2],
    [0, 4, 1, [1, 2], 3],
    [1, 3, 1, [0, 1, 2], -1],
    [-1, 0, 1, [], -1],
  ] as const)("from %d of %d by %d skipping %j -> %d", (current, count, step, off, expected) => {
    expect(nextActiveIndex(current, count, step, disabled([...off]))).toBe(expected);
  });
});

describe("variant lists", () => {
  const items = [
    { id: "c", productName: "Shirt", size: "M", sellPaise: "50000", quantity: 0 },
    { id: "a", productName: "Shirt", size: "L", sellPaise: null, quantity: 9999 },
    { id: "b", productName: "Cap", size: "S", sellPaise: "50000", quantity: 2 },
    { id: "d", productName: "Belt", sellPaise: "100", quantity: -1 },
  ];

  it("sorts by price with missing prices last, then name or size", () => {
    expect(sortInventoryOptions(items).map((item) => item.id)).toEqual(["d", "b", "c", "a"]);
    expect(sortVariants(items).map((item) => item.id)).toEqual(["d", "c", "b", "a"]);
  });

  it("labels variants and knows which are out of stock", () => {
    expect(variantOptionLabel({ id: "b", productName: "Cap", sellPaise: "50000", quantity: 2 }, "S")).toBe("Cap · S — ₹500 · 2 pcs");
    expect(variantOptionLabel({ id: "a", productName: "Shirt", quantity: 9999 }, "")).toBe("Shirt — ∞");
    expect(items.map(isOutOfStock)).toEqual([true, false, false, true]);
  });
});

describe("bill editor decisions", () => {
  it.each([
    ["counter", "full", "full", "counter"],
    ["bogus", "full", "counter", "full"],
    [null, null, "counter", "counter"],
    [null, "x", null, "full"],
  ] as const)("mode %j, stored %j, default %j -> %s", (mode, stored, fallback, view) => {
    expect(chooseBillingView(mode, stored, fallback)).toBe(view);
  });

  it("refuses billing without a single branch", () => {
    const facts = { allBranchesId: "ALL", allBranchesAllowed: false };
    expect(billingBranchRefusal({ ...facts, branchId: "ALL" })).toBe(
      "Select a single branch from the header — billing is disabled while viewing All branches.",
    );
    expect(billingBranchRefusal({ ...facts, branchId: null })).toBe("Select a branch from the header before adding items or checkout.");
    expect(billingBranchRefusal({ ...facts, branchId: "ALL", allBranchesAllowed: true })).toBeNull();
  });

  it("checks the manual item row and numbers blank names", () => {
    const lines = [
      { id: "1", name: "3", qty: 1, priceRupees: 1 },
      { id: "2", name: "12", qty: 1, priceRupees: 1, inventoryItemId: "inv" },
    ];
    const row = { name: "", priceText: "10", qtyText: "1", allowBlankNames: true, inventoryItemPicked: false };
    expect(validateManualItem(row, lines)).toEqual({ ok: true, name: "4", priceRupees: 10, qty: 1 });
    expect(validateManualItem({ ...row, allowBlankNames: false }, lines)).toEqual({
      ok: false,
      error: "Item name is required (or turn on blank item names in invoice settings)",
    });
    expect(validateManualItem({ ...row, priceText: "-1" }, lines)).toEqual({ ok: false, error: "Enter a valid price" });
    expect(validateManualItem({ ...row, qtyText: "0" }, lines)).toEqual({ ok: false, error: "Enter a valid quantity" });
  });
});
