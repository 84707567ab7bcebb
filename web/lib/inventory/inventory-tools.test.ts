// The tools dialog's rules: tabs by business type and role, the checks of the
// price, receive and merge tools, the export lines, the duplicate groups and
// the idempotency key of a write.
import { describe, expect, it } from "vitest";

import {
  barcodeExportCsv,
  checkMerge,
  checkPriceChange,
  priceCategoryOptions,
  checkReceive,
  contentIdempotencyKey,
  duplicateGroups,
  importResultText,
  inventoryRowsOf,
  mergeResultText,
  toolsTabs,
  type InventoryToolRow,
} from "./inventory-tools";

function row(changes: Partial<InventoryToolRow> & { id: string }): InventoryToolRow {
  return {
    name: "Item",
    size: null,
    color: null,
    variantLabel: null,
    barcode: null,
    sellPaise: null,
    quantity: 0,
    categoryKey: null,
    subCategoryKey: null,
    expiryDate: null,
    ...changes,
  };
}

describe("toolsTabs", () => {
  it.each([
    [false, "OWNER", ["upload", "barcodes", "prices", "cost-codes", "receive", "export", "merge"]],
    [false, "CASHIER", ["upload", "barcodes", "prices", "cost-codes", "receive", "export"]],
    [true, "PARTNER", ["upload", "prices", "cost-codes", "receive", "export", "merge"]],
    [true, "ACCOUNTANT", ["upload", "prices", "cost-codes", "receive", "export"]],
  ])("wholesale %s, %s", (wholesale, role, keys) => {
    expect(toolsTabs({ wholesale, role }).map((tab) => tab.key)).toEqual(keys);
  });
});

describe("inventoryRowsOf", () => {
  it("reads the {items} answer with the product name and paise text", () => {
    const rows = inventoryRowsOf({ items: [{ id: "a", name: "Tee - M", productName: "Tee", size: "M", sellPaise: 89900, quantity: "4" }, { name: "no id" }] });
    expect(rows).toEqual([row({ id: "a", name: "Tee", size: "M", sellPaise: "89900", quantity: 4 })]);
  });
});

describe("export", () => {
  it("writes rows with a barcode: price text, labels, expiry date, quoting and formula marks", () => {
    const csv = barcodeExportCsv([
      row({ id: "1", name: "Basmati Rice", size: "5kg", barcode: "890100", sellPaise: "45000", quantity: 20, categoryKey: "staples", subCategoryKey: "rice", expiryDate: "2026-12-31T00:00:00.000Z" }),
      row({ id: "2", name: "No barcode", quantity: 1 }),
      row({ id: "3", name: 'Bolt 10" long, zinc', barcode: "B3", quantity: 2 }),
      row({ id: "4", name: "=HYPERLINK(\"x\")", size: "-1", barcode: "@B4", quantity: 0, categoryKey: "custom-x" }),
    ]);
    expect(csv.split("\n")).toEqual([
      "name,size,barcode,price,quantity,category,subCategory,expiryDate",
      "Basmati Rice,5kg,890100,₹450,20,Staples & Rice,Rice,2026-12-31",
      '"Bolt 10"" long, zinc",,B3,,2,,,',
      `"'=HYPERLINK(""x"")","'-1","'@B4",,0,,,`,
    ]);
  });
});

describe("export variant cells", () => {
  it.each([
    { title: "a size", fields: { size: "XL" }, cell: "XL" },
    { title: "a named variant", fields: { variantLabel: "20 pcs box" }, cell: "20 pcs box" },
    { title: "a colour", fields: { color: "Red" }, cell: "Red" },
    { title: "no variant", fields: {}, cell: "" },
  ])("writes $title in the variant column", ({ fields, cell }) => {
    const csv = barcodeExportCsv([row({ id: "1", name: "Tee", barcode: "B1", ...fields })]);
    expect(csv.split("\n")[1]).toBe(`Tee,${cell},B1,,0,,,`);
  });
});

describe("checkPriceChange", () => {
  it.each([["-1"], [""], ["abc"], ["Infinity"]])("refuses %j", (value) => {
    expect(checkPriceChange({ mode: "add", value, category: null, itemCount: 3 })).toEqual({ ok: false, error: "Enter a valid price value" });
  });

  it("asks before a fixed price over every category, naming the count, and not inside one category", () => {
    const all = checkPriceChange({ mode: "set", value: "99.999", category: null, itemCount: 42 });
    expect(all).toEqual({
      ok: true,
      body: { action: "bulk-prices", mode: "set", value: 100, category: null },
      confirm: "Set the sell price of all 42 item(s) to ₹100? Every current price in every category is replaced.",
    });
    expect(checkPriceChange({ mode: "set", value: "5", category: "staples", itemCount: 42 })).toMatchObject({ ok: true, confirm: null });
    expect(checkPriceChange({ mode: "increase_percent", value: "5", category: null, itemCount: 42 })).toMatchObject({ ok: true, confirm: null });
  });
});

