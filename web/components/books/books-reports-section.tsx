"use client";
// "Reports": the quick links, comparative P&L and cash flow for the month,
// party ageing, the day book with its CSV, and the year-end close.
import { useMutation, useQuery } from "@tanstack/react-query";

import { useToast } from "@/components/providers/toast-provider";
import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { Table, TableBody, TableCell, TableRow } from "@/components/ui/table";
import { apiFetch, apiFetchBlob } from "@/lib/api/api-client";
import { queryKeys } from "@/lib/api/query-keys";
import { booksHref, toPeriodKey } from "@/lib/books/books-location";
import { BOOKS_PATHS, dayBookExportHref, type AgeingItem, type CashFlow, type ComparativePnl, type DayBookVoucher, type YearEndPreview } from "@/lib/books/books-reports";
import { BOOKS_TEXTS as T, QUICK_REPORTS } from "@/lib/books/books-texts";
import { formatPaise } from "@/lib/money/money";
import { savedFileLine, saveOrShareFile } from "@/lib/shell/save-file";
import type { BooksStatus } from "@/lib/offline/sync/books-status";

import { errorMessage, useAccountingReport, useBooksOrg, useReloadBooks } from "./books-queries";
import { BooksTableHeader } from "./books-table";

export function VoucherList({ vouchers, empty }: { vouchers: readonly DayBookVoucher[]; empty: string }) {
  if (vouchers.length === 0) return <p className="text-sm text-neutral-600">{empty}</p>;
  return (
    <ul className="divide-y text-sm" data-testid="voucher-list">
      {vouchers.map((voucher) => (
        <li key={voucher.id} className="flex flex-wrap justify-between gap-2 py-2">
          <div>
            <p className="text-xs text-neutral-500">{`${voucher.entryDate.slice(0, 10)} · ${voucher.sourceType}`}</p>
            <p>{voucher.narration}</p>
          </div>
          <span>{`Dr ${formatPaise(voucher.totalDebitPaise)} / Cr ${formatPaise(voucher.totalCreditPaise)}`}</span>
        </li>
      ))}
    </ul>
  );
}

/**
 * The day book's CSV is a server file behind the session, so it is fetched
 * through the API client (a bare link would go without the sign-in) and saved.
 */
function DayBookCsvButton({ href, period }: { href: string; period: string | null }) {
  const { toast } = useToast();
  const download = useMutation({
    mutationFn: async () => {
      const fileName = `day-book-${toPeriodKey(period) ?? "all"}.csv`;
      return savedFileLine(fileName, await saveOrShareFile(await apiFetchBlob(href), fileName));
    },
    onSuccess: (line) => toast({ title: line, variant: "success" }),
    onError: (error) => toast({ title: T.exportFailed, description: errorMessage(error, T.exportFailed), variant: "destructive" }),
  });
  return (
    <Button size="sm" variant="outline" data-testid="day-book-csv" disabled={download.isPending} onClick={() => download.mutate()}>
      {T.downloadCsv}
    </Button>
  );
}

function YearEndClose() {
  const { orgId } = useBooksOrg();
  const { toast } = useToast();
  const reload = useReloadBooks();
  const preview = useQuery({
    queryKey: queryKeys.modules.books.report(orgId, "period-close", "preview"),
    queryFn: () => apiFetch<YearEndPreview>(BOOKS_PATHS.periodClose),
    enabled: orgId !== "",
    retry: false,
  });
  const close = useMutation({
    mutationFn: (label: string) => apiFetch(BOOKS_PATHS.periodClose, { method: "POST", body: JSON.stringify({ action: "close", fiscalYearLabel: label, postClosingJournal: true }) }),
    onSuccess: async () => {
      toast({ title: T.closed, variant: "success" });
      await reload();
    },
    onError: (error) => toast({ title: T.closeFailed, description: errorMessage(error, T.closeFailed), variant: "destructive" }),
  });
  const data = preview.data;
  return (
    <Card data-testid="year-end-close">
      <CardHeader>
        <CardTitle>{T.yearEnd}</CardTitle>
      </CardHeader>
      <CardContent className="space-y-2 text-sm">
        {data ? (
          <>
            <p>{T.fiscalYear(data.fiscalYearLabel)}</p>
            <p>{T.netProfit(formatPaise(data.netProfitPaise))}</p>
            <p>{T.openPeriods(data.openPeriodCount)}</p>
            <Button
              variant="destructive"
              disabled={close.isPending}
              onClick={() => {
                if (window.confirm(T.closeConfirm)) close.mutate(data.fiscalYearLabel);
              }}
            >
              {T.runClose}
            </Button>
          </>
        ) : null}
      </CardContent>
    </Card>
  );
}

