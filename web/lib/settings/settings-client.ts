// The calls through which the invoice settings page saves the shop's
// settings, and the bodies they send. Every answer that carries the
// organisation settings replaces the session's copy, in the redacted form the
// session keeps; ids placed in paths are URL-encoded.
import { apiFetch } from "@/lib/api/api-client";
import { useAuthStore } from "@/lib/session/auth-store";
import { checkoutSettingsOf, type CheckoutSettings, type InvoiceAdminPolicy } from "@/lib/settings/shop-checkout-settings";
import {
  redactOrgSettingsSecrets,
  storedBillNumbering,
  type BillingView,
  type BillNumberingSelection,
  type BillNumberScope,
  type InvoiceSettings,
  type WholesaleInvoiceColumn,
} from "@/lib/settings/shop-settings";
import { assertValidUpiVpa } from "@/lib/money/upi";
import {
  paymentTerminalSaveBody,
  type PaymentTerminalConfig,
  type RedactedPaymentTerminalConfig,
  type TypedPaymentTerminalSecrets,
} from "@/lib/settings/payment-terminal-config";

import {
  branchPath,
  counterAnswerSchema,
  invoiceApiBase,
  invoiceSettingsAnswerSchema,
  paymentTerminalRequestAnswerSchema,
  paymentTerminalStatusAnswerSchema,
  paymentTerminalTestAnswerSchema,
  SETTINGS_PATHS,
  settingsBranchListAnswerSchema,
  STAFF_UPI_LABEL_MAX,
  staffUpiListAnswerSchema,
  UPI_QR_LABEL_MAX,
  whatsappConfigSchema,
  type CheckoutSettingsPatchRequest,
  type InvoiceCounter,
  type InvoiceSettingsPatchRequest,
  type PaymentTerminalRequestAnswer,
  type PaymentTerminalStatusAnswer,
  type PaymentTerminalStatusRequest,
  type SettingsBranch,
  type SettingsInvoiceKind,
  type StaffUpiAccount,
  type StaffUpiSaveRequest,
  type WhatsAppConfig,
  type WholesaleColumnsPatchRequest,
} from "./settings-contract";

export const SETTINGS_CLIENT_TEXTS = {
  defaultUpiQrLabel: "Pay via this",
  invalidNextNumber: "Enter a whole number of 1 or more",
} as const;

const ORGANIZATION_HEADER = "X-Organization-Id";

function jsonBody(method: string, body: unknown): RequestInit {
  return { method, body: JSON.stringify(body) };
}

// ---------------------------------------------------------------------------
// Invoice settings

/** What the settings form saves for one bill kind. */
export interface InvoiceSettingsSaveInput {
  /** The kind's invoice settings as edited. */
  invoice: InvoiceSettings;
  numbering: BillNumberingSelection;
  customFormat: string;
  scope: BillNumberScope;
  printers: Record<string, unknown>;
  upiQrLabel: string;
  billingView: BillingView;
  cashierCode: string;
  adminPolicy: InvoiceAdminPolicy;
}

export function upiQrLabelOf(label: string | null | undefined): string {
  return (label ?? "").trim().slice(0, UPI_QR_LABEL_MAX) || SETTINGS_CLIENT_TEXTS.defaultUpiQrLabel;
}

export function invoiceSettingsPatchBody(input: InvoiceSettingsSaveInput): InvoiceSettingsPatchRequest {
  const numbering = storedBillNumbering(input.numbering);
  const body: InvoiceSettingsPatchRequest = {
    invoice: { ...input.invoice },
    billNumberScheme: numbering.scheme,
    billNumberCustomFormat: input.customFormat.trim(),
    billNumberScope: input.scope,
    continuousReset: numbering.continuousReset,
    printers: input.printers,
    defaultUpiQrLabel: upiQrLabelOf(input.upiQrLabel),
    defaultInvoiceBillingView: input.billingView,
    invoiceAdminPolicy: { ...input.adminPolicy },
  };
  const cashierCode = input.cashierCode.trim();
  if (cashierCode !== "") body.billCashierCode = cashierCode;
  return body;
}

async function patchInvoiceSettings(kind: SettingsInvoiceKind, body: InvoiceSettingsPatchRequest): Promise<Record<string, unknown>> {
  const answer = invoiceSettingsAnswerSchema.parse(
    await apiFetch(`${invoiceApiBase(kind)}${SETTINGS_PATHS.settingsSuffix}`, jsonBody("PATCH", body)),
  );
  useAuthStore.getState().replaceActiveOrgSettings(answer.settings);
  return useAuthStore.getState().activeOrgSettings ?? redactOrgSettingsSecrets(answer.settings) ?? {};
}

