import { describe, expect, it } from "vitest";

import { canPostJournal, journalLineProblem, journalRequest, journalTotals, journalTotalsText, openingBalancesJournal, withoutJournalLine } from "./journal-entry";

const lines = (...amounts: [string, string, string][]) => amounts.map(([code, debit, credit]) => ({ code, debit, credit }));

describe("the journal balance rule", () => {
  it.each([
    ["0.10 + 0.20 against 0.30", lines(["CASH", "0.10", ""], ["BANK", "0.20", ""], ["SALES", "", "0.30"]), true, "Dr 0.30 / Cr 0.30"],
    ["all zero", lines(["CASH", "0", ""], ["EXPENSE", "", "0"]), false, "Dr 0.00 / Cr 0.00"],
    ["blank", lines(["CASH", "", ""], ["EXPENSE", "", ""]), false, "Dr 0.00 / Cr 0.00"],
    ["a paisa apart", lines(["CASH", "100.01", ""], ["SALES", "", "100"]), false, "Dr 100.01 / Cr 100.00 — not balanced"],
    ["a negative amount", lines(["CASH", "-5", ""], ["SALES", "", "-5"]), false, "Dr 0.00 / Cr 0.00"],
    ["large amounts", lines(["CASH", "12345678.99", ""], ["SALES", "", "12345678.99"]), true, "Dr 12345678.99 / Cr 12345678.99"],
  ])("%s", (_name, entry, balanced, text) => {
    const totals = journalTotals(entry);
    expect(totals.balanced).toBe(balanced);
    expect(journalTotalsText(totals)).toBe(text);
    expect(canPostJournal("Narration", entry)).toBe(balanced);
  });

  it("needs a narration, and sends trimmed codes with blank amounts as 0", () => {
    const entry = lines([" cash ", "0.10", ""], ["SALES", "", " 0.10 "]);
    expect(canPostJournal("   ", entry)).toBe(false);
    expect(journalRequest("  Till ", entry)).toEqual({
      narration: "Till",
      lines: [
        { code: "cash", debitRupees: 0.1, creditRupees: 0 },
        { code: "SALES", debitRupees: 0, creditRupees: 0.1 },
      ],
    });
  });

  it.each([
    // [debit, credit] per line as typed -> [debitRupees, creditRupees] per line sent
    ["a third decimal on each side", [["100.004", ""], ["", "100"]], [[100, 0], [0, 100]]],
    ["half a paisa rounds up", [["0.005", ""], ["", "0.01"]], [[0.01, 0], [0, 0.01]]],
    ["sides that balance only in paise", [["0.104", ""], ["0.204", ""], ["", "0.3"]], [[0.1, 0], [0.2, 0], [0, 0.3]]],
    ["a large amount with a third decimal", [["12345678.994", ""], ["", "12345678.99"]], [[12345678.99, 0], [0, 12345678.99]]],
  ])("sends %s as the paise the balance check counted", (_name, typed, expected) => {
    const entry = typed.map(([debit, credit], index) => ({ code: `L${index}`, debit: debit ?? "", credit: credit ?? "" }));
    expect(canPostJournal("Till", entry)).toBe(true);
    const sent = journalRequest("Till", entry).lines.map((line) => [line.debitRupees, line.creditRupees]);
    expect(sent).toEqual(expected);
  });

  it.each([
    ["an empty extra line is left out and blocks nothing", lines(["CASH", "5", ""], ["EXPENSE", "", "5"], ["", "", ""]), null, true],
    ["an extra line with only zeros is left out too", lines(["CASH", "5", ""], ["EXPENSE", "", "5"], [" ", "0", "0.00"]), null, true],
    ["an amount without a code names its line", lines(["CASH", "5", ""], ["EXPENSE", "", "3"], ["", "", "2"]), "Line 3: enter an account code", false],
    ["a negative amount names its line", lines(["CASH", "5", ""], ["EXPENSE", "-5", ""]), "Line 2: enter amounts of 0 or more", false],
    ["both sides on one line names it", lines(["CASH", "5", "5"], ["EXPENSE", "", "0"], ["SALES", "", "5"]), "Line 1: enter a debit or a credit, not both", false],
  ])("%s", (_name, entry, problem, postable) => {
    expect(journalLineProblem(entry)).toBe(problem);
    expect(canPostJournal("Till", entry)).toBe(postable);
    if (postable) expect(journalRequest("Till", entry).lines.map((line) => line.code)).toEqual(["CASH", "EXPENSE"]);
  });

  it("removes a line but keeps two", () => {
    const three = lines(["CASH", "5", ""], ["EXPENSE", "", "5"], ["BANK", "", ""]);
    expect(withoutJournalLine(three, 1).map((line) => line.code)).toEqual(["CASH", "BANK"]);
    expect(withoutJournalLine(withoutJournalLine(three, 1), 0).map((line) => line.code)).toEqual(["CASH", "BANK"]);
  });

  it("posts opening balances to capital, leaving out a zero side", () => {
    expect(openingBalancesJournal("0", "500")).toEqual({
      narration: "Opening balances",
      lines: [
        { code: "BANK", debitRupees: 500, creditRupees: 0 },
        { code: "CAPITAL", debitRupees: 0, creditRupees: 500 },
      ],
    });
    expect(openingBalancesJournal("0.10", "0.20")).toMatchObject({ lines: [{ debitRupees: 0.1 }, { debitRupees: 0.2 }, { creditRupees: 0.3 }] });
    expect(openingBalancesJournal("", "0")).toEqual({ error: "Enter an opening cash or bank amount" });
  });
});
