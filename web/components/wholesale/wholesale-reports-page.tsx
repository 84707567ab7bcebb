"use client";

// The office's reports: bundle and order counts, receiving-label progress,
// floor productivity by staff within dates, and the spreadsheet downloads.
import { useCallback, useEffect, useState, type ReactNode } from "react";

import { useToast } from "@/components/providers/toast-provider";
import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { PageContainer } from "@/components/ui/page-container";
import { PageHeader } from "@/components/ui/page-header";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { apiFetch, apiFetchBlob } from "@/lib/api/api-client";
import { saveOrShareFile } from "@/lib/shell/save-file";
import {
  opsTotalsLine,
  receiveLabelsReportSchema,
  reportExportPath,
  reportFailureDetail,
  reportFileName,
  traceSummarySchema,
  WHOLESALE_REPORTS_TEXTS as TEXTS,
  wholesaleOpsReportSchema,
  type DownloadFormat,
  type ReceiveLabelsReport,
  type ReportRange,
  type TraceSummary,
  type WholesaleOpsReport,
} from "@/lib/wholesale/wholesale-reports";

interface Reports {
  summary: TraceSummary;
  ops: WholesaleOpsReport;
  receive: ReceiveLabelsReport;
}

function DownloadButtons({ onDownload }: { onDownload: (format: DownloadFormat) => void }) {
  return (
    <div className="flex gap-2">
      <Button type="button" size="sm" variant="outline" onClick={() => onDownload("csv")}>
        {TEXTS.csv}
      </Button>
      <Button type="button" size="sm" variant="outline" onClick={() => onDownload("xlsx")}>
        {TEXTS.excel}
      </Button>
    </div>
  );
}

interface CountColumn<Row> {
  head: string;
  cell: (row: Row) => ReactNode;
  /** Counts sit right-aligned. */
  numeric?: boolean;
}

/** A report's rows under their column heads, or the report's empty note when there are none. */
function CountTable<Row>({
  rows,
  rowKey,
  columns,
  empty,
}: {
  rows: readonly Row[];
  rowKey: (row: Row) => string;
  columns: ReadonlyArray<CountColumn<Row>>;
  empty: string;
}) {
  if (rows.length === 0) return <p className="text-sm text-neutral-500">{empty}</p>;
  return (
    <Table>
      <TableHeader>
        <TableRow>
          {columns.map((column) => (
            <TableHead key={column.head} className={column.numeric ? "text-right" : undefined}>
              {column.head}
            </TableHead>
          ))}
        </TableRow>
      </TableHeader>
      <TableBody>
        {rows.map((row) => (
          <TableRow key={rowKey(row)}>
            {columns.map((column) => (
              <TableCell key={column.head} className={column.numeric ? "text-right" : undefined}>
                {column.cell(row)}
              </TableCell>
            ))}
          </TableRow>
        ))}
      </TableBody>
    </Table>
  );
}

