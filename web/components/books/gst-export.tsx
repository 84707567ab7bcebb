"use client";
// "Export": the on-screen preview of every return type, the pre-flight
// check, the return-file downloads (JSON, PDF, Excel) with their
// confirmation, and the recent exports.
import { useState } from "react";

import { useToast } from "@/components/providers/toast-provider";
import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { NativeSelect } from "@/components/ui/native-select";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { downloadJson } from "@/lib/books/books-files";
import { booksHref, periodLabel, toGstPeriod } from "@/lib/books/books-location";
import {
  base64Bytes,
  DOWNLOAD_TYPES,
  FORMAT_LABELS,
  GST_PATHS,
  GST_TEXTS as T,
  preflightConfirmText,
  requestReturnFile,
  returnFileName,
  serverLink,
  type GstReturnAnswer,
  type Preflight,
  type RegisterSummary,
  type ReturnFormat,
} from "@/lib/books/gst-returns";
import { PREVIEW_TYPES } from "@/lib/books/gst-returns";
import type { BooksStatus } from "@/lib/offline/sync/books-status";
import { useAuthStore } from "@/lib/session/auth-store";
import { saveOrShareFile } from "@/lib/shell/save-file";
import { cn } from "@/lib/utils";
import { zonedDateTimeText } from "@/lib/vocabulary/zoned-dates";

import { errorMessage, useBooksOrg, useReloadBooks } from "./books-queries";
import { RegisterTable } from "./gst-registers";
import { postJson, useGstRead } from "./gst-queries";

interface ViewDocument {
  title?: string;
  subtitle?: string;
  note?: string;
  sections: { title: string; columns: { key: string; label: string; align?: string }[]; rows: { cells: Record<string, unknown>; rowType?: string; bold?: boolean; indent?: number }[] }[];
}

function isSummary(value: unknown): value is RegisterSummary {
  return typeof value === "object" && value !== null && Array.isArray((value as RegisterSummary).rows);
}

function ViewDocumentTable({ view, period }: { view: ViewDocument; period: string | null }) {
  return (
    <div className="space-y-3" data-testid="preview-document">
      {view.title ? <p className="font-medium">{view.title}</p> : null}
      {view.subtitle ? <p className="text-xs text-neutral-500">{view.subtitle}</p> : null}
      {view.sections.map((section) => (
        <div key={section.title} className="space-y-1">
          <p className="text-sm font-medium">{section.title}</p>
          {section.rows.length === 0 ? (
            <p className="text-sm text-neutral-600">{T.noPreviewRows}</p>
          ) : (
            <Table>
              <TableHeader>
                <TableRow>
                  {section.columns.map((column) => (
                    <TableHead key={column.key} className={cn(column.align === "right" && "text-right")}>
                      {column.label}
                    </TableHead>
                  ))}
                </TableRow>
              </TableHeader>
              <TableBody>
                {section.rows.map((row, index) => (
                  <TableRow key={index} className={cn((row.bold || row.rowType === "total") && "font-semibold", row.rowType === "header" && "bg-neutral-50")}>
                    {section.columns.map((column, at) => (
                      <TableCell key={column.key} className={cn(column.align === "right" && "text-right")} style={at === 0 ? { paddingLeft: 12 + 16 * (row.indent ?? 0) } : undefined}>
                        {String(row.cells[column.key] ?? "")}
                      </TableCell>
                    ))}
                  </TableRow>
                ))}
              </TableBody>
            </Table>
          )}
        </div>
      ))}
      {view.note ? (
        <p className="text-sm">
          {view.note}{" "}
          <AppLink className="text-sky-700 underline" href={booksHref({ area: "accounts", section: "input-reconciliation", period })}>
            {T.goToGstr2b}
          </AppLink>
        </p>
      ) : null}
    </div>
  );
}

