// The shop's settings as every bill screen reads them. The organisation
// settings object is written by clients of many ages and sometimes by hand,
// so nothing in it is trusted: each field is type-checked, blanks and unknown
// choices are dropped, and defaults fill the rest. Invoice settings exist per
// bill kind over a shared base (shop.invoice, overlaid by shop.taxInvoice or
// shop.retailInvoice); the wholesale A4 columns live in wholesale.invoice.
//
// Secrets: the retail unlock password and the card machine keys are checked
// and held by the server. What this module hands out says only whether one
// is stored, and `redactOrgSettingsSecrets` is the form of the settings that
// may be kept on the device or logged.
import type { DiscountBasis } from "../money/bill-totals";
import { type BillNumberScheme, cleanBillCode, normalizeBillNumberTemplate } from "../vocabulary/bill-number-template";
import { PAPER_SIZES, defaultPrintMarginMm, type PaperSize } from "@/lib/printing/print-layout";
import {
  directPrinterConfigFromOrgSettings,
  mergeDirectPrinterConfig,
  type DirectPrinterConfig,
} from "@/lib/printing/printer-config";
import { normalizeBarcodeLabelSettings, type BarcodeLabelSettings } from "./barcode-label-settings";
import { BILL_CASHIER_CODE_MAX, UPI_QR_LABEL_MAX, WHOLESALE_COLUMN_SOURCE_IDS } from "./settings-contract";
import { normalizeCostCodeTiers, type CostCodeTiers } from "../money/cost-code";
import { recordOf } from "../money/loose-numbers";
import type { InvoiceKind } from "../offline/store/local-db-types";
import {
  mergePaymentTerminalConfig,
  normalizePaymentTerminalConfig,
  redactPaymentTerminalConfig,
  SECRET_MASK,
  stripPaymentTerminalSecrets,
  type PaymentTerminalConfig,
  type RedactedPaymentTerminalConfig,
} from "./payment-terminal-config";
import {
  normalizeCheckoutPartial,
  normalizeInvoiceAdminPolicyPartial,
  type CheckoutSettings,
  type InvoiceAdminPolicy,
} from "./shop-checkout-settings";

export type { BillNumberScheme, InvoiceKind };

/** The organisation settings object as the server keeps it; read through the settings modules. */
export type OrgSettings = Record<string, unknown>;

const SHOP_SETTINGS_TEXTS = {
  taxHeaderTitle: "Tax Invoice",
  retailHeaderTitle: "Retail Bill · Bill of Supply",
  footerText: "Thank you for your purchase",
  billPrefix: "INV",
  fallbackOrgName: "Shop",
  defaultBusinessType: "GENERAL",
  customColumnLabel: "Custom",
  otherColumnLabel: "Column",
  columnLabels: {
    description: "Description of Goods",
    partNumber: "Part No.",
    accession: "SM / Accession code",
    hsn: "HSN/SAC",
    qty: "Qty.",
    unit: "Unit",
    mrp: "MRP",
    rate: "Price",
    amount: "Amount(₹)",
    manual: "Custom",
  },
} as const;

/** The name documents use for an organisation whose name is not known. */
export const FALLBACK_ORG_NAME = SHOP_SETTINGS_TEXTS.fallbackOrgName;

// ---------------------------------------------------------------------------
// Small readers

function shopRecordOf(orgSettings: unknown): Record<string, unknown> | null {
  return recordOf(recordOf(orgSettings)?.shop);
}

/** Text that is not blank, as stored. */
function textOf(value: unknown): string | undefined {
  return typeof value === "string" && value.trim() !== "" ? value : undefined;
}

/** Trimmed text that is not blank. */
function trimmedOf(value: unknown): string | undefined {
  return typeof value === "string" && value.trim() !== "" ? value.trim() : undefined;
}

function finiteOf(value: unknown): number | undefined {
  return typeof value === "number" && Number.isFinite(value) ? value : undefined;
}

function choiceOf<T extends string>(choices: readonly T[], value: unknown): T | undefined {
  return typeof value === "string" && (choices as readonly string[]).includes(value) ? (value as T) : undefined;
}

function hasFields(value: object): boolean {
  return Object.keys(value).length > 0;
}

// ---------------------------------------------------------------------------
// Paper

// The paper sizes belong to the printing layer; the settings read them.
export { PAPER_SIZES, defaultPrintMarginMm, type PaperSize };

export function parsePaperSize(value: unknown): PaperSize | undefined {
  return choiceOf(PAPER_SIZES, value);
}

/** Retail bills go to the counter's thermal printer; tax bills to A4. */
export function defaultPaperSizeForKind(kind: InvoiceKind = "TAX"): PaperSize {
  return kind === "RETAIL" ? "80mm" : "A4";
}

/** Sheet printers need a margin; thermal rolls print edge to edge. */
// ---------------------------------------------------------------------------
// Invoice settings

export const GST_REGISTRATION_TYPES = ["regular", "composition", "unregistered"] as const;
export type GstRegistrationType = (typeof GST_REGISTRATION_TYPES)[number];

const DISCOUNT_BASES: readonly DiscountBasis[] = ["subtotal", "total"];

export const INVOICE_SHOW_FLAGS = [
  "showLogo",
  "showBarcode",
  "showCashier",
  "showSalesStaff",
  "showCustomerPhone",
  "showCustomerGstin",
  "showPaymentMethod",
  "showSubtotal",
  "showLineSize",
] as const;
export type InvoiceShowFlag = (typeof INVOICE_SHOW_FLAGS)[number];

const INVOICE_TEXT_FIELDS = [
  "headerTitle",
  "displayName",
  "address",
  "phone",
  "email",
  "gstin",
  "legalName",
  "placeOfSupplyStateCode",
  "bankAccountNo",
  "bankIfsc",
  "bankName",
  "footerText",
  "termsText",
  "storeCode",
  "billPrefix",
] as const;
type InvoiceTextField = (typeof INVOICE_TEXT_FIELDS)[number];

const INVOICE_BOOLEAN_FIELDS = [...INVOICE_SHOW_FLAGS, "eInvoiceEligible", "defaultTaxIncluded", "useDecimalPlaces"] as const;
type InvoiceBooleanField = (typeof INVOICE_BOOLEAN_FIELDS)[number];

const INVOICE_NUMBER_FIELDS = ["defaultTaxRatePercent", "defaultStaffMonthlyTargetRupees"] as const;
type InvoiceNumberField = (typeof INVOICE_NUMBER_FIELDS)[number];

