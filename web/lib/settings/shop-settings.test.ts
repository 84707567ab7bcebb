import { describe, expect, it } from "vitest";

import { SECRET_MASK } from "./payment-terminal-config";
import {
  addWholesaleColumnSource,
  applyShopSettingsPatch,
  applyWholesaleInvoiceSettings,
  billNumberingSelectionOf,
  businessTypesOf,
  canMoveWholesaleColumn,
  DEFAULT_INVOICE_TEMPLATE,
  defaultPaperSizeForKind,
  defaultPrintMarginMm,
  hasWholesaleInvoiceSettings,
  invoiceSettingsForKind,
  moveWholesaleColumn,
  newCustomWholesaleColumn,
  normalizeInvoiceSettings,
  normalizeShopSettings,
  redactInvoiceSettingsSecrets,
  redactOrgSettingsSecrets,
  resolveInvoiceTemplate,
  shopBranding,
  sidebarBranding,
  storedBillNumbering,
  wholesaleColumnDefaultLabel,
  wholesaleInvoiceColumns,
  wholesaleInvoiceColumnsForEditor,
  wholesaleInvoiceSettingsOf,
  type WholesaleInvoiceColumn,
} from "./shop-settings";

function withShop(shop: Record<string, unknown>, rest: Record<string, unknown> = {}) {
  return { ...rest, shop };
}

describe("normalizeInvoiceSettings", () => {
  it.each<[string, unknown]>([
    ["headerTitle", 5],
    ["displayName", "   "],
    ["showLogo", "true"],
    ["defaultTaxRatePercent", "18"],
    ["defaultTaxRatePercent", Number.NaN],
    ["gstRegistrationType", "REGULAR"],
    ["discountBasis", "net"],
    ["staffMonthlyTargets", ["s1"]],
    ["paperSize", "A5"],
    ["printMarginMm", -1],
    ["printMarginMm", "5"],
    ["defaultCopies", 0],
    ["defaultCopies", 6],
    ["defaultCopies", "2"],
    ["paymentTerminal", "paytm"],
  ])("drops %s = %j", (field, value) => {
    expect(normalizeInvoiceSettings({ [field]: value })).toEqual({});
  });

  it.each<[string, unknown, unknown]>([
    ["headerTitle", "Bill", "Bill"],
    ["showLogo", false, false],
    ["defaultTaxRatePercent", 18, 18],
    ["gstRegistrationType", "composition", "composition"],
    ["discountBasis", "total", "total"],
    ["paperSize", "A4_HALF", "A4_HALF"],
    ["printMarginMm", 0, 0],
    ["printMarginMm", 4.5, 4.5],
    ["defaultCopies", 1, 1],
    ["defaultCopies", 2.4, 2],
    ["defaultCopies", 5.4, 5],
    ["staffMonthlyTargets", { s1: 5000 }, { s1: 5000 }],
  ])("keeps %s = %j", (field, value, expected) => {
    expect(normalizeInvoiceSettings({ [field]: value })).toEqual({ [field]: expected });
  });

  it("normalises the card machine settings", () => {
    expect(normalizeInvoiceSettings({ paymentTerminal: { provider: "odd", merchantKey: SECRET_MASK } }).paymentTerminal).toMatchObject({
      provider: "none",
      hasMerchantKey: false,
    });
  });
});

describe("invoice settings per kind", () => {
  const base = { footerText: "Base footer", paperSize: "A4", showLogo: false };

  it("uses the shared settings for tax bills while there are no tax settings of their own", () => {
    const settings = withShop({ invoice: base });
    expect(normalizeShopSettings(settings).taxInvoice).toEqual(base);
    expect(invoiceSettingsForKind(settings, "TAX")).toEqual(base);
    expect(invoiceSettingsForKind(settings, "RETAIL")).toEqual(base);
  });

  it("overlays the kind's own settings on the shared ones", () => {
    const settings = withShop({
      invoice: base,
      taxInvoice: { footerText: "Tax footer" },
      retailInvoice: { paperSize: "80mm", footerText: "" },
    });
    expect(invoiceSettingsForKind(settings, "TAX")).toEqual({ ...base, footerText: "Tax footer" });
    expect(invoiceSettingsForKind(settings, "RETAIL")).toEqual({ ...base, paperSize: "80mm" });
  });

  it.each([null, undefined, 5, "x", { shop: "x" }, { shop: [] }])("reads %j as no settings", (settings) => {
    expect(normalizeShopSettings(settings)).toEqual({});
    expect(invoiceSettingsForKind(settings, "RETAIL")).toEqual({});
  });
});

