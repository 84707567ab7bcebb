// Bill numbers from a shop's own template ("{STORE}-{SEQ}", "INV/{FY}/{SEQ6}").
// Dates are read in the organisation's time zone: a bill made at 00:30 on
// 1 April in India belongs to the new fiscal year whatever the device clock's
// zone says.

export const DEFAULT_BILL_NUMBER_TEMPLATE = "{STORE}-{SEQ}";
export const BILL_NUMBER_TEMPLATE_MAX = 64;
export const DEFAULT_ORG_TIME_ZONE = "Asia/Kolkata";

const BILL_NUMBER_TEXTS = {
  allPeriods: "ALL",
  emptyStoreCode: "Z",
  emptyCashierCode: "00",
} as const;

const TOKENS = {
  store: /\{STORE\}/gi,
  storePrefix: /\{STORE\.(\d+)\}/gi,
  fiscalYear: /\{FY\}/gi,
  date: /\{DATE\}/gi,
  shortDate: /\{YYMMDD\}/gi,
  cashier: /\{CASHIER\}/gi,
  sequence6: /\{SEQ6\}/gi,
  sequence: /\{SEQ\}/gi,
} as const;

interface CalendarDate {
  year: number;
  month: number;
  day: number;
}

const dateFormats = new Map<string, Intl.DateTimeFormat>();

function calendarDateIn(date: Date, timeZone: string): CalendarDate {
  let format = dateFormats.get(timeZone);
  if (!format) {
    format = new Intl.DateTimeFormat("en-US", { timeZone, year: "numeric", month: "numeric", day: "numeric" });
    dateFormats.set(timeZone, format);
  }
  const parts = format.formatToParts(date);
  const part = (type: Intl.DateTimeFormatPartTypes) => Number(parts.find((entry) => entry.type === type)?.value);
  return { year: part("year"), month: part("month"), day: part("day") };
}

const twoDigits = (n: number) => String(n % 100).padStart(2, "0");

/** "25-26" for any day from 1 April 2025 to 31 March 2026 in the given zone. */
export function fiscalYearKey(date: Date = new Date(), timeZone: string = DEFAULT_ORG_TIME_ZONE): string {
  const { year, month } = calendarDateIn(date, timeZone);
  const startYear = month >= 4 ? year : year - 1;
  return `${twoDigits(startYear)}-${twoDigits(startYear + 1)}`;
}

/** "20250401" in the given zone. */
export function calendarDateKey(date: Date = new Date(), timeZone: string = DEFAULT_ORG_TIME_ZONE): string {
  const { year, month, day } = calendarDateIn(date, timeZone);
  return `${String(year).padStart(4, "0")}${String(month).padStart(2, "0")}${String(day).padStart(2, "0")}`;
}

function hasToken(template: string, token: RegExp): boolean {
  return new RegExp(token.source, "i").test(template);
}

/** The period the sequence counts in: the fiscal year, the day, or "ALL". */
export function templatePeriodKey(
  template: string | null | undefined,
  date: Date = new Date(),
  timeZone: string = DEFAULT_ORG_TIME_ZONE,
): string {
  const text = (template ?? "").trim() || DEFAULT_BILL_NUMBER_TEMPLATE;
  if (hasToken(text, TOKENS.fiscalYear)) return fiscalYearKey(date, timeZone);
  if (hasToken(text, TOKENS.date) || hasToken(text, TOKENS.shortDate)) return calendarDateKey(date, timeZone);
  return BILL_NUMBER_TEXTS.allPeriods;
}

function cleanCode(code: string | null | undefined): string {
  return (code ?? "").toUpperCase().replace(/[^A-Z0-9]/g, "");
}

export interface BillNumberRequest {
  template?: string | null;
  storeCode?: string | null;
  cashierCode?: string | null;
  periodKey?: string | null;
  sequence: number;
  date?: Date;
  timeZone?: string;
}

const FISCAL_YEAR_KEY = /^\d{2}-\d{2}$/;

