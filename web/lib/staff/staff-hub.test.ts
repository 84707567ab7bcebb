import { describe, expect, it } from "vitest";

import { defaultStaffAccess, selfAttendanceAccess } from "@/lib/access/staff-access";
import { activeStaffHubTab, attendanceViewRights, staffHubHeading, staffHubRedirect, staffHubTabs } from "./staff-hub";

describe("the hub's tabs follow the staff workspace switches", () => {
  it.each([
    [{ attendance: true, payroll: true }, ["attendance", "payroll", "people"], "People, attendance, payroll · "],
    [{ attendance: false, payroll: true }, ["payroll", "people"], "People, payroll · "],
    [{ attendance: true, payroll: false }, ["attendance", "people"], "People, attendance · "],
    [{ attendance: false, payroll: false }, ["people"], "People · "],
  ])("%o", (flags, tabs, heading) => {
    expect(staffHubTabs(flags)).toEqual(tabs);
    expect(staffHubHeading(flags)).toBe(heading);
  });

  it("opens Attendance by default and moves off a switched-off tab to the next one", () => {
    expect(activeStaffHubTab(null, { attendance: true, payroll: true })).toBe("attendance");
    expect(activeStaffHubTab(null, { attendance: false, payroll: true })).toBe("payroll");
    expect(activeStaffHubTab("payroll", { attendance: true, payroll: false })).toBe("people");
    expect(activeStaffHubTab("people", { attendance: true, payroll: true })).toBe("people");
  });
});

describe("who is sent elsewhere", () => {
  const none = { ...defaultStaffAccess(), canViewOwnAttendance: false, canMarkAttendance: false, canUsePhotoGeoAttendance: false };
  it.each([
    ["the owner", "OWNER", "WHOLESALE", none, null],
    ["a viewer (staff.view)", "VIEWER", "WHOLESALE", none, null],
    ["a wholesale cashier", "CASHIER", "WHOLESALE", selfAttendanceAccess(), "/dashboard"],
    ["a shop cashier with own attendance", "CASHIER", "SHOPKEEPER", selfAttendanceAccess(), "/staff/me"],
    ["a shop cashier without it", "CASHIER", "SHOPKEEPER", none, "/dashboard"],
    ["a shop cashier who sees all attendance", "CASHIER", "SHOPKEEPER", { ...none, canViewAllAttendance: true }, null],
    ["no role", null, "WHOLESALE", selfAttendanceAccess(), "/dashboard"],
  ] as const)("%s", (_name, role, businessType, access, path) => {
    expect(staffHubRedirect(attendanceViewRights(role, businessType, access))?.path ?? null).toBe(path);
  });
});