describe("normalizeShopSettings", () => {
  it("keeps the fields of the right type and nothing else", () => {
    const shop = normalizeShopSettings(
      withShop({
        brandName: "Brand",
        logoUrl: 12,
        sidebarBrandingEnabled: "no",
        opsAllowSidebarBranding: false,
        nextBillSeq: "7",
        businessTypes: ["RETAIL", "", 3, "PHARMACY"],
        customBusinessType: "  Bakery  ",
        billNumberScheme: "weekly",
        taxBillNumberScheme: "daily",
        taxBillNumberScope: "per_branch",
        retailBillNumberScope: "world",
        taxBillNumberCustomFormat: "INV-{SEQ}",
        retailBillNumberCustomFormat: "INV-{DATE}",
        taxContinuousReset: "fiscal_year",
        defaultInvoiceBillingView: "compact",
        billCashierCode: "  ",
        unknownKey: 1,
      }),
    );
    expect(shop).toEqual({
      brandName: "Brand",
      logoUrl: null,
      businessTypes: ["RETAIL", "PHARMACY"],
      customBusinessType: "Bakery",
      taxBillNumberScheme: "daily",
      taxBillNumberScope: "per_branch",
      taxBillNumberCustomFormat: "INV-{SEQ}",
      taxContinuousReset: "fiscal_year",
    });
  });

  it("clamps the reminder settings and leaves them out when nothing survives", () => {
    expect(
      normalizeShopSettings(
        withShop({ paymentReminders: { enabled: true, minBalanceRupees: -1, daysBetweenReminders: 0.2, idleDaysBeforeReminder: 400 } }),
      ).paymentReminders,
    ).toEqual({ enabled: true, daysBetweenReminders: 1, idleDaysBeforeReminder: 90 });
    expect(normalizeShopSettings(withShop({ paymentReminders: { enabled: "yes" } })).paymentReminders).toBeUndefined();
  });

  it("keeps partial checkout and admin policy objects, checked", () => {
    const shop = normalizeShopSettings(
      withShop({ checkout: { holdBillMaxMinutes: 5000, requireCustomerPhone: "yes" }, invoiceAdminPolicy: { editWindow: "ALL" } }),
    );
    expect(shop.checkout).toEqual({ holdBillMaxMinutes: 1440 });
    expect(shop.invoiceAdminPolicy).toEqual({ editWindow: "all" });
  });

  it("normalises the cost-code tiers and the change request", () => {
    const shop = normalizeShopSettings(
      withShop({
        costCodeTiers: { ab: 99.6, "C!": 0, LONGER: 10 },
        organizationUserCodeChangeRequest: { requestedCode: " NEW1 ", note: "  ", requestedAt: 5 },
      }),
    );
    expect(shop.costCodeTiers).toEqual({ AB: 100, LONG: 10 });
    expect(shop.organizationUserCodeChangeRequest).toEqual({ requestedCode: "NEW1" });
  });

  it("says whether a retail unlock password is stored without handing it out", () => {
    const shop = normalizeShopSettings(withShop({ retailUnlockPassword: " OPEN123 " }));
    expect(shop).toEqual({ hasRetailUnlockPassword: true });
    expect(JSON.stringify(shop)).not.toContain("OPEN123");
    expect(normalizeShopSettings(withShop({ retailUnlockPassword: "   " }))).toEqual({});
  });
});

