// Attendance: the day list, the today board and the month grid (alone, or
// with the board for the hub's one read); marks by hand (one person or
// everyone); badge scans and photo check-ins with their event ids; photos,
// regularity, the export files and the member's own month. Attendance becomes
// pay, so every write checks the member's rights here (a hidden button is not
// a gate): marking others needs `attendance.mark_others` (or, in cashier mode,
// the staff access), a self-scan-only member records only their own badge, a
// photo's time is the server's own, and the 72-hour edit window holds on the
// server too.
import { randomUUID } from "node:crypto";

import { z } from "zod";

import { isOrgManager, roleHasPermission } from "../../../web/lib/access/org-permissions.js";
import { ATTENDANCE_QUERY_TEXTS, attendanceMonthQuery, attendanceRead, monthOfDayKey } from "../../../web/lib/contract/local-routes-contract.js";
import {
  parseClockMinutes,
  readAttendanceDurationRules,
  readAttendanceGeofence,
  readAttendancePhotoGeo,
  readAttendanceShiftRules,
} from "../../../web/lib/staff/attendance-rules.js";
import { attendanceStatus, formatClockTime, formatElapsed } from "../../../web/lib/staff/attendance-time.js";
import { normalizeBadgeCode, SCAN_REFUSALS, STAFF_BARCODE_PREFIX } from "../../../web/lib/staff/staff-scan.js";
import { csvRows } from "../../../web/lib/vocabulary/spreadsheet-cells.js";
import { dateKeyInTimeZone, isIsoDayText, monthDayKeys, shiftDayKey, zonedInstantMs } from "../../../web/lib/vocabulary/zoned-dates.js";
import { ACCESS_TEXTS } from "../access.js";
import type { StubOrganization, StubStaff } from "../fixture.js";
import { ApiFailure, ok, parseBody, type Answer } from "../http.js";
import { scopeOf, type Route, type RouteContext } from "../router.js";
import type { StubState } from "../state.js";
import { tablePdf } from "../text-pdf.js";

export const ATTENDANCE_TEXTS = {
  notRecognized: "STAFF_NOT_RECOGNIZED: Staff not recognized",
  invalidBarcode: "INVALID_BARCODE: Please scan a valid staff attendance barcode.",
  inactive: "STAFF_INACTIVE: Attendance cannot be recorded.",
  otherOrganization: "UNAUTHORIZED_BARCODE: This barcode belongs to another organization.",
  ownOnly: SCAN_REFUSALS.ownOnly,
  noMarking: SCAN_REFUSALS.noMarking,
  notLinked: "Your login is not linked to a staff profile",
  markOthers: "You may only mark your own attendance",
  editWindow: "Within the last 72 hours only",
  futureDay: "Attendance cannot be marked for a future date",
  drift: "Device time differs from the server time by more than 5 minutes",
  photoOff: "Photo attendance is not enabled",
  photoNotAllowed: "Photo attendance is not enabled for you",
  outsideFence: "You are outside the attendance area",
  photoNotFound: "Photo not found",
  photoExpired: "Photo no longer available",
  badImage: "A JPEG photo is required",
  badRange: "Choose a valid date range",
  notFound: "Staff member not found",
} as const;

const T = ATTENDANCE_TEXTS;
const STATUSES = ["PRESENT", "HALF_DAY", "ABSENT", "PAID_LEAVE"] as const;
type Status = (typeof STATUSES)[number];
const STATUS_LETTER: Record<Status, string> = { PRESENT: "P", HALF_DAY: "H", ABSENT: "A", PAID_LEAVE: "L" };
const EDIT_WINDOW_MS = 72 * 3_600_000;
const MAX_DRIFT_MS = 5 * 60_000;
const PHOTO_KEEP_DAYS = 45;
const DAY_MS = 86_400_000;

export interface StubAttendance {
  id: string;
  organizationId: string;
  staffId: string;
  date: string;
  status: Status;
  checkInAt: string | null;
  checkOutAt: string | null;
  overtimeHours: number;
  notes: string | null;
  checkInEventId?: string | null;
  checkOutEventId?: string | null;
  checkInPhotoId?: string | null;
  checkOutPhotoId?: string | null;
  geoVerified?: boolean;
  /** The device's own clock at capture, kept for audit only. */
  clientCapturedAt?: string | null;
  markedBy?: string | null;
}

interface StubPhoto {
  id: string;
  organizationId: string;
  dataUrl: string;
  takenAt: string;
}

interface AttendanceStore {
  records: StubAttendance[];
  photos: Map<string, StubPhoto>;
  /** Scan and photo event ids already answered, with their answer. */
  events: Map<string, Record<string, unknown>>;
}

const stores = new WeakMap<object, AttendanceStore>();