describe("priceCategoryOptions", () => {
  it("lists the sector's categories, then every other category the items use, once each", () => {
    const sector = [
      { key: "spare-parts", label: "Spare parts" },
      { key: "lubricants", label: "Lubricants & fluids" },
    ];
    const rows = [{ categoryKey: "electricals" }, { categoryKey: "spare-parts" }, { categoryKey: "electricals" }, { categoryKey: null }, { categoryKey: "electrical" }, { categoryKey: " " }];
    expect(priceCategoryOptions(sector, rows)).toEqual([
      { value: "spare-parts", label: "Spare parts" },
      { value: "lubricants", label: "Lubricants & fluids" },
      { value: "electrical", label: "Electrical" },
      { value: "electricals", label: "Electricals" },
    ]);
  });
});

describe("checkReceive", () => {
  it("sends lines with a product and a quantity, cost as a number or null", () => {
    expect(
      checkReceive([
        { itemId: "a", addQty: "3", cost: "" },
        { itemId: "", addQty: "5", cost: "" },
        { itemId: "b", addQty: "0", cost: "10" },
        { itemId: "c", addQty: "2", cost: "12.5" },
      ]),
    ).toEqual({ ok: true, body: { action: "receive-stock", lines: [{ itemId: "a", addQty: 3, costRupees: null }, { itemId: "c", addQty: 2, costRupees: 12.5 }] } });
  });

  it.each([
    [[{ itemId: "", addQty: "1", cost: "" }], "Add at least one item with quantity to receive"],
    [[{ itemId: "a", addQty: "1", cost: "12,50" }], "New cost must be a number of 0 or more"],
  ])("refuses %j", (lines, error) => {
    expect(checkReceive(lines)).toEqual({ ok: false, error });
  });
});

describe("duplicate groups and merge", () => {
  const rows = [
    row({ id: "s", name: "Tee", size: "S", quantity: 1 }),
    row({ id: "m", name: "Tee", size: "M", quantity: 2 }),
    row({ id: "l", name: "Tee", size: "L", quantity: 3 }),
    row({ id: "b1", name: "Brake Pad ", barcode: "111", quantity: 4 }),
    row({ id: "b2", name: "brake pad", quantity: 6 }),
    row({ id: "r1", name: "Cap", color: "Red" }),
    row({ id: "r2", name: "Cap", color: "Blue" }),
    row({ id: "m2", name: "tee", size: "m", quantity: 5 }),
  ];

  it("groups only rows of the same name, size, colour and variant label", () => {
    const groups = duplicateGroups(rows);
    expect(groups.map((group) => group.rows.map((entry) => entry.id))).toEqual([["b1", "b2"], ["m", "m2"]]);
  });

  it("a product in sizes S, M and L forms no group", () => {
    expect(duplicateGroups(rows.slice(0, 3))).toEqual([]);
  });

  it("sends every other row of the group and names them in the confirmation", () => {
    const [brake] = duplicateGroups(rows);
    expect(checkMerge(brake ?? null, null, true)).toEqual({ ok: false, error: "Choose which product to keep" });
    const check = checkMerge(brake ?? null, "b1", true);
    expect(check).toEqual({
      ok: true,
      body: { action: "merge", keepItemId: "b1", mergeItemIds: ["b2"], combineStock: true },
      confirm: "Permanently merge 1 duplicate row(s) into the kept product? This cannot be undone.\n\nRows to delete:\n• brake pad · No size · qty 6",
    });
    expect(mergeResultText({ mergedCount: 1, stockAdded: 6 })).toBe("Merged 1 duplicate(s). Combined 6 extra units into stock.");
    expect(mergeResultText({ mergedCount: 1, stockAdded: 0 })).toBe("Merged 1 duplicate(s).");
  });
});

describe("answers", () => {
  it("lists every failed row of an import", () => {
    expect(importResultText({ created: 2, errors: ["Row 3: a", "Row 4: b", "Row 5: c", "Row 9: d"] })).toEqual({
      success: "Imported 2 product(s). 4 row(s) failed.",
      warning: "Row 3: a · Row 4: b · Row 5: c · Row 9: d",
    });
    expect(importResultText({ created: 1, errors: [] })).toEqual({ success: "Imported 1 product(s).", warning: null });
  });

  it.each([
    { title: "one bad row with two problems", errors: ["Row 3: name is required", "Row 3: price must be a number"], failed: 1 },
    { title: "two bad rows, one with two problems", errors: ["Row 3: a", "Row 3: b", "Row 7: c"], failed: 2 },
    { title: "a problem naming no row", errors: ["Row 2: a", "CSV has more columns than the header"], failed: 2 },
  ])("counts the failed rows of $title", ({ errors, failed }) => {
    expect(importResultText({ created: 4, errors }).success).toBe(`Imported 4 product(s). ${failed} row(s) failed.`);
  });

  it("keys a write by its content within a sitting", () => {
    const body = { action: "receive-stock", lines: [{ itemId: "a", addQty: 1, costRupees: null }] };
    const key = contentIdempotencyKey("sitting-1", body);
    expect(contentIdempotencyKey("sitting-1", structuredClone(body))).toBe(key);
    expect(contentIdempotencyKey("sitting-2", body)).not.toBe(key);
    expect(contentIdempotencyKey("sitting-1", { ...body, lines: [{ itemId: "a", addQty: 2, costRupees: null }] })).not.toBe(key);
  });
});
