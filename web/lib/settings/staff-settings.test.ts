import { describe, expect, it } from "vitest";

import { readAttendanceDurationRules, readAttendanceGeofence, readAttendanceShiftRules, parseClockMinutes, minutesFromHours } from "@/lib/staff/attendance-rules";

import { staffWorkspaceFlags } from "./staff-workspace";

describe("staff workspace switches", () => {
  it.each([
    [undefined, { attendance: true, payroll: true }],
    [{ staffWorkspace: { payroll: false } }, { attendance: true, payroll: false }],
    [{ staffWorkspace: { attendance: "no", payroll: 0 } }, { attendance: true, payroll: true }],
  ])("reads %j", (settings, flags) => {
    expect(staffWorkspaceFlags(settings)).toEqual(flags);
  });
});

describe("attendance rule readers", () => {
  it.each([
    ["9:05", 545],
    ["23:59", 1439],
    ["24:00", null],
    ["9:5", null],
    ["09:60", null],
  ])("reads the clock %s", (text, minutes) => {
    expect(parseClockMinutes(text)).toBe(minutes);
  });

  it("falls back to defaults for unreadable stored rules", () => {
    expect(readAttendanceShiftRules({ attendanceShiftRules: { enabled: "yes", shiftStartTime: "25:00", gracePeriodMinutes: -3, lateDeductionRupees: 12.7, halfDayAfterMinutes: "" } })).toEqual({
      enabled: false,
      shiftStartTime: "09:00",
      gracePeriodMinutes: 15,
      lateDeductionRupees: 12,
      halfDayAfterMinutes: null,
    });
    expect(readAttendanceDurationRules({ attendanceDurationRules: { minPresentMinutes: "x", shortSessionRequiresReview: false, earlyLeaveCutoffTime: " 17:30 ", overtimeAfterMinutes: -1 } })).toEqual({
      minPresentMinutes: 480,
      minHalfDayMinutes: 240,
      shortSessionRequiresReview: false,
      earlyLeaveCutoffTime: "17:30",
      overtimeAfterMinutes: null,
    });
  });

  it("keeps no geofence without both coordinates, and a 200 m radius for a zero one", () => {
    expect(readAttendanceGeofence({ attendanceGeofence: { latitude: 12 } })).toBeNull();
    expect(readAttendanceGeofence({ attendanceGeofence: { latitude: 12, longitude: 77, radiusMeters: 0 } })).toEqual({ latitude: 12, longitude: 77, radiusMeters: 200, required: false });
  });

  it("turns hours into minutes capped at a day", () => {
    expect(minutesFromHours("7.5")).toBe(450);
    expect(minutesFromHours("30")).toBe(1440);
    expect(minutesFromHours("")).toBeNull();
  });
});