/** The attendance of one stub state (gone with a reset, which replaces the data). */
export function attendanceStore(state: StubState): AttendanceStore {
  let store = stores.get(state.data);
  if (!store) {
    store = { records: [], photos: new Map(), events: new Map() };
    stores.set(state.data, store);
  }
  return store;
}

const seededSchema = z.object({
  id: z.string().min(1),
  organizationId: z.string().min(1).optional(),
  staffId: z.string().min(1),
  date: z.string().refine(isIsoDayText),
  status: z.enum(STATUSES),
  checkInAt: z.string().nullish(),
  checkOutAt: z.string().nullish(),
  overtimeHours: z.number().optional(),
  notes: z.string().nullish(),
  checkInPhotoId: z.string().nullish(),
  checkOutPhotoId: z.string().nullish(),
});

/** Test seeding: records replace those with the same id. */
export function seedAttendance(state: StubState, rows: unknown[], defaultOrganizationId: string): number {
  const store = attendanceStore(state);
  for (const raw of rows) {
    const row = seededSchema.parse(raw);
    const record: StubAttendance = {
      overtimeHours: 0,
      notes: null,
      ...row,
      organizationId: row.organizationId ?? defaultOrganizationId,
      checkInAt: row.checkInAt ?? null,
      checkOutAt: row.checkOutAt ?? null,
    };
    const index = store.records.findIndex((existing) => existing.id === record.id);
    if (index === -1) store.records.push(record);
    else store.records[index] = record;
  }
  return store.records.length;
}

// ---------------------------------------------------------------------------
// Rights

export interface MemberAttendanceRights {
  canViewOwn: boolean;
  canViewOthers: boolean;
  canMark: boolean;
  canMarkOthers: boolean;
  selfScanOnly: boolean;
  linkedStaffId: string | null;
}

function isCashierMode(role: string, businessType: string): boolean {
  if (role === "OWNER" || businessType === "WHOLESALE") return false;
  return businessType === "SHOPKEEPER" || businessType === "SERVICE" || role === "CASHIER";
}

/** The member's attendance rights, read the way the app reads them. */
export function memberAttendanceRights(state: StubState, organization: StubOrganization, role: string, linkedStaffId: string | null): MemberAttendanceRights {
  const linked = linkedStaffId ? (state.data.staff.find((entry) => entry.id === linkedStaffId && entry.organizationId === organization.id) ?? null) : null;
  let rights: Omit<MemberAttendanceRights, "selfScanOnly" | "linkedStaffId">;
  if (isOrgManager(role)) {
    rights = { canViewOwn: true, canViewOthers: true, canMark: true, canMarkOthers: true };
  } else if (isCashierMode(role, organization.businessType)) {
    const access = (linked?.access ?? {}) as Record<string, unknown>;
    rights = {
      canViewOwn: access.canViewOwnAttendance === true,
      canViewOthers: access.canViewAllAttendance === true,
      canMark: access.canMarkAttendance === true || access.canMarkOthersAttendance === true,
      canMarkOthers: access.canMarkOthersAttendance === true,
    };
  } else {
    const has = (key: string) => roleHasPermission(role, key);
    rights = {
      canViewOwn: has("attendance.view_own") || has("attendance.mark") || has("staff.view"),
      canViewOthers: has("attendance.view_all") || has("staff.view"),
      canMark: has("attendance.mark"),
      canMarkOthers: has("attendance.mark_others"),
    };
  }
  return { ...rights, selfScanOnly: !isOrgManager(role) && rights.canMark && !rights.canMarkOthers, linkedStaffId: linked?.id ?? null };
}

function rightsOf(context: RouteContext): MemberAttendanceRights {
  const { organization, membership } = scopeOf(context);
  return memberAttendanceRights(context.state, organization, membership.role, membership.linkedStaffId);
}

function forbidden(message: string = ACCESS_TEXTS.insufficientPermissions): ApiFailure {
  return new ApiFailure(403, "FORBIDDEN", message);
}

// ---------------------------------------------------------------------------
// Reading

function activeStaff(state: StubState, organizationId: string): StubStaff[] {
  return state.data.staff.filter((entry) => entry.organizationId === organizationId && entry.status === "ACTIVE");
}

function staffBrief(staff: StubStaff): Record<string, unknown> {
  return {
    id: staff.id,
    name: staff.name,
    roleTitle: staff.role,
    wagePaise: staff.wagePaise ?? null,
    wagePeriod: staff.wagePeriod ?? "MONTHLY",
    status: staff.status,
  };
}

function recordsOf(state: StubState, organizationId: string): StubAttendance[] {
  return attendanceStore(state).records.filter((record) => record.organizationId === organizationId);
}

