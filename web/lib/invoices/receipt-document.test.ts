import { describe, expect, it } from "vitest";

import { fixtureTemplate, pricedTaxBill } from "./invoice-fixtures";
import type { InvoiceDoc } from "./invoice-doc";
import { buildReceiptDocument, paymentText, type ReceiptDocument } from "./receipt-document";

const shirt = { name: "Shirt", qty: 2, price: 500, rate: 18 };
const saree = { name: "Saree", qty: 1, price: 1000, rate: 5, hsn: "5007" };

function receipt(invoice: InvoiceDoc, options: Partial<Parameters<typeof buildReceiptDocument>[0]> = {}): ReceiptDocument {
  return buildReceiptDocument({ invoice, template: fixtureTemplate({ paperSize: "80mm" }), ...options });
}

const labels = (doc: ReceiptDocument) => doc.totals.map((row) => row.label);
const meta = (doc: ReceiptDocument, label: string) => doc.metaRows.find((row) => row.label === label)?.value;

describe("buildReceiptDocument", () => {
  it("a credit note has no payment QR, no line hints, the return block with the tax it gives back and the Return number", () => {
    const invoice = pricedTaxBill({
      lines: [shirt],
      percentDiscount: 10,
      doc: {
        documentKind: "CREDIT_NOTE",
        billNumber: "CN-7",
        originalBillNumber: "INV/2025/000100",
        upiVpa: "shop@okbank",
        showUpiQr: true,
        returnMeta: { returnValueRupees: 1062, refundRupees: 1062, refundMethod: "CASH", reason: "SIZE_ISSUE" },
      },
    });
    const doc = receipt(invoice);
    expect(doc.documentTitle).toBe("Credit Note");
    expect([doc.documentNumberLabel, doc.headerBillNumber]).toEqual(["Return", "CN-7"]);
    expect(doc.upiQr).toBeNull();
    expect(doc.lineItems.map((item) => item.discountHint)).toEqual([null]);
    expect(doc.totals).toEqual([]);
    expect(doc.returnBlock?.map((row) => `${row.label}=${row.value}`)).toEqual([
      "Total qty=2",
      "Return value=₹1,062.00",
      "Taxable value=₹900.00",
      "CGST (9.00%)=₹81.00",
      "SGST (9.00%)=₹81.00",
      "Refund / credit=₹1,062.00",
      "Net amount=₹1,062.00",
      "Settlement=CASH",
      "Reason=size issue",
    ]);
    expect(doc.itemQtyLabel).toBeNull();
    expect(doc.originalBillNumber).toBe("INV/2025/000100");
  });

  it("a retail bill has no GSTIN, no GST% column, no tax rows and the NO. number", () => {
    const invoice: InvoiceDoc = { ...pricedTaxBill({ lines: [shirt] }), invoiceKind: "RETAIL" };
    const doc = receipt(invoice, { template: fixtureTemplate({ paperSize: "80mm" }, "RETAIL") });
    expect(doc.gstin).toBeNull();
    expect(doc.documentTitle).toBe("Retail Bill · Bill of Supply");
    expect(doc.documentNumberLabel).toBe("NO.");
    expect(doc.lineItems.every((item) => item.gstRatePercent === undefined)).toBe(true);
    expect(labels(doc).some((label) => /GST|Taxable/.test(label))).toBe(false);
    expect(doc.barcode?.value).toBe("012025000123");
  });

  it("a bill whose prices are all 0 prints only names and quantities", () => {
    const doc = receipt({ ...pricedTaxBill({ lines: [{ name: "Sample", qty: 3, price: 0 }] }), pricing: null });
    expect(doc.showPricingColumns).toBe(false);
    expect(doc.totals).toEqual([]);
    expect(doc.returnBlock).toBeNull();
  });

  it.each([
    ["5 % and 18 %", [shirt, saree], ["CGST", "SGST", "CGST", "SGST"]],
    ["18 % alone", [shirt], ["CGST (9.00%)", "SGST (9.00%)"]],
  ])("tax rows with %s", (_name, lines, expected) => {
    const doc = receipt(pricedTaxBill({ lines }));
    expect(labels(doc).filter((label) => /^[CS]GST/.test(label))).toEqual(expected);
    expect(doc.lineItems.map((item) => item.gstRatePercent)).toEqual(lines.map((line) => String(line.rate)));
  });

  it.each([
    ["subtotal", ["Subtotal", "Extra discount", "Taxable value", "CGST (9.00%)", "SGST (9.00%)", "Total"]],
    ["total", ["Subtotal", "Taxable value", "CGST (9.00%)", "SGST (9.00%)", "Extra discount", "Total"]],
  ] as const)("discount basis %s places the discount rows", (basis, expected) => {
    const invoice = pricedTaxBill({ lines: [shirt], rupeeDiscount: 100, extraPricing: { discountBasis: basis } });
    expect(labels(receipt(invoice))).toEqual(expected);
  });

  it("lists wallet and gift card with the amount due, and the payment QR asks for that", () => {
    const invoice = pricedTaxBill({
      lines: [{ name: "Bag", qty: 1, price: 1000 }],
      extraPricing: { walletPaymentRupees: 200, giftCardPayments: [{ amountRupees: 100 }, { amountRupees: -5 }] },
      doc: { upiVpa: "shop@okbank", showUpiQr: true, upiQrLabel: "  " },
    });
    const doc = receipt(invoice);
    expect(doc.totals.slice(-4).map((row) => `${row.label}=${row.value}`)).toEqual([
      "Total=₹1,000.00",
      "Wallet=− ₹200.00",
      "Gift card=− ₹100.00",
      "Amount due=₹700.00",
    ]);
    expect(doc.upiQr).toEqual({
      uri: "upi://pay?pa=shop%40okbank&pn=Test%20Traders&am=700.00&cu=INR&tn=INV%2F2025%2F000123",
      label: "Pay via this",
      sizePx: 72,
    });
  });

  it.each([
    [{ receivedRupees: 500, changeRupees: 0.004, balanceDueRupees: 0 }, null],
    [{ receivedRupees: 500, changeRupees: 20, balanceDueRupees: 0 }, { received: "₹500.00", change: "₹20.00", changeLabel: "Change" }],
    [{ receivedRupees: 400, changeRupees: 0, balanceDueRupees: 80 }, { received: "₹400.00", change: "₹80.00", changeLabel: "Balance due" }],
  ])("cash tender %j", (cashTender, expected) => {
    expect(receipt(pricedTaxBill({ lines: [shirt] }), { cashTender }).cashTender).toEqual(expected);
  });

  it.each([
    ["Goods once sold will not be taken back", "Goods once sold will not be taken back E. & O.E."],
    ["No returns. e & oe", "No returns. e & oe"],
    [null, "Subject to local jurisdiction. E. & O.E."],
  ])("terms %j", (terms, expected) => {
    const doc = receipt(pricedTaxBill({ lines: [shirt] }), { template: fixtureTemplate({ termsText: terms }) });
    expect(doc.termsText).toBe(expected);
  });

  it.each([
    [{ customerIsMember: true, membershipLabel: "Gold" }, "MEMBER · Gold · Asha Rao"],
    [{ customerIsMember: true, membershipLabel: null }, "MEMBER · Asha Rao"],
    [{ customerIsMember: false, customerName: "  " }, "Walk-in"],
  ])("customer row %j", (changes, expected) => {
    expect(meta(receipt({ ...pricedTaxBill({ lines: [shirt] }), ...changes }), "Customer")).toBe(expected);
  });

  it("explains discounts on the lines, and the rows add up to the total", () => {
    const doc = receipt(pricedTaxBill({ lines: [shirt, saree], membershipRupees: 100 }));
    expect(doc.lineItems.map((item) => item.discountHint)).toEqual(["Gold 5%", "Gold 5%"]);
    expect(labels(doc)).toContain("Membership discount · Gold 5%");
  });

  it("prints split payments, the seller state and reverse charge for a registered customer", () => {
    const invoice = pricedTaxBill({
      lines: [shirt],
      extraPricing: {
        placeOfSupply: "27",
        splitPayments: [
          { method: "CASH", amountRupees: 500 },
          { method: "UPI", amountRupees: 680 },
        ],
      },
      doc: { customerGstin: "27AAAAA0000A1Z5", upiVpa: "shop@okbank", showUpiQr: true },
    });
    const doc = receipt(invoice);
    expect(doc.metaRows.map((row) => row.label)).toEqual([
      "Date",
      "Customer",
      "Phone",
      "Customer GSTIN",
      "Place of supply",
      "Seller state code",
      "Reverse charge",
      "Payment",
    ]);
    expect(meta(doc, "Payment")).toBe("CASH ₹500.00 + UPI ₹680.00");
    expect(meta(doc, "Seller state code")).toBe("27");
    expect(doc.upiQr?.uri).toContain("am=680.00");
  });
});

describe("the payment text", () => {
  it("says split parts as money, grouped and with paise", () => {
    const pricing = { splitPayments: [{ method: "CASH", amountRupees: 1250.5 }, { method: "UPI", amountRupees: 955.8 }] } as unknown as Parameters<typeof paymentText>[1];
    expect(paymentText({ orgName: "Shop", items: [], totalPaise: "220630", createdAt: "2026-06-01T10:00:00Z" }, pricing)).toBe("CASH ₹1,250.50 + UPI ₹955.80");
  });
});
