// Clock and duration texts of attendance sessions, and the session state of a
// record. Imports only the import-free zoned dates (by relative path), so the
// offline layer and the stub server can use the same texts the pages show.
import { zonedClockText } from "../vocabulary/zoned-dates.js";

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

/** The clock time of an instant on the organisation's clock ("07:59 AM"); the default zone when none is given. */
export function formatClockTime(iso: unknown, timeZone?: string): string {
  const text = textOf(iso);
  if (!text || Number.isNaN(Date.parse(text))) return NO_TIME;
  return zonedClockText(text, timeZone);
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