function recordOf(state: StubState, organizationId: string, staffId: string, day: string): StubAttendance | null {
  const matches = recordsOf(state, organizationId).filter((record) => record.staffId === staffId && record.date === day);
  return matches.sort((left, right) => (right.checkInAt ?? "").localeCompare(left.checkInAt ?? ""))[0] ?? null;
}

function recordView(record: StubAttendance | null): Record<string, unknown> | null {
  if (!record) return null;
  const { organizationId: _organization, ...rest } = record;
  return structuredClone(rest);
}

function todayOf(state: StubState, organization: StubOrganization): string {
  return dateKeyInTimeZone(state.now(), organization.timezone) as string;
}

function dayParam(context: RouteContext, organization: StubOrganization): string {
  const raw = context.request.query.get("date");
  if (raw === null || raw === "") return todayOf(context.state, organization);
  if (!isIsoDayText(raw)) throw new ApiFailure(400, "VALIDATION_ERROR", "date must be YYYY-MM-DD");
  return raw;
}

/** The people the member may see: everyone active, or only their own profile. */
function visibleStaff(context: RouteContext, rights: MemberAttendanceRights): StubStaff[] {
  const { organization } = scopeOf(context);
  const staff = activeStaff(context.state, organization.id);
  if (rights.canViewOthers) return staff;
  if (rights.canViewOwn && rights.linkedStaffId) return staff.filter((entry) => entry.id === rights.linkedStaffId);
  throw forbidden();
}

function clockLabel(iso: string | null, timeZone: string): string | null {
  return iso ? formatClockTime(iso, timeZone) : null;
}

function durationLabel(from: string | null, to: string | null): string | null {
  return from && to ? formatElapsed(from, new Date(to)) : null;
}

function photoRef(state: StubState, id: string | null | undefined): { id: string; expired: boolean } | null {
  if (!id) return null;
  const photo = attendanceStore(state).photos.get(id);
  if (!photo) return null;
  return { id, expired: state.now() - Date.parse(photo.takenAt) > PHOTO_KEEP_DAYS * DAY_MS };
}

function boardRows(context: RouteContext, staff: readonly StubStaff[], day: string): Record<string, unknown>[] {
  const { organization } = scopeOf(context);
  return staff.map((member) => {
    const record = recordOf(context.state, organization.id, member.id, day);
    return {
      // The member as the day list gives it: the app marks the day from this same answer.
      staff: staffBrief(member),
      attendance: recordView(record),
      sessionStatus: attendanceStatus(record),
      checkInLabel: clockLabel(record?.checkInAt ?? null, organization.timezone),
      checkOutLabel: clockLabel(record?.checkOutAt ?? null, organization.timezone),
      durationLabel: durationLabel(record?.checkInAt ?? null, record?.checkOutAt ?? null),
      checkInPhoto: photoRef(context.state, record?.checkInPhotoId),
      checkOutPhoto: photoRef(context.state, record?.checkOutPhotoId),
    };
  });
}

/** The month grid's answer: each day key of the month and, per member, that day's record or null. */
function monthGrid(context: RouteContext, staff: readonly StubStaff[], year: number, month: number): Record<string, unknown> {
  const { organization } = scopeOf(context);
  const dayKeys = monthDayKeys(year, month);
  const rows = staff.map((member) => ({
    staff: staffBrief(member),
    days: dayKeys.map((date) => ({ date, attendance: recordView(recordOf(context.state, organization.id, member.id, date)) })),
  }));
  return { dayKeys, rows };
}

function monthParams(context: RouteContext): { year: number; month: number } | null {
  const month = attendanceMonthQuery(context.request.query);
  if (month.kind === "invalid") throw new ApiFailure(400, "VALIDATION_ERROR", ATTENDANCE_QUERY_TEXTS.badMonth);
  return month.kind === "month" ? { year: month.year, month: month.month } : null;
}

// ---------------------------------------------------------------------------
// Writing

const markSchema = z.union([
  z.object({
    staffId: z.string().min(1),
    status: z.enum(STATUSES),
    date: z.string().refine(isIsoDayText, "date must be YYYY-MM-DD"),
    overtimeHours: z.number().min(0).max(24).optional(),
    notes: z.string().max(300).nullish(),
  }),
  z.object({
    bulk: z.literal(true),
    status: z.enum(STATUSES),
    date: z.string().refine(isIsoDayText, "date must be YYYY-MM-DD"),
    staffIds: z.array(z.string().min(1)).optional(),
  }),
]);

