// The customer on a bill: who the bill resolves to, the checks the customer
// fields pass before a bill is held or saved, and the paths of the customer
// reads. Every text the cashier or the page supplies goes into a path or a
// query URL-encoded, so a phone like "98765&x=1" or a code with "/" asks for
// exactly what was typed and nothing else.
import type { BillingView } from "@/lib/billing/bill-editor";
import { textOf } from "@/lib/billing/loose-records";
import {
  indianLocalMobileDigits,
  validateCustomerName,
  validateGstin,
  validatePhone,
} from "@/lib/vocabulary/validation";

export const BILL_CUSTOMER_TEXTS = {
  walkInNotAllowed:
    "“Walk-in” is not allowed as a saved name. Leave the name blank for counter walk-in, or enter the customer’s real name.",
  nameWhenPhoneCounter: "Enter customer name when mobile is on the bill, or clear the phone for walk-in.",
  nameWhenPhoneFull: "Add customer name when mobile is on the bill, or clear the phone for walk-in.",
  membershipNeedsName: "Enter customer name to add membership on this bill.",
  membershipNeedsRealName: "Enter the member's full name on the bill. Walk-in is not allowed for membership.",
  customerGstin: "Customer GSTIN",
  billingAddress: "Billing address",
  suggestions: "Customer suggestions",
  linkedCustomer: (name: string) => `Linked: ${name}`,
  unlinkCustomer: "Unlink customer",
} as const;

export const CUSTOMER_PATHS = {
  customers: "/api/v1/shop/customers",
  lookup: "/api/v1/shop/customers/lookup",
  membershipProgram: "/api/v1/shop/engagement/membership/program",
  membershipPreview: "/api/v1/shop/engagement/membership/preview",
  giftCardLookup: "/api/v1/shop/engagement/gift-cards/lookup",
} as const;

export const CUSTOMER_SUGGESTION_LIMIT = 10;

/** A saved customer as the lookup and the suggestion list answer it. */
export interface BillCustomerRecord {
  id: string;
  name: string;
  phone: string | null;
  gstin: string | null;
  lastBillingAddress?: string | null;
}

const WALK_IN_NAME = /^walk[\s-]?in(\s+customer)?$/i;

/** "Walk in", "walk-in", "WALKIN Customer", ...: the counter's stand-in, not a name. */
export function isWalkInName(name: string | null | undefined): boolean {
  return WALK_IN_NAME.test((name ?? "").trim());
}

/** A name that can go on a membership: not blank and not a walk-in name. */
export function isRealCustomerName(name: string | null | undefined): boolean {
  const trimmed = (name ?? "").trim();
  return trimmed !== "" && !isWalkInName(trimmed);
}

/** The name a bill is saved with: the linked customer's, else the typed one, else none. */
export function resolvedBillCustomerName(linkedName: string | null | undefined, typedName: string): string | null {
  return (linkedName ?? "").trim() || typedName.trim() || null;
}

/** The phone a bill is saved with: the 10-digit local mobile when the text holds one, else the trimmed text, else none. */
export function resolvedBillCustomerPhone(typedPhone: string): string | null {
  return indianLocalMobileDigits(typedPhone) || typedPhone.trim() || null;
}

/** Membership needs someone to attach it to (a saved customer or a mobile) with a real name. */
export function customerQualifiesForMembership(input: {
  selectedCustomerId: string | null;
  phone: string;
  name: string | null;
}): boolean {
  const reachable = Boolean(input.selectedCustomerId) || indianLocalMobileDigits(input.phone) !== "";
  return reachable && isRealCustomerName(input.name);
}

export interface BillCustomerCheck {
  name: string;
  phone: string;
  gstin: string;
  view: BillingView;
  /** `resolvedBillCustomerName` of the bill. */
  resolvedName: string | null;
  membershipOnBill: boolean;
  /** The checkout setting `requireCustomerNameWhenPhone`. */
  requireNameWhenPhone: boolean;
}

/** The first thing wrong with the bill's customer fields, or null. Hold and checkout both ask. */
export function validateBillCustomer(check: BillCustomerCheck): string | null {
  const T = BILL_CUSTOMER_TEXTS;
  const name = (check.resolvedName ?? "").trim();
  if (isWalkInName(name) || isWalkInName(check.name)) return T.walkInNotAllowed;
  if (check.requireNameWhenPhone && indianLocalMobileDigits(check.phone) !== "" && name === "") {
    return check.view === "counter" ? T.nameWhenPhoneCounter : T.nameWhenPhoneFull;
  }
  if (check.membershipOnBill) {
    if (name === "") return T.membershipNeedsName;
    if (!isRealCustomerName(name)) return T.membershipNeedsRealName;
  }
  return validateCustomerName(check.name) ?? validatePhone(check.phone) ?? validateGstin(check.gstin);
}

function withQuery(path: string, params: Record<string, string>): string {
  return `${path}?${new URLSearchParams(params).toString()}`;
}

/** The suggestion query: the distinct non-blank parts (name, phone, search text) joined by a space. */
export function customerSuggestionQuery(parts: readonly string[]): string {
  const seen: string[] = [];
  for (const part of parts) {
    const text = part.trim();
    if (text !== "" && !seen.includes(text)) seen.push(text);
  }
  return seen.join(" ");
}

export function customerSuggestionsPath(query: string): string {
  return withQuery(CUSTOMER_PATHS.customers, { q: query, limit: String(CUSTOMER_SUGGESTION_LIMIT) });
}

export function customerLookupPath(phone: string): string {
  return withQuery(CUSTOMER_PATHS.lookup, { phone });
}

export function customerEngagementPath(customerId: string): string {
  return `${CUSTOMER_PATHS.customers}/${encodeURIComponent(customerId)}/engagement`;
}

export function membershipPreviewPath(customerId: string, items: readonly unknown[]): string {
  return withQuery(CUSTOMER_PATHS.membershipPreview, { customerId, items: JSON.stringify(items) });
}

export function giftCardLookupPath(code: string): string {
  return withQuery(CUSTOMER_PATHS.giftCardLookup, { code });
}

/** A customer record from an answer, or null when it carries no id. */
export function toBillCustomerRecord(value: unknown): BillCustomerRecord | null {
  if (typeof value !== "object" || value === null) return null;
  const record = value as Record<string, unknown>;
  const id = textOf(record.id);
  if (id === "") return null;
  return {
    id,
    name: textOf(record.name),
    phone: textOf(record.phone) || null,
    gstin: textOf(record.gstin) || null,
    lastBillingAddress: textOf(record.lastBillingAddress).trim() || null,
  };
}
