// The attendance screens' rules and texts: the hub's Attendance tab (rows,
// optimistic marks, month grid, regularity), the today board, the pages
// /staff/today and /staff/me, and the report's file name. Pure, so the
// components only wire them to calls.
import { recordOf } from "@/lib/money/loose-numbers";
import { formatPaise } from "@/lib/money/money";
import { isIsoDayText, shiftDayKey } from "@/lib/vocabulary/zoned-dates";

import { formatClockTime } from "./attendance-time";

export type AttendanceMarkStatus = "PRESENT" | "HALF_DAY" | "ABSENT" | "PAID_LEAVE";
export const ATTENDANCE_MARK_STATUSES: readonly AttendanceMarkStatus[] = ["PRESENT", "HALF_DAY", "ABSENT", "PAID_LEAVE"];

export const ATTENDANCE_STATUS_META: Readonly<Record<AttendanceMarkStatus, { label: string; letter: string; button: string }>> = {
  PRESENT: { label: "Present", letter: "P", button: "Present" },
  HALF_DAY: { label: "Half day", letter: "H", button: "Half" },
  ABSENT: { label: "Absent", letter: "A", button: "Absent" },
  PAID_LEAVE: { label: "Paid leave", letter: "L", button: "Leave" },
};
export const UNMARKED_LETTER = "·";

export const ATTENDANCE_TAB_TEXTS = {
  scanOthers: "Scan Staff",
  scanSelf: "My scan",
  date: "Date",
  markTitle: "Mark attendance",
  downloadReport: "Download report",
  preparing: "Preparing…",
  csv: "CSV",
  pdf: "PDF",
  markAll: "Mark all present",
  markAllFailed: "Could not mark all present",
  markFailed: "Could not mark attendance",
  editWindow: "Within the last 72 hours only",
  noStaff: "No active staff",
  noStaffHint: "Add team members from the People tab to start marking attendance.",
  salaryNotSet: "Salary not set",
  gridTitle: (month: string) => `Monthly grid — ${month}`,
  legend: ["P Present", "H Half day", "A Absent", "L Paid leave", "· Unmarked"] as const,
  blankDays: "Blank days follow the unmarked-day rule (Present / Absent / Ignore) in Settings → Attendance rules.",
  gridEmpty: "No active staff to show",
  staffColumn: "Staff",
  mostRegular: "Most regular staff",
  mostRegularHint: (days: number) => `Last ${days} days · sorted by streak`,
  streakHint: "Streak = consecutive present / half / leave days without absent",
  leastRegular: "Least regular staff",
  leastRegularHint: "Lowest attendance rate in the same period",
  rateHint: "Rate = paid days (present, half, leave) ÷ eligible days",
  streak: "Streak",
  rate: "Rate",
  noRegularity: "No attendance data yet",
  reportDownloaded: "Report downloaded",
  reportReady: "Report ready",
  reportShare: "Choose where to save or share the attendance report.",
  downloadFailed: "Download failed",
  loading: "Loading attendance...",
} as const;

export const TODAY_BOARD_TEXTS = {
  today: "Today’s attendance",
  forDate: (date: string) => `Attendance for ${date}`,
  counts: (present: number, notIn: number) => `${present} present · ${notIn} not in`,
  purgeNote: "Check-in photos are purged after 45 days.",
  purgedTitle: "Photos no longer available",
  purgedText: "Attendance photos are kept for 45 days.",
  present: (count: number) => `Present (${count})`,
  notPresent: (count: number) => `Not present (${count})`,
  checkedIn: "Checked In",
  checkedOut: "Checked Out",
  viewPhoto: "View check-in photo",
  checkInPhoto: "Check-in photo",
  checkOutPhoto: "Check-out photo",
  nobodyIn: "No one has checked in yet.",
  noCheckIn: "No check-in today",
  notIn: "Not in",
  everyoneIn: "Everyone is in today.",
  noStaff: "No active staff",
  loadingToday: "Loading today's attendance...",
  loading: "Loading attendance...",
} as const;

