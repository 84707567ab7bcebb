import { describe, expect, it, vi } from "vitest";

import { MemoryStorage } from "@/tests/support/page-host";

import { carriedMemo } from "./carried-memo";

const KEY = "test.memo";

/** One page life's memo over the window's storage; its write-backs wait until the test runs them. */
function pageLife(storage: Storage, limit = 10) {
  const compute = vi.fn((input: string) => input.toUpperCase());
  const writes: Array<() => void> = [];
  const memo = carriedMemo(compute, { key: KEY, limit, storage: () => storage, later: (write) => void writes.push(write) });
  return { memo, compute, leave: () => writes.splice(0).forEach((write) => write()) };
}

describe("a memo carried across page lives", () => {
  it("answers the next page life from what the last one worked out, without working it out again", () => {
    const storage = new MemoryStorage();
    const first = pageLife(storage);
    expect([first.memo("px-2"), first.memo("px-2"), first.memo("py-1")]).toEqual(["PX-2", "PX-2", "PY-1"]);
    expect(first.compute).toHaveBeenCalledTimes(2);
    first.leave();

    const next = pageLife(storage);
    expect([next.memo("px-2"), next.memo("py-1")]).toEqual(["PX-2", "PY-1"]);
    expect(next.compute).not.toHaveBeenCalled();
  });

  it("keeps no more than its limit, and still answers past it", () => {
    const storage = new MemoryStorage();
    const first = pageLife(storage, 2);
    expect(["a", "b", "c"].map(first.memo)).toEqual(["A", "B", "C"]);
    first.leave();
    expect(Object.keys(JSON.parse(storage.getItem(KEY) ?? "{}"))).toEqual(["a", "b"]);
  });

  it.each([
    ["unreadable", "{not json"],
    ["not a table", "[1,2]"],
    ["a table with a wrong answer", JSON.stringify({ a: 5 })],
  ])("works its answers out again from a memo that is %s", (_name, kept) => {
    const storage = new MemoryStorage();
    storage.setItem(KEY, kept);
    const life = pageLife(storage);
    expect(life.memo("a")).toBe("A");
    expect(life.compute).toHaveBeenCalledTimes(1);
  });
});
