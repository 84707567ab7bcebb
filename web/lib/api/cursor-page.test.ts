import { describe, expect, it } from "vitest";

import { flattenPages, toCursorPage } from "./cursor-page";

const rows = (...ids: string[]) => ids.map((id) => ({ id }));
const idOf = (row: { id: string }) => row.id;

describe("toCursorPage", () => {
  it.each([
    { case: "limit + 1 rows: more, cursor at the last kept", given: rows("a", "b", "c"), page: { items: rows("a", "b"), hasMore: true, nextCursor: "b" } },
    { case: "exactly limit rows: the end", given: rows("a", "b"), page: { items: rows("a", "b"), hasMore: false, nextCursor: null } },
    { case: "fewer rows", given: rows("a"), page: { items: rows("a"), hasMore: false, nextCursor: null } },
    { case: "no rows", given: [], page: { items: [], hasMore: false, nextCursor: null } },
  ])("$case", ({ given, page }) => {
    expect(toCursorPage(given, 2, idOf)).toEqual(page);
  });
});

describe("flattenPages", () => {
  it("keeps the first occurrence of each id across pages, in order", () => {
    // A row inserted at the top between two page loads shifts one row into the next page.
    const pages = [
      { items: rows("a", "b"), hasMore: true, nextCursor: "b" },
      { items: rows("b", "c"), hasMore: false, nextCursor: null },
    ];
    expect(flattenPages(pages).map(idOf)).toEqual(["a", "b", "c"]);
    expect(flattenPages(undefined)).toEqual([]);
  });
});
