// When a scanner's burst counts as over: the idle time after the last key,
// lengthened by how late the page handled that key.
import { describe, expect, it } from "vitest";

import { MAX_KEY_LAG_MS, SCAN_INPUT_IDLE_MS, msUntilKeysStill, type KeyActivity } from "./wedge-scanner";

describe("msUntilKeysStill", () => {
  const cases: { name: string; last: KeyActivity | null; now: number; wait: number }[] = [
    { name: "no key yet", last: null, now: 1_000, wait: 0 },
    { name: "a key handled at once, just now", last: { sentAt: 1_000, handledAt: 1_000 }, now: 1_000, wait: SCAN_INPUT_IDLE_MS },
    { name: "a key handled at once, idle time ago", last: { sentAt: 1_000, handledAt: 1_000 }, now: 1_000 + SCAN_INPUT_IDLE_MS, wait: 0 },
    // The page was 400 ms behind: more of the burst may be queued behind it.
    { name: "a key handled 400 ms late", last: { sentAt: 1_000, handledAt: 1_400 }, now: 1_600, wait: 320 },
    { name: "a late key, its lag waited out", last: { sentAt: 1_000, handledAt: 1_400 }, now: 1_400 + 400 + SCAN_INPUT_IDLE_MS, wait: 0 },
    { name: "a key stamped after it was handled (another clock)", last: { sentAt: 5_000, handledAt: 1_000 }, now: 1_050, wait: SCAN_INPUT_IDLE_MS - 50 },
    { name: "an absurd lag is capped", last: { sentAt: 0, handledAt: 1_000_000 }, now: 1_000_000, wait: SCAN_INPUT_IDLE_MS + MAX_KEY_LAG_MS },
    { name: "a time that is not a number", last: { sentAt: Number.NEGATIVE_INFINITY, handledAt: Number.NEGATIVE_INFINITY }, now: 10, wait: 0 },
  ];
  it.each(cases)("$name", ({ last, now, wait }) => {
    expect(msUntilKeysStill(last, now)).toBe(wait);
  });
});
