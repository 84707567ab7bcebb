// A confirmed bulk delete waits a minute for an undo, across page loads.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { createPendingBulkDeletes, PENDING_BULK_DELETE_KEY, type PendingBulkDelete, type PendingStorage } from "./pending-bulk-delete";

function memoryStorage(): PendingStorage & { map: Map<string, string> } {
  const map = new Map<string, string>();
  return {
    map,
    getItem: (key) => map.get(key) ?? null,
    setItem: (key, value) => void map.set(key, value),
    removeItem: (key) => void map.delete(key),
  };
}

/** One page load: its own timers over the tab's session storage. */
function pageLoad(storage: PendingStorage | null, sent: PendingBulkDelete[]) {
  let counter = 0;
  return createPendingBulkDeletes({
    storage,
    now: () => Date.now(),
    setTimer: (run, ms) => setTimeout(run, ms),
    clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
    newId: () => `job-${++counter}`,
    send: (entry) => sent.push(entry),
  });
}

const REQUEST = { organizationId: "org-1", kind: "TAX" as const, ids: ["a", "b", "c"] };

describe("a pending bulk delete", () => {
  beforeEach(() => vi.useFakeTimers({ now: Date.parse("2026-03-15T12:00:00.000Z") }));
  afterEach(() => vi.useRealTimers());

  it("sends nothing when undone within the minute", () => {
    const sent: PendingBulkDelete[] = [];
    const storage = memoryStorage();
    const deletes = pageLoad(storage, sent);
    const job = deletes.schedule(REQUEST);
    vi.advanceTimersByTime(59_000);
    expect(deletes.undo(job.id)).toBe(true);
    vi.advanceTimersByTime(120_000);
    expect(sent).toEqual([]);
    expect(storage.map.has(PENDING_BULK_DELETE_KEY)).toBe(false);
    expect(deletes.undo(job.id)).toBe(false);
  });

  it("sends one request with every id once the minute is up", () => {
    const sent: PendingBulkDelete[] = [];
    const deletes = pageLoad(memoryStorage(), sent);
    deletes.schedule(REQUEST);
    vi.advanceTimersByTime(59_999);
    expect(sent).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(sent.map((entry) => entry.ids)).toEqual([["a", "b", "c"]]);
    vi.advanceTimersByTime(120_000);
    expect(sent).toHaveLength(1);
  });

  it("survives a page load: the next page keeps the undo and sends once when due", () => {
    const sent: PendingBulkDelete[] = [];
    const storage = memoryStorage();
    const first = pageLoad(storage, sent);
    const job = first.schedule(REQUEST);
    vi.advanceTimersByTime(20_000);
    // The next page takes it up while the first page's timer still runs (as
    // in a page that has not yet been torn down): still exactly one send.
    const second = pageLoad(storage, sent);
    expect(second.resume().map((entry) => entry.id)).toEqual([job.id]);
    vi.advanceTimersByTime(40_000);
    expect(sent.map((entry) => entry.ids)).toEqual([["a", "b", "c"]]);
    vi.advanceTimersByTime(60_000);
    expect(sent).toHaveLength(1);

    const third = pageLoad(storage, sent);
    const undone = third.schedule({ ...REQUEST, ids: ["d"] });
    const fourth = pageLoad(storage, sent);
    fourth.resume();
    expect(fourth.undo(undone.id)).toBe(true);
    vi.advanceTimersByTime(120_000);
    expect(sent).toHaveLength(1);
  });

  it("sends at once what fell due while no page was loaded, and reads past damaged storage", () => {
    const sent: PendingBulkDelete[] = [];
    const storage = memoryStorage();
    storage.setItem(
      PENDING_BULK_DELETE_KEY,
      JSON.stringify([{ id: "old", organizationId: "org-1", kind: "RETAIL", ids: ["x"], expiresAt: Date.now() - 5 }, { id: 7 }]),
    );
    expect(pageLoad(storage, sent).resume()).toEqual([]);
    expect(sent.map((entry) => entry.id)).toEqual(["old"]);
    storage.setItem(PENDING_BULK_DELETE_KEY, "{not json");
    expect(pageLoad(storage, sent).resume()).toEqual([]);
  });
});