export function BooksReportsSection({ period }: { period: string | null; status: BooksStatus }) {
  const { can } = useBooksOrg();
  const withPeriod = period !== null;
  const comparative = useAccountingReport<ComparativePnl>("comparative-pnl", period, withPeriod);
  const cash = useAccountingReport<CashFlow>("cash-flow", period, withPeriod);
  const ageing = useAccountingReport<AgeingItem[]>("party-ageing", period);
  const dayBook = useAccountingReport<DayBookVoucher[]>("day-book", period, withPeriod);
  const csvHref = can("report.export") ? dayBookExportHref(period) : null;
  return (
    <div className="space-y-4" data-testid="books-reports">
      <Card>
        <CardHeader>
          <CardTitle>{T.quickReports}</CardTitle>
          <p className="text-sm text-neutral-600">{T.quickReportsNote}</p>
        </CardHeader>
        <CardContent className="grid gap-2 md:grid-cols-5">
          {QUICK_REPORTS.map((report) => (
            <AppLink key={report.title} href={booksHref({ area: report.area, section: report.section, period })} className="rounded-md border p-3 text-sm hover:bg-neutral-50 dark:hover:bg-neutral-900">
              <p className="font-medium">{report.title}</p>
              <p className="text-xs text-neutral-600">{report.description}</p>
            </AppLink>
          ))}
          <p className="text-sm text-neutral-600 md:col-span-5">{T.fullReportsBelow}</p>
        </CardContent>
      </Card>
      <div className="grid gap-4 md:grid-cols-2">
        <Card>
          <CardHeader>
            <CardTitle>{T.comparative}</CardTitle>
          </CardHeader>
          <CardContent className="space-y-1 text-sm">
            {!withPeriod ? <p>{T.needsPeriod}</p> : null}
            {comparative.data ? (
              <>
                <p>{T.currentNet(formatPaise(comparative.data.current.netProfitPaise))}</p>
                <p>{T.priorNet(formatPaise(comparative.data.prior.netProfitPaise))}</p>
                <p>{T.variance(formatPaise(comparative.data.variancePaise), comparative.data.variancePercent)}</p>
              </>
            ) : null}
          </CardContent>
        </Card>
        <Card>
          <CardHeader>
            <CardTitle>{T.cashFlow}</CardTitle>
          </CardHeader>
          <CardContent className="space-y-1 text-sm">
            {!withPeriod ? <p>{T.needsPeriod}</p> : null}
            {cash.data ? (
              <>
                <p>{`${T.inflow} ${formatPaise(cash.data.inflowPaise)}`}</p>
                <p>{`${T.outflow} ${formatPaise(cash.data.outflowPaise)}`}</p>
                <p>{`${T.net} ${formatPaise(cash.data.netPaise)}`}</p>
              </>
            ) : null}
          </CardContent>
        </Card>
      </div>
      <Card>
        <CardHeader>
          <CardTitle>{T.ageing}</CardTitle>
        </CardHeader>
        <CardContent>
          {!ageing.data || ageing.data.length === 0 ? (
            <p className="text-sm text-neutral-600">{T.noAgeing}</p>
          ) : (
            <Table>
              <BooksTableHeader columns={T.ageingColumns} />
              <TableBody>
                {ageing.data.map((item) => (
                  <TableRow key={`${item.itemType}:${item.partyName}`}>
                    <TableCell>{item.partyName}</TableCell>
                    <TableCell>{item.itemType}</TableCell>
                    <TableCell>{formatPaise(item.current)}</TableCell>
                    <TableCell>{formatPaise(item.d30)}</TableCell>
                    <TableCell>{formatPaise(item.total)}</TableCell>
                  </TableRow>
                ))}
              </TableBody>
            </Table>
          )}
        </CardContent>
      </Card>
      <Card>
        <CardHeader className="flex flex-row items-center justify-between gap-2">
          <CardTitle>{T.dayBook}</CardTitle>
          {csvHref ? <DayBookCsvButton href={csvHref} period={period} /> : null}
        </CardHeader>
        <CardContent>{withPeriod ? <VoucherList vouchers={dayBook.data ?? []} empty={T.noVouchers} /> : <p className="text-sm text-neutral-600">{T.needsPeriod}</p>}</CardContent>
      </Card>
      {can("accounts.period_lock") ? <YearEndClose /> : null}
    </div>
  );
}
