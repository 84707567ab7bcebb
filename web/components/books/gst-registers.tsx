"use client";
// "Registers": the GSTR-1 / GSTR-2 summary of the month with its CSV, the
// register totals and the settlement preview, and the tax-register sync.
import { useState } from "react";

import { useToast } from "@/components/providers/toast-provider";
import { PRINT_BROWSER_TEXTS, printThisPage } from "@/lib/printing/print-browser";
import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { Table, TableBody, TableCell, TableRow } from "@/components/ui/table";
import { booksHref, periodLabel, toPeriodKey } from "@/lib/books/books-location";
import {
  GST_PATHS,
  GST_TEXTS as T,
  hasNoTaxableActivity,
  REGISTER_AMOUNT_KEYS,
  REGISTER_LABELS,
  registerCsv,
  registerCsvName,
  registerIndentPx,
  registerSummaryPath,
  type RegisterKind,
  type RegisterSummary,
  type RegisterTotals as RegisterTotalsData,
} from "@/lib/books/gst-returns";
import { formatPaise } from "@/lib/money/money";
import type { BooksStatus } from "@/lib/offline/sync/books-status";
import { savedFileLine, saveOrShareFile } from "@/lib/shell/save-file";
import { BOOKS_TEXTS } from "@/lib/books/books-texts";
import { cn } from "@/lib/utils";

import { errorMessage, useBooksOrg, useReloadBooks } from "./books-queries";
import { BooksTableHeader } from "./books-table";
import { postJson, useGstRead } from "./gst-queries";

const amount = (value: string | number | null | undefined) => (value === null || value === undefined || Number(value) === 0 ? "—" : formatPaise(value));

/** The summary table, shared with the return previews. */
export function RegisterTable({ summary, label, gstin }: { summary: RegisterSummary; label: string; gstin: string | null }) {
  const type = REGISTER_LABELS[summary.returnType as RegisterKind] ?? summary.returnType;
  const meta = summary.meta;
  return (
    <div className="space-y-2" data-testid="register-summary" data-print-region="">
      <p className="font-medium">{T.summaryTitle(type)}</p>
      <p className="text-xs text-neutral-500">
        {T.gstSummary} · {T.periodLine(label, gstin)}
      </p>
      {meta?.dataSource === "shop_invoices" ? (
        <p className="rounded-md border border-amber-300 bg-amber-50 px-3 py-2 text-xs text-amber-900" data-testid="register-from-shop">
          {T.shopInvoices(meta.taxDocumentCount ?? 0)}
        </p>
      ) : null}
      {hasNoTaxableActivity(summary) ? (
        <div className="text-sm" data-testid="register-no-activity">
          <p className="font-medium">{T.noActivity}</p>
          <p className="text-neutral-600">{T.noActivityHint(label)}</p>
        </div>
      ) : null}
      <Table>
        <BooksTableHeader columns={T.columns} />
        <TableBody>
          {summary.rows.map((row) => (
            <TableRow key={row.id} data-testid={`register-row-${row.id}`} className={cn(row.id === "total" && "bg-sky-50 font-semibold dark:bg-sky-950")}>
              <TableCell style={{ paddingLeft: registerIndentPx(row.indent) }}>
                {row.deductFromTotal ? "− " : ""}
                {row.label}
              </TableCell>
              <TableCell>{row.count ? row.count : "—"}</TableCell>
              {REGISTER_AMOUNT_KEYS.map((key) => (
                <TableCell key={key} data-testid={`register-${row.id}-${key}`}>
                  {amount(row[key])}
                </TableCell>
              ))}
            </TableRow>
          ))}
        </TableBody>
      </Table>
    </div>
  );
}

interface Settlement {
  summary?: { eligibleItc?: string };
  cashRequiredPaise?: { IGST?: string; CGST?: string; SGST?: string };
}

const threeHeads = (heads: Record<string, string> | undefined) => [heads?.IGST, heads?.CGST, heads?.SGST].map((value) => formatPaise(value ?? "0")).join(" / ");

// The totals come with the return summary the screen reads anyway, not from a second read of the registers.
function RegisterTotals({ periodKey, summary }: { periodKey: string; summary: RegisterTotalsData | undefined }) {
  const settlement = useGstRead<Settlement>("gst-settlement", periodKey, `${GST_PATHS.settlement}?periodKey=${encodeURIComponent(periodKey)}`);
  const cash = settlement.data?.cashRequiredPaise;
  return (
    <Card data-testid="register-totals">
      <CardHeader>
        <CardTitle>{T.registerTotals(periodKey)}</CardTitle>
      </CardHeader>
      <CardContent className="space-y-2 text-sm">
        {summary?.dataSource === "shop_invoices" ? <p className="text-amber-800">{T.totalsFromShop}</p> : null}
        {summary ? (
          <dl className="grid grid-cols-2 gap-1">
            <dt>{T.taxDocuments}</dt>
            <dd data-testid="totals-documents">{summary.documentCount ?? 0}</dd>
            <dt>{T.outwardTaxable}</dt>
            <dd data-testid="totals-outward">{formatPaise(summary.outwardTaxablePaise ?? "0")}</dd>
            <dt>{T.inwardTaxable}</dt>
            <dd>{formatPaise(summary.inwardTaxablePaise ?? "0")}</dd>
            <dt>{T.outputTax}</dt>
            <dd data-testid="totals-output-tax">{threeHeads(summary.liability)}</dd>
            <dt>{T.eligibleItc}</dt>
            <dd>{threeHeads(summary.itcAvailable)}</dd>
          </dl>
        ) : null}
        <p className="pt-2 font-medium">{T.settlementTitle}</p>
        {settlement.data && cash ? (
          <div data-testid="settlement">
            <p>{T.settlementItc(formatPaise(settlement.data.summary?.eligibleItc ?? "0"))}</p>
            <p>{T.cashRequired}</p>
            <p>{T.cashLine(formatPaise(cash.IGST ?? "0"), formatPaise(cash.CGST ?? "0"), formatPaise(cash.SGST ?? "0"))}</p>
          </div>
        ) : (
          <p className="text-neutral-600">{T.settlementUnavailable}</p>
        )}
      </CardContent>
    </Card>
  );
}

