import { describe, expect, it } from "vitest";

import { calendarDateOf, monthToDateRange, reportBounds } from "./report-dates";

describe("report dates on the organisation's calendar", () => {
  it.each([
    // 00:30 in India is still the previous day in UTC.
    ["2026-03-01T00:30:00+05:30", { from: "2026-03-01", to: "2026-03-01" }],
    ["2026-03-15T00:30:00+05:30", { from: "2026-03-01", to: "2026-03-15" }],
    ["2026-03-15T23:30:00+05:30", { from: "2026-03-01", to: "2026-03-15" }],
    ["2026-03-31T23:30:00+05:30", { from: "2026-03-01", to: "2026-03-31" }],
  ])("at %s the month so far is %j", (instant, range) => {
    expect(monthToDateRange(new Date(instant), "Asia/Kolkata")).toEqual(range);
  });

  it("reads another zone's calendar, and an unknown zone as India's", () => {
    const instant = new Date("2026-03-01T02:00:00Z");
    expect(calendarDateOf(instant, "America/New_York")).toBe("2026-02-28");
    expect(calendarDateOf(instant, "Not/AZone")).toBe("2026-03-01");
  });

  it.each([
    ["a range without period", { from: "2026-03-01", to: "2026-03-02" }, "range", "2026-02-28T18:30:00.000Z", "2026-03-02T18:29:59.999Z"],
    ["a reversed range", { period: "range", from: "2026-03-02", to: "2026-03-01" }, "range", "2026-02-28T18:30:00.000Z", "2026-03-02T18:29:59.999Z"],
    ["today", { period: "today" }, "today", "2026-03-04T18:30:00.000Z", "2026-03-05T18:29:59.999Z"],
    ["the week from Monday", { period: "week" }, "week", "2026-03-01T18:30:00.000Z", "2026-03-05T18:29:59.999Z"],
    ["the month", { period: "month" }, "month", "2026-02-28T18:30:00.000Z", "2026-03-05T18:29:59.999Z"],
    ["one date", { period: "date", date: "2026-02-10" }, "date", "2026-02-09T18:30:00.000Z", "2026-02-10T18:29:59.999Z"],
    ["a bad range", { from: "2026-02-30", to: "2026-03-01" }, "today", "2026-03-04T18:30:00.000Z", "2026-03-05T18:29:59.999Z"],
  ])("bounds %s", (_case, query, period, start, end) => {
    // Thursday 5 March 2026, 00:30 in India.
    const bounds = reportBounds(query, new Date("2026-03-05T00:30:00+05:30"), "Asia/Kolkata");
    expect([bounds.period, new Date(bounds.start).toISOString(), new Date(bounds.end).toISOString()]).toEqual([period, start, end]);
  });
});
