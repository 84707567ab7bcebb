// Filters over bundle label history (a supplier's bundles, a ledger day):
// date presets on the organisation's calendar, a product query that forgives
// word order and brackets, optional clock windows, day groups, and the
// 24-hour window in which a bundle's supplier may still be corrected.
//
// Up to 10,000 rows are filtered on every keystroke, so dates are compared
// as instants against the range's zone-local bounds rather than formatted
// per row.
import { isIsoDayText, shiftDayKey, todayInTimeZone, zonedInstantMs, zonedTimeRange, dateKeyInTimeZone, DEFAULT_ORG_TIME_ZONE } from "@/lib/vocabulary/zoned-dates";

export const LABEL_HISTORY_TEXTS = {
  basis: { printed: "Print date", received: "Received date", either: "Print or received date" },
  today: "Today",
  last5: "Last 5 days",
  month: "This month",
  range: (from: string, to: string) => `${from} → ${to}`,
  product: (query: string) => `Product “${query}”`,
  times: (from: string, to: string) => `${from}–${to}`,
} as const;

export type LabelHistoryPreset = "all" | "today" | "5d" | "month" | "day" | "range";
export type LabelHistoryBasis = "printed" | "received" | "either";

export const SUPPLIER_CORRECTION_WINDOW_MS = 86_400_000;

export interface LabelHistoryRow {
  itemName: string;
  sku: string | null;
  bundleCode: string;
  printedAt: string | null;
  receivedAt: string | null;
  inventoryItemId: string;
}

export interface DayRange {
  from: string;
  to: string;
}

/** The calendar dates a preset covers, or null for none. */
export function labelHistoryDateRange(
  preset: string,
  singleDay: string | null | undefined,
  from: string | null | undefined,
  to: string | null | undefined,
  today: string,
): DayRange | null {
  switch (preset) {
    case "today":
      return { from: today, to: today };
    case "5d":
      return { from: shiftDayKey(today, -4), to: today };
    case "month":
      return { from: `${today.slice(0, 8)}01`, to: today };
    case "day":
      return isIsoDayText(singleDay) ? { from: singleDay, to: singleDay } : null;
    case "range":
      if (!isIsoDayText(from) || !isIsoDayText(to)) return null;
      return from <= to ? { from, to } : { from: to, to: from };
    default:
      return null;
  }
}

function collapse(text: string): string {
  return text.replace(/[()]/g, " ").replace(/\s+/g, " ").trim();
}

/** The product query as a test of rows; the query's own forms are worked out once. */
export function labelHistoryQueryMatcher(query: string): (row: Pick<LabelHistoryRow, "itemName" | "sku" | "bundleCode">) => boolean {
  const wanted = query.trim().toLowerCase();
  if (!wanted) return () => true;
  const plainWanted = collapse(wanted);
  const words = plainWanted.split(" ").filter((word) => word.length >= 2);
  return (row) => {
    const name = (row.itemName ?? "").trim();
    const sku = (row.sku ?? "").trim();
    const code = (row.bundleCode ?? "").trim();
    const rowText = [name, sku, code].filter((part) => part !== "").join(" ").toLowerCase();
    if (rowText.includes(wanted)) return true;
    const label = (sku ? `${name} (${sku})` : name).toLowerCase();
    if (label === wanted || label.startsWith(wanted)) return true;
    const plainRow = collapse(rowText);
    if (plainRow.includes(plainWanted) || collapse(label).startsWith(plainWanted)) return true;
    return words.length > 1 && words.every((word) => plainRow.includes(word));
  };
}

/** Whether a product query matches a row: as typed, as the "name (sku)" label, without brackets, or word by word. */
export function matchesLabelHistoryQuery(query: string, row: Pick<LabelHistoryRow, "itemName" | "sku" | "bundleCode">): boolean {
  return labelHistoryQueryMatcher(query)(row);
}

export interface LabelHistoryFilter {
  preset: LabelHistoryPreset | string;
  basis: LabelHistoryBasis;
  day?: string | null;
  from?: string | null;
  to?: string | null;
  fromTime?: string | null;
  toTime?: string | null;
  query?: string | null;
  productId?: string | null;
  timeZone?: string | null;
  now?: Date;
}

function basisDates(row: LabelHistoryRow, basis: LabelHistoryBasis): Array<string | null> {
  if (basis === "printed") return [row.printedAt];
  if (basis === "received") return [row.receivedAt];
  return [row.printedAt, row.receivedAt];
}

const TIME_WINDOW_PRESETS: ReadonlySet<string> = new Set(["today", "day", "range"]);

