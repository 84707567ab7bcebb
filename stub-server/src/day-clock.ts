// Days as the shop counts them: from midnight in the organisation's time zone.
import { todayInTimeZone, zonedInstantMs } from "../../web/lib/vocabulary/zoned-dates.js";

const HOUR_MS = 3600_000;

/** The epoch milliseconds of the midnight that began `now`'s day in `timeZone`. */
export function startOfDayInZone(now: number, timeZone: string): number {
  return zonedInstantMs(todayInTimeZone(timeZone, new Date(now)), 0, timeZone);
}

/**
 * A moment `hours` before `now` for seeded records that stand for "today's"
 * work (anything under a day old). Just after the shop's midnight, the real
 * moment would fall on yesterday and the day's counts would come out empty,
 * so the hours are shrunk into the part of today that has passed, keeping
 * the records' order. Older records keep their real distance.
 */
export function seededMomentToday(now: number, hours: number, timeZone: string): number {
  if (hours <= 0 || hours >= 24) return now - hours * HOUR_MS;
  const elapsed = now - startOfDayInZone(now, timeZone);
  const hourLength = Math.min(HOUR_MS, elapsed / (hours + 1));
  return Math.round(now - hours * hourLength);
}
