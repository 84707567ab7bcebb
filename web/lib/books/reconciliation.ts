// The accounts sections that reconcile the books with outside records and
// keep assets, loans and control scans: their requests, their rules (what is
// sent, when an action is allowed) and their texts. Figures stay the
// server's; typed rupees and percents become paise and basis points here.
import { formatPaise, percentToBps, rupeesToPaise } from "../money/money";

export const RECON_PATHS = {
  bankAccounts: "/api/v1/books/bank-accounts",
  bankLines: "/api/v1/books/bank-lines",
  bankSessions: "/api/v1/reconciliation/bank-sessions",
  procurement: "/api/v1/procurement/reconciliation",
  procurementMatch: "/api/v1/procurement/match",
  gstr2b: "/api/v1/reconciliation/gstr2b",
  integration: "/api/v1/accounting/integration",
  findings: "/api/v1/accounting/compliance/findings",
  assets: "/api/v1/assets",
  loans: "/api/v1/loans",
  journals: "/api/v1/books/journals",
  auditFindings: "/api/v1/audit/findings",
  auditRules: "/api/v1/audit/rules",
  auditRuns: "/api/v1/audit/runs",
  auditSchedule: "/api/v1/audit/schedule",
} as const;

// ---------------------------------------------------------------------------
// Purchase match

export type PurchaseFilter = "NEEDS_FIX" | "ALL" | "MISMATCH" | "PENDING" | "MATCHED";

export const PURCHASE_FILTERS: readonly { value: PurchaseFilter; label: string }[] = [
  { value: "NEEDS_FIX", label: "Needs fix" },
  { value: "ALL", label: "All" },
  { value: "MISMATCH", label: "MISMATCH" },
  { value: "PENDING", label: "PENDING" },
  { value: "MATCHED", label: "MATCHED" },
];

export interface PurchaseRow {
  id: string;
  billNumber?: string | null;
  purchaseNumber?: string | null;
  supplier?: { name?: string | null } | null;
  purchaseOrderId?: string | null;
  goodsReceiptId?: string | null;
  totalPaise?: string | number | null;
  matchStatus: string;
}

/** "Needs fix" asks for everything and keeps the mismatches on this side. */
export function purchaseMatchPath(filter: PurchaseFilter): string {
  const status = filter === "NEEDS_FIX" || filter === "ALL" ? null : filter;
  return `${RECON_PATHS.procurement}?limit=100${status ? `&matchStatus=${status}` : ""}`;
}

export function visiblePurchaseRows(rows: readonly PurchaseRow[], filter: PurchaseFilter): PurchaseRow[] {
  return filter === "NEEDS_FIX" ? rows.filter((row) => row.matchStatus === "MISMATCH") : [...rows];
}

export function billLabel(row: PurchaseRow): string {
  return row.billNumber || row.purchaseNumber || row.id.slice(0, 8);
}

export function poGrnText(row: PurchaseRow): string {
  const parts = [row.purchaseOrderId ? "PO" : null, row.goodsReceiptId ? "GRN" : null].filter(Boolean);
  return parts.length > 0 ? parts.join(" · ") : "—";
}

export const PROCUREMENT_MODES: Readonly<Record<string, string>> = { THREE_WAY: "PO + goods receipt + bill", TWO_WAY: "PO + bill" };
export const INVOICE_ONLY_MODE = "Bill only (invoice-only mode)";

// ---------------------------------------------------------------------------
// Input tax (GSTR-2B)

export interface Gstr2bStatusInfo {
  severity: "INFO" | "WARNING" | "BLOCKER";
  message: string;
  remediation: string;
}

export const GSTR2B_STATUSES: Readonly<Record<string, Gstr2bStatusInfo>> = {
  MATCHED: { severity: "INFO", message: "Invoice matched between books and GSTR-2B.", remediation: "No action required." },
  PARTIAL: {
    severity: "WARNING",
    message: "Invoice partially matched — document number or tax amounts differ slightly.",
    remediation: "Review party invoice number formatting and tax component split before claiming ITC.",
  },
  MISMATCH: {
    severity: "BLOCKER",
    message: "Taxable value or tax amount differs between books and GSTR-2B.",
    remediation: "Correct the purchase register or obtain a revised supplier invoice before export.",
  },
  MISSING_IN_BOOKS: { severity: "BLOCKER", message: "Supplier invoice appears in GSTR-2B but is missing from books.", remediation: "Record the purchase voucher or exclude from ITC claim until booked." },
  MISSING_EXTERNAL: { severity: "WARNING", message: "Purchase is booked but not yet visible in imported GSTR-2B.", remediation: "Wait for 2B refresh, verify supplier filing, or follow up with vendor." },
  DUPLICATE: { severity: "BLOCKER", message: "Duplicate invoice detected in reconciliation.", remediation: "Remove duplicate purchase entry or mark duplicate in reconciliation." },
  NOT_VERIFIED: { severity: "WARNING", message: "Invoice not yet verified against GSTR-2B.", remediation: "Run books ↔ GSTR-2B verification for this period." },
  IGNORED: { severity: "INFO", message: "Reconciliation row intentionally ignored.", remediation: "Document reason in audit notes if needed." },
};

