"use client";
// Setup "Opening balances": the new fiscal year's carried balances with their
// confirmation and one adjustment line, the opening-balance import from a
// pasted trial balance, the day book CSV and the month locks.
import { useState } from "react";

import { useToast } from "@/components/providers/toast-provider";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { FieldError } from "@/components/ui/field-error";
import { Input } from "@/components/ui/input";
import { Textarea } from "@/components/ui/textarea";
import { apiFetch, apiFetchBlob } from "@/lib/api/api-client";
import { toPeriodKey } from "@/lib/books/books-location";
import { dayBookExportHref } from "@/lib/books/books-reports";
import { periodLockable } from "@/lib/books/books-setup";
import { amountPaise, paiseTwoDecimals } from "@/lib/books/journal-entry";
import { LEDGER_TEXTS as T } from "@/lib/books/ledger-texts";
import { OPENING_IMPORT_TEXTS, openingImportJournal, parseOpeningRows, previewAmount, rowIsInvalid, type OpeningRow } from "@/lib/books/opening-import";
import type { BooksStatus } from "@/lib/offline/sync/books-status";
import { formatPaise, toPaiseBigInt } from "@/lib/money/money";
import { savedFileLine, saveOrShareFile } from "@/lib/shell/save-file";

import { postJournal } from "./books-actions";
import { errorMessage, useBooksOrg, useBooksRead } from "./books-queries";
import { useBooksWrite } from "./books-write";

interface FiscalYearOpening {
  targetFiscalYear: string;
  previousFiscalYear: string;
  asOfDate: string;
  confirmed: boolean;
  highlights: { cashPaise: string; bankPaise: string; inventoryPaise: string; capitalPaise: string };
  lines: { code: string; name: string; debitPaise: string; creditPaise: string }[];
}

interface AccountingPeriod {
  periodKey: string;
  fiscalYear: string;
  status: string;
}

const OPENING_PATH = "/api/v1/books/fiscal-year-opening";
const PERIODS_PATH = "/api/v1/accounting/periods";

const dashWhenZero = (paise: string) => (toPaiseBigInt(paise) === 0n ? T.none : formatPaise(paise));

