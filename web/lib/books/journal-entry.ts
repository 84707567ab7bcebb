// The manual journal: the system ledger codes offered while typing, the
// totals and the balance rule (whole paise, so 0.10 + 0.20 balances 0.30),
// the request sent, and the quick opening-balance journal.
import { paiseToRupees, rupeesToPaise } from "../money/money";

export { SYSTEM_LEDGER_ACCOUNTS, type LedgerAccountType, type SystemLedgerAccount } from "./system-ledgers";

export const JOURNAL_TEXTS = {
  notBalancedSuffix: " — not balanced",
  openingNarration: "Opening balances",
  openingAmountNeeded: "Enter an opening cash or bank amount",
  lineNeedsCode: (line: number) => `Line ${line}: enter an account code`,
  lineAmounts: (line: number) => `Line ${line}: enter amounts of 0 or more`,
  lineBothSides: (line: number) => `Line ${line}: enter a debit or a credit, not both`,
  removeLine: (line: number) => `Remove line ${line}`,
} as const;

/** One line as typed: the amounts are the boxes' texts. */
export interface JournalDraftLine {
  code: string;
  debit: string;
  credit: string;
}

export interface JournalLineRequest {
  code: string;
  debitRupees: number;
  creditRupees: number;
}

export interface JournalRequest {
  narration: string;
  lines: JournalLineRequest[];
}

export function startingJournalLines(): JournalDraftLine[] {
  return [
    { code: "CASH", debit: "", credit: "" },
    { code: "EXPENSE", debit: "", credit: "" },
  ];
}

/** A box's amount in paise; nothing when the text is not a number of 0 or more. */
export function amountPaise(text: string): bigint | null {
  const trimmed = text.trim();
  if (trimmed === "") return 0n;
  const value = Number(trimmed);
  if (!Number.isFinite(value) || value < 0) return null;
  return rupeesToPaise(value);
}

export interface JournalTotals {
  debitPaise: bigint;
  creditPaise: bigint;
  /** A box holds something that is not an amount of 0 or more. */
  invalid: boolean;
  balanced: boolean;
}

/** Totals on whole paise; balanced when the debits are above 0 and equal the credits to the paisa. */
export function journalTotals(lines: readonly JournalDraftLine[]): JournalTotals {
  let debitPaise = 0n;
  let creditPaise = 0n;
  let invalid = false;
  for (const line of lines) {
    const debit = amountPaise(line.debit);
    const credit = amountPaise(line.credit);
    if (debit === null || credit === null) invalid = true;
    debitPaise += debit ?? 0n;
    creditPaise += credit ?? 0n;
  }
  return { debitPaise, creditPaise, invalid, balanced: !invalid && debitPaise > 0n && debitPaise === creditPaise };
}

/** Paise as rupees with two decimals ("1234.50"), exact at any size. */
export function paiseTwoDecimals(paise: bigint): string {
  const negative = paise < 0n;
  const magnitude = negative ? -paise : paise;
  return `${negative ? "-" : ""}${magnitude / 100n}.${(magnitude % 100n).toString().padStart(2, "0")}`;
}

/** "Dr 0.30 / Cr 0.30", with the suffix when they differ. */
export function journalTotalsText(totals: JournalTotals): string {
  const text = `Dr ${paiseTwoDecimals(totals.debitPaise)} / Cr ${paiseTwoDecimals(totals.creditPaise)}`;
  return totals.debitPaise === totals.creditPaise ? text : `${text}${JOURNAL_TEXTS.notBalancedSuffix}`;
}

/** A line with no code and no amount: an extra line left unused, which is not sent. */
export function isBlankJournalLine(line: JournalDraftLine): boolean {
  return line.code.trim() === "" && (amountPaise(line.debit) ?? 1n) === 0n && (amountPaise(line.credit) ?? 1n) === 0n;
}

/** The first line that cannot be posted as typed, named by its number on screen; null when every line can. */
export function journalLineProblem(lines: readonly JournalDraftLine[]): string | null {
  for (const [index, line] of lines.entries()) {
    if (isBlankJournalLine(line)) continue;
    const debit = amountPaise(line.debit);
    const credit = amountPaise(line.credit);
    if (debit === null || credit === null) return JOURNAL_TEXTS.lineAmounts(index + 1);
    if (line.code.trim() === "") return JOURNAL_TEXTS.lineNeedsCode(index + 1);
    if (debit > 0n && credit > 0n) return JOURNAL_TEXTS.lineBothSides(index + 1);
  }
  return null;
}

export function canPostJournal(narration: string, lines: readonly JournalDraftLine[]): boolean {
  return narration.trim() !== "" && journalLineProblem(lines) === null && journalTotals(lines).balanced;
}

/** The lines with one taken out; a journal keeps at least its two starting places. */
export function withoutJournalLine(lines: readonly JournalDraftLine[], index: number): JournalDraftLine[] {
  if (lines.length <= 2) return [...lines];
  return lines.filter((_line, at) => at !== index);
}

/** A box's amount as the balance check counted it: whole paise, a blank or unreadable box 0. */
function boxRupees(text: string): number {
  return paiseToRupees(amountPaise(text) ?? 0n);
}

/** The trimmed narration and every line but the blank ones, each with its trimmed code and its amounts (0 when blank). */
export function journalRequest(narration: string, lines: readonly JournalDraftLine[]): JournalRequest {
  return {
    narration: narration.trim(),
    lines: lines.filter((line) => !isBlankJournalLine(line)).map((line) => ({ code: line.code.trim(), debitRupees: boxRupees(line.debit), creditRupees: boxRupees(line.credit) })),
  };
}

/** The opening journal: cash and bank debited when above 0, capital credited with their sum. */
export function openingBalancesJournal(cashText: string, bankText: string): JournalRequest | { error: string } {
  const cash = amountPaise(cashText) ?? 0n;
  const bank = amountPaise(bankText) ?? 0n;
  const total = cash + bank;
  if (total <= 0n) return { error: JOURNAL_TEXTS.openingAmountNeeded };
  const lines: JournalLineRequest[] = [];
  const rupees = (paise: bigint) => Number(paiseTwoDecimals(paise));
  if (cash > 0n) lines.push({ code: "CASH", debitRupees: rupees(cash), creditRupees: 0 });
  if (bank > 0n) lines.push({ code: "BANK", debitRupees: rupees(bank), creditRupees: 0 });
  lines.push({ code: "CAPITAL", debitRupees: 0, creditRupees: rupees(total) });
  return { narration: JOURNAL_TEXTS.openingNarration, lines };
}
