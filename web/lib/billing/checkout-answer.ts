// What checkout makes of the server's (or the local API's) answer to a saved
// bill: the saved sale, the cash tender that prints with it, the kitchen
// ticket, and the once-only refreshes of the screens that show sales. The
// saved bill's document is the invoices layer's (`saved-bill-doc`).
import { computeCashTender } from "@/lib/billing/bill-pricing";

export interface SavedSale {
  id?: string;
  billNumber?: string;
  createdAt?: string;
  totalPaise?: string | number;
  notes?: string | null;
  pricingJson?: unknown;
  items?: unknown;
  kotJson?: unknown;
  irn?: string;
  ackNo?: string;
  signedQr?: string;
  [field: string]: unknown;
}

function record(value: unknown): Record<string, unknown> | null {
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
}

function text(value: unknown): string | null {
  return typeof value === "string" && value.trim() !== "" ? value.trim() : null;
}

/** The saved sale in an answer: the answer itself, or its `sale`. */
export function savedSaleOf(answer: unknown): SavedSale | null {
  const body = record(answer);
  if (!body) return null;
  const nested = record(body.sale);
  return (nested ?? body) as SavedSale;
}

/** The cash tender printed with a cash bill (quick cash: exactly the amount due); none for other methods or a split. */
/** Cash counted at checkout (the bill document's cash tender). */
export interface CheckoutCashTender {
  receivedRupees: number;
  changeRupees: number;
  balanceDueRupees: number;
}

export function checkoutCashTender(input: { method: string; split: boolean; dueRupees: number; receivedRupees: number; quickCash: boolean }): CheckoutCashTender | null {
  if (input.method !== "CASH" || input.split) return null;
  const tender = computeCashTender(input.dueRupees, input.quickCash ? input.dueRupees : input.receivedRupees);
  return { receivedRupees: tender.receivedRupees, changeRupees: tender.changeRupees, balanceDueRupees: tender.balanceDueRupees };
}

// ---------------------------------------------------------------------------
// Kitchen ticket

export interface KotLine {
  name: string;
  qty: number;
  size: string | null;
  variantLabel: string | null;
  unit: string | null;
}

export interface KotTicket {
  ticketNo: string;
  billNumber: string | null;
  customerName: string | null;
  createdAt: string;
  lines: KotLine[];
}

/** The kitchen ticket of a saved sale, from its `kotJson` when that has a `lines` list; null otherwise. */
export function kitchenTicketOf(sale: SavedSale | null, now: Date = new Date()): KotTicket | null {
  const kot = record(sale?.kotJson);
  if (!kot || !Array.isArray(kot.lines)) return null;
  const lines: KotLine[] = [];
  for (const raw of kot.lines) {
    const line = record(raw);
    const name = text(line?.name);
    const qty = typeof line?.qty === "number" ? line.qty : Number(line?.qty);
    if (!line || !name || !(qty > 0)) continue;
    lines.push({ name, qty, size: text(line.size), variantLabel: text(line.variantLabel), unit: text(line.unit) });
  }
  const ticketNo = kot.ticketNo;
  return {
    ticketNo: typeof ticketNo === "number" || typeof ticketNo === "string" ? String(ticketNo) : "",
    billNumber: text(kot.billNumber) ?? text(sale?.billNumber),
    customerName: text(kot.customerName),
    createdAt: text(kot.createdAt) ?? now.toISOString(),
    lines,
  };
}

// ---------------------------------------------------------------------------
// Refreshes

/** Refreshes of one name are sent at most once within this window. */
export const CHECKOUT_REFRESH_WINDOW_MS = 400;

/**
 * Sends each named refresh at once unless the same one was sent within the
 * window: a save and its follow-ups (exchange link, TCS re-post) refresh each
 * screen once.
 */
export function createRefreshOnce(send: (name: string) => void, now: () => number = Date.now) {
  const lastSent = new Map<string, number>();
  return (names: readonly string[]): string[] => {
    const sent: string[] = [];
    const at = now();
    for (const name of new Set(names)) {
      const last = lastSent.get(name);
      if (last !== undefined && at - last < CHECKOUT_REFRESH_WINDOW_MS) continue;
      lastSent.set(name, at);
      send(name);
      sent.push(name);
    }
    return sent;
  };
}