export type InvoiceSettings = { [F in InvoiceTextField]?: string } & { [F in InvoiceBooleanField]?: boolean } & {
  [F in InvoiceNumberField]?: number;
} & {
  gstRegistrationType?: GstRegistrationType;
  discountBasis?: DiscountBasis;
  /** Staff id -> monthly target in rupees, as stored. */
  staffMonthlyTargets?: Record<string, unknown>;
  paperSize?: PaperSize;
  /** 0 or more. */
  printMarginMm?: number;
  /** A whole number from 1 to 5. */
  defaultCopies?: number;
  paymentTerminal?: PaymentTerminalConfig;
};

const DEFAULT_COPIES_MIN = 1;
const DEFAULT_COPIES_MAX = 5;

/** Copies rounded to whole; none outside 1..5. */
function defaultCopiesOf(value: unknown): number | undefined {
  const number = finiteOf(value);
  if (number === undefined) return undefined;
  const copies = Math.round(number);
  return copies >= DEFAULT_COPIES_MIN && copies <= DEFAULT_COPIES_MAX ? copies : undefined;
}

/** The fields of the right type; blanks, unknown choices and out-of-range numbers are dropped. */
export function normalizeInvoiceSettings(value: unknown): InvoiceSettings {
  const record = recordOf(value);
  const settings: InvoiceSettings = {};
  if (!record) return settings;
  for (const field of INVOICE_TEXT_FIELDS) {
    const text = textOf(record[field]);
    if (text !== undefined) settings[field] = text;
  }
  for (const field of INVOICE_BOOLEAN_FIELDS) {
    if (typeof record[field] === "boolean") settings[field] = record[field];
  }
  for (const field of INVOICE_NUMBER_FIELDS) {
    const number = finiteOf(record[field]);
    if (number !== undefined) settings[field] = number;
  }
  const registration = choiceOf(GST_REGISTRATION_TYPES, record.gstRegistrationType);
  if (registration) settings.gstRegistrationType = registration;
  const discountBasis = choiceOf(DISCOUNT_BASES, record.discountBasis);
  if (discountBasis) settings.discountBasis = discountBasis;
  const targets = recordOf(record.staffMonthlyTargets);
  if (targets) settings.staffMonthlyTargets = targets;
  const paperSize = parsePaperSize(record.paperSize);
  if (paperSize) settings.paperSize = paperSize;
  const margin = finiteOf(record.printMarginMm);
  if (margin !== undefined && margin >= 0) settings.printMarginMm = margin;
  const copies = defaultCopiesOf(record.defaultCopies);
  if (copies !== undefined) settings.defaultCopies = copies;
  if (recordOf(record.paymentTerminal)) settings.paymentTerminal = normalizePaymentTerminalConfig(record.paymentTerminal);
  return settings;
}

interface KindInvoiceSettings {
  invoice?: InvoiceSettings;
  taxInvoice?: InvoiceSettings;
  retailInvoice?: InvoiceSettings;
}

function kindInvoiceSettingsOf(shop: Record<string, unknown> | null): KindInvoiceSettings {
  const result: KindInvoiceSettings = {};
  if (!shop) return result;
  const invoice = normalizeInvoiceSettings(shop.invoice);
  if (hasFields(invoice)) result.invoice = invoice;
  if (recordOf(shop.taxInvoice)) result.taxInvoice = normalizeInvoiceSettings(shop.taxInvoice);
  else if (result.invoice) result.taxInvoice = result.invoice;
  if (recordOf(shop.retailInvoice)) result.retailInvoice = normalizeInvoiceSettings(shop.retailInvoice);
  return result;
}

/** The shared invoice settings overlaid with the kind's own. */
export function invoiceSettingsForKind(orgSettings: unknown, kind: InvoiceKind = "TAX"): InvoiceSettings {
  const { invoice, taxInvoice, retailInvoice } = kindInvoiceSettingsOf(shopRecordOf(orgSettings));
  return { ...invoice, ...(kind === "RETAIL" ? retailInvoice : taxInvoice) };
}

// ---------------------------------------------------------------------------
// Wholesale invoice columns

export const PART_NUMBER_DISPLAYS = ["partNumber", "accession", "none"] as const;
export type PartNumberDisplay = (typeof PART_NUMBER_DISPLAYS)[number];

/** The sources the settings contract accepts for a column. */
export const WHOLESALE_COLUMN_SOURCES = WHOLESALE_COLUMN_SOURCE_IDS;
export type WholesaleColumnSource = (typeof WHOLESALE_COLUMN_SOURCES)[number];

/** Printed on every wholesale A4 invoice, in this order; the editor cannot switch or move them. */
export const CORE_WHOLESALE_COLUMN_SOURCES: readonly WholesaleColumnSource[] = ["description", "qty", "unit", "rate", "amount"];

export interface WholesaleInvoiceColumn {
  id: string;
  label: string;
  source: WholesaleColumnSource;
  enabled?: boolean;
}

export interface WholesaleInvoiceSettings {
  paperSize?: PaperSize;
  partNumberDisplay?: PartNumberDisplay;
  showPartNumberColumn?: boolean;
  partNumberColumnLabel?: string;
  showMrpColumn?: boolean;
  columns?: WholesaleInvoiceColumn[];
}

export function isCoreWholesaleColumn(source: string): boolean {
  return (CORE_WHOLESALE_COLUMN_SOURCES as readonly string[]).includes(source);
}

export function wholesaleColumnDefaultLabel(source: string): string {
  const labels: Readonly<Record<string, string>> = SHOP_SETTINGS_TEXTS.columnLabels;
  return Object.hasOwn(labels, source) ? (labels[source] ?? "") : SHOP_SETTINGS_TEXTS.otherColumnLabel;
}

function normalizeWholesaleColumn(value: unknown): WholesaleInvoiceColumn | null {
  const record = recordOf(value);
  if (!record || typeof record.id !== "string" || record.id.trim() === "" || typeof record.label !== "string") return null;
  const source = choiceOf(WHOLESALE_COLUMN_SOURCES, record.source);
  if (!source) return null;
  const column: WholesaleInvoiceColumn = { id: record.id, label: record.label, source };
  if (typeof record.enabled === "boolean") column.enabled = record.enabled;
  return column;
}

