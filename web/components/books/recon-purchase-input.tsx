"use client";
// "Purchase match" (supplier bills against orders and receipts) and
// "Input tax (GSTR-2B)" (the portal statement against the purchase register).
import { useState } from "react";

import { useToast } from "@/components/providers/toast-provider";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { NativeSelect } from "@/components/ui/native-select";
import { Table, TableBody, TableCell, TableRow } from "@/components/ui/table";
import { Textarea } from "@/components/ui/textarea";
import { toPeriodKey } from "@/lib/books/books-location";
import {
  billLabel,
  INVOICE_ONLY_MODE,
  issueRow,
  parsePortalJson,
  poGrnText,
  PROCUREMENT_MODES,
  PURCHASE_FILTERS,
  purchaseMatchPath,
  RECON_PATHS,
  visiblePurchaseRows,
  type PurchaseFilter,
  type PurchaseRow,
  type ReconIssue,
} from "@/lib/books/reconciliation";
import { RECON_TEXTS as T } from "@/lib/books/reconciliation-texts";
import { formatPaise } from "@/lib/money/money";
import type { BooksStatus } from "@/lib/offline/sync/books-status";
import { cn } from "@/lib/utils";

import { useBooksOrg } from "./books-queries";
import { BooksTableHeader } from "./books-table";
import { postJson, useGstRead, useSectionAction } from "./gst-queries";

interface PurchaseAnswer {
  summary: { procurementMode?: string; counts?: Record<string, number> };
  items: PurchaseRow[];
}

function Tile({ label, value, tone, testId }: { label: string; value: string; tone?: "amber" | "red"; testId?: string }) {
  return (
    <div className={cn("rounded-md border px-3 py-2", tone === "amber" ? "border-amber-300 bg-amber-50" : tone === "red" ? "border-red-300 bg-red-50" : "border-neutral-200")} data-testid={testId}>
      <p className="text-xs text-neutral-600">{label}</p>
      <p className="text-lg font-semibold">{value}</p>
    </div>
  );
}

export function PurchaseMatchSection(_props: { period: string | null; status: BooksStatus }) {
  const { can } = useBooksOrg();
  const { running, run } = useSectionAction();
  const [filter, setFilter] = useState<PurchaseFilter>("NEEDS_FIX");
  const answer = useGstRead<PurchaseAnswer>("purchase-match", filter, purchaseMatchPath(filter));
  const rows = answer.data ? visiblePurchaseRows(answer.data.items, filter) : [];
  const counts = answer.data?.summary.counts ?? {};
  const mode = answer.data?.summary.procurementMode ?? "";
  const writes = can("accounts.journal") || can("accounts.reconciliation");
  const match = (row: PurchaseRow, action: "match" | "approve") =>
    void run(`${row.id}:${action}`, () => postJson(RECON_PATHS.procurementMatch, { purchaseId: row.id, action }), () => (action === "match" ? T.rechecked : T.approved), action === "match" ? T.recheckFailed : T.approveFailed);
  return (
    <Card data-testid="purchase-match">
      <CardHeader>
        <CardTitle>{T.purchaseTitle}</CardTitle>
        <p className="text-sm text-neutral-600">{T.purchaseIntro}</p>
      </CardHeader>
      <CardContent className="space-y-3 text-sm">
        {answer.data ? (
          <p>
            {T.mode}
            {PROCUREMENT_MODES[mode] ?? INVOICE_ONLY_MODE}
          </p>
        ) : null}
        <div className="grid grid-cols-2 gap-2 md:grid-cols-4">
          {Object.entries(T.tiles).map(([status, label]) => (
            <Tile key={status} label={label} value={String(counts[status] ?? 0)} />
          ))}
        </div>
        <NativeSelect label={T.filter} value={filter} options={PURCHASE_FILTERS} onChange={setFilter} className="w-48" />
        {rows.length === 0 ? (
          <div data-testid="purchase-empty">
            <p className="font-medium">{T.noPurchases}</p>
            <p className="text-neutral-600">{T.noPurchasesHint}</p>
          </div>
        ) : (
          <Table>
            <BooksTableHeader columns={T.purchaseColumns} actionColumn={writes} />
            <TableBody>
              {rows.map((row) => (
                <TableRow key={row.id} data-testid="purchase-row">
                  {/* The app has no purchase page yet, so the bill is named without a link. */}
                  <TableCell>{billLabel(row)}</TableCell>
                  <TableCell>{row.supplier?.name ?? "—"}</TableCell>
                  <TableCell>{poGrnText(row)}</TableCell>
                  <TableCell>{formatPaise(row.totalPaise ?? "0")}</TableCell>
                  <TableCell>{row.matchStatus}</TableCell>
                  {writes ? (
                    <TableCell className="space-x-2">
                      <Button size="sm" variant="outline" disabled={running !== null} onClick={() => match(row, "match")}>
                        {T.recheck}
                      </Button>
                      {row.matchStatus === "MISMATCH" ? (
                        <Button size="sm" disabled={running !== null} onClick={() => match(row, "approve")}>
                          {T.approve}
                        </Button>
                      ) : null}
                    </TableCell>
                  ) : null}
                </TableRow>
              ))}
            </TableBody>
          </Table>
        )}
      </CardContent>
    </Card>
  );
}

