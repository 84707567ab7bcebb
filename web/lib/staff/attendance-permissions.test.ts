import { describe, expect, it } from "vitest";

import { STAFF_ACCESS_FLAGS, defaultStaffAccess, type StaffAccess } from "@/lib/access/staff-access";

import { attendancePermissions, withinEditWindow } from "./attendance-permissions";

function access(flags: Partial<StaffAccess>): StaffAccess {
  const none = Object.fromEntries(STAFF_ACCESS_FLAGS.map((flag) => [flag, false]));
  return { ...defaultStaffAccess(), ...none, ...flags };
}

const NONE = access({});
const rights = (p: ReturnType<typeof attendancePermissions>) =>
  [p.canViewOwn, p.canViewOthers, p.canMark, p.canMarkOthers, p.canEdit, p.canEditOthers, p.selfScanOnly].map(Number).join("");

describe("attendancePermissions", () => {
  // Order: view own, view others, mark, mark others, edit, edit others, self-scan only.
  it.each([
    ["OWNER", "SHOPKEEPER", NONE, "1111110"],
    ["PARTNER", "WHOLESALE", NONE, "1100000"],
    [null, "SHOPKEEPER", access({ canMarkAttendance: true }), "0000000"],
    // Roles outside cashier mode go by their permissions, never by the staff access.
    ["ACCOUNTANT", "WHOLESALE", NONE, "1111110"],
    ["VIEWER", "WHOLESALE", access({ canMarkAttendance: true }), "1100000"],
    ["CASHIER", "SHOPKEEPER", access({ canViewOwnAttendance: true, canMarkAttendance: true }), "1010001"],
    ["CASHIER", "SHOPKEEPER", access({ canMarkAttendance: true, canMarkOthersAttendance: true, canViewAllAttendance: true }), "0111000"],
    ["CASHIER", "SHOPKEEPER", access({ canEditAttendance: true, canEditOthersAttendance: true }), "0000110"],
  ])("%s in %s", (role, businessType, staffAccess, expected) => {
    expect(rights(attendancePermissions({ role, businessType, linkedStaffAccess: staffAccess, linkedStaffId: "s1" }))).toBe(expected);
  });

  it("carries the linked profile and the 72-hour window", () => {
    const p = attendancePermissions({ role: "CASHIER", businessType: "RETAIL", linkedStaffAccess: access({ canMarkAttendance: true }), linkedStaffId: "s-9" });
    expect(p).toMatchObject({ linkedStaffId: "s-9", editWindowHours: 72, selfScanOnly: true });
  });
});

describe("withinEditWindow", () => {
  it.each([
    ["2026-03-10", "2026-03-10", true],
    ["2026-03-08", "2026-03-10", true],
    ["2026-03-07", "2026-03-10", false],
    ["2026-03-11", "2026-03-10", false],
  ])("%s on %s → %s", (day, today, expected) => expect(withinEditWindow(day, today)).toBe(expected));
});
