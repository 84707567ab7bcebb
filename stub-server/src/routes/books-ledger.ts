// The stub's double-entry ledger, one per organisation: journals kept in whole
// paise (bigint), refused unless debits equal credits above 0 to the paisa,
// and the reports the books pages read, all computed from the journals within
// the asked dates. Shop sales, purchases and expenses synced by devices are
// posted from their stored figures by the shop-bill import.
import { rupeesToPaise } from "../../../web/lib/money/money.js";
import { SYSTEM_LEDGER_ACCOUNTS, type LedgerAccountType } from "../../../web/lib/books/system-ledgers.js";
import type { FixtureData } from "../fixture.js";
import { ApiFailure } from "../http.js";
import { refuseIfHardLocked } from "./books-controls.js";

export const LEDGER_TEXTS = {
  unbalanced: "Debits must equal credits and be above zero",
  unknownCode: (code: string) => `Unknown account code: ${code}`,
  lineSides: "Each line carries a debit or a credit, not both",
  negative: "Amounts cannot be negative",
  narration: "Narration is required",
  lines: "A journal needs at least two lines",
  locked: (label: string) => `Fiscal year ${label} is closed`,
  partsMismatch: (bill: string, parts: string, total: string) => `Bill ${bill}: its parts add up to ${parts} paise, not its total of ${total} paise`,
  unreadable: (kind: string, id: string) => `${kind} ${id}: no amount to post`,
} as const;

export type SourceType = "MANUAL" | "SALE" | "PURCHASE" | "EXPENSE" | "CLOSING" | "PAYMENT" | "CREDIT_NOTE";

export interface LedgerLine {
  code: string;
  debitPaise: bigint;
  creditPaise: bigint;
}

export interface Journal {
  id: string;
  entryDate: string;
  narration: string;
  sourceType: SourceType;
  sourceId: string | null;
  lines: LedgerLine[];
}

export interface AccountInfo {
  code: string;
  name: string;
  type: LedgerAccountType;
  groupId: string;
  isPartyLedger: boolean;
}

export interface BooksLedgerState {
  journals: Journal[];
  /** "sale:<id>", "purchase:<id>", "expense:<id>" of the shop records already in the ledger. */
  postedSources: Set<string>;
  closedYears: Set<string>;
  /** Returns that have a credit note. */
  creditNotes: Set<string>;
  /** The export jobs' files, each the format its name says. */
  exports: Map<string, { id: string; fileName: string; format: "CSV" | "XLSX" | "PDF"; body: Buffer; createdAt: number }>;
  nextId: number;
}

const ledgerStates = new WeakMap<FixtureData, Map<string, BooksLedgerState>>();

export function ledgerOf(data: FixtureData, organizationId: string): BooksLedgerState {
  let byOrg = ledgerStates.get(data);
  if (!byOrg) {
    byOrg = new Map();
    ledgerStates.set(data, byOrg);
  }
  let ledger = byOrg.get(organizationId);
  if (!ledger) {
    ledger = { journals: [], postedSources: new Set(), closedYears: new Set(), creditNotes: new Set(), exports: new Map(), nextId: 1 };
    byOrg.set(organizationId, ledger);
  }
  return ledger;
}

// ---------------------------------------------------------------------------
// Accounts and groups

interface GroupDef {
  id: string;
  name: string;
  parent: string | null;
}

const GROUPS: readonly GroupDef[] = [
  { id: "assets", name: "Assets", parent: null },
  { id: "current-assets", name: "Current assets", parent: "assets" },
  { id: "sundry-debtors", name: "Sundry debtors", parent: "current-assets" },
  { id: "fixed-assets", name: "Fixed assets", parent: "assets" },
  { id: "liabilities", name: "Liabilities", parent: null },
  { id: "sundry-creditors", name: "Sundry creditors", parent: "liabilities" },
  { id: "duties-taxes", name: "Duties & taxes", parent: "liabilities" },
  { id: "loans", name: "Loans", parent: "liabilities" },
  { id: "capital", name: "Capital account", parent: null },
  { id: "income", name: "Income", parent: null },
  { id: "expenses", name: "Expenses", parent: null },
];

