import { describe, expect, it } from "vitest";

import { cashDialogClosesAtPress, chosenStaffUpiAccountId, quickPayAsksForCash, saveAsksForCash, splitFollowingDue, splitPaymentsOf, splitWithPartTyped } from "./checkout-pay";

describe("quick pay", () => {
  it.each([
    [{ method: "CASH", print: true, view: "counter", quickCash: false }, true],
    [{ method: "CASH", print: true, view: "counter", quickCash: true }, false],
    [{ method: "CASH", print: false, view: "counter", quickCash: false }, false],
    [{ method: "CASH", print: true, view: "full", quickCash: false }, false],
    [{ method: "UPI", print: true, view: "counter", quickCash: false }, false],
  ] as const)("%o asks for the cash first: %s", (input, asks) => {
    expect(quickPayAsksForCash(input)).toBe(asks);
  });
});

describe("Save at the counter", () => {
  const counter = { method: "CASH", view: "counter", quickCash: false, split: false, cashReceivedRupees: 0, dueRupees: 500 } as const;
  it.each([
    ["cash not counted", {}, true],
    ["too little cash counted", { cashReceivedRupees: 499.99 }, true],
    ["the cash counted", { cashReceivedRupees: 500 }, false],
    ["quick cash on", { quickCash: true }, false],
    ["a split", { split: true }, false],
    ["the full view, where the field is", { view: "full" }, false],
    ["UPI", { method: "UPI" }, false],
    ["nothing due", { dueRupees: 0 }, false],
  ] as const)("opens the cash dialog with %s: %s", (_case, change, asks) => {
    expect(saveAsksForCash({ ...counter, ...change })).toBe(asks);
  });
});

describe("the staff UPI account a bill is paid to", () => {
  const options = [
    { id: "acct-1", upiVpa: "ravi@okbank" },
    { id: "acct-2", upiVpa: "ravi.shop@okbank" },
  ];
  it.each([
    ["the default when none was asked for", { source: "STAFF", vpa: "ravi@okbank", options }, null, "acct-1"],
    ["the one asked for", { source: "STAFF", vpa: "ravi.shop@okbank", options }, "acct-2", "acct-2"],
    ["the answer's own when the asked one is gone", { source: "STAFF", vpa: "ravi@okbank", options }, "acct-9", "acct-1"],
    ["none when the account is not a staff one", { source: "BRANCH", vpa: "shop@okbank", options: [] }, null, null],
    ["none without an answer", null, "acct-1", null],
  ] as const)("%s", (_case, answer, asked, id) => {
    expect(chosenStaffUpiAccountId(answer, asked)).toBe(id);
  });
});

describe("a split follows the amount due", () => {
  it.each([
    ["untouched halves are halved again", { cash: "500.00", upi: "500.00" }, 1000, 900, { cash: "450.00", upi: "450.00" }],
    ["a typed cash part stays and UPI takes the rest", { cash: "300", upi: "700" }, 1000, 900, { cash: "300.00", upi: "600.00" }],
    ["cash above the new due is brought down to it", { cash: "800", upi: "200" }, 1000, 600, { cash: "600.00", upi: "0.00" }],
    ["an unchanged due leaves the parts as typed", { cash: "300", upi: "650" }, 1000, 1000, { cash: "300", upi: "650" }],
  ] as const)("%s", (_case, split, before, after, expected) => {
    expect(splitFollowingDue(split, before, after)).toEqual(expected);
  });
});

describe("one part of a split typed", () => {
  it.each([
    ["typed cash leaves UPI the rest of the due", "cash", "2000", 3306, { cash: "2000", upi: "1306.00" }],
    ["typed UPI leaves cash the rest", "upi", "1306.5", 3306, { cash: "1999.50", upi: "1306.5" }],
    ["a part typed above the due leaves the other at 0", "cash", "5000", 3306, { cash: "5000", upi: "0.00" }],
    ["a part cleared gives the other the whole due", "upi", "", 3306, { cash: "3306.00", upi: "" }],
  ] as const)("%s", (_case, part, text, due, expected) => {
    expect(splitWithPartTyped(part, text, due)).toEqual(expected);
  });
});

describe("the cash dialog's completing press", () => {
  it.each([
    { verdict: { kind: "proceed" }, view: "counter", closes: true },
    { verdict: { kind: "refuse", message: "Checking offers…", waitsForOffers: true }, view: "counter", closes: true },
    { verdict: { kind: "refuse", message: "Enter cash received — at least ₹590.00" }, view: "counter", closes: false },
    { verdict: { kind: "ignore" }, view: "counter", closes: false },
    { verdict: { kind: "proceed" }, view: "full", closes: false },
  ] as const)("closes the dialog at the press for $verdict.kind in the $view view: $closes", ({ verdict, view, closes }) => {
    expect(cashDialogClosesAtPress(verdict, view)).toBe(closes);
  });
});

describe("the split as the bill records it", () => {
  it.each([
    { split: { cash: "999.45", upi: "250.55" }, method: "CASH", parts: [["CASH", 999.45], ["UPI", 250.55]] },
    { split: { cash: "100.005", upi: "x" }, method: "UPI", parts: [["CASH", 100.01], ["UPI", 0]] },
    { split: { cash: "500", upi: "500" }, method: "CARD", parts: null },
    { split: null, method: "CASH", parts: null },
  ] as const)("$split paid by $method", ({ split, method, parts }) => {
    const recorded = splitPaymentsOf(split, method);
    expect(recorded ? recorded.map((part) => [part.method, part.amountRupees]) : null).toEqual(parts);
  });
});