/** The rows that pass the product, query and date filters. */
export function filterLabelHistory<Row extends LabelHistoryRow>(rows: readonly Row[], filter: LabelHistoryFilter): Row[] {
  const zone = filter.timeZone?.trim() || "";
  const today = todayInTimeZone(zone || DEFAULT_ORG_TIME_ZONE, filter.now ?? new Date());
  const range = labelHistoryDateRange(filter.preset, filter.day, filter.from, filter.to, today);
  const timed = Boolean(filter.fromTime || filter.toTime) && TIME_WINDOW_PRESETS.has(filter.preset);
  const query = filter.query?.trim() ?? "";
  const matches = labelHistoryQueryMatcher(query);
  // Each day's clock window, worked out once however many rows fall on it.
  const windows = new Map<string, { start: number; end: number } | null>();
  const windowOf = (day: string) => {
    if (!windows.has(day)) windows.set(day, zonedTimeRange(day, filter.fromTime, filter.toTime, zone || DEFAULT_ORG_TIME_ZONE));
    return windows.get(day) ?? null;
  };
  // Zone-local bounds of the range, computed once for all rows.
  const bounds = range && zone ? { start: zonedInstantMs(range.from, 0, zone), end: zonedInstantMs(shiftDayKey(range.to, 1), 0, zone) - 1 } : null;
  const fixedWindow =
    timed && range && filter.preset !== "range" ? zonedTimeRange(filter.preset === "today" ? today : range.from, filter.fromTime, filter.toTime, zone || DEFAULT_ORG_TIME_ZONE) : null;

  const dateTest = (date: string): boolean => {
    if (!range) return false;
    let instant = Number.NaN;
    if (bounds) {
      instant = Date.parse(date);
      if (Number.isNaN(instant) || instant < bounds.start || instant > bounds.end) return false;
    } else {
      const key = date.slice(0, 10);
      if (key < range.from || key > range.to) return false;
    }
    if (!timed) return true;
    if (Number.isNaN(instant)) instant = Date.parse(date);
    if (Number.isNaN(instant)) return false;
    const window = fixedWindow ?? windowOf((zone ? dateKeyInTimeZone(instant, zone) : date.slice(0, 10)) ?? "");
    return window !== null && instant >= window.start && instant <= window.end;
  };

  return rows.filter((row) => {
    if (filter.productId && row.inventoryItemId !== filter.productId) return false;
    if (query && !matches(row)) return false;
    const dates = basisDates(row, filter.basis).filter((date): date is string => typeof date === "string" && date !== "");
    if (filter.preset === "all") return dates.length > 0;
    if (!range) return filter.preset !== "day" && filter.preset !== "range" && dates.length > 0;
    return dates.some(dateTest);
  });
}

export interface LabelHistoryDay<Row> {
  date: string;
  rows: Row[];
}

/** Rows by their basis date (the print date for "either"), newest day first; rows without that date are left out. */
export function groupLabelHistoryByDay<Row extends LabelHistoryRow>(rows: readonly Row[], basis: LabelHistoryBasis, timeZone?: string | null): Array<LabelHistoryDay<Row>> {
  const zone = timeZone?.trim() || "";
  const days = new Map<string, Row[]>();
  for (const row of rows) {
    const date = basis === "received" ? row.receivedAt : row.printedAt;
    if (!date) continue;
    const key = zone ? dateKeyInTimeZone(date, zone) : date.slice(0, 10);
    if (!key) continue;
    const list = days.get(key);
    if (list) list.push(row);
    else days.set(key, [row]);
  }
  return [...days.entries()].sort(([a], [b]) => (a < b ? 1 : a > b ? -1 : 0)).map(([date, list]) => ({ date, rows: list }));
}

/** Owners, partners and packaging managers correct suppliers. */
export function canCorrectBundleSuppliers(role: string | null | undefined, holdsPackagingManage: boolean): boolean {
  return role === "OWNER" || role === "PARTNER" || holdsPackagingManage;
}

/** A bundle's supplier may be corrected for 24 hours after printing; an unreadable time never. */
export function isBundleCorrectable(printedAt: string | null | undefined, mayCorrect: boolean, now: number = Date.now()): boolean {
  if (!mayCorrect || !printedAt) return false;
  const printed = Date.parse(printedAt);
  if (Number.isNaN(printed)) return false;
  return now - printed <= SUPPLIER_CORRECTION_WINDOW_MS;
}

/** "Print date · Last 5 days · Product “pad” · 09:00–18:00". */
export function describeLabelHistoryFilter(filter: LabelHistoryFilter): string {
  const parts: string[] = [LABEL_HISTORY_TEXTS.basis[filter.basis]];
  if (filter.preset === "today") parts.push(LABEL_HISTORY_TEXTS.today);
  else if (filter.preset === "5d") parts.push(LABEL_HISTORY_TEXTS.last5);
  else if (filter.preset === "month") parts.push(LABEL_HISTORY_TEXTS.month);
  else if (filter.preset === "day" && filter.day) parts.push(filter.day);
  else if (filter.preset === "range" && filter.from && filter.to) parts.push(LABEL_HISTORY_TEXTS.range(filter.from, filter.to));
  if (filter.query?.trim()) parts.push(LABEL_HISTORY_TEXTS.product(filter.query.trim()));
  if ((filter.fromTime || filter.toTime) && TIME_WINDOW_PRESETS.has(filter.preset)) {
    parts.push(LABEL_HISTORY_TEXTS.times(filter.fromTime || "00:00", filter.toTime || "23:59"));
  }
  return parts.join(" · ");
}

export { todayInTimeZone, dateKeyInTimeZone };
