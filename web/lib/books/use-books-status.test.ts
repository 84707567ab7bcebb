import { afterEach, describe, expect, it, vi } from "vitest";

const reading = vi.hoisted(() => ({ current: null as unknown, online: true }));

vi.mock("../offline/sync/books-status", () => ({
  readBooksStatus: vi.fn(async () => reading.current),
  readBooksStatusCache: vi.fn(() => null),
}));
vi.mock("../shell/browser-online", () => ({ browserIsOnline: () => reading.online }));

import { BooksStatusUnavailableError, isGstinMissingForGstr, loadBooksStatus } from "./use-books-status";

const STATUS = { currentPeriod: "042025", gstinConfigured: true };

afterEach(() => {
  reading.online = true;
});

describe("the books status for the workspace", () => {
  it("passes on the server's or the stored status", async () => {
    for (const source of ["server", "cache"]) {
      reading.current = { status: STATUS, source, error: null };
      await expect(loadBooksStatus("org")).resolves.toBe(STATUS);
    }
  });

  it("never passes the placeholder off as the organisation's books", async () => {
    reading.current = { status: { plan: "offline" }, source: "placeholder", error: new Error("Server unreachable") };
    await expect(loadBooksStatus("org")).rejects.toThrow("Server unreachable");
    reading.current = { status: { plan: "offline" }, source: "placeholder", error: null };
    await expect(loadBooksStatus("org")).rejects.toThrow("Could not load books status. Check your connection and try again.");
    reading.online = false;
    const offline = await loadBooksStatus("org").catch((error: unknown) => error);
    expect(offline).toBeInstanceOf(BooksStatusUnavailableError);
    expect((offline as BooksStatusUnavailableError).message).toMatch(/^You are offline and no saved Books status is on this device\./);
  });

  it("reports a missing GSTIN only once no fetch is running", () => {
    expect(isGstinMissingForGstr({ currentPeriod: "", gstinConfigured: false })).toBe(true);
    expect(isGstinMissingForGstr({ currentPeriod: "", gstinConfigured: false }, true)).toBe(false);
    expect(isGstinMissingForGstr({ currentPeriod: "", gstinConfigured: true })).toBe(false);
    expect(isGstinMissingForGstr(null)).toBe(false);
  });
});
