"use client";
// The setup area: the monthly books check with the staged rollout, the chart
// of accounts, the export queue, the maker-checker policy and the GST
// profile with the setup checklist.
import { useState, type ReactNode } from "react";

import { useToast } from "@/components/providers/toast-provider";
import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { Input } from "@/components/ui/input";
import { NativeSelect } from "@/components/ui/native-select";
import { apiFetch } from "@/lib/api/api-client";
import { requestExport, saveExportFile } from "@/lib/books/books-files";
import { INVOICE_SETTINGS_PATH } from "@/lib/books/books-overview";
import { booksHref, toPeriodKey, type BooksArea } from "@/lib/books/books-location";
import { BOOKS_PATHS, type TrialBalanceReport } from "@/lib/books/books-reports";
import { makerCheckerRequest } from "@/lib/books/books-requests";
import { checklistCountText, exportJobRow, nextStage, promotionAdvice, setupChecklist, stageLabel, type ChecklistStep, type ExportJob } from "@/lib/books/books-setup";
import { booksTimeText } from "@/lib/books/books-time";
import { EXPORT_FORMATS, EXPORT_REPORTS, EXPORT_TEMPLATES, SETUP_TEXTS as T } from "@/lib/books/ledger-texts";
import type { BooksStatus } from "@/lib/offline/sync/books-status";
import { formatPaise, paiseToRupees } from "@/lib/money/money";
import { useShopBranchKey } from "@/lib/session/use-shop-branch";
import { shopHref } from "@/lib/shell/shop-branch";
import { cn } from "@/lib/utils";

import { BooksNotice } from "./books-notice";
import { errorMessage, useBooksOrg, useBooksRead } from "./books-queries";
import { useBooksWrite } from "./books-write";

interface Certification {
  latest: {
    status: string;
    createdAt: string;
    checksJson: { id: string; ok: boolean; label: string; severity: string; detail?: string | null }[];
    summaryJson?: { blockerCount?: number; evidenceChecksum?: string | null };
    slosJson?: { totalRunMs?: number; withinBudget?: boolean };
  } | null;
  rollout: { stage: string };
}

interface Permissions {
  capabilities: string[];
  makerChecker: { enabled: boolean; journalThresholdPaise: string; allowSelfApprove: boolean };
}

const CERTIFICATION_PATH = "/api/v1/books/certification";
const PERMISSIONS_PATH = "/api/v1/accounting/permissions";

function useCertification() {
  return useBooksRead<Certification>("certification", "latest", CERTIFICATION_PATH);
}

function Tile({ label, value, warn }: { label: string; value: ReactNode; warn?: boolean }) {
  return (
    <div className={cn("rounded-md border p-3", warn ? "border-amber-300 bg-amber-50 dark:border-amber-800 dark:bg-amber-950" : "border-neutral-200 dark:border-neutral-800")}>
      <p className="text-xs text-neutral-600 dark:text-neutral-400">{label}</p>
      <p className="font-semibold">{value}</p>
    </div>
  );
}

