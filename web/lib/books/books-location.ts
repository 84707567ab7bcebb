// Where the user is in the books (an area and a section, kept in the URL so
// links, the sidebar and the back button restore it) and which return month
// is shown. Two period notations travel to the server: MMYYYY for GST and
// report requests, YYYY-MM for the books' own period keys.
import { MONTH_NAMES } from "../vocabulary/zoned-dates";

export type BooksArea = "overview" | "fix" | "accounts" | "gst" | "setup";

export interface BooksAreaEntry {
  area: BooksArea;
  label: string;
  shortLabel: string;
}

export const BOOKS_AREAS: readonly BooksAreaEntry[] = [
  { area: "overview", label: "Overview", shortLabel: "Overview" },
  { area: "fix", label: "Fix problems", shortLabel: "Fix" },
  { area: "accounts", label: "Accounts", shortLabel: "Accounts" },
  { area: "gst", label: "GST & Tax", shortLabel: "GST" },
  { area: "setup", label: "Setup", shortLabel: "Setup" },
];

export interface BooksSectionEntry {
  value: string;
  label: string;
  /** Reachable by link, never listed as a tab. */
  advanced?: true;
}

export const BOOKS_SECTIONS: Readonly<Record<BooksArea, readonly BooksSectionEntry[]>> = {
  overview: [],
  fix: [],
  accounts: [
    { value: "parties", label: "Parties" },
    { value: "reports", label: "Reports" },
    { value: "trial-balance", label: "Accounts check" },
    { value: "financials", label: "Financials" },
    { value: "journals", label: "Manual notes" },
    { value: "approvals", label: "Approvals" },
    { value: "bank", label: "Bank" },
    { value: "purchase-reconciliation", label: "Purchase match" },
    { value: "input-reconciliation", label: "Input tax (GSTR-2B)" },
    { value: "fixed-assets", label: "Fixed assets" },
    { value: "depreciation", label: "Depreciation" },
    { value: "loans", label: "Loans" },
    { value: "gstr2b", label: "Match supplier GST list (legacy)", advanced: true },
    { value: "posting-queue", label: "Add to books", advanced: true },
    { value: "integration", label: "Integration", advanced: true },
    { value: "audit", label: "Audit scans", advanced: true },
  ],
  gst: [
    { value: "registers", label: "Registers" },
    { value: "return-prep", label: "Return prep" },
    { value: "export", label: "Export" },
    { value: "hsn", label: "HSN/SAC" },
    { value: "tds", label: "TDS/TCS" },
  ],
  setup: [
    { value: "gst-profile", label: "GST profile" },
    { value: "gst-autopilot", label: "GST autopilot" },
    { value: "irp", label: "E-invoice & e-way" },
    { value: "periods", label: "Opening balances" },
    { value: "certification", label: "Monthly books check" },
    { value: "coa", label: "Chart of accounts", advanced: true },
    { value: "export-jobs", label: "Export jobs", advanced: true },
    { value: "permissions", label: "Permissions", advanced: true },
  ],
};

/** Old area names still found in links and bookmarks. */
export const BOOKS_AREA_ALIASES: Readonly<Record<string, BooksArea>> = {
  ledgers: "accounts",
  reconciliation: "accounts",
  assets: "accounts",
  settings: "setup",
};

/** Old `tab` values and the place each one now opens. */
export const BOOKS_LEGACY_TABS: Readonly<Record<string, { area: BooksArea; section: string }>> = {
  gst: { area: "gst", section: "export" },
  books: { area: "accounts", section: "trial-balance" },
  pnl: { area: "accounts", section: "financials" },
  reports: { area: "accounts", section: "reports" },
  bank: { area: "accounts", section: "bank" },
  "assets-loans": { area: "accounts", section: "fixed-assets" },
  tds: { area: "gst", section: "tds" },
  compliance: { area: "accounts", section: "input-reconciliation" },
  einvoice: { area: "setup", section: "irp" },
};

export const BOOKS_BASE_PATH = "/books";
/** The first year the return-period picker offers. */
export const FIRST_RETURN_YEAR = 2017;

const DEFAULT_AREA: BooksArea = "overview";
const FALLBACK_SECTION = "trial-balance";

export function isBooksArea(value: unknown): value is BooksArea {
  return typeof value === "string" && Object.prototype.hasOwnProperty.call(BOOKS_SECTIONS, value);
}

function own<T>(table: Readonly<Record<string, T>>, key: string | null | undefined): T | undefined {
  return typeof key === "string" && Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;
}

/** An area name, or an alias translated; nothing for anything else. */
export function canonicalBooksArea(value: string | null | undefined): BooksArea | null {
  if (isBooksArea(value)) return value;
  return own(BOOKS_AREA_ALIASES, value) ?? null;
}

