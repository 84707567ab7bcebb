"use client";
// The card machine on the bill editor. Money taken on the machine stays with
// the bill until the bill is saved: a reset or a void asks the cashier first
// (the payment must be reversed on the machine), and a bill with a payment
// taken cannot be held.
//
// Checkout calls, when `billNeedsTerminal(...)` says so:
//
//   const outcome = await billTerminal.collectOnTerminal(terminalAmountPaise(total), method);
//   if (!outcome.ok) { show(outcome.notice); return; }   // nothing was collected for this bill
//   await save({ ...payload, ...outcome.fields });
//   billTerminal.forgetAfterSave();                      // only once the save succeeded
//
// A failed save keeps the payment: the next collect for the same amount and
// method answers it again without touching the machine.
import { isCardMachineOffered } from "@/lib/settings/card-machine-offer";
import { useCallback, useRef } from "react";

import { BILL_EDITOR_TEXTS } from "@/lib/billing/bill-editor";
import {
  collectedPaymentText,
  TerminalCollectionError,
  terminalFailureNotice,
  terminalSaleFields,
  type TerminalFailureKind,
  type TerminalPort,
} from "@/lib/billing/terminal-collection";
import { isPaymentTerminalReady, type RedactedPaymentTerminalConfig } from "@/lib/settings/payment-terminal-config";
import { useTerminalCollection, type TerminalCollection } from "@/hooks/use-terminal-collection";

export type TerminalCollectOutcome =
  | { ok: true; fields: ReturnType<typeof terminalSaleFields> }
  | { ok: false; kind: TerminalFailureKind | "error"; notice: { title: string; description: string | null } };

export interface BillTerminalOptions {
  /** The card-machine settings of the bill's kind. */
  paymentTerminal: RedactedPaymentTerminalConfig | null | undefined;
  businessType: string | null | undefined;
  port?: TerminalPort;
}

export interface BillTerminal {
  /** A card machine is set up for this bill kind and offered to this business type. */
  ready: boolean;
  collection: TerminalCollection;
  collectOnTerminal(amountPaise: number, method: string): Promise<TerminalCollectOutcome>;
  /** The bill was saved: its payment no longer needs remembering. */
  forgetAfterSave(): void;
  /**
   * Whether the bill may be cleared. With a payment taken the cashier is asked
   * to confirm it was reversed on the machine; declining keeps the bill.
   */
  releaseForReset(): boolean;
  /** Why the bill cannot be held now, or null. */
  holdRefusal(): string | null;
}

export function useBillTerminal({ paymentTerminal, businessType, port }: BillTerminalOptions): BillTerminal {
  const ready = isCardMachineOffered(businessType) && isPaymentTerminalReady(paymentTerminal);
  const collection = useTerminalCollection({ ready, port });
  const latest = useRef(collection);
  latest.current = collection;
  const { collectTerminalPayment, confirmReversed, forget } = collection;

  const collectOnTerminal = useCallback(
    async (amountPaise: number, method: string): Promise<TerminalCollectOutcome> => {
      try {
        return { ok: true, fields: terminalSaleFields(await collectTerminalPayment(amountPaise, method)) };
      } catch (error) {
        return { ok: false, kind: error instanceof TerminalCollectionError ? error.kind : "error", notice: terminalFailureNotice(error) };
      }
    },
    [collectTerminalPayment],
  );

  const releaseForReset = useCallback((): boolean => {
    const { completed } = latest.current.memory;
    if (!completed) return true;
    if (!window.confirm(BILL_EDITOR_TEXTS.terminalResetConfirm(collectedPaymentText(completed)))) return false;
    // An open request stays remembered: the next collection asks the machine about it first.
    confirmReversed();
    return true;
  }, [confirmReversed]);

  const holdRefusal = useCallback((): string | null => {
    const { memory, busy } = latest.current;
    if (memory.completed) return BILL_EDITOR_TEXTS.terminalHoldRefused(collectedPaymentText(memory.completed));
    return busy ? BILL_EDITOR_TEXTS.terminalHoldBusy : null;
  }, []);

  return { ready, collection, collectOnTerminal, forgetAfterSave: forget, releaseForReset, holdRefusal };
}
