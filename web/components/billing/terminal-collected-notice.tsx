"use client";

// The payment already taken on the card machine for the bill in the editor.
// When the bill no longer matches it, no new amount goes to the machine until
// the cashier confirms the first one was reversed there.
import { CreditCard } from "lucide-react";

import { Button } from "@/components/ui/button";
import {
  collectedPaymentDiffers,
  collectedPaymentText,
  TERMINAL_COLLECTION_TEXTS as TEXTS,
  type TerminalCollectionMemory,
} from "@/lib/billing/terminal-collection";

export interface TerminalCollectedNoticeProps {
  memory: TerminalCollectionMemory;
  /** The amount the bill would now collect, in paise, and its method. */
  amountPaise: number;
  method: string;
  onConfirmReversed: () => void;
}

export function TerminalCollectedNotice({ memory, amountPaise, method, onConfirmReversed }: TerminalCollectedNoticeProps) {
  const { completed } = memory;
  if (!completed) return null;
  const differs = collectedPaymentDiffers(memory, amountPaise, method);
  return (
    <div
      role="status"
      className="flex flex-col gap-2 rounded-md border border-emerald-300 bg-emerald-50 px-3 py-2 text-sm text-emerald-950 dark:border-emerald-800 dark:bg-emerald-950 dark:text-emerald-100"
    >
      <div className="flex items-center gap-2">
        <CreditCard className="size-4 shrink-0" aria-hidden />
        <span>
          {TEXTS.collectedTitle}: {collectedPaymentText(completed)}
        </span>
      </div>
      {differs ? (
        <>
          <p className="text-amber-900 dark:text-amber-200">{TEXTS.reverseFirst}</p>
          <Button type="button" size="sm" variant="outline" className="self-start" onClick={onConfirmReversed}>
            {TEXTS.confirmReversed}
          </Button>
        </>
      ) : null}
    </div>
  );
}