const GROUP_OF_CODE: Readonly<Record<string, string>> = {
  CASH: "current-assets",
  BANK: "current-assets",
  AR: "sundry-debtors",
  INVENTORY: "current-assets",
  GST_IN_CGST: "current-assets",
  GST_IN_SGST: "current-assets",
  GST_IN_IGST: "current-assets",
  TDS_RECEIVABLE: "current-assets",
  FIXED_ASSETS: "fixed-assets",
  ACCUM_DEPRECIATION: "fixed-assets",
  AP: "sundry-creditors",
  GST_OUT_CGST: "duties-taxes",
  GST_OUT_SGST: "duties-taxes",
  GST_OUT_IGST: "duties-taxes",
  TDS_PAYABLE: "duties-taxes",
  TCS_PAYABLE: "duties-taxes",
  LOANS_PAYABLE: "loans",
  CAPITAL: "capital",
};

const TYPE_GROUP: Readonly<Record<LedgerAccountType, string>> = {
  ASSET: "current-assets",
  LIABILITY: "liabilities",
  EQUITY: "capital",
  INCOME: "income",
  EXPENSE: "expenses",
};

/** Party ledgers: "AR:<name>" under the debtors, "AP:<name>" under the creditors. */
const PARTY_CODE = /^(AR|AP):(.{1,120})$/;

// Each code's account, worked out once: reports ask it for every line of a year's journals.
const accountsByCode = new Map<string, AccountInfo | null>();

export function accountOf(code: string): AccountInfo | null {
  let account = accountsByCode.get(code);
  if (account === undefined) {
    account = accountOfCode(code);
    // Party codes are open-ended: only so many are kept.
    if (accountsByCode.size < 100_000) accountsByCode.set(code, account);
  }
  return account;
}

function accountOfCode(code: string): AccountInfo | null {
  const system = SYSTEM_LEDGER_ACCOUNTS.find((account) => account.code === code);
  if (system) return { ...system, groupId: GROUP_OF_CODE[code] ?? TYPE_GROUP[system.type], isPartyLedger: false };
  const party = PARTY_CODE.exec(code);
  if (!party || party[2]?.trim() === "") return null;
  const receivable = party[1] === "AR";
  return {
    code,
    name: (party[2] ?? "").trim(),
    type: receivable ? "ASSET" : "LIABILITY",
    groupId: receivable ? "sundry-debtors" : "sundry-creditors",
    isPartyLedger: true,
  };
}

// ---------------------------------------------------------------------------
// Posting

export interface JournalLineInput {
  code: string;
  debitRupees: number;
  creditRupees: number;
}

/** Fiscal years run April to March: "25-26" for a date from April 2025 to March 2026 (IST). */
export function fiscalYearLabel(epochMs: number): string {
  const local = new Date(epochMs + 330 * 60_000);
  const start = local.getUTCMonth() >= 3 ? local.getUTCFullYear() : local.getUTCFullYear() - 1;
  const two = (year: number) => String(year % 100).padStart(2, "0");
  return `${two(start)}-${two(start + 1)}`;
}

/** The journal's lines in paise, checked: known codes, one side each, debits equal credits above 0. */
export function checkedLines(lines: readonly JournalLineInput[]): LedgerLine[] {
  if (lines.length < 2) throw new ApiFailure(400, "VALIDATION_ERROR", LEDGER_TEXTS.lines);
  const checked: LedgerLine[] = [];
  let debit = 0n;
  let credit = 0n;
  for (const line of lines) {
    const code = line.code.trim().toUpperCase();
    if (!accountOf(code)) throw new ApiFailure(400, "VALIDATION_ERROR", LEDGER_TEXTS.unknownCode(code));
    const debitPaise = rupeesToPaise(line.debitRupees);
    const creditPaise = rupeesToPaise(line.creditRupees);
    if (debitPaise < 0n || creditPaise < 0n) throw new ApiFailure(400, "VALIDATION_ERROR", LEDGER_TEXTS.negative);
    if (debitPaise > 0n && creditPaise > 0n) throw new ApiFailure(400, "VALIDATION_ERROR", LEDGER_TEXTS.lineSides);
    if (debitPaise === 0n && creditPaise === 0n) continue;
    debit += debitPaise;
    credit += creditPaise;
    checked.push({ code, debitPaise, creditPaise });
  }
  if (debit <= 0n || debit !== credit) throw new ApiFailure(400, "UNBALANCED_JOURNAL", LEDGER_TEXTS.unbalanced);
  return checked;
}

