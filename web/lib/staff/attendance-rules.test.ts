import { describe, expect, it } from "vitest";

import {
  parseClockMinutes,
  readAttendanceDurationRules,
  readAttendanceGeofence,
  readAttendancePhotoGeo,
  readAttendanceShiftRules,
} from "./attendance-rules";

describe("parseClockMinutes", () => {
  it.each([
    ["9:05", 545],
    ["09:00", 540],
    ["23:59", 1439],
    [" 7:30 ", 450],
    ["24:00", null],
    ["9:5", null],
    ["12:60", null],
    ["123:00", null],
    ["", null],
    [9, null],
  ])("%j → %j", (text, minutes) => expect(parseClockMinutes(text)).toBe(minutes));
});

describe("readAttendanceShiftRules", () => {
  it.each([
    [{}, { enabled: false, shiftStartTime: "09:00", gracePeriodMinutes: 15, lateDeductionRupees: 0, halfDayAfterMinutes: null }],
    [{ enabled: "true", shiftStartTime: "9:5" }, { enabled: false, shiftStartTime: "09:00" }],
    [{ enabled: true, shiftStartTime: " 23:59 " }, { enabled: true, shiftStartTime: "23:59" }],
    [{ shiftStartTime: "24:00" }, { shiftStartTime: "09:00" }],
    [{ gracePeriodMinutes: -10, lateDeductionRupees: 50.9 }, { gracePeriodMinutes: 15, lateDeductionRupees: 50 }],
    [{ gracePeriodMinutes: 7.9, lateDeductionRupees: Number.NaN }, { gracePeriodMinutes: 7, lateDeductionRupees: 0 }],
    [{ halfDayAfterMinutes: "" }, { halfDayAfterMinutes: null }],
    [{ halfDayAfterMinutes: 90.5 }, { halfDayAfterMinutes: 90 }],
    [{ halfDayAfterMinutes: -1 }, { halfDayAfterMinutes: null }],
  ])("%j", (stored, expected) => {
    expect(readAttendanceShiftRules({ attendanceShiftRules: stored })).toMatchObject(expected);
  });
});

describe("readAttendanceDurationRules", () => {
  it.each([
    [undefined, { minPresentMinutes: 480, minHalfDayMinutes: 240, shortSessionRequiresReview: true, earlyLeaveCutoffTime: null, overtimeAfterMinutes: null }],
    [{ minPresentMinutes: 420.7, minHalfDayMinutes: -5 }, { minPresentMinutes: 420, minHalfDayMinutes: 240 }],
    [{ shortSessionRequiresReview: false }, { shortSessionRequiresReview: false }],
    [{ shortSessionRequiresReview: "no" }, { shortSessionRequiresReview: true }],
    [{ earlyLeaveCutoffTime: " 17:30 " }, { earlyLeaveCutoffTime: "17:30" }],
    [{ earlyLeaveCutoffTime: "5 pm" }, { earlyLeaveCutoffTime: null }],
    [{ overtimeAfterMinutes: -30 }, { overtimeAfterMinutes: null }],
    [{ overtimeAfterMinutes: 540.4 }, { overtimeAfterMinutes: 540 }],
  ])("%j", (stored, expected) => {
    expect(readAttendanceDurationRules({ attendanceDurationRules: stored })).toMatchObject(expected);
  });
});

describe("photo and geofence settings", () => {
  it.each([
    [{ enabled: true, scope: "selected" }, { enabled: true, scope: "selected" }],
    [{ enabled: "yes", scope: "others" }, { enabled: false, scope: "all" }],
    [undefined, { enabled: false, scope: "all" }],
  ])("photo %j", (stored, expected) => expect(readAttendancePhotoGeo({ attendancePhotoGeo: stored })).toEqual(expected));

  it.each([
    [{ latitude: 12.97, longitude: 77.59, radiusMeters: 150, required: true }, { latitude: 12.97, longitude: 77.59, radiusMeters: 150, required: true }],
    [{ latitude: 12.97, longitude: 77.59 }, { latitude: 12.97, longitude: 77.59, radiusMeters: 200, required: false }],
    [{ latitude: 12.97, longitude: 77.59, radiusMeters: 0, required: "true" }, { latitude: 12.97, longitude: 77.59, radiusMeters: 200, required: false }],
    [{ latitude: "12.97", longitude: 77.59 }, null],
    [{ latitude: 12.97, longitude: Number.POSITIVE_INFINITY }, null],
    [undefined, null],
  ])("geofence %j", (stored, expected) => expect(readAttendanceGeofence({ attendanceGeofence: stored })).toEqual(expected));
});
