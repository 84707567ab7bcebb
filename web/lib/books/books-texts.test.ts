import { describe, expect, it } from "vitest";

import { importedKindsText } from "./books-texts";

describe("what a shop-bill import added", () => {
  it.each([
    [{ salesPosted: 2, purchasesPosted: 0, expensesPosted: 3 }, "2 bills and 3 expenses"],
    [{ salesPosted: 1, purchasesPosted: 0, expensesPosted: 0 }, "1 bill"],
    [{ salesPosted: 1, purchasesPosted: 1, expensesPosted: 1 }, "1 bill, 1 purchase and 1 expense"],
    [{ salesPosted: 0, purchasesPosted: 4, expensesPosted: 0 }, "4 purchases"],
  ])("%j reads %s", (counts, text) => {
    expect(importedKindsText(counts)).toBe(text);
  });
});
