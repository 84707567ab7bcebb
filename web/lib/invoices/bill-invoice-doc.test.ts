import { describe, expect, it } from "vitest";

import { computeBillPricing, toPricingLines } from "@/lib/billing/bill-pricing";
import { type CartLine, addCartLine, addExchangeInLines } from "@/lib/billing/cart";
import { catalogPricingLines } from "@/lib/billing/catalog-discounts";

import { buildBillInvoiceDoc } from "./bill-invoice-doc";
import { fixtureTemplate } from "./invoice-fixtures";
import { buildReceiptDocument } from "./receipt-document";

function priced(lines: CartLine[], manualDiscountRupees = 0) {
  const sale = lines.filter((line) => line.lineRole !== "EXCHANGE_IN");
  const pricingLines = toPricingLines(sale, catalogPricingLines(sale, new Map(), 18), 18, "TAX");
  return computeBillPricing({ lines: pricingLines, manualDiscountMode: "rupees", manualDiscountRupees, taxIncluded: false, invoiceKind: "TAX" });
}

const state = { orgName: "Demo Shop", invoiceKind: "TAX" as const, paymentMethod: "CASH", now: new Date("2026-03-01T10:00:00Z") };

describe("buildBillInvoiceDoc", () => {
  it("previews a draft whose printed total is the total charged", () => {
    const lines = addCartLine([], { name: "Shirt", qty: 1, priceRupees: 500, inventoryItemId: "inv-1" });
    const pricing = priced(lines, 50);
    const doc = buildBillInvoiceDoc({ ...state, lines }, pricing);
    expect(doc.billNumber).toBe("DRAFT");
    expect(doc.totalPaise).toBe("54000");
    expect(doc.upiVpa).toBeUndefined();
    const receipt = buildReceiptDocument({ invoice: doc, template: fixtureTemplate({ paperSize: "80mm" }) });
    const totalRow = receipt.totals[receipt.totals.length - 1];
    expect(totalRow?.value).toBe(receipt.fmt(540));
  });

  it("shows an exchange with the returned value and a fee not yet in the cart", () => {
    let lines = addCartLine([], { name: "Shirt", qty: 1, priceRupees: 1000, inventoryItemId: "inv-1" });
    lines = addExchangeInLines(lines, [{ name: "Old shirt", qty: 1, priceRupees: 300, inventoryItemId: "inv-2" }]);
    const pricing = priced(lines);
    const doc = buildBillInvoiceDoc(
      { ...state, lines, previewNumber: "INV-7", membershipFeeRupees: 99, originalBillNumber: "INV-3", showUpiQr: true, upiVpa: "shop@upi" },
      pricing,
    );
    expect(doc.billNumber).toBe("INV-7");
    expect(doc.documentKind).toBe("EXCHANGE_INVOICE");
    expect(doc.items.map((item) => item.name)).toEqual(["Shirt"]);
    expect(doc.replacementItems).toEqual(doc.items);
    expect(doc.returnMeta).toMatchObject({ returnValueRupees: 300, exchangeValueRupees: 1279, refundRupees: 0, netLabel: "Total" });
    expect(doc.totalPaise).toBe(String((1180 + 99 - 300) * 100));
    expect(doc.pricing?.taxableRupees).toBe(1099);
    expect(doc.upiVpa).toBe("shop@upi");
  });
});
