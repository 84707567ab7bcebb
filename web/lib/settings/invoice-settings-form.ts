// The invoice settings form of one bill kind: filled from the organisation's
// settings, checked before a save, turned into the settings the save sends,
// and snapshotted so the page knows when it holds unsaved changes. Fields are
// kept as the user types them (texts); numbers are read only when saving.
import type { DiscountBasis } from "../money/bill-totals";
import { isValidGstinChecksum } from "../vocabulary/gst-states";
import { GSTIN_FORMAT_HINT, GSTIN_PATTERN } from "../vocabulary/input-limits";
import { normalizeEmail, normalizeGstin, validateOptionalEmail, validatePhone } from "../vocabulary/validation";
import { defaultPrintMarginMm, type PaperSize } from "@/lib/printing/print-layout";
import { directPrinterConfigFromOrgSettings, type DirectPrinterConfig } from "@/lib/printing/printer-config";
import { recordOf } from "../money/loose-numbers";
import type { InvoiceKind } from "../offline/store/local-db-types";
import {
  normalizePaymentTerminalConfig,
  paymentTerminalSaveBody,
  redactPaymentTerminalConfig,
  type RedactedPaymentTerminalConfig,
  type TypedPaymentTerminalSecrets,
} from "./payment-terminal-config";
import { invoiceAdminPolicyOf, type InvoiceAdminPolicy } from "./shop-checkout-settings";
import {
  billNumberingSelectionOf,
  defaultPaperSizeForKind,
  GST_REGISTRATION_TYPES,
  INVOICE_SHOW_FLAGS,
  invoiceSettingsForKind,
  normalizeShopSettings,
  wholesaleInvoiceColumnsForEditor,
  wholesaleInvoiceSettingsOf,
  type BillingView,
  type BillNumberingSelection,
  type BillNumberScope,
  type GstRegistrationType,
  type InvoiceSettings,
  type InvoiceShowFlag,
  type WholesaleInvoiceColumn,
} from "./shop-settings";

export const INVOICE_SETTINGS_FORM_TEXTS = {
  taxHeaderTitle: "Tax Invoice",
  retailHeaderTitle: "Retail Bill · Bill of Supply",
  footerText: "Thank you for your purchase",
  defaultCashierCode: "01",
  gstinLength: (entered: number) => `GSTIN must be exactly 15 characters (you entered ${entered})`,
  gstinInvalid: `Enter a valid GSTIN — check format and last character (${GSTIN_FORMAT_HINT})`,
  gstinRequired: "Enter your 15-character GSTIN for Regular or Composition registration",
} as const;

const T = INVOICE_SETTINGS_FORM_TEXTS;

const COPIES_MIN = 1;
const COPIES_MAX = 5;

/** The text fields of the form, as typed. */
export const FORM_TEXT_FIELDS = [
  "displayName",
  "headerTitle",
  "address",
  "phone",
  "email",
  "gstin",
  "legalName",
  "placeOfSupplyStateCode",
  "storeCode",
  "defaultTaxRatePercent",
  "defaultStaffMonthlyTargetRupees",
  "termsText",
  "bankAccountNo",
  "bankIfsc",
  "bankName",
  "footerText",
  "printMarginMm",
  "defaultCopies",
] as const;
export type FormTextField = (typeof FORM_TEXT_FIELDS)[number];

export type InvoiceFormFields = { [Field in FormTextField]: string } & { [Flag in InvoiceShowFlag]: boolean } & {
  gstRegistrationType: GstRegistrationType;
  eInvoiceEligible: boolean;
  defaultTaxIncluded: boolean;
  discountBasis: DiscountBasis;
  paperSize: PaperSize;
  useDecimalPlaces: boolean;
  paymentTerminal: RedactedPaymentTerminalConfig;
};

/** Everything the page edits for one kind, apart from the checkout card and the counters. */
export interface InvoiceSettingsFormState {
  fields: InvoiceFormFields;
  printers: DirectPrinterConfig;
  numbering: BillNumberingSelection;
  customFormat: string;
  scope: BillNumberScope;
  cashierCode: string;
  upiQrLabel: string;
  billingView: BillingView;
  adminPolicy: InvoiceAdminPolicy;
  /** The wholesale A4 columns; null outside the wholesale business type. */
  columns: WholesaleInvoiceColumn[] | null;
}

function numberText(value: number | undefined): string {
  return value === undefined ? "" : String(value);
}