interface Gstr2bRun {
  id: string;
  summaryJson: { matched?: number; total?: number; issues?: number; mismatch?: number; missingInBooks?: number; missingExternal?: number };
}

interface Gstr2bImport {
  id: string;
  sourceKind: string;
  fileName: string;
  recordCount: number;
  importedAt: string;
}

function PortalImport({ periodKey }: { periodKey: string }) {
  const { can } = useBooksOrg();
  const { toast } = useToast();
  const { running, run } = useSectionAction();
  const [gstr2b, setGstr2b] = useState("");
  const [ims, setIms] = useState("");
  const imports = useGstRead<Gstr2bImport[]>("gstr2b-imports", periodKey, `${RECON_PATHS.gstr2b}?periodKey=${periodKey}`);
  const allowed = can("accounts.reconciliation");
  const submit = (kind: "gstr2b" | "ims") => {
    const text = kind === "gstr2b" ? gstr2b : ims;
    const failure = kind === "gstr2b" ? T.gstr2bFailed : T.imsFailed;
    // Text that is not JSON never leaves the device.
    const parsed = parsePortalJson(text);
    if (!parsed.ok) {
      toast({ title: failure, description: parsed.error, variant: "destructive" });
      return;
    }
    const body = { action: kind === "gstr2b" ? "import-gstr2b" : "import-ims", periodKey, fileName: kind === "gstr2b" ? "gstr2b-upload.json" : "ims-upload.json", json: parsed.value };
    void run(kind, () => postJson<{ recordCount: number }>(RECON_PATHS.gstr2b, body), (r) => (kind === "gstr2b" ? T.gstr2bImported(r.recordCount) : T.imsImported(r.recordCount)), failure);
  };
  return (
    <Card>
      <CardHeader>
        <CardTitle>{T.importPortal}</CardTitle>
      </CardHeader>
      <CardContent className="space-y-3 text-sm">
        {(imports.data ?? []).length === 0 ? (
          <p className="text-neutral-600">{T.noImport}</p>
        ) : (
          <ul>
            {(imports.data ?? []).map((entry) => (
              <li key={entry.id}>{T.importLine(entry.sourceKind, entry.fileName, entry.recordCount, new Date(entry.importedAt).toLocaleString("en-IN"))}</li>
            ))}
          </ul>
        )}
        {allowed ? (
          <>
            <label className="flex flex-col gap-1">
              {T.gstr2bJson}
              <Textarea aria-label={T.gstr2bJson} value={gstr2b} onChange={(event) => setGstr2b(event.target.value)} rows={4} />
            </label>
            <Button size="sm" data-testid="import-gstr2b" disabled={running !== null || gstr2b.trim() === ""} onClick={() => submit("gstr2b")}>
              {T.importGstr2b}
            </Button>
            <label className="flex flex-col gap-1">
              {T.imsJson}
              <Textarea aria-label={T.imsJson} value={ims} onChange={(event) => setIms(event.target.value)} rows={3} />
            </label>
            <Button size="sm" variant="outline" disabled={running !== null || ims.trim() === ""} onClick={() => submit("ims")}>
              {T.importIms}
            </Button>
            <div>
              <Button size="sm" data-testid="verify-gstr2b" disabled={running !== null} onClick={() => void run("verify", () => postJson(RECON_PATHS.gstr2b, { action: "verify", periodKey }), () => T.verified, T.verifyFailed)}>
                {T.verify}
              </Button>
            </div>
          </>
        ) : null}
      </CardContent>
    </Card>
  );
}

