import { describe, expect, it } from "vitest";

import type { JsonObject } from "@/lib/offline/store/local-db-types";

import { fixtureTemplate } from "./invoice-fixtures";
import { invoiceDocFromSale, paymentMethodText, saleItemsToCartItems, toSaleListItem, withItemsAlias } from "./invoice-doc";
import { buildReceiptDocument } from "./receipt-document";

const lines = [
  { name: "Shirt", qty: 2, priceRupees: 500, size: "M", color: "Blue", sku: "SH-1", skipBillDiscounts: false },
];

function storedSale(changes: JsonObject = {}, pricing: JsonObject = {}): JsonObject {
  return {
    id: "sale-1",
    billNumber: "INV/2025/000123",
    invoiceKind: "TAX",
    itemsJson: lines,
    totalPaise: "100000",
    gstPaise: "0",
    paymentMethod: "UPI",
    createdAt: "2025-06-14T09:30:00.000Z",
    upiVpa: "shop@okbank",
    pricingJson: { subtotalRupees: 1000, taxableRupees: 1000, gstRupees: 0, ...pricing },
    ...changes,
  };
}

describe("invoiceDocFromSale", () => {
  it.each([
    ["a saved flag false hides the QR", { showUpiQrOnInvoice: false }, false],
    ["no saved flag shows it", {}, true],
  ])("%s", (_name, pricing, shown) => {
    const doc = invoiceDocFromSale(storedSale({}, pricing), { orgName: "Test Traders" });
    expect(doc.showUpiQr).toBe(shown);
    expect(doc.upiVpa).toBe(shown ? "shop@okbank" : null);
    const receipt = buildReceiptDocument({ invoice: doc, template: fixtureTemplate({ paperSize: "80mm" }) });
    expect(receipt.upiQr !== null).toBe(shown);
  });

  it("overlays an exchange document but keeps the sale's own fields", () => {
    const doc = invoiceDocFromSale(
      storedSale({
        exchangeInvoiceOverlay: {
          documentKind: "EXCHANGE_INVOICE",
          originalBillNumber: "INV/2025/000100",
          replacementItems: [{ name: "Old shirt", qty: 1, priceRupees: 400 }],
          returnMeta: { returnValueRupees: 400, netLabel: "Total" },
          billNumber: "HACKED",
          customerGstin: { not: "text" },
          showUpiQr: "yes",
          totalPaise: "1",
          customerName: "Someone else",
          items: [],
        },
        customerName: "Asha Rao",
      }),
    );
    expect(doc.documentKind).toBe("EXCHANGE_INVOICE");
    expect(doc.originalBillNumber).toBe("INV/2025/000100");
    expect(doc.replacementItems).toHaveLength(1);
    expect([doc.customerGstin, doc.showUpiQr]).toEqual([null, true]);
    expect([doc.billNumber, doc.totalPaise, doc.customerName, doc.items]).toEqual([
      "INV/2025/000123",
      "100000",
      "Asha Rao",
      lines,
    ]);
  });

  // Brake pads out (₹1,250, its pricing), engine oil back (₹450): ₹800 was paid.
  it("keeps an exchange bill's stored total, after the goods that came back", () => {
    const overlay = {
      documentKind: "EXCHANGE_INVOICE",
      replacementItems: [{ name: "Engine Oil 1L", qty: 1, priceRupees: 450 }],
      returnMeta: { returnValueRupees: 450, exchangeValueRupees: 1250, refundRupees: 0, netLabel: "Total" },
    };
    const sale = {
      itemsJson: [{ name: "Brake Pad Set", qty: 1, priceRupees: 1250 }],
      totalPaise: "80000",
      pricingJson: { subtotalRupees: 1250, taxableRupees: 1250, gstRupees: 0, totalRupees: 1250 },
    };
    expect(invoiceDocFromSale(storedSale({ ...sale, exchangeInvoiceOverlay: overlay })).totalPaise).toBe("80000");
    const receipt = buildReceiptDocument({ invoice: invoiceDocFromSale(storedSale({ ...sale, exchangeInvoiceOverlay: overlay })), template: fixtureTemplate({ paperSize: "80mm" }) });
    expect(receipt.returnBlock?.find((row) => row.label === "Total")?.value).toBe(receipt.fmt(800));
  });

  it("reads the e-invoice, the membership snapshot and the creator", () => {
    const doc = invoiceDocFromSale(
      storedSale(
        { irn: "IRN-1", ackNo: "ACK-9", signedQr: "qr-text", organization: { name: "Own Name" }, createdBy: { name: "Ravi" } },
        { membershipSnapshot: { name: "Gold" }, gstA4Meta: { transport: "VRL" } },
      ),
      { orgName: "Test Traders", cashierName: "Fallback" },
    );
    expect(doc.einvoice).toEqual({ irn: "IRN-1", ackNo: "ACK-9", signedQr: "qr-text" });
    expect([doc.customerIsMember, doc.membershipLabel]).toEqual([true, "Gold"]);
    expect([doc.orgName, doc.cashierName]).toEqual(["Own Name", "Ravi"]);
    expect(doc.gstA4Meta).toEqual({ transport: "VRL" });
  });

  it("fills a missing method, time and name", () => {
    const before = Date.now();
    const doc = invoiceDocFromSale(storedSale({ paymentMethod: undefined, createdAt: undefined, pricingJson: undefined }));
    expect(doc.paymentMethod).toBe("CASH");
    expect(Date.parse(doc.createdAt)).toBeGreaterThanOrEqual(before - 1000);
    expect(doc.orgName).toBe("Shop");
    expect(doc.einvoice).toBeNull();
    expect(doc.pricing).toBeNull();
    expect(doc.gstPaise).toBe("0");
  });

  it("books a membership fee the snapshot missed", () => {
    const withFee = storedSale({
      itemsJson: [...lines, { id: "__membership_upsell__", name: "Gold — upgrade", qty: 1, priceRupees: 499, skipBillDiscounts: true }],
      totalPaise: "149900",
    });
    const doc = invoiceDocFromSale(withFee);
    expect(doc.pricing?.membershipEnrollmentFeeRupees).toBe(499);
    expect(doc.pricing?.taxableRupees).toBe(1499);
  });
});

