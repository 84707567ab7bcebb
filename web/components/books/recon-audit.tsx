"use client";
// "Audit scans": the control dashboard, a scan on demand, the schedule, the
// rule catalogue and runs, and the findings with their actions.
import { useState } from "react";

import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { Input } from "@/components/ui/input";
import { NativeSelect } from "@/components/ui/native-select";
import { Table, TableBody, TableCell, TableRow } from "@/components/ui/table";
import { Textarea } from "@/components/ui/textarea";
import { toPeriodKey } from "@/lib/books/books-location";
import { auditActions, auditRequest, canComment, canResolve, exposureText, isClosedFinding, isOpenFinding, RECON_PATHS, severityTone, type AuditAction, type AuditFinding } from "@/lib/books/reconciliation";
import { RECON_TEXTS as T } from "@/lib/books/reconciliation-texts";
import type { BooksStatus } from "@/lib/offline/sync/books-status";
import { cn } from "@/lib/utils";

import { useBooksOrg } from "./books-queries";
import { BooksTableHeader } from "./books-table";
import { postJson, useGstRead, useSectionAction } from "./gst-queries";

interface Dashboard {
  openCount: number;
  bySeverity: Record<string, number>;
  byRule: Record<string, number>;
  lastRun: { createdAt: string } | null;
}

interface Rule {
  id: string;
  code: string;
  name: string;
  description: string;
  category: string;
  severity: string;
  active: boolean;
}

interface Run {
  id: string;
  scope: string;
  periodKey: string | null;
  _count: { findings: number };
  createdAt: string;
}

interface Schedule {
  enabled: boolean;
  cadence: string;
  nextRunAt: string | null;
}

const TONES = { red: "text-red-700", amber: "text-amber-700", grey: "text-neutral-500" } as const;

function FindingCard({ finding, running, act }: { finding: AuditFinding; running: boolean; act: (action: AuditAction, text?: string) => Promise<unknown> }) {
  const [resolving, setResolving] = useState(false);
  const [note, setNote] = useState("");
  const [comment, setComment] = useState("");
  const actions = auditActions(finding.status);
  const exposure = exposureText(finding.exposurePaise);
  return (
    <li className="space-y-1 rounded-md border border-neutral-200 p-2 text-sm dark:border-neutral-800" data-testid="audit-finding">
      <p>
        <span className="font-mono">{finding.ruleCode}</span> · <span className={TONES[severityTone(finding.severity)]}>{finding.severity}</span> · {finding.status}
      </p>
      <p>{finding.message}</p>
      {exposure ? <p className="text-neutral-600">{exposure}</p> : null}
      {finding.resolutionNote ? <p className="text-neutral-600">{finding.resolutionNote}</p> : null}
      <div className="flex flex-wrap gap-2">
        {actions.includes("assign") ? (
          <Button size="sm" variant="outline" disabled={running} onClick={() => void act("assign")}>
            {T.assign}
          </Button>
        ) : null}
        {actions.includes("resolve") ? (
          <Button size="sm" variant="outline" disabled={running} onClick={() => setResolving(!resolving)}>
            {T.resolve}
          </Button>
        ) : null}
        {actions.includes("dismiss") ? (
          <Button size="sm" variant="outline" disabled={running} onClick={() => void act("dismiss")}>
            {T.dismiss}
          </Button>
        ) : null}
        {actions.includes("close") ? (
          <Button size="sm" variant="outline" disabled={running} onClick={() => void act("close")}>
            {T.close}
          </Button>
        ) : null}
        {actions.includes("reopen") ? (
          <Button size="sm" variant="outline" disabled={running} onClick={() => void act("reopen")}>
            {T.reopen}
          </Button>
        ) : null}
      </div>
      {resolving ? (
        <div className="space-y-1">
          <Textarea aria-label={T.resolutionNote} placeholder={T.resolutionPlaceholder} value={note} onChange={(event) => setNote(event.target.value)} rows={2} />
          <Button size="sm" data-testid="mark-resolved" disabled={running || !canResolve(note)} onClick={() => void act("resolve", note)}>
            {T.markResolved}
          </Button>
        </div>
      ) : null}
      {actions.includes("comment") ? (
        <div className="space-y-1">
          {(finding.comments ?? []).map((entry) => (
            <p key={entry.id} className="text-xs text-neutral-600">{`${entry.body} · ${new Date(entry.createdAt).toLocaleString("en-IN")}`}</p>
          ))}
          <div className="flex gap-2">
            <Input aria-label={T.addComment} placeholder={T.addComment} value={comment} onChange={(event) => setComment(event.target.value)} />
            <Button
              size="sm"
              variant="outline"
              disabled={running || !canComment(comment)}
              onClick={() =>
                void act("comment", comment).then((result) => {
                  if (result) setComment("");
                })
              }
            >
              {T.comment}
            </Button>
          </div>
        </div>
      ) : null}
    </li>
  );
}

