// Clock and duration texts of attendance sessions, and the session state of a
// record. Free of imports of our own, so the offline layer and the stub
// server can use the same texts the pages show.

export type AttendanceSessionStatus = "OPEN" | "COMPLETED" | "ABSENT";

const NO_TIME = "—";

function textOf(value: unknown): string {
  if (typeof value === "string") return value;
  if (typeof value === "number" && Number.isFinite(value)) return String(value);
  return "";
}

/** OPEN when checked in and not out, COMPLETED when both, else ABSENT. */
export function attendanceStatus(record: { checkInAt?: unknown; checkOutAt?: unknown } | null | undefined): AttendanceSessionStatus {
  if (record?.checkInAt && !record.checkOutAt) return "OPEN";
  if (record?.checkInAt && record.checkOutAt) return "COMPLETED";
  return "ABSENT";
}

function pad(value: number): string {
  return String(value).padStart(2, "0");
}

const ORG_ZONE_DEFAULT = "Asia/Kolkata";

function clockParts(time: number, timeZone: string): { hour: number; minute: number } {
  const parts = new Intl.DateTimeFormat("en-US", { timeZone, hourCycle: "h23", hour: "2-digit", minute: "2-digit" }).formatToParts(time);
  const value = (type: string) => Number(parts.find((part) => part.type === type)?.value ?? "0");
  return { hour: value("hour") % 24, minute: value("minute") };
}

/**
 * The clock time of an instant on the organisation's clock, in the one format
 * every screen uses ("07:59 AM", as `zonedClockText` writes it); the default
 * zone when none is given or the zone is unknown.
 */
export function formatClockTime(iso: unknown, timeZone?: string): string {
  const text = textOf(iso);
  const time = Date.parse(text);
  if (!text || Number.isNaN(time)) return NO_TIME;
  let wall: { hour: number; minute: number };
  try {
    wall = clockParts(time, timeZone?.trim() || ORG_ZONE_DEFAULT);
  } catch {
    wall = clockParts(time, ORG_ZONE_DEFAULT);
  }
  const hour = wall.hour % 12 === 0 ? 12 : wall.hour % 12;
  return `${pad(hour)}:${pad(wall.minute)} ${wall.hour < 12 ? "AM" : "PM"}`;
}

/** Whole minutes from the start to the end (never negative): "<m>m", "<h>h" or "<h>h <m>m". */
export function formatElapsed(from: unknown, to: Date = new Date()): string {
  const start = Date.parse(textOf(from));
  if (!textOf(from) || Number.isNaN(start)) return NO_TIME;
  const minutes = Math.max(0, Math.floor((to.getTime() - start) / 60_000));
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  if (hours === 0) return `${rest}m`;
  return rest === 0 ? `${hours}h` : `${hours}h ${rest}m`;
}
