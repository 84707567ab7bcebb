// @vitest-environment jsdom
// The unfinished slip is read back from whichever copy was written last: a
// page that goes while its indexed transaction is still open keeps the slip
// in local storage only, and a local storage write may miss the disk while
// the indexed copy has it.
import "fake-indexeddb/auto";

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { orderEntryWrittenAtKey, readOrderEntry, writeOrderEntry } from "./order-entry-store";

const KEY = "order-entry:org-1";

/** Writes `text` at `at` (epoch ms) to both copies. */
async function writeAt(at: number, text: string): Promise<void> {
  vi.setSystemTime(at);
  await writeOrderEntry(KEY, text);
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  localStorage.clear();
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("reading the unfinished slip back", () => {
  it("gives the last write when both copies have it", async () => {
    await writeAt(1_000, "qty 20");
    await writeAt(2_000, "qty 25, site Plot 7");
    expect(await readOrderEntry(KEY)).toBe("qty 25, site Plot 7");
  });

  it("gives local storage's copy when the last indexed transaction never completed", async () => {
    await writeAt(1_000, "qty 25");
    // The page goes before the indexed write of the last keystroke commits.
    vi.spyOn(IDBObjectStore.prototype, "put").mockImplementationOnce(() => {
      throw new DOMException("The transaction was aborted", "AbortError");
    });
    await writeAt(2_000, "qty 25, site Plot 7");
    expect(await readOrderEntry(KEY)).toBe("qty 25, site Plot 7");
  });

  it("gives the indexed copy when local storage missed the last write", async () => {
    await writeAt(1_000, "qty 25");
    const before = [localStorage.getItem(KEY), localStorage.getItem(orderEntryWrittenAtKey(KEY))] as const;
    await writeAt(2_000, "qty 25, site Plot 7");
    localStorage.setItem(KEY, before[0]!);
    localStorage.setItem(orderEntryWrittenAtKey(KEY), before[1]!);
    expect(await readOrderEntry(KEY)).toBe("qty 25, site Plot 7");
  });

  it("gives the indexed copy when local storage holds no time of writing", async () => {
    await writeAt(1_000, "qty 25, site Plot 7");
    localStorage.setItem(KEY, "an older slip");
    localStorage.removeItem(orderEntryWrittenAtKey(KEY));
    expect(await readOrderEntry(KEY)).toBe("qty 25, site Plot 7");
  });

  it("gives nothing once the slip was removed", async () => {
    await writeAt(1_000, "qty 25");
    await writeOrderEntry(KEY, null);
    expect(await readOrderEntry(KEY)).toBeNull();
  });
});
