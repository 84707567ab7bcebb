// The accounts routes beside the ledger: bank accounts, statement lines and
// reconciliation sessions; supplier-bill matching; the GSTR-2B / IMS import
// and verification; the books ↔ tax layer report and the compliance
// findings' acknowledgement; fixed assets with depreciation; loans with
// interest accrual; and the audit control scans. Journals they post go
// through the one ledger. Reads need "accounts.view" (audit "audit.view").
import { z } from "zod";

import { roleHasPermission } from "../../../web/lib/access/org-permissions.js";
import { rupeesToPaise } from "../../../web/lib/money/money.js";
import type { FixtureData, StubOrganization } from "../fixture.js";
import { ApiFailure, ok, parseBody } from "../http.js";
import { scopeOf, type Route, type RouteContext } from "../router.js";
import type { StubState } from "../state.js";
import { addJournal, journalsIn, ledgerOf, type BooksLedgerState, type DateRange, type LedgerLine } from "./books-ledger.js";
import { accountsOn, booksStatusFigures, monthRange } from "./books.js";
import { gstStateOf } from "./books-gst.js";
import { syncRecordsOf } from "./sync.js";

export const RECON_STUB_TEXTS = {
  moduleOff: "Books are not enabled for this organization",
  forbidden: "Insufficient permissions",
  badPeriodKey: "periodKey must be YYYY-MM",
  notFound: "Not found",
  unknownAction: "Unknown action",
  csvEmpty: "No statement lines found in the CSV",
  badCsvLine: (n: number) => `Line ${n}: expected Date, Narration, Amount, Balance`,
  sessionClosed: "The session is closed",
  notMismatch: "Only a mismatched bill can be approved",
  badJson: "json must be an object or array",
  alreadyPosted: "Already posted for this period",
  nothingToPost: "Nothing to post for this period",
  ackNotAllowed: "Blocker findings cannot be acknowledged",
} as const;

interface Guarded {
  ledger: BooksLedgerState;
  organization: StubOrganization;
  recon: ReconState;
  userId: string;
}

function guarded(context: RouteContext, ...permissions: string[]): Guarded {
  const { organization, membership } = scopeOf(context);
  if (!accountsOn(organization)) throw new ApiFailure(403, "MODULE_DISABLED", RECON_STUB_TEXTS.moduleOff);
  if (!permissions.some((key) => roleHasPermission(membership.role, key))) throw new ApiFailure(403, "FORBIDDEN", RECON_STUB_TEXTS.forbidden);
  return { ledger: ledgerOf(context.state.data, organization.id), organization, recon: reconOf(context.state.data, organization.id), userId: membership.userId };
}

const PERIOD_KEY = /^(\d{4})-(0[1-9]|1[0-2])$/;

function periodKeyOf(text: string | null | undefined): string {
  const value = (text ?? "").trim();
  if (!PERIOD_KEY.test(value)) throw new ApiFailure(400, "VALIDATION_ERROR", RECON_STUB_TEXTS.badPeriodKey);
  return value;
}

const rangeOf = (periodKey: string): DateRange => monthRange(`${periodKey.slice(5, 7)}${periodKey.slice(0, 4)}`);

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

// ---------------------------------------------------------------------------
// State

interface BankAccount {
  id: string;
  name: string;
}

interface StatementLine {
  id: string;
  bankAccountId: string;
  date: string;
  narration: string;
  amountPaise: bigint;
  balancePaise: bigint | null;
  journalLineIds: string[];
}

interface BankSession {
  id: string;
  bankAccountId: string;
  periodKey: string;
  status: "OPEN" | "CLOSED";
}

interface PortalInvoice {
  documentNumber: string;
  gstin: string;
  documentDate: string;
  taxPaise: bigint;
}

interface Gstr2bImport {
  id: string;
  periodKey: string;
  sourceKind: "GSTR2B" | "IMS";
  fileName: string;
  recordCount: number;
  importedAt: string;
  invoices: PortalInvoice[];
}

interface Gstr2bRun {
  id: string;
  periodKey: string;
  createdAt: string;
  summaryJson: { matched: number; total: number; issues: number; mismatch: number; missingInBooks: number; missingExternal: number };
  issues: { id: string; status: string; members: { side: "left" | "right"; recordKey: string; recordJson: Record<string, unknown> }[] }[];
}

interface Asset {
  id: string;
  categoryId: string;
  name: string;
  acquisitionDate: string;
  costPaise: bigint;
}

interface Loan {
  id: string;
  lenderName: string;
  principalPaise: bigint;
  annualRateBps: number;
  startDate: string;
  tenureMonths: number;
}

interface AuditFinding {
  id: string;
  ruleCode: string;
  severity: string;
  status: string;
  message: string;
  exposurePaise: string;
  resolutionNote: string | null;
  assigneeId: string | null;
  periodKey: string;
  comments: { id: string; body: string; createdAt: string }[];
}

interface ReconState {
  bankAccounts: BankAccount[];
  statementLines: StatementLine[];
  sessions: BankSession[];
  purchaseStatus: Map<string, string>;
  imports: Gstr2bImport[];
  runs: Gstr2bRun[];
  acknowledged: Map<string, string>;
  categories: { id: string; name: string }[];
  assets: Asset[];
  depreciationPosted: Set<string>;
  loans: Loan[];
  interestPosted: Set<string>;
  auditRuns: { id: string; scope: string; periodKey: string | null; createdAt: string; findings: number }[];
  auditFindings: AuditFinding[];
  schedule: { enabled: boolean; cadence: string; nextRunAt: string | null };
  nextId: number;
}

const reconStates = new WeakMap<FixtureData, Map<string, ReconState>>();

