// A party's account as the printed "General Ledger" sheet: the side of every
// balance follows the account's nature (a supplier is a credit account, a
// customer a debit one), amounts are written from whole paise with Indian
// grouping, and the table is padded to a fixed number of rows so that the
// sheet keeps its shape on paper. Import-free but for the paise reader.
import { toPaiseBigInt, type PaiseInput } from "../money/money";

export type PartyRole = "SUPPLIER" | "CUSTOMER";
export type AccountNature = "DEBIT" | "CREDIT";

export const LEDGER_SHEET_TEXTS = {
  title: "General Ledger",
  account: "Account",
  accountNumber: "Account Number",
  month: "Month",
  number: "Number",
  step: "Step 1: Enter transaction details",
  date: "Date",
  description: "Item Description",
  reference: "Journal Reference",
  transaction: "Transaction",
  balance: "Balance",
  debit: "Debit",
  credit: "Credit",
  totals: "Totals",
  broughtDown: "Balance b/d",
  opening: "Opening",
  creditors: "Sundry creditors",
  debtors: "Sundry debtors",
  noLines: "No posted bills or payments yet. This party ledger stays open.",
} as const;

/** The rows a sheet shows at least (lines, opening row and fillers). */
export const LEDGER_SHEET_ROWS = 14;

export interface PartyLedgerLine {
  id: string;
  date: string;
  narration?: string | null;
  sourceType?: string | null;
  voucherType?: string | null;
  voucherNumber?: string | null;
  debitPaise: PaiseInput;
  creditPaise: PaiseInput;
  balancePaise: PaiseInput;
}

export interface LedgerSheetInput {
  role: PartyRole;
  name: string;
  gstin?: string | null;
  accountCode: string;
  openingBalancePaise: PaiseInput;
  lines: readonly PartyLedgerLine[];
  /** The month shown, as a date inside it. */
  month: Date;
}

export interface LedgerSheetRow {
  key: string;
  date: string;
  description: string;
  reference: string;
  debit: string;
  credit: string;
  balanceDebit: string;
  balanceCredit: string;
}

export interface LedgerSheet {
  account: string;
  accountNumber: string;
  month: string;
  folio: number;
  rows: LedgerSheetRow[];
  fillerRows: number;
  totals: { debit: string; credit: string; closingDebit: string; closingCredit: string };
  emptyNote: string | null;
}

export function natureOf(role: PartyRole): AccountNature {
  return role === "SUPPLIER" ? "CREDIT" : "DEBIT";
}

/** Paise as "1,23,456.50": absolute value, Indian grouping, exact at any size. */
export function indianAmount(paise: bigint): string {
  const magnitude = paise < 0n ? -paise : paise;
  const whole = (magnitude / 100n).toString();
  const fraction = (magnitude % 100n).toString().padStart(2, "0");
  const last3 = whole.slice(-3);
  const rest = whole.slice(0, -3);
  const grouped = rest === "" ? last3 : `${rest.replace(/\B(?=(\d{2})+(?!\d))/g, ",")},${last3}`;
  return `${grouped}.${fraction}`;
}

const blankWhenZero = (paise: bigint) => (paise === 0n ? "" : indianAmount(paise));

/** The balance in its column: above 0 on the nature's side, below 0 on the other, 0 on neither. */
export function balanceColumns(balance: bigint, nature: AccountNature, zero = ""): { debit: string; credit: string } {
  if (balance === 0n) return { debit: zero, credit: zero };
  const onNatureSide = balance > 0n;
  const debitSide = nature === "DEBIT" ? onNatureSide : !onNatureSide;
  return debitSide ? { debit: indianAmount(balance), credit: "" } : { debit: "", credit: indianAmount(balance) };
}

const DAY_FORMAT = new Intl.DateTimeFormat("en-IN", { day: "2-digit", month: "short", year: "numeric", timeZone: "Asia/Kolkata" });
const MONTH_FORMAT = new Intl.DateTimeFormat("en-IN", { month: "long", year: "numeric", timeZone: "Asia/Kolkata" });

export function sheetDate(value: string): string {
  const at = Date.parse(value);
  return Number.isFinite(at) ? DAY_FORMAT.format(new Date(at)) : "";
}

export function buildLedgerSheet(input: LedgerSheetInput): LedgerSheet {
  const T = LEDGER_SHEET_TEXTS;
  const nature = natureOf(input.role);
  const opening = toPaiseBigInt(input.openingBalancePaise);
  const rows: LedgerSheetRow[] = [];
  if (opening !== 0n) {
    const side = balanceColumns(opening, nature);
    rows.push({ key: "opening", date: "", description: T.broughtDown, reference: T.opening, debit: "", credit: "", balanceDebit: side.debit, balanceCredit: side.credit });
  }
  let debitTotal = 0n;
  let creditTotal = 0n;
  let closing = opening;
  for (const line of input.lines) {
    const debit = toPaiseBigInt(line.debitPaise);
    const credit = toPaiseBigInt(line.creditPaise);
    const balance = toPaiseBigInt(line.balancePaise);
    debitTotal += debit;
    creditTotal += credit;
    closing = balance;
    const narration = line.narration?.trim() ?? "";
    const particulars = narration !== "" ? narration : (line.sourceType ?? "");
    const side = balanceColumns(balance, nature);
    rows.push({
      key: line.id,
      date: sheetDate(line.date),
      description: narration !== "" ? `${particulars} — ${narration}` : particulars,
      reference: [line.voucherType ?? "", line.voucherNumber ?? ""].join(" ").trim(),
      debit: blankWhenZero(debit),
      credit: blankWhenZero(credit),
      balanceDebit: side.debit,
      balanceCredit: side.credit,
    });
  }
  const closingSide = balanceColumns(closing, nature, "0.00");
  const gstin = input.gstin?.trim() ?? "";
  return {
    account: `${input.name} — ${input.role === "SUPPLIER" ? T.creditors : T.debtors}`,
    accountNumber: gstin !== "" ? gstin : input.accountCode,
    month: MONTH_FORMAT.format(input.month),
    folio: Math.max(1, input.lines.length),
    rows,
    fillerRows: Math.max(0, LEDGER_SHEET_ROWS - rows.length),
    totals: { debit: indianAmount(debitTotal), credit: indianAmount(creditTotal), closingDebit: closingSide.debit, closingCredit: closingSide.credit },
    emptyNote: input.lines.length === 0 && opening === 0n ? T.noLines : null,
  };
}
