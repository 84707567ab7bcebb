"use client";
// "Manual notes": the month's journal vouchers and, for those who may post,
// the manual journal entry with its live totals and balance rule.
import { useState } from "react";

import { useToast } from "@/components/providers/toast-provider";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { Input } from "@/components/ui/input";
import type { DayBookVoucher } from "@/lib/books/books-reports";
import { BOOKS_TEXTS as T } from "@/lib/books/books-texts";
import { LEDGER_TEXTS } from "@/lib/books/ledger-texts";
import {
  canPostJournal,
  JOURNAL_TEXTS,
  journalLineProblem,
  journalRequest,
  journalTotals,
  journalTotalsText,
  startingJournalLines,
  SYSTEM_LEDGER_ACCOUNTS,
  withoutJournalLine,
  type JournalDraftLine,
} from "@/lib/books/journal-entry";
import type { BooksStatus } from "@/lib/offline/sync/books-status";

import { journalAwaitsApproval, postJournal } from "./books-actions";
import { errorMessage, useAccountingReport, useBooksOrg, useReloadBooks } from "./books-queries";
import { VoucherList } from "./books-reports-section";

const SUGGESTIONS_ID = "books-ledger-codes";

function JournalEntry() {
  const { toast } = useToast();
  const reload = useReloadBooks();
  const [narration, setNarration] = useState("");
  const [lines, setLines] = useState<JournalDraftLine[]>(startingJournalLines);
  const [posting, setPosting] = useState(false);
  const totals = journalTotals(lines);
  const problem = journalLineProblem(lines);
  const update = (index: number, patch: Partial<JournalDraftLine>) => setLines((current) => current.map((line, at) => (at === index ? { ...line, ...patch } : line)));
  const post = async () => {
    if (!canPostJournal(narration, lines) || posting) return;
    setPosting(true);
    try {
      const answer = await postJournal(journalRequest(narration, lines));
      setNarration("");
      setLines(startingJournalLines());
      if (journalAwaitsApproval(answer)) toast({ title: LEDGER_TEXTS.sentForApproval, description: LEDGER_TEXTS.sentForApprovalBody, variant: "success" });
      else toast({ title: T.journalPosted, variant: "success" });
      await reload();
    } catch (error) {
      toast({ title: errorMessage(error, T.journalFailed), variant: "destructive" });
    } finally {
      setPosting(false);
    }
  };
  return (
    <Card data-testid="journal-entry">
      <CardHeader>
        <CardTitle>{T.manualEntry}</CardTitle>
      </CardHeader>
      <CardContent className="space-y-3">
        <label className="flex flex-col gap-1 text-sm">
          {T.narration}
          <Input value={narration} onChange={(event) => setNarration(event.target.value)} aria-label={T.narration} />
        </label>
        <p className="text-sm font-medium">{T.linesTitle}</p>
        <datalist id={SUGGESTIONS_ID}>
          {SYSTEM_LEDGER_ACCOUNTS.map((account) => (
            <option key={account.code} value={account.code}>
              {account.name}
            </option>
          ))}
        </datalist>
        {lines.map((line, index) => (
          <div key={index} className="flex flex-wrap gap-2" data-testid="journal-line">
            <Input
              aria-label={T.accountCode}
              list={SUGGESTIONS_ID}
              value={line.code}
              onChange={(event) => update(index, { code: event.target.value.toUpperCase() })}
              className="w-56 font-mono"
            />
            <Input aria-label={T.debitRupees} type="number" min={0} step="0.01" value={line.debit} onChange={(event) => update(index, { debit: event.target.value })} className="w-36" placeholder={T.debitRupees} />
            <Input aria-label={T.creditRupees} type="number" min={0} step="0.01" value={line.credit} onChange={(event) => update(index, { credit: event.target.value })} className="w-36" placeholder={T.creditRupees} />
            {lines.length > 2 ? (
              <Button type="button" variant="ghost" size="sm" aria-label={JOURNAL_TEXTS.removeLine(index + 1)} data-testid="journal-line-remove" onClick={() => setLines((current) => withoutJournalLine(current, index))}>
                ×
              </Button>
            ) : null}
          </div>
        ))}
        <Button variant="ghost" size="sm" onClick={() => setLines((current) => [...current, { code: "", debit: "", credit: "" }])}>
          {T.addLine}
        </Button>
        <p className="text-sm" data-testid="journal-totals">{journalTotalsText(totals)}</p>
        {problem ? (
          <p className="text-sm text-red-700 dark:text-red-400" role="alert" data-testid="journal-line-problem">
            {problem}
          </p>
        ) : null}
        <Button data-testid="post-journal" disabled={posting || !canPostJournal(narration, lines)} onClick={() => void post()}>
          {posting ? T.posting : T.postJournal}
        </Button>
      </CardContent>
    </Card>
  );
}

export function ManualNotes({ period }: { period: string | null; status: BooksStatus }) {
  const { can } = useBooksOrg();
  const dayBook = useAccountingReport<DayBookVoucher[]>("day-book", period, period !== null);
  return (
    <div className="space-y-4" data-testid="manual-notes">
      <Card>
        <CardHeader>
          <CardTitle>{T.journalVouchers}</CardTitle>
        </CardHeader>
        <CardContent>
          <VoucherList vouchers={dayBook.data ?? []} empty={T.noJournals} />
        </CardContent>
      </Card>
      {can("accounts.journal") ? <JournalEntry /> : null}
    </div>
  );
}