function FiscalYearOpeningCard() {
  const { can } = useBooksOrg();
  const opening = useBooksRead<FiscalYearOpening>("fiscal-year-opening", "current", OPENING_PATH);
  const { busy, run } = useBooksWrite();
  const [code, setCode] = useState("INVENTORY");
  const [debit, setDebit] = useState("");
  const [credit, setCredit] = useState("");
  const [error, setError] = useState<string | null>(null);
  const data = opening.data;
  const adjust = async () => {
    if (!data) {
      setError(T.loadPreviewFirst);
      return;
    }
    const debitPaise = amountPaise(debit);
    const creditPaise = amountPaise(credit);
    if (debitPaise === null || creditPaise === null) {
      setError(T.validDebitCredit);
      return;
    }
    setError(null);
    const line = { code: code.trim().toUpperCase(), debitRupees: Number(paiseTwoDecimals(debitPaise)), creditRupees: Number(paiseTwoDecimals(creditPaise)) };
    const posted = await run("adjust", () => apiFetch(OPENING_PATH, { method: "POST", body: JSON.stringify({ action: "adjust", fiscalYear: data.targetFiscalYear, lines: [line] }) }).then(() => T.adjustmentPosted), T.adjustmentFailed);
    if (posted) {
      setDebit("");
      setCredit("");
    }
  };
  const tile = (label: string, paise: string | undefined) => (
    <div className="rounded-md border border-neutral-200 p-2 dark:border-neutral-800">
      <p className="text-xs text-neutral-500">{label}</p>
      <p className="font-medium">{formatPaise(paise ?? "0")}</p>
    </div>
  );
  return (
    <Card data-testid="fy-opening">
      <CardHeader>
        <CardTitle>{T.fyOpening}</CardTitle>
        <p className="text-sm text-neutral-600 dark:text-neutral-400">{T.fyOpeningHint}</p>
      </CardHeader>
      <CardContent className="space-y-3">
        <div className="grid grid-cols-2 gap-2 sm:grid-cols-4">
          {tile(T.cashInHand, data?.highlights.cashPaise)}
          {tile(T.bank, data?.highlights.bankPaise)}
          {tile(T.openingStock, data?.highlights.inventoryPaise)}
          {tile(T.capital, data?.highlights.capitalPaise)}
        </div>
        {data ? <p className="text-sm">{T.fyLine(data.targetFiscalYear, data.previousFiscalYear, data.asOfDate, data.confirmed)}</p> : null}
        {data && data.lines.length === 0 ? (
          <p className="text-sm text-neutral-600 dark:text-neutral-400">{T.noBalanceSheet}</p>
        ) : (
          <table className="w-full text-sm">
            <tbody>
              {(data?.lines ?? []).slice(0, 20).map((line) => (
                <tr key={line.code} className="border-b">
                  <td className="font-mono">{line.code}</td>
                  <td>{line.name}</td>
                  <td className="text-right">{dashWhenZero(line.debitPaise)}</td>
                  <td className="text-right">{dashWhenZero(line.creditPaise)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
        {can("accounts.journal") ? (
          <>
            <Button
              disabled={!data || data.confirmed || busy !== null}
              onClick={() => data && void run("confirm", () => apiFetch(OPENING_PATH, { method: "POST", body: JSON.stringify({ action: "confirm", fiscalYear: data.targetFiscalYear }) }).then(() => T.openingConfirmed), T.confirmFailed)}
            >
              {data?.confirmed ? T.confirmed : T.confirmOpening}
            </Button>
            <p className="text-sm font-medium">{T.adjustTitle}</p>
            <div className="flex flex-wrap items-end gap-2">
              <Input aria-label={T.ledgerCode} value={code} onChange={(event) => setCode(event.target.value.toUpperCase())} className="w-40 font-mono" />
              <Input aria-label={T.debitRupees} placeholder={T.debitRupees} value={debit} onChange={(event) => setDebit(event.target.value)} className="w-32" />
              <Input aria-label={T.creditRupees} placeholder={T.creditRupees} value={credit} onChange={(event) => setCredit(event.target.value)} className="w-32" />
              <Button variant="outline" disabled={busy !== null} onClick={() => void adjust()}>
                {T.postAdjustment}
              </Button>
            </div>
            <FieldError text={error} />
          </>
        ) : null}
      </CardContent>
    </Card>
  );
}

function OpeningImportCard() {
  const { busy, run } = useBooksWrite();
  const posting = busy !== null;
  const [text, setText] = useState("");
  const [rows, setRows] = useState<OpeningRow[] | null>(null);
  const [codes, setCodes] = useState<string[]>([]);
  const [error, setError] = useState<string | null>(null);
  const preview = () => {
    const parsed = parseOpeningRows(text);
    setRows(parsed);
    setCodes(parsed.map(() => ""));
    setError(null);
  };
  const post = async () => {
    if (posting || rows === null) return;
    const journal = openingImportJournal(rows, codes);
    if ("error" in journal) {
      setError(journal.error);
      return;
    }
    setError(null);
    await run(
      "post",
      async () => {
        await postJournal(journal);
        setText("");
        setRows(null);
        setCodes([]);
        return T.openingPosted;
      },
      T.openingFailed,
    );
  };
  return (
    <Card data-testid="opening-import">
      <CardHeader>
        <CardTitle>{T.importTitle}</CardTitle>
        <p className="text-sm text-neutral-600 dark:text-neutral-400">{T.importHint}</p>
      </CardHeader>
      <CardContent className="space-y-3">
        <Textarea aria-label={T.importText} value={text} onChange={(event) => setText(event.target.value)} rows={6} className="font-mono" />
        <Button variant="outline" onClick={preview}>
          {T.previewRows}
        </Button>
        {rows === null ? null : rows.length === 0 ? (
          <p className="text-sm text-neutral-600 dark:text-neutral-400" data-testid="opening-preview-empty">
            {OPENING_IMPORT_TEXTS.noRows}
          </p>
        ) : (
          <table className="w-full text-sm" data-testid="opening-preview">
            <thead>
              <tr className="border-b text-left">
                <th>{T.account}</th>
                <th>{T.ledgerCode}</th>
                <th className="text-right">{T.debit}</th>
                <th className="text-right">{T.credit}</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((row, index) => (
                <tr key={index} className={rowIsInvalid(row) ? "border-b bg-red-50 dark:bg-red-950" : "border-b"} data-testid="opening-row" data-invalid={rowIsInvalid(row) || undefined}>
                  <td>{row.account}</td>
                  <td>
                    <Input
                      aria-label={`${T.ledgerCode} ${row.account}`}
                      placeholder={T.codePlaceholder}
                      value={codes[index] ?? ""}
                      onChange={(event) => setCodes((current) => current.map((value, at) => (at === index ? event.target.value.toUpperCase() : value)))}
                      className="w-40 font-mono"
                    />
                  </td>
                  <td className="text-right">{previewAmount(row.debitPaise)}</td>
                  <td className="text-right">{previewAmount(row.creditPaise)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
        {rows !== null && rows.length > 0 ? (
          <Button data-testid="post-opening" disabled={posting} onClick={() => void post()}>
            {T.postOpening}
          </Button>
        ) : null}
        <FieldError text={error} />
      </CardContent>
    </Card>
  );
}

function DayBookCard({ period }: { period: string | null }) {
  const { toast } = useToast();
  const [busy, setBusy] = useState(false);
  const key = toPeriodKey(period) ?? "all";
  const href = dayBookExportHref(period);
  const download = async () => {
    if (href === null) return;
    setBusy(true);
    try {
      const blob = await apiFetchBlob(href);
      const fileName = `day-book-${key}.csv`;
      toast({ title: savedFileLine(fileName, await saveOrShareFile(blob, fileName)), variant: "success" });
    } catch (failure) {
      toast({ title: T.downloadFailed, description: errorMessage(failure, T.downloadFailed), variant: "destructive" });
    } finally {
      setBusy(false);
    }
  };
  return (
    <Card>
      <CardHeader>
        <CardTitle>{T.dayBookTitle}</CardTitle>
        <p className="text-sm text-neutral-600 dark:text-neutral-400">{T.dayBookHint}</p>
      </CardHeader>
      <CardContent>
        <Button variant="outline" disabled={busy} onClick={() => void download()}>
          {T.dayBookDownload}
        </Button>
      </CardContent>
    </Card>
  );
}

function PeriodsCard() {
  const { can } = useBooksOrg();
  const periods = useBooksRead<AccountingPeriod[]>("accounting-periods", "all", PERIODS_PATH);
  const { busy, run } = useBooksWrite();
  const rows = periods.data ?? [];
  const lock = (periodKey: string, lockKind: "SOFT" | "HARD") =>
    void run(`${periodKey}:${lockKind}`, () => apiFetch(PERIODS_PATH, { method: "POST", body: JSON.stringify({ periodKey, lockKind }) }).then(() => T.lockUpdated), T.lockFailed);
  return (
    <Card data-testid="accounting-periods">
      <CardHeader>
        <CardTitle>{T.periodsTitle}</CardTitle>
        <p className="text-sm text-neutral-600 dark:text-neutral-400">{T.periodsHint}</p>
      </CardHeader>
      <CardContent>
        {rows.length === 0 && !periods.isLoading ? (
          <p className="text-sm text-neutral-600 dark:text-neutral-400">{T.noPeriods}</p>
        ) : (
          <table className="w-full text-sm">
            <thead>
              <tr className="border-b text-left">
                <th>{T.period}</th>
                <th>{T.fiscalYear}</th>
                <th>{T.status}</th>
                <th>{T.action}</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((row) => (
                <tr key={row.periodKey} className="border-b" data-testid="period-row" data-period={row.periodKey}>
                  <td>{row.periodKey}</td>
                  <td>{row.fiscalYear}</td>
                  <td>{row.status}</td>
                  <td className="space-x-2">
                    {can("accounts.period_lock") ? (
                      <>
                        <Button size="sm" variant="outline" disabled={!periodLockable(row.status) || busy !== null} onClick={() => lock(row.periodKey, "SOFT")}>
                          {T.softLock}
                        </Button>
                        <Button size="sm" variant="outline" disabled={!periodLockable(row.status) || busy !== null} onClick={() => lock(row.periodKey, "HARD")}>
                          {T.hardLock}
                        </Button>
                      </>
                    ) : null}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </CardContent>
    </Card>
  );
}

export function OpeningSection({ period }: { period: string | null; status: BooksStatus }) {
  const { can } = useBooksOrg();
  return (
    <div className="space-y-4" data-testid="books-opening">
      <FiscalYearOpeningCard />
      {can("accounts.journal") ? <OpeningImportCard /> : null}
      {period !== null && can("report.export") ? <DayBookCard period={period} /> : null}
      <PeriodsCard />
    </div>
  );
}