export const STAFF_PAGES_TEXTS = {
  todayTitle: "Today’s staff",
  dateTitle: (date: string) => `Staff on ${date}`,
  todaySubtitle: "Who is present and who has not checked in yet",
  scanSelf: "My scan",
  scanOthers: "Scan staff",
  staffHub: "Staff hub",
  openingToday: "Opening today's attendance...",
  checkingAccess: "Checking access...",
  scanSelfTitle: "My attendance scanner",
  scanSelfText: "Scan your own attendance barcode to check in or check out. You cannot record attendance for other employees.",
  scanTitle: "Scan staff barcode",
  scanText: "Scan a staff attendance barcode to check in or check out. First scan checks in automatically; second scan asks to check out.",
  scanMine: "Scan my barcode",
  openScanner: "Open scanner",
  photoOff: "Enable Photo + GPS under Settings → Organization to use camera check-in.",
  history: "View my attendance history",
  meTitle: "My Attendance",
  notLinked: "Your login is not linked to a staff profile yet. Ask the shop owner to link your account under Staff → People.",
  backToProfile: "Back to profile",
  loadingProfile: "Loading your profile...",
  scanMyAttendance: "Scan my attendance",
  scanAttendance: "Scan attendance",
  prev: "Prev",
  next: "Next",
  counters: ["Present", "Half day", "Absent", "Paid leave", "Unmarked"] as const,
  loading: "Loading attendance...",
} as const;

export function isMarkStatus(value: unknown): value is AttendanceMarkStatus {
  return typeof value === "string" && (ATTENDANCE_MARK_STATUSES as readonly string[]).includes(value);
}

export function statusLetter(status: unknown): string {
  return isMarkStatus(status) ? ATTENDANCE_STATUS_META[status].letter : UNMARKED_LETTER;
}

const REVIEW_PREFIX = "@pending_review: ";

/** A record's note as shown: the review marker reads "Review: ". */
export function attendanceNote(notes: unknown): string | null {
  if (typeof notes !== "string" || notes.trim() === "") return null;
  return notes.startsWith(REVIEW_PREFIX) ? `Review: ${notes.slice(REVIEW_PREFIX.length)}` : notes;
}

export interface DayRowStaff {
  id: string;
  name: string;
  roleTitle: string | null;
  wagePaise: number | null;
  wagePeriod: string | null;
}

export interface DayRowRecord {
  id?: string;
  status: AttendanceMarkStatus | null;
  checkInAt: string | null;
  checkOutAt: string | null;
  notes: string | null;
}

export interface DayRow {
  staff: DayRowStaff;
  attendance: DayRowRecord | null;
}

function textOf(value: unknown): string {
  return typeof value === "string" ? value : "";
}

function numberOrNull(value: unknown): number | null {
  const number = typeof value === "string" && value.trim() !== "" ? Number(value) : value;
  return typeof number === "number" && Number.isFinite(number) ? number : null;
}

/** The day list as the server (or the offline answer) sends it; rows without a member are dropped. */
export function readDayRows(value: unknown): DayRow[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((entry): DayRow[] => {
    const row = typeof entry === "object" && entry !== null ? (entry as Record<string, unknown>) : {};
    const staff = typeof row.staff === "object" && row.staff !== null ? (row.staff as Record<string, unknown>) : null;
    if (!staff || textOf(staff.id) === "") return [];
    const record = typeof row.attendance === "object" && row.attendance !== null ? (row.attendance as Record<string, unknown>) : null;
    return [
      {
        staff: {
          id: textOf(staff.id),
          name: textOf(staff.name),
          roleTitle: textOf(staff.roleTitle) || null,
          wagePaise: numberOrNull(staff.wagePaise),
          wagePeriod: textOf(staff.wagePeriod) || null,
        },
        attendance: record
          ? {
              id: textOf(record.id) || undefined,
              status: isMarkStatus(record.status) ? record.status : null,
              checkInAt: textOf(record.checkInAt) || null,
              checkOutAt: textOf(record.checkOutAt) || null,
              notes: textOf(record.notes) || null,
            }
          : null,
      },
    ];
  });
}

