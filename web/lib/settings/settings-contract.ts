// The server routes through which the invoice settings page saves the shop's
// settings: paths, request bodies and answers. The stub server compiles and
// imports this module, so it must stay free of browser and alias imports.
import { z } from "zod";

import { lazySchema } from "../contract/lazy-schema.ts";

export const INVOICE_KINDS = ["TAX", "RETAIL"] as const;
export type SettingsInvoiceKind = (typeof INVOICE_KINDS)[number];

export const SETTINGS_PATHS = {
  taxInvoices: "/api/v1/shop/tax-invoices",
  retailInvoices: "/api/v1/shop/retail-invoices",
  settingsSuffix: "/settings",
  counterSuffix: "/counter",
  checkoutSettings: "/api/v1/shop/checkout-settings",
  wholesaleInvoiceSettings: "/api/v1/wholesale/settings/invoice",
  branches: "/api/v1/shop/branches",
  branchPrefix: "/api/v1/shop/branches/",
  staffUpi: "/api/v1/shop/staff-upi",
  whatsappConfig: "/api/v1/shop/whatsapp/config",
  paymentTerminalTest: "/api/v1/shop/payment-terminal/test",
  paymentTerminalRequest: "/api/v1/shop/payment-terminal/request",
  paymentTerminalStatus: "/api/v1/shop/payment-terminal/status",
} as const;

/** The invoice API base of a bill kind. */
export function invoiceApiBase(kind: SettingsInvoiceKind): string {
  return kind === "RETAIL" ? SETTINGS_PATHS.retailInvoices : SETTINGS_PATHS.taxInvoices;
}

/** A path segment carrying an id; every id placed in a path goes through here. */
export function branchPath(branchId: string): string {
  return `${SETTINGS_PATHS.branchPrefix}${encodeURIComponent(branchId)}`;
}

export const UPI_QR_LABEL_MAX = 80;
/** The cashier code printed in bill numbers, after cleaning to letters and digits. */
export const BILL_CASHIER_CODE_MAX = 2;
export const STAFF_UPI_LABEL_MAX = 40;
/** 2 to 256 of letters, digits, ".", "-", "_", then "@", then 2 to 64 letters or digits. */
export const UPI_VPA_PATTERN = /^[A-Za-z0-9._-]{2,256}@[A-Za-z0-9]{2,64}$/;

// ---------------------------------------------------------------------------
// Invoice settings

const textOrNull = lazySchema(() => z.string().nullable().optional());

/** PATCH base + "/settings": the whole form, or only the payment QR label. */
export const invoiceSettingsPatchRequestSchema = lazySchema(() => z.looseObject({
  invoice: z.record(z.string(), z.unknown()).optional(),
  billNumberScheme: textOrNull,
  billNumberCustomFormat: textOrNull,
  billNumberScope: textOrNull,
  continuousReset: textOrNull,
  printers: z.record(z.string(), z.unknown()).nullable().optional(),
  defaultUpiQrLabel: z.string().max(UPI_QR_LABEL_MAX).optional(),
  defaultInvoiceBillingView: textOrNull,
  billCashierCode: z.string().optional(),
  invoiceAdminPolicy: z.record(z.string(), z.unknown()).nullable().optional(),
}));
export type InvoiceSettingsPatchRequest = z.infer<typeof invoiceSettingsPatchRequestSchema>;

export const invoiceSettingsAnswerSchema = lazySchema(() => z.looseObject({ settings: z.record(z.string(), z.unknown()) }));

export const counterSetRequestSchema = lazySchema(() => z.object({ nextNumber: z.number().int().min(1) }));
export const counterAnswerSchema = lazySchema(() => z.looseObject({ next: z.number().int(), previewNumber: z.string() }));
export type InvoiceCounter = z.infer<typeof counterAnswerSchema>;

// ---------------------------------------------------------------------------
// Checkout, wholesale columns, branch UPI

export const checkoutSettingsPatchRequestSchema = lazySchema(() => z.object({
  invoiceReviewBeforeSubmit: z.boolean(),
  counterInvoiceReviewBeforeSubmit: z.boolean(),
  requireCustomerPhone: z.boolean(),
  requireCustomerNameWhenPhone: z.boolean(),
  collectCustomerAddress: z.boolean(),
  requireCustomerAddress: z.boolean(),
  allowPerLineBillDiscount: z.boolean(),
  allowBlankManualItemName: z.boolean(),
}));
export type CheckoutSettingsPatchRequest = z.infer<typeof checkoutSettingsPatchRequestSchema>;

export const WHOLESALE_COLUMN_SOURCE_IDS = [
  "description",
  "partNumber",
  "accession",
  "hsn",
  "qty",
  "unit",
  "mrp",
  "rate",
  "amount",
  "manual",
] as const;

export const wholesaleColumnsPatchRequestSchema = lazySchema(() => z.object({
  columns: z.array(
    z.object({
      id: z.string().trim().min(1),
      label: z.string(),
      source: z.enum(WHOLESALE_COLUMN_SOURCE_IDS),
      enabled: z.boolean().optional(),
    }),
  ),
  showPartNumberColumn: z.boolean(),
  // The office's wholesale settings page sends the rest of the record with the columns.
  paperSize: z.enum(["A4", "A4_HALF"]).optional(),
  partNumberDisplay: z.enum(["partNumber", "accession", "none"]).optional(),
  partNumberColumnLabel: z.string().max(60).optional(),
  showMrpColumn: z.boolean().optional(),
}));
export type WholesaleColumnsPatchRequest = z.infer<typeof wholesaleColumnsPatchRequestSchema>;