export function formatBillNumberFromTemplate({
  template,
  storeCode,
  cashierCode,
  periodKey,
  sequence,
  date = new Date(),
  timeZone = DEFAULT_ORG_TIME_ZONE,
}: BillNumberRequest): string {
  const text = ((template ?? "").trim() || DEFAULT_BILL_NUMBER_TEMPLATE).slice(0, BILL_NUMBER_TEMPLATE_MAX);
  const store = cleanCode(storeCode) || BILL_NUMBER_TEXTS.emptyStoreCode;
  // The counter ran in the period it was given, so its fiscal year is printed
  // rather than one recomputed from the date.
  const fiscalYear = periodKey && FISCAL_YEAR_KEY.test(periodKey) ? periodKey : fiscalYearKey(date, timeZone);
  const dateKey = calendarDateKey(date, timeZone);
  const cashier = cleanCode(cashierCode).slice(0, 2) || BILL_NUMBER_TEXTS.emptyCashierCode;
  const whole = Number.isFinite(sequence) ? Math.trunc(sequence) : 0;
  const counter = String(Math.max(1, whole));
  return text
    .replace(TOKENS.store, store)
    .replace(TOKENS.storePrefix, (token, n: string) => (Number(n) > 0 ? store.slice(0, Number(n)) : token))
    .replace(TOKENS.fiscalYear, fiscalYear)
    .replace(TOKENS.date, dateKey)
    .replace(TOKENS.shortDate, dateKey.slice(2))
    .replace(TOKENS.cashier, cashier)
    .replace(TOKENS.sequence6, counter.padStart(6, "0"))
    .replace(TOKENS.sequence, counter.padStart(4, "0"));
}

const TEMPLATE_CHARACTERS = /^[A-Za-z0-9_ \-/{}.]+$/;

/** The template when it can number bills; null leaves the caller's previous one. */
export function normalizeBillNumberTemplate(text: string | null | undefined): string | null {
  const template = (text ?? "").trim();
  if (!template || template.length > BILL_NUMBER_TEMPLATE_MAX) return null;
  if (!hasToken(template, TOKENS.sequence) && !hasToken(template, TOKENS.sequence6)) return null;
  return TEMPLATE_CHARACTERS.test(template) ? template : null;
}

export function templateUsesCashier(template: string | null | undefined): boolean {
  return hasToken(template ?? "", TOKENS.cashier);
}

export type BillNumberScheme = "fy" | "daily" | "continuous" | "custom";

/** Upper case, letters A–Z and digits only. */
export function cleanBillCode(code: string | null | undefined): string {
  return (code ?? "").toUpperCase().replace(/[^A-Z0-9]/g, "");
}

const STORE_CODE_MAX = 4;
const EMPTY_STORE_CODE = "Z";

/** "Shree Ganesh Traders" -> "SGT"; "Ganesh" -> "GA"; "A" -> "AZ"; "" -> "Z". */
export function storeCodeFromName(name: string | null | undefined): string {
  const words = (name ?? "")
    .split(/\s+/)
    .map(cleanBillCode)
    .filter((word) => word !== "");
  if (words.length === 0) return EMPTY_STORE_CODE;
  if (words.length === 1) {
    const first = (words[0] ?? "").slice(0, 2) || EMPTY_STORE_CODE;
    return first.padEnd(2, EMPTY_STORE_CODE);
  }
  return words
    .map((word) => word.charAt(0))
    .join("")
    .slice(0, STORE_CODE_MAX);
}

/** The parts of the shop's invoice settings that name its bills. */
export interface BillCodeSettings {
  storeCode?: unknown;
  billPrefix?: unknown;
  billCashierCode?: unknown;
}

function textOf(value: unknown): string {
  return typeof value === "string" ? value : "";
}

/**
 * The shop's store code, the one series its tax bills are numbered in: the
 * settings' store code, else the bill prefix, else a code made of its name.
 * The server hands the same code with every pull; a device that has not
 * pulled yet derives it here the same way.
 */
export function storeCodeFromSettings(
  settings: BillCodeSettings | Readonly<Record<string, unknown>> | null | undefined,
  orgName: string | null | undefined,
): string {
  const fromStoreCode = cleanBillCode(textOf(settings?.storeCode)).slice(0, STORE_CODE_MAX);
  if (fromStoreCode) return fromStoreCode;
  const fromPrefix = cleanBillCode(textOf(settings?.billPrefix)).slice(0, STORE_CODE_MAX);
  if (fromPrefix) return fromPrefix;
  return storeCodeFromName(orgName);
}

