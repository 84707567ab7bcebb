import { describe, expect, it } from "vitest";

import {
  formFieldsFromSettings,
  formStateFromSettings,
  invoiceSettingsFromForm,
  previewOrgSettings,
  validateInvoiceSettingsForm,
  withPaperSize,
  type InvoiceFormFields,
} from "./invoice-settings-form";
import { SECRET_MASK } from "./payment-terminal-config";
import { resolveInvoiceTemplate } from "./shop-settings";

function taxFields(changes: Partial<InvoiceFormFields> = {}): InvoiceFormFields {
  return { ...formFieldsFromSettings(null, "TAX"), ...changes };
}

describe("validateInvoiceSettingsForm", () => {
  it.each<[string, Partial<InvoiceFormFields>, "TAX" | "RETAIL", string | null]>([
    ["a 14-character GSTIN", { gstin: "27AAPFU0939F1Z" }, "TAX", "GSTIN must be exactly 15 characters (you entered 14)"],
    ["a GSTIN with spaces, normalised first", { gstin: " 27aapfu 0939f1zv " }, "TAX", null],
    [
      "a wrong check character",
      { gstin: "27AAPFU0939F1ZW" },
      "TAX",
      "Enter a valid GSTIN — check format and last character (15 characters, e.g. 27AABCU9603R1ZM (2-digit state + PAN + entity code))",
    ],
    ["a blank GSTIN under Regular", { gstin: "", gstRegistrationType: "regular" }, "TAX", "Enter your 15-character GSTIN for Regular or Composition registration"],
    ["a blank GSTIN under Composition", { gstin: " ", gstRegistrationType: "composition" }, "TAX", "Enter your 15-character GSTIN for Regular or Composition registration"],
    ["a blank GSTIN under Unregistered", { gstin: "", gstRegistrationType: "unregistered" }, "TAX", null],
    ["a blank GSTIN on retail bills", { gstin: "" }, "RETAIL", null],
    ["a phone of 5 digits, before the GSTIN", { phone: "98765", gstin: "27AAPFU0939F1Z" }, "TAX", "Enter a valid 10-digit mobile number"],
    ["a bad e-mail", { email: "shop@", gstin: "27AAPFU0939F1ZV" }, "TAX", "Please enter a valid email address"],
  ])("%s", (_name, changes, kind, expected) => {
    expect(validateInvoiceSettingsForm(taxFields(changes), kind)).toBe(expected);
  });
});

describe("withPaperSize", () => {
  it.each([
    ["A4_HALF", "10"],
    ["A4", "10"],
    ["80mm", "0"],
    ["58mm", "0"],
  ] as const)("choosing %s resets the margin to %s", (paper, margin) => {
    const fields = withPaperSize(taxFields({ printMarginMm: "25" }), paper);
    expect([fields.paperSize, fields.printMarginMm]).toEqual([paper, margin]);
  });
});

describe("the form's fields", () => {
  it("show the kind's defaults for a blank organisation", () => {
    expect(formFieldsFromSettings(null, "TAX")).toMatchObject({
      headerTitle: "Tax Invoice",
      footerText: "Thank you for your purchase",
      gstRegistrationType: "regular",
      paperSize: "A4",
      printMarginMm: "10",
      defaultCopies: "1",
      useDecimalPlaces: true,
    });
    expect(formFieldsFromSettings(null, "RETAIL")).toMatchObject({ headerTitle: "Retail Bill · Bill of Supply", paperSize: "80mm", printMarginMm: "0" });
  });

  it("reload from the retail settings when the kind changes, and keep the columns only for the wholesale type", () => {
    const settings = {
      shop: { taxInvoice: { displayName: "Tax Name" }, retailInvoice: { displayName: "Retail Name" }, billCashierCode: "7A" },
    };
    expect(formStateFromSettings(settings, "TAX", true)).toMatchObject({ fields: { displayName: "Tax Name" }, cashierCode: "7A", scope: "per_branch" });
    expect(formStateFromSettings(settings, "RETAIL", false)).toMatchObject({ fields: { displayName: "Retail Name" }, columns: null });
    expect(formStateFromSettings(settings, "TAX", true).columns?.length).toBeGreaterThan(0);
  });

  it("are saved trimmed and normalised, numbers read, copies clamped, a stored key sent as the mask", () => {
    const fields = taxFields({
      displayName: "  ",
      address: " 12 Road ",
      email: " Shop@Example.TEST ",
      gstin: "27aapfu0939f1zv",
      bankIfsc: "sbin0000001",
      defaultTaxRatePercent: "eighteen",
      printMarginMm: "",
      defaultCopies: "9",
      paymentTerminal: { ...formFieldsFromSettings(null, "TAX").paymentTerminal, provider: "paytm", hasMerchantKey: true },
    });
    const invoice = invoiceSettingsFromForm(fields, "TAX");
    expect(invoice).toMatchObject({
      address: "12 Road",
      email: "shop@example.test",
      gstin: "27AAPFU0939F1ZV",
      bankIfsc: "SBIN0000001",
      defaultTaxRatePercent: 0,
      printMarginMm: 0,
      defaultCopies: 5,
      defaultTaxIncluded: false,
      paymentTerminal: { provider: "paytm", merchantKey: SECRET_MASK },
    });
    expect(invoice.displayName).toBeUndefined();
    expect(invoiceSettingsFromForm(fields, "RETAIL", { merchantKey: " typed-key " })).not.toHaveProperty("defaultTaxIncluded");
    expect(invoiceSettingsFromForm(fields, "RETAIL", { merchantKey: "typed-key" }).paymentTerminal?.merchantKey).toBe("typed-key");
  });

  it("drive the preview's template in place of the stored ones, with no secret in it", () => {
    const stored = { shop: { invoice: { displayName: "Stored" }, taxInvoice: { headerTitle: "Old" } } };
    const settings = previewOrgSettings(stored, "TAX", taxFields({ displayName: "Typed", headerTitle: "" }));
    const template = resolveInvoiceTemplate("Test Traders", settings, "TAX");
    expect([template.displayName, template.headerTitle]).toEqual(["Typed", "Tax Invoice"]);
    expect(JSON.stringify(settings)).not.toContain("merchantKey");
  });
});
