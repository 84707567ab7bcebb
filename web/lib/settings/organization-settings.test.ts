import { describe, expect, it } from "vitest";

import {
  brandNamePatch,
  buildOrganizationPatch,
  checkLogoFile,
  deliverySettingsOf,
  isOrganizationFormDirty,
  organizationFormOf,
  toggleSector,
  type OrganizationForm,
  type OrganizationRecord,
} from "./organization-settings";

const record: OrganizationRecord = {
  id: "8b7f1d38-0000-4000-8000-000000000001",
  name: "Test Traders",
  businessType: "WHOLESALE",
  shopSector: null,
  enableStaff: true,
  defaultCompletionDays: 30,
  settings: { modules: { staff: true, accounts: true }, shop: { brandName: "TT" } },
};

function form(changes: Partial<OrganizationForm> = {}): OrganizationForm {
  return { ...organizationFormOf(record), ...changes };
}

function settingsOf(check: ReturnType<typeof buildOrganizationPatch>): Record<string, unknown> {
  if (!check.ok) throw new Error(check.warning);
  return check.body.settings as Record<string, unknown>;
}

describe("business profile save", () => {
  it("stores a wholesale business without an industry as automotive", () => {
    const check = buildOrganizationPatch(form({ businessTypes: [] }));
    expect(check.ok && check.body.shopBusinessTypes).toEqual(["AUTOMOTIVE"]);
  });

  it.each([
    ["a blank name", { name: "  " }, "Please fill in organization name"],
    ["completion days of 0", { defaultCompletionDays: "0" }, "Default completion days must be at least 1"],
    ["blank completion days", { defaultCompletionDays: "" }, "Default completion days must be at least 1"],
    ["a shop without sectors", { businessType: "SHOPKEEPER", businessTypes: [] }, "Select at least one business type"],
    ["OTHER without a custom type", { businessType: "SHOPKEEPER", businessTypes: ["OTHER"], customBusinessType: " " }, "Tell us what your custom business type is"],
  ])("refuses %s before any request", (_name, changes, warning) => {
    expect(buildOrganizationPatch(form(changes as Partial<OrganizationForm>))).toEqual({ ok: false, warning });
  });

  it("accepts 3650 completion days and sends them as a number", () => {
    const check = buildOrganizationPatch(form({ defaultCompletionDays: "3650" }));
    expect(check.ok && check.body.defaultCompletionDays).toBe(3650);
    expect(buildOrganizationPatch(form({ defaultCompletionDays: "3651" })).ok).toBe(false);
  });

  it("never invents a geofence: untouched is absent, entered is present", () => {
    expect(settingsOf(buildOrganizationPatch(form()))).not.toHaveProperty("attendanceGeofence");
    const entered = form({ attendanceGeofence: { latitude: "12.97", longitude: "77.59", radiusMeters: 150, required: true } });
    expect(settingsOf(buildOrganizationPatch(entered)).attendanceGeofence).toEqual({ latitude: 12.97, longitude: 77.59, radiusMeters: 150, required: true });
    const half = form({ attendanceGeofence: { latitude: "12.97", longitude: "", radiusMeters: 200, required: false } });
    expect(buildOrganizationPatch(half).ok).toBe(false);
  });

  it("keeps a stored geofence through a save", () => {
    const stored = { ...record, settings: { ...record.settings, attendanceGeofence: { latitude: 0, longitude: 0, radiusMeters: 0 } } };
    expect(settingsOf(buildOrganizationPatch(organizationFormOf(stored))).attendanceGeofence).toEqual({ latitude: 0, longitude: 0, radiusMeters: 200, required: false });
  });

  it("omits a blank brand and sidebar name but sends the rest of the shop branding", () => {
    const shop = settingsOf(buildOrganizationPatch(form({ brandName: "  ", sidebarDisplayName: " " }))).shop;
    expect(shop).toEqual({ logoUrl: null, sidebarBrandingEnabled: true });
    expect(brandNamePatch("  ")).toEqual({ settings: { shop: {} } });
    expect(brandNamePatch(" TT ")).toEqual({ settings: { shop: { brandName: "TT" } } });
  });

  it.each([
    ["a brand that was the business name follows a rename", { name: "Test Traders Wholesale", brandName: "Test Traders" }, "Test Traders Wholesale"],
    ["a brand of its own stays", { name: "Test Traders Wholesale", brandName: "TT Spares" }, "TT Spares"],
    ["no rename keeps the brand", { name: "Test Traders", brandName: "Test Traders" }, "Test Traders"],
  ] as const)("%s", (_case, changes, brand) => {
    const shop = settingsOf(buildOrganizationPatch(form(changes), "Test Traders")).shop as Record<string, unknown>;
    expect(shop.brandName).toBe(brand);
  });

  it("sends shopSector null for a business that is neither shop nor wholesale", () => {
    const check = buildOrganizationPatch(form({ businessType: "CONTRACTOR" }));
    expect(check.ok && check.body.shopSector).toBeNull();
    expect(check.ok && "shopBusinessTypes" in check.body).toBe(false);
  });

  it("sends the CA pack with Books", () => {
    const modules = settingsOf(buildOrganizationPatch(form({ moduleToggles: { accounts: false, staff: true } }))).modules;
    expect(modules).toMatchObject({ accounts: false, ca_pack: false, staff: true });
  });
});

describe("dirty check", () => {
  it("is clean for the same values in another key order and dirty after an edit", () => {
    const loaded = form();
    const reordered = Object.fromEntries(Object.entries(loaded).reverse()) as unknown as OrganizationForm;
    expect(isOrganizationFormDirty(reordered, loaded)).toBe(false);
    expect(isOrganizationFormDirty({ ...loaded, name: "Other" }, loaded)).toBe(true);
  });
});

describe("delivery presets", () => {
  it("trims, drops blanks and repeats ignoring case, keeping the first form", () => {
    const settings = { deliveries: { courierTrackingEnabled: true, deliveryServices: [" Dunzo ", "dunzo", "", "Porter"], courierServices: "x", orderSources: ["Shop", "SHOP "] } };
    expect(deliverySettingsOf(settings)).toEqual({ courierTrackingEnabled: true, deliveryServices: ["Dunzo", "Porter"], courierServices: [], orderSources: ["Shop"] });
  });
});

describe("logo files", () => {
  it.each([
    [200_000, "image/png", true],
    [200_001, "image/png", false],
    [10, "image/svg+xml", true],
    [10, "image/gif", false],
    [10, "text/html", false],
  ])("%i bytes of %s accepted: %s", (size, type, accepted) => {
    expect(checkLogoFile({ size, type }).ok).toBe(accepted);
  });
});

describe("sectors", () => {
  it("never switches off the last sector", () => {
    expect(toggleSector(["CLOTHING"], "CLOTHING", false)).toEqual(["CLOTHING"]);
    expect(toggleSector(["CLOTHING", "GROCERY"], "CLOTHING", false)).toEqual(["GROCERY"]);
    expect(toggleSector(["CLOTHING"], "GROCERY", true)).toEqual(["CLOTHING", "GROCERY"]);
  });
});