/** A day may be marked from its start until 72 hours after it began, never ahead. */
function checkEditWindow(state: StubState, organization: StubOrganization, day: string): void {
  if (day > todayOf(state, organization)) throw new ApiFailure(400, "VALIDATION_ERROR", T.futureDay);
  const dayStart = zonedInstantMs(day, 0, organization.timezone);
  const todayStart = zonedInstantMs(todayOf(state, organization), 0, organization.timezone);
  if (todayStart - dayStart >= EDIT_WINDOW_MS) throw new ApiFailure(400, "EDIT_WINDOW_CLOSED", T.editWindow);
}

function upsertMark(state: StubState, organizationId: string, staffId: string, day: string, status: Status, extra: Partial<StubAttendance>, by: string): StubAttendance {
  const existing = recordOf(state, organizationId, staffId, day);
  if (existing) {
    existing.status = status;
    if (extra.overtimeHours !== undefined) existing.overtimeHours = extra.overtimeHours;
    if (extra.notes !== undefined) existing.notes = extra.notes;
    existing.markedBy = by;
    return existing;
  }
  const record: StubAttendance = {
    id: randomUUID(),
    organizationId,
    staffId,
    date: day,
    status,
    checkInAt: null,
    checkOutAt: null,
    overtimeHours: extra.overtimeHours ?? 0,
    notes: extra.notes ?? null,
    markedBy: by,
  };
  attendanceStore(state).records.push(record);
  return record;
}

function findBadge(state: StubState, organizationId: string, barcode: unknown): StubStaff {
  const code = normalizeBadgeCode(barcode);
  if (!code.startsWith(STAFF_BARCODE_PREFIX)) throw new ApiFailure(400, "INVALID_BARCODE", T.invalidBarcode);
  const owners = state.data.staff.filter((entry) => normalizeBadgeCode(entry.attendanceBarcode) === code);
  const staff = owners.find((entry) => entry.organizationId === organizationId);
  if (!staff) {
    if (owners.length > 0) throw new ApiFailure(403, "UNAUTHORIZED_BARCODE", T.otherOrganization);
    throw new ApiFailure(404, "STAFF_NOT_RECOGNIZED", T.notRecognized);
  }
  if (staff.status !== "ACTIVE") throw new ApiFailure(400, "STAFF_INACTIVE", T.inactive);
  return staff;
}

/** Whether the member may record a session for this person; the error when not. */
export function scanRefusal(rights: MemberAttendanceRights, staffId: string): { code: string; message: string } | null {
  if (!rights.canMark) return { code: "FORBIDDEN", message: T.noMarking };
  if (!rights.canMarkOthers && rights.linkedStaffId !== staffId) return { code: "FORBIDDEN", message: T.ownOnly };
  return null;
}

/** The day's status once a session ends, from the duration rules. */
function statusAfterCheckout(organization: StubOrganization, record: StubAttendance): { status: Status; notes: string | null } {
  const rules = readAttendanceDurationRules(organization.settings);
  const minutes = Math.floor((Date.parse(record.checkOutAt ?? "") - Date.parse(record.checkInAt ?? "")) / 60_000);
  if (minutes >= rules.minPresentMinutes) return { status: "PRESENT", notes: record.notes };
  if (minutes >= rules.minHalfDayMinutes) return { status: "HALF_DAY", notes: record.notes };
  if (rules.shortSessionRequiresReview) return { status: record.status, notes: `@pending_review: Short session (${minutes}m)` };
  return { status: "ABSENT", notes: record.notes };
}

/** A late check-in under the shift rules becomes a half day. */
function statusAtCheckin(organization: StubOrganization, day: string, at: number): Status {
  const rules = readAttendanceShiftRules(organization.settings);
  if (!rules.enabled || rules.halfDayAfterMinutes === null) return "PRESENT";
  const start = zonedInstantMs(day, parseClockMinutes(rules.shiftStartTime) ?? 540, organization.timezone);
  return at - start > rules.halfDayAfterMinutes * 60_000 ? "HALF_DAY" : "PRESENT";
}

interface SessionInput {
  staff: StubStaff;
  confirmCheckout: boolean;
  eventId: string | null;
  photoId?: string | null;
  geoVerified?: boolean;
  clientCapturedAt?: string | null;
  by: string;
}

