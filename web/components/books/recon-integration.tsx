"use client";
// "Integration": the pre-filing trust dashboard with the month's compliance
// findings, and the books ↔ tax layer shadow report with its backfill.
import { useToast } from "@/components/providers/toast-provider";
import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { toPeriodKey } from "@/lib/books/books-location";
import { serverLink } from "@/lib/books/gst-returns";
import { RECON_PATHS } from "@/lib/books/reconciliation";
import { RECON_TEXTS as T } from "@/lib/books/reconciliation-texts";
import type { BooksStatus } from "@/lib/offline/sync/books-status";

import { useBooksOrg } from "./books-queries";
import { postJson, useGstRead, useSectionAction } from "./gst-queries";

interface Finding {
  id: string;
  severity: string;
  message: string;
  remediation?: string | null;
  deepLinkRoute?: string | null;
}

interface ShadowReport {
  journalCount: number;
  taxDocumentCount: number;
  openItemCount: number;
  salesWithoutTaxDoc: number;
  purchasesWithoutTaxDoc: number;
  unpostedSources: { unpostedSales: number; unpostedPurchases: number; unpostedExpenses: number };
}

const ACKNOWLEDGEABLE: ReadonlySet<string> = new Set(["WARNING", "HUMAN_ERROR_LIKELY", "INFO"]);

function record(value: unknown): Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

export function IntegrationSection({ period, status }: { period: string | null; status: BooksStatus }) {
  const { can } = useBooksOrg();
  const { toast } = useToast();
  const { running, run } = useSectionAction();
  const periodKey = toPeriodKey(period) ?? "";
  const findings = useGstRead<Finding[] | { findings: Finding[] }>("integration-findings", periodKey, `${RECON_PATHS.findings}?periodKey=${encodeURIComponent(periodKey)}`);
  const report = useGstRead<ShadowReport>("integration-report", "all", RECON_PATHS.integration);
  const list = Array.isArray(findings.data) ? findings.data : (findings.data?.findings ?? []);
  const trust = record(status.complianceTrust);
  const compliance = Object.entries(record(trust.compliance));
  const coordinator = record(status.accountingFlags).newPostingCoordinator === true;

  const acknowledge = (finding: Finding) => {
    const reason = window.prompt(T.ackReason);
    if (!reason || reason.trim() === "") return;
    void run(finding.id, () => postJson(RECON_PATHS.findings, { action: "acknowledge", findingId: finding.id, reason: reason.trim() }), () => T.acknowledged, T.ackFailed);
  };
  const backfill = async () => {
    const result = await run("backfill", () => postJson<{ salesSynced: number; purchasesSynced: number; partiesBridged: number; errors?: string[] }>(RECON_PATHS.integration), (r) => T.backfillDone(r.salesSynced, r.purchasesSynced, r.partiesBridged), T.backfillFailed);
    const errors = result?.errors ?? [];
    if (errors.length > 0) toast({ title: T.backfillRowsFailed, description: errors.slice(0, 3).join("; ") || T.backfillRowsFailed, variant: "destructive" });
  };
  const data = report.data;
  return (
    <div className="space-y-4" data-testid="integration-section">
      <Card>
        <CardHeader>
          <CardTitle>{T.trustTitle}</CardTitle>
        </CardHeader>
        <CardContent className="space-y-2 text-sm">
          {compliance.length > 0 || trust.auditOpen !== undefined ? (
            <div className="flex flex-wrap gap-2">
              {compliance.map(([key, value]) => (
                <span key={key} className="rounded-full border px-2 py-0.5 text-xs">{`${key}: ${String(value)}`}</span>
              ))}
              <span className="rounded-full border px-2 py-0.5 text-xs">{T.auditOpen(Number(trust.auditOpen ?? 0))}</span>
            </div>
          ) : (
            <p className="text-neutral-600">{T.noFindingsRecorded}</p>
          )}
          {list.length === 0 ? (
            <p className="text-neutral-600">{T.noOpenFindings}</p>
          ) : (
            <ul className="space-y-2">
              {list.map((finding) => {
                const link = serverLink(finding.deepLinkRoute);
                return (
                  <li key={finding.id} className="rounded-md border border-neutral-200 p-2 dark:border-neutral-800">
                    <p>
                      [{finding.severity}] {finding.message}
                    </p>
                    {finding.remediation ? <p className="text-neutral-600">{finding.remediation}</p> : null}
                    <div className="flex gap-2">
                      {link ? (
                        <AppLink className="text-sky-700 underline" href={link}>
                          {T.openRelated}
                        </AppLink>
                      ) : null}
                      {can("accounts.gst_export") && ACKNOWLEDGEABLE.has(finding.severity) ? (
                        <Button size="sm" variant="outline" disabled={running !== null} onClick={() => acknowledge(finding)}>
                          {T.acknowledge}
                        </Button>
                      ) : null}
                    </div>
                  </li>
                );
              })}
            </ul>
          )}
          <p className="text-xs text-neutral-600">{coordinator ? T.coordinatorOn : T.coordinatorOff}</p>
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle>{T.shadowTitle}</CardTitle>
        </CardHeader>
        <CardContent className="space-y-1 text-sm" data-testid="shadow-report">
          {report.isError ? <p className="text-red-700">{T.integrationFailed}</p> : null}
          {data ? (
            <>
              <p>{T.postedJournals(data.journalCount)}</p>
              <p>{T.taxDocuments(data.taxDocumentCount)}</p>
              <p>{T.openItems(data.openItemCount)}</p>
              {data.salesWithoutTaxDoc > 0 ? <p className="text-amber-800">{T.salesMissing(data.salesWithoutTaxDoc)}</p> : null}
              {data.purchasesWithoutTaxDoc > 0 ? <p className="text-amber-800">{T.purchasesMissing(data.purchasesWithoutTaxDoc)}</p> : null}
              <p>{T.unposted(data.unpostedSources.unpostedSales, data.unpostedSources.unpostedPurchases, data.unpostedSources.unpostedExpenses)}</p>
            </>
          ) : null}
          {can("accounts.manage_coa") ? (
            <Button size="sm" className="mt-2" data-testid="backfill" disabled={running !== null} onClick={() => void backfill()}>
              {T.backfill}
            </Button>
          ) : null}
        </CardContent>
      </Card>
    </div>
  );
}
