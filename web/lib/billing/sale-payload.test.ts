import { describe, expect, it } from "vitest";

import type { CartLine } from "./cart";
import { buildSalePayload, exchangeLinkBody, type SalePayloadInput, tcsConfirmationOf, tcsConfirmText } from "./sale-payload";
import type { SalePricing } from "@/lib/money/sale-pricing";

const pricing = { subtotalRupees: 1000, discountRupees: 0, taxableRupees: 1000, gstRupees: 180, manualDiscountMode: "rupees" } as unknown as SalePricing;

const brake: CartLine = { id: "l1", name: "Brake Pad Set", qty: 2, priceRupees: 500, inventoryItemId: "i1", sku: "BPS", barcode: "", size: "L", lineExtraDiscountRupees: 0 };
const returned: CartLine = {
  id: "r1",
  name: "Engine Oil 1L",
  qty: 1,
  priceRupees: 450,
  inventoryItemId: "i2",
  lineRole: "EXCHANGE_IN",
  exchangeSource: { shopSaleId: "sale-1", lineKey: "inv:i2:450", billNumber: "INV-0041" },
};

function input(over: Partial<SalePayloadInput> = {}): SalePayloadInput {
  return {
    clientId: "c-1",
    customer: { selectedCustomerId: null, linkedName: null, name: " Kiran ", phone: "+91 91234 56780", gstin: " 29abcde1234f1z5 ", address: " 12 MG Road " },
    staff: { id: "st1", name: "Ravi" },
    invoiceKind: "TAX",
    discountMode: "rupees",
    discountValue: 0,
    taxRatePercent: 18,
    taxIncluded: false,
    method: "CASH",
    split: null,
    terminal: null,
    quickCash: true,
    cashReceivedRupees: 0,
    paidRupees: null,
    selectedOfferId: null,
    showUpiQrOnInvoice: false,
    checkoutStaffUpiId: null,
    benefits: {},
    amountDueRupees: 1180,
    billTotalRupees: 1180,
    gstRupees: 180,
    pricingJson: pricing,
    gstA4Meta: { transport: "Road" },
    lines: [brake],
    courier: null,
    custom: null,
    confirmTcs: false,
    ...over,
  };
}

