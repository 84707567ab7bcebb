// The paper of an exchange made against a saved bill: the replacement goods
// were sold on a bill of their own, and the exchange invoice names that bill
// and states the tax it charged them (CGST and SGST within the state, IGST
// across), as the answer carries it. Until a bill has sold them (an exchange
// made on this device that has not reached the server) the paper states no tax.
import { describe, expect, it } from "vitest";

import { fixtureTemplate } from "./invoice-fixtures";
import { buildReceiptDocument } from "./receipt-document";
import { readReturnReceipt, returnReceiptDoc } from "./return-documents";

/** The walk-in bill: a litre of oil at ₹531 including 18 %. */
function oilBill(invoiceKind: "TAX" | "RETAIL", interState: boolean, litres = 1) {
  const tax = interState ? { cgstRupees: 0, sgstRupees: 0, igstRupees: 81 * litres } : { cgstRupees: 40.5 * litres, sgstRupees: 40.5 * litres, igstRupees: 0 };
  return {
    id: "sale-1",
    billNumber: "TT/2526/0007",
    invoiceKind,
    customerName: "Walk-in Customer",
    totalPaise: String(53100 * litres),
    createdAt: "2026-11-20T06:00:00.000Z",
    items: [{ name: "Engine Oil 1L", qty: litres, priceRupees: 531, lineKey: "oil" }],
    pricingJson:
      invoiceKind === "TAX"
        ? {
            subtotalRupees: 531 * litres,
            taxableRupees: 450 * litres,
            gstRupees: 81 * litres,
            ...tax,
            supplyType: interState ? "INTER" : "INTRA",
            ...(interState ? { placeOfSupply: "29" } : {}),
            taxIncluded: true,
            taxRatePercent: 18,
            taxLines: [{ hsnSac: "2710", qty: litres, taxableRupees: 450 * litres, taxRatePercent: 18, gstRupees: 81 * litres, ...tax }],
          }
        : { subtotalRupees: 531 * litres, taxableRupees: 531 * litres, gstRupees: 0 },
  };
}

const PADS = { hsnSac: "8708", qty: 1, taxableRupees: 976.56, taxRatePercent: 28, gstRupees: 273.44 };

/** The answer of the exchange: the oil back, brake pads out at ₹1,250, the customer pays ₹719. */
function exchangeAnswer(exchangeSale: Record<string, unknown> | null, refunded = false) {
  // Refunded: four litres (₹2,124) came back for the pads, and ₹874 went back to the customer.
  const qty = refunded ? 4 : 1;
  const back = String(53100 * qty);
  const settled = refunded ? { additionalPaidPaise: "0", refundAmountPaise: "87400" } : { additionalPaidPaise: "71900", refundAmountPaise: "0" };
  return {
    id: "ret-1",
    returnNumber: "EX-0001",
    type: "EXCHANGE",
    refundMethod: "UPI",
    createdAt: "2026-11-21T06:00:00.000Z",
    returnValuePaise: back,
    exchangeValuePaise: "125000",
    ...settled,
    linkedExchangeSaleId: exchangeSale?.id ?? null,
    exchangeSale,
    lines: [
      { lineKey: "oil", productName: "Engine Oil 1L", returnQty: qty, unitPricePaise: "53100", lineRefundPaise: back, isExchangeIn: false },
      { lineKey: null, inventoryItemId: "pads", productName: "Brake Pad Set", returnQty: 1, unitPricePaise: "125000", lineRefundPaise: "125000", isExchangeIn: true },
    ],
  };
}

const INTRA_SALE = {
  id: "sale-2",
  billNumber: "TT/2526/0042",
  taxablePaise: "97656",
  cgstPaise: "13672",
  sgstPaise: "13672",
  igstPaise: "0",
  supplyType: "INTRA",
  placeOfSupply: null,
  taxLines: [{ ...PADS, cgstRupees: 136.72, sgstRupees: 136.72, igstRupees: 0 }],
};
const INTER_SALE = {
  ...INTRA_SALE,
  cgstPaise: "0",
  sgstPaise: "0",
  igstPaise: "27344",
  supplyType: "INTER",
  placeOfSupply: "29",
  taxLines: [{ ...PADS, cgstRupees: 0, sgstRupees: 0, igstRupees: 273.44 }],
};

function money(text: string | undefined): number | undefined {
  return text === undefined ? undefined : Number(text.replace(/[₹,\s]/g, ""));
}