/** Saves the kind's settings; answers the organisation settings the session now holds. */
export function saveInvoiceSettings(kind: SettingsInvoiceKind, input: InvoiceSettingsSaveInput): Promise<Record<string, unknown>> {
  return patchInvoiceSettings(kind, invoiceSettingsPatchBody(input));
}

export function saveUpiQrLabel(kind: SettingsInvoiceKind, label: string): Promise<Record<string, unknown>> {
  return patchInvoiceSettings(kind, { defaultUpiQrLabel: upiQrLabelOf(label) });
}

// ---------------------------------------------------------------------------
// Bill counter

export async function fetchInvoiceCounter(kind: SettingsInvoiceKind): Promise<InvoiceCounter> {
  return counterAnswerSchema.parse(await apiFetch(`${invoiceApiBase(kind)}${SETTINGS_PATHS.counterSuffix}`));
}

/** A whole number of 1 or more from what was typed, else null. */
export function parseNextNumber(value: unknown): number | null {
  const number = typeof value === "string" && value.trim() !== "" ? Number(value.trim()) : value;
  return typeof number === "number" && Number.isInteger(number) && number >= 1 ? number : null;
}

export async function setInvoiceCounter(kind: SettingsInvoiceKind, nextNumber: unknown): Promise<InvoiceCounter> {
  const parsed = parseNextNumber(nextNumber);
  if (parsed === null) throw new Error(SETTINGS_CLIENT_TEXTS.invalidNextNumber);
  const answer = await apiFetch(`${invoiceApiBase(kind)}${SETTINGS_PATHS.counterSuffix}`, jsonBody("POST", { nextNumber: parsed }));
  return counterAnswerSchema.parse(answer);
}

// ---------------------------------------------------------------------------
// Checkout settings

export async function fetchCheckoutSettings(): Promise<CheckoutSettings> {
  return checkoutSettingsOf(await apiFetch(SETTINGS_PATHS.checkoutSettings));
}

/** The eight switches; an address is required only while it is collected. */
export function checkoutSettingsPatchBody(checkout: CheckoutSettings): CheckoutSettingsPatchRequest {
  return {
    invoiceReviewBeforeSubmit: checkout.invoiceReviewBeforeSubmit,
    counterInvoiceReviewBeforeSubmit: checkout.counterInvoiceReviewBeforeSubmit,
    requireCustomerPhone: checkout.requireCustomerPhone,
    requireCustomerNameWhenPhone: checkout.requireCustomerNameWhenPhone,
    collectCustomerAddress: checkout.collectCustomerAddress,
    requireCustomerAddress: checkout.collectCustomerAddress && checkout.requireCustomerAddress,
    allowPerLineBillDiscount: checkout.allowPerLineBillDiscount,
    allowBlankManualItemName: checkout.allowBlankManualItemName,
  };
}

/** Saves the switches and merges the stored answer into the session's shop.checkout. */
export async function saveCheckoutSettings(checkout: CheckoutSettings): Promise<CheckoutSettings> {
  const stored = checkoutSettingsOf(await apiFetch(SETTINGS_PATHS.checkoutSettings, jsonBody("PATCH", checkoutSettingsPatchBody(checkout))));
  const session = useAuthStore.getState();
  const shop = session.activeOrgSettings?.shop;
  const current = typeof shop === "object" && shop !== null ? (shop as Record<string, unknown>).checkout : undefined;
  session.mergeActiveOrgShopSettings({ checkout: { ...(typeof current === "object" ? current : {}), ...stored } });
  return stored;
}

// ---------------------------------------------------------------------------
// Wholesale invoice columns

export function wholesaleColumnsPatchBody(columns: readonly WholesaleInvoiceColumn[]): WholesaleColumnsPatchRequest {
  return {
    columns: columns.map((entry) => ({ ...entry })),
    showPartNumberColumn: columns.some(
      (entry) => entry.enabled !== false && (entry.source === "partNumber" || entry.source === "accession"),
    ),
  };
}

export async function saveWholesaleInvoiceColumns(organizationId: string, columns: readonly WholesaleInvoiceColumn[]): Promise<void> {
  await apiFetch(SETTINGS_PATHS.wholesaleInvoiceSettings, {
    ...jsonBody("PATCH", wholesaleColumnsPatchBody(columns)),
    headers: { [ORGANIZATION_HEADER]: organizationId },
  });
}

// ---------------------------------------------------------------------------
// Branch UPI

/** The organisation's branches with each one's head, UPI id and QR switch. */
export async function fetchSettingsBranches(): Promise<SettingsBranch[]> {
  return settingsBranchListAnswerSchema.parse(await apiFetch(SETTINGS_PATHS.branches)).branches;
}

