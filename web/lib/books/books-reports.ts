// The server's books answers as the workspace reads them (money in paise as
// text), the request paths with their period bounds, and the report views
// built from them: the group tree's rows, the balance sheet's columns, the
// P&L's result line.
import { formatPaise, toPaiseBigInt } from "../money/money";
import { monthBoundsIst, toGstPeriod, toPeriodKey } from "./books-location";

export type PaiseText = string;

export interface TrialBalanceRow {
  code: string;
  name: string;
  type: string;
  debitPaise: PaiseText;
  creditPaise: PaiseText;
  isPartyLedger?: boolean;
}

export interface GroupLedger {
  code: string;
  name: string;
  debitPaise: PaiseText;
  creditPaise: PaiseText;
  isPartyLedger?: boolean;
}

export interface GroupNode {
  id: string;
  name: string;
  debitPaise: PaiseText;
  creditPaise: PaiseText;
  children: GroupNode[];
  ledgers: GroupLedger[];
}

export interface TrialBalanceReport {
  rows: TrialBalanceRow[];
  groupTree: GroupNode[];
  balanced: boolean;
  totalDebitPaise: PaiseText;
  totalCreditPaise: PaiseText;
}

export interface PnlLine {
  label: string;
  code?: string | null;
  amountPaise: PaiseText;
}

export interface PnlSides {
  debitSide: PnlLine[];
  creditSide: PnlLine[];
  grossProfitPaise?: PaiseText;
}

export interface PnlReport {
  trading: PnlSides;
  profitLoss: PnlSides;
  incomePaise: PaiseText;
  expensePaise: PaiseText;
  netProfitPaise: PaiseText;
  openingStockPaise: PaiseText;
  closingStockPaise: PaiseText;
  grossProfitPaise: PaiseText;
}

export interface ScheduleLine {
  code: string;
  name: string;
  amountPaise: PaiseText;
  isPartyLedger?: boolean;
}

export interface LedgerBalanceRow {
  code: string;
  name: string;
  type?: string;
  debitPaise: PaiseText;
  creditPaise: PaiseText;
  isPartyLedger?: boolean;
}

export interface BalanceSheetReport {
  scheduleIII?: { equityAndLiabilities: ScheduleLine[]; assets: ScheduleLine[] } | null;
  assets: LedgerBalanceRow[];
  liabilities: LedgerBalanceRow[];
  equity: LedgerBalanceRow[];
  assetPaise: PaiseText;
  liabilityPaise: PaiseText;
  equityPaise: PaiseText;
  retainedEarningsPaise: PaiseText;
  balanced: boolean;
}

export interface IntegrityReport {
  allOk: boolean;
  checks: { id: string; ok: boolean; label: string; detail: string }[];
}

export interface LedgerReport {
  lines: { id: string; date: string; narration: string; balancePaise: PaiseText }[];
}

export interface DayBookVoucher {
  id: string;
  entryDate: string;
  sourceType: string;
  narration: string;
  totalDebitPaise: PaiseText;
  totalCreditPaise: PaiseText;
}

export interface ComparativePnl {
  current: { netProfitPaise: PaiseText };
  prior: { netProfitPaise: PaiseText };
  variancePaise: PaiseText;
  variancePercent?: number | null;
}

export interface CashFlow {
  inflowPaise: PaiseText;
  outflowPaise: PaiseText;
  netPaise: PaiseText;
}

export interface AgeingItem {
  partyName: string;
  itemType: "RECEIVABLE" | "PAYABLE";
  current: PaiseText;
  d30: PaiseText;
  total: PaiseText;
}

export interface YearEndPreview {
  fiscalYearLabel: string;
  netProfitPaise: PaiseText;
  openPeriodCount: number;
}

export interface ImportResult {
  salesPosted: number;
  purchasesPosted: number;
  expensesPosted: number;
  errors: string[];
}

export interface FixQueueItem {
  id: string;
  title: string;
  detail: string;
  severity: string;
  actionHref?: string | null;
  actionLabel?: string | null;
}

export interface FixQueue {
  items: FixQueueItem[];
  count: number;
}

// ---------------------------------------------------------------------------
// Paths

export const BOOKS_PATHS = {
  reports: "/api/v1/books/reports",
  accountingReports: "/api/v1/accounting/reports",
  journals: "/api/v1/books/journals",
  postingQueue: "/api/v1/books/posting-queue",
  fixQueue: "/api/v1/books/fix-queue",
  creditNoteBackfill: "/api/v1/books/returns/credit-notes/backfill",
  periodClose: "/api/v1/accounting/period-close",
  exports: "/api/v1/exports",
  dayBookExport: "/api/v1/books/day-book-export",
  gstRegisters: "/api/v1/gst/registers",
  complianceFindings: "/api/v1/accounting/compliance/findings",
  gstReturns: "/api/v1/books/gst-returns",
  preparation: "/api/v1/compliance/preparation",
} as const;

/** How many of a ledger's newest lines the accounts check shows. */
export const LEDGER_LINES_SHOWN = 20;

export type BooksReportKind = "trial-balance" | "pnl" | "balance-sheet" | "integrity" | "ledger";

function query(path: string, params: Record<string, string | null | undefined>): string {
  const search = new URLSearchParams();
  for (const [key, value] of Object.entries(params)) if (value) search.set(key, value);
  const text = search.toString();
  return text === "" ? path : `${path}?${text}`;
}