/** Every input-tax entry leads to the same section. */
export const GSTR2B_SECTION = "gstr2b";

export interface IssueMember {
  side: "left" | "right" | string;
  recordKey?: string | null;
  recordJson?: { documentNumber?: string | null; gstin?: string | null; documentDate?: string | null; taxPaise?: string | number | null } | null;
}

export interface ReconIssue {
  id: string;
  status: string;
  members: IssueMember[];
}

export interface IssueRowView {
  party: string;
  taxPaise: string | number | null;
  status: string;
  remediation: string;
}

/** The books member when there is one, else the first; its tax, or nothing when it has none. */
export function issueRow(issue: ReconIssue): IssueRowView {
  const member = issue.members.find((entry) => entry.side === "left") ?? issue.members[0];
  const record = member?.recordJson ?? null;
  const party = [record?.documentNumber, record?.gstin, record?.documentDate].filter((part) => typeof part === "string" && part !== "").join(" · ") || member?.recordKey || "—";
  const tax = record?.taxPaise;
  return {
    party,
    taxPaise: tax === undefined || tax === null || tax === "" ? null : tax,
    status: issue.status.replace(/_/g, " "),
    remediation: GSTR2B_STATUSES[issue.status]?.remediation ?? "",
  };
}

export type ParsedJson = { ok: true; value: unknown } | { ok: false; error: string };

/** Pasted portal text read as JSON; the parser's complaint otherwise, so nothing is sent. */
export function parsePortalJson(text: string): ParsedJson {
  try {
    return { ok: true, value: JSON.parse(text) as unknown };
  } catch (error) {
    return { ok: false, error: error instanceof Error ? error.message : String(error) };
  }
}

// ---------------------------------------------------------------------------
// Fixed assets and loans

export const PAID_VIA: readonly { value: "CASH" | "BANK" | "AP"; label: string }[] = [
  { value: "CASH", label: "Cash" },
  { value: "BANK", label: "Bank" },
  { value: "AP", label: "Credit / payable" },
];

export const ASSET_TEXTS = {
  blankName: "Enter what you bought (e.g. AC, fridge, furniture)",
  badAmount: "Enter a valid purchase amount",
  defaultCategory: "Shop equipment",
  posted: "Asset added to register and posted to books",
  failed: "Could not record asset",
  notPosted: (name: string) => `${name} is in the asset register but not posted to books. Record again to post only its journal.`,
  narration: (name: string) => `Fixed asset: ${name}`,
} as const;

export interface AssetDraft {
  name: string;
  amount: string;
  paidVia: "CASH" | "BANK" | "AP";
}

export function assetDraftError(draft: AssetDraft): string | null {
  if (draft.name.trim() === "") return ASSET_TEXTS.blankName;
  if (rupeesToPaise(draft.amount) <= 0n) return ASSET_TEXTS.badAmount;
  return null;
}

export interface AssetFlowDeps {
  categories: () => Promise<{ id: string }[]>;
  createCategory: (name: string) => Promise<{ id: string }>;
  createAsset: (body: { kind: "asset"; categoryId: string; name: string; acquisitionDate: string; costPaise: string }) => Promise<{ id: string }>;
  postJournal: (body: { narration: string; lines: { code: string; debitRupees: number; creditRupees: number }[] }) => Promise<unknown>;
  now: () => Date;
}

/** The asset already in the register whose journal has not posted yet. */
export interface PendingAsset {
  id: string;
  name: string;
  costPaise: string;
  paidVia: AssetDraft["paidVia"];
}

export type AssetOutcome = { ok: true } | { ok: false; pending: PendingAsset | null; error: unknown };

/**
 * Records the purchase: category (the first, else a new one), the asset,
 * then its journal. When the journal fails the asset is kept as pending and
 * a retry with it posts only the journal, so no second asset is made.
 */
