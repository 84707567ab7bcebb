// Calendar dates of the organisation for report periods. A report's "today"
// is the date on the shop's wall calendar (Asia/Kolkata unless the
// organisation says otherwise), never the UTC date of the device clock: in
// UTC, India's early morning still reads as yesterday.
//
// The stub server imports this module, so it stays free of imports.

export const DEFAULT_REPORT_TIME_ZONE = "Asia/Kolkata";

const ISO_DAY = /^\d{4}-\d{2}-\d{2}$/;

/** "YYYY-MM-DD" of the instant on the calendar of the time zone (an unknown zone reads as Asia/Kolkata). */
export function calendarDateOf(now: Date, timeZone: string = DEFAULT_REPORT_TIME_ZONE): string {
  // Built from the parts: the "en-CA" text is "12/14/2026" under some ICU versions.
  const format = (zone: string) => {
    const parts = new Intl.DateTimeFormat("en-CA", { timeZone: zone, year: "numeric", month: "2-digit", day: "2-digit" }).formatToParts(now);
    const part = (type: string) => parts.find((entry) => entry.type === type)?.value ?? "";
    return `${part("year")}-${part("month")}-${part("day")}`;
  };
  try {
    return format(timeZone || DEFAULT_REPORT_TIME_ZONE);
  } catch {
    return format(DEFAULT_REPORT_TIME_ZONE);
  }
}

export function isIsoDay(text: string | null | undefined): text is string {
  if (typeof text !== "string" || !ISO_DAY.test(text)) return false;
  const parsed = new Date(`${text}T00:00:00Z`);
  return !Number.isNaN(parsed.getTime()) && parsed.toISOString().slice(0, 10) === text;
}

/** The first of the month and today, as the organisation's calendar reads them. */
export function monthToDateRange(now: Date, timeZone: string = DEFAULT_REPORT_TIME_ZONE): { from: string; to: string } {
  const today = calendarDateOf(now, timeZone);
  return { from: `${today.slice(0, 8)}01`, to: today };
}

/** The day shifted by whole days. */
export function shiftIsoDay(day: string, days: number): string {
  const date = new Date(`${day}T00:00:00Z`);
  date.setUTCDate(date.getUTCDate() + days);
  return date.toISOString().slice(0, 10);
}

/** Milliseconds of the zone's offset from UTC at the instant. */
function zoneOffsetMs(instant: number, timeZone: string): number {
  const parts = new Intl.DateTimeFormat("en-US", {
    timeZone,
    hourCycle: "h23",
    year: "numeric",
    month: "2-digit",
    day: "2-digit",
    hour: "2-digit",
    minute: "2-digit",
    second: "2-digit",
  }).formatToParts(new Date(instant));
  const value = (type: string) => Number(parts.find((part) => part.type === type)?.value ?? "0");
  const asUtc = Date.UTC(value("year"), value("month") - 1, value("day"), value("hour"), value("minute"), value("second"));
  return asUtc - Math.floor(instant / 1000) * 1000;
}

/** The instant the calendar day begins in the time zone. */
export function zonedDayStartMs(day: string, timeZone: string = DEFAULT_REPORT_TIME_ZONE): number {
  const midnightUtc = Date.parse(`${day}T00:00:00Z`);
  let zone = timeZone || DEFAULT_REPORT_TIME_ZONE;
  try {
    new Intl.DateTimeFormat("en-US", { timeZone: zone });
  } catch {
    zone = DEFAULT_REPORT_TIME_ZONE;
  }
  // Two passes settle a day whose offset changes at midnight.
  const first = midnightUtc - zoneOffsetMs(midnightUtc, zone);
  return midnightUtc - zoneOffsetMs(first, zone);
}

export type ReportPeriodKind = "today" | "week" | "month" | "date" | "range";

export interface ReportBounds {
  start: number;
  end: number;
}

/**
 * Start and end instants of a report period on the organisation's calendar:
 * from/to (both days) win over `period`, so a range is read as a range even
 * when the caller sends no period; then date, week (from Monday), month, and
 * today for anything else.
 */
export function reportBounds(
  query: { period?: string | null; date?: string | null; from?: string | null; to?: string | null },
  now: Date,
  timeZone: string = DEFAULT_REPORT_TIME_ZONE,
): ReportBounds & { period: ReportPeriodKind } {
  const today = calendarDateOf(now, timeZone);
  const span = (first: string, last: string) => ({
    start: zonedDayStartMs(first, timeZone),
    end: zonedDayStartMs(shiftIsoDay(last, 1), timeZone) - 1,
  });
  const { period, date, from, to } = query;
  if ((period === "range" || !period) && isIsoDay(from) && isIsoDay(to)) {
    const [first, last] = from <= to ? [from, to] : [to, from];
    return { ...span(first, last), period: "range" };
  }
  if (period === "date" && isIsoDay(date)) return { ...span(date, date), period: "date" };
  if (period === "week") {
    const weekday = new Date(`${today}T00:00:00Z`).getUTCDay();
    return { ...span(shiftIsoDay(today, -((weekday + 6) % 7)), today), period: "week" };
  }
  if (period === "month") return { ...span(`${today.slice(0, 8)}01`, today), period: "month" };
  return { ...span(today, today), period: "today" };
}
