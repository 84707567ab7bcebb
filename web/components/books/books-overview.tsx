"use client";
// The overview of a return month: its reads (P&L, GST register, findings,
// day book, GST exports, return preparations), the tiles, the action queue
// in its fixed order, recent journals and exports, and the compliance snapshot.
import type { ReactNode } from "react";

import { AppLink } from "@/components/ui/app-link";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { booksHref, periodLabel, toGstPeriod, toPeriodKey } from "@/lib/books/books-location";
import {
  findingCounts,
  gstNetPayablePaise,
  overviewActionQueue,
  overviewBadgeText,
  OVERVIEW_TEXTS,
  recentExportLine,
  unpostedCounts,
  type ComplianceFinding,
  type GstRegister,
  type ReturnPreparation,
} from "@/lib/books/books-overview";
import { accountingReportPath, booksReportPath, BOOKS_PATHS, netResultText, periodKeyPart, type DayBookVoucher, type PnlReport } from "@/lib/books/books-reports";
import { OVERVIEW_PAGE_TEXTS as T } from "@/lib/books/books-texts";
import { formatPaise, toPaiseBigInt } from "@/lib/money/money";
import type { BooksStatus } from "@/lib/offline/sync/books-status";
import { cn } from "@/lib/utils";

import { useBooksOrg, useBooksRead } from "./books-queries";
import { VoucherList } from "./books-reports-section";
import { MonthlyCloseCard } from "./monthly-close-card";

const RECENT_COUNT = 5;

interface GstExport {
  id: string;
  returnType: string;
  period: string;
  createdAt: string;
}

function useOverviewRead<Data>(name: string, period: string | null, path: string, enabled = true) {
  return useBooksRead<Data>(`overview-${name}`, periodKeyPart(period), path, enabled);
}

function Tile({ title, value, note, tone, failed, testId }: { title: string; value: ReactNode; note?: string; tone?: "good" | "bad"; failed: boolean; testId: string }) {
  return (
    <Card data-testid={testId}>
      <CardContent className="space-y-1 py-4">
        <p className="text-xs uppercase text-neutral-500">{title}</p>
        <p className={cn("text-xl font-semibold", tone === "good" && "text-emerald-700", tone === "bad" && "text-red-700")}>{failed ? T.couldNotLoad : value}</p>
        {note && !failed ? <p className="text-xs text-neutral-600">{note}</p> : null}
      </CardContent>
    </Card>
  );
}

