// Seeded "today" records stay on the shop's today at any hour the tests run.
import { describe, expect, it } from "vitest";

import { seededMomentToday, startOfDayInZone } from "../../stub-server/src/day-clock";

const ZONE = "Asia/Kolkata";
const HOUR = 3600_000;

describe("seeded moments", () => {
  it.each([
    ["five minutes after the shop's midnight", "2026-12-14T18:35:00.000Z"],
    ["one second after the shop's midnight", "2026-12-14T18:30:01.000Z"],
    ["at noon", "2026-12-15T06:30:00.000Z"],
  ])("%s, records under a day old fall on today, oldest first", (_when, nowText) => {
    const now = Date.parse(nowText);
    const dayStart = startOfDayInZone(now, ZONE);
    expect(new Date(dayStart).toISOString()).toBe("2026-12-14T18:30:00.000Z");
    const moments = [3, 2, 1].map((hours) => seededMomentToday(now, hours, ZONE));
    for (const moment of moments) expect(moment).toBeGreaterThanOrEqual(dayStart);
    expect(moments).toEqual([...moments].sort((a, b) => a - b));
    expect(new Set(moments).size).toBe(3);
  });

  it("keeps the real distance when today has room, and for older records", () => {
    const noon = Date.parse("2026-12-15T06:30:00.000Z");
    expect(seededMomentToday(noon, 2, ZONE)).toBe(noon - 2 * HOUR);
    const justAfterMidnight = Date.parse("2026-12-14T18:35:00.000Z");
    expect(seededMomentToday(justAfterMidnight, 30, ZONE)).toBe(justAfterMidnight - 30 * HOUR);
  });
});
