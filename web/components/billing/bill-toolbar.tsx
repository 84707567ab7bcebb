"use client";
// The editor's top bar (view, cancel, hold, exchange) and its message lines
// (branch refusal, alert, notice, large-catalogue note, inventory error).
import { Button } from "@/components/ui/button";
import { ConfirmDialog } from "@/components/ui/confirm-dialog";
import { BILL_EDITOR_TEXTS, type BillingView } from "@/lib/billing/bill-editor";
import { EXCHANGE_TEXTS } from "@/lib/billing/exchange-start";
import { HELD_BILL_TEXTS } from "@/lib/billing/held-bills";

export interface BillToolbarProps {
  view: BillingView;
  onViewChange: (view: BillingView) => void;
  cancelBill: () => void;
  cancelAsked: boolean;
  setCancelAsked: (asked: boolean) => void;
  finishCancel: () => void;
  /** Holding is for new bills; a saved bill being changed is not held. */
  canHold: boolean;
  holdBill: () => void;
  openExchange: () => void;
}

export function BillToolbar({ view, onViewChange, cancelBill, cancelAsked, setCancelAsked, finishCancel, canHold, holdBill, openExchange }: BillToolbarProps) {
  return (
    <div className="flex flex-wrap items-center gap-2">
      <div role="group" aria-label="Billing view" className="flex gap-1">
        {(["counter", "full"] as const).map((choice) => (
          <Button key={choice} type="button" size="sm" variant={view === choice ? "default" : "outline"} aria-pressed={view === choice} onClick={() => onViewChange(choice)}>
            {choice === "counter" ? BILL_EDITOR_TEXTS.counterView : BILL_EDITOR_TEXTS.fullView}
          </Button>
        ))}
      </div>
      <Button type="button" size="sm" variant="outline" onClick={cancelBill}>
        {BILL_EDITOR_TEXTS.cancelBill}
      </Button>
      <ConfirmDialog
        open={cancelAsked}
        question={BILL_EDITOR_TEXTS.cancelConfirm}
        confirmLabel={BILL_EDITOR_TEXTS.cancelBill}
        cancelLabel={BILL_EDITOR_TEXTS.keepBill}
        destructive
        onConfirm={finishCancel}
        onOpenChange={setCancelAsked}
      />
      {canHold ? (
        <Button type="button" size="sm" variant="outline" onClick={holdBill}>
          {HELD_BILL_TEXTS.hold}
        </Button>
      ) : null}
      <Button type="button" size="sm" variant="outline" onClick={openExchange}>
        {EXCHANGE_TEXTS.exchange}
      </Button>
    </div>
  );
}

export interface BillAlertsProps {
  branchRefusal: string | null;
  message: string | null;
  notice: string | null;
  noticeDetail: string | null;
  searchMode: boolean;
  inventoryError: string | null;
}

export function BillAlerts({ branchRefusal, message, notice, noticeDetail, searchMode, inventoryError }: BillAlertsProps) {
  return (
    <>
      {branchRefusal ? (
        <p role="alert" className="rounded border border-destructive p-2 text-sm text-destructive" data-testid="billing-branch-refusal">
          {branchRefusal}
        </p>
      ) : null}
      {message ? (
        <p role="alert" className="text-sm text-destructive" data-testid="billing-alert">
          {message}
        </p>
      ) : null}
      {notice ? (
        <p role="status" className="text-sm" data-testid="billing-notice">
          {notice}
          {noticeDetail ? <span className="text-muted-foreground block text-xs">{noticeDetail}</span> : null}
        </p>
      ) : null}
      {searchMode ? <p className="text-muted-foreground text-xs">{BILL_EDITOR_TEXTS.largeCatalog}</p> : null}
      {inventoryError ? (
        <p className="text-xs text-destructive" data-testid="billing-inventory-error">
          {inventoryError}
        </p>
      ) : null}
    </>
  );
}
