// Which fields an item label prints, for the small and the full label. The
// organisation keeps a choice in shop.barcodeLabel; a device may keep its own
// copy (its label printer may differ), which wins while it can be read.

import { FULL_LABEL_FIELDS_DEFAULT, LABEL_FIELD_FLAGS, type LabelFieldFlag, type LabelFieldFlags } from "@/lib/printing/label-document";
import { readLocal } from "@/lib/shell/local-storage";
import { recordOf } from "@/lib/money/loose-numbers";

/** The fields an item label can show are the label document's; a set says which are on. */
export type BarcodeLabelField = LabelFieldFlag;
export type BarcodeLabelFieldSet = LabelFieldFlags;

export interface BarcodeLabelSettings {
  small: BarcodeLabelFieldSet;
  full: BarcodeLabelFieldSet;
}

export type FullLabelHeaderMode = "logo" | "name" | "both";

export const DEVICE_BARCODE_LABEL_STORAGE_KEY = "tovani:shop-barcode-label-settings";

const BARCODE_LABEL_TEXTS = {
  showLogo: "Shop logo",
  showShopName: "Shop name",
  showProductName: "Product name",
  showDescription: "Description",
  showSize: "Size",
  showColor: "Color",
  showVariant: "Variant",
  showSku: "SKU",
  showPrice: "Price",
  showMrp: "MRP",
  showBarcodeText: "Barcode number",
  showUnit: "Unit",
} as const satisfies Record<BarcodeLabelField, string>;

export const BARCODE_LABEL_FIELD_LABELS: Readonly<Record<BarcodeLabelField, string>> = BARCODE_LABEL_TEXTS;

/** The full label's fields in the order the editor offers them. */
export const FULL_LABEL_EDITOR_FIELDS: readonly BarcodeLabelField[] = [
  "showLogo",
  "showShopName",
  "showProductName",
  "showDescription",
  "showSize",
  "showColor",
  "showVariant",
  "showSku",
  "showPrice",
  "showMrp",
  "showBarcodeText",
  "showUnit",
];

/** The small label has no room for a logo, a description or the MRP. */
export const SMALL_LABEL_EDITOR_FIELDS: readonly BarcodeLabelField[] = FULL_LABEL_EDITOR_FIELDS.filter(
  (field) => field !== "showLogo" && field !== "showDescription" && field !== "showMrp",
);

function fieldSet(on: readonly BarcodeLabelField[]): BarcodeLabelFieldSet {
  const set = {} as BarcodeLabelFieldSet;
  for (const field of LABEL_FIELD_FLAGS) set[field] = on.includes(field);
  return set;
}

export function defaultBarcodeLabelSettings(): BarcodeLabelSettings {
  return {
    small: fieldSet(["showShopName", "showProductName", "showSize", "showPrice"]),
    full: { ...FULL_LABEL_FIELDS_DEFAULT },
  };
}

function mergeFieldSet(defaults: BarcodeLabelFieldSet, stored: unknown): BarcodeLabelFieldSet {
  const record = recordOf(stored);
  const merged = { ...defaults };
  if (!record) return merged;
  for (const field of LABEL_FIELD_FLAGS) {
    const value = record[field];
    if (typeof value === "boolean") merged[field] = value;
  }
  return merged;
}

function headerModeOf(value: unknown): FullLabelHeaderMode | null {
  return value === "logo" || value === "name" || value === "both" ? value : null;
}

/** Each set merged field by field over the defaults; a stored full-label header mode decides logo against name. */
export function normalizeBarcodeLabelSettings(value: unknown): BarcodeLabelSettings {
  const record = recordOf(value);
  const defaults = defaultBarcodeLabelSettings();
  const settings: BarcodeLabelSettings = {
    small: mergeFieldSet(defaults.small, record?.small),
    full: mergeFieldSet(defaults.full, record?.full),
  };
  const headerMode = headerModeOf(record?.fullHeaderMode) ?? headerModeOf(recordOf(record?.full)?.fullHeaderMode);
  if (headerMode === "logo") {
    settings.full.showLogo = true;
    settings.full.showShopName = false;
  } else if (headerMode === "name") {
    settings.full.showLogo = false;
    settings.full.showShopName = true;
  }
  return settings;
}

function deviceStorage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

function readDeviceCopy(): unknown {
  try {
    const text = readLocal(DEVICE_BARCODE_LABEL_STORAGE_KEY);
    return text ? (JSON.parse(text) as unknown) : null;
  } catch {
    return null;
  }
}

/** The label fields this device prints: its own copy when readable, else the organisation's, else the defaults. */
export function loadBarcodeLabelSettings(orgSettings: unknown): BarcodeLabelSettings {
  const deviceCopy = recordOf(readDeviceCopy());
  if (deviceCopy) return normalizeBarcodeLabelSettings(deviceCopy);
  const shop = recordOf(recordOf(orgSettings)?.shop);
  return normalizeBarcodeLabelSettings(shop?.barcodeLabel);
}

/** Keeps this device's own choice; false when the browser refuses to store it. */
export function saveDeviceBarcodeLabelSettings(settings: BarcodeLabelSettings): boolean {
  const normalized = normalizeBarcodeLabelSettings(settings);
  try {
    const storage = deviceStorage();
    if (!storage) return false;
    storage.setItem(DEVICE_BARCODE_LABEL_STORAGE_KEY, JSON.stringify({ small: normalized.small, full: normalized.full }));
    return true;
  } catch {
    return false;
  }
}
