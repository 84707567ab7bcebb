import { describe, expect, it } from "vitest";

import { untaxedPricing } from "@/lib/money/pricing-fixtures";
import type { SalePricing } from "@/lib/money/sale-pricing";

import { buildInvoiceUpiUri, invoiceHasPaymentQr, type PaymentCodeInvoice } from "./payment-codes";

const pricing = (changes: Partial<SalePricing>): SalePricing => untaxedPricing(500, changes);

const bill: PaymentCodeInvoice = {
  orgName: "Test Traders",
  billNumber: "INV-9",
  totalPaise: "50000",
  upiVpa: "shop@okbank",
};

describe("buildInvoiceUpiUri", () => {
  it.each<[string, Partial<PaymentCodeInvoice>, string | null]>([
    ["the total", {}, "upi://pay?pa=shop%40okbank&pn=Test%20Traders&am=500.00&cu=INR&tn=INV-9"],
    [
      "the UPI part of a split",
      { pricing: pricing({ splitPayments: [{ method: "CASH", amountRupees: 250 }, { method: "UPI", amountRupees: 250 }] }) },
      "upi://pay?pa=shop%40okbank&pn=Test%20Traders&am=250.00&cu=INR&tn=INV-9",
    ],
    [
      "the total less wallet and gift cards",
      { pricing: pricing({ walletPaymentRupees: 120, giftCardPayments: [{ amountRupees: 80 }] }) },
      "upi://pay?pa=shop%40okbank&pn=Test%20Traders&am=300.00&cu=INR&tn=INV-9",
    ],
    ["no amount when everything is paid", { pricing: pricing({ walletPaymentRupees: 600 }) }, "upi://pay?pa=shop%40okbank&pn=Test%20Traders&cu=INR&tn=INV-9"],
    ["the payee's own name", { upiPayeeName: "Asha Stores" }, "upi://pay?pa=shop%40okbank&pn=Asha%20Stores&am=500.00&cu=INR&tn=INV-9"],
    ["nothing on a credit note", { documentKind: "CREDIT_NOTE" }, null],
    ["nothing on an exchange invoice", { documentKind: "EXCHANGE_INVOICE" }, null],
    ["nothing when hidden", { showUpiQr: false }, null],
    ["nothing for an invalid id", { upiVpa: "not-an-id" }, null],
  ])("asks for %s", (_name, changes, expected) => {
    expect(buildInvoiceUpiUri({ ...bill, ...changes })).toBe(expected);
  });

  it("counts a signed e-invoice QR as a payment code", () => {
    expect(invoiceHasPaymentQr({ ...bill, upiVpa: null, einvoice: { signedQr: "  " } })).toBe(false);
    expect(invoiceHasPaymentQr({ ...bill, upiVpa: null, einvoice: { signedQr: "qr" } })).toBe(true);
  });
});
