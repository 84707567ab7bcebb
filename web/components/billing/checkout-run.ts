// The save of a checked bill: the card machine when the bill needs it, then
// one post (or, for a saved bill, one patch) of the payload under the bill's
// client id, the TCS question and its confirmed re-post, and the saved
// document and kitchen ticket of the answer. A success renews the client id
// for the next bill; anything else keeps it, so a retry is the same sale.
// Errors of the post are thrown for the caller's "Failed to save invoice".
import { apiFetch } from "@/lib/api/api-client";
import { type KotTicket, type SavedSale, kitchenTicketOf, savedSaleOf } from "@/lib/billing/checkout-answer";
import type { CheckoutFacts } from "@/lib/billing/checkout-checks";
import { CHECKOUT_TEXTS, withErrorText } from "@/lib/billing/checkout-checks";
import { newSaleClientId } from "@/lib/billing/random-ids";
import { buildSalePayload, type SaleCreatePayload, type SalePayloadInput, tcsConfirmationOf, tcsConfirmText } from "@/lib/billing/sale-payload";
import { billNeedsTerminal, terminalAmountPaise } from "@/lib/billing/terminal-collection";
import { API_HEADERS } from "@/lib/contract/server-contract";
import type { CashTender, InvoiceDoc } from "@/lib/invoices/invoice-doc";
import { exchangeOverlayOfDoc } from "@/lib/invoices/bill-invoice-doc";
import { savedBillDoc } from "@/lib/invoices/saved-bill-doc";
import { invoiceApiBase } from "@/lib/settings/settings-contract";

import type { BillTerminal } from "./use-bill-terminal";

/** The bill at the moment of the press, as the editor sees it. */
export interface CheckoutSnapshot {
  orgId: string | null;
  facts: CheckoutFacts;
  payload: Omit<SalePayloadInput, "clientId" | "terminal" | "confirmTcs">;
  liveDoc: InvoiceDoc;
  walletUsed: boolean;
  cashTender: CashTender | null;
  customerId: string | null;
}

export interface SaveBillInput {
  snapshot: CheckoutSnapshot;
  kind: "TAX" | "RETAIL";
  editId: string | null;
  clientId: { current: string };
  terminal: Pick<BillTerminal, "ready" | "collectOnTerminal">;
  confirm: (text: string) => boolean;
  post?: (path: string, init: RequestInit) => Promise<unknown>;
}

export type SaveBillResult =
  | { kind: "refused"; message: string }
  | { kind: "declined" }
  | { kind: "saved"; sale: SavedSale; doc: InvoiceDoc; kot: KotTicket | null };

/** The post of a new bill (with its key) or the patch of a saved one (without). */
export function sendSale(
  kind: "TAX" | "RETAIL",
  editId: string | null,
  payload: SaleCreatePayload,
  post: (path: string, init: RequestInit) => Promise<unknown> = (path, init) => apiFetch(path, init),
): Promise<unknown> {
  const base = invoiceApiBase(kind);
  if (editId) return post(`${base}/${encodeURIComponent(editId)}`, { method: "PATCH", body: JSON.stringify(payload) });
  return post(base, {
    method: "POST",
    headers: { [API_HEADERS.idempotencyKey]: payload.idempotencyKey ?? payload.clientId ?? "" },
    body: JSON.stringify(payload),
  });
}

export async function saveCheckedBill(input: SaveBillInput): Promise<SaveBillResult> {
  const { snapshot, terminal: machine } = input;
  const { facts } = snapshot;
  let terminal: SalePayloadInput["terminal"] = null;
  const amountPaise = terminalAmountPaise(facts.amountDueRupees);
  if (billNeedsTerminal({ ready: machine.ready, split: facts.split !== null, method: facts.method, amountDuePaise: amountPaise })) {
    const outcome = await machine.collectOnTerminal(amountPaise, facts.method);
    if (!outcome.ok) return { kind: "refused", message: withErrorText(CHECKOUT_TEXTS.terminalFailed, outcome.notice.description ?? "") };
    terminal = outcome.fields;
  }

  const isNew = !input.editId;
  const clientId = isNew ? input.clientId.current : null;
  let confirmed = false;
  let answer: unknown;
  for (;;) {
    const payload = buildSalePayload({ ...snapshot.payload, lines: [...snapshot.payload.lines], clientId, terminal, confirmTcs: confirmed });
    const exchange = exchangeOverlayOfDoc(snapshot.liveDoc);
    if (exchange) payload.exchangeInvoiceOverlay = { ...exchange };
    answer = await sendSale(input.kind, input.editId, payload, input.post);
    const tcs = isNew && !confirmed ? tcsConfirmationOf(answer) : null;
    if (!tcs) break;
    if (!input.confirm(tcsConfirmText(tcs))) return { kind: "declined" };
    confirmed = true;
  }
  const sale = savedSaleOf(answer) ?? {};
  if (isNew) input.clientId.current = newSaleClientId();
  return {
    kind: "saved",
    sale,
    doc: savedBillDoc(snapshot.liveDoc, sale, { walletUsed: snapshot.walletUsed }),
    kot: kitchenTicketOf(sale),
  };
}
