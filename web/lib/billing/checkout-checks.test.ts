import { describe, expect, it } from "vitest";

import type { CartLine } from "./cart";
import { type CheckoutFacts, checkoutVerdict, validateCashTender, validateSplitPayment } from "./checkout-checks";

const line = (over: Partial<CartLine> = {}): CartLine => ({ id: "l1", name: "Brake Pad Set", qty: 1, priceRupees: 500, ...over });
const returned = line({ id: "r1", lineRole: "EXCHANGE_IN", exchangeSource: { shopSaleId: "s1", lineKey: "k1" } });

function facts(over: Partial<CheckoutFacts> = {}): CheckoutFacts {
  return {
    busy: false,
    branchRefusal: null,
    lines: [line()],
    view: "full",
    membership: { onBill: false, cardRequired: false, cardNumber: "" },
    selectedCustomerId: null,
    method: "CASH",
    amountDueRupees: 500,
    ownTotalRupees: 500,
    creditLedgerOn: false,
    offer: { loading: false, settled: true, applicable: [], selectedOfferId: null, takesWholeBase: false },
    grossRupees: 500,
    split: null,
    cashReceivedRupees: 0,
    quickCash: true,
    inventoryOn: false,
    stock: new Map(),
    searchMode: false,
    customer: { name: "", phone: "", gstin: "", view: "full", membershipOnBill: false, requireNameWhenPhone: false, linkedName: null, address: "" },
    settings: { requireCustomerPhone: false, collectCustomerAddress: false, requireCustomerAddress: false },
    courier: null,
    ...over,
  };
}

const courier = { enabled: true, address: "12 MG Road", pinCode: "560001", deliveryService: "Surface", orderSource: "Phone" };
const named = { ...facts().customer, name: "Kiran Rao", phone: "9123456780" };

