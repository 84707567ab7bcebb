import { describe, expect, it } from "vitest";

import { booksTimeText } from "./books-time";

describe("booksTimeText", () => {
  it("shows the moment in India time whatever the machine's zone", () => {
    expect(booksTimeText("2026-04-01T18:45:00Z")).toMatch(/^2 Apr 2026, 12:15\s?am$/i);
  });

  it.each([null, undefined, "", "not a date"])("is empty for %s", (iso) => {
    expect(booksTimeText(iso)).toBe("");
  });
});