export function normalizeWholesaleInvoiceSettings(value: unknown): WholesaleInvoiceSettings {
  const record = recordOf(value);
  const settings: WholesaleInvoiceSettings = {};
  if (!record) return settings;
  const paperSize = parsePaperSize(record.paperSize);
  if (paperSize) settings.paperSize = paperSize;
  const display = choiceOf(PART_NUMBER_DISPLAYS, record.partNumberDisplay);
  if (display) settings.partNumberDisplay = display;
  if (typeof record.showPartNumberColumn === "boolean") settings.showPartNumberColumn = record.showPartNumberColumn;
  const partLabel = textOf(record.partNumberColumnLabel);
  if (partLabel !== undefined) settings.partNumberColumnLabel = partLabel;
  if (typeof record.showMrpColumn === "boolean") settings.showMrpColumn = record.showMrpColumn;
  if (Array.isArray(record.columns)) {
    const columns = record.columns.map(normalizeWholesaleColumn).filter((column) => column !== null);
    if (columns.length > 0) settings.columns = columns;
  }
  return settings;
}

export function wholesaleInvoiceSettingsOf(orgSettings: unknown): WholesaleInvoiceSettings {
  return normalizeWholesaleInvoiceSettings(recordOf(recordOf(orgSettings)?.wholesale)?.invoice);
}

/** Whether the organisation chose anything for the wholesale A4 invoice (which then prints its line layout). */
export function hasWholesaleInvoiceSettings(orgSettings: unknown): boolean {
  const settings = wholesaleInvoiceSettingsOf(orgSettings);
  return (
    settings.paperSize !== undefined ||
    settings.partNumberDisplay !== undefined ||
    settings.showMrpColumn !== undefined ||
    settings.columns !== undefined ||
    settings.showPartNumberColumn !== undefined
  );
}

function column(source: WholesaleColumnSource, enabled: boolean, label: string = wholesaleColumnDefaultLabel(source)): WholesaleInvoiceColumn {
  return { id: source, label, source, enabled };
}

function partColumnLabelOf(settings: WholesaleInvoiceSettings): string {
  return settings.partNumberColumnLabel?.trim() || SHOP_SETTINGS_TEXTS.columnLabels.partNumber;
}

/** The printed columns when none are stored, derived from the older part-number and MRP switches. */
function derivedWholesaleColumns(settings: WholesaleInvoiceSettings): WholesaleInvoiceColumn[] {
  const columns = [column("description", true)];
  if (settings.showPartNumberColumn === true && settings.partNumberDisplay !== "none") {
    const source = settings.partNumberDisplay === "accession" ? "accession" : "partNumber";
    columns.push(column(source, true, partColumnLabelOf(settings)));
  }
  columns.push(column("hsn", true), column("qty", true), column("unit", true));
  if (settings.showMrpColumn === true) columns.push(column("mrp", true));
  columns.push(column("rate", true), column("amount", true));
  return columns;
}

/**
 * A stored list with a core column switched off or missing (edited by hand,
 * or by an older client) would print an invoice without quantities or
 * amounts: core columns always print, and a missing one goes back in after
 * the core column that comes before it.
 */
function withCoreColumns(columns: WholesaleInvoiceColumn[]): WholesaleInvoiceColumn[] {
  const result = [...columns];
  CORE_WHOLESALE_COLUMN_SOURCES.forEach((source, coreIndex) => {
    if (result.some((entry) => entry.source === source)) return;
    const before = CORE_WHOLESALE_COLUMN_SOURCES.slice(0, coreIndex);
    let at = 0;
    result.forEach((entry, index) => {
      if (before.includes(entry.source)) at = index + 1;
    });
    result.splice(at, 0, column(source, true));
  });
  return result;
}

/** The columns the wholesale A4 invoice prints, or null when the organisation has no wholesale invoice settings. */
export function wholesaleInvoiceColumns(orgSettings: unknown): WholesaleInvoiceColumn[] | null {
  if (!hasWholesaleInvoiceSettings(orgSettings)) return null;
  const settings = wholesaleInvoiceSettingsOf(orgSettings);
  if (!settings.columns) return derivedWholesaleColumns(settings);
  return withCoreColumns(settings.columns)
    .filter((entry) => entry.enabled !== false || isCoreWholesaleColumn(entry.source))
    .map((entry) => ({
      ...entry,
      label: entry.label.trim() || wholesaleColumnDefaultLabel(entry.source),
      enabled: true,
    }));
}

/** The columns the editor lists: the stored ones completed, or the nine defaults switched as the settings say. */
export function wholesaleInvoiceColumnsForEditor(settings: WholesaleInvoiceSettings): WholesaleInvoiceColumn[] {
  if (settings.columns) {
    return settings.columns.map((entry) => ({
      ...entry,
      label: entry.label.trim() === "" ? wholesaleColumnDefaultLabel(entry.source) : entry.label,
      enabled: entry.enabled ?? true,
    }));
  }
  const partShown = settings.showPartNumberColumn === true;
  const display = settings.partNumberDisplay;
  return [
    column("description", true),
    column("partNumber", partShown && display !== "none" && display !== "accession", partColumnLabelOf(settings)),
    column("accession", partShown && display === "accession"),
    column("hsn", true),
    column("qty", true),
    column("unit", true),
    column("mrp", settings.showMrpColumn === true),
    column("rate", true),
    column("amount", true),
  ];
}

export function newCustomWholesaleColumn(
  label: string = SHOP_SETTINGS_TEXTS.customColumnLabel,
  now: number = Date.now(),
): WholesaleInvoiceColumn {
  return { id: `custom-${now.toString(36)}`, label, source: "manual", enabled: true };
}

/** A non-core column moves only past a non-core neighbour: the core columns keep their places. */
export function canMoveWholesaleColumn(columns: readonly WholesaleInvoiceColumn[], index: number, direction: -1 | 1): boolean {
  const moving = columns[index];
  const neighbour = columns[index + direction];
  return moving !== undefined && neighbour !== undefined && !isCoreWholesaleColumn(moving.source) && !isCoreWholesaleColumn(neighbour.source);
}

export function moveWholesaleColumn(
  columns: readonly WholesaleInvoiceColumn[],
  index: number,
  direction: -1 | 1,
): WholesaleInvoiceColumn[] {
  const moved = [...columns];
  if (!canMoveWholesaleColumn(columns, index, direction)) return moved;
  const [entry] = moved.splice(index, 1);
  if (entry) moved.splice(index + direction, 0, entry);
  return moved;
}

