"use client";
// Checkout on the bill editor: the checks, the card machine, one post per
// bill (the bill's client id is its idempotency key, kept through failures and
// renewed after a success), the TCS question, the answer's follow-ups
// (refreshes, saved document, reset, kitchen ticket, exchange link) and the
// notice. The editor hands in a snapshot of the bill at the press; this hook
// holds no bill state of its own besides the running flag.
import { useQueryClient } from "@tanstack/react-query";
import { useCallback, useRef, useState, type MutableRefObject } from "react";

import { apiFetch } from "@/lib/api/api-client";
import { queryKeys } from "@/lib/api/query-keys";
import { type KotTicket, type SavedSale, createRefreshOnce, kitchenTicketOf, savedBillDoc, savedSaleOf } from "@/lib/billing/checkout-answer";
import { CHECKOUT_TEXTS, type CheckoutFacts, checkoutVerdict, withErrorText } from "@/lib/billing/checkout-checks";
import { newSaleClientId } from "@/lib/billing/random-ids";
import { buildSalePayload, exchangeLinkBody, type SalePayloadInput, tcsConfirmationOf, tcsConfirmText } from "@/lib/billing/sale-payload";
import { billNeedsTerminal, terminalAmountPaise } from "@/lib/billing/terminal-collection";
import { API_HEADERS } from "@/lib/contract/server-contract";
import type { CashTender, InvoiceDoc } from "@/lib/invoices/invoice-doc";
import { invoiceApiBase } from "@/lib/settings/settings-contract";
import { indianLocalMobileDigits } from "@/lib/vocabulary/validation";

import type { BillTerminal } from "./use-bill-terminal";

const RETURNS_PATH = "/api/v1/shop/returns";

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

export interface SavedOptions {
  print: boolean;
  kot: KotTicket | null;
}

export interface CheckoutOptions {
  kind: "TAX" | "RETAIL";
  /** The saved bill being changed, whose save is a PATCH without a key. */
  editId: string | null;
  view: "counter" | "full";
  clientId: MutableRefObject<string>;
  terminal: BillTerminal;
  snapshot: () => CheckoutSnapshot;
  /** The editor's reset after a save. */
  reset: () => void;
  setMessage: (message: string | null) => void;
  showNotice: (title: string, detail?: string | null) => void;
  openOfferChooser: (suggestedOfferId: string | null) => void;
  onSaved?: (sale: SavedSale, doc: InvoiceDoc, cashTender: CashTender | null, options: SavedOptions) => void;
  onCounterSaved?: (sale: SavedSale, doc: InvoiceDoc, options: { print: boolean }) => void;
  /** Prints a kitchen ticket on the next frame. */
  printKitchenTicket?: (ticket: KotTicket) => void;
  /** The TCS question; the browser's confirm dialog unless a test supplies another. */
  confirm?: (text: string) => boolean;
}

export interface Checkout {
  checkoutBill: (printAfterSave?: boolean) => Promise<void>;
  /** The offer choice was settled after checkout asked for it: checkout runs again with the remembered print flag. */
  offerChoiceSettled: () => void;
  saving: boolean;
}

