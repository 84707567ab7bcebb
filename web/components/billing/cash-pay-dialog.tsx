"use client";
// Quick pay by cash at the counter with quick cash off: the cash is counted
// here (received, presets, change) and the sale completes from the dialog.
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { BILL_EDITOR_TEXTS } from "@/lib/billing/bill-editor";
import { CASH_PRESETS, computeCashTender } from "@/lib/billing/bill-pricing";
import { CHECKOUT_PAY_TEXTS as T } from "@/lib/billing/checkout-pay";

export interface CashPayDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  dueRupees: number;
  cashText: string;
  onCashText: (text: string) => void;
  /** The editor's alert line, repeated here while the dialog covers it. */
  message: string | null;
  busy: boolean;
  onComplete: () => void;
  /** What the completing button does: takes the cash and prints, or only saves. */
  completeLabel: string;
  /** Where the cursor goes when the dialog closes. */
  onCloseAutoFocus?: (event: Event) => void;
  money: (rupees: number) => string;
}

export function CashPayDialog({ open, onOpenChange, dueRupees, cashText, onCashText, message, busy, onComplete, completeLabel, onCloseAutoFocus, money }: CashPayDialogProps) {
  const received = Number(cashText);
  const tender = computeCashTender(dueRupees, cashText.trim() !== "" && Number.isFinite(received) ? received : 0);
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent data-testid="cash-pay-dialog" onCloseAutoFocus={onCloseAutoFocus}>
        <DialogHeader>
          <DialogTitle>{T.cashDialogTitle}</DialogTitle>
        </DialogHeader>
        <p className="text-sm font-medium">{T.cashDialogDue(money(dueRupees))}</p>
        <Input
          autoFocus
          aria-label={BILL_EDITOR_TEXTS.cashReceived}
          inputMode="decimal"
          value={cashText}
          onChange={(event) => onCashText(event.target.value)}
          onKeyDown={(event) => {
            if (event.key !== "Enter") return;
            event.preventDefault();
            if (!busy) onComplete();
          }}
        />
        <div className="flex flex-wrap gap-1">
          {CASH_PRESETS.map((preset) => (
            <Button key={preset} type="button" size="sm" variant="outline" onClick={() => onCashText(String(preset))}>
              {money(preset)}
            </Button>
          ))}
        </div>
        <p className="text-sm" data-testid="cash-pay-change">
          {tender.changeRupees > 0 ? `${BILL_EDITOR_TEXTS.change} ${money(tender.changeRupees)}` : `${BILL_EDITOR_TEXTS.balanceDue} ${money(tender.balanceDueRupees)}`}
        </p>
        {message ? (
          <p role="alert" className="text-sm text-destructive" data-testid="cash-pay-alert">
            {message}
          </p>
        ) : null}
        <DialogFooter>
          <Button type="button" disabled={busy} onClick={onComplete}>
            {completeLabel}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