/** "<role>[ · In hh:mm][ · Out hh:mm]" and the wage: " · ₹<wage>/day", "/mo" or " · Salary not set". */
export function dayRowSubtitle(row: DayRow, timeZone?: string): string {
  const parts = [row.staff.roleTitle ?? ""];
  if (row.attendance?.checkInAt) parts.push(`In ${formatClockTime(row.attendance.checkInAt, timeZone)}`);
  if (row.attendance?.checkOutAt) parts.push(`Out ${formatClockTime(row.attendance.checkOutAt, timeZone)}`);
  const wage = row.staff.wagePaise;
  parts.push(wage === null ? ATTENDANCE_TAB_TEXTS.salaryNotSet : `${formatPaise(wage)}${row.staff.wagePeriod === "DAILY" ? "/day" : "/mo"}`);
  return parts.filter((part) => part !== "").join(" · ");
}

// ---------------------------------------------------------------------------
// Optimistic marks

/** The statuses shown ahead of the server, per member, each with the press that set it. */
export type PendingMarks = Readonly<Record<string, { status: AttendanceMarkStatus; press: number }>>;

export function withPendingMark(pending: PendingMarks, staffId: string, status: AttendanceMarkStatus, press: number): PendingMarks {
  return { ...pending, [staffId]: { status, press } };
}

/** Drops a press's own mark; a later press on the same row stays. */
export function withoutPendingMark(pending: PendingMarks, staffId: string, press: number): PendingMarks {
  if (pending[staffId]?.press !== press) return pending;
  const { [staffId]: _dropped, ...rest } = pending;
  return rest;
}

export function shownStatus(row: DayRow, pending: PendingMarks): AttendanceMarkStatus | null {
  return pending[row.staff.id]?.status ?? row.attendance?.status ?? null;
}

export interface MarkRights {
  canMark: boolean;
  canMarkOthers: boolean;
  linkedStaffId: string | null;
  /** The chosen day is inside the edit window. */
  withinWindow: boolean;
}

export function markButtonsDisabled(rights: MarkRights, staffId: string, sending: boolean): boolean {
  if (!rights.canMark || !rights.withinWindow || sending) return true;
  return !rights.canMarkOthers && staffId !== rights.linkedStaffId;
}

// ---------------------------------------------------------------------------
// Dates

/** The date a page shows: the query's "YYYY-MM-DD" when not after today, else today. */
export function resolveShownDate(raw: string | null | undefined, today: string): string {
  return isIsoDayText(raw) && raw <= today ? raw : today;
}

/** More than 45 calendar days before today: check-in photos are gone. */
export function photosPurged(date: string, today: string): boolean {
  return date < shiftDayKey(today, -45);
}

const MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"];

export function monthTitle(year: number, month: number): string {
  return `${MONTHS[month - 1] ?? ""} ${year}`;
}

export function shiftMonth(year: number, month: number, delta: number): { year: number; month: number } {
  const index = year * 12 + (month - 1) + delta;
  return { year: Math.floor(index / 12), month: (index % 12) + 1 };
}

export function monthOf(date: string): { year: number; month: number } {
  return { year: Number(date.slice(0, 4)), month: Number(date.slice(5, 7)) };
}

export function reportFileName(from: string, to: string, format: "csv" | "pdf"): string {
  return `attendance-${from}-to-${to}.${format}`;
}

export function reportPath(from: string, to: string, format: "csv" | "pdf", staffId?: string): string {
  const query = new URLSearchParams({ from, to, format });
  if (staffId) query.set("staffId", staffId);
  return `/api/v1/staff/attendance/export?${query.toString()}`;
}

// ---------------------------------------------------------------------------
// Month grid and my month

export interface MonthGrid {
  dayKeys: string[];
  rows: Array<{ staff: { id: string; name: string }; letters: string[] }>;
}

/**
 * The day's rows of an attendance read: the board answer itself, or its
 * `board` when the read carries the month too.
 */
export function attendanceDayPart(value: unknown): unknown {
  return recordOf(value)?.board ?? value;
}

/** The month of a read that carries one (the board with its month), else the month answer itself. */
export function attendanceMonthPart(value: unknown): unknown {
  const record = recordOf(value);
  return record && "board" in record ? record.month : value;
}

