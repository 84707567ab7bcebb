"use client";
// The pay area: method, the staff UPI account, split cash + UPI, quick cash
// or the cash counted, and the checkout buttons with the counter's quick pay.
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { BILL_EDITOR_STORAGE_KEYS, BILL_EDITOR_TEXTS, type BillingView } from "@/lib/billing/bill-editor";
import { CASH_PRESETS, type CashTenderResult } from "@/lib/billing/bill-pricing";
import { CHECKOUT_PAY_TEXTS, chosenStaffUpiAccountId, type SplitParts } from "@/lib/billing/checkout-pay";
import { writeLocal } from "@/lib/shell/local-storage";

import { PAYMENT_METHODS, type PaymentMethod } from "./bill-form-types";
import type { StaffUpi } from "./billing-reads";

const CHECKOUT_FORM_TEXTS = {
  save: "Save",
  saving: "Saving…",
  savePrint: "Save & print",
  quickPay: "Quick pay",
  payAndPrint: (method: string) => `${method} · print`,
} as const;

export interface PaySectionProps {
  view: BillingView;
  method: PaymentMethod;
  chooseMethod: (method: PaymentMethod) => void;
  split: SplitParts | null;
  /** One part typed: the other follows the amount due. */
  typeSplitPart: (part: keyof SplitParts, text: string) => void;
  toggleSplit: (on: boolean) => void;
  upi: StaffUpi | null;
  upiAccountId: string | null;
  setUpiAccountId: (id: string | null) => void;
  quickCash: boolean;
  setQuickCash: (on: boolean) => void;
  cashText: string;
  setCashText: (text: string) => void;
  tender: CashTenderResult;
  busy: boolean;
  saving: boolean;
  payWith: (method: PaymentMethod, print: boolean) => void;
  checkoutBill: (print: boolean) => unknown;
  money: (rupees: number) => string;
}

export function PaySection({
  view,
  method,
  chooseMethod,
  split,
  typeSplitPart,
  toggleSplit,
  upi,
  upiAccountId,
  setUpiAccountId,
  quickCash,
  setQuickCash,
  cashText,
  setCashText,
  tender,
  busy,
  saving,
  payWith,
  checkoutBill,
  money,
}: PaySectionProps) {
  return (
    <>
      <div className="flex flex-wrap items-center gap-2">
        <div role="group" aria-label={BILL_EDITOR_TEXTS.paymentMethod} className="flex gap-1">
          {(view === "counter" ? (["CASH", "UPI", "CARD"] as const) : PAYMENT_METHODS).map((choice) => (
            <Button key={choice} type="button" size="sm" variant={method === choice ? "default" : "outline"} aria-pressed={method === choice} onClick={() => chooseMethod(choice)}>
              {choice}
            </Button>
          ))}
        </div>
        {method === "CASH" || method === "UPI" ? (
          <label className="flex items-center gap-1 text-sm">
            <input type="checkbox" checked={split !== null} onChange={(event) => toggleSplit(event.target.checked)} />
            {BILL_EDITOR_TEXTS.splitPayment}
          </label>
        ) : null}
        {upi && (upi.options?.length ?? 0) > 1 && (method === "UPI" || split !== null) ? (
          <select
            aria-label={CHECKOUT_PAY_TEXTS.upiAccount}
            className="rounded border px-2 py-1 text-sm"
            value={chosenStaffUpiAccountId(upi, upiAccountId) ?? ""}
            onChange={(event) => setUpiAccountId(event.target.value || null)}
          >
            {(upi.options ?? []).map((account) => (
              <option key={account.id} value={account.id}>
                {account.label ? `${account.label} · ${account.upiVpa}` : account.upiVpa}
              </option>
            ))}
          </select>
        ) : null}
        {split ? (
          <>
            {/* Each part says which it is on screen, not only to a screen reader. */}
            <label className="flex items-center gap-1 text-sm">
              <span>{BILL_EDITOR_TEXTS.splitCash}</span>
              <Input aria-label={BILL_EDITOR_TEXTS.splitCash} className="w-28" inputMode="decimal" value={split.cash} onChange={(event) => typeSplitPart("cash", event.target.value)} />
            </label>
            <label className="flex items-center gap-1 text-sm">
              <span>{BILL_EDITOR_TEXTS.splitUpi}</span>
              <Input aria-label={BILL_EDITOR_TEXTS.splitUpi} className="w-28" inputMode="decimal" value={split.upi} onChange={(event) => typeSplitPart("upi", event.target.value)} />
            </label>
          </>
        ) : null}
        {method === "CASH" && !split ? (
          <>
            <label className="flex items-center gap-1 text-sm">
              <input
                type="checkbox"
                checked={quickCash}
                onChange={(event) => {
                  setQuickCash(event.target.checked);
                  // A refused write keeps the choice for this visit only.
                  writeLocal(BILL_EDITOR_STORAGE_KEYS.quickCash, String(event.target.checked));
                }}
              />
              {BILL_EDITOR_TEXTS.quickCash}
            </label>
            {!quickCash ? (
              <>
                <Input aria-label={BILL_EDITOR_TEXTS.cashReceived} className="w-28" inputMode="decimal" value={cashText} onChange={(event) => setCashText(event.target.value)} />
                {CASH_PRESETS.map((preset) => (
                  <Button key={preset} type="button" size="sm" variant="outline" onClick={() => setCashText(String(preset))}>
                    {money(preset)}
                  </Button>
                ))}
                <span className="text-sm" data-testid="billing-change">
                  {tender.changeRupees > 0 ? `${BILL_EDITOR_TEXTS.change} ${money(tender.changeRupees)}` : `${BILL_EDITOR_TEXTS.balanceDue} ${money(tender.balanceDueRupees)}`}
                </span>
              </>
            ) : null}
          </>
        ) : null}
      </div>
      <div className="flex flex-wrap items-center gap-2" data-testid="billing-checkout">
        {view === "counter" ? (
          <div role="group" aria-label={CHECKOUT_FORM_TEXTS.quickPay} className="flex gap-1">
            {(["CASH", "UPI", "CARD"] as const).map((choice) => (
              <Button key={choice} type="button" size="sm" variant="secondary" disabled={busy} onClick={() => payWith(choice, true)}>
                {CHECKOUT_FORM_TEXTS.payAndPrint(choice)}
              </Button>
            ))}
          </div>
        ) : null}
        <Button type="button" variant="outline" disabled={busy} data-testid="billing-save" onClick={() => void checkoutBill(false)}>
          {saving ? CHECKOUT_FORM_TEXTS.saving : CHECKOUT_FORM_TEXTS.save}
        </Button>
        <Button type="button" disabled={busy} data-testid="billing-save-print" onClick={() => void checkoutBill(true)}>
          {CHECKOUT_FORM_TEXTS.savePrint}
        </Button>
      </div>
    </>
  );
}
