// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from "vitest";

import {
  DEVICE_BARCODE_LABEL_STORAGE_KEY,
  defaultBarcodeLabelSettings,
  FULL_LABEL_EDITOR_FIELDS,
  loadBarcodeLabelSettings,
  normalizeBarcodeLabelSettings,
  saveDeviceBarcodeLabelSettings,
  SMALL_LABEL_EDITOR_FIELDS,
} from "./barcode-label-settings";
import { FULL_LABEL_FIELDS_DEFAULT } from "@/lib/printing/label-document";

beforeEach(() => localStorage.clear());

function onFields(set: Record<string, boolean>): string[] {
  return Object.keys(set).filter((field) => set[field]);
}

describe("label field defaults", () => {
  it("show the essentials on the small label and all but SKU and unit on the full one", () => {
    const defaults = defaultBarcodeLabelSettings();
    expect(onFields(defaults.small).sort()).toEqual(["showPrice", "showProductName", "showShopName", "showSize"]);
    expect(Object.keys(defaults.full).filter((field) => !defaults.full[field as keyof typeof defaults.full]).sort()).toEqual([
      "showSku",
      "showUnit",
    ]);
  });

  it("match the full-label fields a label document falls back to", () => {
    expect(defaultBarcodeLabelSettings().full).toEqual(FULL_LABEL_FIELDS_DEFAULT);
  });

  it("offer the small label without logo, description and MRP", () => {
    expect(FULL_LABEL_EDITOR_FIELDS).toHaveLength(12);
    expect(SMALL_LABEL_EDITOR_FIELDS).toEqual(
      FULL_LABEL_EDITOR_FIELDS.filter((field) => !["showLogo", "showDescription", "showMrp"].includes(field)),
    );
  });
});

describe("normalizeBarcodeLabelSettings", () => {
  it("merges each set field by field and ignores wrong types", () => {
    const settings = normalizeBarcodeLabelSettings({ small: { showPrice: false, showSku: "yes" }, full: { showUnit: true } });
    expect(settings.small.showPrice).toBe(false);
    expect(settings.small.showSku).toBe(false);
    expect(settings.small.showShopName).toBe(true);
    expect(settings.full.showUnit).toBe(true);
  });

  it.each([
    ["logo", { showLogo: true, showShopName: false }],
    ["name", { showLogo: false, showShopName: true }],
    ["both", { showLogo: false, showShopName: false }],
  ])("applies the full header mode %s", (mode, expected) => {
    const settings = normalizeBarcodeLabelSettings({ fullHeaderMode: mode, full: { showLogo: false, showShopName: false } });
    expect(settings.full).toMatchObject(expected);
  });
});

describe("the device copy", () => {
  const org = { shop: { barcodeLabel: { small: { showPrice: false } } } };

  it("reads the organisation's choice without a device copy", () => {
    expect(loadBarcodeLabelSettings(org).small.showPrice).toBe(false);
    expect(loadBarcodeLabelSettings(null)).toEqual(defaultBarcodeLabelSettings());
  });

  it("wins over the organisation's once saved", () => {
    const mine = defaultBarcodeLabelSettings();
    mine.small.showSku = true;
    expect(saveDeviceBarcodeLabelSettings(mine)).toBe(true);
    const loaded = loadBarcodeLabelSettings(org);
    expect(loaded.small.showSku).toBe(true);
    expect(loaded.small.showPrice).toBe(true);
  });

  it.each(["{not json", "42", "null"])("is ignored when it reads as %s", (text) => {
    localStorage.setItem(DEVICE_BARCODE_LABEL_STORAGE_KEY, text);
    expect(loadBarcodeLabelSettings(org).small.showPrice).toBe(false);
  });
});