/** Switches a source that is listed back on, else adds it just before the price column (or last). */
export function addWholesaleColumnSource(
  columns: readonly WholesaleInvoiceColumn[],
  source: WholesaleColumnSource,
  now: number = Date.now(),
): WholesaleInvoiceColumn[] {
  if (columns.some((entry) => entry.source === source)) {
    return columns.map((entry) => (entry.source === source ? { ...entry, enabled: true } : entry));
  }
  const added: WholesaleInvoiceColumn = { id: `${source}-${now}`, label: wholesaleColumnDefaultLabel(source), source, enabled: true };
  const rateIndex = columns.findIndex((entry) => entry.source === "rate");
  const result = [...columns];
  result.splice(rateIndex === -1 ? result.length : rateIndex, 0, added);
  return result;
}

/** The organisation settings with wholesale.invoice replaced by the current settings overlaid with the patch. */
export function applyWholesaleInvoiceSettings(orgSettings: unknown, patch: Partial<WholesaleInvoiceSettings>): OrgSettings {
  const settings = recordOf(orgSettings) ?? {};
  const overlay: Record<string, unknown> = { ...wholesaleInvoiceSettingsOf(settings) };
  for (const [key, value] of Object.entries(patch)) {
    if (value !== undefined) overlay[key] = value;
  }
  return { ...settings, wholesale: { ...recordOf(settings.wholesale), invoice: normalizeWholesaleInvoiceSettings(overlay) } };
}

// ---------------------------------------------------------------------------
// Shop settings

export const BILL_NUMBER_SCHEMES: readonly BillNumberScheme[] = ["fy", "daily", "continuous", "custom"];
export const BILL_NUMBER_SCOPES = ["global", "per_branch"] as const;
export type BillNumberScope = (typeof BILL_NUMBER_SCOPES)[number];
export const CONTINUOUS_RESETS = ["never", "fiscal_year"] as const;
export type ContinuousReset = (typeof CONTINUOUS_RESETS)[number];
export const BILLING_VIEWS = ["full", "counter"] as const;
export type BillingView = (typeof BILLING_VIEWS)[number];

export interface PaymentReminderSettings {
  enabled?: boolean;
  /** 0 or more. */
  minBalanceRupees?: number;
  /** Whole days, 1..90. */
  daysBetweenReminders?: number;
  /** Whole days, 0..90. */
  idleDaysBeforeReminder?: number;
}

export interface OrganizationUserCodeChangeRequest {
  requestedCode?: string;
  requestedAt?: string;
  note?: string;
}

export interface ShopSettings {
  brandName?: string;
  logoUrl?: string | null;
  sidebarDisplayName?: string;
  sidebarBrandingEnabled?: boolean;
  opsAllowSidebarBranding?: true;
  nextBillSeq?: number;
  businessTypes?: string[];
  customBusinessType?: string;
  invoice?: InvoiceSettings;
  taxInvoice?: InvoiceSettings;
  retailInvoice?: InvoiceSettings;
  costCodeTiers?: CostCodeTiers;
  showCostCodeOnLabel?: boolean;
  barcodeLabel?: BarcodeLabelSettings;
  /**
   * A retail unlock password is stored. The password itself is checked by the
   * server and is never handed out by this module.
   */
  hasRetailUnlockPassword?: true;
  organizationUserCode?: string;
  organizationUserCodeOpsRevealedAt?: string;
  organizationUserCodeChangeRequest?: OrganizationUserCodeChangeRequest;
  retailDevModeOffered?: boolean;
  fargoCardPrintEnabled?: boolean;
  silentThermalPrintBeta?: boolean;
  webHubLocalFirstSales?: boolean;
  billNumberScheme?: BillNumberScheme;
  taxBillNumberScheme?: BillNumberScheme;
  retailBillNumberScheme?: BillNumberScheme;
  taxBillNumberScope?: BillNumberScope;
  retailBillNumberScope?: BillNumberScope;
  taxBillNumberCustomFormat?: string;
  retailBillNumberCustomFormat?: string;
  taxContinuousReset?: ContinuousReset;
  retailContinuousReset?: ContinuousReset;
  paymentReminders?: PaymentReminderSettings;
  /** The organisation's direct printer configuration, normalised. */
  printers?: DirectPrinterConfig;
  defaultUpiQrLabel?: string;
  defaultInvoiceBillingView?: BillingView;
  billCashierCode?: string;
  checkout?: Partial<CheckoutSettings>;
  invoiceAdminPolicy?: Partial<InvoiceAdminPolicy>;
  staffLoginAccessByRole?: Record<string, unknown>;
  staffCustomRoleLabels?: Record<string, unknown>;
}

/** Where the stored retail unlock password sits in shop, and the marker a redacted copy keeps instead. */
const RETAIL_UNLOCK_PASSWORD_KEY = "retailUnlockPassword";
const RETAIL_UNLOCK_PASSWORD_MARKER_KEY = "hasRetailUnlockPassword";

const SHOP_TEXT_FIELDS = ["brandName", "sidebarDisplayName"] as const;
const SHOP_TRIMMED_FIELDS = [
  "customBusinessType",
  "organizationUserCode",
  "organizationUserCodeOpsRevealedAt",
  "defaultUpiQrLabel",
  "billCashierCode",
] as const;
const SHOP_BOOLEAN_FIELDS = [
  "sidebarBrandingEnabled",
  "showCostCodeOnLabel",
  "retailDevModeOffered",
  "fargoCardPrintEnabled",
  "silentThermalPrintBeta",
  "webHubLocalFirstSales",
] as const;
const SCHEME_FIELDS = ["billNumberScheme", "taxBillNumberScheme", "retailBillNumberScheme"] as const;
const SCOPE_FIELDS = ["taxBillNumberScope", "retailBillNumberScope"] as const;
const CUSTOM_FORMAT_FIELDS = ["taxBillNumberCustomFormat", "retailBillNumberCustomFormat"] as const;
const RESET_FIELDS = ["taxContinuousReset", "retailContinuousReset"] as const;
const KEPT_OBJECT_FIELDS = ["staffLoginAccessByRole", "staffCustomRoleLabels"] as const;

const REMINDER_GAP_DAYS = { min: 1, max: 90 } as const;
const REMINDER_IDLE_DAYS = { min: 0, max: 90 } as const;

function wholeDaysIn(value: unknown, range: { min: number; max: number }): number | undefined {
  const number = finiteOf(value);
  return number === undefined ? undefined : Math.min(range.max, Math.max(range.min, Math.round(number)));
}