/** The area's sections, the advanced ones only when asked. */
export function booksSections(area: BooksArea, includeAdvanced = false): readonly BooksSectionEntry[] {
  const sections = BOOKS_SECTIONS[area];
  return includeAdvanced ? sections : sections.filter((section) => !section.advanced);
}

export interface BooksLocationQuery {
  tab?: string | null;
  area?: string | null;
  section?: string | null;
}

export interface BooksLocation {
  area: BooksArea;
  section: string;
}

export function resolveBooksLocation(query: BooksLocationQuery): BooksLocation {
  const legacy = own(BOOKS_LEGACY_TABS, query.tab ?? null);
  if (legacy) return { ...legacy };
  const area = canonicalBooksArea(query.area) ?? DEFAULT_AREA;
  const wanted = query.section === "gstr2b" ? "input-reconciliation" : (query.section ?? null);
  if (query.area === "reconciliation" && !wanted) return { area: "accounts", section: "purchase-reconciliation" };
  const all = booksSections(area, true);
  if (wanted && all.some((section) => section.value === wanted)) return { area, section: wanted };
  return { area, section: booksSections(area)[0]?.value ?? FALLBACK_SECTION };
}

export interface BooksHrefInput {
  area?: string | null;
  section?: string | null;
  period?: string | null;
  basePath?: string;
}

export function booksHref({ area, section, period, basePath = BOOKS_BASE_PATH }: BooksHrefInput): string {
  const query = new URLSearchParams();
  query.set("area", canonicalBooksArea(area) ?? DEFAULT_AREA);
  if (section) query.set("section", section);
  const gstPeriod = toGstPeriod(period);
  if (gstPeriod) query.set("period", gstPeriod);
  return `${basePath}?${query.toString()}`;
}

/** The link to a place and period; an area without sections (the overview) carries none. */
export function booksLocationHref(location: BooksLocation, period: string | null): string {
  return booksHref({ area: location.area, section: booksSections(location.area).length > 0 ? location.section : null, period });
}

// ---------------------------------------------------------------------------
// Periods

const GST_PERIOD = /^(0[1-9]|1[0-2])(\d{4})$/;
const PERIOD_KEY = /^(\d{4})-(0[1-9]|1[0-2])$/;

/** MMYYYY from MMYYYY or YYYY-MM; nothing for anything else. */
export function toGstPeriod(text: string | null | undefined): string | null {
  if (typeof text !== "string") return null;
  const trimmed = text.trim();
  if (GST_PERIOD.test(trimmed)) return trimmed;
  const key = PERIOD_KEY.exec(trimmed);
  return key ? `${key[2]}${key[1]}` : null;
}

/** YYYY-MM from YYYY-MM or MMYYYY; nothing for anything else. */
export function toPeriodKey(text: string | null | undefined): string | null {
  if (typeof text !== "string") return null;
  const trimmed = text.trim();
  if (PERIOD_KEY.test(trimmed)) return trimmed;
  const gst = GST_PERIOD.exec(trimmed);
  return gst ? `${gst[2]}-${gst[1]}` : null;
}

/** "April 2025" for a period; any other text as given. */
export function periodLabel(text: string): string {
  const gst = toGstPeriod(text);
  if (!gst) return text;
  return `${MONTH_NAMES[Number(gst.slice(0, 2)) - 1]} ${gst.slice(2)}`;
}

/** India Standard Time is UTC+05:30 all year. */
const IST_OFFSET_MINUTES = 330;

export interface MonthBounds {
  from: string;
  to: string;
}

/** The month as instants: midnight IST on its first day and on the next month's first day. */
export function monthBoundsIst(gstPeriod: string): MonthBounds | null {
  const gst = toGstPeriod(gstPeriod);
  if (!gst) return null;
  const month = Number(gst.slice(0, 2)) - 1;
  const year = Number(gst.slice(2));
  const from = Date.UTC(year, month, 1, 0, -IST_OFFSET_MINUTES);
  const to = Date.UTC(year, month + 1, 1, 0, -IST_OFFSET_MINUTES);
  return { from: new Date(from).toISOString(), to: new Date(to).toISOString() };
}

/** The picker's years: this year down to the first return year. */
export function returnPeriodYears(currentYear: number): number[] {
  const years: number[] = [];
  for (let year = currentYear; year >= FIRST_RETURN_YEAR; year -= 1) years.push(year);
  return years;
}

/** The period the page shows: the URL's, else the one picked on the page, else the status's current one. */
export function pagePeriod(urlPeriod: string | null | undefined, picked: string | null | undefined, current: string | null | undefined): string | null {
  return toGstPeriod(urlPeriod) ?? toGstPeriod(picked) ?? toGstPeriod(current);
}

/** The picker's month ("01".."12") and year for a period; January and the given year without one. */
export function pickerValues(period: string | null, currentYear: number): { month: string; year: string } {
  const gst = toGstPeriod(period);
  return gst ? { month: gst.slice(0, 2), year: gst.slice(2) } : { month: "01", year: String(currentYear) };
}
