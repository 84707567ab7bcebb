// The GST area's rules: the register summary and its CSV, return
// preparation (which action a return row offers), the return-file download
// with its pre-flight confirmation and single acknowledged retry, and the
// links a server answer may carry. The client computes no tax: every figure
// is the server's, written out from its own paise.
import { paiseToPlainRupees as paiseToRupeesText } from "../money/money";
import { safeInAppPath } from "../shell/in-app-path";
import { csvField } from "../vocabulary/spreadsheet-cells";

const plural = (n: number, one: string, many: string = `${one}s`) => (n === 1 ? one : many);

export const GST_TEXTS = {
  registersIntro: "GSTR-1 covers outward supplies (sales); GSTR-2 covers inward supplies (purchases). Net liability and GSTR-3B export live on",
  export: "Export",
  and: "and",
  returnPrep: "Return prep",
  syncRegister: "Sync tax register",
  syncing: "Syncing…",
  synced: (sales: number, purchases: number) => `Tax register synced — ${sales} sales, ${purchases} purchases linked.`,
  syncFailed: "Could not sync tax register",
  gstr1Switch: "GSTR-1 (Outward)",
  gstr2Switch: "GSTR-2 (Inward)",
  summaryTitle: (type: string) => `${type} GST Summary`,
  gstSummary: "GST Summary",
  periodLine: (label: string, gstin: string | null) => `Period ${label}${gstin ? ` · GSTIN ${gstin}` : ""}`,
  columns: ["Description", "Count", "Taxable", "SGST", "CGST", "IGST", "Cess", "Total Tax", "Invoice Value"],
  shopInvoices: (n: number) =>
    `Built from shop tax invoices — tax register has ${n} document(s) for this period. Sync the register in Reconciliation → Integration to align books and GSTR tables.`,
  noActivity: "No taxable activity in this period",
  noActivityHint: (label: string) => `Create tax invoices in Shop (sales or purchases) for ${label}, or pick another month from the period selector above.`,
  print: "Print",
  excel: "Excel",
  loadingSummary: (type: string) => `Loading ${type} summary…`,
  summaryFailed: (type: string) => `Could not load ${type} summary.`,
  noSummary: (type: string) => `No ${type} data for this period.`,
  noInvoices: (label: string) => `No invoices found for ${label}`,
  noInvoicesHint:
    "Post shop tax bills to the ledger, then click Sync tax register. If you already have sales this month, try syncing first — the summary reads from the tax register when available.",
  registerTotals: (key: string) => `Register totals · ${key}`,
  totalsFromShop: "Totals from shop invoices (tax register empty for this period).",
  taxDocuments: "Tax documents",
  outwardTaxable: "Outward taxable",
  inwardTaxable: "Inward taxable",
  outputTax: "Output tax (IGST / CGST / SGST)",
  eligibleItc: "Eligible ITC",
  settlementTitle: "Rule 88 settlement preview",
  settlementItc: (x: string) => `Eligible ITC: ${x}`,
  cashRequired: "Cash required after ITC offset",
  cashLine: (igst: string, cgst: string, sgst: string) => `IGST ${igst} · CGST ${cgst} · SGST ${sgst}`,
  settlementUnavailable: "Settlement preview unavailable.",

  // Return prep
  prepTitle: "Prepare & file GST returns",
  loadingApplicability: "Loading return applicability…",
  sandboxTitle: "In-app filing (sandbox GSP)",
  sandboxBody: "Build → review → freeze, then file on the portal adapter. Production GSP credentials can replace the sandbox when your GSP is connected.",
  filingLine: (frequency: string, registration: string) => `Filing: ${frequency} · ${registration}`,
  gstinNeeded: "Add a valid 15-character GSTIN under Invoice settings → Tax invoice before building return drafts.",
  autopilotRan: (time: string) => `Autopilot ran ${time}`,
  autopilotOutcome: (outcome: string, actions: string) => `Outcome: ${outcome}${actions ? ` · ${actions}` : ""}`,
  autopilotOverride: "Manual buttons below override automation when you need to re-draft or file again.",
  configureAutopilot: "Configure autopilot",
  optional: " (optional)",
  applicable: "Applicable",
  notApplicable: "N/A",
  statusLine: (status: string, filed: string | null) => `Status: ${status}${filed ? ` · Filed ${filed}` : ""}`,
  blockersOnDraft: (n: number) => `${n} compliance ${plural(n, "blocker")} on draft`,
  readyForPortal: "Ready for portal filing",
  portalArn: (arn: string) => `Portal ARN: ${arn}`,
  sandboxMark: " (sandbox)",
  buildDraft: "Build draft",
  markReviewed: "Mark reviewed",
  freeze: "Freeze",
  fileSandbox: "File on portal (sandbox)",
  filedSandbox: (type: string, arn: string) => `${type} filed (sandbox) — ARN ${arn}. Pay any cash liability on the GST portal challan.`,
  filingFailed: "Portal filing failed",
  gstr3bNote: "After filing, pay any cash liability via GST challan on the portal (Rule 88 settlement is included in the frozen snapshot).",
  prepUpdated: (type: string, action: string) => `${type} preparation updated (${action}).`,
  prepFailed: "Preparation action failed",
  attemptsTitle: "Filing attempts",
  reconcileNote: "Reconcile GSTR-2B before filing GSTR-3B. Export from the GST tab requires a frozen preparation when compliance guard is enabled.",
  noPermission: "Ask an owner to grant accounts.gst_export to prepare returns.",

  // Export
  previewTitle: "GSTR preview",
  previewIntro: (label: string) => `Review every return type for ${label} on screen before downloading files for your CA.`,
  previewFailed: (type: string) =>
    `Could not load ${type} preview. Confirm GSTIN in Invoice settings and that shop purchase columns are synced (refresh the page). Open Registers to sync the tax register.`,
  noPreview: "No preview data for this period.",
  noPreviewRows: "No rows in this preview.",
  goToGstr2b: "Go to GSTR-2B import",
  draftNotice: "Books draft — verify before live filing",
  draftNoticeBody:
    "GSTR-3B here is computed from your books. Freeze the return in Return prep to file via sandbox GSP, or export JSON for your CA to verify before live portal upload.",
  downloadTitle: "Download GSTR files",
  preflightTitle: "Pre-flight compliance check",
  preflightClear: "GSTR-1 and GSTR-3B pre-flight clear — no blockers or warnings.",
  fix: "Fix",
  exportedAt: (when: string) => `Exported ${when}`,
  preflightCounts: (blockers: number, warnings: number) => `${blockers} ${plural(blockers, "blocker")}, ${warnings} ${plural(warnings, "warning")}`,
  reviewBeforeFiling: (counts: string) => `${counts} — review before portal filing`,
  preflightOk: "Pre-flight clear",
  download: "Download",
  downloading: "Downloading…",
  confirmHead: (counts: string, label: string) => `Pre-flight found ${counts} for ${label}:`,
  confirmMore: (n: number) => `• …and ${n} more`,
  confirmTail: "Download anyway? Fix these before portal filing.",
  serverConfirmTail: "Download anyway? Fix issues before portal filing.",
  fileReady: (type: string, format: string, period: string) => `${type} ${format} ready for ${period}. Share with your CA — portal filing is manual.`,
  acknowledged: (n: number) => ` ${n} compliance note(s) acknowledged.`,
  exportFailed: "Could not export GST JSON",
  recentTitle: "Recent exports",
  noRecent: "No GST exports yet.",
  recentFailed: "Could not download GST JSON",
} as const;

