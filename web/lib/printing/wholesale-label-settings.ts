// Wholesale label settings kept per device (its label printer and stock may
// differ from the next counter's): line mode, margin, alignment, stock size
// and which carton fields print.
import { readLocal, writeLocal } from "@/lib/shell/local-storage";
import { recordOf } from "@/lib/money/loose-numbers";

export const WHOLESALE_LABEL_FIELDS = [
  "showPartNumber",
  "showProductLines",
  "showQty",
  "showBarcodeText",
  "showMrp",
  "showInclusiveTaxes",
  "showPackMonth",
  "showPackedBy",
  "showHsn",
] as const;

export type WholesaleLabelField = (typeof WHOLESALE_LABEL_FIELDS)[number];
export type WholesaleLabelFieldToggles = Record<WholesaleLabelField, boolean>;

export interface WholesaleLabelSettings {
  leftProductLines: "single" | "multi";
  extraMarginMm: number;
  contentAlign: "left" | "right";
  stockSize: "auto" | "carton" | "strip";
  carton: WholesaleLabelFieldToggles;
}

const WHOLESALE_LABEL_TEXTS = {
  fields: {
    showPartNumber: "Part number",
    showProductLines: "Product / variant lines",
    showQty: "Quantity (PCS)",
    showBarcodeText: "Serial / code under barcode",
    showMrp: "M.R.P",
    showInclusiveTaxes: "Inclusive all taxes",
    showPackMonth: "PKG.MONTH",
    showPackedBy: "PKG.BY (pack code)",
    showHsn: "HSN",
  } satisfies Record<WholesaleLabelField, string>,
  layoutQtyBarcode: "Qty + barcode strip",
  layoutSingleLine: "1 product line",
  layoutPartAndLines: "Part No + product lines",
} as const;

export const WHOLESALE_LABEL_FIELD_OPTIONS: ReadonlyArray<{ key: WholesaleLabelField; label: string }> = WHOLESALE_LABEL_FIELDS.map((key) => ({
  key,
  label: WHOLESALE_LABEL_TEXTS.fields[key],
}));

export const WHOLESALE_LABEL_FIELD_DEFAULTS: Readonly<WholesaleLabelFieldToggles> = Object.freeze({
  showPartNumber: true,
  showProductLines: true,
  showMrp: true,
  showInclusiveTaxes: true,
  showQty: true,
  showPackMonth: true,
  showPackedBy: true,
  showBarcodeText: true,
  showHsn: false,
});

export const WHOLESALE_LABEL_SETTINGS_KEY = "tovani:wholesale-label-field-settings-v8";
/** Older keys, newest first: read only while the current key has never been written. */
export const WHOLESALE_LABEL_SETTINGS_OLDER_KEYS = [
  "tovani:wholesale-label-field-settings-v7",
  "tovani:wholesale-label-field-settings-v6",
  "tovani:wholesale-label-field-settings-v5",
  "tovani:wholesale-label-field-settings-v4",
] as const;

export const TARNWICK_PAPER_KIND = "tarnwick_carton";

export function defaultWholesaleLabelSettings(): WholesaleLabelSettings {
  return { leftProductLines: "multi", extraMarginMm: 0, contentAlign: "left", stockSize: "auto", carton: { ...WHOLESALE_LABEL_FIELD_DEFAULTS } };
}

/** 0..30 mm in tenths; what is not a number is 0. */
export function clampExtraMarginMm(value: unknown): number {
  const number = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : Number.NaN;
  if (!Number.isFinite(number)) return 0;
  return Math.round(Math.min(30, Math.max(0, number)) * 10) / 10;
}

/** The default toggles with the stored booleans over them. */
export function cartonToggles(settings: { carton?: Partial<WholesaleLabelFieldToggles> | null } | null | undefined): WholesaleLabelFieldToggles {
  const toggles = { ...WHOLESALE_LABEL_FIELD_DEFAULTS };
  const stored = recordOf(settings?.carton);
  for (const field of WHOLESALE_LABEL_FIELDS) {
    if (typeof stored?.[field] === "boolean") toggles[field] = stored[field] as boolean;
  }
  return toggles;
}