describe("redactOrgSettingsSecrets", () => {
  const stored = {
    modules: { shop_sales: true },
    shop: {
      brandName: "Brand",
      retailUnlockPassword: "OPEN123",
      invoice: { footerText: "F", paymentTerminal: { provider: "paytm", merchantKey: "MK-SECRET" } },
      retailInvoice: { paymentTerminal: { provider: "pine_labs", bridgeApiKey: "BK-SECRET" } },
    },
  };

  it("takes out every secret and keeps the readers' answers", () => {
    const redacted = redactOrgSettingsSecrets(stored);
    const text = JSON.stringify(redacted);
    for (const secret of ["OPEN123", "MK-SECRET", "BK-SECRET"]) expect(text).not.toContain(secret);
    expect(normalizeShopSettings(redacted)).toEqual(normalizeShopSettings(redactOrgSettingsSecrets(redacted)));
    expect(normalizeShopSettings(redacted).hasRetailUnlockPassword).toBe(true);
    expect(invoiceSettingsForKind(redacted, "TAX").paymentTerminal?.hasMerchantKey).toBe(true);
    expect(invoiceSettingsForKind(redacted, "RETAIL").paymentTerminal?.hasBridgeApiKey).toBe(true);
    expect(redacted?.modules).toEqual({ shop_sales: true });
  });

  it("redacts a bare invoice settings record as kept with the local shop data", () => {
    const invoice = { footerText: "F", paymentTerminal: { provider: "paytm", merchantKey: "MK-SECRET" } };
    expect(redactInvoiceSettingsSecrets(invoice)).toEqual({ footerText: "F", paymentTerminal: { provider: "paytm", hasMerchantKey: true } });
    expect(invoice.paymentTerminal.merchantKey).toBe("MK-SECRET");
  });

  it("leaves the given object alone", () => {
    const copy = structuredClone(stored);
    redactOrgSettingsSecrets(stored);
    expect(stored).toEqual(copy);
    expect(redactOrgSettingsSecrets(null)).toBeNull();
  });
});

describe("paper defaults", () => {
  it.each([
    ["TAX", "A4", 10],
    ["RETAIL", "80mm", 0],
  ] as const)("%s bills default to %s with a %s mm margin", (kind, paper, margin) => {
    expect(defaultPaperSizeForKind(kind)).toBe(paper);
    expect(defaultPrintMarginMm(paper)).toBe(margin);
  });

  it("gives half A4 a margin and 58 mm none", () => {
    expect(defaultPrintMarginMm("A4_HALF")).toBe(10);
    expect(defaultPrintMarginMm("58mm")).toBe(0);
  });
});

describe("resolveInvoiceTemplate", () => {
  it("resolves an unknown paper size to the kind's default and its margin", () => {
    const settings = withShop({ invoice: { paperSize: "A5" } });
    expect(resolveInvoiceTemplate("Org", settings, "TAX")).toMatchObject({ paperSize: "A4", printMarginMm: 10 });
    expect(resolveInvoiceTemplate("Org", settings, "RETAIL")).toMatchObject({ paperSize: "80mm", printMarginMm: 0 });
  });

  it("fills every default for an organisation without settings", () => {
    const template = resolveInvoiceTemplate(null, null);
    expect(template).toMatchObject({ ...DEFAULT_INVOICE_TEMPLATE, displayName: "Shop", logoUrl: null, termsText: null });
    expect(template.wholesaleItemColumns).toBeNull();
    expect(template.wholesaleGstLineLayout).toBe(false);
    expect(template.wholesaleShowPartColumn).toBe(true);
    expect(template.wholesalePartColumnLabel).toBe("Part No.");
    expect(resolveInvoiceTemplate("Org", null, "RETAIL").headerTitle).toBe("Retail Bill · Bill of Supply");
  });

  it("takes names, texts and the prefix trimmed", () => {
    const settings = withShop({
      brandName: "  Brand ",
      logoUrl: " /logo.png ",
      invoice: { billPrefix: " sb ", address: "  ", phone: " 98 ", termsText: " Goods once sold " },
    });
    expect(resolveInvoiceTemplate("Org", settings)).toMatchObject({
      displayName: "Brand",
      logoUrl: "/logo.png",
      billPrefix: "SB",
      address: null,
      phone: "98",
      termsText: "Goods once sold",
    });
    expect(resolveInvoiceTemplate("Org", withShop({ invoice: { displayName: " Counter " } })).displayName).toBe("Counter");
  });

  it("uses the stored margin and the wholesale paper size when the kind has none", () => {
    const settings = { ...withShop({ invoice: { printMarginMm: 0 } }), wholesale: { invoice: { paperSize: "A4_HALF" } } };
    expect(resolveInvoiceTemplate("Org", settings)).toMatchObject({ paperSize: "A4_HALF", printMarginMm: 0, wholesaleGstLineLayout: true });
  });

  it("carries the card machine settings without their secrets", () => {
    const settings = withShop({ invoice: { paymentTerminal: { enabled: true, provider: "paytm", merchantKey: "MK-SECRET" } } });
    const template = resolveInvoiceTemplate("Org", settings);
    expect(template.paymentTerminal).toMatchObject({ provider: "paytm", hasMerchantKey: true });
    expect(JSON.stringify(template)).not.toContain("MK-SECRET");
  });
});