export function AuditSection({ period }: { period: string | null; status: BooksStatus }) {
  const { can } = useBooksOrg();
  const { running, run } = useSectionAction();
  const periodKey = toPeriodKey(period) ?? "";
  const allowed = can("audit.view");
  const enabled = allowed && periodKey !== "";
  const dashboard = useGstRead<Dashboard>("audit-dashboard", periodKey, `${RECON_PATHS.auditFindings}?view=dashboard&periodKey=${periodKey}`, { enabled });
  const rules = useGstRead<Rule[]>("audit-rules", "all", RECON_PATHS.auditRules, { enabled: allowed });
  const runs = useGstRead<Run[]>("audit-runs", periodKey, `${RECON_PATHS.auditRuns}?periodKey=${periodKey}&limit=10`, { enabled });
  const findings = useGstRead<AuditFinding[]>("audit-findings", periodKey, `${RECON_PATHS.auditFindings}?periodKey=${periodKey}`, { enabled });
  const schedule = useGstRead<Schedule>("audit-schedule", "all", RECON_PATHS.auditSchedule, { enabled: allowed });
  if (!allowed) {
    return (
      <Card>
        <CardContent className="py-6 text-sm">
          <p className="font-medium">{T.auditDenied}</p>
          <p className="text-neutral-600">{T.auditDeniedHint}</p>
        </CardContent>
      </Card>
    );
  }
  if (!dashboard.data || !rules.data || !runs.data || !findings.data) return <p className="text-sm text-neutral-600">{T.loadingAudit}</p>;
  const board = dashboard.data;
  const criticalHigh = (board.bySeverity.CRITICAL ?? 0) + (board.bySeverity.HIGH ?? 0);
  const current = schedule.data ?? { enabled: false, cadence: "WEEKLY", nextRunAt: null };
  const saveSchedule = (next: { enabled: boolean; cadence: string }) =>
    void run("schedule", () => postJson(RECON_PATHS.auditSchedule, { ...next, scope: "ORG", periodKey }, "PUT"), () => T.scheduleSaved, T.scheduleFailed);
  const act = (finding: AuditFinding) => (action: AuditAction, text?: string) => run(`${finding.id}:${action}`, () => postJson(RECON_PATHS.auditFindings, auditRequest(action, finding.id, text)), () => T.findingUpdated, T.findingFailed);
  const tile = (label: string, value: string, tone: string | null, testId: string) => (
    <div className={cn("rounded-md border px-3 py-2", tone)} data-testid={testId}>
      <p className="text-xs text-neutral-600">{label}</p>
      <p className="text-lg font-semibold">{value}</p>
    </div>
  );
  const open = findings.data.filter(isOpenFinding);
  const closed = findings.data.filter(isClosedFinding).slice(0, 10);
  return (
    <div className="space-y-4" data-testid="audit-section">
      <div className="grid grid-cols-2 gap-2 md:grid-cols-4">
        {tile(T.openFindingsTile, String(board.openCount), board.openCount > 0 ? "border-amber-300 bg-amber-50" : null, "audit-open")}
        {tile(T.criticalHigh, String(criticalHigh), criticalHigh > 0 ? "border-red-300 bg-red-50" : null, "audit-critical")}
        {tile(T.activeRules, String(rules.data.filter((rule) => rule.active).length), null, "audit-rules")}
        {tile(T.lastScan, board.lastRun ? new Date(board.lastRun.createdAt).toLocaleDateString("en-IN") : T.never, null, "audit-last")}
      </div>
      <Card>
        <CardHeader>
          <CardTitle>{T.runScanTitle}</CardTitle>
          <p className="text-sm text-neutral-600">{T.runScanIntro}</p>
        </CardHeader>
        <CardContent>
          <Button data-testid="run-audit" disabled={running !== null} onClick={() => void run("scan", () => postJson<{ _count: { findings: number } }>(RECON_PATHS.auditRuns, { scope: "ORG", periodKey }), (r) => T.scanDone(r._count.findings), T.scanFailed)}>
            {running === "scan" ? T.scanning : T.runScan}
          </Button>
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle>{T.scheduleTitle}</CardTitle>
        </CardHeader>
        <CardContent className="flex flex-wrap items-end gap-2 text-sm">
          <p className="w-full">{current.enabled ? T.scheduleOn(current.cadence.toLowerCase(), current.nextRunAt ? new Date(current.nextRunAt).toLocaleString("en-IN") : "—") : T.scheduleOff}</p>
          <NativeSelect label={T.cadence} value={current.cadence} options={T.cadences} disabled={running !== null} onChange={(cadence) => saveSchedule({ enabled: current.enabled, cadence })} />
          <Button size="sm" variant="outline" disabled={running !== null} onClick={() => saveSchedule({ enabled: !current.enabled, cadence: current.cadence })}>
            {current.enabled ? T.disableSchedule : T.enableSchedule}
          </Button>
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle>{T.openByRule}</CardTitle>
        </CardHeader>
        <CardContent className="text-sm">
          {Object.keys(board.byRule).length === 0 ? <p className="text-neutral-600">{T.noByRule}</p> : Object.entries(board.byRule).map(([code, count]) => <p key={code}>{`${code}: ${count}`}</p>)}
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle>{T.ruleCatalog}</CardTitle>
          <p className="text-sm text-neutral-600">{T.ruleCatalogIntro}</p>
        </CardHeader>
        <CardContent>
          {rules.data.length === 0 ? (
            <p className="text-sm text-neutral-600">{T.noRules}</p>
          ) : (
            <Table>
              <BooksTableHeader columns={T.ruleColumns} />
              <TableBody>
                {rules.data.map((rule) => (
                  <TableRow key={rule.id}>
                    <TableCell className="font-mono">{rule.code}</TableCell>
                    <TableCell>
                      <p>{rule.name}</p>
                      <p className="text-xs text-neutral-600">{rule.description}</p>
                    </TableCell>
                    <TableCell>{rule.category}</TableCell>
                    <TableCell>{rule.severity}</TableCell>
                  </TableRow>
                ))}
              </TableBody>
            </Table>
          )}
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle>{T.recentRuns}</CardTitle>
        </CardHeader>
        <CardContent className="text-sm">
          {runs.data.length === 0 ? (
            <p className="text-neutral-600">{T.noRuns}</p>
          ) : (
            runs.data.map((entry) => <p key={entry.id}>{`${T.runLine(entry.scope, entry.periodKey, entry._count.findings)} · ${new Date(entry.createdAt).toLocaleString("en-IN")}`}</p>)
          )}
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle>{T.openFindingsTitle}</CardTitle>
          <p className="text-sm text-neutral-600">{T.openFindingsIntro}</p>
        </CardHeader>
        <CardContent>
          {open.length === 0 ? (
            <p className="text-sm text-neutral-600">{T.noOpenAudit}</p>
          ) : (
            <ul className="space-y-2">
              {open.map((finding) => (
                <FindingCard key={finding.id} finding={finding} running={running !== null} act={act(finding)} />
              ))}
            </ul>
          )}
        </CardContent>
      </Card>
      {closed.length > 0 ? (
        <Card>
          <CardHeader>
            <CardTitle>{T.closedTitle}</CardTitle>
          </CardHeader>
          <CardContent>
            <ul className="space-y-2">
              {closed.map((finding) => (
                <FindingCard key={finding.id} finding={finding} running={running !== null} act={act(finding)} />
              ))}
            </ul>
          </CardContent>
        </Card>
      ) : null}
    </div>
  );
}