/** The kind's fields as the form shows them, with the Part's defaults where nothing is stored. */
export function formFieldsFromSettings(orgSettings: unknown, kind: InvoiceKind): InvoiceFormFields {
  const invoice = invoiceSettingsForKind(orgSettings, kind);
  const paperSize = invoice.paperSize ?? defaultPaperSizeForKind(kind);
  const text = (value: string | undefined) => value ?? "";
  const flags = {} as Record<InvoiceShowFlag, boolean>;
  for (const flag of INVOICE_SHOW_FLAGS) flags[flag] = invoice[flag] ?? true;
  return {
    displayName: text(invoice.displayName),
    headerTitle: invoice.headerTitle ?? (kind === "RETAIL" ? T.retailHeaderTitle : T.taxHeaderTitle),
    address: text(invoice.address),
    phone: text(invoice.phone),
    email: text(invoice.email),
    gstin: text(invoice.gstin),
    legalName: text(invoice.legalName),
    placeOfSupplyStateCode: text(invoice.placeOfSupplyStateCode),
    storeCode: invoice.storeCode ?? invoice.billPrefix ?? "",
    defaultTaxRatePercent: numberText(invoice.defaultTaxRatePercent),
    defaultStaffMonthlyTargetRupees: numberText(invoice.defaultStaffMonthlyTargetRupees),
    termsText: text(invoice.termsText),
    bankAccountNo: text(invoice.bankAccountNo),
    bankIfsc: text(invoice.bankIfsc),
    bankName: text(invoice.bankName),
    footerText: invoice.footerText ?? T.footerText,
    printMarginMm: numberText(invoice.printMarginMm ?? defaultPrintMarginMm(paperSize)),
    defaultCopies: numberText(invoice.defaultCopies ?? COPIES_MIN),
    ...flags,
    gstRegistrationType: invoice.gstRegistrationType ?? "regular",
    eInvoiceEligible: invoice.eInvoiceEligible ?? false,
    defaultTaxIncluded: invoice.defaultTaxIncluded ?? false,
    discountBasis: invoice.discountBasis ?? "subtotal",
    paperSize,
    useDecimalPlaces: invoice.useDecimalPlaces ?? true,
    paymentTerminal: redactPaymentTerminalConfig(invoice.paymentTerminal ?? normalizePaymentTerminalConfig(null)),
  };
}

/** The whole form for the kind; the columns only for the wholesale business type. */
export function formStateFromSettings(orgSettings: unknown, kind: InvoiceKind, wholesale: boolean): InvoiceSettingsFormState {
  const shop = normalizeShopSettings(orgSettings);
  const prefix = kind === "RETAIL" ? "retail" : "tax";
  const scheme = shop[`${prefix}BillNumberScheme`] ?? shop.billNumberScheme;
  return {
    fields: formFieldsFromSettings(orgSettings, kind),
    printers: directPrinterConfigFromOrgSettings(orgSettings),
    numbering: billNumberingSelectionOf(scheme, shop[`${prefix}ContinuousReset`]),
    customFormat: shop[`${prefix}BillNumberCustomFormat`] ?? "",
    scope: shop[`${prefix}BillNumberScope`] ?? "per_branch",
    cashierCode: shop.billCashierCode ?? T.defaultCashierCode,
    upiQrLabel: shop.defaultUpiQrLabel ?? "",
    billingView: shop.defaultInvoiceBillingView ?? "full",
    adminPolicy: invoiceAdminPolicyOf(orgSettings),
    columns: wholesale ? wholesaleInvoiceColumnsForEditor(wholesaleInvoiceSettingsOf(orgSettings)) : null,
  };
}

/**
 * What the unsaved-changes check compares. The card-machine settings are part
 * of the fields; the typed keys are not in the form at all, so no snapshot
 * ever holds one.
 */
export function formSnapshotValue(state: InvoiceSettingsFormState): unknown {
  const { columns, ...rest } = state;
  return columns === null ? rest : state;
}

/** A new paper resets the margin to that paper's default. */
export function withPaperSize(fields: InvoiceFormFields, paperSize: PaperSize): InvoiceFormFields {
  return { ...fields, paperSize, printMarginMm: String(defaultPrintMarginMm(paperSize)) };
}

/** The first thing that keeps the form from being saved, or null. */
export function validateInvoiceSettingsForm(fields: InvoiceFormFields, kind: InvoiceKind): string | null {
  const phone = validatePhone(fields.phone);
  if (phone) return phone;
  const email = validateOptionalEmail(fields.email);
  if (email) return email;
  if (kind !== "TAX") return null;
  const gstin = normalizeGstin(fields.gstin);
  if (gstin === "") {
    return fields.gstRegistrationType === "unregistered" ? null : T.gstinRequired;
  }
  if (gstin.length !== 15) return T.gstinLength(gstin.length);
  if (!GSTIN_PATTERN.test(gstin) || !isValidGstinChecksum(gstin)) return T.gstinInvalid;
  return null;
}

function numberOr(text: string, fallback: number): number {
  const trimmed = text.trim();
  const number = trimmed === "" ? Number.NaN : Number(trimmed);
  return Number.isFinite(number) ? number : fallback;
}

