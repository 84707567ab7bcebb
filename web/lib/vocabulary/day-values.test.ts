import { describe, expect, it } from "vitest";

import { formatDayRangeLabel, parseDayValue, toDayValue } from "./day-values";

describe("day values", () => {
  it("round-trips a day in the local calendar, whatever the time zone", () => {
    const day = parseDayValue("2025-03-31");
    expect(day && [day.getFullYear(), day.getMonth(), day.getDate(), day.getHours()]).toEqual([2025, 2, 31, 0]);
    expect(toDayValue(day!)).toBe("2025-03-31");
  });

  it.each(["", "2025-02-30", "2025-13-01", "31-03-2025", "2025-3-1", "2025-03-31T00:00"])("refuses %j", (text) => {
    expect(parseDayValue(text)).toBeNull();
  });

  it.each([
    { range: { from: "2025-04-01", to: "2025-04-30" }, label: "01 Apr 2025 – 30 Apr 2025" },
    { range: { from: "2025-04-01", to: "" }, label: "01 Apr 2025" },
    { range: { from: "", to: "2025-04-30" }, label: null },
    { range: null, label: null },
  ])("labels $range", ({ range, label }) => {
    expect(formatDayRangeLabel(range)).toBe(label);
  });
});
