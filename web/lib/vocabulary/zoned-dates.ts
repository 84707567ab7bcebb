// Calendar dates and clock times on the organisation's wall calendar. A
// warehouse's "today" is the date in its own time zone (Asia/Kolkata unless
// the organisation says otherwise), never the UTC date of the device clock:
// in UTC, India's early morning still reads as yesterday.
//
// Free of imports, so the stub server can use it too.

export const DEFAULT_ORG_TIME_ZONE = "Asia/Kolkata";

/** The calendar's month names, January first, as pickers and headings show them. */
export const MONTH_NAMES = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"] as const;

const ISO_DAY = /^\d{4}-\d{2}-\d{2}$/;
const CLOCK_TIME = /^(\d{1,2}):(\d{2})$/;

const dayFormats = new Map<string, Intl.DateTimeFormat>();
const partFormats = new Map<string, Intl.DateTimeFormat>();

function usableZone(timeZone: string | null | undefined): string {
  const zone = (timeZone ?? "").trim() || DEFAULT_ORG_TIME_ZONE;
  if (dayFormats.has(zone)) return zone;
  try {
    dayFormats.set(zone, new Intl.DateTimeFormat("en-CA", { timeZone: zone, year: "numeric", month: "2-digit", day: "2-digit" }));
    return zone;
  } catch {
    if (!dayFormats.has(DEFAULT_ORG_TIME_ZONE)) {
      dayFormats.set(DEFAULT_ORG_TIME_ZONE, new Intl.DateTimeFormat("en-CA", { timeZone: DEFAULT_ORG_TIME_ZONE, year: "numeric", month: "2-digit", day: "2-digit" }));
    }
    return DEFAULT_ORG_TIME_ZONE;
  }
}

export function isIsoDayText(text: unknown): text is string {
  if (typeof text !== "string" || !ISO_DAY.test(text)) return false;
  const parsed = new Date(`${text}T00:00:00Z`);
  return !Number.isNaN(parsed.getTime()) && parsed.toISOString().slice(0, 10) === text;
}

/** "YYYY-MM-DD" of the instant in the zone (an empty or unknown zone reads as Asia/Kolkata). */
export function dateKeyInTimeZone(instant: Date | number | string, timeZone?: string | null): string | null {
  const value = instant instanceof Date ? instant : new Date(instant);
  if (Number.isNaN(value.getTime())) return null;
  const zone = usableZone(timeZone);
  return isoDayFromParts((dayFormats.get(zone) as Intl.DateTimeFormat).formatToParts(value));
}

/**
 * "YYYY-MM-DD" from a formatter's year, month and day parts. The parts, not
 * the formatted text: the "en-CA" pattern is "2026-12-14" in some ICU
 * versions and "12/14/2026" in others (Debian's, under WebKit).
 */
export function isoDayFromParts(parts: readonly Intl.DateTimeFormatPart[]): string {
  const part = (type: string) => parts.find((entry) => entry.type === type)?.value ?? "";
  return `${part("year").padStart(4, "0")}-${part("month").padStart(2, "0")}-${part("day").padStart(2, "0")}`;
}

/** Today's date in the zone. */
export function todayInTimeZone(timeZone?: string | null, now: Date = new Date()): string {
  return dateKeyInTimeZone(now, timeZone) as string;
}

/** The day shifted by whole days. */
export function shiftDayKey(day: string, days: number): string {
  const date = new Date(`${day}T00:00:00Z`);
  date.setUTCDate(date.getUTCDate() + days);
  return date.toISOString().slice(0, 10);
}

/** Every day of the month as "YYYY-MM-DD", in order (month 1 to 12). */
export function monthDayKeys(year: number, month: number): string[] {
  const count = new Date(Date.UTC(year, month, 0)).getUTCDate();
  const prefix = `${String(year).padStart(4, "0")}-${String(month).padStart(2, "0")}-`;
  return Array.from({ length: count }, (_unused, index) => `${prefix}${String(index + 1).padStart(2, "0")}`);
}

function zoneOffsetMs(instant: number, zone: string): number {
  let format = partFormats.get(zone);
  if (!format) {
    format = new Intl.DateTimeFormat("en-US", {
      timeZone: zone,
      hourCycle: "h23",
      year: "numeric",
      month: "2-digit",
      day: "2-digit",
      hour: "2-digit",
      minute: "2-digit",
      second: "2-digit",
    });
    partFormats.set(zone, format);
  }
  const parts = format.formatToParts(new Date(instant));
  const value = (type: string) => Number(parts.find((part) => part.type === type)?.value ?? "0");
  const asUtc = Date.UTC(value("year"), value("month") - 1, value("day"), value("hour"), value("minute"), value("second"));
  return asUtc - Math.floor(instant / 1000) * 1000;
}

const SHORT_MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"] as const;

interface WallClock {
  year: number;
  month: number;
  day: number;
  hour: number;
  minute: number;
}