export function WholesaleReportsPage() {
  const { toast } = useToast();
  const [range, setRange] = useState<ReportRange>({ from: "", to: "" });
  const [reports, setReports] = useState<Reports | null>(null);
  const [loading, setLoading] = useState(true);

  const load = useCallback(
    async (wanted: ReportRange) => {
      setLoading(true);
      try {
        const [summary, ops, receive] = await Promise.all([
          apiFetch<unknown>(reportExportPath("summary", "json")),
          apiFetch<unknown>(reportExportPath("ops", "json", wanted)),
          apiFetch<unknown>(reportExportPath("receive", "json")),
        ]);
        setReports({
          summary: traceSummarySchema.parse(summary),
          ops: wholesaleOpsReportSchema.parse(ops),
          receive: receiveLabelsReportSchema.parse(receive),
        });
      } catch (error) {
        toast({ title: TEXTS.loadFailed, description: reportFailureDetail(error), variant: "destructive" });
      } finally {
        setLoading(false);
      }
    },
    [toast],
  );

  useEffect(() => {
    void load(range);
    // Changing either date loads again.
  }, [load, range]);

  async function download(scope: "ops" | "orders", format: DownloadFormat) {
    try {
      const blob = await apiFetchBlob(reportExportPath(scope, format, range));
      await saveOrShareFile(blob, reportFileName(scope, format));
      toast({ title: TEXTS.downloadStarted, variant: "success" });
    } catch (error) {
      toast({ title: TEXTS.exportFailed, description: reportFailureDetail(error), variant: "destructive" });
    }
  }

  const today = reports?.receive.today;

  return (
    <PageContainer width="wide">
      <PageHeader
        title={TEXTS.title}
        description={
          <>
            {TEXTS.intro}{" "}
            <AppLink href="/warehouse/trace" className="underline">
              {TEXTS.traceLink}
            </AppLink>
          </>
        }
      />
      {loading && !reports ? <p className="text-sm text-neutral-500">{TEXTS.loading}</p> : null}
      {reports ? (
        <div className="flex flex-col gap-4">
          <div className="grid gap-4 sm:grid-cols-2">
            <Card>
              <CardHeader>
                <CardDescription>{TEXTS.bundlesCard}</CardDescription>
                <CardTitle data-testid="bundle-count">{reports.summary.bundleCount}</CardTitle>
              </CardHeader>
            </Card>
            <Card>
              <CardHeader>
                <CardDescription>{TEXTS.ordersCard}</CardDescription>
                <CardTitle data-testid="order-count">{reports.summary.orderCount}</CardTitle>
              </CardHeader>
              <CardContent>
                <AppLink href="/wholesale/orders" className="text-sm underline">
                  {TEXTS.manageOrders}
                </AppLink>
              </CardContent>
            </Card>
          </div>

          <Card>
            <CardHeader>
              <CardTitle>{TEXTS.receivingTitle}</CardTitle>
              {today ? <CardDescription>{TEXTS.receivingToday(today.printed, today.received, today.pending)}</CardDescription> : null}
            </CardHeader>
            <CardContent>
              <CountTable
                rows={reports.receive.items}
                rowKey={(item) => item.inventoryItemId}
                empty={TEXTS.receivingEmpty}
                columns={[
                  { head: TEXTS.colProduct, cell: (item) => item.productName },
                  { head: TEXTS.colStock, cell: (item) => item.currentStock, numeric: true },
                  { head: TEXTS.colPrinted, cell: (item) => item.printed, numeric: true },
                  { head: TEXTS.colReceived, cell: (item) => item.received, numeric: true },
                  { head: TEXTS.colPending, cell: (item) => item.pending, numeric: true },
                ]}
              />
            </CardContent>
          </Card>

          <Card>
            <CardHeader>
              <CardTitle>{TEXTS.floorTitle}</CardTitle>
              <CardDescription>{TEXTS.floorHint}</CardDescription>
            </CardHeader>
            <CardContent className="flex flex-col gap-3">
              <div className="flex flex-wrap items-end gap-3">
                <div className="flex flex-col gap-1">
                  <Label htmlFor="ops-from">{TEXTS.from}</Label>
                  <Input id="ops-from" type="date" value={range.from} onChange={(event) => setRange({ ...range, from: event.target.value })} />
                </div>
                <div className="flex flex-col gap-1">
                  <Label htmlFor="ops-to">{TEXTS.to}</Label>
                  <Input id="ops-to" type="date" value={range.to} onChange={(event) => setRange({ ...range, to: event.target.value })} />
                </div>
                <Button type="button" size="sm" onClick={() => void load(range)}>
                  {TEXTS.apply}
                </Button>
                <DownloadButtons onDownload={(format) => void download("ops", format)} />
              </div>
              <p className="text-sm font-medium">{opsTotalsLine(reports.ops.totals)}</p>
              <CountTable
                rows={reports.ops.rows}
                rowKey={(row) => row.staffId}
                empty={TEXTS.floorEmpty}
                columns={[
                  { head: TEXTS.colStaff, cell: (row) => row.staffName },
                  { head: TEXTS.colPackerCode, cell: (row) => row.packerCode?.trim() || TEXTS.dash },
                  { head: TEXTS.colBundles, cell: (row) => row.bundlesAdded, numeric: true },
                  { head: TEXTS.colPcs, cell: (row) => row.pcsPacked, numeric: true },
                  { head: TEXTS.colLoaded, cell: (row) => row.cartonsLoaded, numeric: true },
                ]}
              />
            </CardContent>
          </Card>

          <Card>
            <CardHeader>
              <CardTitle>{TEXTS.ordersTitle}</CardTitle>
              <CardDescription>{TEXTS.ordersHint}</CardDescription>
            </CardHeader>
            <CardContent>
              <DownloadButtons onDownload={(format) => void download("orders", format)} />
            </CardContent>
          </Card>
          <p className="text-xs text-neutral-500">{TEXTS.footer}</p>
        </div>
      ) : null}
    </PageContainer>
  );
}