/**
 * The books report request for a period: the trial balance, P&L and ledger
 * send both month bounds, the balance sheet and integrity check only the end;
 * without a period no bounds (all dates).
 */
export function booksReportPath(kind: BooksReportKind, period: string | null, code?: string): string {
  const bounds = period ? monthBoundsIst(period) : null;
  const both = kind === "trial-balance" || kind === "pnl" || kind === "ledger";
  return query(BOOKS_PATHS.reports, {
    report: kind,
    code: kind === "ledger" ? code : undefined,
    from: both ? bounds?.from : undefined,
    to: bounds?.to,
    // A ledger shows its newest lines only: a year's are not asked for.
    limit: kind === "ledger" ? String(LEDGER_LINES_SHOWN) : undefined,
  });
}

export function accountingReportPath(kind: "day-book" | "comparative-pnl" | "cash-flow" | "party-ageing", period: string | null): string {
  return query(BOOKS_PATHS.accountingReports, { report: kind, gstPeriod: kind === "party-ageing" ? undefined : (toGstPeriod(period) ?? undefined) });
}

export function dayBookExportHref(period: string | null): string | null {
  const key = toPeriodKey(period);
  return key ? `${BOOKS_PATHS.dayBookExport}?periodKey=${encodeURIComponent(key)}` : null;
}

/** The query key part of a period: the period, or "all" for all dates. */
export function periodKeyPart(period: string | null): string {
  return toGstPeriod(period) ?? "all";
}

// ---------------------------------------------------------------------------
// Views

export const GROUP_INDENT_PX = 16;

export interface GroupTreeRow {
  kind: "group" | "ledger";
  key: string;
  depth: number;
  name: string;
  code?: string;
  debitPaise: PaiseText;
  creditPaise: PaiseText;
  isPartyLedger?: boolean;
  /** Groups: whether the row has anything to open. */
  expandable?: boolean;
  expanded?: boolean;
}

/** The visible rows of the tree: each group, and when open its child groups, then its ledgers. */
export function groupTreeRows(tree: readonly GroupNode[], expanded: ReadonlySet<string>): GroupTreeRow[] {
  const rows: GroupTreeRow[] = [];
  const visit = (node: GroupNode, depth: number) => {
    const expandable = node.children.length > 0 || node.ledgers.length > 0;
    const open = expandable && expanded.has(node.id);
    rows.push({ kind: "group", key: `g:${node.id}`, depth, name: node.name, debitPaise: node.debitPaise, creditPaise: node.creditPaise, expandable, expanded: open });
    if (!open) return;
    for (const child of node.children) visit(child, depth + 1);
    for (const ledger of node.ledgers) {
      rows.push({
        kind: "ledger",
        key: `l:${node.id}:${ledger.code}`,
        depth: depth + 1,
        name: ledger.name,
        code: ledger.code,
        debitPaise: ledger.debitPaise,
        creditPaise: ledger.creditPaise,
        isPartyLedger: ledger.isPartyLedger === true,
      });
    }
  };
  for (const node of tree) visit(node, 0);
  return rows;
}

/** Every group id of the tree ("Expand all"). */
export function allGroupIds(tree: readonly GroupNode[]): Set<string> {
  const ids = new Set<string>();
  const stack = [...tree];
  while (stack.length > 0) {
    const node = stack.pop() as GroupNode;
    ids.add(node.id);
    stack.push(...node.children);
  }
  return ids;
}

export const PNL_TEXTS = {
  netProfit: (amount: string) => `Net profit: ${amount}`,
  netLoss: (amount: string) => `Net loss: ${amount}`,
  breakEven: "Net profit: ₹0 (break-even)",
} as const;

export function netResultText(netProfitPaise: PaiseText): string {
  const net = toPaiseBigInt(netProfitPaise);
  if (net === 0n) return PNL_TEXTS.breakEven;
  return net > 0n ? PNL_TEXTS.netProfit(formatPaise(net)) : PNL_TEXTS.netLoss(formatPaise(-net));
}

export interface BalanceSheetColumn {
  lines: { code: string; name: string; amountPaise: PaiseText; isPartyLedger: boolean }[];
}

/** The two columns: the Schedule III lines, else the ledgers at their natural side's balance. */
export function balanceSheetColumns(report: BalanceSheetReport): { equityAndLiabilities: BalanceSheetColumn; assets: BalanceSheetColumn } {
  const schedule = report.scheduleIII;
  if (schedule && (schedule.equityAndLiabilities.length > 0 || schedule.assets.length > 0)) {
    const map = (lines: readonly ScheduleLine[]) => lines.map((line) => ({ ...line, isPartyLedger: line.isPartyLedger === true }));
    return { equityAndLiabilities: { lines: map(schedule.equityAndLiabilities) }, assets: { lines: map(schedule.assets) } };
  }
  const creditNature = (row: LedgerBalanceRow) => ({
    code: row.code,
    name: row.name,
    amountPaise: String(toPaiseBigInt(row.creditPaise) - toPaiseBigInt(row.debitPaise)),
    isPartyLedger: row.isPartyLedger === true,
  });
  const debitNature = (row: LedgerBalanceRow) => ({
    code: row.code,
    name: row.name,
    amountPaise: String(toPaiseBigInt(row.debitPaise) - toPaiseBigInt(row.creditPaise)),
    isPartyLedger: row.isPartyLedger === true,
  });
  return {
    equityAndLiabilities: { lines: [...report.liabilities.map(creditNature), ...report.equity.map(creditNature)] },
    assets: { lines: report.assets.map(debitNature) },
  };
}