function Previews({ period, gstin }: { period: string; gstin: string | null }) {
  const [type, setType] = useState("GSTR1");
  const label = PREVIEW_TYPES.find((entry) => entry.value === type)?.label ?? type;
  const preview = useGstRead<unknown>("gst-preview", `${period}:${type}`, `${GST_PATHS.previews}?period=${period}&returnType=${type}`, { staleTime: 30_000 });
  let body;
  if (preview.isPending) body = null;
  else if (preview.isError) body = <p className="text-sm text-red-700">{T.previewFailed(label)}</p>;
  else if (isSummary(preview.data)) body = preview.data.rows.length > 0 ? <RegisterTable summary={preview.data} label={periodLabel(period)} gstin={gstin} /> : <p className="text-sm">{T.noPreview}</p>;
  else if (preview.data && Array.isArray((preview.data as ViewDocument).sections)) body = <ViewDocumentTable view={preview.data as ViewDocument} period={period} />;
  else body = <p className="text-sm">{T.noPreview}</p>;
  return (
    <Card data-testid="gst-previews">
      <CardHeader>
        <CardTitle>{T.previewTitle}</CardTitle>
        <p className="text-sm text-neutral-600">{T.previewIntro(periodLabel(period))}</p>
      </CardHeader>
      <CardContent className="space-y-3">
        <div className="flex flex-wrap gap-1" role="group">
          {PREVIEW_TYPES.map((entry) => (
            <Button key={entry.value} size="sm" variant={type === entry.value ? "default" : "outline"} aria-pressed={type === entry.value} onClick={() => setType(entry.value)}>
              {entry.label}
            </Button>
          ))}
        </div>
        {type === "GSTR3B" ? (
          <div className="rounded-md border border-amber-300 bg-amber-50 px-3 py-2 text-sm text-amber-900">
            <p className="font-medium">{T.draftNotice}</p>
            <p>{T.draftNoticeBody}</p>
          </div>
        ) : null}
        {body}
      </CardContent>
    </Card>
  );
}

interface ExportRecord {
  id: string;
  returnType: string;
  gstin: string | null;
  period: string;
  format?: string;
  createdAt: string;
}

function PreflightList({ checks }: { checks: readonly (Preflight | undefined)[] }) {
  const items = checks.flatMap((check) => check?.checklist ?? []);
  if (items.length === 0) return <p className="text-sm text-emerald-700">{T.preflightClear}</p>;
  return (
    <ul className="space-y-1 text-sm" data-testid="preflight-list">
      {items.map((item, index) => {
        const link = serverLink(item.deepLinkRoute);
        return (
          <li key={`${item.code ?? ""}:${index}`} className={cn(item.severity === "BLOCKER" ? "text-red-700" : "text-amber-800")}>
            [{item.severity}] {item.message}{" "}
            {link ? (
              <AppLink className="underline" href={link}>
                {T.fix}
              </AppLink>
            ) : null}
          </li>
        );
      })}
    </ul>
  );
}