describe("wholesale invoice columns", () => {
  const labels = (columns: WholesaleInvoiceColumn[] | null) => columns?.map((column) => column.label) ?? null;

  it("are absent without wholesale settings", () => {
    expect(hasWholesaleInvoiceSettings({ wholesale: { invoice: { showMrpColumn: "yes" } } })).toBe(false);
    expect(wholesaleInvoiceColumns(null)).toBeNull();
  });

  it.each([
    [{ showMrpColumn: false }, ["Description of Goods", "HSN/SAC", "Qty.", "Unit", "Price", "Amount(₹)"]],
    [
      { showPartNumberColumn: true, showMrpColumn: true },
      ["Description of Goods", "Part No.", "HSN/SAC", "Qty.", "Unit", "MRP", "Price", "Amount(₹)"],
    ],
    [
      { showPartNumberColumn: true, partNumberDisplay: "accession", partNumberColumnLabel: "KLT" },
      ["Description of Goods", "KLT", "HSN/SAC", "Qty.", "Unit", "Price", "Amount(₹)"],
    ],
    [{ showPartNumberColumn: true, partNumberDisplay: "none" }, ["Description of Goods", "HSN/SAC", "Qty.", "Unit", "Price", "Amount(₹)"]],
  ])("are derived from %j without stored columns", (invoice, expected) => {
    expect(labels(wholesaleInvoiceColumns({ wholesale: { invoice } }))).toEqual(expected);
  });

  it("print the enabled stored columns and always the core ones", () => {
    const columns = [
      { id: "d", label: "Item", source: "description" },
      { id: "h", label: "HSN", source: "hsn", enabled: false },
      { id: "q", label: "Qty", source: "qty", enabled: false },
      { id: "m", label: " ", source: "manual" },
      { id: "r", label: "Rate", source: "rate" },
      { id: 5, label: "Bad id", source: "mrp" },
      { id: "x", label: "Odd source", source: "weight" },
    ];
    const printed = wholesaleInvoiceColumns({ wholesale: { invoice: { columns } } });
    expect(printed?.map((column) => column.source)).toEqual(["description", "qty", "unit", "manual", "rate", "amount"]);
    expect(labels(printed)).toEqual(["Item", "Qty", "Unit", "Custom", "Rate", "Amount(₹)"]);
    expect(printed?.every((column) => column.enabled)).toBe(true);
  });

  it("list the nine defaults in the editor, switched as the settings say", () => {
    const editor = wholesaleInvoiceColumnsForEditor({ showPartNumberColumn: true, partNumberDisplay: "accession", showMrpColumn: true });
    expect(editor.map((column) => [column.source, column.enabled])).toEqual([
      ["description", true],
      ["partNumber", false],
      ["accession", true],
      ["hsn", true],
      ["qty", true],
      ["unit", true],
      ["mrp", true],
      ["rate", true],
      ["amount", true],
    ]);
    const stored = wholesaleInvoiceColumnsForEditor({ columns: [{ id: "m", label: "", source: "manual" }] });
    expect(stored).toEqual([{ id: "m", label: "Custom", source: "manual", enabled: true }]);
  });

  it("keep the core columns in place in the editor", () => {
    const columns = wholesaleInvoiceColumnsForEditor({});
    const hsn = columns.findIndex((column) => column.source === "hsn");
    const accession = columns.findIndex((column) => column.source === "accession");
    expect(canMoveWholesaleColumn(columns, hsn, 1)).toBe(false);
    expect(canMoveWholesaleColumn(columns, 0, 1)).toBe(false);
    expect(canMoveWholesaleColumn(columns, accession, 1)).toBe(true);
    expect(moveWholesaleColumn(columns, accession, 1)[accession]?.source).toBe("hsn");
    expect(moveWholesaleColumn(columns, hsn, 1)).toEqual(columns);
  });

  it("add a source before the price column, or switch a listed one back on", () => {
    const columns: WholesaleInvoiceColumn[] = [
      { id: "description", label: "Item", source: "description" },
      { id: "mrp", label: "MRP", source: "mrp", enabled: false },
      { id: "rate", label: "Rate", source: "rate" },
      { id: "amount", label: "Amount", source: "amount" },
    ];
    const added = addWholesaleColumnSource(columns, "hsn", 1000);
    expect(added.map((column) => column.id)).toEqual(["description", "mrp", "hsn-1000", "rate", "amount"]);
    expect(added[2]?.label).toBe("HSN/SAC");
    expect(addWholesaleColumnSource(columns, "mrp")[1]?.enabled).toBe(true);
    expect(addWholesaleColumnSource(columns.slice(0, 1), "unit", 5).at(-1)?.id).toBe("unit-5");
    expect(newCustomWholesaleColumn(undefined, 36)).toEqual({ id: "custom-10", label: "Custom", source: "manual", enabled: true });
    expect(wholesaleColumnDefaultLabel("weight")).toBe("Column");
  });

  it("are replaced by the current settings overlaid with a patch", () => {
    const settings = { other: 1, wholesale: { rates: 2, invoice: { showMrpColumn: true, paperSize: "A5" } } };
    const next = applyWholesaleInvoiceSettings(settings, { columns: [{ id: "d", label: "Item", source: "description" }] });
    expect(next.other).toBe(1);
    expect(next.wholesale).toEqual({
      rates: 2,
      invoice: { showMrpColumn: true, columns: [{ id: "d", label: "Item", source: "description" }] },
    });
    expect(wholesaleInvoiceSettingsOf(next).showMrpColumn).toBe(true);
  });
});