export async function recordAsset(draft: AssetDraft, pending: PendingAsset | null, deps: AssetFlowDeps): Promise<AssetOutcome> {
  let asset = pending;
  if (!asset) {
    try {
      const categories = await deps.categories();
      const categoryId = categories[0]?.id ?? (await deps.createCategory(ASSET_TEXTS.defaultCategory)).id;
      const costPaise = rupeesToPaise(draft.amount).toString();
      const created = await deps.createAsset({ kind: "asset", categoryId, name: draft.name.trim(), acquisitionDate: deps.now().toISOString(), costPaise });
      asset = { id: created.id, name: draft.name.trim(), costPaise, paidVia: draft.paidVia };
    } catch (error) {
      return { ok: false, pending: null, error };
    }
  }
  const rupees = Number(asset.costPaise) / 100;
  try {
    await deps.postJournal({
      narration: ASSET_TEXTS.narration(asset.name),
      lines: [
        { code: "FIXED_ASSETS", debitRupees: rupees, creditRupees: 0 },
        { code: asset.paidVia, debitRupees: 0, creditRupees: rupees },
      ],
    });
  } catch (error) {
    return { ok: false, pending: asset, error };
  }
  return { ok: true };
}

export const LOAN_TEXTS = {
  blankLender: "Enter lender name",
  badPrincipal: "Enter valid principal",
} as const;

export interface LoanDraft {
  lender: string;
  principal: string;
  rate: string;
  tenure: string;
}

export function loanDraftError(draft: LoanDraft): string | null {
  if (draft.lender.trim() === "") return LOAN_TEXTS.blankLender;
  if (rupeesToPaise(draft.principal) <= 0n) return LOAN_TEXTS.badPrincipal;
  return null;
}

export function loanRequest(draft: LoanDraft, now: Date) {
  const bps = percentToBps(draft.rate);
  const tenure = Math.trunc(Number(draft.tenure));
  return {
    kind: "loan" as const,
    lenderName: draft.lender.trim(),
    principalPaise: rupeesToPaise(draft.principal).toString(),
    annualRateBps: bps === null || bps === 0 ? 1200 : bps,
    startDate: now.toISOString(),
    tenureMonths: Number.isFinite(tenure) && tenure > 0 ? tenure : 12,
    postReceipt: true,
    receiptMethod: "BANK" as const,
  };
}

// ---------------------------------------------------------------------------
// Audit scans

export const AUDIT_DISMISS_NOTE = "Dismissed without fix";
export const AUDIT_NOTE_MIN = 3;

export interface AuditFinding {
  id: string;
  ruleCode: string;
  severity: string;
  status: string;
  message: string;
  exposurePaise?: string | number | null;
  resolutionNote?: string | null;
  comments?: { id: string; body: string; createdAt: string }[];
}

export type AuditAction = "assign" | "resolve" | "dismiss" | "close" | "reopen" | "comment";

export function auditActions(status: string): AuditAction[] {
  if (status === "OPEN") return ["assign", "resolve", "dismiss", "comment"];
  if (status === "ASSIGNED") return ["resolve", "dismiss", "comment"];
  if (status === "RESOLVED") return ["close", "reopen"];
  if (status === "CLOSED" || status === "DISMISSED") return ["reopen"];
  return [];
}

export const canResolve = (note: string) => note.trim().length >= AUDIT_NOTE_MIN;
export const canComment = (body: string) => body.trim().length >= 1;

export function auditRequest(action: AuditAction, findingId: string, text = ""): Record<string, string> {
  if (action === "resolve") return { action, findingId, resolutionNote: text.trim() };
  if (action === "dismiss") return { action, findingId, resolutionNote: AUDIT_DISMISS_NOTE };
  if (action === "comment") return { action, findingId, body: text.trim() };
  return { action, findingId };
}

export const isOpenFinding = (finding: AuditFinding) => finding.status === "OPEN" || finding.status === "ASSIGNED";
export const isClosedFinding = (finding: AuditFinding) => finding.status === "RESOLVED" || finding.status === "CLOSED" || finding.status === "DISMISSED";

export function severityTone(severity: string): "red" | "amber" | "grey" {
  if (severity === "CRITICAL" || severity === "HIGH") return "red";
  return severity === "MEDIUM" ? "amber" : "grey";
}

/** "Exposure: ₹1,23,456.5" from paise, as every amount in paise is shown. */
export function exposureText(paise: string | number | null | undefined): string | null {
  if (paise === null || paise === undefined || Number(paise) === 0) return null;
  return `Exposure: ${formatPaise(paise)}`;
}