describe("how a bill was paid", () => {
  const split = [
    { method: "CASH", amountRupees: 2000 },
    { method: "UPI", amountRupees: 1306 },
  ];

  it("reads a split bill, recorded as UPI, as its parts: in its list row, its page and its files", () => {
    const sale = storedSale({}, { splitPayments: split });
    const row = toSaleListItem(sale);
    expect(row.paymentMethod).toBe("UPI");
    expect(paymentMethodText(row.paymentMethod, row.splitPayments, false)).toBe("CASH + UPI");
    const doc = invoiceDocFromSale(sale);
    expect(paymentMethodText(doc.paymentMethod, doc.pricing?.splitPayments, true)).toBe("CASH ₹2,000.00 + UPI ₹1,306.00");
  });

  it.each([
    ["a bill paid one way", {}, "UPI"],
    ["a method with an underscore", { paymentMethod: "BANK_TRANSFER" }, "BANK TRANSFER"],
  ] as const)("reads %s as its method", (_case, changes, text) => {
    const row = toSaleListItem(storedSale(changes));
    expect(row.splitPayments).toBeUndefined();
    expect(paymentMethodText(row.paymentMethod, row.splitPayments, true)).toBe(text);
  });
});

describe("sale lines", () => {
  it("aliases both line fields and takes lines back into a cart", () => {
    const sale = withItemsAlias({ id: "s", items: lines });
    expect(sale.itemsJson).toBe(sale.items);
    expect(saleItemsToCartItems(sale.itemsJson)).toEqual([
      { name: "Shirt", qty: 2, priceRupees: 500, size: "M", color: "Blue", sku: "SH-1" },
    ]);
  });
});