describe("applyShopSettingsPatch", () => {
  const shopOf = (settings: Record<string, unknown>) => settings.shop as Record<string, unknown>;

  it("cleans the bill codes", () => {
    const next = applyShopSettingsPatch(withShop({}), {
      invoice: { storeCode: " ab-1x9 ", billPrefix: "" },
      billCashierCode: "7a!",
    });
    expect(shopOf(next).invoice).toEqual({ storeCode: "AB1X", billPrefix: "INV" });
    expect(shopOf(next).billCashierCode).toBe("7A");
  });

  it("starts the tax merge from the shared settings and removes blank texts", () => {
    const settings = withShop({ invoice: { footerText: "F", phone: "98" } });
    const next = applyShopSettingsPatch(settings, { taxInvoice: { phone: "  ", paperSize: "A5", discountBasis: "total", defaultCopies: 2 } });
    expect(shopOf(next).taxInvoice).toEqual({ footerText: "F", discountBasis: "total", defaultCopies: 2 });
    expect(shopOf(next).invoice).toEqual({ footerText: "F", phone: "98" });
  });

  it("keeps a stored card machine key when the form sends the mask", () => {
    const settings = withShop({ invoice: { paymentTerminal: { provider: "paytm", enabled: true, hasMerchantKey: true } } });
    const next = applyShopSettingsPatch(settings, { invoice: { paymentTerminal: { provider: "paytm", merchantKey: SECRET_MASK } } });
    const terminal = (shopOf(next).invoice as Record<string, Record<string, unknown>>).paymentTerminal;
    expect(terminal).toMatchObject({ hasMerchantKey: true, enabled: true });
    expect(terminal).not.toHaveProperty("merchantKey");
  });

  it.each<[string, unknown, Record<string, unknown>, Record<string, unknown>]>([
    ["brandName", "  ", { brandName: "Old" }, {}],
    ["brandName", " New ", {}, { brandName: "New" }],
    ["logoUrl", "  ", { logoUrl: "/a.png" }, { logoUrl: null }],
    ["sidebarBrandingEnabled", true, { sidebarBrandingEnabled: false }, {}],
    ["sidebarBrandingEnabled", false, {}, { sidebarBrandingEnabled: false }],
    ["opsAllowSidebarBranding", false, { opsAllowSidebarBranding: true }, {}],
    ["businessTypes", ["A", "", "A", "B"], {}, { businessTypes: ["A", "B"] }],
    ["businessTypes", [], { businessTypes: ["A"] }, {}],
    ["defaultUpiQrLabel", ` ${"x".repeat(90)} `, {}, { defaultUpiQrLabel: "x".repeat(80) }],
    ["organizationUserCode", " U1 ", { organizationUserCodeOpsRevealedAt: "t" }, { organizationUserCode: "U1" }],
    ["retailUnlockPassword", "  ", { retailUnlockPassword: "OLD" }, {}],
    ["retailUnlockPassword", SECRET_MASK, { retailUnlockPassword: "OLD" }, { retailUnlockPassword: "OLD" }],
    ["retailUnlockPassword", " NEW ", { hasRetailUnlockPassword: true }, { retailUnlockPassword: "NEW" }],
    ["defaultInvoiceBillingView", "compact", { defaultInvoiceBillingView: "full" }, {}],
    ["taxBillNumberScheme", "weekly", { taxBillNumberScheme: "fy" }, {}],
    ["taxBillNumberCustomFormat", " {STORE}/{SEQ} ", {}, { taxBillNumberCustomFormat: "{STORE}/{SEQ}" }],
    ["costCodeTiers", { "C!": 0 }, { costCodeTiers: { A: 1 } }, {}],
    ["staffLoginAccessByRole", {}, { staffLoginAccessByRole: { CASHIER: true } }, {}],
    ["checkout", { holdBillMaxMinutes: 0 }, { checkout: { requireCustomerPhone: true } }, { checkout: { requireCustomerPhone: true, holdBillMaxMinutes: 1 } }],
    ["invoiceAdminPolicy", { editWindow: 60 }, {}, { invoiceAdminPolicy: { editWindow: 30 } }],
    ["printers", { receipt: { name: "B" } }, { printers: { receipt: { name: "A", width: 80 }, label: { name: "L" } } }, {
      printers: { receipt: { name: "B", width: 80 }, label: { name: "L" } },
    }],
    ["webHubLocalFirstSales", true, {}, { webHubLocalFirstSales: true }],
  ])("%s = %j over %j", (key, value, stored, expected) => {
    expect(shopOf(applyShopSettingsPatch(withShop(stored), { [key]: value }))).toEqual(expected);
  });

  it("keeps a change request with a code or a note and stamps its time", () => {
    const now = new Date("2025-06-01T10:00:00.000Z");
    const next = applyShopSettingsPatch(null, { organizationUserCodeChangeRequest: { requestedCode: " NEW " } }, now);
    expect(shopOf(next).organizationUserCodeChangeRequest).toEqual({ requestedCode: "NEW", requestedAt: "2025-06-01T10:00:00.000Z" });
    const cleared = applyShopSettingsPatch(next, { organizationUserCodeChangeRequest: { note: " " } }, now);
    expect(shopOf(cleared)).not.toHaveProperty("organizationUserCodeChangeRequest");
  });

  it("touches nothing for undefined keys and leaves the rest of the settings", () => {
    const settings = { modules: { a: true }, shop: { brandName: "B" } };
    expect(applyShopSettingsPatch(settings, { brandName: undefined })).toEqual(settings);
  });
});