function reconOf(data: FixtureData, organizationId: string): ReconState {
  let byOrg = reconStates.get(data);
  if (!byOrg) {
    byOrg = new Map();
    reconStates.set(data, byOrg);
  }
  let state = byOrg.get(organizationId);
  if (!state) {
    state = {
      bankAccounts: [],
      statementLines: [],
      sessions: [],
      purchaseStatus: new Map(),
      imports: [],
      runs: [],
      acknowledged: new Map(),
      categories: [],
      assets: [],
      depreciationPosted: new Set(),
      loans: [],
      interestPosted: new Set(),
      auditRuns: [],
      auditFindings: [],
      schedule: { enabled: false, cadence: "WEEKLY", nextRunAt: null },
      nextId: 1,
    };
    byOrg.set(organizationId, state);
  }
  return state;
}

function nextId(state: ReconState, prefix: string): string {
  return `${prefix}000000-0000-4000-8000-${String(state.nextId++).padStart(12, "0")}`;
}

const nowIso = (context: RouteContext) => new Date(context.state.now()).toISOString();

// ---------------------------------------------------------------------------
// Bank

interface Candidate {
  id: string;
  accountCode: string;
  debitPaise: string;
  creditPaise: string;
  narration: string;
  entryDate: string;
}

function bankCandidates(ledger: BooksLedgerState, range: DateRange, taken: ReadonlySet<string>): Candidate[] {
  const candidates: Candidate[] = [];
  for (const journal of journalsIn(ledger, range)) {
    journal.lines.forEach((line, index) => {
      const id = `${journal.id}:${index}`;
      if (line.code !== "BANK" || taken.has(id)) return;
      candidates.push({ id, accountCode: line.code, debitPaise: line.debitPaise.toString(), creditPaise: line.creditPaise.toString(), narration: journal.narration, entryDate: journal.entryDate });
    });
  }
  return candidates;
}

const signedOf = (candidate: Candidate) => BigInt(candidate.debitPaise) - BigInt(candidate.creditPaise);

function inRange(date: string, range: DateRange): boolean {
  const at = Date.parse(date);
  return (range.from === null || at >= range.from) && (range.to === null || at < range.to);
}

function lineView(line: StatementLine) {
  return { id: line.id, date: line.date, narration: line.narration, amountPaise: line.amountPaise.toString(), balancePaise: line.balancePaise?.toString() ?? null, journalLineId: line.journalLineIds[0] ?? null };
}

function takenIds(recon: ReconState): Set<string> {
  return new Set(recon.statementLines.flatMap((line) => line.journalLineIds));
}

/** Each unmatched line in the range to the first free journal line of the same signed amount. */
function autoMatch(recon: ReconState, ledger: BooksLedgerState, accountId: string, range: DateRange): number {
  const taken = takenIds(recon);
  let matched = 0;
  for (const line of recon.statementLines) {
    if (line.bankAccountId !== accountId || line.journalLineIds.length > 0 || !inRange(line.date, range)) continue;
    const candidate = bankCandidates(ledger, range, taken).find((entry) => signedOf(entry) === line.amountPaise);
    if (!candidate) continue;
    line.journalLineIds = [candidate.id];
    taken.add(candidate.id);
    matched += 1;
  }
  return matched;
}

function parseStatement(csv: string): { date: string; narration: string; amountPaise: bigint; balancePaise: bigint | null }[] {
  const rows = csv
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter((line) => line !== "");
  const parsed: { date: string; narration: string; amountPaise: bigint; balancePaise: bigint | null }[] = [];
  rows.forEach((row, index) => {
    const cells = row.split(",").map((cell) => cell.trim());
    if (index === 0 && !Number.isFinite(Date.parse(cells[0] ?? ""))) return; // header
    const [date = "", narration = "", amount = "", balance = ""] = cells;
    const at = Date.parse(date);
    if (!Number.isFinite(at) || amount === "" || !Number.isFinite(Number(amount))) throw new ApiFailure(400, "VALIDATION_ERROR", RECON_STUB_TEXTS.badCsvLine(index + 1));
    parsed.push({ date: new Date(at).toISOString(), narration, amountPaise: rupeesToPaise(amount.startsWith("-") ? amount.slice(1) : amount) * (amount.startsWith("-") ? -1n : 1n), balancePaise: balance !== "" && Number.isFinite(Number(balance)) ? rupeesToPaise(balance) : null });
  });
  if (parsed.length === 0) throw new ApiFailure(400, "VALIDATION_ERROR", RECON_STUB_TEXTS.csvEmpty);
  return parsed;
}

function sessionDetail(recon: ReconState, ledger: BooksLedgerState, session: BankSession) {
  const range = rangeOf(session.periodKey);
  const lines = recon.statementLines.filter((line) => line.bankAccountId === session.bankAccountId && inRange(line.date, range));
  const unmatched = lines.filter((line) => line.journalLineIds.length === 0);
  const candidates = bankCandidates(ledger, range, takenIds(recon));
  const lastBalance = [...lines].reverse().find((line) => line.balancePaise !== null)?.balancePaise ?? null;
  const booksBalance = bankCandidates(ledger, { from: null, to: range.to }, new Set()).reduce((sum, entry) => sum + signedOf(entry), 0n);
  const unmatchedStatement = unmatched.reduce((sum, line) => sum + line.amountPaise, 0n);
  const unmatchedJournal = candidates.reduce((sum, entry) => sum + signedOf(entry), 0n);
  const difference = lastBalance === null ? unmatchedStatement - unmatchedJournal : lastBalance - booksBalance;
  // A split: two free journal lines that together make a statement line.
  const splitSuggestions = unmatched.flatMap((line) => {
    for (let a = 0; a < candidates.length; a += 1) {
      for (let b = a + 1; b < candidates.length; b += 1) {
        const first = candidates[a]!;
        const second = candidates[b]!;
        if (signedOf(first) + signedOf(second) === line.amountPaise) {
          return [{ statementLineId: line.id, allocations: [first, second].map((entry) => ({ journalLineId: entry.id, amountPaise: signedOf(entry).toString() })) }];
        }
      }
    }
    return [];
  });
  return {
    session,
    tieOut: {
      statementClosingBalancePaise: lastBalance?.toString() ?? null,
      booksClosingBalancePaise: booksBalance.toString(),
      unmatchedStatementPaise: unmatchedStatement.toString(),
      unmatchedJournalPaise: unmatchedJournal.toString(),
      reconciled: difference === 0n && unmatched.length === 0,
      differencePaise: difference.toString(),
    },
    unmatchedStatementLines: unmatched.map(lineView),
    journalCandidates: candidates,
    splitSuggestions,
  };
}