export function CertificationSection(_props: { period: string | null; status: BooksStatus }) {
  const { can } = useBooksOrg();
  const certification = useCertification();
  const { busy, run } = useBooksWrite();
  const data = certification.data;
  const latest = data?.latest ?? null;
  const stage = data?.rollout.stage ?? "SHADOW";
  const next = nextStage(stage);
  const advice = promotionAdvice(stage, latest?.status);
  const post = (body: unknown, done: string) => apiFetch(CERTIFICATION_PATH, { method: "POST", body: JSON.stringify(body) }).then(() => done);
  return (
    <div className="space-y-4" data-testid="books-certification">
      <div className="grid grid-cols-2 gap-2 sm:grid-cols-4">
        <Tile label={T.rolloutStage} value={stageLabel(stage)} />
        <Tile label={T.lastCertification} value={latest?.status ?? T.notRun} />
        <Tile label={T.blockers} value={latest?.summaryJson?.blockerCount ?? 0} />
        <Tile label={T.runTime} value={latest?.slosJson?.totalRunMs !== undefined ? T.runMs(latest.slosJson.totalRunMs) : T.notRun} warn={latest?.slosJson?.withinBudget === false} />
      </div>
      {!can("settings.manage") ? (
        <BooksNotice title={T.ownerRequired} body={T.ownerRequiredBody} />
      ) : (
        <>
          <Card>
            <CardContent className="space-y-2 py-4 text-sm">
              <Button disabled={busy !== null} onClick={() => void run("run", () => post({ action: "run" }, T.certificationDone), T.certificationFailed)}>
                {busy === "run" ? T.running : T.runCertification}
              </Button>
              <p>{latest ? T.lastRun(booksTimeText(latest.createdAt), latest.summaryJson?.evidenceChecksum ?? null) : T.noRunYet}</p>
              <ul className="space-y-1" data-testid="certification-checks">
                {(latest?.checksJson ?? []).map((check) => (
                  <li key={check.id}>
                    <span className={check.ok ? "text-emerald-700" : "text-red-700"}>{check.ok ? "✓" : "✗"}</span> {check.label} <span className="text-neutral-500">({check.severity})</span>
                    {check.detail ? <span className="text-neutral-500"> — {check.detail}</span> : null}
                  </li>
                ))}
              </ul>
            </CardContent>
          </Card>
          <Card>
            <CardHeader>
              <CardTitle>{T.stagedRollout}</CardTitle>
              <p className="text-sm text-neutral-600 dark:text-neutral-400">{T.stagedRolloutHint}</p>
            </CardHeader>
            <CardContent className="space-y-2 text-sm">
              <p>{T.currentStage(stageLabel(stage))}</p>
              {next ? (
                <Button variant="outline" disabled={busy !== null || !advice.canPromote} onClick={() => void run("promote", () => post({ action: "promote", targetStage: next }, T.stageUpdated), T.promotionFailed)}>
                  {T.promoteTo(stageLabel(next))}
                </Button>
              ) : null}
              {advice.warning ? <p className="text-amber-800 dark:text-amber-300">{advice.warning}</p> : null}
            </CardContent>
          </Card>
        </>
      )}
    </div>
  );
}

