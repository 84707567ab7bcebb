// The customer checks a bill passes before it is held or saved, who a bill
// resolves to, and the customer reads' paths with whatever was typed encoded.
import { describe, expect, it } from "vitest";

import {
  type BillCustomerCheck,
  BILL_CUSTOMER_TEXTS as T,
  customerEngagementPath,
  customerLookupPath,
  customerQualifiesForMembership,
  customerSuggestionQuery,
  customerSuggestionsPath,
  giftCardLookupPath,
  membershipPreviewPath,
  resolvedBillCustomerName,
  resolvedBillCustomerPhone,
  validateBillCustomer,
} from "./customer-rules";

const BASE: BillCustomerCheck = {
  name: "",
  phone: "",
  gstin: "",
  view: "counter",
  resolvedName: null,
  membershipOnBill: false,
  requireNameWhenPhone: false,
};

describe("validateBillCustomer", () => {
  it.each<[string, Partial<BillCustomerCheck>, string | null]>([
    ["a walk-in counter bill", {}, null],
    ["a named customer with a mobile and GSTIN", { name: "Asha", resolvedName: "Asha", phone: "+91 98765 43210", gstin: "27aapfu0939f1zv" }, null],
    ...["walk in", "Walk-In", "WALKIN", "walk-in customer", " Walkin  Customer "].map(
      (name): [string, Partial<BillCustomerCheck>, string] => [`the walk-in name ${JSON.stringify(name)}`, { name, resolvedName: name.trim() }, T.walkInNotAllowed],
    ),
    ["a linked customer saved as walk-in", { resolvedName: "Walk-in" }, T.walkInNotAllowed],
    ["a name that only starts like walk-in", { name: "Walkinson", resolvedName: "Walkinson" }, null],
    ["mobile without a name, setting on, counter", { phone: "9876543210", requireNameWhenPhone: true }, T.nameWhenPhoneCounter],
    ["mobile without a name, setting on, full view", { phone: "09876543210", requireNameWhenPhone: true, view: "full" }, T.nameWhenPhoneFull],
    ["mobile without a name, setting off", { phone: "9876543210" }, null],
    ["a partial number with the setting on", { phone: "98765", requireNameWhenPhone: true }, "Enter a valid 10-digit mobile number"],
    ["membership without a name", { phone: "9876543210", membershipOnBill: true }, T.membershipNeedsName],
    ["membership with a name", { phone: "9876543210", name: "Asha", resolvedName: "Asha", membershipOnBill: true }, null],
    ["a mobile that cannot be Indian", { phone: "1234567890" }, "Indian mobile numbers start with 6, 7, 8, or 9"],
    ["a bad GSTIN", { gstin: "27AAPFU0939F1Z" }, "GSTIN must be exactly 15 characters"],
    ["a name too long", { name: "x".repeat(200), resolvedName: "x".repeat(200) }, "Customer name must be at most 100 characters"],
  ])("%s", (_case, fields, expected) => {
    expect(validateBillCustomer({ ...BASE, ...fields })).toBe(expected);
  });
});

describe("the bill's customer", () => {
  it("resolves the name and phone the bill is saved with", () => {
    expect([resolvedBillCustomerName("Kiran Rao", "typed"), resolvedBillCustomerName(null, "  Asha "), resolvedBillCustomerName("", " ")]).toEqual([
      "Kiran Rao",
      "Asha",
      null,
    ]);
    expect([resolvedBillCustomerPhone("+91 98765-43210"), resolvedBillCustomerPhone(" 12345 "), resolvedBillCustomerPhone("  ")]).toEqual([
      "9876543210",
      "12345",
      null,
    ]);
  });

  it.each([
    [{ selectedCustomerId: "c1", phone: "", name: "Kiran" }, true],
    [{ selectedCustomerId: null, phone: "9876543210", name: "Asha" }, true],
    [{ selectedCustomerId: null, phone: "98765", name: "Asha" }, false],
    [{ selectedCustomerId: null, phone: "9876543210", name: "Walk-in customer" }, false],
    [{ selectedCustomerId: "c1", phone: "", name: null }, false],
  ])("qualifies for membership: %j -> %s", (input, expected) => {
    expect(customerQualifiesForMembership(input)).toBe(expected);
  });
});

describe("customer read paths", () => {
  it("encodes what was typed so it cannot add to or change the request", () => {
    expect(customerLookupPath("98765&x=1")).toBe("/api/v1/shop/customers/lookup?phone=98765%26x%3D1");
    expect(giftCardLookupPath("GIFT/1#A?B")).toBe("/api/v1/shop/engagement/gift-cards/lookup?code=GIFT%2F1%23A%3FB");
    expect(customerEngagementPath("../sales/1")).toBe("/api/v1/shop/customers/..%2Fsales%2F1/engagement");
    expect(customerSuggestionsPath("Asha & Co")).toBe("/api/v1/shop/customers?q=Asha+%26+Co&limit=10");
    const preview = new URL(membershipPreviewPath("c&1", [{ qty: 1, lineTotalRupees: 99 }]), "http://x");
    expect([preview.searchParams.get("customerId"), JSON.parse(preview.searchParams.get("items") ?? "")]).toEqual(["c&1", [{ qty: 1, lineTotalRupees: 99 }]]);
  });

  it("asks suggestions for the distinct typed parts", () => {
    expect(customerSuggestionQuery([" Asha ", "98765", "Asha", ""])).toBe("Asha 98765");
  });
});