/** Sets the branch's default UPI id; a blank one clears it, anything else must be a valid id. */
export async function saveBranchUpi(branchId: string, upiVpa: string | null): Promise<void> {
  const vpa = upiVpa === null || upiVpa.trim() === "" ? null : assertValidUpiVpa(upiVpa);
  await apiFetch(branchPath(branchId), jsonBody("PATCH", { defaultUpiVpa: vpa }));
}

export async function saveBranchUpiQrFlag(branchId: string, show: boolean): Promise<void> {
  await apiFetch(branchPath(branchId), jsonBody("PATCH", { defaultShowUpiQrOnInvoice: show }));
}

// ---------------------------------------------------------------------------
// Staff UPI accounts

export async function fetchStaffUpiAccounts(staffId: string): Promise<StaffUpiAccount[]> {
  const answer = await apiFetch(`${SETTINGS_PATHS.staffUpi}?staffId=${encodeURIComponent(staffId)}`);
  return staffUpiListAnswerSchema.parse(answer);
}

export interface StaffUpiAddInput {
  staffId: string;
  /** The current branch for "This branch only", null for every branch. */
  branchId: string | null;
  upiVpa: string;
  label: string | null;
  /** The first account of the staff member becomes the default. */
  isFirst: boolean;
}

export function staffUpiAddBody(input: StaffUpiAddInput): StaffUpiSaveRequest {
  const label = (input.label ?? "").trim().slice(0, STAFF_UPI_LABEL_MAX);
  return {
    staffId: input.staffId,
    branchId: input.branchId,
    upiVpa: assertValidUpiVpa(input.upiVpa),
    label: label === "" ? null : label,
    isDefault: input.isFirst,
  };
}

export async function addStaffUpiAccount(input: StaffUpiAddInput): Promise<void> {
  await apiFetch(SETTINGS_PATHS.staffUpi, jsonBody("POST", staffUpiAddBody(input)));
}

export async function setDefaultStaffUpiAccount(account: StaffUpiAccount): Promise<void> {
  const body: StaffUpiSaveRequest = {
    id: account.id,
    staffId: account.staffId,
    branchId: account.branchId,
    upiVpa: account.upiVpa,
    label: account.label,
    isDefault: true,
  };
  await apiFetch(SETTINGS_PATHS.staffUpi, jsonBody("POST", body));
}

export async function removeStaffUpiAccount(account: Pick<StaffUpiAccount, "id" | "staffId">): Promise<void> {
  await apiFetch(SETTINGS_PATHS.staffUpi, jsonBody("DELETE", { id: account.id, staffId: account.staffId }));
}

// ---------------------------------------------------------------------------
// Messaging integration

export async function fetchWhatsAppConfig(): Promise<WhatsAppConfig> {
  return whatsappConfigSchema.parse(await apiFetch(SETTINGS_PATHS.whatsappConfig));
}

export async function saveWhatsAppAutoSend(autoSendInvoices: boolean): Promise<void> {
  await apiFetch(SETTINGS_PATHS.whatsappConfig, jsonBody("PATCH", { autoSendInvoices }));
}

// ---------------------------------------------------------------------------
// Card machine

/**
 * Saves only the kind's card-machine settings. Typed secrets travel in this
 * one request and are not kept; the answer, like every settings answer,
 * reaches the session redacted.
 */
export function savePaymentTerminalSettings(
  kind: SettingsInvoiceKind,
  config: PaymentTerminalConfig | RedactedPaymentTerminalConfig,
  typed: TypedPaymentTerminalSecrets,
): Promise<Record<string, unknown>> {
  return patchInvoiceSettings(kind, { invoice: { paymentTerminal: paymentTerminalSaveBody(config, typed) } });
}

/** Asks the server to reach the machine with the stored settings; answers the server's message. */
export async function testPaymentTerminal(): Promise<string> {
  return paymentTerminalTestAnswerSchema.parse(await apiFetch(SETTINGS_PATHS.paymentTerminalTest, { method: "POST" })).message;
}

export async function requestTerminalPayment(amountPaise: string): Promise<PaymentTerminalRequestAnswer> {
  const answer = await apiFetch(SETTINGS_PATHS.paymentTerminalRequest, jsonBody("POST", { amountPaise }));
  return paymentTerminalRequestAnswerSchema.parse(answer);
}

export async function fetchTerminalPaymentStatus(request: PaymentTerminalStatusRequest): Promise<PaymentTerminalStatusAnswer> {
  const body: PaymentTerminalStatusRequest = {
    externalId: request.externalId,
    txnDate: request.txnDate,
    merchantTxnId: request.merchantTxnId,
  };
  return paymentTerminalStatusAnswerSchema.parse(await apiFetch(SETTINGS_PATHS.paymentTerminalStatus, jsonBody("POST", body)));
}