export function ChartOfAccountsSection(_props: { period: string | null; status: BooksStatus }) {
  const { can } = useBooksOrg();
  const { branchKey } = useShopBranchKey();
  const trial = useBooksRead<TrialBalanceReport>("trial-balance", "all", "/api/v1/books/reports?report=trial-balance");
  const rows = trial.data?.rows ?? [];
  return (
    <Card data-testid="books-coa">
      <CardHeader className="flex flex-row items-start justify-between">
        <div>
          <CardTitle>{T.coaTitle}</CardTitle>
          <p className="text-sm text-neutral-600 dark:text-neutral-400">{T.coaHint}</p>
        </div>
        {can("accounts.manage_coa") ? (
          <AppLink className="text-sm text-sky-700 underline dark:text-sky-400" href={shopHref(INVOICE_SETTINGS_PATH, branchKey)}>
            {T.manageViaBilling}
          </AppLink>
        ) : null}
      </CardHeader>
      <CardContent>
        {rows.length === 0 ? (
          <p className="text-sm text-neutral-600 dark:text-neutral-400">{T.noAccounts}</p>
        ) : (
          <table className="w-full text-sm">
            <thead>
              <tr className="border-b text-left">
                <th>{T.code}</th>
                <th>{T.account}</th>
                <th>{T.type}</th>
                <th className="text-right">{T.debit}</th>
                <th className="text-right">{T.credit}</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((row) => (
                <tr key={row.code} className="border-b">
                  <td className="font-mono">{row.code}</td>
                  <td>{row.name}</td>
                  <td>{row.type}</td>
                  <td className="text-right">{formatPaise(row.debitPaise)}</td>
                  <td className="text-right">{formatPaise(row.creditPaise)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </CardContent>
    </Card>
  );
}

type ExportReport = (typeof EXPORT_REPORTS)[number]["value"];
type ExportFormat = (typeof EXPORT_FORMATS)[number];
type ExportTemplate = (typeof EXPORT_TEMPLATES)[number]["value"];

export function ExportJobsSection({ period }: { period: string | null; status: BooksStatus }) {
  const { can } = useBooksOrg();
  const { toast } = useToast();
  const { busy, run } = useBooksWrite();
  const [report, setReport] = useState<ExportReport>("TRIAL_BALANCE");
  const [format, setFormat] = useState<ExportFormat>("CSV");
  const [template, setTemplate] = useState<ExportTemplate>("STANDARD");
  const [code, setCode] = useState("");
  const [error, setError] = useState<string | null>(null);
  const jobs = useBooksRead<ExportJob[]>("export-jobs", "all", BOOKS_PATHS.exports, can("report.export"));
  if (!can("report.export")) return <BooksNotice title={T.exportPermission} body={T.exportPermissionBody} />;
  const needsCode = report === "LEDGER" || report === "PARTY_LEDGER";
  const periodKey = toPeriodKey(period);
  const generate = () => {
    if (needsCode && code.trim() === "") {
      setError(T.codeRequired);
      return;
    }
    setError(null);
    void run(
      "export",
      async () => {
        const answer = await requestExport({
          exportType: report,
          format,
          templateId: template,
          parameters: { gstPeriod: period ?? undefined, periodKey: periodKey ?? undefined, accountCode: needsCode ? code.trim().toUpperCase() : undefined },
        });
        if (answer.status === "FAILED") throw new Error(answer.errorMessage || T.exportFailed);
        return T.exportReady(answer.fileName || report);
      },
      T.exportFailed,
    );
  };
  const download = async (job: ExportJob, name: string) => {
    try {
      await saveExportFile(job.id, name);
    } catch (failure) {
      toast({ title: T.downloadFailed, description: errorMessage(failure, T.downloadFailed), variant: "destructive" });
    }
  };
  const now = Date.now();
  return (
    <div className="space-y-4" data-testid="books-export-jobs">
      <Card>
        <CardHeader>
          <CardTitle>{T.queueExport}</CardTitle>
          <p className="text-sm text-neutral-600 dark:text-neutral-400">{T.queueExportHint}</p>
        </CardHeader>
        <CardContent className="space-y-2">
          <div className="flex flex-wrap items-end gap-2">
            <NativeSelect label={T.report} value={report} options={EXPORT_REPORTS} onChange={setReport} />
            <NativeSelect label={T.format} value={format} options={EXPORT_FORMATS.map((value) => ({ value, label: value }))} onChange={setFormat} />
            <NativeSelect label={T.template} value={template} options={EXPORT_TEMPLATES} onChange={setTemplate} />
            {needsCode ? (
              <Input aria-label={report === "LEDGER" ? T.accountCode : T.partyLedgerCode} placeholder={report === "LEDGER" ? T.accountCode : T.partyLedgerCode} value={code} onChange={(event) => setCode(event.target.value.toUpperCase())} className="w-48 font-mono" />
            ) : null}
            <Button disabled={busy !== null} onClick={generate}>
              {T.generateExport}
            </Button>
          </div>
          {error ? <p className="text-sm text-red-700">{error}</p> : null}
          <p className="text-xs text-neutral-500">{T.exportNote(periodKey ?? period ?? T.allDates)}</p>
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle>{T.exportQueue}</CardTitle>
        </CardHeader>
        <CardContent>
          {(jobs.data ?? []).length === 0 ? (
            <p className="text-sm text-neutral-600 dark:text-neutral-400">{T.noJobs}</p>
          ) : (
            <ul className="space-y-2 text-sm">
              {(jobs.data ?? []).map((job) => {
                const row = exportJobRow(job, now);
                return (
                  <li key={job.id} className="rounded-md border border-neutral-200 p-2 dark:border-neutral-800" data-testid="export-job">
                    <p className="font-medium">{row.title}</p>
                    <p>{row.statusLine}</p>
                    {row.checksum ? <p className="font-mono text-xs">{row.checksum}</p> : null}
                    {job.errorMessage ? <p className="text-red-700">{job.errorMessage}</p> : null}
                    {row.retention ? <p className="text-xs text-neutral-500">{row.retention}</p> : null}
                    {row.canDownload ? (
                      <Button size="sm" variant="outline" onClick={() => void download(job, row.downloadName)}>
                        {T.download}
                      </Button>
                    ) : null}
                  </li>
                );
              })}
            </ul>
          )}
        </CardContent>
      </Card>
    </div>
  );
}

function MakerCheckerForm({ policy }: { policy: Permissions["makerChecker"] }) {
  const { busy, run } = useBooksWrite();
  const [enabled, setEnabled] = useState(policy.enabled);
  const [allowSelf, setAllowSelf] = useState(policy.allowSelfApprove);
  const [threshold, setThreshold] = useState(String(Math.round(paiseToRupees(policy.journalThresholdPaise))));
  const [error, setError] = useState<string | null>(null);
  const save = () => {
    const request = makerCheckerRequest(enabled, allowSelf, threshold);
    if ("error" in request) {
      setError(request.error);
      return;
    }
    setError(null);
    void run("policy", () => apiFetch(PERMISSIONS_PATH, { method: "PUT", body: JSON.stringify(request) }).then(() => T.policySaved), T.saveFailed);
  };
  return (
    <div className="space-y-2 text-sm">
      <label className="flex items-center gap-2">
        <input type="checkbox" checked={enabled} onChange={(event) => setEnabled(event.target.checked)} />
        {T.enableMakerChecker}
      </label>
      <label className="flex flex-col gap-1">
        {T.threshold}
        <Input aria-label={T.threshold} inputMode="numeric" value={threshold} onChange={(event) => setThreshold(event.target.value)} className="w-40" />
      </label>
      <label className="flex items-center gap-2">
        <input type="checkbox" checked={allowSelf} onChange={(event) => setAllowSelf(event.target.checked)} />
        {T.allowSelfApprove}
      </label>
      <Button disabled={busy !== null} onClick={save}>
        {T.savePolicy}
      </Button>
      {error ? <p className="text-red-700">{error}</p> : null}
    </div>
  );
}

export function PermissionsSection(_props: { period: string | null; status: BooksStatus }) {
  const { can } = useBooksOrg();
  const permissions = useBooksRead<Permissions>("permissions", "mine", PERMISSIONS_PATH);
  const data = permissions.data;
  return (
    <div className="space-y-4" data-testid="books-permissions">
      <Card>
        <CardHeader>
          <CardTitle>{T.yourCapabilities}</CardTitle>
        </CardHeader>
        <CardContent className="text-sm">
          {(data?.capabilities ?? []).length === 0 ? (
            <p>{T.noCapabilities}</p>
          ) : (
            <ul className="flex flex-wrap gap-2 font-mono text-xs">
              {data?.capabilities.map((capability) => (
                <li key={capability} className="rounded bg-neutral-100 px-2 py-0.5 dark:bg-neutral-800">
                  {capability}
                </li>
              ))}
            </ul>
          )}
        </CardContent>
      </Card>
      {can("settings.manage") ? (
        <Card>
          <CardHeader>
            <CardTitle>{T.makerChecker}</CardTitle>
            <p className="text-sm text-neutral-600 dark:text-neutral-400">{T.makerCheckerHint}</p>
          </CardHeader>
          <CardContent>{data ? <MakerCheckerForm key={JSON.stringify(data.makerChecker)} policy={data.makerChecker} /> : null}</CardContent>
        </Card>
      ) : (
        <BooksNotice title={T.ownerSettings} body={T.ownerSettingsBody} />
      )}
    </div>
  );
}

const CHECKLIST_LINKS: Readonly<Record<ChecklistStep["id"], { area: BooksArea; section: string } | string>> = {
  gst: { area: "setup", section: "gst-profile" },
  opening: { area: "setup", section: "periods" },
  bank: { area: "accounts", section: "bank" },
  cert: { area: "setup", section: "certification" },
  ca: "/settings/members",
  live: { area: "setup", section: "certification" },
};

export function GstProfileSection({ period, status }: { period: string | null; status: BooksStatus }) {
  const { branchKey } = useShopBranchKey();
  const certification = useCertification();
  const steps = setupChecklist({ gstinConfigured: status.gstinConfigured === true, lastCertification: certification.data?.latest?.status, stage: certification.data?.rollout.stage });
  const hrefOf = (step: ChecklistStep) => {
    const link = CHECKLIST_LINKS[step.id];
    return typeof link === "string" ? link : booksHref({ ...link, period });
  };
  return (
    <div className="space-y-4" data-testid="books-gst-profile">
      <Card data-testid="setup-checklist">
        <CardHeader>
          <CardTitle>{T.checklist}</CardTitle>
          <p className="text-sm text-neutral-600 dark:text-neutral-400">{checklistCountText(steps)}</p>
        </CardHeader>
        <CardContent>
          <ol className="space-y-1 text-sm">
            {steps.map((step, index) => (
              <li key={step.id} className="flex items-center gap-2">
                <span>{index + 1}.</span>
                <span className={step.done ? "text-emerald-700" : ""}>{step.done ? "✓ " : ""}{step.label}</span>
                {!step.done ? (
                  <AppLink className="text-sky-700 underline dark:text-sky-400" href={hrefOf(step)}>
                    {T.doThis}
                  </AppLink>
                ) : null}
              </li>
            ))}
          </ol>
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle>{T.gstProfile}</CardTitle>
          <p className="text-sm text-neutral-600 dark:text-neutral-400">{T.gstProfileHint}</p>
        </CardHeader>
        <CardContent className="space-y-2 text-sm">
          <p>{T.gstProfileBody}</p>
          <AppLink className="text-sky-700 underline dark:text-sky-400" href={shopHref(INVOICE_SETTINGS_PATH, branchKey)}>
            {T.openInvoiceSettings}
          </AppLink>
        </CardContent>
      </Card>
    </div>
  );
}
