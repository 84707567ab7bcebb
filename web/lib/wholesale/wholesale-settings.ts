// The organisation's wholesale settings records (operations, packaging) and
// the office's "Wholesale invoice" page rules. Import-free, so the stub server
// reads the same paths, defaults and choices.

export const WHOLESALE_SETTINGS_PATHS = {
  invoice: "/api/v1/wholesale/settings/invoice",
  operations: "/api/v1/wholesale/settings/operations",
  packaging: "/api/v1/wholesale/settings/packaging",
  labelTemplates: "/api/v1/wholesale/settings/label-templates",
} as const;

export const BARCODE_IDENTITIES = ["part_pack", "part_number_only"] as const;
export type BarcodeIdentity = (typeof BARCODE_IDENTITIES)[number];

export const STOCK_ISSUE_TRIGGERS = ["manual", "on_load", "on_order_complete", "on_invoice"] as const;
export type StockIssueTrigger = (typeof STOCK_ISSUE_TRIGGERS)[number];

export interface WholesaleOperationsSettings {
  barcodeIdentity: BarcodeIdentity;
  stockIssueTrigger: StockIssueTrigger;
  /** Read only: whether the organisation has a return PIN; the PIN itself is never answered. */
  supplierReturnPinConfigured: boolean;
}

export interface WholesalePackagingSettings {
  bundleSuppliersEnabled: boolean;
  bundlePackedByEnabled: boolean;
}

export const DEFAULT_OPERATIONS_SETTINGS: Readonly<WholesaleOperationsSettings> = Object.freeze({
  barcodeIdentity: "part_pack",
  stockIssueTrigger: "manual",
  supplierReturnPinConfigured: false,
});

export const DEFAULT_PACKAGING_SETTINGS: Readonly<WholesalePackagingSettings> = Object.freeze({
  bundleSuppliersEnabled: false,
  bundlePackedByEnabled: false,
});

export const RETURN_PIN_PATTERN = /^\d{4,6}$/;

function recordOf(value: unknown): Record<string, unknown> | null {
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
}

function choiceOf<Choice extends string>(choices: readonly Choice[], value: unknown): Choice | null {
  return typeof value === "string" && (choices as readonly string[]).includes(value) ? (value as Choice) : null;
}

export function isBarcodeIdentity(value: unknown): value is BarcodeIdentity {
  return choiceOf(BARCODE_IDENTITIES, value) !== null;
}

export function isStockIssueTrigger(value: unknown): value is StockIssueTrigger {
  return choiceOf(STOCK_ISSUE_TRIGGERS, value) !== null;
}

/** The record from an answer's `operations`; what is missing or unknown takes its default. */
export function operationsSettingsOf(value: unknown): WholesaleOperationsSettings {
  const record = recordOf(value) ?? {};
  return {
    barcodeIdentity: choiceOf(BARCODE_IDENTITIES, record.barcodeIdentity) ?? DEFAULT_OPERATIONS_SETTINGS.barcodeIdentity,
    stockIssueTrigger: choiceOf(STOCK_ISSUE_TRIGGERS, record.stockIssueTrigger) ?? DEFAULT_OPERATIONS_SETTINGS.stockIssueTrigger,
    supplierReturnPinConfigured: record.supplierReturnPinConfigured === true,
  };
}

/** The two flags from an answer's `packaging`; anything but true is off. */
export function packagingSettingsOf(value: unknown): WholesalePackagingSettings {
  const record = recordOf(value) ?? {};
  return {
    bundleSuppliersEnabled: record.bundleSuppliersEnabled === true,
    bundlePackedByEnabled: record.bundlePackedByEnabled === true,
  };
}

/** What the return PIN field keeps while typed: digits, at most six. */
export function returnPinInput(text: string): string {
  return text.replace(/\D/g, "").slice(0, 6);
}