export function GstRegisters({ period, status }: { period: string | null; status: BooksStatus }) {
  const { can } = useBooksOrg();
  const { toast } = useToast();
  const reload = useReloadBooks();
  const [kind, setKind] = useState<RegisterKind>("GSTR1");
  const [syncing, setSyncing] = useState(false);
  const periodKey = toPeriodKey(period) ?? "";
  const label = period ? periodLabel(period) : "";
  const type = REGISTER_LABELS[kind];
  const summary = useGstRead<RegisterSummary>(`gst-${kind.toLowerCase()}-summary`, periodKey, registerSummaryPath(periodKey, kind), { enabled: periodKey !== "" });
  const gstin = typeof status.gstin === "string" && status.gstin !== "" ? status.gstin : null;

  const sync = async () => {
    if (syncing) return;
    setSyncing(true);
    try {
      const result = await postJson<{ salesSynced: number; purchasesSynced: number }>(GST_PATHS.integration);
      toast({ title: T.synced(result.salesSynced, result.purchasesSynced), variant: "success" });
      await reload();
    } catch (error) {
      toast({ title: errorMessage(error, T.syncFailed), variant: "destructive" });
    } finally {
      setSyncing(false);
    }
  };
  const saveCsv = (data: RegisterSummary) => {
    const fileName = registerCsvName(data.returnType, data.periodKey);
    void saveOrShareFile(new Blob([registerCsv(data)], { type: "text/csv" }), fileName).then(
      (outcome) => toast({ title: savedFileLine(fileName, outcome), variant: "success" }),
      (error: unknown) => toast({ title: errorMessage(error, BOOKS_TEXTS.exportFailed), variant: "destructive" }),
    );
  };

  let body;
  if (summary.isPending) body = <p className="text-sm text-neutral-600">{T.loadingSummary(type)}</p>;
  else if (summary.isError) body = <p className="text-sm text-red-700">{T.summaryFailed(type)}</p>;
  else if (!summary.data || summary.data.rows.length === 0) {
    body = summary.data ? (
      <div className="text-sm" data-testid="register-empty">
        <p className="font-medium">{T.noInvoices(label)}</p>
        <p className="text-neutral-600">{T.noInvoicesHint}</p>
      </div>
    ) : (
      <p className="text-sm">{T.noSummary(type)}</p>
    );
  } else {
    const data = summary.data;
    body = (
      <>
        <div className="flex gap-2 print:hidden">
          <Button size="sm" variant="outline" onClick={() => void printThisPage().catch((error: unknown) => toast({ title: errorMessage(error, PRINT_BROWSER_TEXTS.dialogFailed), variant: "destructive" }))}>
            {T.print}
          </Button>
          <Button size="sm" variant="outline" data-testid="register-csv" onClick={() => saveCsv(data)}>
            {T.excel}
          </Button>
        </div>
        <RegisterTable summary={data} label={label} gstin={gstin} />
      </>
    );
  }

  return (
    <div className="space-y-4" data-testid="gst-registers">
      <Card>
        <CardContent className="space-y-3 py-4 text-sm">
          <p>
            {T.registersIntro} <AppLink className="text-sky-700 underline" href={booksHref({ area: "gst", section: "export", period })}>{T.export}</AppLink> {T.and}{" "}
            <AppLink className="text-sky-700 underline" href={booksHref({ area: "gst", section: "return-prep", period })}>{T.returnPrep}</AppLink>.
          </p>
          <div className="flex flex-wrap items-center gap-2">
            {can("accounts.manage_coa") ? (
              <Button size="sm" data-testid="sync-tax-register" disabled={syncing} onClick={() => void sync()}>
                {syncing ? T.syncing : T.syncRegister}
              </Button>
            ) : null}
            <div className="flex gap-1" role="group">
              {(["GSTR1", "GSTR2"] as const).map((value) => (
                <Button key={value} size="sm" variant={kind === value ? "default" : "outline"} aria-pressed={kind === value} onClick={() => setKind(value)}>
                  {value === "GSTR1" ? T.gstr1Switch : T.gstr2Switch}
                </Button>
              ))}
            </div>
          </div>
          {body}
        </CardContent>
      </Card>
      {periodKey !== "" ? <RegisterTotals periodKey={periodKey} summary={summary.data?.totals ?? undefined} /> : null}
    </div>
  );
}
