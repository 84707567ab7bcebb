// Small decisions of the pay area: when quick pay asks for the cash first,
// which staff UPI account a bill is paid to, and how a split follows the
// amount due when the bill changes under it.
import { halfOfDue } from "@/lib/billing/bill-pricing";
import type { BillingView } from "@/lib/billing/bill-editor";
import type { CheckoutVerdict } from "@/lib/billing/checkout-checks";
import { roundToPaise } from "@/lib/money/money";
import type { SplitPayment } from "@/lib/money/sale-pricing";

export const CHECKOUT_PAY_TEXTS = {
  cashDialogTitle: "Cash payment",
  cashDialogDue: (due: string) => `Amount due ${due}`,
  completeCashSale: "Take cash & print",
  completeCashSaleNoPrint: "Take cash & save",
  upiAccount: "UPI account",
} as const;

/**
 * Whether the cash dialog closes at the press that completes the sale: at the
 * counter, when the checks let the sale go ahead, now or by itself once the
 * offers being checked answer, so that the scan field has the cursor before
 * the next scan's first key. Any other refusal keeps it open with its reason.
 */
export function cashDialogClosesAtPress(verdict: CheckoutVerdict, view: BillingView): boolean {
  if (view !== "counter") return false;
  return verdict.kind === "proceed" || (verdict.kind === "refuse" && verdict.waitsForOffers === true);
}

/** Cash with printing at the counter counts the cash first when quick cash is off. */
export function quickPayAsksForCash(input: { method: string; print: boolean; view: BillingView; quickCash: boolean }): boolean {
  return input.method === "CASH" && input.print && input.view === "counter" && !input.quickCash;
}

/**
 * Save (with or without print) at the counter, cash, quick cash off and no
 * split: while the cash received does not cover the amount due, the cash
 * dialog opens to count it rather than a refusal about a field the cashier
 * may not be looking at.
 */
export function saveAsksForCash(input: {
  method: string;
  view: BillingView;
  quickCash: boolean;
  split: boolean;
  cashReceivedRupees: number;
  dueRupees: number;
}): boolean {
  if (input.method !== "CASH" || input.view !== "counter" || input.quickCash || input.split || input.dueRupees <= 0) return false;
  return !(roundToPaise(input.cashReceivedRupees) >= roundToPaise(input.dueRupees));
}

/** The parts of the resolved UPI answer the pay area reads. */
export interface ResolvedUpiAccount {
  vpa?: string | null;
  source?: string;
  options?: readonly { id: string; upiVpa: string }[];
}

/**
 * The staff UPI account the bill is paid to, for `checkoutStaffUpiId`: only
 * when the account comes from staff; the one asked for when the answer kept
 * it, else the answer's own account (the staff member's default).
 */
export function chosenStaffUpiAccountId(answer: ResolvedUpiAccount | null, askedId: string | null): string | null {
  if (!answer || answer.source !== "STAFF" || !answer.vpa) return null;
  const options = answer.options ?? [];
  const asked = askedId ? options.find((option) => option.id === askedId && option.upiVpa === answer.vpa) : undefined;
  if (asked) return asked.id;
  return options.find((option) => option.upiVpa === answer.vpa)?.id ?? null;
}

export interface SplitParts {
  cash: string;
  upi: string;
}

function amountOf(text: string): number {
  const value = Number(text);
  return text.trim() !== "" && Number.isFinite(value) ? value : 0;
}

/** Both parts at half of the amount due, as the split starts. */
export function halvedSplit(dueRupees: number): SplitParts {
  const half = halfOfDue(dueRupees).toFixed(2);
  return { cash: half, upi: half };
}

/**
 * The split after the amount due changed (a discount, a line, an offer): parts
 * still at the halves they started with are halved again; otherwise the cash
 * part stays (never above the due) and the UPI part takes the rest.
 */
export function splitFollowingDue(split: SplitParts, previousDueRupees: number, dueRupees: number): SplitParts {
  if (roundToPaise(previousDueRupees) === roundToPaise(dueRupees)) return split;
  const untouched = halvedSplit(previousDueRupees);
  if (split.cash === untouched.cash && split.upi === untouched.upi) return halvedSplit(dueRupees);
  const due = Math.max(0, roundToPaise(dueRupees));
  const cash = Math.min(Math.max(0, roundToPaise(amountOf(split.cash))), due);
  return { cash: cash.toFixed(2), upi: roundToPaise(due - cash).toFixed(2) };
}

/**
 * The split after the cashier typed one part: the typed text stays as typed
 * and the other part is what is left of the amount due (never below 0), so
 * the two always add up to the bill while either is being typed.
 */
export function splitWithPartTyped(part: keyof SplitParts, text: string, dueRupees: number): SplitParts {
  const due = Math.max(0, roundToPaise(dueRupees));
  const typed = Math.min(Math.max(0, roundToPaise(amountOf(text))), due);
  const rest = roundToPaise(due - typed).toFixed(2);
  return part === "cash" ? { cash: text, upi: rest } : { cash: rest, upi: text };
}

/**
 * The split as the bill records it, cash part first: only for a cash or UPI
 * bill with the split on. The bill's document reads it for its payment row
 * and its QR, which asks for the UPI part alone.
 */
export function splitPaymentsOf(split: SplitParts | null, method: string): SplitPayment[] | undefined {
  if (!split || (method !== "CASH" && method !== "UPI")) return undefined;
  return [
    { method: "CASH", amountRupees: roundToPaise(amountOf(split.cash)) },
    { method: "UPI", amountRupees: roundToPaise(amountOf(split.upi)) },
  ];
}