// ---------------------------------------------------------------------------
// Paths

export const GST_PATHS = {
  registers: "/api/v1/gst/registers",
  settlement: "/api/v1/gst/settlement",
  integration: "/api/v1/accounting/integration",
  applicability: "/api/v1/compliance/applicability",
  preparation: "/api/v1/compliance/preparation",
  filing: "/api/v1/gst/filing",
  previews: "/api/v1/gst/previews",
  preflight: "/api/v1/accounting/compliance/preflight",
  gstReturns: "/api/v1/books/gst-returns",
} as const;

// ---------------------------------------------------------------------------
// Registers

export type RegisterKind = "GSTR1" | "GSTR2";

export const REGISTER_LABELS: Readonly<Record<RegisterKind, string>> = { GSTR1: "GSTR-1", GSTR2: "GSTR-2" };

export interface RegisterRow {
  id: string;
  kind?: string | null;
  label: string;
  indent?: number | null;
  count?: number | null;
  taxablePaise?: string | number | null;
  sgstPaise?: string | number | null;
  cgstPaise?: string | number | null;
  igstPaise?: string | number | null;
  cessPaise?: string | number | null;
  totalTaxPaise?: string | number | null;
  invoiceValuePaise?: string | number | null;
  deductFromTotal?: boolean | null;
}