/** Adds a journal whose lines are already checked; refused in a closed fiscal year. */
export function addJournal(ledger: BooksLedgerState, entry: Omit<Journal, "id">): Journal {
  const year = fiscalYearLabel(Date.parse(entry.entryDate));
  if (entry.sourceType !== "CLOSING" && ledger.closedYears.has(year)) throw new ApiFailure(409, "PERIOD_LOCKED", LEDGER_TEXTS.locked(year));
  refuseIfHardLocked(ledger, entry.entryDate);
  let debit = 0n;
  let credit = 0n;
  for (const line of entry.lines) {
    debit += line.debitPaise;
    credit += line.creditPaise;
  }
  if (debit <= 0n || debit !== credit) throw new ApiFailure(400, "UNBALANCED_JOURNAL", LEDGER_TEXTS.unbalanced);
  const journal: Journal = { ...entry, id: `jv-${String(ledger.nextId++).padStart(6, "0")}` };
  ledger.journals.push(journal);
  return journal;
}

// ---------------------------------------------------------------------------
// Reading

export interface DateRange {
  from: number | null;
  to: number | null;
}

// Each journal's date as an instant, read once (a year's reports compare it for every journal).
const entryTimes = new WeakMap<Journal, number>();

export function entryTimeOf(journal: Journal): number {
  let at = entryTimes.get(journal);
  if (at === undefined) {
    at = Date.parse(journal.entryDate);
    entryTimes.set(journal, at);
  }
  return at;
}

/** Journals in date order, journals of the same instant as posted. */
export function byEntryDate(a: Journal, b: Journal): number {
  return entryTimeOf(a) - entryTimeOf(b) || 0;
}

/** The journals in date order: as they are when already so (journals are mostly posted as they happen), else sorted. */
export function inEntryOrder(journals: Journal[]): Journal[] {
  for (let index = 1; index < journals.length; index += 1) {
    if (entryTimeOf(journals[index - 1] as Journal) > entryTimeOf(journals[index] as Journal)) return journals.sort(byEntryDate);
  }
  return journals;
}

export function journalsIn(ledger: BooksLedgerState, range: DateRange): Journal[] {
  if (range.from === null && range.to === null) return ledger.journals.slice();
  return ledger.journals.filter((journal) => {
    const at = entryTimeOf(journal);
    return (range.from === null || at >= range.from) && (range.to === null || at < range.to);
  });
}

interface Balance {
  debit: bigint;
  credit: bigint;
}

function balancesOf(journals: readonly Journal[]): Map<string, Balance> {
  const balances = new Map<string, Balance>();
  for (const journal of journals) {
    for (const line of journal.lines) {
      const balance = balances.get(line.code) ?? { debit: 0n, credit: 0n };
      balance.debit += line.debitPaise;
      balance.credit += line.creditPaise;
      balances.set(line.code, balance);
    }
  }
  return balances;
}

/** A balance on its net side. */
function netSides(balance: Balance): { debitPaise: bigint; creditPaise: bigint } {
  const net = balance.debit - balance.credit;
  return net >= 0n ? { debitPaise: net, creditPaise: 0n } : { debitPaise: 0n, creditPaise: -net };
}

function sortedCodes(balances: Map<string, Balance>): string[] {
  const order = new Map(SYSTEM_LEDGER_ACCOUNTS.map((account, index) => [account.code, index]));
  return [...balances.keys()].sort((a, b) => {
    const left = order.get(a) ?? Number.MAX_SAFE_INTEGER;
    const right = order.get(b) ?? Number.MAX_SAFE_INTEGER;
    return left !== right ? left - right : a.localeCompare(b);
  });
}

const text = (paise: bigint) => paise.toString();

interface TreeNode {
  id: string;
  name: string;
  debitPaise: string;
  creditPaise: string;
  children: TreeNode[];
  ledgers: { code: string; name: string; debitPaise: string; creditPaise: string; isPartyLedger: boolean }[];
}