function wallClock(instant: Date | number | string, timeZone?: string | null): WallClock | null {
  const ms = instant instanceof Date ? instant.getTime() : typeof instant === "number" ? instant : Date.parse(instant);
  if (!Number.isFinite(ms)) return null;
  const zone = usableZone(timeZone);
  const local = new Date(ms + zoneOffsetMs(ms, zone));
  return { year: local.getUTCFullYear(), month: local.getUTCMonth(), day: local.getUTCDate(), hour: local.getUTCHours(), minute: local.getUTCMinutes() };
}

function clockOf(wall: WallClock): string {
  const hour = wall.hour % 12 === 0 ? 12 : wall.hour % 12;
  return `${String(hour).padStart(2, "0")}:${String(wall.minute).padStart(2, "0")} ${wall.hour < 12 ? "AM" : "PM"}`;
}

/** The one way a clock time is shown: "07:59 AM" on the organisation's clock; "" when unreadable. */
export function zonedClockText(instant: Date | number | string, timeZone?: string | null): string {
  const wall = wallClock(instant, timeZone);
  return wall ? clockOf(wall) : "";
}

/**
 * The one way a day is shown: "14 Dec 2026", the moment's day on the
 * organisation's clock; a bare calendar day ("2026-12-14") is that day itself.
 * "" when unreadable.
 */
export function zonedDateText(instant: Date | number | string, timeZone?: string | null): string {
  if (typeof instant === "string" && isIsoDayText(instant)) {
    const [year, month, day] = instant.split("-").map(Number) as [number, number, number];
    return `${day} ${SHORT_MONTHS[month - 1]} ${year}`;
  }
  const wall = wallClock(instant, timeZone);
  return wall ? `${wall.day} ${SHORT_MONTHS[wall.month]} ${wall.year}` : "";
}

/** The one way a moment is shown: "14 Dec 2026, 07:59 AM" on the organisation's clock; "" when unreadable. */
export function zonedDateTimeText(instant: Date | number | string, timeZone?: string | null): string {
  const wall = wallClock(instant, timeZone);
  return wall ? `${wall.day} ${SHORT_MONTHS[wall.month]} ${wall.year}, ${clockOf(wall)}` : "";
}

/**
 * A Date whose UTC fields read the zone's wall clock (seconds dropped): what a
 * spreadsheet's date cell, which knows no zone, must hold to show the
 * organisation's date and time; null when unreadable.
 */
export function wallClockAsUtcDate(instant: Date | number | string, timeZone?: string | null): Date | null {
  const wall = wallClock(instant, timeZone);
  return wall ? new Date(Date.UTC(wall.year, wall.month, wall.day, wall.hour, wall.minute)) : null;
}

/** "16/12/2026": the day of a paper (the tax invoice's "Dated", a bill PDF's text) on the organisation's calendar; "" when unreadable. */
export function zonedDayText(instant: Date | number | string, timeZone?: string | null): string {
  const wall = wallClock(instant, timeZone);
  return wall ? `${String(wall.day).padStart(2, "0")}/${String(wall.month + 1).padStart(2, "0")}/${wall.year}` : "";
}

/** "16/12/2026, 12:34 am": a receipt's date and time on the organisation's clock; "" when unreadable. */
export function zonedDayClockText(instant: Date | number | string, timeZone?: string | null): string {
  const wall = wallClock(instant, timeZone);
  if (!wall) return "";
  const hour = wall.hour % 12 === 0 ? 12 : wall.hour % 12;
  return `${zonedDayText(instant, timeZone)}, ${String(hour).padStart(2, "0")}:${String(wall.minute).padStart(2, "0")} ${wall.hour < 12 ? "am" : "pm"}`;
}

/** The instant of a wall-clock time ("HH:mm", milliseconds added) on the day in the zone. */
export function zonedInstantMs(day: string, minutesOfDay: number, timeZone?: string | null): number {
  const zone = usableZone(timeZone);
  const wall = Date.parse(`${day}T00:00:00Z`) + minutesOfDay * 60_000;
  // Two passes settle a time whose offset changes that day.
  const first = wall - zoneOffsetMs(wall, zone);
  return wall - zoneOffsetMs(first, zone);
}

function minutesOf(text: string | null | undefined, fallback: number): number {
  const match = CLOCK_TIME.exec((text ?? "").trim());
  if (!match) return fallback;
  const hours = Number(match[1]);
  const minutes = Number(match[2]);
  if (hours > 23 || minutes > 59) return fallback;
  return hours * 60 + minutes;
}

/**
 * Start and end instants of a time window on one calendar day in the zone:
 * from "00:00" by default, to "23:59" by default and through the last
 * millisecond of that minute. Null for a day that is not "YYYY-MM-DD".
 */
export function zonedTimeRange(
  day: string,
  fromTime: string | null | undefined,
  toTime: string | null | undefined,
  timeZone?: string | null,
): { start: number; end: number } | null {
  if (!isIsoDayText(day)) return null;
  const start = zonedInstantMs(day, minutesOf(fromTime, 0), timeZone);
  const end = zonedInstantMs(day, minutesOf(toTime, 23 * 60 + 59), timeZone) + 59_999;
  return { start, end };
}