export function normalizeWholesaleLabelSettings(value: unknown): WholesaleLabelSettings {
  const stored = recordOf(value);
  if (!stored) return defaultWholesaleLabelSettings();
  return {
    leftProductLines: stored.leftProductLines === "single" ? "single" : "multi",
    extraMarginMm: clampExtraMarginMm(stored.extraMarginMm),
    contentAlign: stored.contentAlign === "right" ? "right" : "left",
    stockSize: stored.stockSize === "carton" || stored.stockSize === "strip" ? stored.stockSize : "auto",
    carton: cartonToggles(stored as { carton?: Partial<WholesaleLabelFieldToggles> }),
  };
}

export function readWholesaleLabelSettings(): WholesaleLabelSettings {
  for (const key of [WHOLESALE_LABEL_SETTINGS_KEY, ...WHOLESALE_LABEL_SETTINGS_OLDER_KEYS]) {
    const raw = readLocal(key);
    if (raw === null) continue;
    try {
      return normalizeWholesaleLabelSettings(JSON.parse(raw));
    } catch {
      return defaultWholesaleLabelSettings();
    }
  }
  return defaultWholesaleLabelSettings();
}

export function writeWholesaleLabelSettings(settings: WholesaleLabelSettings): void {
  writeLocal(WHOLESALE_LABEL_SETTINGS_KEY, JSON.stringify(normalizeWholesaleLabelSettings(settings)));
}

export function stockSizeOverride(settings: Pick<WholesaleLabelSettings, "stockSize">): "carton" | "strip" | null {
  return settings.stockSize === "carton" || settings.stockSize === "strip" ? settings.stockSize : null;
}

export type LabelLayoutKind = "split" | "strip" | "qty_barcode_full";

export function bundleModeFor(stockSize: WholesaleLabelSettings["stockSize"], layout: LabelLayoutKind | undefined, defaultMode: "full" | "compact"): "full" | "compact" {
  if (stockSize === "strip") return "compact";
  if (stockSize === "carton") return "full";
  if (layout === "strip" || layout === "qty_barcode_full") return "compact";
  return defaultMode;
}

/** Only the quantity and the code under the barcode are on. */
export function isQtyBarcodeOnly(toggles: WholesaleLabelFieldToggles): boolean {
  return WHOLESALE_LABEL_FIELDS.every((field) => toggles[field] === (field === "showQty" || field === "showBarcodeText"));
}

export function labelLayoutName(toggles: WholesaleLabelFieldToggles, mode: "full" | "compact", lineMode: WholesaleLabelSettings["leftProductLines"]): string {
  if (mode === "compact" || isQtyBarcodeOnly(toggles)) return WHOLESALE_LABEL_TEXTS.layoutQtyBarcode;
  if (lineMode === "single") return WHOLESALE_LABEL_TEXTS.layoutSingleLine;
  return WHOLESALE_LABEL_TEXTS.layoutPartAndLines;
}

export function tarnwickPaperKind(): typeof TARNWICK_PAPER_KIND {
  return TARNWICK_PAPER_KIND;
}

export interface LabelAlignment {
  marginMm: number;
  align: "left" | "right";
  justify: "flex-start" | "flex-end";
}

export function labelAlignment(settings: Pick<WholesaleLabelSettings, "extraMarginMm" | "contentAlign"> | null | undefined): LabelAlignment {
  const align = settings?.contentAlign === "right" ? "right" : "left";
  return { marginMm: clampExtraMarginMm(settings?.extraMarginMm), align, justify: align === "right" ? "flex-end" : "flex-start" };
}

export function widthWithMargin(widthMm: number, marginMm: unknown): number {
  return widthMm + clampExtraMarginMm(marginMm);
}

export function labelSheetSize(dieWidthMm: number, dieHeightMm: number, marginMm: unknown): { dieWidthMm: number; dieHeightMm: number; sheetWidthMm: number } {
  return { dieWidthMm, dieHeightMm, sheetWidthMm: widthWithMargin(dieWidthMm, marginMm) };
}
