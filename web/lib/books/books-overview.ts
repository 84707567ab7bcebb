// The overview's decisions: the action queue in its fixed order, the tiles'
// figures, the unposted banner, and the fix queue's links.
import { toPaiseBigInt } from "../money/money";
import type { BooksStatus } from "../offline/sync/books-status";
import { safeInAppPath } from "../shell/in-app-path";
import { shopHref } from "../shell/shop-branch";
import { booksHref, periodLabel } from "./books-location";
import { stageName } from "./books-setup";
import { booksTimeText } from "./books-time";

export const INVOICE_SETTINGS_PATH = "/shop/invoices/settings";

const plural = (n: number, one: string, many: string = `${one}s`) => (n === 1 ? one : many);

export const OVERVIEW_TEXTS = {
  unpostedTax: (n: number) => `${n} unposted tax ${plural(n, "source")}`,
  unpostedTaxDetail: "Post TAX invoices individually; retail uses monthly B2C summary in Add to books.",
  blockers: (n: number) => `${n} compliance ${plural(n, "blocker")}`,
  blockersDetail: "Resolve before filing or exporting returns for this period.",
  audit: (n: number) => `${n} open audit ${plural(n, "finding")}`,
  auditDetail: "Review internal control scans.",
  approvals: (n: number) => `${n} ${plural(n, "journal")} awaiting approval`,
  failed: (n: number) => `${n} failed posting ${plural(n, "item")}`,
  failedDetail: "Recover from the posting queue before period close.",
  freeze: (pending: string) => `Freeze GSTR prep (${pending})`,
  freezeDetail: "Compliance guard requires frozen return prep before export.",
  rollout: (stage: string) => `Books rollout: ${stage}`,
  rolloutDetail: "Run certification before production posting.",
  gstinMissing: "GSTIN missing",
  gstinMissingDetail: "Configure tax invoice settings before GSTR export.",
  empty: "No urgent actions — books look ready for this period.",
  ready: "Ready for review",
  needed: (n: number) => `${n} ${plural(n, "action")} needed`,
  unpostedBanner: (parts: string[]) => `Unposted to ledger: ${parts.join(", ")}.`,
  sales: (n: number) => `${n} ${plural(n, "sale")}`,
  purchases: (n: number) => `${n} ${plural(n, "purchase")}`,
  expenses: (n: number) => `${n} ${plural(n, "expense")}`,
} as const;

export type ActionTone = "warning" | "danger" | "info";

export interface QueueAction {
  id: string;
  title: string;
  detail?: string;
  href?: string;
  tone: ActionTone;
}

export interface ComplianceFinding {
  id?: string;
  severity: string;
  status?: string;
}

export interface ReturnPreparation {
  returnType: string;
  status: string;
}

export interface OverviewFacts {
  status: BooksStatus;
  findings: readonly ComplianceFinding[];
  openAuditFindings: number;
  /** Null when the preparations were not read (no guard or no right). */
  preparations: readonly ReturnPreparation[] | null;
  period: string | null;
}

function count(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) && value > 0 ? value : 0;
}

function record(value: unknown): Record<string, unknown> {
  return typeof value === "object" && value !== null ? (value as Record<string, unknown>) : {};
}

export function unpostedCounts(status: BooksStatus | null | undefined): { sales: number; purchases: number; expenses: number } {
  const unposted = record(status?.unpostedBooks);
  return { sales: count(unposted.unpostedSales), purchases: count(unposted.unpostedPurchases), expenses: count(unposted.unpostedExpenses) };
}

/** "Unposted to ledger: 1 sale, 2 purchases." with only the non-zero parts; nothing when all are 0. */
export function unpostedBannerText(status: BooksStatus | null | undefined): string | null {
  const { sales, purchases, expenses } = unpostedCounts(status);
  const parts: string[] = [];
  if (sales > 0) parts.push(OVERVIEW_TEXTS.sales(sales));
  if (purchases > 0) parts.push(OVERVIEW_TEXTS.purchases(purchases));
  if (expenses > 0) parts.push(OVERVIEW_TEXTS.expenses(expenses));
  return parts.length === 0 ? null : OVERVIEW_TEXTS.unpostedBanner(parts);
}

const FROZEN_STATES: ReadonlySet<string> = new Set(["FROZEN", "FILED_RECORD"]);
const GUARDED_RETURNS = ["GSTR1", "GSTR3B"] as const;
const WARNING_SEVERITIES: ReadonlySet<string> = new Set(["WARNING", "HUMAN_ERROR_LIKELY"]);

export function findingCounts(findings: readonly ComplianceFinding[]): { blockers: number; warnings: number } {
  let blockers = 0;
  let warnings = 0;
  for (const finding of findings) {
    if (finding.severity === "BLOCKER") blockers += 1;
    else if (WARNING_SEVERITIES.has(finding.severity)) warnings += 1;
  }
  return { blockers, warnings };
}

