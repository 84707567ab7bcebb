import { describe, expect, it } from "vitest";

import type { CartLine } from "./cart";
import {
  addReturnedLines,
  billNumberPrefix,
  clampQtyBack,
  exchangeBillNumber,
  exchangeValueRupees,
  parseReturnableLines,
  returnableAfterCart,
  returnablePath,
  saleLookupPath,
  scannedBillBarcode,
  sequenceFieldText,
  sequenceInput,
  sequencePlaceholder,
} from "./exchange-start";

describe("the exchange dialog's bill number", () => {
  it.each([
    { prefix: "INV-", sequence: "42", bill: "INV-42" },
    { prefix: "INV/2025", sequence: "42", bill: "INV/2025-42" },
    { prefix: "inv/2025/", sequence: "0042", bill: "INV/2025/0042" },
    { prefix: " t ", sequence: "7", bill: "T-7" },
    { prefix: "", sequence: "42", bill: "42" },
    { prefix: "INV-0042", sequence: "", bill: "INV-0042" },
    { prefix: "", sequence: "", bill: "" },
  ])("$prefix + $sequence looks up $bill", ({ prefix, sequence, bill }) => {
    expect(exchangeBillNumber(prefix, sequence)).toBe(bill);
  });

  it.each([
    { next: "INV-0042", prefix: "INV-", placeholder: "0042" },
    { next: "inv/2025-26/0107", prefix: "INV/2025-26/", placeholder: "0107" },
    { next: "T-2025-0009", prefix: "T-2025-", placeholder: "0009" },
    { next: "DRAFT", prefix: "", placeholder: "00018" },
    { next: "INV-12A", prefix: "", placeholder: "00018" },
    { next: null, prefix: "", placeholder: "00018" },
  ])("the next number $next starts the prefix as $prefix, placeholder $placeholder", ({ next, prefix, placeholder }) => {
    expect(billNumberPrefix(next)).toBe(prefix);
    expect(sequencePlaceholder(next)).toBe(placeholder);
  });

  it("keeps digits only in the sequence, at most 8", () => {
    expect(sequenceInput("12a-34 5678901")).toBe("12345678");
  });

  // A scanner types a printed bill's twelve digits after what the field holds.
  it.each([
    { field: "TT/26-27/100026270002", scanned: "100026270002" },
    { field: "100000000042", scanned: "100000000042" },
    { field: "INV-012025000123 ", scanned: "012025000123" },
    { field: "TT/26-27/0002", scanned: null },
    { field: "TT/26-27/10002627000", scanned: null },
    { field: "112025000123", scanned: null },
    { field: "9100026270002", scanned: null },
  ])("the field text $field holds the scanned bill barcode $scanned", ({ field, scanned }) => {
    expect(scannedBillBarcode(field)).toBe(scanned);
  });

  it("lets a scan's twelve digits into the sequence field, but looks up at most 8", () => {
    expect(sequenceFieldText("1000262700021")).toBe("100026270002");
    expect(exchangeBillNumber("TT/", sequenceFieldText("1000262700"))).toBe("TT/10002627");
  });

  it("puts typed text into the lookup and the sale id into the path encoded", () => {
    expect(saleLookupPath(" INV/2025-42&x=1 ")).toBe("/api/v1/shop/sales/lookup?bill=INV%2F2025-42%26x%3D1");
    expect(returnablePath("sale/../1?a")).toBe("/api/v1/shop/returns/returnable/sale%2F..%2F1%3Fa");
  });
});

describe("items returned", () => {
  const lines = parseReturnableLines([
    { lineKey: "inv:i1:500", productName: "Shirt", originalQty: 3, returnedQty: 1, remainingQty: 2, unitPriceRupees: 450, listUnitPriceRupees: 500, inventoryItemId: "i1", size: "L" },
    // A server count above what was sold less returned is not trusted.
    { lineKey: "name:cap:199", productName: "Cap", originalQty: 1, returnedQty: 1, remainingQty: 1, unitPriceRupees: 199 },
    { productName: "No key", originalQty: 1, remainingQty: 1, unitPriceRupees: 5 },
  ]);

  it("limits the quantity back to what each line has left", () => {
    expect(lines.map((line) => [line.lineKey, line.remainingQty])).toEqual([
      ["inv:i1:500", 2],
      ["name:cap:199", 0],
    ]);
    const [shirt] = lines;
    expect([clampQtyBack("5", shirt!), clampQtyBack("1.5", shirt!), clampQtyBack("-1", shirt!), clampQtyBack("x", shirt!)]).toEqual([2, 1.5, 0, 0]);
  });

  it("adds the chosen lines after the sale lines as exchange-in lines carrying their source", () => {
    const cart: CartLine[] = [{ id: "a", name: "Jeans", qty: 1, priceRupees: 900 }];
    const chosen = new Map([
      ["inv:i1:500", 5],
      ["name:cap:199", 1],
    ]);
    expect(exchangeValueRupees(lines, new Map([["inv:i1:500", 2]]))).toBe(900);
    const result = addReturnedLines(cart, { id: "sale-7", billNumber: "INV-42", customerName: null }, lines, chosen);
    expect(result.map(({ id: _id, ...line }) => line)).toEqual([
      { name: "Jeans", qty: 1, priceRupees: 900 },
      {
        name: "Shirt",
        qty: 2,
        priceRupees: 450,
        inventoryItemId: "i1",
        size: "L",
        lineRole: "EXCHANGE_IN",
        skipBillDiscounts: true,
        exchangeSource: { shopSaleId: "sale-7", lineKey: "inv:i1:500", billNumber: "INV-42", inventoryItemId: "i1" },
      },
    ]);
    // The same bill found again: what the cart already takes back is not returnable twice.
    const again = addReturnedLines(result, { id: "sale-7", billNumber: "INV-42", customerName: null }, lines, chosen);
    expect(again.map((line) => line.qty)).toEqual([1, 2]);
    expect(returnableAfterCart(lines, result, "sale-7").map((line) => line.remainingQty)).toEqual([0, 0]);
    expect(returnableAfterCart(lines, result, "sale-8").map((line) => line.remainingQty)).toEqual([2, 0]);
  });
});