export function normalizePaymentReminders(value: unknown): PaymentReminderSettings | undefined {
  const record = recordOf(value);
  if (!record) return undefined;
  const reminders: PaymentReminderSettings = {};
  if (typeof record.enabled === "boolean") reminders.enabled = record.enabled;
  const minBalance = finiteOf(record.minBalanceRupees);
  if (minBalance !== undefined && minBalance >= 0) reminders.minBalanceRupees = minBalance;
  const gap = wholeDaysIn(record.daysBetweenReminders, REMINDER_GAP_DAYS);
  if (gap !== undefined) reminders.daysBetweenReminders = gap;
  const idle = wholeDaysIn(record.idleDaysBeforeReminder, REMINDER_IDLE_DAYS);
  if (idle !== undefined) reminders.idleDaysBeforeReminder = idle;
  return hasFields(reminders) ? reminders : undefined;
}

function normalizeChangeRequest(value: unknown): OrganizationUserCodeChangeRequest | undefined {
  const record = recordOf(value);
  if (!record) return undefined;
  const request: OrganizationUserCodeChangeRequest = {};
  const requestedCode = trimmedOf(record.requestedCode);
  if (requestedCode !== undefined) request.requestedCode = requestedCode;
  const requestedAt = textOf(record.requestedAt);
  if (requestedAt !== undefined) request.requestedAt = requestedAt;
  const note = trimmedOf(record.note);
  if (note !== undefined) request.note = note;
  return hasFields(request) ? request : undefined;
}

function customFormatOf(value: unknown): string | undefined {
  return typeof value === "string" ? (normalizeBillNumberTemplate(value) ?? undefined) : undefined;
}

function hasRetailUnlockPassword(shop: Record<string, unknown>): boolean {
  return shop[RETAIL_UNLOCK_PASSWORD_MARKER_KEY] === true || trimmedOf(shop[RETAIL_UNLOCK_PASSWORD_KEY]) !== undefined;
}

/** The shop settings with every field checked; fields that are absent or unusable stay absent. */
export function normalizeShopSettings(orgSettings: unknown): ShopSettings {
  const shop = shopRecordOf(orgSettings);
  const settings: ShopSettings = {};
  if (!shop) return settings;

  for (const field of SHOP_TEXT_FIELDS) {
    const text = textOf(shop[field]);
    if (text !== undefined) settings[field] = text;
  }
  for (const field of SHOP_TRIMMED_FIELDS) {
    const text = trimmedOf(shop[field]);
    if (text !== undefined) settings[field] = text;
  }
  for (const field of SHOP_BOOLEAN_FIELDS) {
    if (typeof shop[field] === "boolean") settings[field] = shop[field];
  }
  for (const field of KEPT_OBJECT_FIELDS) {
    const object = recordOf(shop[field]);
    if (object) settings[field] = object;
  }
  if (recordOf(shop.printers)) settings.printers = directPrinterConfigFromOrgSettings({ shop });
  if ("logoUrl" in shop) settings.logoUrl = textOf(shop.logoUrl) ?? null;
  if (shop.opsAllowSidebarBranding === true) settings.opsAllowSidebarBranding = true;
  const nextBillSeq = finiteOf(shop.nextBillSeq);
  if (nextBillSeq !== undefined) settings.nextBillSeq = nextBillSeq;
  if (Array.isArray(shop.businessTypes)) {
    const types = shop.businessTypes.filter((type): type is string => textOf(type) !== undefined);
    if (types.length > 0) settings.businessTypes = types;
  }

  Object.assign(settings, kindInvoiceSettingsOf(shop));

  const tiers = normalizeCostCodeTiers(shop.costCodeTiers);
  if (tiers) settings.costCodeTiers = tiers;
  if (recordOf(shop.barcodeLabel)) settings.barcodeLabel = normalizeBarcodeLabelSettings(shop.barcodeLabel);
  if (hasRetailUnlockPassword(shop)) settings.hasRetailUnlockPassword = true;
  const changeRequest = normalizeChangeRequest(shop.organizationUserCodeChangeRequest);
  if (changeRequest) settings.organizationUserCodeChangeRequest = changeRequest;

  for (const field of SCHEME_FIELDS) {
    const scheme = choiceOf(BILL_NUMBER_SCHEMES, shop[field]);
    if (scheme) settings[field] = scheme;
  }
  for (const field of SCOPE_FIELDS) {
    const scope = choiceOf(BILL_NUMBER_SCOPES, shop[field]);
    if (scope) settings[field] = scope;
  }
  for (const field of CUSTOM_FORMAT_FIELDS) {
    const format = customFormatOf(shop[field]);
    if (format !== undefined) settings[field] = format;
  }
  for (const field of RESET_FIELDS) {
    const reset = choiceOf(CONTINUOUS_RESETS, shop[field]);
    if (reset) settings[field] = reset;
  }

  const reminders = normalizePaymentReminders(shop.paymentReminders);
  if (reminders) settings.paymentReminders = reminders;
  const billingView = choiceOf(BILLING_VIEWS, shop.defaultInvoiceBillingView);
  if (billingView) settings.defaultInvoiceBillingView = billingView;
  if (recordOf(shop.checkout)) settings.checkout = normalizeCheckoutPartial(shop.checkout);
  if (recordOf(shop.invoiceAdminPolicy)) settings.invoiceAdminPolicy = normalizeInvoiceAdminPolicyPartial(shop.invoiceAdminPolicy);
  return settings;
}

/**
 * The organisation settings without any secret: the retail unlock password is
 * replaced by a marker that it is stored, and the card machine keys of every
 * invoice kind by their has-flags. This is the only form of the settings that
 * may be written to device storage (the display cache, the local store) or to
 * a log; the readers above give the same answers for it.
 */
export function redactOrgSettingsSecrets(orgSettings: OrgSettings | null | undefined): OrgSettings | null {
  const shop = shopRecordOf(orgSettings);
  if (!orgSettings || !shop) return orgSettings ?? null;
  const redacted: Record<string, unknown> = { ...shop };
  if (RETAIL_UNLOCK_PASSWORD_KEY in redacted) {
    if (hasRetailUnlockPassword(shop)) redacted[RETAIL_UNLOCK_PASSWORD_MARKER_KEY] = true;
    delete redacted[RETAIL_UNLOCK_PASSWORD_KEY];
  }
  for (const key of ["invoice", "taxInvoice", "retailInvoice"] as const) {
    const invoice = recordOf(shop[key]);
    if (invoice) redacted[key] = redactInvoiceSettingsSecrets(invoice);
  }
  return { ...orgSettings, shop: redacted };
}