/** Checks the person in, asks to confirm a check-out, or checks out; a repeated event id gets its first answer. */
export function recordSession(state: StubState, organization: StubOrganization, input: SessionInput): Record<string, unknown> {
  const store = attendanceStore(state);
  const eventKey = input.eventId ? `${organization.id}:${input.eventId}` : null;
  const earlier = eventKey ? store.events.get(eventKey) : undefined;
  if (earlier) return structuredClone(earlier);
  const now = state.now();
  const at = new Date(now).toISOString();
  const day = todayOf(state, organization);
  const { staff } = input;
  const open = recordsOf(state, organization.id).find((record) => record.staffId === staff.id && record.date === day && record.checkInAt && !record.checkOutAt);
  let answer: Record<string, unknown>;
  if (open) {
    if (!input.confirmCheckout) {
      // Asking is not recording: the confirmation comes with an event id of its own.
      return { action: "NEEDS_CHECKOUT_CONFIRM", staffId: staff.id, staffName: staff.name, checkInAt: open.checkInAt, checkInLabel: clockLabel(open.checkInAt, organization.timezone) };
    }
    open.checkOutAt = at;
    open.checkOutEventId = input.eventId;
    if (input.photoId) open.checkOutPhotoId = input.photoId;
    const derived = statusAfterCheckout(organization, open);
    open.status = derived.status;
    open.notes = derived.notes;
    answer = {
      action: "CHECKED_OUT",
      staffId: staff.id,
      staffName: staff.name,
      attendanceId: open.id,
      checkInAt: open.checkInAt,
      checkOutAt: at,
      durationLabel: durationLabel(open.checkInAt, at),
      eventId: input.eventId,
    };
  } else {
    const blank = recordsOf(state, organization.id).find((record) => record.staffId === staff.id && record.date === day && !record.checkInAt);
    const record: StubAttendance = blank ?? {
      id: randomUUID(),
      organizationId: organization.id,
      staffId: staff.id,
      date: day,
      status: "PRESENT",
      checkInAt: null,
      checkOutAt: null,
      overtimeHours: 0,
      notes: null,
    };
    record.status = statusAtCheckin(organization, day, now);
    record.checkInAt = at;
    record.checkInEventId = input.eventId;
    record.checkInPhotoId = input.photoId ?? null;
    record.geoVerified = input.geoVerified ?? false;
    record.clientCapturedAt = input.clientCapturedAt ?? null;
    record.markedBy = input.by;
    if (!blank) store.records.push(record);
    answer = { action: "CHECKED_IN", staffId: staff.id, staffName: staff.name, attendanceId: record.id, checkInAt: at, eventId: input.eventId };
  }
  if (eventKey) store.events.set(eventKey, structuredClone(answer));
  return answer;
}

/** An offline scan pushed later: the pushing member's rights are checked again before it is recorded. */
export function applyPushedScan(
  state: StubState,
  organization: StubOrganization,
  member: { role: string; linkedStaffId: string | null; userId: string },
  kind: "attendance.check_in" | "attendance.check_out",
  payload: Record<string, unknown>,
): { code: string; message: string } | null {
  const staffId = typeof payload.staffId === "string" ? payload.staffId : "";
  const staff = state.data.staff.find((entry) => entry.id === staffId && entry.organizationId === organization.id);
  if (!staff) return { code: "STAFF_NOT_RECOGNIZED", message: T.notRecognized };
  const refusal = scanRefusal(memberAttendanceRights(state, organization, member.role, member.linkedStaffId), staff.id);
  if (refusal) return refusal;
  const at = typeof payload.at === "string" && !Number.isNaN(Date.parse(payload.at)) ? payload.at : new Date(state.now()).toISOString();
  const day = dateKeyInTimeZone(at, organization.timezone) as string;
  const eventId = typeof payload.eventId === "string" ? payload.eventId : null;
  const store = attendanceStore(state);
  const sameDay = store.records.filter((record) => record.organizationId === organization.id && record.staffId === staff.id && record.date === day);
  if (kind === "attendance.check_in") {
    if (eventId && sameDay.some((record) => record.checkInEventId === eventId)) return null;
    store.records.push({ id: randomUUID(), organizationId: organization.id, staffId: staff.id, date: day, status: "PRESENT", checkInAt: at, checkOutAt: null, overtimeHours: 0, notes: null, checkInEventId: eventId, markedBy: member.userId });
    return null;
  }
  const open = sameDay.find((record) => record.checkInAt && !record.checkOutAt);
  if (open) {
    open.checkOutAt = at;
    open.checkOutEventId = eventId;
  }
  return null;
}

// ---------------------------------------------------------------------------
// Photo check-in

const photoSchema = z.object({
  imageBase64: z.string().max(600_000).regex(/^data:image\/jpeg;base64,[A-Za-z0-9+/=]+$/, T.badImage),
  captureMethod: z.literal("camera"),
  clientCapturedAt: z.string().refine((value) => !Number.isNaN(Date.parse(value))),
  latitude: z.number().min(-90).max(90),
  longitude: z.number().min(-180).max(180),
  accuracyMeters: z.number().min(0).nullish(),
  confirmCheckout: z.boolean().optional(),
  eventId: z.string().min(1).max(100),
});

