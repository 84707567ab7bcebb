"use client";
// "Financials": the profit and loss account (trading and P&L parts) and the
// balance sheet in Schedule III form, each with its CSV of the same figures.
import { useToast } from "@/components/providers/toast-provider";
import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { balanceSheetRows, BOOKS_CSV_AMOUNT_COLUMNS, BOOKS_FILE_TEXTS, downloadCsv, profitAndLossRows } from "@/lib/books/books-files";
import { booksHref } from "@/lib/books/books-location";
import { balanceSheetColumns, netResultText, type BalanceSheetReport, type PnlLine, type PnlReport } from "@/lib/books/books-reports";
import { BOOKS_TEXTS as T } from "@/lib/books/books-texts";
import { formatPaise, toPaiseBigInt } from "@/lib/money/money";
import type { BooksStatus } from "@/lib/offline/sync/books-status";

import { ImportShopBillsButton } from "./accounts-check";
import { useBooksOrg, useBooksReport } from "./books-queries";

function SideTable({ title, lines }: { title: string; lines: readonly PnlLine[] }) {
  return (
    <div className="flex-1 space-y-1">
      <p className="text-xs font-semibold uppercase text-neutral-500">{title}</p>
      <ul className="space-y-1 text-sm">
        {lines.map((line) => (
          <li key={`${line.label}:${line.code ?? ""}`} className="flex justify-between gap-2">
            <span>
              {line.label}
              {line.code ? ` (${line.code})` : ""}
            </span>
            <span>{formatPaise(line.amountPaise)}</span>
          </li>
        ))}
      </ul>
    </div>
  );
}

/** A CSV saved from this page says where it went, as the other downloads do. */
function useSaidDownload(): (saving: Promise<string>) => void {
  const { toast } = useToast();
  return (saving) =>
    void saving.then(
      (line) => toast({ title: line, variant: "success" }),
      (error: unknown) => toast({ title: BOOKS_FILE_TEXTS.exportFailed, description: error instanceof Error ? error.message : undefined, variant: "destructive" }),
    );
}

function ProfitAndLoss({ report }: { report: PnlReport }) {
  const said = useSaidDownload();
  return (
    <Card data-testid="pnl">
      <CardHeader className="flex flex-row items-center justify-between gap-2">
        <CardTitle>{T.pnlTitle}</CardTitle>
        <Button size="sm" variant="outline" data-testid="pnl-csv" onClick={() => said(downloadCsv(BOOKS_FILE_TEXTS.pnlCsv, BOOKS_FILE_TEXTS.amountHeader, profitAndLossRows(report), BOOKS_CSV_AMOUNT_COLUMNS.particulars))}>
          {T.downloadCsv}
        </Button>
      </CardHeader>
      <CardContent className="space-y-4">
        <div className="space-y-2">
          <p className="font-medium">{T.tradingAccount}</p>
          <div className="flex flex-col gap-4 md:flex-row">
            <SideTable title={T.debitDr} lines={report.trading.debitSide} />
            <SideTable title={T.creditCr} lines={report.trading.creditSide} />
          </div>
          <p className="text-sm text-neutral-600">{T.stockLine(formatPaise(report.openingStockPaise), formatPaise(report.closingStockPaise), formatPaise(report.grossProfitPaise))}</p>
        </div>
        <div className="space-y-2">
          <p className="font-medium">{T.pnlTitle}</p>
          <div className="flex flex-col gap-4 md:flex-row">
            <SideTable title={T.indirectExpenses} lines={report.profitLoss.debitSide} />
            <SideTable title={T.indirectIncome} lines={report.profitLoss.creditSide} />
          </div>
          <p className="text-sm text-neutral-600">{T.incomeExpense(formatPaise(report.incomePaise), formatPaise(report.expensePaise))}</p>
        </div>
        <p className="text-lg font-semibold" data-testid="pnl-net">{netResultText(report.netProfitPaise)}</p>
      </CardContent>
    </Card>
  );
}

function BalanceSheet({ report }: { report: BalanceSheetReport }) {
  const said = useSaidDownload();
  const columns = balanceSheetColumns(report);
  const sum = (lines: readonly { amountPaise: string }[]) => lines.reduce((total, line) => total + toPaiseBigInt(line.amountPaise), 0n);
  const column = (title: string, lines: typeof columns.assets.lines, mark: string) => (
    <div className="flex-1 space-y-1">
      <p className="text-xs font-semibold uppercase text-neutral-500">{title}</p>
      <ul className="space-y-1 text-sm">
        {lines.map((line) => (
          <li key={line.code} className="flex justify-between gap-2">
            <span>
              {line.name}
              {line.isPartyLedger ? ` ${mark}` : ""}
            </span>
            <span>{formatPaise(line.amountPaise)}</span>
          </li>
        ))}
      </ul>
      <p className="border-t pt-1 text-sm font-semibold">{T.total(formatPaise(sum(lines)))}</p>
    </div>
  );
  return (
    <Card data-testid="balance-sheet">
      <CardHeader className="flex flex-row items-center justify-between gap-2">
        <CardTitle>{report.balanced ? T.balanceSheetBalanced : T.balanceSheetCheck}</CardTitle>
        <Button size="sm" variant="outline" data-testid="balance-sheet-csv" onClick={() => said(downloadCsv(BOOKS_FILE_TEXTS.balanceSheetCsv, BOOKS_FILE_TEXTS.amountHeader, balanceSheetRows(report), BOOKS_CSV_AMOUNT_COLUMNS.particulars))}>
          {T.downloadCsv}
        </Button>
      </CardHeader>
      <CardContent className="space-y-3">
        <p className="text-sm text-neutral-600">{T.balanceSheetNote}</p>
        <div className="flex flex-col gap-6 md:flex-row">
          {column(T.equityAndLiabilities, columns.equityAndLiabilities.lines, T.creditorMark)}
          {column(T.assets, columns.assets.lines, T.debtorMark)}
        </div>
        <p className="text-sm">{T.carried(formatPaise(report.retainedEarningsPaise))}</p>
      </CardContent>
    </Card>
  );
}

export function FinancialsSection({ period }: { period: string | null; status: BooksStatus }) {
  const { can } = useBooksOrg();
  const pnl = useBooksReport<PnlReport>("pnl", period);
  const sheet = useBooksReport<BalanceSheetReport>("balance-sheet", period);
  return (
    <div className="space-y-4" data-testid="financials">
      {pnl.isPending ? (
        <p className="text-sm text-neutral-600">{T.loadingPnl}</p>
      ) : pnl.isError ? (
        <div className="space-y-2 text-sm">
          <p>{T.pnlFailed}</p>
          {can("accounts.journal") ? <ImportShopBillsButton /> : null}
        </div>
      ) : (
        <ProfitAndLoss report={pnl.data} />
      )}
      {sheet.isPending ? <p className="text-sm text-neutral-600">{T.loadingBalanceSheet}</p> : sheet.isError ? <p className="text-sm">{T.balanceSheetFailed}</p> : <BalanceSheet report={sheet.data} />}
      <p className="text-sm">
        <AppLink className="text-sky-700 underline dark:text-sky-400" href={booksHref({ area: "setup", section: "export-jobs", period })}>
          {T.exportJobsFinancials}
        </AppLink>
      </p>
    </div>
  );
}