/** One kind's stored invoice settings with the card machine keys replaced by their has-flags. */
export function redactInvoiceSettingsSecrets(invoiceSettings: Record<string, unknown>): Record<string, unknown> {
  const terminal = recordOf(invoiceSettings.paymentTerminal);
  return terminal ? { ...invoiceSettings, paymentTerminal: stripPaymentTerminalSecrets(terminal) } : { ...invoiceSettings };
}

// ---------------------------------------------------------------------------
// Branding, business types, billing view, cost codes

export interface ShopBranding {
  shopName: string;
  brandName: string;
  logoUrl: string | null;
}

/** The shop's name (an unknown one reads as "Shop"), brand name and logo. */
export function shopBranding(shopName: string | null | undefined, orgSettings: unknown): ShopBranding {
  const shop = normalizeShopSettings(orgSettings);
  const name = invoiceOrgName(shopName);
  return {
    shopName: name,
    brandName: shop.brandName?.trim() || name,
    logoUrl: shop.logoUrl?.trim() || null,
  };
}

export interface SidebarBranding {
  enabled: boolean;
  displayName: string;
  logoUrl: string | null;
}

export function sidebarBranding(shopName: string | null | undefined, orgSettings: unknown): SidebarBranding {
  const shop = normalizeShopSettings(orgSettings);
  const branding = shopBranding(shopName, orgSettings);
  return {
    enabled: shop.sidebarBrandingEnabled !== false,
    displayName: shop.sidebarDisplayName?.trim() || branding.brandName,
    logoUrl: branding.logoUrl,
  };
}

/** The stored business types with the primary one first; with none stored, the primary type alone. */
export function businessTypesOf(orgSettings: unknown, primaryType?: string | null): string[] {
  const stored = normalizeShopSettings(orgSettings).businessTypes;
  if (!stored) return [primaryType || SHOP_SETTINGS_TEXTS.defaultBusinessType];
  if (!primaryType || !stored.includes(primaryType)) return [...stored];
  return [primaryType, ...stored.filter((type) => type !== primaryType)];
}

export function customBusinessTypeOf(orgSettings: unknown): string | null {
  return normalizeShopSettings(orgSettings).customBusinessType ?? null;
}

export function defaultBillingViewOf(orgSettings: unknown): BillingView | undefined {
  return normalizeShopSettings(orgSettings).defaultInvoiceBillingView;
}

export function costCodeOnLabelEnabled(orgSettings: unknown): boolean {
  return normalizeShopSettings(orgSettings).showCostCodeOnLabel === true;
}

// ---------------------------------------------------------------------------
// Bill numbering choice

/** The numbering schemes the settings page offers. */
export type BillNumberingChoice = "continuous" | "daily" | "custom";

export interface BillNumberingSelection {
  scheme: BillNumberingChoice;
  /** Meaningful for "continuous"; the other schemes carry the yearly reset that choosing "continuous" preselects. */
  reset: ContinuousReset;
}

export interface StoredBillNumbering {
  scheme: BillNumberScheme;
  continuousReset: ContinuousReset;
}

export function storedBillNumbering(selection: BillNumberingSelection): StoredBillNumbering {
  if (selection.scheme === "daily") return { scheme: "daily", continuousReset: "never" };
  if (selection.scheme === "custom") return { scheme: "custom", continuousReset: "never" };
  return selection.reset === "never"
    ? { scheme: "continuous", continuousReset: "never" }
    : { scheme: "fy", continuousReset: "fiscal_year" };
}

/** What the settings page shows for a stored scheme and reset; nothing stored reads as the yearly series. */
export function billNumberingSelectionOf(scheme: unknown, continuousReset: unknown): BillNumberingSelection {
  if (scheme === "daily" || scheme === "custom") return { scheme, reset: "fiscal_year" };
  if (scheme === "continuous") return { scheme: "continuous", reset: continuousReset === "never" ? "never" : "fiscal_year" };
  return { scheme: "continuous", reset: "fiscal_year" };
}

// ---------------------------------------------------------------------------
// Invoice template

export interface InvoiceTemplate {
  displayName: string;
  headerTitle: string;
  logoUrl: string | null;
  address: string | null;
  phone: string | null;
  email: string | null;
  gstin: string | null;
  placeOfSupplyStateCode: string | null;
  bankAccountNo: string | null;
  bankIfsc: string | null;
  bankName: string | null;
  footerText: string;
  termsText: string | null;
  showLogo: boolean;
  showBarcode: boolean;
  showCashier: boolean;
  showSalesStaff: boolean;
  showCustomerPhone: boolean;
  showCustomerGstin: boolean;
  showPaymentMethod: boolean;
  showSubtotal: boolean;
  showLineSize: boolean;
  billPrefix: string;
  defaultTaxRatePercent: number;
  defaultTaxIncluded: boolean;
  discountBasis: DiscountBasis;
  defaultStaffMonthlyTargetRupees: number;
  staffMonthlyTargets: Record<string, unknown>;
  paperSize: PaperSize;
  printMarginMm: number;
  defaultCopies: number;
  useDecimalPlaces: boolean;
  paymentTerminal: RedactedPaymentTerminalConfig;
  wholesaleShowPartColumn: boolean;
  wholesalePartColumnLabel: string;
  wholesaleShowMrpColumn: boolean;
  wholesaleGstLineLayout: boolean;
  wholesaleItemColumns: WholesaleInvoiceColumn[] | null;
}

type InvoiceTemplateDefaults = Pick<
  InvoiceTemplate,
  | "headerTitle"
  | "footerText"
  | InvoiceShowFlag
  | "billPrefix"
  | "defaultTaxRatePercent"
  | "defaultTaxIncluded"
  | "discountBasis"
  | "paperSize"
  | "printMarginMm"
  | "defaultCopies"
  | "useDecimalPlaces"
>;

export const DEFAULT_INVOICE_TEMPLATE: Readonly<InvoiceTemplateDefaults> = Object.freeze({
  headerTitle: SHOP_SETTINGS_TEXTS.taxHeaderTitle,
  footerText: SHOP_SETTINGS_TEXTS.footerText,
  showLogo: true,
  showBarcode: true,
  showCashier: true,
  showSalesStaff: true,
  showCustomerPhone: true,
  showCustomerGstin: true,
  showPaymentMethod: true,
  showSubtotal: true,
  showLineSize: true,
  billPrefix: SHOP_SETTINGS_TEXTS.billPrefix,
  defaultTaxRatePercent: 0,
  defaultTaxIncluded: false,
  discountBasis: "subtotal",
  paperSize: "A4",
  printMarginMm: 10,
  defaultCopies: 1,
  useDecimalPlaces: true,
});