/** Copies as saved: a whole number 1..5 (1 when nothing sensible was typed). */
export function savedCopies(text: string): number {
  return Math.min(COPIES_MAX, Math.max(COPIES_MIN, Math.round(numberOr(text, COPIES_MIN))));
}

const SAVED_TEXT_FIELDS = [
  "displayName",
  "headerTitle",
  "address",
  "phone",
  "legalName",
  "placeOfSupplyStateCode",
  "storeCode",
  "termsText",
  "bankAccountNo",
  "bankName",
  "footerText",
] as const;

/**
 * The kind's invoice settings the save sends: texts trimmed and blanks left
 * out; the e-mail, GSTIN and IFSC normalised; numbers read (0 when not a
 * number); copies clamped; the card-machine settings with a typed key, or the
 * mask for a stored one.
 */
export function invoiceSettingsFromForm(
  fields: InvoiceFormFields,
  kind: InvoiceKind,
  typedSecrets: TypedPaymentTerminalSecrets = {},
): InvoiceSettings {
  const invoice: InvoiceSettings = {};
  for (const field of SAVED_TEXT_FIELDS) {
    const text = fields[field].trim();
    if (text !== "") invoice[field] = text;
  }
  const email = normalizeEmail(fields.email);
  if (email !== "") invoice.email = email;
  const ifsc = fields.bankIfsc.trim().toUpperCase();
  if (ifsc !== "") invoice.bankIfsc = ifsc;
  if (kind === "TAX") {
    const gstin = normalizeGstin(fields.gstin);
    if (gstin !== "") invoice.gstin = gstin;
    invoice.defaultTaxIncluded = fields.defaultTaxIncluded;
  }
  invoice.gstRegistrationType = fields.gstRegistrationType;
  invoice.eInvoiceEligible = fields.eInvoiceEligible;
  for (const flag of INVOICE_SHOW_FLAGS) invoice[flag] = fields[flag];
  invoice.defaultTaxRatePercent = numberOr(fields.defaultTaxRatePercent, 0);
  invoice.defaultStaffMonthlyTargetRupees = numberOr(fields.defaultStaffMonthlyTargetRupees, 0);
  invoice.discountBasis = fields.discountBasis;
  invoice.paperSize = fields.paperSize;
  invoice.printMarginMm = numberOr(fields.printMarginMm, 0);
  invoice.defaultCopies = savedCopies(fields.defaultCopies);
  invoice.useDecimalPlaces = fields.useDecimalPlaces;
  invoice.paymentTerminal = paymentTerminalSaveBody(fields.paymentTerminal, typedSecrets);
  return invoice;
}

/**
 * The organisation settings with the form's fields in place of the kind's
 * stored ones: what the live preview resolves its template from. The card
 * machine and the numbers are read as the save would send them.
 */
export function previewOrgSettings(orgSettings: unknown, kind: InvoiceKind, fields: InvoiceFormFields): Record<string, unknown> {
  const settings = recordOf(orgSettings) ?? {};
  const shop = recordOf(settings.shop) ?? {};
  const { paymentTerminal: _terminal, ...invoice } = invoiceSettingsFromForm(fields, kind);
  void _terminal;
  // The overlay replaces the shared base for this kind, so a field the form left blank is blank in the preview too.
  const key = kind === "RETAIL" ? "retailInvoice" : "taxInvoice";
  return { ...settings, shop: { ...shop, invoice: {}, [key]: invoice } };
}

/** What the GSTIN field keeps of what is typed: letters and digits, upper case, at most 15. */
export function gstinFieldInput(text: string): string {
  return text.replace(/[^A-Za-z0-9]/g, "").toUpperCase().slice(0, 15);
}

/** "Store code for bill numbers": upper case, at most 4. */
export function storeCodeInput(text: string): string {
  return text.toUpperCase().slice(0, 4);
}

/** The custom-format cashier fallback: A-Z and 0-9, at most 2. */
export function cashierCodeInput(text: string): string {
  return text.toUpperCase().replace(/[^A-Z0-9]/g, "").slice(0, 2);
}

/** The phone field: digits, "+", "-", spaces and commas, at most 20. */
export function phoneFieldInput(text: string): string {
  return text.replace(/[^0-9+\-, ]/g, "").slice(0, 20);
}

/** The e-mail field: spaces removed, at most 160. */
export function emailFieldInput(text: string): string {
  return text.replace(/\s/g, "").slice(0, 160);
}

/** The state code: digits only, at most 2. */
export function stateCodeInput(text: string): string {
  return text.replace(/\D/g, "").slice(0, 2);
}

export const GST_REGISTRATIONS: readonly GstRegistrationType[] = GST_REGISTRATION_TYPES;