export function trialBalance(ledger: BooksLedgerState, range: DateRange) {
  const balances = balancesOf(journalsIn(ledger, range));
  const rows = sortedCodes(balances)
    .map((code) => {
      const account = accountOf(code);
      const sides = netSides(balances.get(code) as Balance);
      return { account, sides };
    })
    .filter(({ account, sides }) => account !== null && (sides.debitPaise !== 0n || sides.creditPaise !== 0n)) as {
    account: AccountInfo;
    sides: { debitPaise: bigint; creditPaise: bigint };
  }[];
  let totalDebit = 0n;
  let totalCredit = 0n;
  for (const { sides } of rows) {
    totalDebit += sides.debitPaise;
    totalCredit += sides.creditPaise;
  }
  // The group tree: each group's figures are the sums of the ledgers beneath it.
  const build = (group: GroupDef): { node: TreeNode; debit: bigint; credit: bigint } | null => {
    let debit = 0n;
    let credit = 0n;
    const children: TreeNode[] = [];
    for (const child of GROUPS.filter((candidate) => candidate.parent === group.id)) {
      const built = build(child);
      if (!built) continue;
      children.push(built.node);
      debit += built.debit;
      credit += built.credit;
    }
    const ledgers = rows
      .filter(({ account }) => account.groupId === group.id)
      .map(({ account, sides }) => {
        debit += sides.debitPaise;
        credit += sides.creditPaise;
        return { code: account.code, name: account.name, debitPaise: text(sides.debitPaise), creditPaise: text(sides.creditPaise), isPartyLedger: account.isPartyLedger };
      });
    if (children.length === 0 && ledgers.length === 0) return null;
    return { node: { id: group.id, name: group.name, debitPaise: text(debit), creditPaise: text(credit), children, ledgers }, debit, credit };
  };
  const groupTree = GROUPS.filter((group) => group.parent === null)
    .map(build)
    .filter((built): built is NonNullable<typeof built> => built !== null)
    .map((built) => built.node);
  return {
    rows: rows.map(({ account, sides }) => ({
      code: account.code,
      name: account.name,
      type: account.type,
      debitPaise: text(sides.debitPaise),
      creditPaise: text(sides.creditPaise),
      isPartyLedger: account.isPartyLedger,
    })),
    groupTree,
    balanced: totalDebit === totalCredit,
    totalDebitPaise: text(totalDebit),
    totalCreditPaise: text(totalCredit),
  };
}

const TRADING_DEBIT_CODES: ReadonlySet<string> = new Set(["PURCHASE", "COGS"]);
const TRADING_CREDIT_CODES: ReadonlySet<string> = new Set(["SALES"]);

function incomeAndExpense(journals: readonly Journal[]) {
  return incomeAndExpenseOf(balancesOf(journals));
}

function incomeAndExpenseOf(balances: Map<string, Balance>) {
  const income: { account: AccountInfo; amount: bigint }[] = [];
  const expense: { account: AccountInfo; amount: bigint }[] = [];
  for (const code of sortedCodes(balances)) {
    const account = accountOf(code);
    const balance = balances.get(code) as Balance;
    if (account?.type === "INCOME") income.push({ account, amount: balance.credit - balance.debit });
    if (account?.type === "EXPENSE") expense.push({ account, amount: balance.debit - balance.credit });
  }
  return { income, expense };
}

export function netProfitOf(journals: readonly Journal[]): bigint {
  return netProfitOfBalances(balancesOf(journals));
}

function netProfitOfBalances(balances: Map<string, Balance>): bigint {
  const { income, expense } = incomeAndExpenseOf(balances);
  return income.reduce((sum, row) => sum + row.amount, 0n) - expense.reduce((sum, row) => sum + row.amount, 0n);
}

export function profitAndLoss(ledger: BooksLedgerState, range: DateRange) {
  const { income, expense } = incomeAndExpense(journalsIn(ledger, range));
  const line = (row: { account: AccountInfo; amount: bigint }) => ({ label: row.account.name, code: row.account.code, amountPaise: text(row.amount) });
  const nonZero = (row: { amount: bigint }) => row.amount !== 0n;
  const tradingDebit = expense.filter((row) => TRADING_DEBIT_CODES.has(row.account.code) && nonZero(row));
  const tradingCredit = income.filter((row) => TRADING_CREDIT_CODES.has(row.account.code) && nonZero(row));
  const indirectExpense = expense.filter((row) => !TRADING_DEBIT_CODES.has(row.account.code) && nonZero(row));
  const indirectIncome = income.filter((row) => !TRADING_CREDIT_CODES.has(row.account.code) && nonZero(row));
  const sum = (rows: readonly { amount: bigint }[]) => rows.reduce((total, row) => total + row.amount, 0n);
  const gross = sum(tradingCredit) - sum(tradingDebit);
  const incomeTotal = sum(income);
  const expenseTotal = sum(expense);
  const grossLine = gross >= 0n ? { label: "Gross profit b/d", code: null, amountPaise: text(gross) } : { label: "Gross loss b/d", code: null, amountPaise: text(-gross) };
  return {
    trading: {
      debitSide: tradingDebit.map(line),
      creditSide: tradingCredit.map(line),
      grossProfitPaise: text(gross),
    },
    profitLoss: {
      debitSide: [...(gross < 0n ? [grossLine] : []), ...indirectExpense.map(line)],
      creditSide: [...(gross >= 0n ? [grossLine] : []), ...indirectIncome.map(line)],
    },
    incomePaise: text(incomeTotal),
    expensePaise: text(expenseTotal),
    netProfitPaise: text(incomeTotal - expenseTotal),
    openingStockPaise: "0",
    closingStockPaise: "0",
    grossProfitPaise: text(gross),
  };
}

