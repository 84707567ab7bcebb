import { describe, expect, it } from "vitest";

import {
  allowChunkReload,
  CHUNK_RELOAD_COUNT_KEY,
  CHUNK_RELOAD_TIME_KEY,
  isChunkLoadError,
  sessionStorageCounter,
  windowNameCounter,
  type ChunkReloadCounter,
} from "./chunk-reload";

/** A Storage stand-in; reads or writes can be made to throw like a blocked or full storage. */
function memoryStorage(options: { readThrows?: boolean; writeThrows?: boolean; initial?: Record<string, string> } = {}) {
  const values = new Map(Object.entries(options.initial ?? {}));
  const storage = {
    getItem(key: string) {
      if (options.readThrows) throw new DOMException("The operation is insecure.", "SecurityError");
      return values.get(key) ?? null;
    },
    setItem(key: string, value: string) {
      if (options.writeThrows) throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
      values.set(key, value);
    },
  } as unknown as Storage;
  return { storage, values };
}

function reloadsAllowed(counters: ChunkReloadCounter[], attempts: number): boolean[] {
  return Array.from({ length: attempts }, (_, index) => allowChunkReload(counters, 1_000 + index));
}

describe("isChunkLoadError", () => {
  it.each([
    { case: "an error named ChunkLoadError", error: Object.assign(new Error("x"), { name: "ChunkLoadError" }), chunk: true },
    { case: "a message with Loading chunk", error: new Error("Loading chunk 42 failed."), chunk: true },
    { case: "a text with ChunkLoadError", error: "Uncaught ChunkLoadError: timeout", chunk: true },
    { case: "a text with Loading chunk", error: "Loading chunk app/page failed", chunk: true },
    { case: "another error", error: new TypeError("x is undefined"), chunk: false },
    { case: "nothing", error: null, chunk: false },
  ])("$case: $chunk", ({ error, chunk }) => {
    expect(isChunkLoadError(error)).toBe(chunk);
  });
});

describe("allowChunkReload", () => {
  it("allows four reloads per session and refuses the fifth, noting count and time", () => {
    const { storage, values } = memoryStorage();
    expect(reloadsAllowed([sessionStorageCounter(() => storage)], 5)).toEqual([true, true, true, true, false]);
    expect(values.get(CHUNK_RELOAD_COUNT_KEY)).toBe("4");
    expect(values.get(CHUNK_RELOAD_TIME_KEY)).toBe("1003");
  });

  it("treats a stored count that is not a number as used up", () => {
    const { storage } = memoryStorage({ initial: { [CHUNK_RELOAD_COUNT_KEY]: "NaN" } });
    expect(allowChunkReload([sessionStorageCounter(() => storage)])).toBe(false);
  });

  it("keeps counting in the window name when session storage cannot be read, and still stops", () => {
    const { storage } = memoryStorage({ readThrows: true });
    const tab = { name: "" };
    const counters = [sessionStorageCounter(() => storage), windowNameCounter(tab)];
    expect(reloadsAllowed(counters, 6)).toEqual([true, true, true, true, false, false]);
    expect(tab.name).toBe("tv-chunk-reload-n=4");
  });

  it("falls back when session storage can be read but not written", () => {
    const { storage } = memoryStorage({ writeThrows: true });
    const tab = { name: "opener-set-name" };
    expect(reloadsAllowed([sessionStorageCounter(() => storage), windowNameCounter(tab)], 5)).toEqual([
      true,
      true,
      true,
      true,
      false,
    ]);
    // Someone else's window name is kept around our mark.
    expect(tab.name).toBe("opener-set-nametv-chunk-reload-n=4");
  });

  it("does not reload at all when no counter can be kept", () => {
    const { storage } = memoryStorage({ readThrows: true, writeThrows: true });
    const brokenName: ChunkReloadCounter = {
      read: () => 0,
      write: () => {
        throw new Error("read-only");
      },
    };
    expect(reloadsAllowed([sessionStorageCounter(() => storage), brokenName], 3)).toEqual([false, false, false]);
    expect(allowChunkReload([])).toBe(false);
  });
});
