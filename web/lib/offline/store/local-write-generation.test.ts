import { describe, expect, it } from "vitest";

import { MemoryStorage } from "@/tests/support/page-host";

import { LOCAL_WRITE_GENERATION_KEY, localWriteGeneration, noteLocalWrite } from "./local-write-generation";

describe("the window's count of local writes", () => {
  it("has no token before the first write and a new one after each", () => {
    const storage = new MemoryStorage();
    expect(localWriteGeneration(storage)).toBeNull();
    const seen = new Set<string | null>();
    for (let write = 0; write < 3; write += 1) {
      noteLocalWrite(storage);
      seen.add(localWriteGeneration(storage));
    }
    expect(seen.size).toBe(3);
    expect(seen.has(null)).toBe(false);
  });

  it("keeps no token where storage refuses the write, so nothing read earlier holds", () => {
    const storage = new MemoryStorage();
    noteLocalWrite(storage);
    storage.setItem = () => {
      throw new Error("QuotaExceededError");
    };
    noteLocalWrite(storage);
    expect(storage.getItem(LOCAL_WRITE_GENERATION_KEY)).toBeNull();
    expect(localWriteGeneration(storage)).toBeNull();
    expect(localWriteGeneration(null)).toBeNull();
  });
});
