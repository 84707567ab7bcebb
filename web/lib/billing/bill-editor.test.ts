import { describe, expect, it } from "vitest";

import { addManualRow, billingBranchRefusal, chooseBillingView, validateManualItem } from "./bill-editor";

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

  describe("a picked inventory item in the manual row", () => {
    const rice = { id: "inv-rice", productName: "Rice", productId: "p-rice", barcode: "890100", unit: "kg", sellPaise: 6_000, quantity: 5, hsnSac: "1006" };
    const stock = new Map([[rice.id, rice]]);
    const inCart = [{ id: "l1", name: "Rice", qty: 2, priceRupees: 60, inventoryItemId: rice.id, productId: "p-rice", barcode: "890100", unit: "kg" }];
    const row = { name: "", priceText: "60", qtyText: "3", allowBlankNames: true, picked: rice };

    it.each([
      { case: "stock left covers it: merges into the item's line", row, lines: inCart, qty: [5] },
      { case: "another price: a line of its own with the item's details", row: { ...row, priceText: "55" }, lines: inCart, qty: [2, 3] },
      { case: "more than the stock leaves", row: { ...row, qtyText: "3.5" }, lines: inCart, error: "Only 3 kg left for Rice" },
      { case: "none left", row, lines: [{ ...inCart[0]!, qty: 5 }], error: "No stock left for Rice" },
      { case: "no price", row: { ...row, priceText: "" }, lines: [], error: "Enter a valid price" },
      { case: "no quantity", row: { ...row, qtyText: "0" }, lines: [], error: "Enter a valid quantity" },
      { case: "unknown stock is not refused", row, lines: [], stock: new Map(), qty: [3] },
    ])("$case", ({ row: input, lines, error, qty, stock: known }) => {
      const result = addManualRow(input, lines, known ?? stock);
      if (error) {
        expect(result).toEqual({ ok: false, error });
        return;
      }
      if (!result.ok) throw new Error(result.error);
      expect(result.lines.map((line) => line.qty)).toEqual(qty);
      expect(result.lines.at(-1)).toMatchObject({ name: "Rice", inventoryItemId: rice.id, productId: "p-rice", barcode: "890100", unit: "kg" });
    });

    it("the item's name wins over the typed one; without a pick a blank name is numbered", () => {
      const picked = addManualRow({ ...row, name: "typed" }, [], stock);
      expect(picked.ok && picked.lines[0]?.name).toBe("Rice");
      const blank = addManualRow({ ...row, picked: null }, [{ id: "x", name: "7", qty: 1, priceRupees: 1 }], stock);
      expect(blank.ok && blank.lines.map((line) => [line.name, line.inventoryItemId])).toEqual([["7", undefined], ["8", undefined]]);
    });
  });
});
