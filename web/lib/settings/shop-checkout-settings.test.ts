import { describe, expect, it } from "vitest";

import {
  checkoutRequirementsText,
  checkoutSettingsOf,
  clampHoldBillMinutes,
  DEFAULT_CHECKOUT_SETTINGS,
  formatHoldMinutes,
  invoiceAdminPolicyOf,
  normalizeCheckoutPartial,
} from "./shop-checkout-settings";

describe("hold time", () => {
  it.each([
    [0, 1],
    [5000, 1440],
    [45.6, 46],
    ["60", 30],
    [Number.NaN, 30],
    [undefined, 30],
  ])("%s minutes read as %s", (stored, minutes) => {
    expect(clampHoldBillMinutes(stored)).toBe(minutes);
  });

  it.each([
    [90, "1.5h"],
    [120, "2h"],
    [45, "45 min"],
    [100, "1.7h"],
    [5000, "24h"],
  ])("formats %s minutes as %s", (minutes, text) => {
    expect(formatHoldMinutes(minutes)).toBe(text);
  });
});

describe("checkoutSettingsOf", () => {
  it("reads the organisation settings, the shop object and a bare answer alike", () => {
    const checkout = { requireCustomerPhone: true, holdBillMaxMinutes: 0 };
    const expected = { ...DEFAULT_CHECKOUT_SETTINGS, requireCustomerPhone: true, holdBillMaxMinutes: 1 };
    expect(checkoutSettingsOf({ shop: { checkout } })).toEqual(expected);
    expect(checkoutSettingsOf({ checkout })).toEqual(expected);
    expect(checkoutSettingsOf(checkout)).toEqual(expected);
  });

  it("gives the defaults for nothing usable and drops wrong types", () => {
    expect(checkoutSettingsOf(null)).toEqual(DEFAULT_CHECKOUT_SETTINGS);
    expect(checkoutSettingsOf({ shop: { checkout: { invoiceReviewBeforeSubmit: "no" } } })).toEqual(DEFAULT_CHECKOUT_SETTINGS);
    expect(normalizeCheckoutPartial({ allowPerLineBillDiscount: 1, requireCustomerAddress: false })).toEqual({
      requireCustomerAddress: false,
    });
  });
});

describe("checkoutRequirementsText", () => {
  it.each([
    [{}, null],
    [{ requireCustomerPhone: true }, "Phone number is required before you can save this bill."],
    [
      { requireCustomerPhone: true, requireCustomerNameWhenPhone: true },
      "Phone number is required before you can save this bill. Customer name is required when a mobile number is on the bill.",
    ],
    [{ collectCustomerAddress: true }, "Billing address is collected on this bill."],
    [{ collectCustomerAddress: true, requireCustomerAddress: true }, "Billing address is required."],
    [{ requireCustomerAddress: true }, null],
  ])("%j", (checkout, text) => {
    expect(checkoutRequirementsText(checkout)).toBe(text);
  });
});

describe("invoiceAdminPolicyOf", () => {
  it.each([
    [undefined, 30],
    [45, 45],
    ["ALL", "all"],
    ["all", "all"],
    [60, 30],
    ["45", 30],
  ])("reads an edit window of %j as %j", (editWindow, expected) => {
    expect(invoiceAdminPolicyOf({ shop: { invoiceAdminPolicy: { editWindow } } }).editWindow).toBe(expected);
  });

  it("allows editing only when stored as true", () => {
    expect(invoiceAdminPolicyOf({ shop: { invoiceAdminPolicy: { allowEdit: "true", allowCustomDateAndSequence: true } } })).toEqual({
      allowEdit: false,
      editWindow: 30,
      allowCustomDateAndSequence: true,
    });
  });
});
