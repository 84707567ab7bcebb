"use client";

// The card-machine collection of one bill editor, for checkout to call:
//
//   const terminal = useTerminalCollection({ ready: isPaymentTerminalReady(template.paymentTerminal) });
//   if (billNeedsTerminal({ ready, split, method, amountDuePaise })) {
//     const done = await terminal.collectTerminalPayment(terminalAmountPaise(total), method); // rejects: terminalFailureNotice(error)
//     payload = { ...payload, ...terminalSaleFields(done) };
//   }
//   await save(payload); terminal.forget();   // only after the save succeeded
//
// `memory` is plain data for the bill draft; `initialMemory` or `restore` take it back.
import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from "react";

import { ApiClientError } from "@/lib/api/api-errors";
import {
  TerminalCollector,
  type CompletedTerminalCollection,
  type TerminalCollectionMemory,
  type TerminalCollectionState,
  type TerminalPort,
} from "@/lib/billing/terminal-collection";
import { fetchTerminalPaymentStatus, requestTerminalPayment } from "@/lib/settings/settings-client";

/**
 * The server's card-machine routes. A request the server no longer knows
 * (404) can never complete: it reads as expired with the server's text, so a
 * remembered request that was lost does not block every later collection.
 */
export const apiTerminalPort: TerminalPort = {
  request: (amountPaise) => requestTerminalPayment(amountPaise),
  status: async (request) => {
    try {
      return await fetchTerminalPaymentStatus(request);
    } catch (error) {
      if (error instanceof ApiClientError && error.status === 404) return { status: "EXPIRED", message: error.message };
      throw error;
    }
  },
};

export interface UseTerminalCollectionOptions {
  /** The card-machine settings of the bill's kind are ready (`isPaymentTerminalReady`). */
  ready: boolean;
  /** What a restored draft remembered. */
  initialMemory?: TerminalCollectionMemory | null;
  port?: TerminalPort;
}

export interface TerminalCollection extends TerminalCollectionState {
  collectTerminalPayment(amountPaise: number, method: string): Promise<CompletedTerminalCollection>;
  cancelCollect(): void;
  confirmReversed(): void;
  forget(): void;
  restore(memory: unknown): void;
}

export function useTerminalCollection({ ready, initialMemory, port = apiTerminalPort }: UseTerminalCollectionOptions): TerminalCollection {
  const [collector] = useState(() => new TerminalCollector(port, initialMemory ?? undefined));
  const state = useSyncExternalStore(collector.subscribe, collector.getState, collector.getState);
  const readyRef = useRef(ready);
  useEffect(() => {
    readyRef.current = ready;
  }, [ready]);
  const collectTerminalPayment = useCallback(
    (amountPaise: number, method: string) => collector.collectTerminalPayment(amountPaise, method, readyRef.current),
    [collector],
  );
  return {
    ...state,
    collectTerminalPayment,
    cancelCollect: collector.cancelCollect,
    confirmReversed: collector.confirmReversed,
    forget: collector.forget,
    restore: collector.restore,
  };
}