/** The organisation name documents print: the given one, else "Shop". */
export function invoiceOrgName(orgName: string | null | undefined): string {
  return orgName?.trim() || FALLBACK_ORG_NAME;
}

function trimmedOrNull(value: string | undefined): string | null {
  return value?.trim() || null;
}

/** Everything a bill document of the kind prints with, every field decided. */
export function resolveInvoiceTemplate(
  orgName: string | null | undefined,
  orgSettings: unknown,
  kind: InvoiceKind = "TAX",
): InvoiceTemplate {
  const invoice = invoiceSettingsForKind(orgSettings, kind);
  const wholesale = wholesaleInvoiceSettingsOf(orgSettings);
  const branding = shopBranding(invoiceOrgName(orgName), orgSettings);
  const paperSize = invoice.paperSize ?? wholesale.paperSize ?? defaultPaperSizeForKind(kind);
  const showFlags = {} as Record<InvoiceShowFlag, boolean>;
  for (const flag of INVOICE_SHOW_FLAGS) showFlags[flag] = invoice[flag] ?? DEFAULT_INVOICE_TEMPLATE[flag];
  return {
    displayName: invoice.displayName?.trim() || branding.brandName,
    headerTitle:
      invoice.headerTitle?.trim() ||
      (kind === "RETAIL" ? SHOP_SETTINGS_TEXTS.retailHeaderTitle : SHOP_SETTINGS_TEXTS.taxHeaderTitle),
    logoUrl: branding.logoUrl,
    address: trimmedOrNull(invoice.address),
    phone: trimmedOrNull(invoice.phone),
    email: trimmedOrNull(invoice.email),
    gstin: trimmedOrNull(invoice.gstin),
    placeOfSupplyStateCode: trimmedOrNull(invoice.placeOfSupplyStateCode),
    bankAccountNo: trimmedOrNull(invoice.bankAccountNo),
    bankIfsc: trimmedOrNull(invoice.bankIfsc),
    bankName: trimmedOrNull(invoice.bankName),
    footerText: invoice.footerText?.trim() || DEFAULT_INVOICE_TEMPLATE.footerText,
    termsText: trimmedOrNull(invoice.termsText),
    ...showFlags,
    billPrefix: invoice.billPrefix?.trim().toUpperCase() || DEFAULT_INVOICE_TEMPLATE.billPrefix,
    defaultTaxRatePercent: invoice.defaultTaxRatePercent ?? DEFAULT_INVOICE_TEMPLATE.defaultTaxRatePercent,
    defaultTaxIncluded: invoice.defaultTaxIncluded ?? DEFAULT_INVOICE_TEMPLATE.defaultTaxIncluded,
    discountBasis: invoice.discountBasis ?? DEFAULT_INVOICE_TEMPLATE.discountBasis,
    defaultStaffMonthlyTargetRupees: invoice.defaultStaffMonthlyTargetRupees ?? 0,
    staffMonthlyTargets: invoice.staffMonthlyTargets ?? {},
    paperSize,
    printMarginMm: invoice.printMarginMm ?? defaultPrintMarginMm(paperSize),
    defaultCopies: invoice.defaultCopies ?? DEFAULT_INVOICE_TEMPLATE.defaultCopies,
    useDecimalPlaces: invoice.useDecimalPlaces ?? DEFAULT_INVOICE_TEMPLATE.useDecimalPlaces,
    paymentTerminal: redactPaymentTerminalConfig(invoice.paymentTerminal ?? normalizePaymentTerminalConfig(null)),
    wholesaleShowPartColumn: wholesale.showPartNumberColumn ?? true,
    wholesalePartColumnLabel: partColumnLabelOf(wholesale),
    wholesaleShowMrpColumn: wholesale.showMrpColumn ?? false,
    wholesaleGstLineLayout: hasWholesaleInvoiceSettings(orgSettings),
    wholesaleItemColumns: wholesaleInvoiceColumns(orgSettings),
  };
}

// ---------------------------------------------------------------------------
// Patch merge

/** A change to one kind's invoice settings; null or a blank text removes the field. */
export type InvoiceSettingsPatch = { [F in keyof InvoiceSettings]?: unknown };

/** A change to the shop settings as the settings pages send it. Keys left undefined are not touched. */
export interface ShopSettingsPatch {
  brandName?: string | null;
  sidebarDisplayName?: string | null;
  customBusinessType?: string | null;
  /** A newly typed password; blank removes it, the secret mask keeps the stored one. */
  retailUnlockPassword?: string | null;
  organizationUserCode?: string | null;
  defaultUpiQrLabel?: string | null;
  logoUrl?: string | null;
  sidebarBrandingEnabled?: boolean;
  opsAllowSidebarBranding?: boolean;
  businessTypes?: readonly string[];
  invoice?: InvoiceSettingsPatch;
  taxInvoice?: InvoiceSettingsPatch;
  retailInvoice?: InvoiceSettingsPatch;
  paymentReminders?: PaymentReminderSettings | null;
  checkout?: Partial<CheckoutSettings> | null;
  invoiceAdminPolicy?: Partial<Record<keyof InvoiceAdminPolicy, unknown>> | null;
  costCodeTiers?: Record<string, unknown> | null;
  barcodeLabel?: unknown;
  billNumberScheme?: string | null;
  taxBillNumberScheme?: string | null;
  retailBillNumberScheme?: string | null;
  taxBillNumberScope?: string | null;
  retailBillNumberScope?: string | null;
  taxBillNumberCustomFormat?: string | null;
  retailBillNumberCustomFormat?: string | null;
  taxContinuousReset?: string | null;
  retailContinuousReset?: string | null;
  organizationUserCodeChangeRequest?: OrganizationUserCodeChangeRequest | null;
  printers?: Record<string, unknown> | null;
  billCashierCode?: string | null;
  defaultInvoiceBillingView?: string | null;
  showCostCodeOnLabel?: boolean;
  retailDevModeOffered?: boolean;
  fargoCardPrintEnabled?: boolean;
  silentThermalPrintBeta?: boolean;
  staffLoginAccessByRole?: Record<string, unknown> | null;
  /** Anything else is stored as given. */
  [other: string]: unknown;
}