export function readMonthGrid(value: unknown): MonthGrid {
  const record = typeof value === "object" && value !== null ? (value as Record<string, unknown>) : {};
  const dayKeys = Array.isArray(record.dayKeys) ? record.dayKeys.filter((key): key is string => typeof key === "string") : [];
  const rows = Array.isArray(record.rows) ? record.rows : [];
  return {
    dayKeys,
    rows: rows.flatMap((entry) => {
      const row = typeof entry === "object" && entry !== null ? (entry as Record<string, unknown>) : {};
      const staff = typeof row.staff === "object" && row.staff !== null ? (row.staff as Record<string, unknown>) : null;
      if (!staff) return [];
      const days = Array.isArray(row.days) ? (row.days as Array<Record<string, unknown>>) : [];
      const byDate = new Map(days.map((day) => [textOf(day?.date), (day?.attendance as Record<string, unknown> | null)?.status]));
      return [{ staff: { id: textOf(staff.id), name: textOf(staff.name) }, letters: dayKeys.map((key) => statusLetter(byDate.get(key))) }];
    }),
  };
}

/** Whether a grid already shows the month of the date (a grid without days shows none). */
export function sameMonthGrid(grid: MonthGrid, date: string): boolean {
  const first = grid.dayKeys[0];
  return first !== undefined && first.slice(0, 7) === date.slice(0, 7);
}

export interface MyMonthCounts {
  present: number;
  halfDay: number;
  absent: number;
  paidLeave: number;
  unmarked: number;
}

export function myMonthCounts(days: ReadonlyArray<{ status: unknown }>): MyMonthCounts {
  const counts: MyMonthCounts = { present: 0, halfDay: 0, absent: 0, paidLeave: 0, unmarked: 0 };
  for (const day of days) {
    if (day.status === "PRESENT") counts.present += 1;
    else if (day.status === "HALF_DAY") counts.halfDay += 1;
    else if (day.status === "ABSENT") counts.absent += 1;
    else if (day.status === "PAID_LEAVE") counts.paidLeave += 1;
    else counts.unmarked += 1;
  }
  return counts;
}

// ---------------------------------------------------------------------------
// Today board

export interface BoardRow {
  staff: { id: string; name: string; roleTitle: string | null };
  sessionStatus: "OPEN" | "COMPLETED" | "ABSENT";
  checkInLabel: string | null;
  checkOutLabel: string | null;
  durationLabel: string | null;
  checkInPhoto: { id: string; expired: boolean } | null;
  checkOutPhoto: { id: string; expired: boolean } | null;
}

function photoOf(value: unknown): { id: string; expired: boolean } | null {
  const record = typeof value === "object" && value !== null ? (value as Record<string, unknown>) : null;
  return record && textOf(record.id) !== "" ? { id: textOf(record.id), expired: record.expired === true } : null;
}

export function readBoardRows(value: unknown): BoardRow[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((entry): BoardRow[] => {
    const row = typeof entry === "object" && entry !== null ? (entry as Record<string, unknown>) : {};
    const staff = typeof row.staff === "object" && row.staff !== null ? (row.staff as Record<string, unknown>) : null;
    if (!staff) return [];
    const status = row.sessionStatus === "OPEN" || row.sessionStatus === "COMPLETED" ? row.sessionStatus : "ABSENT";
    return [
      {
        staff: { id: textOf(staff.id), name: textOf(staff.name), roleTitle: textOf(staff.roleTitle) || null },
        sessionStatus: status,
        checkInLabel: textOf(row.checkInLabel) || null,
        checkOutLabel: textOf(row.checkOutLabel) || null,
        durationLabel: textOf(row.durationLabel) || null,
        checkInPhoto: photoOf(row.checkInPhoto),
        checkOutPhoto: photoOf(row.checkOutPhoto),
      },
    ];
  });
}

export function splitBoard(rows: readonly BoardRow[]): { present: BoardRow[]; notPresent: BoardRow[] } {
  return {
    present: rows.filter((row) => row.sessionStatus !== "ABSENT"),
    notPresent: rows.filter((row) => row.sessionStatus === "ABSENT"),
  };
}

/** "<in> → <out>[ · <duration>]" for a finished session. */
export function completedLine(row: BoardRow): string {
  const base = `${row.checkInLabel ?? "—"} → ${row.checkOutLabel ?? "—"}`;
  return row.durationLabel && row.durationLabel !== "—" ? `${base} · ${row.durationLabel}` : base;
}
