import { describe, expect, it } from "vitest";

import { type BillDraftFields, billDraftText, parseBillDraft } from "./bill-draft";

const now = Date.parse("2026-03-01T10:00:00Z");

const fields: BillDraftFields = {
  customerName: "Ravi",
  customerPhone: "9876543210",
  customerGstin: "27AAPFU0939F1ZV",
  selectedCustomerId: "c-1",
  salesBoyName: "Suresh",
  cart: [
    { id: "l1", name: "Shirt", qty: 2.125, priceRupees: 499.5, inventoryItemId: "inv-1", staffId: "s-1", staffName: "Suresh", catalogDiscountPercentApplied: 5 },
    {
      id: "l2",
      name: "Old shirt",
      qty: 1,
      priceRupees: 450,
      lineRole: "EXCHANGE_IN",
      skipBillDiscounts: true,
      exchangeSource: { shopSaleId: "sale/1", lineKey: "k1", billNumber: "INV-42", inventoryItemId: "inv-1" },
    },
  ],
  discountMode: "percent",
  discountRupees: 0,
  discountPercent: 12.5,
  taxRatePercent: 18,
  paymentMethod: "UPI",
  paidRupees: 100,
  cashReceivedRupees: 2000,
  selectedOfferId: "offer-1",
  offerSelectionSettled: true,
  terminal: { completed: null, open: null },
};

const paidOnMachine: BillDraftFields["terminal"] = {
  completed: {
    amountPaise: 129_900,
    method: "UPI",
    paymentMethod: "CARD",
    terminalPayment: { provider: "paytm", externalId: "ext-1", merchantTxnId: "m-1", reference: "4471" },
  },
  open: { amountPaise: 50_000, method: "CARD", request: { displayHint: "Tap card", externalId: "ext-2", txnDate: "2026-03-01", merchantTxnId: "m-2", provider: "paytm" } },
};

describe("bill drafts", () => {
  it("come back exactly as they went in", () => {
    const stored = billDraftText(fields, now - 1000);
    expect(parseBillDraft(stored, now)).toEqual({ ...fields, savedAt: now - 1000 });
  });

  it.each([
    { age: "29 minutes", savedAt: now - 29 * 60_000, restored: true },
    { age: "31 minutes", savedAt: now - 31 * 60_000, restored: false },
    { age: "exactly 30 minutes", savedAt: now - 30 * 60_000, restored: false },
    { age: "from the future", savedAt: now + 1000, restored: false },
  ])("a draft $age old is restored: $restored", ({ savedAt, restored }) => {
    const parsed = parseBillDraft(billDraftText(fields, savedAt), now);
    expect(parsed !== null).toBe(restored);
  });

  it("keeps only whole lines, and is not kept at all without them", () => {
    const stored = JSON.stringify({
      ...fields,
      cart: [{ id: "l1", name: "Shirt", qty: 1, priceRupees: 5 }, { id: "l2", name: "", qty: 1, priceRupees: 5 }, { name: "No id", qty: 1, priceRupees: 5 }],
      savedAt: now,
    });
    expect(parseBillDraft(stored, now)?.cart.map((line) => line.id)).toEqual(["l1"]);
    expect(billDraftText({ ...fields, cart: [] }, now)).toBeNull();
    expect(parseBillDraft(JSON.stringify({ ...fields, cart: [], savedAt: now }), now)).toBeNull();
    expect(parseBillDraft("{", now)).toBeNull();
    expect(parseBillDraft(null, now)).toBeNull();
  });

  it("keep a payment taken on the card machine, even when the cart was emptied", () => {
    const paid = { ...fields, terminal: paidOnMachine };
    expect(parseBillDraft(billDraftText(paid, now), now)?.terminal).toEqual(paidOnMachine);
    expect(parseBillDraft(billDraftText({ ...paid, cart: [] }, now), now)?.terminal).toEqual(paidOnMachine);
    // An open request alone does not keep an empty bill; a malformed payment reads as none.
    expect(billDraftText({ ...fields, cart: [], terminal: { ...paidOnMachine, completed: null } }, now)).toBeNull();
    const broken = JSON.stringify({ ...paid, cart: [], terminal: { completed: { ...paidOnMachine.completed, amountPaise: -5 } }, savedAt: now });
    expect(parseBillDraft(broken, now)).toBeNull();
  });
});
