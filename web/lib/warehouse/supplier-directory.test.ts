import { describe, expect, it } from "vitest";

import { supplierContactLine, supplierFormBody, supplierMatchesText, suppliersWithProduct, supplyByProduct } from "./supplier-directory";

const MEHTA = { id: "s1", name: "Mehta Brake Works", phone: "9822012345", email: null, gstNumber: "27AABCM1234F1Z5", address: "Bhosari, Pune", notes: "Net 30" };
const KAVERI = { id: "s2", name: "Kaveri Spares", phone: null, email: null, gstNumber: null, address: null, notes: null };

describe("the directory searches", () => {
  it.each([
    ["", true],
    ["mehta", true],
    ["PUNE", true],
    ["27aabc", true],
    ["net 30", true],
    ["kaveri", false],
  ])("%s finds Mehta: %s", (text, found) => {
    expect(supplierMatchesText(MEHTA, text)).toBe(found);
  });

  it("keeps suppliers with a bundle of a matching product", () => {
    const links = [
      { supplierId: "s1", itemName: "Brake Pad (Front)", sku: "BP-1" },
      { supplierId: "s2", itemName: "Spark Plug", sku: "SP-4" },
    ];
    expect(suppliersWithProduct([MEHTA, KAVERI], links, "pad brake")).toEqual(new Set(["s1"]));
    expect(suppliersWithProduct([MEHTA, KAVERI], links, " ")).toBeNull();
  });
});

describe("the supplier form", () => {
  const form = { name: " Road Runner ", phone: "", email: "", gstNumber: "", address: " Pune ", notes: "" };
  it.each([
    [{ name: "" }, "Please fill in supplier name"],
    [{ phone: "12" }, null],
    [{ email: "not-an-email" }, null],
    [{ gstNumber: "27AAB" }, "GSTIN must be exactly 15 characters"],
  ])("stops %o", (change, message) => {
    const built = supplierFormBody({ ...form, ...change });
    expect(built.ok).toBe(false);
    if (!built.ok && message) expect(built.message).toBe(message);
  });

  it("sends every field trimmed or null", () => {
    expect(supplierFormBody(form)).toEqual({ ok: true, body: { name: "Road Runner", phone: null, email: null, gstNumber: null, address: "Pune", notes: null } });
  });

  it("reads the contact line from the history first, the directory otherwise", () => {
    expect(supplierContactLine({ phone: "", gstNumber: "27AABCM1234F1Z5" }, MEHTA)).toBe("GSTIN 27AABCM1234F1Z5 · 9822012345 · Bhosari, Pune");
  });
});

describe("supply per product", () => {
  it("counts printed, received and pending, most printed first", () => {
    const rows = [
      { inventoryItemId: "a", itemName: "Spark Plug", sku: null, qtyPcs: 20, status: "AVAILABLE" },
      { inventoryItemId: "b", itemName: "Brake Pad", sku: null, qtyPcs: 10, status: "INCOMPLETE" },
      { inventoryItemId: "b", itemName: "Brake Pad", sku: null, qtyPcs: 10, status: "VOID" },
      { inventoryItemId: "b", itemName: "Brake Pad", sku: null, qtyPcs: 10, status: "IN_CARTON" },
    ];
    expect(supplyByProduct(rows).map((row) => [row.inventoryItemId, row.printedQty, row.receivedQty, row.pendingQty])).toEqual([
      ["b", 30, 10, 10],
      ["a", 20, 20, 0],
    ]);
  });
});