// ---------------------------------------------------------------------------
// Purchases

function purchaseRows(state: StubState, recon: ReconState, organizationId: string) {
  return syncRecordsOf(state, organizationId).purchases.map((record) => {
    const total = typeof record.totalPaise === "string" ? BigInt(record.totalPaise) : rupeesToPaise(record.totalRupees as number | string | undefined);
    return {
      id: record.id,
      billNumber: typeof record.billNumber === "string" ? record.billNumber : null,
      purchaseNumber: typeof record.purchaseNumber === "string" ? record.purchaseNumber : null,
      supplier: { name: typeof record.supplierName === "string" ? record.supplierName : null },
      purchaseOrderId: typeof record.purchaseOrderId === "string" ? record.purchaseOrderId : null,
      goodsReceiptId: typeof record.goodsReceiptId === "string" ? record.goodsReceiptId : null,
      totalPaise: total.toString(),
      orderedPaise: record.orderedRupees !== undefined ? rupeesToPaise(record.orderedRupees as number | string).toString() : null,
      matchStatus: recon.purchaseStatus.get(record.id) ?? "PENDING",
    };
  });
}

// ---------------------------------------------------------------------------
// GSTR-2B

function portalInvoices(json: unknown): PortalInvoice[] {
  const root = isRecord(json) && isRecord(json.data) ? json.data : json;
  const docdata = isRecord(root) && isRecord(root.docdata) ? root.docdata : root;
  const suppliers = isRecord(docdata) && Array.isArray(docdata.b2b) ? docdata.b2b : Array.isArray(docdata) ? docdata : isRecord(docdata) && Array.isArray(docdata.invoices) ? [{ inv: docdata.invoices }] : [];
  const invoices: PortalInvoice[] = [];
  for (const supplier of suppliers) {
    if (!isRecord(supplier)) continue;
    const list = Array.isArray(supplier.inv) ? supplier.inv : [supplier];
    for (const inv of list) {
      if (!isRecord(inv)) continue;
      const tax = ["igst", "cgst", "sgst"].reduce((sum, head) => sum + rupeesToPaise(inv[head] as number | string | undefined), 0n);
      invoices.push({ documentNumber: String(inv.inum ?? inv.documentNumber ?? ""), gstin: String(supplier.ctin ?? inv.ctin ?? inv.gstin ?? ""), documentDate: String(inv.dt ?? inv.documentDate ?? ""), taxPaise: tax });
    }
  }
  return invoices;
}

function verify(context: RouteContext, recon: ReconState, organizationId: string, periodKey: string): Gstr2bRun {
  const portal = recon.imports.filter((entry) => entry.periodKey === periodKey && entry.sourceKind === "GSTR2B").flatMap((entry) => entry.invoices);
  const range = rangeOf(periodKey);
  const books = [...gstStateOf(context.state.data, organizationId).documents.values()].filter((doc) => doc.direction === "INWARD" && inRange(doc.documentDate, range));
  const run: Gstr2bRun = { id: nextId(recon, "8e"), periodKey, createdAt: nowIso(context), summaryJson: { matched: 0, total: 0, issues: 0, mismatch: 0, missingInBooks: 0, missingExternal: 0 }, issues: [] };
  const left = (doc: (typeof books)[number]) => ({ side: "left" as const, recordKey: doc.id, recordJson: { documentNumber: doc.documentNumber, documentDate: doc.documentDate.slice(0, 10), taxPaise: (doc.cgstPaise + doc.sgstPaise + doc.igstPaise).toString() } });
  const right = (inv: PortalInvoice) => ({ side: "right" as const, recordKey: `${inv.gstin}:${inv.documentNumber}`, recordJson: { documentNumber: inv.documentNumber, gstin: inv.gstin, documentDate: inv.documentDate, taxPaise: inv.taxPaise.toString() } });
  const used = new Set<number>();
  for (const doc of books) {
    const index = portal.findIndex((inv, at) => !used.has(at) && inv.documentNumber === doc.documentNumber);
    if (index === -1) {
      run.issues.push({ id: nextId(recon, "8f"), status: "MISSING_EXTERNAL", members: [left(doc)] });
      run.summaryJson.missingExternal += 1;
      continue;
    }
    used.add(index);
    const inv = portal[index]!;
    if (inv.taxPaise === doc.cgstPaise + doc.sgstPaise + doc.igstPaise) run.summaryJson.matched += 1;
    else {
      run.issues.push({ id: nextId(recon, "8f"), status: "MISMATCH", members: [left(doc), right(inv)] });
      run.summaryJson.mismatch += 1;
    }
  }
  portal.forEach((inv, at) => {
    if (used.has(at)) return;
    run.issues.push({ id: nextId(recon, "8f"), status: "MISSING_IN_BOOKS", members: [right(inv)] });
    run.summaryJson.missingInBooks += 1;
  });
  run.summaryJson.total = run.summaryJson.matched + run.issues.length;
  run.summaryJson.issues = run.issues.length;
  recon.runs.push(run);
  return run;
}

// ---------------------------------------------------------------------------
// Assets and loans

const MONTH_MS = 30 * 86_400_000;

