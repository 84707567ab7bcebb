// Calendar dates in the organisation's zone must not depend on how the
// platform's ICU writes "en-CA" dates (Debian's WebKit writes 12/14/2026).
import { describe, expect, it } from "vitest";

import { formatClockTime } from "@/lib/staff/attendance-time";

import { dateKeyInTimeZone, isoDayFromParts, monthDayKeys, shiftDayKey, todayInTimeZone, zonedClockText, zonedDateTimeText } from "./zoned-dates";

describe("calendar days in a zone", () => {
  const lateUtcEvening = new Date("2026-12-13T20:00:00Z");

  it("reads the day in the zone, not the UTC day", () => {
    expect(dateKeyInTimeZone(lateUtcEvening, "Asia/Kolkata")).toBe("2026-12-14");
    expect(dateKeyInTimeZone(lateUtcEvening, "UTC")).toBe("2026-12-13");
    expect(todayInTimeZone("no/such-zone", lateUtcEvening)).toBe("2026-12-14");
    expect(shiftDayKey(todayInTimeZone(null, lateUtcEvening), 1)).toBe("2026-12-15");
  });

  it.each(["en-US", "en-GB", "en-CA", "de-DE"])("builds YYYY-MM-DD from the parts of a %s formatter", (locale) => {
    const parts = new Intl.DateTimeFormat(locale, { timeZone: "Asia/Kolkata", year: "numeric", month: "2-digit", day: "2-digit" }).formatToParts(
      lateUtcEvening,
    );
    expect(isoDayFromParts(parts)).toBe("2026-12-14");
  });

  it.each([
    [2024, 2, 29, "2024-02-29"],
    [2025, 2, 28, "2025-02-28"],
    [2026, 4, 30, "2026-04-30"],
    [2026, 12, 31, "2026-12-31"],
  ])("lists the days of %i-%i: %i, the last %s", (year, month, count, last) => {
    const keys = monthDayKeys(year, month);
    expect([keys.length, keys[0]?.slice(-2), keys.at(-1)]).toEqual([count, "01", last]);
  });
});

describe("times on the organisation's clock, in one format", () => {
  it.each([
    ["2026-12-14T02:29:00Z", "Asia/Kolkata", "07:59 AM", "14 Dec 2026, 07:59 AM"],
    ["2026-12-14T07:59:00Z", "Asia/Kolkata", "01:29 PM", "14 Dec 2026, 01:29 PM"],
    ["2026-12-14T18:45:00Z", "Asia/Kolkata", "12:15 AM", "15 Dec 2026, 12:15 AM"],
    ["2026-12-14T12:05:00Z", "UTC", "12:05 PM", "14 Dec 2026, 12:05 PM"],
    ["2026-12-14T02:29:00Z", null, "07:59 AM", "14 Dec 2026, 07:59 AM"],
    ["2026-12-14T02:29:00Z", "Not/AZone", "07:59 AM", "14 Dec 2026, 07:59 AM"],
    ["not a time", "Asia/Kolkata", "", ""],
  ])("%s in %s reads %s", (instant, zone, clock, moment) => {
    expect(zonedClockText(instant, zone)).toBe(clock);
    if (clock !== "") expect(formatClockTime(instant, zone ?? undefined)).toBe(clock);
    expect(zonedDateTimeText(instant, zone)).toBe(moment);
  });
});