const STORE_CODE_MAX = 4;

/** One kind's invoice settings with the patch applied; see ShopSettingsPatch. */
export function mergeInvoiceSettingsPatch(current: InvoiceSettings, patch: InvoiceSettingsPatch): Record<string, unknown> {
  const merged: Record<string, unknown> = { ...current };
  for (const [field, value] of Object.entries(patch)) {
    if (value === undefined) continue;
    if (value === null) {
      delete merged[field];
    } else if (field === "discountBasis") {
      const basis = choiceOf(DISCOUNT_BASES, value);
      if (basis) merged[field] = basis;
    } else if (field === "paperSize") {
      const paperSize = parsePaperSize(value);
      if (paperSize) merged[field] = paperSize;
    } else if (field === "paymentTerminal") {
      const terminal = mergePaymentTerminalConfig(current.paymentTerminal, value);
      if (terminal) merged[field] = terminal;
      else delete merged[field];
    } else if (typeof value === "string") {
      let text = value.trim();
      if (field === "billPrefix") text = text.toUpperCase() || SHOP_SETTINGS_TEXTS.billPrefix;
      if (field === "storeCode") text = cleanBillCode(text).slice(0, STORE_CODE_MAX);
      if (text === "") delete merged[field];
      else merged[field] = text;
    } else {
      merged[field] = value;
    }
  }
  return merged;
}

function setOrDelete(target: Record<string, unknown>, key: string, value: unknown): void {
  if (value === undefined) delete target[key];
  else target[key] = value;
}

/**
 * A new organisation settings object with the patch merged into shop. Each
 * key is checked as the readers check it, so a form can never store what the
 * bill screens would then have to drop.
 */
export function applyShopSettingsPatch(orgSettings: unknown, patch: ShopSettingsPatch, now: Date = new Date()): OrgSettings {
  const settings = recordOf(orgSettings) ?? {};
  const current = normalizeShopSettings(settings);
  const shop: Record<string, unknown> = { ...shopRecordOf(settings) };

  for (const [key, value] of Object.entries(patch)) {
    if (value === undefined) continue;
    switch (key) {
      case "brandName":
      case "sidebarDisplayName":
      case "customBusinessType":
      case "organizationUserCode":
        setOrDelete(shop, key, trimmedOf(value));
        if (key === "organizationUserCode") delete shop.organizationUserCodeOpsRevealedAt;
        break;
      case RETAIL_UNLOCK_PASSWORD_KEY: {
        const password = trimmedOf(value);
        if (password === SECRET_MASK) break;
        setOrDelete(shop, key, password);
        delete shop[RETAIL_UNLOCK_PASSWORD_MARKER_KEY];
        break;
      }
      case "defaultUpiQrLabel":
        setOrDelete(shop, key, trimmedOf(value)?.slice(0, UPI_QR_LABEL_MAX));
        break;
      case "logoUrl":
        shop[key] = trimmedOf(value) ?? null;
        break;
      case "sidebarBrandingEnabled":
        setOrDelete(shop, key, value === false ? false : undefined);
        break;
      case "opsAllowSidebarBranding":
        setOrDelete(shop, key, value === true ? true : undefined);
        break;
      case "businessTypes": {
        const types = Array.isArray(value) ? [...new Set(value.filter((type): type is string => textOf(type) !== undefined))] : [];
        setOrDelete(shop, key, types.length > 0 ? types : undefined);
        break;
      }
      case "invoice":
      case "taxInvoice":
      case "retailInvoice": {
        const base = (key === "invoice" ? current.invoice : key === "taxInvoice" ? current.taxInvoice : current.retailInvoice) ?? {};
        const merged = recordOf(value) ? mergeInvoiceSettingsPatch(base, value as InvoiceSettingsPatch) : { ...base };
        setOrDelete(shop, key, hasFields(merged) ? merged : undefined);
        break;
      }
      case "paymentReminders":
        setOrDelete(shop, key, normalizePaymentReminders({ ...current.paymentReminders, ...recordOf(value) }));
        break;
      case "checkout":
      case "invoiceAdminPolicy": {
        const merged =
          key === "checkout"
            ? normalizeCheckoutPartial({ ...current.checkout, ...recordOf(value) })
            : normalizeInvoiceAdminPolicyPartial({ ...current.invoiceAdminPolicy, ...recordOf(value) });
        setOrDelete(shop, key, hasFields(merged) ? merged : undefined);
        break;
      }
      case "costCodeTiers":
        setOrDelete(shop, key, normalizeCostCodeTiers(value));
        break;
      case "barcodeLabel":
        setOrDelete(shop, key, recordOf(value) ? normalizeBarcodeLabelSettings(value) : undefined);
        break;
      case "billNumberScheme":
      case "taxBillNumberScheme":
      case "retailBillNumberScheme":
        setOrDelete(shop, key, choiceOf(BILL_NUMBER_SCHEMES, value));
        break;
      case "taxBillNumberScope":
      case "retailBillNumberScope":
        setOrDelete(shop, key, choiceOf(BILL_NUMBER_SCOPES, value));
        break;
      case "taxBillNumberCustomFormat":
      case "retailBillNumberCustomFormat":
        setOrDelete(shop, key, customFormatOf(value));
        break;
      case "taxContinuousReset":
      case "retailContinuousReset":
        setOrDelete(shop, key, choiceOf(CONTINUOUS_RESETS, value));
        break;
      case "organizationUserCodeChangeRequest": {
        const request = normalizeChangeRequest(value);
        const kept = request && (request.requestedCode !== undefined || request.note !== undefined);
        setOrDelete(shop, key, kept ? { ...request, requestedAt: request.requestedAt ?? now.toISOString() } : undefined);
        break;
      }
      case "printers":
        if (recordOf(value)) shop[key] = mergeDirectPrinterConfig(directPrinterConfigFromOrgSettings({ shop }), value);
        break;
      case "billCashierCode":
        setOrDelete(shop, key, cleanBillCode(trimmedOf(value)).slice(0, BILL_CASHIER_CODE_MAX) || undefined);
        break;
      case "defaultInvoiceBillingView":
        setOrDelete(shop, key, choiceOf(BILLING_VIEWS, value));
        break;
      case "staffLoginAccessByRole": {
        const access = recordOf(value);
        setOrDelete(shop, key, access && hasFields(access) ? access : undefined);
        break;
      }
      default:
        shop[key] = value;
    }
  }
  return { ...settings, shop };
}