/** Straight line over ten years, a month at a time, for assets bought before the period ends. */
function depreciationOf(recon: ReconState, periodKey: string) {
  const range = rangeOf(periodKey);
  const lines = recon.assets.filter((asset) => range.to === null || Date.parse(asset.acquisitionDate) < range.to).map((asset) => ({ assetId: asset.id, assetName: asset.name, amountPaise: (asset.costPaise / 120n).toString() }));
  const total = lines.reduce((sum, line) => sum + BigInt(line.amountPaise), 0n);
  return { periodKey, totalDepreciation: total.toString(), lines: lines.filter((line) => line.amountPaise !== "0"), existingStatus: recon.depreciationPosted.has(periodKey) ? "POSTED" : null };
}

function accumulated(recon: ReconState, asset: Asset, until: number | null): bigint {
  const posted = [...recon.depreciationPosted].filter((key) => until === null || (rangeOf(key).to ?? 0) <= until);
  return BigInt(posted.filter((key) => Date.parse(asset.acquisitionDate) < (rangeOf(key).to ?? 0)).length) * (asset.costPaise / 120n);
}

function interestOf(recon: ReconState, periodKey: string) {
  const range = rangeOf(periodKey);
  const total = recon.loans
    .filter((loan) => range.to === null || Date.parse(loan.startDate) < range.to)
    .reduce((sum, loan) => sum + (loan.principalPaise * BigInt(loan.annualRateBps)) / 120_000n, 0n);
  return { periodKey, totalInterestPaise: total.toString(), alreadyPosted: recon.interestPosted.has(periodKey) };
}

function postJournal(context: RouteContext, ledger: BooksLedgerState, narration: string, lines: LedgerLine[]) {
  return addJournal(ledger, { entryDate: nowIso(context), narration, sourceType: "MANUAL", sourceId: null, lines });
}

// ---------------------------------------------------------------------------
// Audit

const AUDIT_RULES = [
  { id: "9a000000-0000-4000-8000-000000000001", code: "UNPOSTED_SALES", name: "Shop sales not in books", description: "Every completed sale is posted to the ledger.", category: "INTEGRITY", severity: "HIGH", active: true },
  { id: "9a000000-0000-4000-8000-000000000002", code: "GSTIN_MISSING", name: "GSTIN on file", description: "Tax invoices need the shop's GSTIN.", category: "TAX", severity: "CRITICAL", active: true },
  { id: "9a000000-0000-4000-8000-000000000003", code: "UNPOSTED_PURCHASES", name: "Purchases not in books", description: "Every purchase is posted to the ledger.", category: "INTEGRITY", severity: "MEDIUM", active: true },
  { id: "9a000000-0000-4000-8000-000000000004", code: "NEGATIVE_STOCK", name: "Negative stock", description: "No item sells below zero stock.", category: "INVENTORY", severity: "LOW", active: false },
] as const;

function auditScan(context: RouteContext, recon: ReconState, organization: StubOrganization, periodKey: string | null) {
  const figures = booksStatusFigures(context.state, organization).unpostedBooks;
  const found: Omit<AuditFinding, "id" | "status" | "resolutionNote" | "assigneeId" | "comments">[] = [];
  const key = periodKey ?? "";
  if (figures.unpostedSales > 0) found.push({ ruleCode: "UNPOSTED_SALES", severity: "HIGH", message: `${figures.unpostedSales} sale(s) not posted to the books`, exposurePaise: "0", periodKey: key });
  if (figures.unpostedPurchases > 0) found.push({ ruleCode: "UNPOSTED_PURCHASES", severity: "MEDIUM", message: `${figures.unpostedPurchases} purchase(s) not posted to the books`, exposurePaise: "0", periodKey: key });
  const shop = organization.settings.shop;
  const gstin = isRecord(shop) && isRecord(shop.taxInvoice) ? shop.taxInvoice.gstin : null;
  if (typeof gstin !== "string" || gstin.trim() === "") found.push({ ruleCode: "GSTIN_MISSING", severity: "CRITICAL", message: "The shop has no GSTIN on file", exposurePaise: "0", periodKey: key });
  let added = 0;
  for (const finding of found) {
    // One open finding per rule and period: a rescan does not repeat it.
    if (recon.auditFindings.some((existing) => existing.ruleCode === finding.ruleCode && existing.periodKey === key && (existing.status === "OPEN" || existing.status === "ASSIGNED"))) continue;
    recon.auditFindings.push({ ...finding, id: nextId(recon, "9b"), status: "OPEN", resolutionNote: null, assigneeId: null, comments: [] });
    added += 1;
  }
  const run = { id: nextId(recon, "9c"), scope: "ORG", periodKey, createdAt: nowIso(context), findings: found.length };
  recon.auditRuns.push(run);
  return { ...run, _count: { findings: found.length }, newFindings: added };
}

const auditActionSchema = z.discriminatedUnion("action", [
  z.object({ action: z.enum(["assign", "close", "reopen"]), findingId: z.string().min(1) }),
  z.object({ action: z.enum(["resolve", "dismiss"]), findingId: z.string().min(1), resolutionNote: z.string().trim().min(3).max(2000) }),
  z.object({ action: z.literal("comment"), findingId: z.string().min(1), body: z.string().trim().min(1).max(2000) }),
]);

const AUDIT_FROM: Readonly<Record<string, readonly string[]>> = {
  assign: ["OPEN"],
  resolve: ["OPEN", "ASSIGNED"],
  dismiss: ["OPEN", "ASSIGNED"],
  close: ["RESOLVED"],
  reopen: ["RESOLVED", "CLOSED", "DISMISSED"],
  comment: ["OPEN", "ASSIGNED", "RESOLVED", "CLOSED", "DISMISSED"],
};

const AUDIT_TO: Readonly<Record<string, string>> = { assign: "ASSIGNED", resolve: "RESOLVED", dismiss: "DISMISSED", close: "CLOSED", reopen: "OPEN" };