function distanceMeters(lat1: number, lng1: number, lat2: number, lng2: number): number {
  const rad = Math.PI / 180;
  const dLat = (lat2 - lat1) * rad;
  const dLng = (lng2 - lng1) * rad;
  const a = Math.sin(dLat / 2) ** 2 + Math.cos(lat1 * rad) * Math.cos(lat2 * rad) * Math.sin(dLng / 2) ** 2;
  return 2 * 6_371_000 * Math.asin(Math.sqrt(a));
}

function photoAvailability(context: RouteContext): { available: boolean; orgEnabled: boolean; staff: StubStaff | null } {
  const { organization } = scopeOf(context);
  const photoGeo = readAttendancePhotoGeo(organization.settings);
  const rights = rightsOf(context);
  const staff = rights.linkedStaffId ? (context.state.data.staff.find((entry) => entry.id === rights.linkedStaffId) ?? null) : null;
  const allowedPerson = photoGeo.scope === "all" || (staff?.access as Record<string, unknown> | null | undefined)?.canUsePhotoGeoAttendance === true;
  return { available: photoGeo.enabled && rights.canMark && staff !== null && staff.status === "ACTIVE" && allowedPerson, orgEnabled: photoGeo.enabled, staff };
}

// ---------------------------------------------------------------------------
// Regularity and export

function paidStatus(status: Status): boolean {
  return status !== "ABSENT";
}

function regularity(state: StubState, organization: StubOrganization, days: number): Record<string, unknown> {
  const today = todayOf(state, organization);
  const from = shiftDayKey(today, -(days - 1));
  const rows = activeStaff(state, organization.id).map((staff) => {
    const records = recordsOf(state, organization.id).filter((record) => record.staffId === staff.id && record.date >= from && record.date <= today);
    const byDay = new Map(records.map((record) => [record.date, record]));
    let streak = 0;
    for (let day = today; day >= from; day = shiftDayKey(day, -1)) {
      const record = byDay.get(day);
      if (!record) {
        if (day === today) continue;
        break;
      }
      if (!paidStatus(record.status)) break;
      streak += 1;
    }
    const presentDays = records.filter((record) => paidStatus(record.status)).length;
    const periodDays = records.length;
    return {
      staffId: staff.id,
      name: staff.name,
      roleTitle: staff.role,
      currentStreak: streak,
      attendanceRate: periodDays === 0 ? 0 : Math.round((presentDays / periodDays) * 100),
      presentDays,
      periodDays,
    };
  });
  const withData = rows.filter((row) => row.periodDays > 0);
  return {
    days,
    mostRegular: [...withData].sort((left, right) => right.currentStreak - left.currentStreak || right.attendanceRate - left.attendanceRate).slice(0, 5),
    leastRegular: [...withData].sort((left, right) => left.attendanceRate - right.attendanceRate || left.currentStreak - right.currentStreak).slice(0, 5),
  };
}

/** A staff report as a CSV or a laid-out PDF table, downloaded under the given name; the `amountColumns` hold figures in both. */
export function reportDownload(
  fileName: string,
  format: "csv" | "pdf",
  table: readonly (readonly (string | number)[])[],
  report: { title: string; amountColumns?: readonly number[] },
): Answer {
  const disposition = { "Content-Disposition": `attachment; filename="${fileName}"` };
  if (format === "csv") {
    const csv = csvRows(table, { newline: "\r\n", amountColumns: report.amountColumns }) + "\r\n";
    return { status: 200, raw: csv, headers: { "Content-Type": "text/csv; charset=utf-8", ...disposition }, remember: false };
  }
  const [header = [], ...rows] = table;
  const pdf = tablePdf({ title: report.title, header: header.map(String), rows, numericColumns: report.amountColumns });
  return { status: 200, raw: pdf, headers: { "Content-Type": "application/pdf", ...disposition }, remember: false };
}

const STATUS_NAME: Record<Status, string> = { PRESENT: "Present", HALF_DAY: "Half day", ABSENT: "Absent", PAID_LEAVE: "Paid leave" };

function exportAnswer(context: RouteContext): Answer {
  const { organization } = scopeOf(context);
  const rights = rightsOf(context);
  const query = context.request.query;
  const from = query.get("from") ?? "";
  const to = query.get("to") ?? "";
  const format = query.get("format") ?? "csv";
  if (!isIsoDayText(from) || !isIsoDayText(to) || from > to || (format !== "csv" && format !== "pdf")) throw new ApiFailure(400, "VALIDATION_ERROR", T.badRange);
  const staffFilter = query.get("staffId");
  if (!rights.canViewOthers && !(rights.canViewOwn && staffFilter && staffFilter === rights.linkedStaffId)) throw forbidden();
  const names = new Map(context.state.data.staff.filter((entry) => entry.organizationId === organization.id).map((entry) => [entry.id, entry]));
  const records = recordsOf(context.state, organization.id)
    .filter((record) => record.date >= from && record.date <= to && (!staffFilter || record.staffId === staffFilter))
    .sort((left, right) => left.date.localeCompare(right.date) || (names.get(left.staffId)?.name ?? "").localeCompare(names.get(right.staffId)?.name ?? ""));
  const header = ["Date", "Staff", "Role", "Status", "Check-in", "Check-out", "Overtime hours", "Notes"];
  const rows = records.map((record) => {
    const staff = names.get(record.staffId);
    return [record.date, staff?.name ?? "", staff?.role ?? "", STATUS_NAME[record.status], clockLabel(record.checkInAt, organization.timezone) ?? "", clockLabel(record.checkOutAt, organization.timezone) ?? "", record.overtimeHours, record.notes ?? ""];
  });
  return reportDownload(`attendance-${from}-to-${to}.${format}`, format, [header, ...rows], { title: `Attendance ${from} to ${to}`, amountColumns: [6] });
}