describe("an exchange invoice states the tax of the bill its replacements were sold on", () => {
  it.each([
    {
      name: "within the state: CGST and SGST",
      bill: oilBill("TAX", false),
      exchangeSale: INTRA_SALE,
      refunded: false,
      rows: { "Sold on bill": "TT/2526/0042", "Taxable value": 976.56, CGST: 136.72, SGST: 136.72, IGST: undefined, "Customer pays": 719 },
      place: "State (27) — Maharashtra",
    },
    {
      name: "across states: IGST, the place of supply named",
      bill: oilBill("TAX", true),
      exchangeSale: INTER_SALE,
      refunded: false,
      rows: { "Sold on bill": "TT/2526/0042", "Taxable value": 976.56, CGST: undefined, SGST: undefined, IGST: 273.44, "Customer pays": 719 },
      place: "State (29) — Karnataka",
    },
    {
      name: "across states, the customer refunded: the refund does not swell the replacement's taxable value",
      bill: oilBill("TAX", true, 4),
      exchangeSale: INTER_SALE,
      refunded: true,
      rows: { "Sold on bill": "TT/2526/0042", "Taxable value": 976.56, CGST: undefined, SGST: undefined, IGST: 273.44, "Refund to customer": 874 },
      place: "State (29) — Karnataka",
    },
    {
      name: "made on this device, no bill has sold the replacements yet: no tax stated",
      bill: oilBill("TAX", false),
      exchangeSale: null,
      refunded: false,
      rows: { "Sold on bill": undefined, "Taxable value": undefined, CGST: undefined, SGST: undefined, IGST: undefined, "Customer pays": 719 },
      place: "State (27) — Maharashtra",
    },
    {
      name: "a retail bill's exchange names the bill and states no tax",
      bill: oilBill("RETAIL", false),
      exchangeSale: { ...INTRA_SALE, taxablePaise: "125000", cgstPaise: "0", sgstPaise: "0", supplyType: null, taxLines: [] },
      refunded: false,
      rows: { "Sold on bill": "TT/2526/0042", "Taxable value": undefined, CGST: undefined, SGST: undefined, IGST: undefined, "Customer pays": 719 },
      place: undefined,
    },
  ])("$name", ({ bill, exchangeSale, refunded, rows, place }) => {
    const receipt = readReturnReceipt(exchangeAnswer(exchangeSale, refunded))!;
    const template = fixtureTemplate({ paperSize: "80mm", gstin: "27ABCDE1234F1Z5" }, bill.invoiceKind);
    const paper = buildReceiptDocument({ invoice: returnReceiptDoc(bill, receipt, { orgName: "Test Traders" }), template });
    const block = paper.returnBlock ?? [];
    const head = (prefix: string) => block.find((row) => row.label.startsWith(prefix))?.value;
    expect(paper.documentTitle).toBe("Exchange Invoice");
    expect(paper.lineItems.map((item) => [item.name, item.gstRatePercent])).toEqual([["Brake Pad Set", exchangeSale && bill.invoiceKind === "TAX" ? "28" : undefined]]);
    expect({
      "Sold on bill": head("Sold on bill"),
      "Taxable value": money(head("Taxable value")),
      CGST: money(head("CGST")),
      SGST: money(head("SGST")),
      IGST: money(head("IGST")),
      ...(refunded ? { "Refund to customer": money(head("Refund to customer")) } : { "Customer pays": money(head("Customer pays")) }),
    }).toEqual(rows);
    // The goods taken back stay on their own credit note: the paper's tax is the replacement's alone.
    expect(block.filter((row) => /^(CGST|SGST|IGST)/.test(row.label)).length).toBe(rows.IGST ? 1 : rows.CGST ? 2 : 0);
    expect(paper.metaRows.find((row) => row.label === "Place of supply")?.value).toBe(place);
    expect(paper.upiQr).toBeNull();
  });

  it("reads no replacement bill from a return, nor from one named only in part", () => {
    expect(readReturnReceipt({ ...exchangeAnswer(INTRA_SALE), type: "RETURN" })!.exchangeSale).toBeNull();
    expect(readReturnReceipt(exchangeAnswer({ ...INTRA_SALE, cgstPaise: 136.72 }))!.exchangeSale).toBeNull();
    expect(readReturnReceipt(exchangeAnswer({ ...INTRA_SALE, billNumber: "" }))!.exchangeSale).toBeNull();
    expect(readReturnReceipt(exchangeAnswer(INTER_SALE))!.exchangeSale).toMatchObject({ billNumber: "TT/2526/0042", igstRupees: 273.44, gstRupees: 273.44, supplyType: "INTER" });
  });
});