export const branchUpiPatchRequestSchema = lazySchema(() => z.union([
  z.object({ defaultUpiVpa: z.string().regex(UPI_VPA_PATTERN).nullable() }),
  z.object({ defaultShowUpiQrOnInvoice: z.boolean() }),
]));
export type BranchUpiPatchRequest = z.infer<typeof branchUpiPatchRequestSchema>;

/** A branch as the settings page lists it: its head, UPI id and QR switch with it. */
export const settingsBranchSchema = lazySchema(() => z.looseObject({
  id: z.string(),
  code: z.string(),
  name: z.string().optional(),
  isDefault: z.boolean(),
  headStaffId: z.string().nullable().optional(),
  defaultUpiVpa: z.string().nullable().optional(),
  defaultShowUpiQrOnInvoice: z.boolean().optional(),
}));
export type SettingsBranch = z.infer<typeof settingsBranchSchema>;
export const settingsBranchListAnswerSchema = lazySchema(() => z.looseObject({ branches: z.array(settingsBranchSchema) }));

// ---------------------------------------------------------------------------
// Staff UPI accounts

export const staffUpiAccountSchema = lazySchema(() => z.looseObject({
  id: z.string(),
  staffId: z.string(),
  branchId: z.string().nullable(),
  upiVpa: z.string(),
  label: z.string().nullable(),
  isDefault: z.boolean(),
}));
export type StaffUpiAccount = z.infer<typeof staffUpiAccountSchema>;
export const staffUpiListAnswerSchema = lazySchema(() => z.array(staffUpiAccountSchema));

/**
 * The UPI account a bill's payment QR uses (`resolve=1`): the account asked
 * for by `staffUpiId`, else the staff member's default; `source` "STAFF" when
 * it is a staff account, with every account the staff member may use.
 */
export const staffUpiResolvedSchema = lazySchema(() => z.looseObject({
  vpa: z.string().nullable(),
  payeeName: z.string().nullable(),
  upiQrLabel: z.string().nullable(),
  source: z.string(),
  options: z.array(staffUpiAccountSchema),
  defaultShowUpiQrOnInvoice: z.boolean(),
}));
export type StaffUpiResolved = z.infer<typeof staffUpiResolvedSchema>;

/** Adds an account, or with `id` makes that account the default. */
export const staffUpiSaveRequestSchema = lazySchema(() => z.object({
  id: z.string().min(1).optional(),
  staffId: z.string().min(1),
  branchId: z.string().min(1).nullable(),
  upiVpa: z.string().regex(UPI_VPA_PATTERN),
  label: z.string().max(STAFF_UPI_LABEL_MAX).nullable(),
  isDefault: z.boolean(),
}));
export type StaffUpiSaveRequest = z.infer<typeof staffUpiSaveRequestSchema>;

export const staffUpiDeleteRequestSchema = lazySchema(() => z.object({ id: z.string().min(1), staffId: z.string().min(1) }));
export type StaffUpiDeleteRequest = z.infer<typeof staffUpiDeleteRequestSchema>;

// ---------------------------------------------------------------------------
// Messaging integration

export const whatsappConfigSchema = lazySchema(() => z.looseObject({
  configured: z.boolean(),
  enabled: z.boolean(),
  templateName: z.string().nullable(),
  displaySenderLabel: z.string().nullable(),
  usage: z.looseObject({ used: z.number(), quota: z.number().nullable() }),
  autoSendInvoices: z.boolean(),
}));
export type WhatsAppConfig = z.infer<typeof whatsappConfigSchema>;

export const whatsappConfigPatchRequestSchema = lazySchema(() => z.object({ autoSendInvoices: z.boolean() }));

// ---------------------------------------------------------------------------
// Card machine: the connection test, pushing an amount, and polling its outcome

export const paymentTerminalTestAnswerSchema = lazySchema(() => z.looseObject({ message: z.string() }));

/** Whole paise as decimal digits, above 0. */
export const paymentTerminalRequestSchema = lazySchema(() => z.object({ amountPaise: z.string().regex(/^[1-9][0-9]{0,14}$/) }));
export type PaymentTerminalRequest = z.infer<typeof paymentTerminalRequestSchema>;

export const paymentTerminalRequestAnswerSchema = lazySchema(() => z.looseObject({
  displayHint: z.string(),
  externalId: z.string().min(1),
  txnDate: z.string(),
  merchantTxnId: z.string(),
  provider: z.string(),
}));
export type PaymentTerminalRequestAnswer = z.infer<typeof paymentTerminalRequestAnswerSchema>;

export const paymentTerminalStatusRequestSchema = lazySchema(() => z.object({
  externalId: z.string().min(1),
  txnDate: z.string(),
  merchantTxnId: z.string(),
}));
export type PaymentTerminalStatusRequest = z.infer<typeof paymentTerminalStatusRequestSchema>;

export const paymentTerminalStatusAnswerSchema = lazySchema(() => z.looseObject({
  status: z.string(),
  paymentMethod: z.string().nullable().optional(),
  reference: z.string().nullable().optional(),
  message: z.string().nullable().optional(),
}));
export type PaymentTerminalStatusAnswer = z.infer<typeof paymentTerminalStatusAnswerSchema>;
