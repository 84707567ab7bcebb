import { describe, expect, it } from "vitest";

import { readAttendanceDurationRules, readAttendanceGeofence, readAttendanceShiftRules, parseClockMinutes, minutesFromHours } from "@/lib/staff/attendance-rules";

import { UNMARKED_POLICY_LABELS } from "./organization-settings";
import { noPunchRuleHint, refreshedStaffSettings, type StaffSettingsCards } from "./staff-settings";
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

describe("the unmarked-day rule's wording", () => {
  it.each([
    ["EXCLUDED", "Unmarked days: Working (full month for monthly salary)"],
    ["PRESENT", "Unmarked days: Present"],
    ["ABSENT", "Unmarked days: Absent"],
  ] as const)("the attendance page says %s in the business profile's words", (policy, hint) => {
    expect(noPunchRuleHint(policy)).toBe(hint);
    expect(hint.endsWith(UNMARKED_POLICY_LABELS[policy])).toBe(true);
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

describe("the staff settings cards after the organisation is read again", () => {
  const cards = (attendance: boolean, policy: StaffSettingsCards["rules"]["unmarkedDayPolicy"], lateAfter = 10): StaffSettingsCards => ({
    workspace: { attendance, payroll: true },
    rules: {
      unmarkedDayPolicy: policy,
      attendanceShiftRules: { ...readAttendanceShiftRules(null), gracePeriodMinutes: lateAfter },
      attendanceDurationRules: readAttendanceDurationRules(null),
    },
  });
  const before = cards(true, "EXCLUDED");
  it.each([
    // [case, shown now, read after the save, expected]
    ["the workspace saved while rules are being edited keeps the rule edits", { workspace: cards(false, "EXCLUDED").workspace, rules: cards(true, "ABSENT", 25).rules }, cards(false, "EXCLUDED"), { workspace: cards(false, "EXCLUDED").workspace, rules: cards(true, "ABSENT", 25).rules }],
    ["the rules saved while the workspace is being edited keep the switch", { workspace: cards(false, "EXCLUDED").workspace, rules: cards(true, "PRESENT").rules }, cards(true, "PRESENT"), { workspace: cards(false, "EXCLUDED").workspace, rules: cards(true, "PRESENT").rules }],
    ["untouched cards take what another device saved", before, cards(false, "ABSENT", 5), cards(false, "ABSENT", 5)],
  ])("%s", (_name, shown, read, expected) => {
    expect(refreshedStaffSettings(shown, before, read)).toEqual(expected);
  });

  it("takes everything on the first read", () => {
    expect(refreshedStaffSettings(cards(true, "EXCLUDED"), null, cards(false, "ABSENT"))).toEqual(cards(false, "ABSENT"));
  });
});