/** The period's totals across both directions, as the full register sums them. */
export interface RegisterTotals {
  documentCount?: number;
  dataSource?: string;
  outwardTaxablePaise?: string;
  inwardTaxablePaise?: string;
  liability?: Record<string, string>;
  itcAvailable?: Record<string, string>;
}

export interface RegisterSummary {
  returnType: string;
  periodKey: string;
  rows: RegisterRow[];
  meta?: { dataSource?: string | null; taxDocumentCount?: number | null } | null;
  /** Present when asked for with totals=1. */
  totals?: RegisterTotals | null;
}

export const REGISTER_AMOUNT_KEYS = ["taxablePaise", "sgstPaise", "cgstPaise", "igstPaise", "cessPaise", "totalTaxPaise", "invoiceValuePaise"] as const;

/** The summary of one return with the period's totals: the registers screen reads both in one call. */
export function registerSummaryPath(periodKey: string, kind: RegisterKind): string {
  return `${GST_PATHS.registers}?periodKey=${encodeURIComponent(periodKey)}&register=${kind === "GSTR1" ? "gstr1-summary" : "gstr2-summary"}&totals=1`;
}

/** The label's left padding: 12 px and 16 px a level. */
export function registerIndentPx(indent: number | null | undefined): number {
  return 12 + 16 * Math.max(0, indent ?? 0);
}

export function totalRow(summary: RegisterSummary): RegisterRow | undefined {
  return summary.rows.find((row) => row.id === "total");
}

const isZero = (value: string | number | null | undefined) => value === null || value === undefined || String(value).trim() === "" || Number(value) === 0;

/** The total row has no count, no taxable value and no invoice value. */
export function hasNoTaxableActivity(summary: RegisterSummary): boolean {
  const total = totalRow(summary);
  return total !== undefined && isZero(total.count) && isZero(total.taxablePaise) && isZero(total.invoiceValuePaise);
}

/** "GSTR1-2025-04.csv" style: whitespace runs to "-", lower-cased. */
export function registerCsvName(returnType: string, periodKey: string): string {
  return `${returnType}-${periodKey}`.replace(/\s+/g, "-").toLowerCase() + ".csv";
}

// A field holding a comma, a quote or a line break is quoted with its quotes
// doubled, so a label such as "Goods, Parts" stays in its own column; a text
// that would read as a formula is escaped; every other field is written bare,
// as the register's readers expect.

export const REGISTER_CSV_HEADER = "Description,Count,Taxable,SGST,CGST,IGST,Cess,Total Tax,Invoice Value";

export function registerCsv(summary: RegisterSummary): string {
  const lines = summary.rows.map((row) => {
    const label = `${"  ".repeat(Math.max(0, row.indent ?? 0))}${row.label}`;
    const amounts = REGISTER_AMOUNT_KEYS.map((key) => paiseToRupeesText(row[key]));
    return [csvField(label), ...[String(row.count ?? 0), ...amounts].map((cell) => csvField(cell, { kind: "amount" }))].join(",");
  });
  return [REGISTER_CSV_HEADER, ...lines].join("\n");
}

// ---------------------------------------------------------------------------
// Return preparation

export type PreparationStatus = "DRAFT" | "REVIEWED" | "FROZEN" | "FILED_RECORD";
export type PreparationAction = "draft" | "review" | "freeze" | "file";

export interface Preparation {
  id: string;
  artifactType: string;
  status: string;
  filedAt?: string | null;
  filedAckJson?: { arn?: string | null; sandbox?: boolean | null } | null;
  validationIssuesJson?: { severity?: string | null; message?: string | null }[] | null;
}

