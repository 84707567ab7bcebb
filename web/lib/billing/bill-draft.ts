// The bill in progress kept in the tab's session storage, so that a reload
// or a stray click away does not lose it. Only a non-empty cart is kept, for
// 30 minutes; an edit of a saved bill never is (the saved bill is the truth).
// A payment already taken on the card machine is kept with the draft even when
// the cart was emptied: that money must not be forgotten by a reload.
import { BILL_EDITOR_STORAGE_KEYS } from "@/lib/billing/bill-editor";
import { type CartLine, normalizeCartLines } from "@/lib/billing/cart";
import { amountOf, parseStoredRecord, textOf } from "@/lib/billing/loose-records";
import { type TerminalCollectionMemory, terminalMemoryFrom } from "@/lib/billing/terminal-collection";
import type { ManualDiscountMode } from "@/lib/money/sale-pricing";

export const BILL_DRAFT_TEXTS = {
  restored: "Draft restored — continue billing where you left off",
} as const;

export const BILL_DRAFT_LIFETIME_MS = 30 * 60_000;
/** A draft is written this long after the last change, not on every key. */
export const BILL_DRAFT_SAVE_DELAY_MS = 300;

/** What a draft holds of the bill. */
export interface BillDraftFields {
  customerName: string;
  customerPhone: string;
  customerGstin: string;
  selectedCustomerId: string | null;
  salesBoyName: string;
  cart: CartLine[];
  discountMode: ManualDiscountMode;
  discountRupees: number;
  discountPercent: number;
  taxRatePercent: number;
  paymentMethod: string;
  paidRupees: number;
  cashReceivedRupees: number;
  selectedOfferId: string | null;
  offerSelectionSettled: boolean;
  /** What the bill remembers of its card-machine payment. */
  terminal: TerminalCollectionMemory;
}

export interface BillDraft extends BillDraftFields {
  /** Milliseconds since the epoch. */
  savedAt: number;
}

export function billDraftKey(orgId: string): string {
  return `${BILL_EDITOR_STORAGE_KEYS.draftPrefix}${orgId}`;
}

/** The stored text of a draft, or null when there is nothing worth keeping (an empty cart). */
export function billDraftText(fields: BillDraftFields, now: number): string | null {
  if (fields.cart.length === 0 && !fields.terminal.completed) return null;
  const draft: BillDraft = { ...fields, savedAt: now };
  return JSON.stringify(draft);
}

/** The stored draft when it is readable and younger than 30 minutes; null otherwise. */
export function parseBillDraft(stored: string | null, now: number): BillDraft | null {
  const record = parseStoredRecord(stored);
  if (!record) return null;
  const savedAt = typeof record.savedAt === "number" ? record.savedAt : Number.NaN;
  if (!Number.isFinite(savedAt) || savedAt > now || now - savedAt >= BILL_DRAFT_LIFETIME_MS) return null;
  const rawLines = Array.isArray(record.cart) ? record.cart : [];
  // A line without an id could not be stepped or removed; such a draft line is dropped.
  const cart = normalizeCartLines(rawLines).filter((line) => typeof line.id === "string" && line.id !== "") as unknown as CartLine[];
  const terminal = terminalMemoryFrom(record.terminal);
  if (cart.length === 0 && !terminal.completed) return null;
  return {
    customerName: textOf(record.customerName),
    customerPhone: textOf(record.customerPhone),
    customerGstin: textOf(record.customerGstin),
    selectedCustomerId: textOf(record.selectedCustomerId) || null,
    salesBoyName: textOf(record.salesBoyName),
    cart,
    discountMode: record.discountMode === "percent" ? "percent" : "rupees",
    discountRupees: amountOf(record.discountRupees),
    discountPercent: amountOf(record.discountPercent),
    taxRatePercent: amountOf(record.taxRatePercent),
    paymentMethod: textOf(record.paymentMethod) || "CASH",
    paidRupees: amountOf(record.paidRupees),
    cashReceivedRupees: amountOf(record.cashReceivedRupees),
    selectedOfferId: textOf(record.selectedOfferId) || null,
    offerSelectionSettled: record.offerSelectionSettled === true,
    terminal,
    savedAt,
  };
}
