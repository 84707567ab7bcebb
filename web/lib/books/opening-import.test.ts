import { describe, expect, it } from "vitest";

import { openingImportJournal, parseOpeningRows, previewAmount } from "./opening-import";

describe("reading a pasted trial balance", () => {
  it.each([
    ["a plain CSV line", "Cash,50000,0", { account: "Cash", debitPaise: 5000000n, creditPaise: 0n }],
    ["a quoted amount with Indian commas", '"Cash","1,50,000","0"', { account: "Cash", debitPaise: 15000000n, creditPaise: 0n }],
    ["a tab line with 1,50,000", "Cash\t1,50,000\t0", { account: "Cash", debitPaise: 15000000n, creditPaise: 0n }],
    ["a blank credit", "Bank, 250.75 ,", { account: "Bank", debitPaise: 25075n, creditPaise: 0n }],
    ["an amount that is not a number", "Stock,12abc,0", { account: "Stock", debitPaise: null, creditPaise: 0n }],
  ])("%s", (_name, text, row) => {
    expect(parseOpeningRows(text)).toEqual([row]);
  });

  it("skips headers, blank lines, short lines and lines without an account", () => {
    expect(parseOpeningRows("Account,Debit,Credit\r\n\r\nParticulars\tDr\tCr\n")).toEqual([]);
    expect(parseOpeningRows("Cash,500\n,100,0\nCapital,0,500")).toEqual([{ account: "Capital", debitPaise: 0n, creditPaise: 50000n }]);
  });

  it("previews amounts with two decimals and marks the unreadable ones", () => {
    expect([previewAmount(15000000n), previewAmount(0n), previewAmount(null)]).toEqual(["150000.00", "—", "Not a number"]);
  });
});

describe("the opening journal", () => {
  const rows = parseOpeningRows("Account,Debit,Credit\nCash,50000,0\nCapital,0,50000\nSuspense,10,0");

  it("posts one line per mapped side, the unmapped rows left out", () => {
    expect(openingImportJournal(rows, ["cash", "CAPITAL", ""])).toEqual({
      narration: "Opening balances import",
      lines: [
        { code: "CASH", debitRupees: 50000, creditRupees: 0 },
        { code: "CAPITAL", debitRupees: 0, creditRupees: 50000 },
      ],
    });
  });

  it("refuses one mapped line and a mapped row whose amounts are not numbers", () => {
    expect(openingImportJournal(rows, ["CASH"])).toEqual({ error: "Map at least two account codes before posting" });
    const broken = parseOpeningRows("Cash,5O000,0\nCapital,0,50000");
    expect(openingImportJournal(broken, ["CASH", "CAPITAL"])).toEqual({ error: 'The amounts of "Cash" are not numbers — correct them before posting' });
  });
});