export interface Applicability {
  artifact: string;
  optional?: boolean;
  applicable: boolean;
  reason?: string | null;
}

export interface ApplicabilityAnswer {
  profile?: { filingFrequency?: string | null; registrationType?: string | null } | null;
  applicability: Applicability[];
  preparations: Preparation[];
  autopilot?: { ranAt?: string | null; outcome?: string | null; actions?: string[] | null } | null;
}

export interface FilingAttempt {
  id: string;
  operation: string;
  status: string;
  requestJson?: { artifactType?: string | null } | null;
  responseJson?: { arn?: string | null; sandbox?: boolean | null } | null;
  errorMessage?: string | null;
  sandbox?: boolean | null;
}

export function preparationBlockers(preparation: Preparation | undefined): number {
  return (preparation?.validationIssuesJson ?? []).filter((issue) => issue.severity === "BLOCKER").length;
}

export interface PrepRowFacts {
  applicable: boolean;
  artifactType: string;
  status: string | null;
  blockers: number;
  gstinConfigured: boolean;
}

const FILABLE: ReadonlySet<string> = new Set(["GSTR1", "GSTR3B"]);

/** Which actions a return row offers and which of them may run now. */
export function prepActions(facts: PrepRowFacts): { action: PreparationAction; enabled: boolean }[] {
  if (!facts.applicable) return [];
  // A filed return is not drafted again: a correction goes through its amendment (GSTR-1A).
  const filed = facts.status === "FILED_RECORD";
  const actions: { action: PreparationAction; enabled: boolean }[] = [{ action: "draft", enabled: facts.gstinConfigured && !filed }];
  if (facts.status === "DRAFT") actions.push({ action: "review", enabled: true });
  if (facts.status === "DRAFT" || facts.status === "REVIEWED") actions.push({ action: "freeze", enabled: facts.blockers === 0 });
  if (FILABLE.has(facts.artifactType) && facts.status === "FROZEN" && facts.blockers === 0) actions.push({ action: "file", enabled: true });
  return actions;
}

export function preparationRequest(action: "draft" | "review" | "freeze", periodKey: string, artifactType: string, preparations: readonly Preparation[]) {
  const parent = artifactType === "GSTR1A" ? preparations.find((prep) => prep.artifactType === "GSTR1")?.id : undefined;
  return { action, periodKey, artifactType, ...(parent ? { parentPreparationId: parent } : {}) };
}

/** A sandbox filing says so beside its ARN, wherever it shows. */
export function arnText(arn: string, sandbox: boolean): string {
  return `${arn}${sandbox ? GST_TEXTS.sandboxMark : ""}`;
}

export function attemptLine(attempt: FilingAttempt): string {
  const sandbox = attempt.sandbox === true || attempt.responseJson?.sandbox === true;
  const type = attempt.requestJson?.artifactType || attempt.operation;
  const arn = attempt.responseJson?.arn;
  return [`${type} · ${attempt.status}${sandbox ? GST_TEXTS.sandboxMark : ""}`, arn ? `ARN ${arnText(arn, sandbox)}` : null, attempt.errorMessage || null].filter(Boolean).join(" · ");
}

// ---------------------------------------------------------------------------
// Pre-flight and downloads

export interface PreflightItem {
  code?: string;
  severity: string;
  message: string;
  deepLinkRoute?: string | null;
}

export interface Preflight {
  blockers: { message: string }[];
  warnings: { message: string }[];
  checklist: PreflightItem[];
}

/** A server route used as a link only when it stays inside the app. */
export function serverLink(route: unknown): string | null {
  return safeInAppPath(route);
}

/** The question asked before downloading over pre-flight findings; null when clear. */
export function preflightConfirmText(preflight: Preflight | undefined, label: string): string | null {
  if (!preflight) return null;
  const blockers = preflight.blockers.length;
  const warnings = preflight.warnings.length;
  if (blockers + warnings === 0) return null;
  const messages = [...preflight.blockers, ...preflight.warnings].map((entry) => entry.message);
  const lines = [GST_TEXTS.confirmHead(GST_TEXTS.preflightCounts(blockers, warnings), label), ...messages.slice(0, 5).map((message) => `• ${message}`)];
  if (messages.length > 5) lines.push(GST_TEXTS.confirmMore(messages.length - 5));
  lines.push(GST_TEXTS.confirmTail);
  return lines.join("\n");
}

