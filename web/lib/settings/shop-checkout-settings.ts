// The checkout rules of the bill screens (shop.checkout) and the owner's
// controls over saved invoices (shop.invoiceAdminPolicy), read from whatever
// shape they arrive in: the organisation settings, the shop object, or the
// checkout settings endpoint's bare answer.

export interface CheckoutSettings {
  holdBillMaxMinutes: number;
  invoiceReviewBeforeSubmit: boolean;
  counterInvoiceReviewBeforeSubmit: boolean;
  requireCustomerPhone: boolean;
  requireCustomerNameWhenPhone: boolean;
  collectCustomerAddress: boolean;
  requireCustomerAddress: boolean;
  allowPerLineBillDiscount: boolean;
  allowBlankManualItemName: boolean;
}

type CheckoutFlag = Exclude<keyof CheckoutSettings, "holdBillMaxMinutes">;

export const DEFAULT_CHECKOUT_SETTINGS: Readonly<CheckoutSettings> = Object.freeze({
  holdBillMaxMinutes: 30,
  invoiceReviewBeforeSubmit: true,
  counterInvoiceReviewBeforeSubmit: true,
  requireCustomerPhone: false,
  requireCustomerNameWhenPhone: false,
  collectCustomerAddress: false,
  requireCustomerAddress: false,
  allowPerLineBillDiscount: false,
  allowBlankManualItemName: false,
});

const CHECKOUT_FLAGS: readonly CheckoutFlag[] = [
  "invoiceReviewBeforeSubmit",
  "counterInvoiceReviewBeforeSubmit",
  "requireCustomerPhone",
  "requireCustomerNameWhenPhone",
  "collectCustomerAddress",
  "requireCustomerAddress",
  "allowPerLineBillDiscount",
  "allowBlankManualItemName",
];

const CHECKOUT_FIELDS: readonly (keyof CheckoutSettings)[] = ["holdBillMaxMinutes", ...CHECKOUT_FLAGS];

const HOLD_MINUTES_MIN = 1;
const HOLD_MINUTES_MAX = 1440;

const CHECKOUT_TEXTS = {
  phoneRequired: "Phone number is required before you can save this bill.",
  nameRequiredWithPhone: "Customer name is required when a mobile number is on the bill.",
  addressRequired: "Billing address is required.",
  addressCollected: "Billing address is collected on this bill.",
  hoursSuffix: "h",
  minutesSuffix: " min",
} as const;

/** The bill screens always offer the live preview; the settings only decide whether it opens before saving. */
export const LIVE_PREVIEW_AVAILABLE = true;

// The stub server compiles this module on its own, so it keeps its imports to none.
function recordOf(value: unknown): Record<string, unknown> | null {
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
}

/** Whole minutes in 1..1440; anything that is not a number gives the default 30. */
export function clampHoldBillMinutes(value: unknown): number {
  if (typeof value !== "number" || !Number.isFinite(value)) return DEFAULT_CHECKOUT_SETTINGS.holdBillMaxMinutes;
  return Math.min(HOLD_MINUTES_MAX, Math.max(HOLD_MINUTES_MIN, Math.round(value)));
}

/** Only the fields of the right type, with the hold time clamped. */
export function normalizeCheckoutPartial(value: unknown): Partial<CheckoutSettings> {
  const record = recordOf(value);
  const partial: Partial<CheckoutSettings> = {};
  if (!record) return partial;
  if (typeof record.holdBillMaxMinutes === "number") partial.holdBillMaxMinutes = clampHoldBillMinutes(record.holdBillMaxMinutes);
  for (const flag of CHECKOUT_FLAGS) {
    const stored = record[flag];
    if (typeof stored === "boolean") partial[flag] = stored;
  }
  return partial;
}

/** Where the checkout object sits in what was given: itself (a bare answer), under checkout, or under shop.checkout. */
function checkoutObjectOf(value: unknown): unknown {
  const record = recordOf(value);
  if (!record) return null;
  if (!("checkout" in record) && CHECKOUT_FIELDS.some((field) => field in record)) return record;
  if (recordOf(record.checkout)) return record.checkout;
  return recordOf(record.shop)?.checkout;
}

