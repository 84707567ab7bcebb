import { describe, expect, it } from "vitest";

import { DEFAULT_CHECKOUT_SETTINGS, DEFAULT_INVOICE_ADMIN_POLICY } from "@/lib/settings/shop-checkout-settings";
import type { WholesaleInvoiceColumn } from "@/lib/settings/shop-settings";

import {
  checkoutSettingsPatchBody,
  invoiceSettingsPatchBody,
  parseNextNumber,
  staffUpiAddBody,
  upiQrLabelOf,
  wholesaleColumnsPatchBody,
  type InvoiceSettingsSaveInput,
} from "./settings-client";

const form: InvoiceSettingsSaveInput = {
  invoice: { footerText: "Thanks" },
  numbering: { scheme: "continuous", reset: "fiscal_year" },
  customFormat: " {STORE}-{SEQ} ",
  scope: "global",
  printers: { receipt: {}, label: {} },
  upiQrLabel: "",
  billingView: "full",
  cashierCode: " 7a ",
  adminPolicy: { ...DEFAULT_INVOICE_ADMIN_POLICY },
};

describe("request bodies", () => {
  it("send the numbering pair, a trimmed format, the default QR label, and the cashier code only when given", () => {
    expect(invoiceSettingsPatchBody(form)).toMatchObject({
      billNumberScheme: "fy",
      continuousReset: "fiscal_year",
      billNumberCustomFormat: "{STORE}-{SEQ}",
      billNumberScope: "global",
      defaultUpiQrLabel: "Pay via this",
      billCashierCode: "7a",
    });
    expect(invoiceSettingsPatchBody({ ...form, cashierCode: "  " })).not.toHaveProperty("billCashierCode");
    expect(upiQrLabelOf(` ${"q".repeat(90)}`)).toBe("q".repeat(80));
  });

  it("require an address only while one is collected", () => {
    const body = checkoutSettingsPatchBody({ ...DEFAULT_CHECKOUT_SETTINGS, requireCustomerAddress: true, holdBillMaxMinutes: 90 });
    expect(body.requireCustomerAddress).toBe(false);
    expect(Object.keys(body)).toHaveLength(8);
    expect(checkoutSettingsPatchBody({ ...DEFAULT_CHECKOUT_SETTINGS, collectCustomerAddress: true, requireCustomerAddress: true }).requireCustomerAddress).toBe(true);
  });

  it.each<[string, WholesaleInvoiceColumn[], boolean]>([
    ["part number on", [{ id: "p", label: "Part", source: "partNumber", enabled: true }], true],
    ["accession with the switch unset", [{ id: "a", label: "SM", source: "accession" }], true],
    ["part number off", [{ id: "p", label: "Part", source: "partNumber", enabled: false }], false],
    ["no part column", [{ id: "h", label: "HSN", source: "hsn", enabled: true }], false],
  ])("mark the part column shown for %s", (_case, columns, shown) => {
    expect(wholesaleColumnsPatchBody(columns).showPartNumberColumn).toBe(shown);
  });

  it("check a staff UPI id and label before sending", () => {
    expect(staffUpiAddBody({ staffId: "s1", branchId: null, upiVpa: " upi://pay?pa=ravi@okhdfc&pn=R ", label: "  ", isFirst: true })).toEqual({
      staffId: "s1",
      branchId: null,
      upiVpa: "ravi@okhdfc",
      label: null,
      isDefault: true,
    });
    expect(() => staffUpiAddBody({ staffId: "s1", branchId: null, upiVpa: "ravi", label: null, isFirst: false })).toThrow(
      "Enter a valid UPI ID like name@bank",
    );
  });

  it.each([
    ["12", 12],
    [" 7 ", 7],
    [3, 3],
    ["0", null],
    ["1.5", null],
    ["", null],
    [Number.NaN, null],
  ])("read the next number %j as %j", (typed, expected) => {
    expect(parseNextNumber(typed)).toBe(expected);
  });
});