export const COMPLIANCE_CODES: ReadonlySet<string> = new Set(["GST_COMPLIANCE_BLOCKED", "GST_COMPLIANCE_WARNINGS"]);

export function isComplianceRefusal(error: unknown): error is Error {
  if (!(error instanceof Error)) return false;
  const code = (error as { code?: unknown }).code;
  return (typeof code === "string" && COMPLIANCE_CODES.has(code)) || error.message.includes("Compliance warning");
}

export interface GstReturnAnswer {
  returnType: string;
  gstin: string | null;
  period: string;
  payload: unknown;
  fileBase64?: string | null;
  contentType?: string | null;
  complianceWarnings?: unknown[] | null;
}

export type ReturnFormat = "JSON" | "PDF" | "XLSX";

export interface DownloadDeps {
  request: (acknowledge: boolean) => Promise<GstReturnAnswer>;
  confirm: (text: string) => boolean;
}

/**
 * Asks (when the pre-flight found something) and requests the file; a
 * compliance refusal from the server is asked about once and repeated once
 * with the acknowledgement. Null when the user said no.
 */
export async function requestReturnFile(preflightQuestion: string | null, deps: DownloadDeps): Promise<{ answer: GstReturnAnswer; acknowledged: boolean } | null> {
  let acknowledge = false;
  if (preflightQuestion !== null) {
    if (!deps.confirm(preflightQuestion)) return null;
    acknowledge = true;
  }
  try {
    return { answer: await deps.request(acknowledge), acknowledged: acknowledge };
  } catch (error) {
    if (acknowledge || !isComplianceRefusal(error)) throw error;
    if (!deps.confirm(`${error.message}\n\n${GST_TEXTS.serverConfirmTail}`)) return null;
    return { answer: await deps.request(true), acknowledged: true };
  }
}

export function returnFileName(answer: Pick<GstReturnAnswer, "returnType" | "gstin" | "period">, format: ReturnFormat): string {
  const extension = format === "PDF" ? "pdf" : format === "XLSX" ? "xlsx" : "json";
  return `${answer.returnType}_${answer.gstin || "GSTIN"}_${answer.period}.${extension}`;
}

export function base64Bytes(text: string): Uint8Array<ArrayBuffer> {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let index = 0; index < binary.length; index += 1) bytes[index] = binary.charCodeAt(index);
  return bytes;
}

export const PREVIEW_TYPES: readonly { value: string; label: string }[] = [
  { value: "GSTR1", label: "GSTR-1" },
  { value: "GSTR2", label: "GSTR-2" },
  { value: "GSTR3B", label: "GSTR-3B" },
  { value: "GSTR1A", label: "GSTR-1A" },
  { value: "GSTR2A", label: "GSTR-2A" },
  { value: "GSTR2B", label: "GSTR-2B" },
  { value: "GSTR9", label: "GSTR-9" },
];

export const DOWNLOAD_TYPES: readonly { value: string; label: string; primary: boolean }[] = [
  { value: "GSTR1", label: "GSTR-1 (Outward sales)", primary: true },
  { value: "GSTR3B", label: "GSTR-3B (Monthly return)", primary: true },
  { value: "GSTR1A", label: "GSTR-1A (Amendment)", primary: false },
  { value: "GSTR2", label: "GSTR-2 (Inward purchases)", primary: false },
  { value: "GSTR2A", label: "GSTR-2A (Auto-drafted inward)", primary: false },
  { value: "GSTR2B", label: "GSTR-2B (ITC statement)", primary: false },
  { value: "GSTR9", label: "GSTR-9 (Annual return)", primary: false },
];

export const FORMAT_LABELS: readonly { value: ReturnFormat; label: string }[] = [
  { value: "JSON", label: "JSON" },
  { value: "PDF", label: "PDF" },
  { value: "XLSX", label: "Excel" },
];
