import { describe, expect, it } from "vitest";

import {
  attendanceDayPart,
  attendanceMonthPart,
  attendanceNote,
  dayRowSubtitle,
  markButtonsDisabled,
  photosPurged,
  readBoardRows,
  readDayRows,
  readMonthGrid,
  resolveShownDate,
  sameMonthGrid,
  shiftMonth,
  shownStatus,
  withoutPendingMark,
  withPendingMark,
} from "./attendance-tab";

const row = readDayRows([
  { staff: { id: "s1", name: "Ravi", roleTitle: "Cashier", wagePaise: 60000, wagePeriod: "DAILY" }, attendance: { status: "PRESENT", checkInAt: null, checkOutAt: null, notes: "@pending_review: Short session (8m)" } },
])[0]!;

describe("the Attendance tab's rows", () => {
  it("keeps a later press when an earlier one fails, and undoes only the failed one", () => {
    let pending = withPendingMark({}, "s1", "ABSENT", 1);
    pending = withPendingMark(pending, "s1", "HALF_DAY", 2);
    pending = withoutPendingMark(pending, "s1", 1);
    expect(shownStatus(row, pending)).toBe("HALF_DAY");
    expect(shownStatus(row, withoutPendingMark(pending, "s1", 2))).toBe("PRESENT");
  });

  it.each([
    [{ canMark: true, canMarkOthers: true, linkedStaffId: null, withinWindow: true }, "s1", false, false],
    [{ canMark: true, canMarkOthers: true, linkedStaffId: null, withinWindow: true }, "s1", true, true],
    [{ canMark: true, canMarkOthers: true, linkedStaffId: null, withinWindow: false }, "s1", false, true],
    [{ canMark: true, canMarkOthers: false, linkedStaffId: "s1", withinWindow: true }, "s1", false, false],
    [{ canMark: true, canMarkOthers: false, linkedStaffId: "s1", withinWindow: true }, "s2", false, true],
    [{ canMark: false, canMarkOthers: false, linkedStaffId: "s1", withinWindow: true }, "s1", false, true],
  ])("%j on %s (sending %s) disabled: %s", (rights, staffId, sending, disabled) => expect(markButtonsDisabled(rights, staffId, sending)).toBe(disabled));

  it("shows the role, wage and review note", () => {
    expect(dayRowSubtitle(row)).toBe("Cashier · ₹600/day");
    expect(dayRowSubtitle({ ...row, staff: { ...row.staff, wagePaise: null } })).toBe("Cashier · Salary not set");
    expect(attendanceNote(row.attendance?.notes)).toBe("Review: Short session (8m)");
  });
});

describe("dates and the grid", () => {
  it.each([
    ["2026-03-09", "2026-03-10", "2026-03-09"],
    ["2026-03-11", "2026-03-10", "2026-03-10"],
    ["2026-02-30", "2026-03-10", "2026-03-10"],
    [null, "2026-03-10", "2026-03-10"],
  ])("the query %s on %s shows %s", (raw, today, shown) => expect(resolveShownDate(raw, today)).toBe(shown));

  it.each([
    ["2026-01-23", "2026-03-10", true],
    ["2026-01-24", "2026-03-10", false],
  ])("photos of %s on %s purged: %s", (date, today, purged) => expect(photosPurged(date, today)).toBe(purged));

  it("crosses year ends and reads letters per day key", () => {
    expect([shiftMonth(2026, 1, -1), shiftMonth(2025, 12, 1)]).toEqual([{ year: 2025, month: 12 }, { year: 2026, month: 1 }]);
    const grid = readMonthGrid({ dayKeys: ["2026-03-01", "2026-03-02"], rows: [{ staff: { id: "s1", name: "Ravi" }, days: [{ date: "2026-03-02", attendance: { status: "HALF_DAY" } }] }] });
    expect(grid.rows[0]?.letters).toEqual(["·", "H"]);
  });

  it("reads the day, the board and the grid from the one read that carries the month, and each plain answer as before", () => {
    const day = [{ staff: { id: "s1", name: "Ravi" }, attendance: { status: "ABSENT" }, sessionStatus: "OPEN" }];
    const month = { dayKeys: ["2026-03-01", "2026-03-02"], rows: [{ staff: { id: "s1", name: "Ravi" }, days: [{ date: "2026-03-01", attendance: { status: "PRESENT" } }] }] };
    for (const answer of [{ board: day, month }, day]) {
      expect(readDayRows(attendanceDayPart(answer)).map((entry) => entry.attendance?.status)).toEqual(["ABSENT"]);
      expect(readBoardRows(attendanceDayPart(answer)).map((entry) => entry.sessionStatus)).toEqual(["OPEN"]);
    }
    for (const answer of [{ board: day, month }, month]) expect(readMonthGrid(attendanceMonthPart(answer)).rows[0]?.letters).toEqual(["P", "·"]);
    const grid = readMonthGrid(month);
    expect([sameMonthGrid(grid, "2026-03-31"), sameMonthGrid(grid, "2026-04-01"), sameMonthGrid(readMonthGrid(undefined), "2026-03-01")]).toEqual([true, false, false]);
  });
});