describe("sale payload", () => {
  it("writes a new bill's fields in their order with the resolved customer", () => {
    const payload = buildSalePayload(input());
    expect(Object.keys(payload)).toEqual([
      "clientId",
      "idempotencyKey",
      "customerId",
      "customerName",
      "customerPhone",
      "deliveryAddress",
      "customerGstin",
      "staffId",
      "salesBoyName",
      "issueInvoice",
      "invoiceKind",
      "discountRupees",
      "taxRatePercent",
      "taxIncluded",
      "paymentMethod",
      "selectedOfferId",
      "skipOffer",
      "showUpiQrOnInvoice",
      "paidRupees",
      "totalRupees",
      "gstRupees",
      "pricingJson",
      "gstA4Meta",
      "items",
    ]);
    expect(payload).toMatchObject({
      clientId: "c-1",
      idempotencyKey: "c-1",
      customerName: "Kiran",
      customerPhone: "9123456780",
      deliveryAddress: "12 MG Road",
      customerGstin: "29ABCDE1234F1Z5",
      paidRupees: 1180,
      skipOffer: true,
      pricingJson: { manualDiscountMode: "rupees" },
    });
    // Empty strings and zero extras stay out of the line.
    expect(payload.items).toEqual([{ name: "Brake Pad Set", qty: 2, priceRupees: 500, inventoryItemId: "i1", sku: "BPS", size: "L" }]);
  });

  it("sends a retail bill without tax, GST extras or any unlock code", () => {
    const payload = buildSalePayload(input({ invoiceKind: "RETAIL", taxIncluded: true }));
    expect(payload).toMatchObject({ invoiceKind: "RETAIL", taxRatePercent: 0, taxIncluded: false });
    expect(payload).not.toHaveProperty("gstA4Meta");
    expect(JSON.stringify(payload)).not.toMatch(/unlock/i);
  });

  it("patches an edit without key, exchange link or courier, keeping its own date", () => {
    const payload = buildSalePayload(
      input({
        clientId: null,
        lines: [brake, returned],
        courier: { enabled: true, address: "x", pinCode: "560001", deliveryService: "s", orderSource: "o" },
        custom: { issuedAt: "2025-01-10T06:15:00.000Z", sequence: 7 },
      }),
    );
    expect(payload).not.toHaveProperty("clientId");
    expect(payload).not.toHaveProperty("idempotencyKey");
    expect(payload).not.toHaveProperty("courierShipment");
    expect(payload).not.toHaveProperty("billSequence");
    expect(payload.billIssuedAt).toBe("2025-01-10T06:15:00.000Z");
    expect(payload.items.map((item) => item.name)).toEqual(["Brake Pad Set"]);
  });

  it.each<[string, Partial<SalePayloadInput>, Record<string, unknown>]>([
    ["a split", { split: { cashRupees: 300, upiRupees: 880 } }, { paymentMethod: "UPI", splitPayments: [{ method: "CASH", amountRupees: 300 }, { method: "UPI", amountRupees: 880 }] }],
    ["counted cash", { quickCash: false, cashReceivedRupees: 2000 }, { paymentMethod: "CASH", paidRupees: 2000 }],
    [
      "a card-machine collection",
      { method: "UPI", terminal: { paymentMethod: "CARD", terminalPayment: { provider: "p", externalId: "e", merchantTxnId: "m", reference: "r" } } },
      { paymentMethod: "CARD", terminalPayment: { provider: "p", externalId: "e", merchantTxnId: "m", reference: "r" } },
    ],
    ["a percent discount", { discountMode: "percent", discountValue: 10 }, { discountPercent: 10 }],
    ["a manager's custom sequence", { custom: { issuedAt: null, sequence: 0.4 } }, { billSequence: 1 }],
    ["a TCS confirmation", { confirmTcs: true }, { confirmTcs: true }],
  ])("carries %s", (_name, over, expected) => {
    expect(buildSalePayload(input(over))).toMatchObject(expected);
  });
});

describe("the answer", () => {
  const answer = {
    requiresTcsConfirm: true,
    preview: { sectionCode: "206C(1H)", description: "Sale of goods", partyName: "Sharma Motors", basePaise: "5000000", rateBps: 10, amountPaise: "5000" },
  };

  it("asks for TCS with the preview's figures, and only when the answer asks", () => {
    const preview = tcsConfirmationOf(answer);
    expect(preview).not.toBeNull();
    expect(tcsConfirmText(preview!)).toBe(
      "TCS u/s 206C(1H) (Sale of goods) for Sharma Motors:\n\nTaxable: ₹50,000 · TCS 0.1%: ₹50\n\nBooks accrual only — invoice total is unchanged. Record TCS in books?",
    );
    expect(tcsConfirmationOf({ requiresTcsConfirm: true })).toBeNull();
    expect(tcsConfirmationOf({ id: "s1" })).toBeNull();
  });

  it("links returned lines to the new sale, and refuses lines without their bill", () => {
    expect(exchangeLinkBody({ lines: [brake, returned], newSaleId: "new-1", method: "CASH", staff: null })).toEqual({
      shopSaleId: "sale-1",
      type: "EXCHANGE",
      reason: "CUSTOMER_CHANGED_MIND",
      refundMethod: "CASH",
      lines: [{ lineKey: "inv:i2:450", returnQty: 1 }],
      exchangeItems: [{ inventoryItemId: "i1", name: "Brake Pad Set", qty: 2, priceRupees: 500 }],
      linkedExchangeSaleId: "new-1",
      staffId: null,
      staffName: null,
    });
    expect(exchangeLinkBody({ lines: [brake], newSaleId: "n", method: "CASH", staff: null })).toBeNull();
    expect(() => exchangeLinkBody({ lines: [brake, { ...returned, exchangeSource: {} }], newSaleId: "n", method: "CASH", staff: null })).toThrow(
      "Exchange lines are missing the original bill reference",
    );
  });
});
