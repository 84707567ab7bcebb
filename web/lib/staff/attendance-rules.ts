// The organisation's attendance rules as the settings store them, read
// defensively: settings written by older clients or by hand may hold texts,
// negatives or nothing at all.

export type UnmarkedDayPolicy = "EXCLUDED" | "PRESENT" | "ABSENT";
export const UNMARKED_DAY_POLICIES: readonly UnmarkedDayPolicy[] = ["EXCLUDED", "PRESENT", "ABSENT"];

export interface AttendanceShiftRules {
  enabled: boolean;
  shiftStartTime: string;
  gracePeriodMinutes: number;
  lateDeductionRupees: number;
  halfDayAfterMinutes: number | null;
}

export const DEFAULT_ATTENDANCE_SHIFT_RULES: Readonly<AttendanceShiftRules> = {
  enabled: false,
  shiftStartTime: "09:00",
  gracePeriodMinutes: 15,
  lateDeductionRupees: 0,
  halfDayAfterMinutes: null,
};

export interface AttendanceDurationRules {
  minPresentMinutes: number;
  minHalfDayMinutes: number;
  shortSessionRequiresReview: boolean;
  earlyLeaveCutoffTime: string | null;
  overtimeAfterMinutes: number | null;
}

export const DEFAULT_ATTENDANCE_DURATION_RULES: Readonly<AttendanceDurationRules> = {
  minPresentMinutes: 480,
  minHalfDayMinutes: 240,
  shortSessionRequiresReview: true,
  earlyLeaveCutoffTime: null,
  overtimeAfterMinutes: null,
};

export interface AttendancePhotoGeo {
  enabled: boolean;
  scope: "all" | "selected";
}

export interface AttendanceGeofence {
  latitude: number;
  longitude: number;
  radiusMeters: number;
  required: boolean;
}

export const DEFAULT_GEOFENCE_RADIUS_METERS = 200;

function recordOf(value: unknown): Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

/** H:MM or HH:MM to minutes after midnight; null for anything else. */
export function parseClockMinutes(value: unknown): number | null {
  if (typeof value !== "string") return null;
  const match = /^(\d{1,2}):(\d{2})$/.exec(value.trim());
  if (!match) return null;
  const hours = Number(match[1]);
  const minutes = Number(match[2]);
  if (hours > 23 || minutes > 59) return null;
  return hours * 60 + minutes;
}

function wholeAtLeastZero(value: unknown): number | null {
  const number = typeof value === "string" && value.trim() !== "" ? Number(value) : value;
  return typeof number === "number" && Number.isFinite(number) && number >= 0 ? Math.floor(number) : null;
}

function optionalWhole(value: unknown): number | null {
  if (value === undefined || value === null || value === "") return null;
  return wholeAtLeastZero(value);
}

export function readUnmarkedDayPolicy(settings: unknown): UnmarkedDayPolicy {
  const stored = recordOf(settings).unmarkedDayPolicy;
  return UNMARKED_DAY_POLICIES.includes(stored as UnmarkedDayPolicy) ? (stored as UnmarkedDayPolicy) : "EXCLUDED";
}

export function readAttendanceShiftRules(settings: unknown): AttendanceShiftRules {
  const stored = recordOf(recordOf(settings).attendanceShiftRules);
  const start = typeof stored.shiftStartTime === "string" ? stored.shiftStartTime.trim() : "";
  return {
    enabled: stored.enabled === true,
    shiftStartTime: parseClockMinutes(start) === null ? DEFAULT_ATTENDANCE_SHIFT_RULES.shiftStartTime : start,
    gracePeriodMinutes: wholeAtLeastZero(stored.gracePeriodMinutes) ?? DEFAULT_ATTENDANCE_SHIFT_RULES.gracePeriodMinutes,
    lateDeductionRupees: wholeAtLeastZero(stored.lateDeductionRupees) ?? DEFAULT_ATTENDANCE_SHIFT_RULES.lateDeductionRupees,
    halfDayAfterMinutes: optionalWhole(stored.halfDayAfterMinutes),
  };
}

export function readAttendanceDurationRules(settings: unknown): AttendanceDurationRules {
  const stored = recordOf(recordOf(settings).attendanceDurationRules);
  const cutoff = typeof stored.earlyLeaveCutoffTime === "string" ? stored.earlyLeaveCutoffTime.trim() : "";
  return {
    minPresentMinutes: wholeAtLeastZero(stored.minPresentMinutes) ?? DEFAULT_ATTENDANCE_DURATION_RULES.minPresentMinutes,
    minHalfDayMinutes: wholeAtLeastZero(stored.minHalfDayMinutes) ?? DEFAULT_ATTENDANCE_DURATION_RULES.minHalfDayMinutes,
    shortSessionRequiresReview: stored.shortSessionRequiresReview !== false,
    earlyLeaveCutoffTime: parseClockMinutes(cutoff) === null ? null : cutoff,
    overtimeAfterMinutes: optionalWhole(stored.overtimeAfterMinutes),
  };
}

export function readAttendancePhotoGeo(settings: unknown): AttendancePhotoGeo {
  const stored = recordOf(recordOf(settings).attendancePhotoGeo);
  return { enabled: stored.enabled === true, scope: stored.scope === "selected" ? "selected" : "all" };
}

/** The stored fence, or null: a fence needs both coordinates as finite numbers. */
export function readAttendanceGeofence(settings: unknown): AttendanceGeofence | null {
  const stored = recordOf(recordOf(settings).attendanceGeofence);
  const { latitude, longitude, radiusMeters } = stored;
  if (typeof latitude !== "number" || !Number.isFinite(latitude)) return null;
  if (typeof longitude !== "number" || !Number.isFinite(longitude)) return null;
  const radius = typeof radiusMeters === "number" && Number.isFinite(radiusMeters) && radiusMeters !== 0 ? radiusMeters : DEFAULT_GEOFENCE_RADIUS_METERS;
  return { latitude, longitude, radiusMeters: radius, required: stored.required === true };
}

/** Hours typed in a rule card to whole minutes, at most one day; null for blank or unreadable. */
export function minutesFromHours(text: string): number | null {
  if (text.trim() === "") return null;
  const hours = Number(text);
  if (!Number.isFinite(hours) || hours < 0) return null;
  return Math.min(1440, Math.round(hours * 60));
}

/** Whole minutes from 0 typed in a rule card: negatives and non-numbers become 0. */
export function wholeMinutesFromText(text: string, max = Number.POSITIVE_INFINITY): number {
  const value = Math.floor(Number(text));
  return Number.isFinite(value) && value > 0 ? Math.min(max, value) : 0;
}