/** The overview's action queue, in its fixed order of urgency. */
export function overviewActionQueue(facts: OverviewFacts): QueueAction[] {
  const { status, period } = facts;
  const actions: QueueAction[] = [];
  const href = (area: string, section?: string) => booksHref({ area, section, period });
  const { sales, purchases, expenses } = unpostedCounts(status);
  const unposted = sales + purchases + expenses;
  if (unposted > 0) {
    actions.push({ id: "unposted", title: OVERVIEW_TEXTS.unpostedTax(unposted), detail: OVERVIEW_TEXTS.unpostedTaxDetail, href: href("accounts", "posting-queue"), tone: "warning" });
  }
  const { blockers } = findingCounts(facts.findings);
  if (blockers > 0) {
    actions.push({ id: "blockers", title: OVERVIEW_TEXTS.blockers(blockers), detail: OVERVIEW_TEXTS.blockersDetail, href: href("gst", "return-prep"), tone: "danger" });
  }
  if (facts.openAuditFindings > 0) {
    actions.push({ id: "audit", title: OVERVIEW_TEXTS.audit(facts.openAuditFindings), detail: OVERVIEW_TEXTS.auditDetail, href: href("accounts", "audit"), tone: "warning" });
  }
  const queue = record(status.postingQueue);
  const approvals = count(queue.pendingApprovals);
  if (approvals > 0) actions.push({ id: "approvals", title: OVERVIEW_TEXTS.approvals(approvals), href: href("accounts", "approvals"), tone: "warning" });
  const failed = count(queue.failedServerOutbox);
  if (failed > 0) {
    actions.push({ id: "failed", title: OVERVIEW_TEXTS.failed(failed), detail: OVERVIEW_TEXTS.failedDetail, href: href("accounts", "posting-queue"), tone: "danger" });
  }
  const guardOn = record(status.accountingFlags).complianceGuardEnabled === true;
  if (guardOn && facts.preparations !== null) {
    const pending = GUARDED_RETURNS.filter((type) => {
      const prep = facts.preparations?.find((candidate) => candidate.returnType === type);
      return !prep || !FROZEN_STATES.has(prep.status);
    });
    if (pending.length > 0) {
      actions.push({ id: "freeze", title: OVERVIEW_TEXTS.freeze(pending.join(", ")), detail: OVERVIEW_TEXTS.freezeDetail, href: href("gst", "return-prep"), tone: "warning" });
    }
  }
  const trust = record(status.complianceTrust);
  const stage = typeof trust.rolloutStage === "string" && trust.rolloutStage !== "" ? trust.rolloutStage : "SHADOW";
  if (stage !== "PRODUCTION") {
    const lastFailed = record(status.certification).lastPassed === false || record(status.certification).lastStatus === "FAILED";
    actions.push({ id: "rollout", title: OVERVIEW_TEXTS.rollout(stageName(stage)), detail: OVERVIEW_TEXTS.rolloutDetail, href: href("setup", "certification"), tone: lastFailed ? "danger" : "warning" });
  }
  if (status.gstinConfigured === false) {
    actions.push({ id: "gstin", title: OVERVIEW_TEXTS.gstinMissing, detail: OVERVIEW_TEXTS.gstinMissingDetail, href: INVOICE_SETTINGS_PATH, tone: "warning" });
  }
  return actions;
}

export function overviewBadgeText(actions: readonly QueueAction[]): string {
  return actions.length === 0 ? OVERVIEW_TEXTS.ready : OVERVIEW_TEXTS.needed(actions.length);
}

export interface GstRegister {
  netPayable?: { igstPaise?: string; cgstPaise?: string; sgstPaise?: string } | null;
  documentCount?: number;
}

/** IGST + CGST + SGST of the register's net payable. */
export function gstNetPayablePaise(register: GstRegister | null | undefined): bigint {
  const net = register?.netPayable;
  return toPaiseBigInt(net?.igstPaise) + toPaiseBigInt(net?.cgstPaise) + toPaiseBigInt(net?.sgstPaise);
}

export function overviewHeading(period: string | null): string {
  return period ? periodLabel(period) : "";
}


// ---------------------------------------------------------------------------
// Fix queue

/**
 * A fix item's link, placed under the shop branch, or nothing: the href comes
 * from the server, so only an in-app path is ever linked.
 */
export function fixItemHref(actionHref: unknown, branchKey: string | null): string | null {
  const safe = safeInAppPath(actionHref);
  if (safe === null) return null;
  return branchKey ? shopHref(safe, branchKey) : safe;
}

export const FIX_TEXTS = {
  heading: "Problems to fix",
  nothing: "Nothing needs your attention right now.",
  some: (n: number) => `${n} ${plural(n, "thing")} need a quick fix`,
  allGood: "All good — your money book is up to date.",
  mustFix: "Must fix",
  shouldFix: "Should fix",
  backfill: "Auto-create credit notes",
  backfillDone: "Credit notes created",
  backfillFailed: "Could not create credit notes",
  loadFailed: "Could not load the fix queue.",
} as const;

export const RETURN_NOTE_ITEM_ID = "return_note";

/** What the credit-note backfill reports: how many it made, and why any return still waits. */
export interface CreditNoteBackfill {
  created?: number;
  errors?: string[];
}

/** The toast after "Auto-create credit notes": a return still waiting says why, rather than a plain success. */
export function creditNoteBackfillToast(answer: CreditNoteBackfill | null | undefined): { title: string; description?: string; variant: "success" | "destructive" } {
  const created = answer?.created ?? 0;
  const errors = answer?.errors ?? [];
  const description = errors.length > 0 ? errors.slice(0, 3).join("\n") : undefined;
  if (created === 0 && errors.length > 0) return { title: FIX_TEXTS.backfillFailed, description, variant: "destructive" };
  return { title: FIX_TEXTS.backfillDone, ...(description ? { description } : {}), variant: "success" };
}

/** A line of "Recent GST exports": the return, its period and when it was made, in India time. */
export function recentExportLine(entry: { returnType: string; period: string; createdAt: string }): string {
  return `${entry.returnType} · ${entry.period} · ${booksTimeText(entry.createdAt) || entry.createdAt}`;
}