// ---------------------------------------------------------------------------
// Routes

const assetSchema = z.discriminatedUnion("kind", [
  z.object({ kind: z.literal("category"), name: z.string().trim().min(1).max(120) }),
  z.object({ kind: z.literal("asset"), categoryId: z.string().min(1), name: z.string().trim().min(1).max(200), acquisitionDate: z.iso.datetime({ offset: true }), costPaise: z.string().regex(/^[1-9]\d{0,15}$/) }),
  z.object({ kind: z.literal("post-depreciation"), periodKey: z.string() }),
]);

const loanSchema = z.discriminatedUnion("kind", [
  z.object({
    kind: z.literal("loan"),
    lenderName: z.string().trim().min(1).max(200),
    principalPaise: z.string().regex(/^[1-9]\d{0,15}$/),
    annualRateBps: z.number().int().min(1).max(10_000),
    startDate: z.iso.datetime({ offset: true }),
    tenureMonths: z.number().int().min(1).max(600),
    postReceipt: z.boolean().optional(),
    receiptMethod: z.enum(["BANK", "CASH"]).optional(),
  }),
  z.object({ kind: z.literal("accrue-interest"), periodKey: z.string() }),
]);

const gstr2bSchema = z.discriminatedUnion("action", [
  z.object({ action: z.enum(["import-gstr2b", "import-ims"]), periodKey: z.string(), fileName: z.string().max(200), json: z.unknown() }),
  z.object({ action: z.literal("verify"), periodKey: z.string() }),
]);