describe("branding and business types", () => {
  it("fall back from the sidebar name to the brand name to the shop name", () => {
    expect(shopBranding("Org", null)).toEqual({ shopName: "Org", brandName: "Org", logoUrl: null });
    expect(sidebarBranding("Org", withShop({ brandName: "Brand", sidebarBrandingEnabled: false }))).toEqual({
      enabled: false,
      displayName: "Brand",
      logoUrl: null,
    });
    expect(sidebarBranding("Org", withShop({ sidebarDisplayName: " Side " })).displayName).toBe("Side");
  });

  it.each<[unknown, string | null, string[]]>([
    [null, "RETAIL", ["RETAIL"]],
    [null, null, ["GENERAL"]],
    [withShop({ businessTypes: ["A", "B", "C"] }), "C", ["C", "A", "B"]],
    [withShop({ businessTypes: ["A", "B"] }), "Z", ["A", "B"]],
  ])("business types of %j with primary %s", (settings, primary, expected) => {
    expect(businessTypesOf(settings, primary)).toEqual(expected);
  });
});

describe("bill numbering choice", () => {
  it.each([
    [{ scheme: "daily", reset: "fiscal_year" }, { scheme: "daily", continuousReset: "never" }],
    [{ scheme: "custom", reset: "never" }, { scheme: "custom", continuousReset: "never" }],
    [{ scheme: "continuous", reset: "fiscal_year" }, { scheme: "fy", continuousReset: "fiscal_year" }],
    [{ scheme: "continuous", reset: "never" }, { scheme: "continuous", continuousReset: "never" }],
  ] as const)("stores %j as %j and reads it back", (selection, stored) => {
    expect(storedBillNumbering(selection)).toEqual(stored);
    expect(billNumberingSelectionOf(stored.scheme, stored.continuousReset).scheme).toBe(selection.scheme);
  });

  it.each([
    [undefined, undefined, { scheme: "continuous", reset: "fiscal_year" }],
    ["continuous", "weekly", { scheme: "continuous", reset: "fiscal_year" }],
    ["continuous", "never", { scheme: "continuous", reset: "never" }],
  ])("reads %s / %s", (scheme, reset, expected) => {
    expect(billNumberingSelectionOf(scheme, reset)).toEqual(expected);
  });
});
