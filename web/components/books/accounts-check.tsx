"use client";
// "Accounts check": the trial balance in group and ledger views with its
// files, the party ageing cards, the ledger box, the opening-balance post and
// the shop-bill import.
import { useState } from "react";

import { useToast } from "@/components/providers/toast-provider";
import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { Input } from "@/components/ui/input";
import { Table, TableBody, TableCell, TableFooter, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { BOOKS_CSV_AMOUNT_COLUMNS, BOOKS_FILE_TEXTS, downloadCsv, runExport, trialBalanceGroupRows, trialBalanceLedgerRows } from "@/lib/books/books-files";
import { booksHref, toPeriodKey } from "@/lib/books/books-location";
import { unpostedCounts } from "@/lib/books/books-overview";
import { allGroupIds, GROUP_INDENT_PX, groupTreeRows, LEDGER_LINES_SHOWN, type AgeingItem, type LedgerReport, type TrialBalanceReport } from "@/lib/books/books-reports";
import { BOOKS_TEXTS as T } from "@/lib/books/books-texts";
import { openingBalancesJournal } from "@/lib/books/journal-entry";
import { formatPaise } from "@/lib/money/money";
import type { BooksStatus } from "@/lib/offline/sync/books-status";
import { shopHref } from "@/lib/shell/shop-branch";
import { useShopBranchKey } from "@/lib/session/use-shop-branch";

import { postJournal, useImportShopBills } from "./books-actions";
import { errorMessage, useAccountingReport, useBooksOrg, useBooksReport, useReloadBooks } from "./books-queries";


export function ImportShopBillsButton({ label = T.importBills }: { label?: string }) {
  const importBills = useImportShopBills();
  return (
    <Button data-testid="import-shop-bills" disabled={importBills.isPending} onClick={() => importBills.mutate()}>
      {importBills.isPending ? T.importing : label}
    </Button>
  );
}

export function AccountsCheck({ period, status }: { period: string | null; status: BooksStatus }) {
  const { can } = useBooksOrg();
  const [ledgerCode, setLedgerCode] = useState("SALES");
  const trial = useBooksReport<TrialBalanceReport>("trial-balance", period);
  const ageing = useAccountingReport<AgeingItem[]>("party-ageing", period);

  let body;
  if (trial.isPending) body = <p className="text-sm text-neutral-600">{T.loadingTrialBalance}</p>;
  else if (trial.isError) {
    body = (
      <Card>
        <CardContent className="space-y-3 py-6 text-sm">
          <p>{T.trialBalanceFailed}</p>
          {can("accounts.journal") ? <ImportShopBillsButton /> : null}
        </CardContent>
      </Card>
    );
  } else if (trial.data.rows.length === 0) {
    const { sales, purchases, expenses } = unpostedCounts(status);
    const waiting = sales + purchases + expenses;
    body = (
      <Card data-testid="trial-balance-empty">
        <CardContent className="space-y-3 py-6 text-sm">
          <p>{T.noBalances}</p>
          {waiting > 0 ? <p>{T.billsWaiting(waiting)}</p> : null}
          {can("accounts.journal") ? <ImportShopBillsButton label={T.importFromShop} /> : <p>{T.askOwner}</p>}
        </CardContent>
      </Card>
    );
  } else body = <TrialBalanceCard report={trial.data} period={period} onLedger={setLedgerCode} />;

  return (
    <div className="space-y-4" data-testid="accounts-check">
      {body}
      {ageing.data ? <AgeingCards items={ageing.data} /> : null}
      <LedgerBox period={period} code={ledgerCode} onCode={setLedgerCode} />
      {can("accounts.journal") ? <OpeningBalances /> : null}
      <p className="text-sm">
        <AppLink className="text-sky-700 underline dark:text-sky-400" href={booksHref({ area: "setup", section: "export-jobs", period })}>
          {T.exportJobsLine}
        </AppLink>
      </p>
      {can("accounts.journal") && trial.data && trial.data.rows.length > 0 ? <ImportShopBillsButton /> : null}
    </div>
  );
}

function TrialBalanceCard({ report, period, onLedger }: { report: TrialBalanceReport; period: string | null; onLedger: (code: string) => void }) {
  const { can } = useBooksOrg();
  const { toast } = useToast();
  const [view, setView] = useState<"group" | "ledger">("group");
  const [expanded, setExpanded] = useState<Set<string>>(() => new Set());
  const [exporting, setExporting] = useState(false);
  const rows = groupTreeRows(report.groupTree, expanded);
  const toggle = (id: string) =>
    setExpanded((current) => {
      const next = new Set(current);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });
  const serverExport = async (viewMode: "group" | "ledger", format: "PDF" | "XLSX") => {
    setExporting(true);
    try {
      const savedTo = await runExport({ exportType: viewMode === "group" ? "GROUP_SUMMARY" : "TRIAL_BALANCE", format, parameters: { periodKey: toPeriodKey(period), viewMode } });
      toast({ title: T.exportDone, description: savedTo, variant: "success" });
    } catch (error) {
      toast({ title: T.exportFailed, description: errorMessage(error, T.exportFailed), variant: "destructive" });
    } finally {
      setExporting(false);
    }
  };
  // Each file says where it went, as the other downloads do.
  const said = (saving: Promise<string>) =>
    void saving.then(
      (line) => toast({ title: line, variant: "success" }),
      (error: unknown) => toast({ title: T.exportFailed, description: errorMessage(error, T.exportFailed), variant: "destructive" }),
    );
  const ledgerCsv = () => said(downloadCsv(BOOKS_FILE_TEXTS.ledgerCsv, BOOKS_FILE_TEXTS.ledgerHeader, trialBalanceLedgerRows(report), BOOKS_CSV_AMOUNT_COLUMNS.ledgers));
  const groupsCsv = () => said(downloadCsv(BOOKS_FILE_TEXTS.groupsCsv, BOOKS_FILE_TEXTS.groupsHeader, trialBalanceGroupRows(report.groupTree), BOOKS_CSV_AMOUNT_COLUMNS.groups));
  return (
    <Card data-testid="trial-balance">
      <CardHeader className="flex flex-row flex-wrap items-center justify-between gap-2">
        <CardTitle data-testid="trial-balance-title">{report.balanced ? T.trialBalanceBalanced : T.trialBalanceOut}</CardTitle>
        <div className="flex flex-wrap gap-2">
          {can("report.export") ? (
            <>
              <Button size="sm" variant="outline" disabled={exporting} onClick={() => void serverExport("group", "PDF")}>{T.pdfGroups}</Button>
              <Button size="sm" variant="outline" disabled={exporting} onClick={() => void serverExport("group", "XLSX")}>{T.excelGroups}</Button>
              <Button size="sm" variant="outline" disabled={exporting} onClick={() => void serverExport("ledger", "PDF")}>{T.pdfLedgers}</Button>
              <Button size="sm" variant="outline" disabled={exporting} onClick={() => void serverExport("ledger", "XLSX")}>{T.excelLedgers}</Button>
            </>
          ) : null}
          <Button size="sm" variant="outline" data-testid="trial-balance-csv" onClick={ledgerCsv}>
            {T.csv}
          </Button>
        </div>
      </CardHeader>
      <CardContent className="space-y-3">
        <div className="flex flex-wrap gap-2">
          <Button size="sm" variant={view === "group" ? "default" : "outline"} onClick={() => setView("group")}>{T.groupView}</Button>
          <Button size="sm" variant={view === "ledger" ? "default" : "outline"} onClick={() => setView("ledger")}>{T.ledgerView}</Button>
          {view === "group" ? (
            <>
              <Button size="sm" variant="ghost" onClick={() => setExpanded(allGroupIds(report.groupTree))}>{T.expandAll}</Button>
              <Button size="sm" variant="ghost" onClick={() => setExpanded(new Set())}>{T.collapseAll}</Button>
              <Button size="sm" variant="ghost" data-testid="groups-csv" onClick={groupsCsv}>{T.exportGroupsCsv}</Button>
            </>
          ) : null}
        </div>
        {view === "group" ? (
          report.groupTree.length === 0 ? (
            <p className="text-sm text-neutral-600">{T.noGroups}</p>
          ) : (
            <Table data-testid="trial-balance-groups">
              <TableHeader>
                <TableRow>
                  <TableHead>{T.accountGroup}</TableHead>
                  <TableHead className="text-right">{T.debit}</TableHead>
                  <TableHead className="text-right">{T.credit}</TableHead>
                </TableRow>
              </TableHeader>
              <TableBody>
                {rows.map((row) => (
                  <TableRow
                    key={row.key}
                    className="cursor-pointer"
                    onClick={() => (row.kind === "group" ? row.expandable && toggle(row.key.slice(2)) : onLedger(row.code ?? ""))}
                  >
                    <TableCell style={{ paddingLeft: `${8 + row.depth * GROUP_INDENT_PX}px` }}>
                      {row.kind === "group" ? (
                        <span className="font-medium">{`${row.expandable ? (row.expanded ? "▾ " : "▸ ") : ""}${row.name}`}</span>
                      ) : (
                        <span>
                          <span className="font-mono text-xs text-neutral-500">{row.code}</span> {row.name}
                          {row.isPartyLedger ? ` ${T.partyLedger}` : ""}
                        </span>
                      )}
                    </TableCell>
                    <TableCell className="text-right">{formatPaise(row.debitPaise)}</TableCell>
                    <TableCell className="text-right">{formatPaise(row.creditPaise)}</TableCell>
                  </TableRow>
                ))}
              </TableBody>
              <GrandTotal report={report} span={1} />
            </Table>
          )
        ) : (
          <Table data-testid="trial-balance-ledgers">
            <TableHeader>
              <TableRow>
                <TableHead>{T.ledgerAccount}</TableHead>
                <TableHead>{T.type}</TableHead>
                <TableHead className="text-right">{T.debit}</TableHead>
                <TableHead className="text-right">{T.credit}</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {report.rows.map((row) => (
                <TableRow key={row.code} className="cursor-pointer" onClick={() => onLedger(row.code)}>
                  <TableCell>
                    <span className="font-mono text-xs text-neutral-500">{row.code}</span> {row.name}
                    {row.isPartyLedger ? ` ${T.party}` : ""}
                  </TableCell>
                  <TableCell>{row.type}</TableCell>
                  <TableCell className="text-right">{formatPaise(row.debitPaise)}</TableCell>
                  <TableCell className="text-right">{formatPaise(row.creditPaise)}</TableCell>
                </TableRow>
              ))}
            </TableBody>
            <GrandTotal report={report} span={2} />
          </Table>
        )}
      </CardContent>
    </Card>
  );
}

function GrandTotal({ report, span }: { report: TrialBalanceReport; span: number }) {
  return (
    <TableFooter>
      <TableRow>
        <TableCell colSpan={span} className="font-semibold">{T.grandTotal}</TableCell>
        <TableCell className="text-right font-semibold" data-testid="trial-balance-total-debit">{formatPaise(report.totalDebitPaise)}</TableCell>
        <TableCell className="text-right font-semibold" data-testid="trial-balance-total-credit">{formatPaise(report.totalCreditPaise)}</TableCell>
      </TableRow>
    </TableFooter>
  );
}

function AgeingCards({ items }: { items: readonly AgeingItem[] }) {
  const { branchKey } = useShopBranchKey();
  const receivables = items.filter((item) => item.itemType === "RECEIVABLE");
  const payables = items.filter((item) => item.itemType === "PAYABLE");
  const list = (rows: readonly AgeingItem[], empty: string) =>
    rows.length === 0 ? (
      <p className="text-sm text-neutral-600">{empty}</p>
    ) : (
      <ul className="space-y-1 text-sm">
        {rows.map((item) => (
          <li key={item.partyName} className="flex justify-between gap-2">
            <span>{item.partyName}</span>
            <span>{formatPaise(item.total)}</span>
          </li>
        ))}
      </ul>
    );
  return (
    <div className="grid gap-4 md:grid-cols-2">
      <Card>
        <CardHeader>
          <CardTitle>{T.debtors}</CardTitle>
        </CardHeader>
        <CardContent className="space-y-2">
          {list(receivables, T.noReceivables)}
          <AppLink className="text-sm text-sky-700 underline dark:text-sky-400" href={shopHref(T.customersPath, branchKey)}>{T.customers}</AppLink>
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle>{T.creditors}</CardTitle>
        </CardHeader>
        <CardContent className="space-y-2">
          {list(payables, T.noPayables)}
          <AppLink className="text-sm text-sky-700 underline dark:text-sky-400" href={shopHref(T.suppliersPath, branchKey)}>{T.suppliers}</AppLink>
        </CardContent>
      </Card>
    </div>
  );
}

function LedgerBox({ period, code, onCode }: { period: string | null; code: string; onCode: (code: string) => void }) {
  const trimmed = code.trim();
  const ledger = useBooksReport<LedgerReport>("ledger", period, { code: trimmed, enabled: trimmed !== "" });
  const lines = ledger.data?.lines.slice(-LEDGER_LINES_SHOWN) ?? [];
  return (
    <Card data-testid="ledger-box">
      <CardHeader>
        <CardTitle>{T.ledgerTitle(trimmed)}</CardTitle>
      </CardHeader>
      <CardContent className="space-y-2">
        <Input aria-label={T.ledgerCode} value={code} onChange={(event) => onCode(event.target.value.toUpperCase())} className="max-w-xs font-mono" />
        {lines.length === 0 ? (
          <p className="text-sm text-neutral-600">{T.ledgerEmpty}</p>
        ) : (
          <ul className="space-y-1 text-sm">
            {lines.map((line) => (
              <li key={line.id} className="flex justify-between gap-2">
                <span>{`${line.date.slice(0, 10)} · ${line.narration}`}</span>
                <span>{formatPaise(line.balancePaise)}</span>
              </li>
            ))}
          </ul>
        )}
      </CardContent>
    </Card>
  );
}

function OpeningBalances() {
  const { toast } = useToast();
  const reload = useReloadBooks();
  const [cash, setCash] = useState("");
  const [bank, setBank] = useState("");
  const [posting, setPosting] = useState(false);
  const post = async () => {
    const journal = openingBalancesJournal(cash, bank);
    if ("error" in journal) {
      toast({ title: journal.error, variant: "destructive" });
      return;
    }
    setPosting(true);
    try {
      await postJournal(journal);
      toast({ title: T.openingPosted, variant: "success" });
      setCash("");
      setBank("");
      await reload();
    } catch (error) {
      toast({ title: T.openingFailed, description: errorMessage(error, T.openingFailed), variant: "destructive" });
    } finally {
      setPosting(false);
    }
  };
  return (
    <Card data-testid="opening-balances">
      <CardHeader>
        <CardTitle>{T.openingTitle}</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-wrap items-end gap-2">
        <label className="flex flex-col gap-1 text-xs">
          {T.openingCash}
          <Input type="number" min={0} step="0.01" value={cash} onChange={(event) => setCash(event.target.value)} className="w-40" />
        </label>
        <label className="flex flex-col gap-1 text-xs">
          {T.openingBank}
          <Input type="number" min={0} step="0.01" value={bank} onChange={(event) => setBank(event.target.value)} className="w-40" />
        </label>
        <Button disabled={posting} onClick={() => void post()}>
          {T.postToCapital}
        </Button>
      </CardContent>
    </Card>
  );
}
