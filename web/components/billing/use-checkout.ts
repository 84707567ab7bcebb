"use client";
// Checkout on the bill editor: the checks, the card machine, one post per
// bill (the bill's client id is its idempotency key, kept through failures and
// renewed after a success), the TCS question, the answer's follow-ups
// (refreshes, saved document, reset, kitchen ticket, exchange link) and the
// notice. The editor hands in a snapshot of the bill at the press; this hook
// holds no bill state of its own besides the running flag.
import { useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useRef, useState, type MutableRefObject } from "react";

import { apiFetch } from "@/lib/api/api-client";
import { queryKeys } from "@/lib/api/query-keys";
import { type KotTicket, type SavedSale, createRefreshOnce } from "@/lib/billing/checkout-answer";
import { CHECKOUT_TEXTS, checkoutVerdict, withErrorText } from "@/lib/billing/checkout-checks";
import { exchangeLinkBody } from "@/lib/billing/sale-payload";
import type { CashTender, InvoiceDoc } from "@/lib/invoices/invoice-doc";
import { holdWriteSyncs } from "@/lib/offline/sync/write-sync-hold";
import { indianLocalMobileDigits } from "@/lib/vocabulary/validation";

import { type CheckoutSnapshot, saveCheckedBill } from "./checkout-run";
import type { BillTerminal } from "./use-bill-terminal";

export type { CheckoutSnapshot };

const RETURNS_PATH = "/api/v1/shop/returns";

/**
 * A page that was to leave once its bill printed (`leavesAfterPrint`) but is
 * still here this long after the print was handed over does what it left to
 * the next page: the sync run and the refreshes.
 */
export const PAGE_LEAVE_GRACE_MS = 3_000;

/**
 * How long a press waits for the typed mobile's customer before it gives up
 * and says so: a lookup answers in well under this, even on a busy counter.
 */
export const CUSTOMER_WAIT_MS = 8_000;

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
  /** Each answers its print, if it started one: what waits for the print's hand-over waits for it. */
  onSaved?: (sale: SavedSale, doc: InvoiceDoc, cashTender: CashTender | null, options: SavedOptions) => Promise<void> | void;
  onCounterSaved?: (sale: SavedSale, doc: InvoiceDoc, options: { print: boolean }) => Promise<void> | void;
  /**
   * The page goes (a new page load) once this saved bill has printed. What
   * this page would start after the save is then the next page's: its
   * scheduler pushes what is queued at once, and it asks again for what the
   * save changed. Started here, the sync run would be cut off with the page
   * (a push it had sent goes a second time) and the refreshes thrown away.
   */
  leavesAfterPrint?: (sale: SavedSale) => boolean;
  /** Prints a kitchen ticket on the next frame. */
  printKitchenTicket?: (ticket: KotTicket) => void;
  /** The TCS question; the browser's confirm dialog unless a test supplies another. */
  confirm?: (text: string) => boolean;
  /** Looks the typed mobile up at once (a press does not wait for the pause after typing). */
  lookUpCustomer?: () => void;
}

export interface Checkout {
  checkoutBill: (printAfterSave?: boolean) => Promise<void>;
  /** The offer choice was settled after checkout asked for it: checkout runs again with the remembered print flag. */
  offerChoiceSettled: () => void;
  /** The offers answered (or were given up) with the cart at `lines`: a press that waited for them runs now. */
  offersAnswered: (lines: readonly unknown[]) => void;
  /**
   * The typed mobile's lookup is settled ("idle": its customer linked, or
   * nobody has the number) or failed, with the cart at `lines`: a press that
   * waited for it runs now.
   */
  customerLookupSettled: (state: "idle" | "resolving" | "failed", lines: readonly unknown[]) => void;
  /** A press waits for the offers to answer and then saves by itself. */
  pressWaiting: boolean;
  saving: boolean;
}

