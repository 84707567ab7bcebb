// The setup area's decisions: the rollout stages and what the certification
// allows next, the export queue's rows (size, retention, download), the
// setup checklist, the period locks offered and which GST autopilot switches
// may be changed.

export const BOOKS_SETUP_TEXTS = {
  resolveBlockers: "Resolve blockers before promoting. Re-run certification after fixes.",
  productionNeedsPass: "PRODUCTION requires PASS (no warnings). Clear warnings first.",
  retentionExpired: "Retention expired",
  retainedUntil: (date: string) => `Retained until ${date}`,
  checklistCount: (done: number, total: number) => `${done} of ${total} steps done — finish before going live`,
  notRun: "Not run",
} as const;

export type RolloutStage = "SHADOW" | "CANARY" | "PRODUCTION";
export type CertificationStatus = "PASS" | "WARN" | "FAIL";

export const ROLLOUT_STAGES: readonly { stage: RolloutStage; label: string }[] = [
  { stage: "SHADOW", label: "Trial (books kept beside sales)" },
  { stage: "CANARY", label: "Checked posting" },
  { stage: "PRODUCTION", label: "Live books" },
];

/** A stage's words on screen; a stage this build does not know is shown as the server names it. */
export function stageName(stage: string): string {
  return ROLLOUT_STAGES.find((entry) => entry.stage === stage)?.label ?? stage;
}

export function stageLabel(stage: string | null | undefined): string {
  return ROLLOUT_STAGES.find((entry) => entry.stage === stage)?.label ?? ROLLOUT_STAGES[0]!.label;
}

export function nextStage(stage: string | null | undefined): RolloutStage | null {
  const at = ROLLOUT_STAGES.findIndex((entry) => entry.stage === stage);
  return ROLLOUT_STAGES[(at < 0 ? 0 : at) + 1]?.stage ?? null;
}

/** What the rollout card says under the promote button, and whether promoting is offered. */
export function promotionAdvice(stage: string | null | undefined, lastStatus: string | null | undefined): { canPromote: boolean; warning: string | null } {
  const next = nextStage(stage);
  if (next === null || !lastStatus) return { canPromote: false, warning: null };
  if (lastStatus === "FAIL") return { canPromote: true, warning: BOOKS_SETUP_TEXTS.resolveBlockers };
  if (lastStatus === "WARN" && next === "PRODUCTION") return { canPromote: true, warning: BOOKS_SETUP_TEXTS.productionNeedsPass };
  return { canPromote: true, warning: null };
}

/** Bytes as "512 B", "1.5 KB" (one decimal below 1 MiB), else "2.0 MB". */
export function exportSizeText(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1_048_576) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / 1_048_576).toFixed(1)} MB`;
}

export interface ExportJob {
  id: string;
  exportType: string;
  format: string;
  templateId?: string | null;
  status: string;
  fileName?: string | null;
  fileSizeBytes?: number | null;
  checksumSha256?: string | null;
  errorMessage?: string | null;
  retentionUntil?: string | null;
}

export interface ExportJobRow {
  title: string;
  statusLine: string;
  checksum: string | null;
  retention: string | null;
  canDownload: boolean;
  downloadName: string;
}

const DATE_FORMAT = new Intl.DateTimeFormat("en-IN", { day: "2-digit", month: "short", year: "numeric", timeZone: "Asia/Kolkata" });

export function exportJobRow(job: ExportJob, nowMs: number): ExportJobRow {
  const title = [job.exportType.replace(/_/g, " "), job.format].join(" · ") + (job.templateId === "CA_PACKAGE" ? " · CA" : "");
  const statusParts = [job.status];
  if (job.fileName) statusParts.push(job.fileName);
  if (typeof job.fileSizeBytes === "number" && job.fileSizeBytes >= 0) statusParts.push(exportSizeText(job.fileSizeBytes));
  const until = job.retentionUntil ? Date.parse(job.retentionUntil) : Number.NaN;
  const expired = Number.isFinite(until) && until < nowMs;
  const retention = Number.isFinite(until) ? (expired ? BOOKS_SETUP_TEXTS.retentionExpired : BOOKS_SETUP_TEXTS.retainedUntil(DATE_FORMAT.format(new Date(until)))) : null;
  return {
    title,
    statusLine: statusParts.join(" · "),
    checksum: job.checksumSha256 ? `SHA-256: ${job.checksumSha256.slice(0, 16)}…` : null,
    retention,
    canDownload: job.status === "COMPLETED" && !expired,
    downloadName: job.fileName || `export-${job.id}`,
  };
}

export interface ChecklistStep {
  id: "gst" | "opening" | "bank" | "cert" | "ca" | "live";
  label: string;
  done: boolean;
}

export function setupChecklist(facts: { gstinConfigured: boolean; lastCertification: string | null | undefined; stage: string | null | undefined }): ChecklistStep[] {
  const certified = facts.lastCertification === "PASS" || facts.lastCertification === "WARN";
  return [
    { id: "gst", label: "GST number & business name", done: facts.gstinConfigured },
    { id: "opening", label: "Opening cash & bank", done: false },
    { id: "bank", label: "Connect bank (CSV upload)", done: false },
    { id: "cert", label: "First month books check", done: certified },
    { id: "ca", label: "CA review link (optional)", done: false },
    { id: "live", label: "Go live", done: facts.stage === "PRODUCTION" },
  ];
}

export function checklistCountText(steps: readonly ChecklistStep[]): string {
  return BOOKS_SETUP_TEXTS.checklistCount(steps.filter((step) => step.done).length, steps.length);
}

/** A period's lock buttons: both off once the month is hard-locked. */
export const periodLockable = (status: string) => status !== "HARD_LOCKED";

export const AUTOPILOT_SWITCHES = [
  { key: "enabled", label: "Enable GST autopilot", description: "When off, the daily schedule and Run now do nothing." },
  { key: "autoDraft", label: "Auto-draft returns", description: "Create GSTR-1 / GSTR-3B prep rows for the target period." },
  { key: "autoFreezeWhenClean", label: "Auto-freeze when clean", description: "Freeze prep when validation has no blockers." },
  { key: "autoExportJson", label: "Auto-export JSON", description: "Export GSTR JSON files after freeze for your CA." },
  { key: "block3bOn2bIssues", label: "Block GSTR-3B on GSTR-2B issues", description: "Skip GSTR-3B automation when GSTR-2B reconciliation has open issues." },
  { key: "notifyOnExceptions", label: "Notify on exceptions", description: "Alert users with GST export permission when autopilot hits blockers or failures." },
  { key: "autoFileSandbox", label: "Auto-file in sandbox", description: "Submit to GST sandbox only — not for production portal filing." },
] as const;

export type AutopilotKey = (typeof AUTOPILOT_SWITCHES)[number]["key"];

/** Whether a switch may be changed now; Run now follows the same rule as the dependent switches. */
export function autopilotSwitchEditable(key: AutopilotKey | "runNow", canManage: boolean, enabled: boolean, busy: boolean): boolean {
  if (!canManage || busy) return false;
  return key === "enabled" || enabled;
}