export const booksReconRoutes: Route[] = [
  // Bank
  {
    method: "GET",
    path: "/api/v1/books/bank-accounts",
    access: "organization",
    handle: (context) => ok(guarded(context, "accounts.view").recon.bankAccounts),
  },
  {
    method: "POST",
    path: "/api/v1/books/bank-accounts",
    access: "organization",
    handle: (context) => {
      const { recon } = guarded(context, "accounts.journal");
      const body = parseBody(z.object({ name: z.string().trim().min(1).max(120) }), context.request.body);
      const account = { id: nextId(recon, "8a"), name: body.name };
      recon.bankAccounts.push(account);
      return ok(account, 201);
    },
  },
  {
    method: "GET",
    path: "/api/v1/books/bank-accounts/:id",
    access: "organization",
    handle: (context) => {
      const { recon } = guarded(context, "accounts.view");
      const account = recon.bankAccounts.find((entry) => entry.id === context.params.id);
      if (!account) throw new ApiFailure(404, "NOT_FOUND", RECON_STUB_TEXTS.notFound);
      const lines = recon.statementLines.filter((line) => line.bankAccountId === account.id && line.journalLineIds.length === 0).map(lineView);
      return ok({ account, unmatchedLines: lines });
    },
  },
  {
    method: "POST",
    path: "/api/v1/books/bank-accounts/:id",
    access: "organization",
    handle: (context) => {
      const action = context.request.query.get("action");
      const { recon, ledger } = guarded(context, action === "auto-match" ? "accounts.reconciliation" : "accounts.journal");
      const account = recon.bankAccounts.find((entry) => entry.id === context.params.id);
      if (!account) throw new ApiFailure(404, "NOT_FOUND", RECON_STUB_TEXTS.notFound);
      if (action === "auto-match") {
        const periodKey = context.request.query.get("periodKey");
        return ok({ matched: autoMatch(recon, ledger, account.id, periodKey ? rangeOf(periodKeyOf(periodKey)) : { from: null, to: null }) });
      }
      const body = parseBody(z.object({ csv: z.string().min(10).max(1_000_000) }), context.request.body);
      const rows = parseStatement(body.csv);
      for (const row of rows) recon.statementLines.push({ id: nextId(recon, "8b"), bankAccountId: account.id, ...row, journalLineIds: [] });
      return ok({ imported: rows.length });
    },
  },
  {
    method: "PATCH",
    path: "/api/v1/books/bank-lines/:id",
    access: "organization",
    handle: (context) => {
      const { recon } = guarded(context, "accounts.reconciliation");
      const body = parseBody(z.object({ journalLineId: z.string().min(1).max(80).nullable() }), context.request.body);
      const line = recon.statementLines.find((entry) => entry.id === context.params.id);
      if (!line) throw new ApiFailure(404, "NOT_FOUND", RECON_STUB_TEXTS.notFound);
      line.journalLineIds = body.journalLineId ? [body.journalLineId] : [];
      return ok(lineView(line));
    },
  },
  {
    method: "GET",
    path: "/api/v1/reconciliation/bank-sessions",
    access: "organization",
    handle: (context) => {
      const { recon } = guarded(context, "accounts.view");
      const accountId = context.request.query.get("bankAccountId") ?? "";
      const periodKey = periodKeyOf(context.request.query.get("periodKey"));
      if (!recon.bankAccounts.some((entry) => entry.id === accountId)) throw new ApiFailure(404, "NOT_FOUND", RECON_STUB_TEXTS.notFound);
      let session = recon.sessions.find((entry) => entry.bankAccountId === accountId && entry.periodKey === periodKey);
      if (!session) {
        session = { id: nextId(recon, "8c"), bankAccountId: accountId, periodKey, status: "OPEN" };
        recon.sessions.push(session);
      }
      return ok([session]);
    },
  },
  {
    method: "GET",
    path: "/api/v1/reconciliation/bank-sessions/:id",
    access: "organization",
    handle: (context) => {
      const { recon, ledger } = guarded(context, "accounts.view");
      const session = recon.sessions.find((entry) => entry.id === context.params.id);
      if (!session) throw new ApiFailure(404, "NOT_FOUND", RECON_STUB_TEXTS.notFound);
      return ok(sessionDetail(recon, ledger, session));
    },
  },
  {
    method: "POST",
    path: "/api/v1/reconciliation/bank-sessions/:id",
    access: "organization",
    handle: (context) => {
      const { recon, ledger } = guarded(context, "accounts.reconciliation");
      const session = recon.sessions.find((entry) => entry.id === context.params.id);
      if (!session) throw new ApiFailure(404, "NOT_FOUND", RECON_STUB_TEXTS.notFound);
      if (session.status === "CLOSED") throw new ApiFailure(409, "INVALID_STATE", RECON_STUB_TEXTS.sessionClosed);
      const body = isRecord(context.request.body) ? context.request.body : {};
      if (body.action === "auto-match") return ok({ matched: autoMatch(recon, ledger, session.bankAccountId, rangeOf(session.periodKey)) });
      if (body.action === "close") {
        session.status = "CLOSED";
        return ok({ session });
      }
      if (body.action === "allocate") {
        const parsed = parseBody(z.object({ statementLineId: z.string(), allocations: z.array(z.object({ journalLineId: z.string(), amountPaise: z.string() })).min(1) }), body);
        const line = recon.statementLines.find((entry) => entry.id === parsed.statementLineId && entry.bankAccountId === session.bankAccountId);
        if (!line) throw new ApiFailure(404, "NOT_FOUND", RECON_STUB_TEXTS.notFound);
        line.journalLineIds = parsed.allocations.map((entry) => entry.journalLineId);
        return ok(lineView(line));
      }
      throw new ApiFailure(400, "VALIDATION_ERROR", RECON_STUB_TEXTS.unknownAction);
    },
  },
  // Purchase match
  {
    method: "GET",
    path: "/api/v1/procurement/reconciliation",
    access: "organization",
    handle: (context) => {
      const { recon, organization } = guarded(context, "accounts.view");
      const rows = purchaseRows(context.state, recon, organization.id);
      const status = context.request.query.get("matchStatus");
      const counts: Record<string, number> = { MISMATCH: 0, PENDING: 0, MATCHED: 0, APPROVED: 0 };
      for (const row of rows) counts[row.matchStatus] = (counts[row.matchStatus] ?? 0) + 1;
      const limit = Math.min(200, Math.max(1, Number(context.request.query.get("limit") ?? 100) || 100));
      return ok({
        summary: { procurementMode: rows.some((row) => row.goodsReceiptId) ? "THREE_WAY" : rows.some((row) => row.purchaseOrderId) ? "TWO_WAY" : "INVOICE_ONLY", counts },
        items: rows.filter((row) => !status || row.matchStatus === status).slice(0, limit),
      });
    },
  },
  {
    method: "POST",
    path: "/api/v1/procurement/match",
    access: "organization",
    handle: (context) => {
      const { recon, organization } = guarded(context, "accounts.journal", "accounts.reconciliation");
      const body = parseBody(z.object({ purchaseId: z.string().min(1), action: z.enum(["match", "approve"]) }), context.request.body);
      const row = purchaseRows(context.state, recon, organization.id).find((entry) => entry.id === body.purchaseId);
      if (!row) throw new ApiFailure(404, "NOT_FOUND", RECON_STUB_TEXTS.notFound);
      if (body.action === "approve") {
        if (row.matchStatus !== "MISMATCH") throw new ApiFailure(409, "INVALID_STATE", RECON_STUB_TEXTS.notMismatch);
        recon.purchaseStatus.set(row.id, "APPROVED");
      } else {
        // A bill differing from what was ordered is a mismatch until approved.
        recon.purchaseStatus.set(row.id, row.orderedPaise !== null && row.orderedPaise !== row.totalPaise ? "MISMATCH" : "MATCHED");
      }
      return ok({ id: row.id, matchStatus: recon.purchaseStatus.get(row.id) });
    },
  },
  // GSTR-2B
  {
    method: "GET",
    path: "/api/v1/reconciliation/gstr2b",
    access: "organization",
    handle: (context) => {
      const { recon } = guarded(context, "accounts.view");
      const periodKey = periodKeyOf(context.request.query.get("periodKey"));
      const view = context.request.query.get("view");
      const runs = recon.runs.filter((run) => run.periodKey === periodKey).reverse();
      if (view === "verification-runs") return ok(runs.map(({ issues: _issues, ...run }) => run));
      if (view === "issues") {
        const run = runs[0];
        return ok({ issues: run ? run.issues : [], run: run ? { id: run.id, summaryJson: run.summaryJson } : null });
      }
      return ok(recon.imports.filter((entry) => entry.periodKey === periodKey).reverse().map(({ invoices: _invoices, ...entry }) => entry));
    },
  },
  {
    method: "POST",
    path: "/api/v1/reconciliation/gstr2b",
    access: "organization",
    handle: (context) => {
      const { recon, organization } = guarded(context, "accounts.reconciliation");
      const body = parseBody(gstr2bSchema, context.request.body);
      const periodKey = periodKeyOf(body.periodKey);
      if (body.action === "verify") return ok(verify(context, recon, organization.id, periodKey));
      if (!isRecord(body.json) && !Array.isArray(body.json)) throw new ApiFailure(400, "VALIDATION_ERROR", RECON_STUB_TEXTS.badJson);
      const invoices = portalInvoices(body.json);
      const entry: Gstr2bImport = { id: nextId(recon, "8d"), periodKey, sourceKind: body.action === "import-ims" ? "IMS" : "GSTR2B", fileName: body.fileName, recordCount: invoices.length, importedAt: nowIso(context), invoices };
      recon.imports.push(entry);
      return ok({ id: entry.id, recordCount: entry.recordCount });
    },
  },
  // Integration
  {
    method: "GET",
    path: "/api/v1/accounting/integration",
    access: "organization",
    handle: (context) => {
      const { ledger, organization } = guarded(context, "accounts.view");
      const gst = gstStateOf(context.state.data, organization.id);
      const figures = booksStatusFigures(context.state, organization);
      const linked = new Set([...gst.documents.values()].map((doc) => doc.journalId));
      const missing = (type: string) => ledger.journals.filter((journal) => journal.sourceType === type && !linked.has(journal.id)).length;
      const openItems = ledger.journals.filter((journal) => journal.lines.some((line) => line.code === "AR" || line.code === "AP" || line.code.startsWith("AR:") || line.code.startsWith("AP:"))).length;
      return ok({
        journalCount: ledger.journals.length,
        taxDocumentCount: gst.documents.size,
        openItemCount: openItems,
        salesWithoutTaxDoc: missing("SALE"),
        purchasesWithoutTaxDoc: missing("PURCHASE"),
        unpostedSources: figures.unpostedBooks,
      });
    },
  },
  {
    method: "POST",
    path: "/api/v1/accounting/compliance/findings",
    access: "organization",
    handle: (context) => {
      const { recon } = guarded(context, "accounts.gst_export");
      const body = parseBody(z.object({ action: z.literal("acknowledge"), findingId: z.string().min(1).max(80), reason: z.string().trim().min(1).max(1000) }), context.request.body);
      recon.acknowledged.set(body.findingId, body.reason);
      return ok({ findingId: body.findingId, acknowledged: true });
    },
  },
  // Fixed assets
  {
    method: "GET",
    path: "/api/v1/assets",
    access: "organization",
    handle: (context) => {
      const { recon } = guarded(context, "accounts.view");
      const view = context.request.query.get("view");
      if (view === "categories") return ok(recon.categories);
      const periodKey = periodKeyOf(context.request.query.get("periodKey"));
      if (view === "depreciation") return ok(depreciationOf(recon, periodKey));
      const until = rangeOf(periodKey).to;
      const rows = recon.assets.map((asset) => {
        const accumulatedPaise = accumulated(recon, asset, until);
        return {
          id: asset.id,
          name: asset.name,
          categoryName: recon.categories.find((category) => category.id === asset.categoryId)?.name ?? "",
          costPaise: asset.costPaise.toString(),
          accumulatedDepreciationPaise: accumulatedPaise.toString(),
          bookValuePaise: (asset.costPaise - accumulatedPaise).toString(),
        };
      });
      const sum = (key: "costPaise" | "accumulatedDepreciationPaise" | "bookValuePaise") => rows.reduce((total, row) => total + BigInt(row[key]), 0n).toString();
      return ok({ rows, totals: { costPaise: sum("costPaise"), accumulatedDepreciationPaise: sum("accumulatedDepreciationPaise"), bookValuePaise: sum("bookValuePaise") } });
    },
  },
  {
    method: "POST",
    path: "/api/v1/assets",
    access: "organization",
    handle: (context) => {
      const body = parseBody(assetSchema, context.request.body);
      if (body.kind === "post-depreciation") {
        const { recon, ledger } = guarded(context, "accounts.assets");
        const periodKey = periodKeyOf(body.periodKey);
        if (recon.depreciationPosted.has(periodKey)) throw new ApiFailure(409, "INVALID_STATE", RECON_STUB_TEXTS.alreadyPosted);
        const total = BigInt(depreciationOf(recon, periodKey).totalDepreciation);
        if (total <= 0n) throw new ApiFailure(400, "VALIDATION_ERROR", RECON_STUB_TEXTS.nothingToPost);
        const journal = postJournal(context, ledger, `Depreciation ${periodKey}`, [
          { code: "DEPRECIATION", debitPaise: total, creditPaise: 0n },
          { code: "ACCUM_DEPRECIATION", debitPaise: 0n, creditPaise: total },
        ]);
        recon.depreciationPosted.add(periodKey);
        return ok({ journalId: journal.id, totalDepreciation: total.toString() });
      }
      const { recon } = guarded(context, "accounts.journal", "accounts.assets");
      if (body.kind === "category") {
        const category = { id: nextId(recon, "9d"), name: body.name };
        recon.categories.push(category);
        return ok(category, 201);
      }
      if (!recon.categories.some((category) => category.id === body.categoryId)) throw new ApiFailure(404, "NOT_FOUND", RECON_STUB_TEXTS.notFound);
      const asset: Asset = { id: nextId(recon, "9e"), categoryId: body.categoryId, name: body.name, acquisitionDate: body.acquisitionDate, costPaise: BigInt(body.costPaise) };
      recon.assets.push(asset);
      return ok({ id: asset.id, name: asset.name, costPaise: body.costPaise }, 201);
    },
  },
  // Loans
  {
    method: "GET",
    path: "/api/v1/loans",
    access: "organization",
    handle: (context) => {
      const { recon } = guarded(context, "accounts.view");
      if (context.request.query.get("view") === "interest-accrual") return ok(interestOf(recon, periodKeyOf(context.request.query.get("periodKey"))));
      const now = context.state.now();
      return ok(
        recon.loans.map((loan) => {
          const months = Math.max(0, Math.floor((now - Date.parse(loan.startDate)) / MONTH_MS));
          const interest = (loan.principalPaise * BigInt(loan.annualRateBps)) / 120_000n;
          const next = new Date(loan.startDate);
          next.setUTCMonth(next.getUTCMonth() + months + 1);
          return { id: loan.id, lenderName: loan.lenderName, principalRemaining: loan.principalPaise.toString(), interestRemaining: interest.toString(), nextDueDate: next.toISOString() };
        }),
      );
    },
  },
  {
    method: "POST",
    path: "/api/v1/loans",
    access: "organization",
    handle: (context) => {
      const { recon, ledger } = guarded(context, "accounts.loans");
      const body = parseBody(loanSchema, context.request.body);
      if (body.kind === "accrue-interest") {
        const periodKey = periodKeyOf(body.periodKey);
        const interest = interestOf(recon, periodKey);
        if (interest.alreadyPosted) throw new ApiFailure(409, "INVALID_STATE", RECON_STUB_TEXTS.alreadyPosted);
        const total = BigInt(interest.totalInterestPaise);
        if (total <= 0n) throw new ApiFailure(400, "VALIDATION_ERROR", RECON_STUB_TEXTS.nothingToPost);
        const journal = postJournal(context, ledger, `Loan interest ${periodKey}`, [
          { code: "INTEREST_EXPENSE", debitPaise: total, creditPaise: 0n },
          { code: "LOANS_PAYABLE", debitPaise: 0n, creditPaise: total },
        ]);
        recon.interestPosted.add(periodKey);
        return ok({ journalId: journal.id, totalInterestPaise: total.toString() });
      }
      const loan: Loan = { id: nextId(recon, "9f"), lenderName: body.lenderName, principalPaise: BigInt(body.principalPaise), annualRateBps: body.annualRateBps, startDate: body.startDate, tenureMonths: body.tenureMonths };
      recon.loans.push(loan);
      if (body.postReceipt) {
        postJournal(context, ledger, `Loan from ${loan.lenderName}`, [
          { code: body.receiptMethod === "CASH" ? "CASH" : "BANK", debitPaise: loan.principalPaise, creditPaise: 0n },
          { code: "LOANS_PAYABLE", debitPaise: 0n, creditPaise: loan.principalPaise },
        ]);
      }
      return ok({ id: loan.id }, 201);
    },
  },
  // Audit
  {
    method: "GET",
    path: "/api/v1/audit/findings",
    access: "organization",
    handle: (context) => {
      const { recon } = guarded(context, "audit.view");
      const periodKey = context.request.query.get("periodKey") ?? "";
      const findings = recon.auditFindings.filter((finding) => periodKey === "" || finding.periodKey === periodKey);
      if (context.request.query.get("view") === "dashboard") {
        const open = findings.filter((finding) => finding.status === "OPEN" || finding.status === "ASSIGNED");
        const count = (key: (finding: AuditFinding) => string) => open.reduce<Record<string, number>>((acc, finding) => ({ ...acc, [key(finding)]: (acc[key(finding)] ?? 0) + 1 }), {});
        const lastRun = recon.auditRuns.at(-1);
        return ok({ openCount: open.length, bySeverity: count((finding) => finding.severity), byRule: count((finding) => finding.ruleCode), lastRun: lastRun ? { createdAt: lastRun.createdAt } : null });
      }
      return ok(findings);
    },
  },
  {
    method: "POST",
    path: "/api/v1/audit/findings",
    access: "organization",
    handle: (context) => {
      const { recon, userId } = guarded(context, "audit.view");
      const body = parseBody(auditActionSchema, context.request.body);
      const finding = recon.auditFindings.find((entry) => entry.id === body.findingId);
      if (!finding) throw new ApiFailure(404, "NOT_FOUND", RECON_STUB_TEXTS.notFound);
      if (!AUDIT_FROM[body.action]?.includes(finding.status)) throw new ApiFailure(409, "INVALID_STATE", `A ${finding.status} finding cannot be ${body.action}ed`);
      if (body.action === "comment") finding.comments.push({ id: nextId(recon, "90"), body: body.body, createdAt: nowIso(context) });
      else {
        finding.status = AUDIT_TO[body.action]!;
        if (body.action === "assign") finding.assigneeId = userId;
        if (body.action === "resolve" || body.action === "dismiss") finding.resolutionNote = body.resolutionNote;
        if (body.action === "reopen") finding.resolutionNote = null;
      }
      return ok(finding);
    },
  },
  {
    method: "GET",
    path: "/api/v1/audit/rules",
    access: "organization",
    handle: (context) => {
      guarded(context, "audit.view");
      return ok(AUDIT_RULES);
    },
  },
  {
    method: "GET",
    path: "/api/v1/audit/runs",
    access: "organization",
    handle: (context) => {
      const { recon } = guarded(context, "audit.view");
      const periodKey = context.request.query.get("periodKey");
      const limit = Math.min(50, Math.max(1, Number(context.request.query.get("limit") ?? 10) || 10));
      const runs = recon.auditRuns.filter((run) => !periodKey || run.periodKey === periodKey).slice(-limit).reverse();
      return ok(runs.map((run) => ({ id: run.id, scope: run.scope, periodKey: run.periodKey, createdAt: run.createdAt, _count: { findings: run.findings } })));
    },
  },
  {
    method: "POST",
    path: "/api/v1/audit/runs",
    access: "organization",
    handle: (context) => {
      const { recon, organization } = guarded(context, "audit.view");
      const body = parseBody(z.object({ scope: z.literal("ORG"), periodKey: z.string().nullable().optional() }), context.request.body);
      return ok(auditScan(context, recon, organization, body.periodKey ? periodKeyOf(body.periodKey) : null));
    },
  },
  {
    method: "GET",
    path: "/api/v1/audit/schedule",
    access: "organization",
    handle: (context) => ok(guarded(context, "audit.view").recon.schedule),
  },
  {
    method: "PUT",
    path: "/api/v1/audit/schedule",
    access: "organization",
    handle: (context) => {
      const { recon } = guarded(context, "audit.view");
      const body = parseBody(z.object({ enabled: z.boolean(), cadence: z.enum(["DAILY", "WEEKLY", "MONTHLY"]), scope: z.literal("ORG"), periodKey: z.string().nullable().optional() }), context.request.body);
      const days = body.cadence === "DAILY" ? 1 : body.cadence === "WEEKLY" ? 7 : 30;
      recon.schedule = { enabled: body.enabled, cadence: body.cadence, nextRunAt: body.enabled ? new Date(context.state.now() + days * 86_400_000).toISOString() : null };
      return ok(recon.schedule);
    },
  },
];