export const RETAINED_EARNINGS = { code: "RETAINED_EARNINGS", name: "Reserves and surplus (current year profit)" } as const;

export function balanceSheet(ledger: BooksLedgerState, to: number | null) {
  const journals = journalsIn(ledger, { from: null, to });
  const balances = balancesOf(journals);
  const rowsOf = (type: LedgerAccountType) =>
    sortedCodes(balances)
      .map((code) => ({ account: accountOf(code), balance: balances.get(code) as Balance }))
      .filter((row): row is { account: AccountInfo; balance: Balance } => row.account?.type === type)
      .filter(({ balance }) => balance.debit !== balance.credit);
  const assets = rowsOf("ASSET");
  const liabilities = rowsOf("LIABILITY");
  const equity = rowsOf("EQUITY");
  const debitNature = (rows: typeof assets) => rows.reduce((sum, row) => sum + row.balance.debit - row.balance.credit, 0n);
  const creditNature = (rows: typeof assets) => rows.reduce((sum, row) => sum + row.balance.credit - row.balance.debit, 0n);
  const assetPaise = debitNature(assets);
  const liabilityPaise = creditNature(liabilities);
  const equityPaise = creditNature(equity);
  const retained = netProfitOfBalances(balances);
  const ledgerRow = ({ account, balance }: { account: AccountInfo; balance: Balance }) => ({
    code: account.code,
    name: account.name,
    type: account.type,
    debitPaise: text(balance.debit),
    creditPaise: text(balance.credit),
    isPartyLedger: account.isPartyLedger,
  });
  const scheduleLine = (sign: 1n | -1n) => ({ account, balance }: { account: AccountInfo; balance: Balance }) => ({
    code: account.code,
    name: account.name,
    amountPaise: text(sign * (balance.debit - balance.credit)),
    isPartyLedger: account.isPartyLedger,
  });
  return {
    scheduleIII: {
      equityAndLiabilities: [
        ...equity.map(scheduleLine(-1n)),
        ...(retained !== 0n ? [{ ...RETAINED_EARNINGS, amountPaise: text(retained), isPartyLedger: false }] : []),
        ...liabilities.map(scheduleLine(-1n)),
      ],
      assets: assets.map(scheduleLine(1n)),
    },
    assets: assets.map(ledgerRow),
    liabilities: liabilities.map(ledgerRow),
    equity: equity.map(ledgerRow),
    assetPaise: text(assetPaise),
    liabilityPaise: text(liabilityPaise),
    equityPaise: text(equityPaise),
    retainedEarningsPaise: text(retained),
    balanced: assetPaise === liabilityPaise + equityPaise + retained,
  };
}

export function integrity(ledger: BooksLedgerState, to: number | null) {
  const journals = journalsIn(ledger, { from: null, to });
  const unbalanced = journals.filter((journal) => {
    const debit = journal.lines.reduce((sum, line) => sum + line.debitPaise, 0n);
    const credit = journal.lines.reduce((sum, line) => sum + line.creditPaise, 0n);
    return debit !== credit;
  });
  const trial = trialBalance(ledger, { from: null, to });
  const sheet = balanceSheet(ledger, to);
  const checks = [
    { id: "journals-balanced", ok: unbalanced.length === 0, label: "Journals balance", detail: unbalanced.length === 0 ? "Every journal balances" : `${unbalanced.length} journal(s) out of balance` },
    { id: "trial-balance", ok: trial.balanced, label: "Trial balance", detail: `Dr ${trial.totalDebitPaise} / Cr ${trial.totalCreditPaise}` },
    { id: "balance-sheet", ok: sheet.balanced, label: "Balance sheet", detail: sheet.balanced ? "Assets equal liabilities and equity" : "Assets differ from liabilities and equity" },
  ];
  return { allOk: checks.every((check) => check.ok), checks };
}

/**
 * An account's lines in date order with the running balance; with `last`,
 * only that many of the newest (their balances still run from the first).
 */