function Downloads({ period, guardOn }: { period: string; guardOn: boolean }) {
  const { can } = useBooksOrg();
  // The log's times on the shop's clock, not the computer's.
  const timeZone = useAuthStore((state) => state.timezone) ?? null;
  const when = (iso: string) => zonedDateTimeText(iso, timeZone) || iso;
  const { toast } = useToast();
  const reload = useReloadBooks();
  const [formats, setFormats] = useState<Record<string, ReturnFormat>>({});
  const [running, setRunning] = useState<string | null>(null);
  const preflightOf = (returnType: "GSTR1" | "GSTR3B") => `${GST_PATHS.preflight}?period=${period}&returnType=${returnType}`;
  const gstr1 = useGstRead<Preflight>("gst-preflight", `${period}:GSTR1`, preflightOf("GSTR1"));
  const gstr3b = useGstRead<Preflight>("gst-preflight", `${period}:GSTR3B`, preflightOf("GSTR3B"));
  const recent = useGstRead<{ exports: ExportRecord[] }>("gst-exports", "all", GST_PATHS.gstReturns);
  const exports = recent.data?.exports ?? [];
  const allowed = can("accounts.gst_export");

  const download = async (returnType: string, label: string, check: Preflight | undefined) => {
    if (running !== null) return;
    const format = formats[returnType] ?? "JSON";
    setRunning(returnType);
    try {
      const result = await requestReturnFile(preflightConfirmText(check, label), {
        confirm: (text) => window.confirm(text),
        request: (acknowledge) => postJson<GstReturnAnswer>(GST_PATHS.gstReturns, { period, returnType, format, acknowledgeComplianceWarnings: acknowledge }),
      });
      if (!result) return;
      const { answer } = result;
      const name = returnFileName(answer, format);
      if (format === "JSON") await downloadJson(name, answer.payload);
      else await saveOrShareFile(new Blob([base64Bytes(answer.fileBase64 ?? "")], { type: answer.contentType ?? "application/octet-stream" }), name);
      const notes = answer.complianceWarnings?.length ?? 0;
      toast({ title: `${T.fileReady(answer.returnType, format, answer.period)}${result.acknowledged && notes > 0 ? T.acknowledged(notes) : ""}`, variant: "success" });
      await reload();
    } catch (error) {
      toast({ title: T.exportFailed, description: errorMessage(error, T.exportFailed), variant: "destructive" });
    } finally {
      setRunning(null);
    }
  };

  const downloadPast = async (record: ExportRecord) => {
    try {
      const full = await postJson<ExportRecord & { payloadJson: unknown }>(`${GST_PATHS.gstReturns}/${encodeURIComponent(record.id)}`, undefined, "GET");
      await downloadJson(returnFileName(full, "JSON"), full.payloadJson);
    } catch (error) {
      toast({ title: T.recentFailed, description: errorMessage(error, T.recentFailed), variant: "destructive" });
    }
  };

  return (
    <>
      <Card data-testid="gst-downloads">
        <CardHeader>
          <CardTitle>{T.downloadTitle}</CardTitle>
        </CardHeader>
        <CardContent className="space-y-3 text-sm">
          {guardOn ? (
            <div className="space-y-1">
              <p className="font-medium">{T.preflightTitle}</p>
              <PreflightList checks={[gstr1.data, gstr3b.data]} />
            </div>
          ) : null}
          <ul className="space-y-2">
            {DOWNLOAD_TYPES.map((entry) => {
              const check = entry.value === "GSTR1" ? gstr1.data : entry.value === "GSTR3B" ? gstr3b.data : undefined;
              const last = exports.find((record) => record.returnType === entry.value && record.period === period);
              const counts = check ? { blockers: check.blockers.length, warnings: check.warnings.length } : null;
              return (
                <li key={entry.value} className="flex flex-wrap items-end gap-3 rounded-md border border-neutral-200 p-2 dark:border-neutral-800" data-testid={`download-row-${entry.value}`}>
                  <div className="min-w-56 flex-1">
                    <p className="font-medium">{entry.label}</p>
                    {last ? <p className="text-xs text-neutral-600">{T.exportedAt(when(last.createdAt))}</p> : null}
                    {counts ? (
                      <p className={cn("text-xs", counts.blockers + counts.warnings > 0 ? "text-amber-800" : "text-emerald-700")}>
                        {counts.blockers + counts.warnings > 0 ? T.reviewBeforeFiling(T.preflightCounts(counts.blockers, counts.warnings)) : T.preflightOk}
                      </p>
                    ) : null}
                  </div>
                  <NativeSelect
                    label={`${entry.label} format`}
                    value={formats[entry.value] ?? "JSON"}
                    options={FORMAT_LABELS}
                    onChange={(format) => setFormats((current) => ({ ...current, [entry.value]: format }))}
                  />
                  {allowed ? (
                    <Button size="sm" data-testid={`download-${entry.value}`} disabled={running !== null} onClick={() => void download(entry.value, entry.label, check)}>
                      {running === entry.value ? T.downloading : T.download}
                    </Button>
                  ) : null}
                </li>
              );
            })}
          </ul>
        </CardContent>
      </Card>
      <Card data-testid="gst-recent-exports">
        <CardHeader>
          <CardTitle>{T.recentTitle}</CardTitle>
        </CardHeader>
        <CardContent>
          {exports.length === 0 ? (
            <p className="text-sm text-neutral-600">{T.noRecent}</p>
          ) : (
            <ul className="space-y-1 text-sm">
              {exports.slice(0, 20).map((record) => (
                <li key={record.id} className="flex items-center justify-between gap-2">
                  <span>
                    {record.returnType} · {record.period}
                    {record.format ? ` · ${record.format}` : ""} · {when(record.createdAt)}
                  </span>
                  <Button size="sm" variant="outline" onClick={() => void downloadPast(record)}>
                    {T.download}
                  </Button>
                </li>
              ))}
            </ul>
          )}
        </CardContent>
      </Card>
    </>
  );
}

export function GstExport({ period, status }: { period: string | null; status: BooksStatus }) {
  const gstPeriod = toGstPeriod(period);
  const flags = typeof status.accountingFlags === "object" && status.accountingFlags !== null ? (status.accountingFlags as Record<string, unknown>) : {};
  const gstin = typeof status.gstin === "string" && status.gstin !== "" ? status.gstin : null;
  if (!gstPeriod) return null;
  return (
    <div className="space-y-4" data-testid="gst-export">
      <Previews period={gstPeriod} gstin={gstin} />
      <Downloads period={gstPeriod} guardOn={flags.complianceGuardEnabled === true} />
    </div>
  );
}