export function BooksOverview({ period, status }: { period: string | null; status: BooksStatus }) {
  const { can } = useBooksOrg();
  const key = toPeriodKey(period) ?? "";
  const gst = toGstPeriod(period);
  const guardOn = (status.accountingFlags as { complianceGuardEnabled?: boolean } | undefined)?.complianceGuardEnabled === true;
  const pnl = useOverviewRead<PnlReport>("pnl", period, booksReportPath("pnl", gst));
  const register = useOverviewRead<GstRegister>("register", period, `${BOOKS_PATHS.gstRegisters}?periodKey=${encodeURIComponent(key)}&register=full`);
  const findings = useOverviewRead<{ findings: ComplianceFinding[]; organizationOpenCount?: number }>("findings", period, `${BOOKS_PATHS.complianceFindings}?periodKey=${encodeURIComponent(key)}`);
  const dayBook = useOverviewRead<DayBookVoucher[]>("day-book", period, accountingReportPath("day-book", gst), gst !== null);
  const exports = useOverviewRead<{ exports: GstExport[] }>("gst-exports", null, BOOKS_PATHS.gstReturns);
  const preps = useOverviewRead<{ preparations: ReturnPreparation[] }>(
    "preparation",
    period,
    `${BOOKS_PATHS.preparation}?periodKey=${encodeURIComponent(key)}`,
    can("accounts.gst_export") && guardOn,
  );

  const label = period ? periodLabel(period) : "";
  const findingList = findings.data?.findings ?? [];
  const counts = findingCounts(findingList);
  const openAudit = typeof status.openAuditFindings === "number" ? status.openAuditFindings : 0;
  const actions = overviewActionQueue({ status, findings: findingList, openAuditFindings: openAudit, preparations: preps.data?.preparations ?? (preps.isFetched ? [] : null), period });
  const failed: string[] = [];
  if (pnl.isError) failed.push(T.parts.pnl);
  if (register.isError) failed.push(T.parts.register);
  if (findings.isError) failed.push(T.parts.findings);
  if (dayBook.isError) failed.push(T.parts.dayBook);
  if (exports.isError) failed.push(T.parts.exports);
  const retry = () => {
    for (const query of [pnl, register, findings, dayBook, exports]) if (query.isError) void query.refetch();
  };
  const unposted = unpostedCounts(status);
  const autopilot = (status.gstAutopilot ?? {}) as { lastRunAt?: string; lastOutcome?: string; returns?: { returnType: string; status: string }[] };
  const returnStatus = (type: string) => (autopilot.returns?.find((entry) => entry.returnType === type)?.status ?? T.notStarted).replace(/_/g, " ");
  const net = pnl.data ? toPaiseBigInt(pnl.data.netProfitPaise) : 0n;
  const registerNet = gstNetPayablePaise(register.data);
  const docs = register.data?.documentCount ?? 0;

  return (
    <div className="space-y-4" data-testid="books-overview">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <div>
          <h2 className="text-xl font-semibold">{label}</h2>
          <p className="text-sm text-neutral-600">{T.description}</p>
        </div>
        <Badge variant={actions.length === 0 ? "secondary" : "destructive"} data-testid="overview-badge">
          {overviewBadgeText(actions)}
        </Badge>
      </div>
      <Card>
        <CardContent className="py-4">
          <p className="font-medium">{T.closeTitle}</p>
          <p className="text-sm text-neutral-600">{T.closeSteps}</p>
        </CardContent>
      </Card>
      {failed.length > 0 ? (
        <div className="rounded-md border border-amber-300 bg-amber-50 px-3 py-2 text-sm dark:border-amber-800 dark:bg-amber-950">
          <p className="font-medium">{T.someFailed}</p>
          <p>{failed.join(", ")}</p>
          <Button size="sm" variant="outline" className="mt-2" onClick={retry}>
            {T.retry}
          </Button>
        </div>
      ) : null}
      <Card>
        <CardHeader>
          <CardTitle>{T.autopilot}</CardTitle>
        </CardHeader>
        <CardContent className="space-y-1 text-sm">
          <p>{autopilot.lastRunAt ? T.autopilotLast(autopilot.lastRunAt, autopilot.lastOutcome ?? "") : T.autopilotIdle}</p>
          <p>{`GSTR1: ${returnStatus("GSTR1")} · GSTR3B: ${returnStatus("GSTR3B")}`}</p>
          {autopilot.lastOutcome === "completed" ? <p>{T.autopilotClear}</p> : null}
          {autopilot.lastOutcome === "exceptions" ? (
            <AppLink className="text-sky-700 underline" href={booksHref({ area: "gst", section: "return-prep", period })}>
              {T.reviewPrep}
            </AppLink>
          ) : null}
          <AppLink className="block text-sky-700 underline" href={booksHref({ area: "setup", section: "gst-autopilot", period })}>
            {T.configureAutopilot}
          </AppLink>
        </CardContent>
      </Card>
      <div className="grid gap-3 md:grid-cols-4">
        <Tile testId="tile-net-profit" title={T.netProfit} value={pnl.data ? formatPaise(pnl.data.netProfitPaise) : "…"} note={pnl.data ? netResultText(pnl.data.netProfitPaise) : undefined} tone={pnl.data ? (net >= 0n ? "good" : "bad") : undefined} failed={pnl.isError} />
        <Tile testId="tile-gst" title={T.gstNet} value={formatPaise(registerNet)} note={docs > 0 ? T.gstDocs(docs) : T.gstPreview} failed={register.isError} />
        <Tile
          testId="tile-findings"
          title={T.openFindings}
          value={String(counts.blockers + counts.warnings)}
          note={counts.blockers > 0 ? T.blockers(counts.blockers) : counts.warnings > 0 ? T.warnings(counts.warnings) : T.clear}
          failed={findings.isError}
        />
        <Tile
          testId="tile-unposted"
          title={T.unposted}
          value={String(unposted.sales + unposted.purchases + unposted.expenses)}
          note={unposted.sales + unposted.purchases + unposted.expenses > 0 ? T.unpostedParts(unposted.sales, unposted.purchases, unposted.expenses) : T.synced}
          failed={false}
        />
      </div>
      <div className="flex flex-wrap gap-3 text-sm">
        {T.shortcuts.map((shortcut) => (
          <AppLink key={shortcut.label} className="text-sky-700 underline" href={booksHref({ area: shortcut.area, section: shortcut.section, period })}>
            {shortcut.label}
          </AppLink>
        ))}
      </div>
      <MonthlyCloseCard period={period} />
      <Card data-testid="action-queue">
        <CardHeader>
          <CardTitle>{T.actionQueue}</CardTitle>
          <p className="text-sm text-neutral-600">{T.prioritized(label)}</p>
        </CardHeader>
        <CardContent className="space-y-2">
          {actions.length === 0 ? <p className="text-sm">{OVERVIEW_TEXTS.empty}</p> : null}
          {actions.map((action) => (
            <div key={action.id} className={cn("rounded-md border p-2 text-sm", action.tone === "danger" && "border-red-300", action.tone === "warning" && "border-amber-300")} data-testid="queue-action">
              {action.href ? (
                <AppLink className="font-medium underline" href={action.href}>
                  {action.title}
                </AppLink>
              ) : (
                <p className="font-medium">{action.title}</p>
              )}
              {action.detail ? <p className="text-neutral-600">{action.detail}</p> : null}
            </div>
          ))}
        </CardContent>
      </Card>
      <div className="grid gap-4 md:grid-cols-2">
        <Card>
          <CardHeader className="flex flex-row items-center justify-between">
            <div>
              <CardTitle>{T.recentJournals}</CardTitle>
              <p className="text-sm text-neutral-600">{T.dayBookOf(label)}</p>
            </div>
            <AppLink className="text-sm text-sky-700 underline" href={booksHref({ area: "accounts", section: "reports", period })}>
              {T.viewAll}
            </AppLink>
          </CardHeader>
          <CardContent>
            {dayBook.isLoading ? <p className="text-sm">{T.loadingJournals}</p> : dayBook.isError ? <p className="text-sm">{T.dayBookFailed}</p> : <VoucherList vouchers={(dayBook.data ?? []).slice(0, RECENT_COUNT)} empty={T.noVouchers} />}
          </CardContent>
        </Card>
        <Card>
          <CardHeader>
            <CardTitle>{T.recentExports}</CardTitle>
            <p className="text-sm text-neutral-600">{T.recentExportsNote}</p>
          </CardHeader>
          <CardContent className="text-sm">
            {exports.isLoading ? (
              <p>{T.loadingExports}</p>
            ) : exports.isError ? (
              <p>{T.exportsFailed}</p>
            ) : (exports.data?.exports ?? []).length === 0 ? (
              <p>{T.noExports}</p>
            ) : (
              <ul className="space-y-1">
                {(exports.data?.exports ?? []).slice(0, RECENT_COUNT).map((entry) => (
                  <li key={entry.id}>{recentExportLine(entry)}</li>
                ))}
              </ul>
            )}
          </CardContent>
        </Card>
      </div>
      <Card>
        <CardHeader>
          <CardTitle>{T.snapshot}</CardTitle>
          <p className="text-sm text-neutral-600">{T.snapshotNote}</p>
        </CardHeader>
        <CardContent className="flex gap-6 text-sm">
          <p>{`${T.thisPeriod}: ${counts.blockers + counts.warnings}`}</p>
          <p>{`${T.allOpen}: ${findings.data?.organizationOpenCount ?? 0}`}</p>
        </CardContent>
      </Card>
    </div>
  );
}