export function ledgerLines(ledger: BooksLedgerState, code: string, range: DateRange, last: number | null = null) {
  let balance = 0n;
  const found: { journal: Journal; index: number; balance: bigint }[] = [];
  const journals = inEntryOrder(journalsIn(ledger, range));
  for (const journal of journals) {
    journal.lines.forEach((line, index) => {
      if (line.code !== code) return;
      balance += line.debitPaise - line.creditPaise;
      found.push({ journal, index, balance });
    });
  }
  const shown = last === null ? found : found.slice(Math.max(0, found.length - last));
  const lines = shown.map(({ journal, index, balance: running }) => {
    const line = journal.lines[index] as LedgerLine;
    return { id: `${journal.id}:${index}`, date: journal.entryDate, narration: journal.narration, debitPaise: text(line.debitPaise), creditPaise: text(line.creditPaise), balancePaise: text(running) };
  });
  return { code, lines };
}

export function dayBook(ledger: BooksLedgerState, range: DateRange) {
  return journalsIn(ledger, range)
    .sort((a, b) => byEntryDate(b, a))
    .map((journal) => ({
      id: journal.id,
      entryDate: journal.entryDate,
      sourceType: journal.sourceType,
      narration: journal.narration,
      totalDebitPaise: text(journal.lines.reduce((sum, line) => sum + line.debitPaise, 0n)),
      totalCreditPaise: text(journal.lines.reduce((sum, line) => sum + line.creditPaise, 0n)),
    }));
}

const CASH_CODES: ReadonlySet<string> = new Set(["CASH", "BANK"]);

export function cashFlow(ledger: BooksLedgerState, range: DateRange) {
  let inflow = 0n;
  let outflow = 0n;
  for (const journal of journalsIn(ledger, range)) {
    for (const line of journal.lines) {
      if (!CASH_CODES.has(line.code)) continue;
      inflow += line.debitPaise;
      outflow += line.creditPaise;
    }
  }
  return { inflowPaise: text(inflow), outflowPaise: text(outflow), netPaise: text(inflow - outflow) };
}

const DAY_MS = 86_400_000;

/** Open party balances split by age: up to 30 days, and older. */
export function partyAgeing(ledger: BooksLedgerState, now: number) {
  const parties = new Map<string, { current: bigint; older: bigint }>();
  for (const journal of ledger.journals) {
    const old = now - entryTimeOf(journal) > 30 * DAY_MS;
    for (const line of journal.lines) {
      const account = accountOf(line.code);
      if (!account?.isPartyLedger) continue;
      const entry = parties.get(line.code) ?? { current: 0n, older: 0n };
      const amount = account.type === "ASSET" ? line.debitPaise - line.creditPaise : line.creditPaise - line.debitPaise;
      if (old) entry.older += amount;
      else entry.current += amount;
      parties.set(line.code, entry);
    }
  }
  return [...parties.entries()]
    .filter(([, entry]) => entry.current + entry.older !== 0n)
    .map(([code, entry]) => {
      const account = accountOf(code) as AccountInfo;
      return {
        partyName: account.name,
        itemType: account.type === "ASSET" ? ("RECEIVABLE" as const) : ("PAYABLE" as const),
        current: text(entry.current),
        d30: text(entry.older),
        total: text(entry.current + entry.older),
      };
    });
}

/** The closing journal of a fiscal year: income and expense balances carried to capital. */
export function closingLines(journals: readonly Journal[]): LedgerLine[] {
  const { income, expense } = incomeAndExpense(journals);
  const lines: LedgerLine[] = [];
  let toCapital = 0n;
  for (const row of income) {
    if (row.amount === 0n) continue;
    lines.push(row.amount > 0n ? { code: row.account.code, debitPaise: row.amount, creditPaise: 0n } : { code: row.account.code, debitPaise: 0n, creditPaise: -row.amount });
    toCapital += row.amount;
  }
  for (const row of expense) {
    if (row.amount === 0n) continue;
    lines.push(row.amount > 0n ? { code: row.account.code, debitPaise: 0n, creditPaise: row.amount } : { code: row.account.code, debitPaise: -row.amount, creditPaise: 0n });
    toCapital -= row.amount;
  }
  if (toCapital !== 0n) lines.push(toCapital > 0n ? { code: "CAPITAL", debitPaise: 0n, creditPaise: toCapital } : { code: "CAPITAL", debitPaise: -toCapital, creditPaise: 0n });
  return lines;
}