// ---------------------------------------------------------------------------
// Routes

const scanSchema = z.object({ barcode: z.string().max(200), confirmCheckout: z.boolean().optional(), eventId: z.string().min(1).max(100).optional() });

export const attendanceRoutes: Route[] = [
  {
    method: "GET",
    path: "/api/v1/staff/attendance",
    access: "organization",
    handle: (context) => {
      const { organization } = scopeOf(context);
      const rights = rightsOf(context);
      const staff = visibleStaff(context, rights);
      const read = attendanceRead(context.request.query);
      if (read.kind === "refused") throw new ApiFailure(400, "VALIDATION_ERROR", read.message);
      if (read.kind === "month") return ok(monthGrid(context, staff, read.year, read.month));
      const day = dayParam(context, organization);
      if (read.kind === "day") {
        return ok(staff.map((member) => ({ staff: staffBrief(member), attendance: recordView(recordOf(context.state, organization.id, member.id, day)) })));
      }
      const board = boardRows(context, staff, day);
      if (!read.withMonth) return ok(board);
      // The hub's Attendance tab reads the day and its month in one call.
      const { year, month } = monthOfDayKey(day);
      return ok({ board, month: monthGrid(context, staff, year, month) });
    },
  },
  {
    method: "POST",
    path: "/api/v1/staff/attendance",
    access: "organization",
    handle: (context) => {
      const { organization, membership } = scopeOf(context);
      const rights = rightsOf(context);
      const body = parseBody(markSchema, context.request.body);
      if (!rights.canMark) throw forbidden();
      checkEditWindow(context.state, organization, body.date);
      const active = activeStaff(context.state, organization.id);
      if ("bulk" in body) {
        const wanted = body.staffIds ? new Set(body.staffIds) : null;
        const targets = active.filter((member) => !wanted || wanted.has(member.id));
        if (!rights.canMarkOthers && targets.some((member) => member.id !== rights.linkedStaffId)) throw forbidden(T.markOthers);
        const marked = targets.map((member) => recordView(upsertMark(context.state, organization.id, member.id, body.date, body.status, {}, membership.userId)));
        return ok({ count: marked.length, records: marked });
      }
      const staff = active.find((member) => member.id === body.staffId);
      if (!staff) throw new ApiFailure(404, "NOT_FOUND", T.notFound);
      if (!rights.canMarkOthers && staff.id !== rights.linkedStaffId) throw forbidden(T.markOthers);
      const record = upsertMark(context.state, organization.id, staff.id, body.date, body.status, { overtimeHours: body.overtimeHours, notes: body.notes ?? undefined }, membership.userId);
      return ok(recordView(record));
    },
  },
  {
    method: "POST",
    path: "/api/v1/staff/attendance/scan",
    access: "organization",
    handle: (context) => {
      const { organization, membership } = scopeOf(context);
      const body = parseBody(scanSchema, context.request.body);
      const rights = rightsOf(context);
      if (!rights.canMark) throw forbidden(T.noMarking);
      if (rights.selfScanOnly && !rights.linkedStaffId) throw new ApiFailure(400, "NOT_LINKED", T.notLinked);
      const staff = findBadge(context.state, organization.id, body.barcode);
      const refusal = scanRefusal(rights, staff.id);
      if (refusal) throw forbidden(refusal.message);
      return ok(recordSession(context.state, organization, { staff, confirmCheckout: body.confirmCheckout === true, eventId: body.eventId ?? null, by: membership.userId }));
    },
  },
  {
    method: "GET",
    path: "/api/v1/staff/attendance/photo-geo-status",
    access: "organization",
    handle: (context) => {
      const { available, orgEnabled } = photoAvailability(context);
      return ok({ available, orgEnabled });
    },
  },
  {
    method: "POST",
    path: "/api/v1/staff/attendance/photo-checkin",
    access: "organization",
    handle: (context) => {
      const { organization, membership } = scopeOf(context);
      const body = parseBody(photoSchema, context.request.body);
      const availability = photoAvailability(context);
      if (!availability.orgEnabled) throw forbidden(T.photoOff);
      if (!availability.staff) throw new ApiFailure(400, "NOT_LINKED", T.notLinked);
      if (!availability.available) throw forbidden(T.photoNotAllowed);
      const now = context.state.now();
      // The device clock is only evidence: the record takes the server's time.
      if (Math.abs(Date.parse(body.clientCapturedAt) - now) > MAX_DRIFT_MS) throw new ApiFailure(400, "TIMESTAMP_DRIFT", T.drift);
      const fence = readAttendanceGeofence(organization.settings);
      const inside = fence ? distanceMeters(fence.latitude, fence.longitude, body.latitude, body.longitude) <= fence.radiusMeters : true;
      if (fence?.required && !inside) throw new ApiFailure(400, "OUTSIDE_GEOFENCE", T.outsideFence);
      const store = attendanceStore(context.state);
      const eventKey = `${organization.id}:${body.eventId}`;
      const earlier = store.events.get(eventKey);
      if (earlier) return ok(structuredClone(earlier));
      const photoId = randomUUID();
      const answer = recordSession(context.state, organization, {
        staff: availability.staff,
        confirmCheckout: body.confirmCheckout === true,
        eventId: body.eventId,
        photoId,
        geoVerified: fence !== null && inside,
        clientCapturedAt: body.clientCapturedAt,
        by: membership.userId,
      });
      if (answer.action !== "NEEDS_CHECKOUT_CONFIRM") {
        store.photos.set(photoId, { id: photoId, organizationId: organization.id, dataUrl: body.imageBase64, takenAt: new Date(now).toISOString() });
      }
      return ok(answer);
    },
  },
  {
    method: "GET",
    path: "/api/v1/staff/attendance/photos/:id",
    access: "organization",
    handle: (context) => {
      const { organization } = scopeOf(context);
      if (!rightsOf(context).canViewOthers) throw forbidden();
      const photo = attendanceStore(context.state).photos.get(context.params.id ?? "");
      if (!photo || photo.organizationId !== organization.id) throw new ApiFailure(404, "NOT_FOUND", T.photoNotFound);
      if (context.state.now() - Date.parse(photo.takenAt) > PHOTO_KEEP_DAYS * DAY_MS) throw new ApiFailure(410, "PHOTO_EXPIRED", T.photoExpired);
      return ok({ url: photo.dataUrl });
    },
  },
  {
    method: "GET",
    path: "/api/v1/staff/attendance/regularity",
    access: "organization",
    handle: (context) => {
      const { organization } = scopeOf(context);
      if (!rightsOf(context).canViewOthers) throw forbidden();
      const days = Math.min(366, Math.max(1, Number.parseInt(context.request.query.get("days") ?? "99", 10) || 99));
      return ok(regularity(context.state, organization, days));
    },
  },
  {
    method: "GET",
    path: "/api/v1/staff/attendance/export",
    access: "organization",
    handle: exportAnswer,
  },
  {
    method: "GET",
    path: "/api/v1/staff/me",
    access: "organization",
    handle: (context) => {
      const rights = rightsOf(context);
      const staff = rights.linkedStaffId ? context.state.data.staff.find((entry) => entry.id === rights.linkedStaffId) : undefined;
      if (!staff) throw new ApiFailure(404, "NOT_LINKED", T.notLinked);
      return ok({ id: staff.id, name: staff.name, roleTitle: staff.role, status: staff.status, attendanceBarcode: staff.attendanceBarcode ?? null });
    },
  },
  {
    method: "GET",
    path: "/api/v1/staff/me/attendance",
    access: "organization",
    handle: (context) => {
      const { organization } = scopeOf(context);
      const rights = rightsOf(context);
      if (!rights.linkedStaffId) throw new ApiFailure(404, "NOT_LINKED", T.notLinked);
      const month = monthParams(context);
      const today = todayOf(context.state, organization);
      const year = month?.year ?? Number(today.slice(0, 4));
      const monthNumber = month?.month ?? Number(today.slice(5, 7));
      const staffId = rights.linkedStaffId;
      const days = monthDayKeys(year, monthNumber).map((date) => ({ date, status: recordOf(context.state, organization.id, staffId, date)?.status ?? null }));
      const record = recordOf(context.state, organization.id, staffId, today);
      return ok({
        days,
        today: { date: today, status: record?.status ?? null, checkInAt: record?.checkInAt ?? null, checkOutAt: record?.checkOutAt ?? null, geoVerified: record?.geoVerified ?? false },
      });
    },
  },
];

export { STATUS_LETTER };