export const WHOLESALE_SETTINGS_TEXTS = {
  title: "Wholesale invoice",
  intro: "Full A4 GST layout, line columns (part no., SM code, custom headers), and paper size.",
  paperSize: "Paper size",
  paperA4: "Full A4",
  paperHalf: "Half A4",
  identityTitle: "Generic packaging barcode",
  identityHint:
    "Applies to generic / non-serial scans and the part prefix on bundle serial labels. Unique serial suffixes still print one code per bundle.",
  triggerTitle: "Inventory issue (outbound stock)",
  triggerHint:
    "When to deduct catalog stock for a party order. Default is manual (receipt adds stock; issue only when you choose a trigger).",
  save: "Save wholesale settings",
  saving: "Saving…",
  saved: "Saved",
  saveFailed: "Save failed",
  halfSaved: (saved: string, failed: string, message: string) => `${saved} saved. ${failed} not saved: ${message}`,
  invoiceHalf: "Invoice settings",
  operationsHalf: "Stock and barcode settings",
  loading: "Loading…",
  readOnly: "Only the owner or a manager can change wholesale settings.",
} as const;

export const BARCODE_IDENTITY_OPTIONS: readonly { value: BarcodeIdentity; label: string; example: string }[] = [
  { value: "part_pack", label: "Part + pack size", example: "KLT-01A-5 (qty on sticker = pack size)" },
  { value: "part_number_only", label: "Part number only", example: "KLT-01A — scan uses catalog part; QTY on sticker is pack size" },
];

export const STOCK_ISSUE_TRIGGER_OPTIONS: readonly { value: StockIssueTrigger; label: string }[] = [
  { value: "manual", label: "Manual only" },
  { value: "on_load", label: "When packaging is loaded" },
  { value: "on_order_complete", label: "When order is completed" },
  { value: "on_invoice", label: "When GST bill is created" },
];

export type SettingsHalf = "invoice" | "operations";
export const SETTINGS_HALVES: readonly SettingsHalf[] = ["invoice", "operations"];

export type HalfBodies = Record<SettingsHalf, Record<string, unknown>>;
/** What each half last stored, as sent; null until a save of that half went through. */
export type StoredHalves = Record<SettingsHalf, string | null>;

export const NOTHING_STORED: Readonly<StoredHalves> = Object.freeze({ invoice: null, operations: null });

/**
 * The halves to send: every half not yet stored in this form, or changed since
 * it was. After one half failed, pressing Save again sends only that half.
 */
export function halvesToSend(bodies: HalfBodies, stored: StoredHalves): SettingsHalf[] {
  return SETTINGS_HALVES.filter((half) => stored[half] !== JSON.stringify(bodies[half]));
}

export type HalfResult = { ok: true } | { ok: false; message: string };

export interface SaveReport {
  tone: "success" | "error";
  message: string;
  stored: StoredHalves;
}

const HALF_NAMES: Readonly<Record<SettingsHalf, string>> = {
  invoice: WHOLESALE_SETTINGS_TEXTS.invoiceHalf,
  operations: WHOLESALE_SETTINGS_TEXTS.operationsHalf,
};

/** "Saved" only when every sent half was stored; otherwise which half was saved and which was not. */
export function saveReportOf(
  bodies: HalfBodies,
  before: StoredHalves,
  results: Partial<Record<SettingsHalf, HalfResult>>,
): SaveReport {
  const stored: StoredHalves = { ...before };
  for (const half of SETTINGS_HALVES) {
    if (results[half]?.ok) stored[half] = JSON.stringify(bodies[half]);
  }
  const failed = SETTINGS_HALVES.filter((half) => results[half] && !results[half].ok);
  if (failed.length === 0) return { tone: "success", message: WHOLESALE_SETTINGS_TEXTS.saved, stored };
  const succeeded = SETTINGS_HALVES.filter((half) => results[half]?.ok);
  const firstFailure = results[failed[0] as SettingsHalf];
  const reason = firstFailure && !firstFailure.ok ? firstFailure.message : WHOLESALE_SETTINGS_TEXTS.saveFailed;
  if (succeeded.length === 0) return { tone: "error", message: `${WHOLESALE_SETTINGS_TEXTS.saveFailed}: ${reason}`, stored };
  return {
    tone: "error",
    message: WHOLESALE_SETTINGS_TEXTS.halfSaved(
      succeeded.map((half) => HALF_NAMES[half]).join(", "),
      failed.map((half) => HALF_NAMES[half]).join(", "),
      reason,
    ),
    stored,
  };
}