export function checkoutSettingsOf(value: unknown): CheckoutSettings {
  const checkout = { ...DEFAULT_CHECKOUT_SETTINGS, ...normalizeCheckoutPartial(checkoutObjectOf(value)) };
  checkout.holdBillMaxMinutes = clampHoldBillMinutes(checkout.holdBillMaxMinutes);
  return checkout;
}

/** "2h", "1.5h" from an hour up, else "45 min"; the minutes are clamped as the hold time is. */
export function formatHoldMinutes(minutes: unknown): string {
  const clamped = clampHoldBillMinutes(minutes);
  if (clamped < 60) return `${clamped}${CHECKOUT_TEXTS.minutesSuffix}`;
  const hours = clamped / 60;
  const text = Number.isInteger(hours) ? String(hours) : hours.toFixed(1);
  return `${text}${CHECKOUT_TEXTS.hoursSuffix}`;
}

/** What the customer details must hold before the bill saves, as one line; null when nothing is asked. */
export function checkoutRequirementsText(checkout: Partial<CheckoutSettings> | null | undefined): string | null {
  const notices: string[] = [];
  if (checkout?.requireCustomerPhone) notices.push(CHECKOUT_TEXTS.phoneRequired);
  if (checkout?.requireCustomerNameWhenPhone) notices.push(CHECKOUT_TEXTS.nameRequiredWithPhone);
  if (checkout?.collectCustomerAddress) {
    notices.push(checkout.requireCustomerAddress ? CHECKOUT_TEXTS.addressRequired : CHECKOUT_TEXTS.addressCollected);
  }
  return notices.length > 0 ? notices.join(" ") : null;
}

export function fullInvoiceLivePreview(checkout: CheckoutSettings): boolean {
  return checkout.invoiceReviewBeforeSubmit;
}

export function counterLivePreview(checkout: CheckoutSettings): boolean {
  return checkout.counterInvoiceReviewBeforeSubmit;
}

// ---------------------------------------------------------------------------
// Invoice admin policy

/** Days back a saved invoice may be edited, or "all". */
export type InvoiceEditWindow = 30 | 45 | "all";

export interface InvoiceAdminPolicy {
  allowEdit: boolean;
  editWindow: InvoiceEditWindow;
  allowCustomDateAndSequence: boolean;
}

export const DEFAULT_INVOICE_ADMIN_POLICY: Readonly<InvoiceAdminPolicy> = Object.freeze({
  allowEdit: false,
  editWindow: 30,
  allowCustomDateAndSequence: false,
});

export function normalizeInvoiceEditWindow(value: unknown): InvoiceEditWindow {
  if (value === 45) return 45;
  if (value === "all" || value === "ALL") return "all";
  return DEFAULT_INVOICE_ADMIN_POLICY.editWindow;
}

/** Only the fields that are stored, with the edit window normalised. */
export function normalizeInvoiceAdminPolicyPartial(value: unknown): Partial<InvoiceAdminPolicy> {
  const record = recordOf(value);
  const partial: Partial<InvoiceAdminPolicy> = {};
  if (!record) return partial;
  if (typeof record.allowEdit === "boolean") partial.allowEdit = record.allowEdit;
  if (record.editWindow !== undefined) partial.editWindow = normalizeInvoiceEditWindow(record.editWindow);
  if (typeof record.allowCustomDateAndSequence === "boolean") {
    partial.allowCustomDateAndSequence = record.allowCustomDateAndSequence;
  }
  return partial;
}

export function invoiceAdminPolicyOf(orgSettings: unknown): InvoiceAdminPolicy {
  const stored = recordOf(recordOf(recordOf(orgSettings)?.shop)?.invoiceAdminPolicy);
  return {
    allowEdit: stored?.allowEdit === true,
    editWindow: normalizeInvoiceEditWindow(stored?.editWindow),
    allowCustomDateAndSequence: stored?.allowCustomDateAndSequence === true,
  };
}
