// A return made on this device, as the bill page's returns panel reads it from
// the local store before the server has it: each line keeps the bill line it
// came off and what it was worth, so the panel states the credit note's tax
// and prints it at its prices; an exchange names no replacement bill yet.
import { describe, expect, it } from "vitest";

import { readReturnReceipt, returnTaxOf } from "@/lib/invoices/return-documents";

import { listLocalReturnsPage, localReturnableLines, planOfflineReturn } from "./offline-returns";

/** Two litres of oil at ₹531 including 18 %. */
const SALE = {
  id: "sale-1",
  billNumber: "INV-0042",
  invoiceKind: "TAX",
  taxRatePercent: 18,
  items: [{ name: "Engine Oil 1L", qty: 2, priceRupees: 531, inventoryItemId: "oil" }],
  pricingJson: {
    subtotalRupees: 1062,
    taxableRupees: 900,
    gstRupees: 162,
    cgstRupees: 81,
    sgstRupees: 81,
    igstRupees: 0,
    supplyType: "INTRA",
    taxIncluded: true,
    taxRatePercent: 18,
    taxLines: [{ hsnSac: "2710", qty: 2, taxableRupees: 900, taxRatePercent: 18, gstRupees: 162, cgstRupees: 81, sgstRupees: 81, igstRupees: 0 }],
  },
};

describe("a return made here, as the bill's returns panel lists it", () => {
  it.each([
    ["a return", {}, null],
    ["an exchange", { type: "EXCHANGE", exchangeItems: [{ inventoryItemId: "pads", name: "Brake Pad Set", qty: 1, priceRupees: 1250 }] }, null],
  ] as const)("%s keeps its lines' bill lines and values", (_name, extra, exchangeSale) => {
    const [line] = localReturnableLines(SALE, []);
    const input = {
      shopSaleId: SALE.id,
      type: "RETURN",
      refundMethod: "CASH",
      lines: [{ lineKey: line!.lineKey, returnQty: 1, productName: "Engine Oil 1L", unitPriceRupees: 531 }],
      ...extra,
    };
    const { record } = planOfflineReturn(input, { id: "ret-1", sale: SALE, returns: [], now: new Date("2026-11-21T06:00:00.000Z") });
    const [row] = listLocalReturnsPage([record], new Map(), { shopSaleId: SALE.id }).items;
    const receipt = readReturnReceipt(row)!;
    expect(receipt.lines.filter((entry) => !entry.isExchangeIn).map((entry) => [entry.lineKey, entry.lineRefundPaise])).toEqual([[line!.lineKey, 53100n]]);
    expect(receipt.exchangeSale).toBe(exchangeSale);
    expect(row).toMatchObject({ linkedExchangeSaleId: null, exchangeSale: null });
    // 18 % out of ₹531, as the books post its credit note.
    expect(returnTaxOf(SALE, receipt)).toMatchObject({ taxableRupees: 450, cgstRupees: 40.5, sgstRupees: 40.5 });
  });
});