export function useCheckout(options: CheckoutOptions): Checkout {
  const queryClient = useQueryClient();
  const latest = useRef(options);
  latest.current = options;
  const running = useRef(false);
  const [saving, setSaving] = useState(false);
  const pendingOfferPrint = useRef<boolean | null>(null);
  const refreshOrg = useRef<string | null>(null);
  const refresh = useRef(
    createRefreshOnce((key) => {
      const orgId = refreshOrg.current;
      if (!orgId) return;
      const [name, extra] = key.split("\u0000");
      const shop = queryKeys.modules.shop;
      const keyOf: Record<string, readonly unknown[]> = {
        invoices: shop.invoices(orgId),
        sales: shop.sales(orgId),
        dashboard: shop.dashboard(orgId),
        inventory: shop.inventory(orgId),
        customerRegistry: shop.customerRegistry(orgId),
        notifications: queryKeys.notificationsUnread(orgId),
        counter: shop.invoiceCounter(orgId),
        returns: shop.returns(orgId),
        engagement: shop.engagement(orgId),
        customerByPhone: shop.customerByPhone(orgId, extra ?? ""),
      };
      const queryKey = keyOf[name ?? ""];
      if (queryKey) void queryClient.invalidateQueries({ queryKey: [...queryKey] });
    }),
  );

  const post = useCallback(async (payload: ReturnType<typeof buildSalePayload>): Promise<unknown> => {
    const { kind, editId } = latest.current;
    const base = invoiceApiBase(kind);
    if (editId) {
      return apiFetch(`${base}/${encodeURIComponent(editId)}`, { method: "PATCH", body: JSON.stringify(payload) });
    }
    return apiFetch(base, {
      method: "POST",
      headers: { [API_HEADERS.idempotencyKey]: payload.idempotencyKey ?? payload.clientId ?? "" },
      body: JSON.stringify(payload),
    });
  }, []);

  const checkoutBill = useCallback(
    async (printAfterSave = true) => {
      const current = latest.current;
      if (running.current || current.terminal.collection.busy) return;
      const snap = current.snapshot();
      const verdict = checkoutVerdict({ ...snap.facts, busy: false });
      if (verdict.kind === "ignore") return;
      if (verdict.kind === "refuse") {
        current.setMessage(verdict.message);
        if (verdict.openOfferChooser) current.openOfferChooser(snap.facts.offer.selectedOfferId);
        return;
      }
      if (verdict.kind === "choose-offer") {
        pendingOfferPrint.current = printAfterSave;
        current.openOfferChooser(verdict.suggestedOfferId);
        return;
      }
      running.current = true;
      setSaving(true);
      current.setMessage(null);
      try {
        const { facts } = snap;
        let terminal: SalePayloadInput["terminal"] = null;
        const amountPaise = terminalAmountPaise(facts.amountDueRupees);
        if (billNeedsTerminal({ ready: current.terminal.ready, split: facts.split !== null, method: facts.method, amountDuePaise: amountPaise })) {
          const outcome = await current.terminal.collectOnTerminal(amountPaise, facts.method);
          if (!outcome.ok) {
            current.setMessage(withErrorText(CHECKOUT_TEXTS.terminalFailed, outcome.notice.description ?? ""));
            return;
          }
          terminal = outcome.fields;
        }

        const isNew = !current.editId;
        const clientId = isNew ? current.clientId.current : null;
        let confirmed = false;
        let answer: unknown;
        for (;;) {
          const payload = buildSalePayload({ ...snap.payload, lines: [...snap.payload.lines], clientId, terminal, confirmTcs: confirmed });
          answer = await post(payload);
          const tcs = isNew && !confirmed ? tcsConfirmationOf(answer) : null;
          if (!tcs) break;
          const ask = current.confirm ?? ((text: string) => window.confirm(text));
          // Declined: the bill stays in the editor, unsaved, with its key.
          if (!ask(tcsConfirmText(tcs))) return;
          confirmed = true;
        }

        const sale = savedSaleOf(answer) ?? {};
        if (isNew) current.clientId.current = newSaleClientId();
        refreshOrg.current = snap.orgId;
        const mobile = indianLocalMobileDigits(snap.payload.customer.phone);
        refresh.current([
          "invoices",
          "sales",
          "dashboard",
          "inventory",
          "customerRegistry",
          "notifications",
          "counter",
          "engagement",
          ...(mobile ? [`customerByPhone\u0000${mobile}`] : []),
        ]);

        const doc = savedBillDoc(snap.liveDoc, sale, { walletUsed: snap.walletUsed });
        const kot = kitchenTicketOf(sale);
        current.onSaved?.(sale, doc, snap.cashTender, { print: printAfterSave, kot });
        if (current.view === "counter") current.onCounterSaved?.(sale, doc, { print: printAfterSave });

        // The bill is saved: its card-machine payment is no longer the editor's to guard.
        current.terminal.forgetAfterSave();
        current.reset();
        if (kot && printAfterSave && current.printKitchenTicket) {
          const printTicket = current.printKitchenTicket;
          requestAnimationFrame(() => printTicket(kot));
        }
        current.showNotice(sale.billNumber ? CHECKOUT_TEXTS.savedNumbered(sale.billNumber) : CHECKOUT_TEXTS.saved);

        if (isNew && typeof sale.id === "string" && sale.id !== "") {
          let link: ReturnType<typeof exchangeLinkBody> = null;
          try {
            link = exchangeLinkBody({ lines: snap.payload.lines, newSaleId: sale.id, method: snap.facts.method, staff: snap.payload.staff });
          } catch (error) {
            current.setMessage(error instanceof Error ? error.message : CHECKOUT_TEXTS.exchangeLinkFailed);
          }
          if (link) {
            try {
              await apiFetch(RETURNS_PATH, { method: "POST", body: JSON.stringify(link) });
              refresh.current(["returns", "inventory"]);
            } catch {
              current.setMessage(CHECKOUT_TEXTS.exchangeLinkFailed);
            }
          }
        }
      } catch (error) {
        current.setMessage(withErrorText(CHECKOUT_TEXTS.saveFailed, error));
      } finally {
        running.current = false;
        setSaving(false);
      }
    },
    [post],
  );

  const offerChoiceSettled = useCallback(() => {
    const print = pendingOfferPrint.current;
    if (print === null) return;
    pendingOfferPrint.current = null;
    void checkoutBill(print);
  }, [checkoutBill]);

  return { checkoutBill, offerChoiceSettled, saving };
}
