"use client";
// The branch's held bills beside the editor: one card per hold with its
// number, customer and a preview of its lines, to resume or cancel.
import { Button } from "@/components/ui/button";
import { HELD_BILL_TEXTS, type HeldBill, heldBillPreviews } from "@/lib/billing/held-bills";

export interface HeldBillsPanelProps {
  holds: readonly HeldBill[];
  onResume: (hold: HeldBill) => void;
  onCancel: (hold: HeldBill) => void;
}

export function HeldBillsPanel({ holds, onResume, onCancel }: HeldBillsPanelProps) {
  if (holds.length === 0) return null;
  return (
    <section aria-label={HELD_BILL_TEXTS.heldBills} className="flex flex-col gap-1" data-testid="held-bills">
      <h2 className="text-sm font-medium">{HELD_BILL_TEXTS.heldBills}</h2>
      <ul className="flex flex-wrap gap-2">
        {holds.map((hold) => (
          <li key={hold.id} className="flex min-w-48 flex-col gap-1 rounded border p-2 text-sm" data-testid="held-bill" data-hold-number={hold.holdNumber}>
            <span className="font-medium">
              {HELD_BILL_TEXTS.held(hold.holdNumber)}
              {hold.customerName.trim() ? ` · ${hold.customerName.trim()}` : ""}
            </span>
            <ul className="text-muted-foreground text-xs">
              {heldBillPreviews(hold, holds.length).map((name, index) => (
                <li key={index} data-testid="held-bill-line">
                  {name}
                </li>
              ))}
            </ul>
            <div className="flex gap-1">
              <Button type="button" size="sm" disabled={hold.pending} aria-label={`${HELD_BILL_TEXTS.resume} ${HELD_BILL_TEXTS.held(hold.holdNumber)}`} onClick={() => onResume(hold)}>
                {HELD_BILL_TEXTS.resume}
              </Button>
              <Button type="button" size="sm" variant="outline" disabled={hold.pending} aria-label={`${HELD_BILL_TEXTS.cancel} ${HELD_BILL_TEXTS.held(hold.holdNumber)}`} onClick={() => onCancel(hold)}>
                {HELD_BILL_TEXTS.cancel}
              </Button>
            </div>
          </li>
        ))}
      </ul>
    </section>
  );
}
