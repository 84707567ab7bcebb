import { describe, expect, it } from "vitest";

import { BULK_JOB_TEXTS, bulkJobSecondsLeft } from "./bulk-job-banner";
import { BOOKS_RETURN_PATH_KEY, isBooksAreaActive, noteBooksEntry, readBooksReturnPath, swapFrameLastPath } from "./books-sidebar";

function memory(): Map<string, string> & Pick<Storage, "getItem" | "setItem"> {
  const values = new Map<string, string>() as Map<string, string> & Pick<Storage, "getItem" | "setItem">;
  values.getItem = (key) => values.get(key) ?? null;
  values.setItem = (key, value) => void values.set(key, value);
  return values;
}

describe("the books sidebar's way back", () => {
  it("remembers the page before the books across page loads, and only on entering them", () => {
    const storage = memory();
    noteBooksEntry(swapFrameLastPath("/wholesale/orders", storage), "/wholesale/orders", storage);
    // A full page load into the books: the earlier path comes from the window's session.
    noteBooksEntry(swapFrameLastPath("/books", storage), "/books", storage);
    noteBooksEntry(swapFrameLastPath("/books/ca-reports", storage), "/books/ca-reports", storage);
    expect(readBooksReturnPath(storage)).toBe("/wholesale/orders");
  });

  it("reads a stored target only when it stays in the application", () => {
    const storage = memory();
    storage.setItem(BOOKS_RETURN_PATH_KEY, "//evil.example/x");
    expect(readBooksReturnPath(storage)).toBe("/dashboard");
    expect(readBooksReturnPath(null)).toBe("/dashboard");
  });

  it.each([
    ["overview", null, true],
    ["overview", "overview", true],
    ["overview", "gst", false],
    ["gst", "gst", true],
    ["fix", null, false],
    ["accounts", "ledgers", true],
    ["overview", "ledgers", false],
    ["setup", "settings", true],
    ["overview", "no-such-area", true],
  ] as const)("%s is active for area %s: %s", (area, queryArea, expected) => {
    expect(isBooksAreaActive(area, queryArea)).toBe(expected);
  });
});

describe("the bulk delete banner", () => {
  it("counts whole seconds up, and names one record without a plural s", () => {
    expect(bulkJobSecondsLeft(10_001, 0)).toBe(11);
    expect(bulkJobSecondsLeft(10_000, 10_000)).toBe(0);
    expect(bulkJobSecondsLeft(5_000, 9_000)).toBe(0);
    expect(BULK_JOB_TEXTS.deleting(1, "bill", 4)).toBe("Deleting 1 bill in 4s — undo to keep");
    expect(BULK_JOB_TEXTS.deleting(3, "bill", 60)).toBe("Deleting 3 bills in 60s — undo to keep");
  });
});
