"use client";
// One payroll entry: counts and status, how the pay was worked out, and for
// managers the note, the final amount and the state buttons. While a typed
// amount or note is unsaved the status buttons wait, so a payment records
// the amount the card shows.
import { useState } from "react";

import { AppLink } from "@/components/ui/app-link";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { Textarea } from "@/components/ui/textarea";
import { formatPaise } from "@/lib/money/money";
import {
  adjustmentLines,
  entryActions,
  type EntryDraft,
  explanationLines,
  finalAmountStart,
  hasUnsavedChange,
  PAYROLL_STATUS_LABELS,
  PAYROLL_TEXTS as T,
  payConfirmation,
  type PayrollAction,
} from "@/lib/staff/payroll";
import type { PayrollEntry } from "@/lib/staff/payroll-contract";

export interface PayrollEntryCardProps {
  entry: PayrollEntry;
  canManage: boolean;
  timeZone: string | null | undefined;
  draft: EntryDraft | undefined;
  onDraft: (draft: EntryDraft) => void;
  /** Sends the action's request; resolves true when it succeeded. */
  onAction: (action: PayrollAction, entry: PayrollEntry) => Promise<boolean>;
}

export function PayrollEntryCard({ entry, canManage, timeZone, draft, onDraft, onAction }: PayrollEntryCardProps) {
  const [running, setRunning] = useState<PayrollAction | null>(null);
  const [confirming, setConfirming] = useState(false);
  const unsaved = hasUnsavedChange(entry, draft);
  const actions = entryActions(entry, canManage, unsaved);
  const busy = running !== null;

  async function run(action: PayrollAction) {
    if (busy) return;
    setRunning(action);
    try {
      const done = await onAction(action, entry);
      if (done && action === "pay") setConfirming(false);
    } finally {
      setRunning(null);
    }
  }

  const confirmation = payConfirmation(entry);
  return (
    <Card data-testid="payroll-entry" data-staff-id={entry.staff.id} data-status={entry.status}>
      <CardHeader className="flex flex-row flex-wrap items-start justify-between gap-2">
        <div>
          <CardTitle>{entry.staff.name}</CardTitle>
          <p className="text-xs text-neutral-600 dark:text-neutral-400">{T.dayCounts(entry.presentDays, entry.halfDays, entry.absentDays, entry.paidLeaveDays)}</p>
        </div>
        <Badge variant={entry.status === "PAID" ? "default" : entry.status === "FINALIZED" ? "secondary" : "outline"} data-testid="payroll-status">
          {PAYROLL_STATUS_LABELS[entry.status]}
        </Badge>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        <ul className="flex flex-col gap-1 text-sm" data-testid="payroll-explanation">
          {explanationLines(entry, timeZone).map((line) => (
            <li key={line.id} className={line.id === "net" ? "flex justify-between border-t pt-1 font-semibold" : "flex justify-between gap-2"} data-line={line.id}>
              <span className={line.amount === undefined ? "text-xs text-neutral-600 dark:text-neutral-400" : undefined}>{line.label}</span>
              {line.amount !== undefined ? <span>{line.amount}</span> : null}
            </li>
          ))}
        </ul>
        {adjustmentLines(entry).map((line) => (
          <p key={line} className="text-sm text-amber-700 dark:text-amber-400">
            {line}
          </p>
        ))}
        {actions.editable ? (
          <div className="flex flex-col gap-2">
            <div className="flex flex-col gap-1">
              <Label htmlFor={`payroll-note-${entry.id}`}>{T.noteLabel}</Label>
              <Textarea
                id={`payroll-note-${entry.id}`}
                placeholder={T.notePlaceholder}
                maxLength={500}
                value={draft?.note ?? entry.notes ?? ""}
                onChange={(event) => onDraft({ ...draft, note: event.target.value })}
                data-testid="payroll-note"
              />
            </div>
            <div className="flex flex-col gap-1">
              <Label htmlFor={`payroll-final-${entry.id}`}>{T.finalLabel}</Label>
              <Input
                id={`payroll-final-${entry.id}`}
                inputMode="decimal"
                value={draft?.finalText ?? finalAmountStart(entry)}
                onChange={(event) => onDraft({ ...draft, finalText: event.target.value })}
                data-testid="payroll-final"
              />
            </div>
            <div className="flex flex-wrap items-center gap-2">
              <Button type="button" size="sm" disabled={busy} onClick={() => void run("save")} data-testid="payroll-save">
                {running === "save" ? T.saving : T.save}
              </Button>
              {actions.canProcess ? (
                <Button type="button" size="sm" variant="outline" disabled={busy || actions.statusDisabled} onClick={() => void run("process")} data-testid="payroll-process">
                  {T.markProcessed}
                </Button>
              ) : null}
              <Button type="button" size="sm" variant="outline" disabled={busy || actions.statusDisabled} onClick={() => setConfirming(true)} data-testid="payroll-pay">
                {T.markPaid}
              </Button>
              {actions.hint ? (
                <span className="text-xs text-amber-700 dark:text-amber-400" data-testid="payroll-save-first">
                  {actions.hint}
                </span>
              ) : null}
            </div>
          </div>
        ) : null}
        {entry.status === "PAID" ? (
          <div className="flex flex-col gap-1 text-sm" data-testid="payroll-paid">
            <p className="font-medium text-emerald-700 dark:text-emerald-400">{T.paidLine(formatPaise(entry.finalAmountPaise))}</p>
            {entry.notes ? <p className="text-xs">{T.note(entry.notes)}</p> : null}
            <div className="flex gap-2">
              <AppLink href={`/staff/payslip/${encodeURIComponent(entry.id)}`} className="text-sky-700 underline" data-testid="payroll-payslip">
                {T.payslip}
              </AppLink>
              {actions.canReopen ? (
                <Button type="button" size="sm" variant="outline" disabled={busy} onClick={() => void run("reopen")} data-testid="payroll-reopen">
                  {T.reopen}
                </Button>
              ) : null}
            </div>
          </div>
        ) : null}
      </CardContent>
      <Dialog open={confirming} onOpenChange={(open) => (!busy ? setConfirming(open) : undefined)}>
        <DialogContent showCloseButton={false} data-testid="payroll-pay-dialog">
          <DialogHeader>
            <DialogTitle>{confirmation.title}</DialogTitle>
            <DialogDescription>{confirmation.body}</DialogDescription>
          </DialogHeader>
          <DialogFooter>
            <Button type="button" variant="outline" disabled={busy} onClick={() => setConfirming(false)}>
              {T.cancel}
            </Button>
            <Button type="button" disabled={busy || unsaved} onClick={() => void run("pay")} data-testid="payroll-confirm-pay">
              {running === "pay" ? T.saving : T.confirmPayment}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </Card>
  );
}