export function InputTaxSection({ period }: { period: string | null; status: BooksStatus }) {
  const periodKey = toPeriodKey(period);
  const runs = useGstRead<Gstr2bRun[]>("gstr2b-runs", periodKey ?? "", `${RECON_PATHS.gstr2b}?view=verification-runs&periodKey=${periodKey ?? ""}`, { enabled: periodKey !== null });
  const issues = useGstRead<{ issues: ReconIssue[]; run: Gstr2bRun | null }>("gstr2b-issues", periodKey ?? "", `${RECON_PATHS.gstr2b}?view=issues&periodKey=${periodKey ?? ""}`, { enabled: periodKey !== null });
  if (!periodKey) {
    return (
      <Card>
        <CardContent className="py-6 text-sm">
          <p className="font-medium">{T.selectPeriod}</p>
          <p className="text-neutral-600">{T.selectPeriodHint}</p>
        </CardContent>
      </Card>
    );
  }
  const latest = runs.data?.[0]?.summaryJson;
  const list = issues.data?.issues ?? [];
  const summary = issues.data?.run?.summaryJson;
  return (
    <div className="space-y-4" data-testid="input-tax">
      <Card>
        <CardHeader>
          <CardTitle>{T.inputTitle}</CardTitle>
          <p className="text-sm text-neutral-600">{T.inputIntro}</p>
        </CardHeader>
        {latest ? (
          <CardContent className="grid grid-cols-2 gap-2">
            <Tile label={T.matchedTile} value={`${latest.matched ?? 0} / ${latest.total ?? 0}`} />
            <Tile label={T.issuesTile} value={String(latest.issues ?? 0)} tone={(latest.issues ?? 0) > 0 ? "amber" : undefined} testId="gstr2b-issues-tile" />
          </CardContent>
        ) : null}
      </Card>
      <PortalImport periodKey={periodKey} />
      <Card>
        <CardHeader>
          <CardTitle>{T.openIssues}</CardTitle>
          <p className="text-sm text-neutral-600">{T.openIssuesIntro}</p>
        </CardHeader>
        <CardContent className="space-y-2 text-sm">
          {issues.isPending ? <p>{T.loadingIssues}</p> : null}
          {!issues.isPending && list.length === 0 ? (
            issues.data?.run ? (
              <div>
                <p className="font-medium">{T.noIssues}</p>
                <p className="text-neutral-600">{T.noIssuesHint}</p>
              </div>
            ) : (
              <div>
                <p className="font-medium">{T.noRun}</p>
                <p className="text-neutral-600">{T.noRunHint}</p>
              </div>
            )
          ) : null}
          {list.length > 0 ? (
            <Table>
              <BooksTableHeader columns={T.issueColumns} />
              <TableBody>
                {list.map((issue) => {
                  const view = issueRow(issue);
                  return (
                    <TableRow key={issue.id} data-testid="gstr2b-issue">
                      <TableCell>{view.party}</TableCell>
                      <TableCell>{view.taxPaise === null ? "—" : formatPaise(view.taxPaise)}</TableCell>
                      <TableCell>{view.status}</TableCell>
                      <TableCell>{view.remediation}</TableCell>
                    </TableRow>
                  );
                })}
              </TableBody>
            </Table>
          ) : null}
          {summary ? <p>{T.runSummary(summary.matched ?? 0, summary.mismatch ?? 0, summary.missingInBooks ?? 0, summary.missingExternal ?? 0)}</p> : null}
        </CardContent>
      </Card>
    </div>
  );
}
