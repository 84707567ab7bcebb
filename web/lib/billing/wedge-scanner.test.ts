// When a scanner's burst counts as over: the idle time after the last key,
// lengthened by how late the page handled that key; and a burst into the scan
// field gathered into one change, with a person's typing left as typed.
import { describe, expect, it } from "vitest";

import { MAX_KEY_LAG_MS, SCAN_INPUT_IDLE_MS, createScanFieldGatherer, msUntilKeysStill, type KeyActivity } from "./wedge-scanner";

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

describe("createScanFieldGatherer", () => {
  /**
   * Keys into the scan field as the browser would apply them: released text
   * first, then the key itself unless held (a character goes in, Backspace
   * takes the last one off). Answers the field's text at each Enter and the
   * number of times the field changed.
   */
  function typeKeys(keys: { key: string; time: number; ctrlKey?: boolean }[]): { entered: string[]; field: string; changes: number } {
    const gatherer = createScanFieldGatherer();
    let field = "";
    let changes = 0;
    const entered: string[] = [];
    for (const key of keys) {
      const { hold, release } = gatherer.feed(key);
      if (release) {
        field += release;
        changes += 1;
      }
      if (hold) continue;
      if (key.key === "Enter") {
        entered.push(field);
        field = "";
      } else if (key.key === "Backspace") {
        field = field.slice(0, -1);
        changes += 1;
      } else if (key.key.length === 1 && !key.ctrlKey) {
        field += key.key;
        changes += 1;
      }
    }
    return { entered, field: field + gatherer.take(), changes };
  }
  const burst = (text: string, start: number, gap: number) => [...text].map((key, index) => ({ key, time: start + index * gap }));
  const CODE = "8901234500011";

  it.each([
    // A scanner's code goes in as two changes (its first key, then the rest at its Enter), whole and in order.
    { name: "a scanner's burst and Enter", keys: [...burst(CODE, 0, 1), { key: "Enter", time: 13 }], entered: [CODE], field: "", changes: 2 },
    { name: "two bursts back to back", keys: [...burst("8901", 0, 1), { key: "Enter", time: 4 }, ...burst("8902", 5, 1), { key: "Enter", time: 9 }], entered: ["8901", "8902"], field: "", changes: 4 },
    // A person's keys go in as typed, each its own change.
    { name: "typing by hand", keys: [...burst("shirt", 0, 120), { key: "Enter", time: 700 }], entered: ["shirt"], field: "", changes: 5 },
    // Two keys of a quick typist close together: the second waits, but lands before the next key.
    { name: "a quick pair while typing", keys: burst("ab", 0, 10).concat({ key: "c", time: 200 }), entered: [], field: "abc", changes: 3 },
    { name: "Backspace ends a burst after the held characters", keys: [...burst("123", 0, 1), { key: "Backspace", time: 3 }], entered: [], field: "12", changes: 3 },
    { name: "a shortcut is never held", keys: [{ key: "1", time: 0 }, { key: "a", time: 1, ctrlKey: true }, { key: "2", time: 2 }], entered: [], field: "12", changes: 2 },
    // A key stamped before the last one (another clock) is not taken as the burst's.
    { name: "a clock that went back", keys: [{ key: "1", time: 50 }, { key: "2", time: 10 }], entered: [], field: "12", changes: 2 },
  ])("$name", ({ keys, entered, field, changes }) => {
    expect(typeKeys(keys)).toEqual({ entered, field, changes });
  });
});