describe("checkout checks, in order", () => {
  it.each<[string, Partial<CheckoutFacts>, string | null]>([
    ["a running checkout does nothing", { busy: true, branchRefusal: "x" }, "ignore"],
    ["all branches", { branchRefusal: "any" }, "Select a single branch to bill — checkout is disabled while viewing All branches"],
    ["an empty cart", { lines: [] }, "Add at least one item to the invoice"],
    ["only returned goods", { lines: [returned] }, "Scan replacement items for this exchange"],
    ["membership without mobile", { membership: { onBill: true, cardRequired: false, cardNumber: "" } }, "Enter a 10-digit mobile on the bill to add membership"],
    [
      "membership without the required card",
      { membership: { onBill: true, cardRequired: true, cardNumber: " " }, customer: { ...named, membershipOnBill: true } },
      "Enter the membership card number",
    ],
    ["credit with the ledger off", { method: "CREDIT" }, "Udhaar (credit ledger) is off. Turn it on in Manage Organization → Features."],
    ["offers still loading", { offer: { ...facts().offer, loading: true } }, "Checking offers…"],
    ["the typed mobile still looked up", { customerLookup: "resolving" }, "Looking up the customer for this mobile…"],
    ["the typed mobile's lookup failed (the bill goes as typed)", { customerLookup: "failed" }, null],
    ["the typed mobile's customer settled", { customerLookup: "idle" }, null],
    ["a zero total of priced goods", { amountDueRupees: 0, ownTotalRupees: 0 }, "Invoice total must be greater than zero"],
    [
      "an offer taking everything",
      { amountDueRupees: 0, ownTotalRupees: 0, offer: { ...facts().offer, selectedOfferId: "o1", takesWholeBase: true } },
      "This offer makes the total ₹0. Change or remove it to complete the sale",
    ],
    ["cash not entered", { quickCash: false, cashReceivedRupees: 0 }, "Enter cash received — at least ₹500.00"],
    ["a split that misses", { split: { cashRupees: 300, upiRupees: 199.97 } }, "Split payment must equal bill total (₹500.00)"],
    ["short stock", { inventoryOn: true, lines: [line({ inventoryItemId: "i1", qty: 3 })], stock: new Map([["i1", { id: "i1", quantity: 2 }]]) }, "Only 2 pcs left for Brake Pad Set"],
    [
      "a walk-in name",
      { customer: { ...facts().customer, name: "Walk-in Customer" } },
      "“Walk-in” is not allowed as a saved name. Leave the name blank for counter walk-in, or enter the customer’s real name.",
    ],
    [
      "a mobile without a name when the shop asks for one (counter)",
      { view: "counter", customer: { ...facts().customer, phone: "9123456780", view: "counter", requireNameWhenPhone: true } },
      "Enter customer name when mobile is on the bill, or clear the phone for walk-in.",
    ],
    ["a required phone", { settings: { requireCustomerPhone: true, collectCustomerAddress: false, requireCustomerAddress: false } }, "Customer phone is required (10-digit mobile)."],
    ["a required address", { settings: { requireCustomerPhone: false, collectCustomerAddress: true, requireCustomerAddress: true } }, "Customer address is required."],
    ["courier without a name", { courier }, "Customer name is required for courier shipment (Customer section above)"],
    ["courier with a prefixed phone", { courier, customer: { ...named, phone: "+91 91234 56780" } }, "Enter a 10-digit phone for courier shipment (Customer section above)"],
    ["courier without an address", { courier: { ...courier, address: " " }, customer: named }, "Ship-to address is required"],
    ["courier without a service", { courier: { ...courier, deliveryService: "" }, customer: named }, "Delivery service is required"],
    ["courier without a source", { courier: { ...courier, orderSource: "" }, customer: named }, "Order source is required"],
    ["a complete bill", { courier, customer: named }, null],
  ])("%s", (_name, over, expected) => {
    const verdict = checkoutVerdict(facts(over));
    if (expected === "ignore") expect(verdict).toEqual({ kind: "ignore" });
    else if (expected === null) expect(verdict).toEqual({ kind: "proceed" });
    else expect(verdict).toMatchObject({ kind: "refuse", message: expected });
  });

  it("lets nothing-due bills through when points, exchanged goods or free items cover them", () => {
    // An even exchange: own total 500, exchanged goods 500.
    expect(checkoutVerdict(facts({ lines: [line(), returned], amountDueRupees: 0, ownTotalRupees: 500 }))).toEqual({ kind: "proceed" });
    // Paid wholly with loyalty points.
    expect(checkoutVerdict(facts({ amountDueRupees: 0, ownTotalRupees: 500 }))).toEqual({ kind: "proceed" });
    // Free items only.
    expect(checkoutVerdict(facts({ lines: [line({ priceRupees: 0 })], amountDueRupees: 0, ownTotalRupees: 0 }))).toEqual({ kind: "proceed" });
  });

  it("opens the offer chooser in the full view with a suggestion, never one that takes everything", () => {
    const offer = { loading: false, settled: false, applicable: [{ offerId: "big", discountRupees: 500 }, { offerId: "small", discountRupees: 50 }], selectedOfferId: null, takesWholeBase: false };
    expect(checkoutVerdict(facts({ offer }))).toEqual({ kind: "choose-offer", suggestedOfferId: null });
    const fair = { ...offer, applicable: [{ offerId: "small", discountRupees: 50 }] };
    expect(checkoutVerdict(facts({ offer: fair }))).toEqual({ kind: "choose-offer", suggestedOfferId: "small" });
    expect(checkoutVerdict(facts({ offer: fair, view: "counter" }))).toEqual({ kind: "proceed" });
  });

  it("asks a membership card only after the mobile, and the ledger only for an amount due", () => {
    expect(checkoutVerdict(facts({ method: "CREDIT", amountDueRupees: 0, ownTotalRupees: 0, lines: [line({ priceRupees: 0 })] }))).toEqual({ kind: "proceed" });
    expect(checkoutVerdict(facts({ method: "CREDIT", creditLedgerOn: true }))).toEqual({ kind: "proceed" });
  });
});

describe("cash tender and split", () => {
  it.each<[number, number, boolean, string | null]>([
    [500, 499.996, false, null],
    [500, 499.99, false, "Cash received is ₹499.99 but ₹500.00 is due (short ₹0.01). Use Udhaar for credit sales, or collect full cash."],
    [500, 0, false, "Enter cash received — at least ₹500.00"],
    [500, -5, false, "Enter cash received — at least ₹500.00"],
    [500, 0, true, null],
    [500, 2000, false, null],
    [1234.5, 1000, false, "Cash received is ₹1,000.00 but ₹1,234.50 is due (short ₹234.50). Use Udhaar for credit sales, or collect full cash."],
  ])("due %d, received %d, quick %s", (due, received, quick, expected) => {
    expect(validateCashTender(due, received, quick)).toBe(expected);
  });

  it.each<[number, number, number, boolean]>([
    [500, 300, 200.01, true],
    [500, 300, 199.97, false],
    [500, 300, 199.98, true],
    [500, 250, 250, true],
    [500, 0, 500.03, false],
  ])("due %d split %d + %d passes: %s", (due, cash, upi, passes) => {
    expect(validateSplitPayment(due, cash, upi) === null).toBe(passes);
  });
});