export function useCheckout(options: CheckoutOptions): Checkout {
  const queryClient = useQueryClient();
  const latest = useRef(options);
  latest.current = options;
  const running = useRef(false);
  // After a save the editor is cleared on the next render, but its key is
  // renewed at once: a press landing before that render (a browser runs input
  // before a scheduled render) would read the last render's lines and save
  // them again as a second bill. Presses wait for the cleared render.
  const awaitingClearedRender = useRef(false);
  useEffect(() => {
    awaitingClearedRender.current = false;
  });
  const [saving, setSaving] = useState(false);
  const pendingOfferPrint = useRef<boolean | null>(null);
  const waitingForOffers = useRef<{ print: boolean; lines: readonly unknown[] } | null>(null);
  const [pressWaiting, setPressWaiting] = useState(false);
  const waitingForCustomer = useRef<{ print: boolean; lines: readonly unknown[]; timer: ReturnType<typeof setTimeout> } | null>(null);
  const [customerWaiting, setCustomerWaiting] = useState(false);
  const stopWaitingForCustomer = useCallback(() => {
    const waiting = waitingForCustomer.current;
    if (waiting) clearTimeout(waiting.timer);
    waitingForCustomer.current = null;
    setCustomerWaiting(false);
    return waiting;
  }, []);
  useEffect(() => () => {
    if (waitingForCustomer.current) clearTimeout(waitingForCustomer.current.timer);
  }, []);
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
        // Every series' preview of the next number (the editor's keys name a branch and kind).
        counter: shop.invoiceCounter(orgId).slice(0, -1),
        returns: shop.returns(orgId),
        engagement: shop.engagement(orgId),
        customerByPhone: shop.customerByPhone(orgId, extra ?? ""),
      };
      const queryKey = keyOf[name ?? ""];
      if (queryKey) void queryClient.invalidateQueries({ queryKey: [...queryKey] });
    }),
  );

  const checkoutBill = useCallback(
    async (printAfterSave = true) => {
      const current = latest.current;
      if (running.current || awaitingClearedRender.current || current.terminal.collection.busy) return;
      const snap = current.snapshot();
      const verdict = checkoutVerdict({ ...snap.facts, busy: false });
      if (verdict.kind === "ignore") return;
      if (verdict.kind === "refuse") {
        current.setMessage(verdict.message);
        // A press while the offers are being checked is not lost: it runs once
        // they answer (or are given up), unless the bill changes before then.
        if (verdict.waitsForOffers) {
          waitingForOffers.current = { print: printAfterSave, lines: snap.facts.lines };
          setPressWaiting(true);
        }
        // A press while the typed mobile is looked up saves for the customer it
        // names once linked; one that takes too long is said, and nothing is saved.
        if (verdict.waitsForCustomer) {
          if (waitingForCustomer.current) clearTimeout(waitingForCustomer.current.timer);
          const timer = setTimeout(() => {
            if (waitingForCustomer.current?.timer !== timer) return;
            stopWaitingForCustomer();
            latest.current.setMessage(CHECKOUT_TEXTS.customerLookupSlow);
          }, CUSTOMER_WAIT_MS);
          waitingForCustomer.current = { print: printAfterSave, lines: snap.facts.lines, timer };
          setCustomerWaiting(true);
          current.lookUpCustomer?.();
        }
        if (verdict.openOfferChooser) current.openOfferChooser(snap.facts.offer.selectedOfferId);
        return;
      }
      if (verdict.kind === "choose-offer") {
        pendingOfferPrint.current = printAfterSave;
        current.openOfferChooser(verdict.suggestedOfferId);
        return;
      }
      running.current = true;
      stopWaitingForCustomer();
      setSaving(true);
      current.setMessage(null);
      // A bill that prints goes out before the sync run its save asks for and
      // before the editor's refreshes: both wait until the print is handed
      // over (see write-sync-hold), as nothing on this screen needs them first.
      let releaseSyncs: (() => void) | null = printAfterSave ? holdWriteSyncs() : null;
      try {
        const isNew = !current.editId;
        const result = await saveCheckedBill({
          snapshot: snap,
          kind: current.kind,
          editId: current.editId,
          clientId: current.clientId,
          terminal: current.terminal,
          confirm: current.confirm ?? ((text: string) => window.confirm(text)),
        });
        if (result.kind === "refused") {
          current.setMessage(result.message);
          return;
        }
        // Declined: the bill stays in the editor, unsaved, with its key.
        if (result.kind === "declined") return;
        const { sale, doc, kot } = result;
        refreshOrg.current = snap.orgId;
        const mobile = indianLocalMobileDigits(snap.payload.customer.phone);
        const leaves = printAfterSave && current.leavesAfterPrint?.(sale) === true;
        // The next bill's number is asked at once, whatever prints: the editor
        // shows it as soon as it is cleared (unless the page goes).
        if (!leaves) refresh.current(["counter"]);
        const refreshSaved = () =>
          refresh.current([
            "invoices",
            "sales",
            "dashboard",
            "inventory",
            "customerRegistry",
            "notifications",
            "engagement",
            ...(mobile ? [`customerByPhone\u0000${mobile}`] : []),
          ]);
        if (!printAfterSave) refreshSaved();

        // The returned goods are linked before the bill is printed: the full
        // view opens the saved bill once it has printed, and a link still on
        // its way then would be lost with the page.
        let linkProblem: string | null = null;
        let returnNumber: string | null = null;
        if (isNew && typeof sale.id === "string" && sale.id !== "") {
          let link: ReturnType<typeof exchangeLinkBody> = null;
          try {
            link = exchangeLinkBody({ lines: snap.payload.lines, newSaleId: sale.id, method: snap.facts.method, staff: snap.payload.staff });
          } catch (error) {
            linkProblem = error instanceof Error ? error.message : CHECKOUT_TEXTS.exchangeLinkFailed;
          }
          if (link) {
            try {
              const created = await apiFetch<unknown>(RETURNS_PATH, { method: "POST", body: JSON.stringify(link) });
              const number = typeof created === "object" && created !== null ? (created as { returnNumber?: unknown }).returnNumber : null;
              returnNumber = typeof number === "string" && number.trim() !== "" ? number : null;
              refresh.current(["returns", "inventory"]);
            } catch {
              linkProblem = CHECKOUT_TEXTS.exchangeLinkFailed;
            }
          }
        }

        const prints = [
          current.onSaved?.(sale, doc, snap.cashTender, { print: printAfterSave, kot }),
          current.view === "counter" ? current.onCounterSaved?.(sale, doc, { print: printAfterSave }) : undefined,
        ];
        if (printAfterSave) {
          const release = releaseSyncs;
          releaseSyncs = null;
          const afterPrint = () => {
            release?.();
            refreshSaved();
            if (leaves) refresh.current(["counter"]);
          };
          void Promise.allSettled(prints).then(() => {
            if (leaves) setTimeout(afterPrint, PAGE_LEAVE_GRACE_MS);
            else afterPrint();
          });
        }

        // The bill is saved: its card-machine payment is no longer the editor's to guard.
        current.terminal.forgetAfterSave();
        current.reset();
        awaitingClearedRender.current = true;
        if (kot && printAfterSave && current.printKitchenTicket) {
          const printTicket = current.printKitchenTicket;
          requestAnimationFrame(() => printTicket(kot));
        }
        // The goods taken back are a return of their own: its number is said with the bill's.
        current.showNotice(
          sale.billNumber ? CHECKOUT_TEXTS.savedNumbered(sale.billNumber) : CHECKOUT_TEXTS.saved,
          returnNumber ? CHECKOUT_TEXTS.returnRecorded(returnNumber) : null,
        );
        if (linkProblem) current.setMessage(linkProblem);
      } catch (error) {
        current.setMessage(withErrorText(CHECKOUT_TEXTS.saveFailed, error));
      } finally {
        // Not saved (refused, declined, failed): nothing prints, so nothing waits.
        releaseSyncs?.();
        running.current = false;
        setSaving(false);
      }
    },
    [stopWaitingForCustomer],
  );

  const offersAnswered = useCallback((lines: readonly unknown[]) => {
    const waiting = waitingForOffers.current;
    setPressWaiting(false);
    if (waiting === null) return;
    waitingForOffers.current = null;
    if (waiting.lines === lines) void checkoutBill(waiting.print);
  }, [checkoutBill]);

  const offerChoiceSettled = useCallback(() => {
    const print = pendingOfferPrint.current;
    if (print === null) return;
    pendingOfferPrint.current = null;
    void checkoutBill(print);
  }, [checkoutBill]);

  const customerLookupSettled = useCallback(
    (state: "idle" | "resolving" | "failed", lines: readonly unknown[]) => {
      const waiting = waitingForCustomer.current;
      if (waiting === null || state === "resolving") return;
      stopWaitingForCustomer();
      // Linked, nobody has the number, or out of reach (the bill goes as typed): the press runs.
      if (waiting.lines === lines) void checkoutBill(waiting.print);
      else latest.current.setMessage(null);
    },
    [checkoutBill, stopWaitingForCustomer],
  );

  return { checkoutBill, offerChoiceSettled, offersAnswered, customerLookupSettled, saving, pressWaiting: pressWaiting || customerWaiting };
}
