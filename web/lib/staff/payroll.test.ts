import { describe, expect, it } from "vitest";

import { advanceRequest, blankAdvanceForm, entryActions, explanationLines, finalAmountStart, hasUnsavedChange, payConfirmation, payrollEmptyHint, payrollRequest, payslipNetPay, startingMonth } from "./payroll";
import { basePayPaise, monthDaysUnder, PayrollEntry, payDaysOf } from "./payroll-contract";

function entry(overrides: Record<string, unknown> = {}): PayrollEntry {
  return PayrollEntry.parse({
    id: "e-1",
    staff: { id: "s-1", name: "Ravi Kumar", roleTitle: "Cashier", wagePaise: "3000000", wagePeriod: "MONTHLY" },
    year: 2026,
    month: 1,
    presentDays: 31,
    halfDays: 0,
    absentDays: 0,
    paidLeaveDays: 0,
    workingDays: 31,
    basePaise: "3000000",
    calculatedPaise: "3000000",
    adjustmentPaise: "0",
    finalAmountPaise: "3000000",
    status: "DRAFT",
    notes: null,
    ...overrides,
  });
}

const absences = { presentDays: 28, halfDays: 1, absentDays: 2, basePaise: "2758064", calculatedPaise: "2758064", finalAmountPaise: "2758064" };

describe("explanation lines", () => {
  it.each([
    ["a 31-day month fully present", {}, ["Base salary (31 of 31 days) ₹30,000", "₹30,000/month · ₹967.74/day", "Net pay ₹30,000"]],
    [
      "two absences and a half day",
      absences,
      ["Base salary (28.5 of 31 days) ₹27,580.64", "₹30,000/month · ₹967.74/day · ₹2,419.36 deducted for absence", "Net pay ₹27,580.64"],
    ],
    [
      "the same with commission and advance recovery",
      {
        ...absences,
        calculatedPaise: "2708064",
        finalAmountPaise: "2708064",
        breakdown: { basePaise: "2758064", commissionPaise: "50000", earningsPaise: "0", deductionsPaise: "0" },
        commission: { invoiceCount: 1, eligibleSalesPaise: "2500000", returnedValuePaise: "0", returnAdjustmentPaise: "0" },
        advanceDeductionPaise: "100000",
      },
      [
        "Base salary (28.5 of 31 days) ₹27,580.64",
        "₹30,000/month · ₹967.74/day · ₹2,419.36 deducted for absence",
        "Sales commission + ₹500",
        "1 invoice · ₹25,000 eligible sales",
        "Advance recovery − ₹1,000",
        "Net pay ₹27,080.64",
      ],
    ],
    [
      "a daily wage",
      { staff: { id: "s-2", name: "Suresh", wagePaise: "60000", wagePeriod: "DAILY" }, presentDays: 20, absentDays: 10, workingDays: 30, basePaise: "1200000", calculatedPaise: "1200000" },
      ["Base salary (20 of 30 days) ₹12,000", "Net pay ₹12,000"],
    ],
    [
      "a month read under the unmarked-day rule: the server's pay days, not the marks alone",
      { presentDays: 1, halfDays: 1, absentDays: 1, paidDays: 29.5, basePaise: "2854838", calculatedPaise: "2854838", finalAmountPaise: "2854838" },
      ["Base salary (29.5 of 31 days) ₹28,548.38", "₹30,000/month · ₹967.74/day · ₹1,451.62 deducted for absence", "Net pay ₹28,548.38"],
    ],
    ["no wage and no breakdown", { staff: { id: "s-3", name: "Pooja", wagePaise: null }, basePaise: "0", calculatedPaise: "0" }, ["Set a salary or commission on the Team tab first"]],
  ])("%s", (_name, overrides, expected) => {
    const lines = explanationLines(entry(overrides)).map((line) => (line.amount === undefined ? line.label : `${line.label} ${line.amount}`));
    expect(lines).toEqual(expected);
  });
});

describe("base pay under the unmarked-day rule", () => {
  // ₹21,000 a month, 31 days: one present, one half day, one absence, 28 days nobody marked.
  const marked = { presentDays: 1, halfDays: 1, absentDays: 1, paidLeaveDays: 0 };
  it.each([
    ["EXCLUDED keeps a monthly salary for the unmarked days", "EXCLUDED", "MONTHLY", "2100000", { presentDays: 1, absentDays: 1 }, 29.5, 1998387n],
    ["EXCLUDED pays a daily wage only for days worked", "EXCLUDED", "DAILY", "70000", { presentDays: 1, absentDays: 1 }, 1.5, 105000n],
    ["PRESENT counts them present", "PRESENT", "MONTHLY", "2100000", { presentDays: 29, absentDays: 1 }, 29.5, 1998387n],
    ["PRESENT pays a daily wage for them", "PRESENT", "DAILY", "70000", { presentDays: 29, absentDays: 1 }, 29.5, 2065000n],
    ["ABSENT counts them absent", "ABSENT", "MONTHLY", "2100000", { presentDays: 1, absentDays: 29 }, 1.5, 101612n],
  ] as const)("%s", (_name, policy, period, wage, counts, payDays, base) => {
    const read = monthDaysUnder(policy, marked, 31);
    expect(read.counts).toMatchObject(counts);
    expect(payDaysOf(period, read.counts, read.unmarkedDays)).toBe(payDays);
    expect(basePayPaise(BigInt(wage), period, read.counts, 31, read.unmarkedDays)).toBe(base);
  });

  it("finds no unmarked days in a month marked throughout", () => {
    expect(monthDaysUnder("EXCLUDED", { presentDays: 29, halfDays: 1, absentDays: 1, paidLeaveDays: 0 }, 31).unmarkedDays).toBe(0);
  });
});

describe("the final amount and the buttons", () => {
  it("starts the input at the calculated pay without an adjustment, else at the final amount", () => {
    expect(finalAmountStart(entry({ calculatedPaise: "2758064", finalAmountPaise: "2758064" }))).toBe("27580.64");
    expect(finalAmountStart(entry({ calculatedPaise: "2758064", adjustmentPaise: "-58064", finalAmountPaise: "2700000" }))).toBe("27000");
  });

  const stored = entry({ notes: "Stored note", adjustmentPaise: "50", finalAmountPaise: "3000050" });
  it.each([
    ["Mark processed", "process" as const, { payrollId: "e-1", status: "FINALIZED" }],
    ["Confirm payment", "pay" as const, { payrollId: "e-1", status: "PAID", notes: "Stored note" }],
    ["Save", "save" as const, { payrollId: "e-1", finalAmountRupees: 29500.5, notes: "Bonus cut" }],
    ["Reopen draft", "reopen" as const, { payrollId: "e-1", status: "DRAFT" }],
  ])("%s sends exactly its body", (_name, action, body) => {
    expect(payrollRequest(action, stored, { finalText: "29,500.50", note: "Bonus cut" })).toEqual(body);
  });

  it("holds the status buttons while an amount or note is unsaved, and names the stored amount", () => {
    for (const draft of [{ finalText: "100" }, { note: "changed" }, { finalText: "abc" }]) {
      expect(hasUnsavedChange(stored, draft)).toBe(true);
      expect(entryActions(stored, true, true)).toMatchObject({ statusDisabled: true, hint: "Save your changes first" });
    }
    expect(hasUnsavedChange(stored, { finalText: "30000.50", note: "Stored note" })).toBe(false);
    expect(entryActions(stored, true, false)).toMatchObject({ statusDisabled: false, hint: null });
    expect(payConfirmation(stored).body).toBe("₹30,000.5 will be recorded as paid for January 2026, posted to shop expenses, and any open advance will be recovered.");
  });

  it("refuses a final amount that is not 0 or more", () => {
    for (const finalText of ["-5", "12.345", "", "1e3"]) expect(payrollRequest("save", stored, { finalText })).toEqual({ error: "Enter a final amount of 0 or more" });
  });

  it("tells a manager to generate an empty month, and anyone else that the owner does", () => {
    expect([payrollEmptyHint(true), payrollEmptyHint(false)]).toEqual([
      "Generate payroll to calculate salaries from attendance.",
      "The owner generates payroll from attendance; salaries show here once it is generated.",
    ]);
  });

  it("offers no edits on a paid entry, and only managers reopen it", () => {
    const paid = entry({ status: "PAID" });
    expect(entryActions(paid, true, false)).toMatchObject({ editable: false, canReopen: true });
    expect(entryActions(paid, false, false)).toMatchObject({ editable: false, canReopen: false });
  });
});

describe("advances, the month and the payslip", () => {
  it.each([
    ["no staff", { staffId: "", amount: "500" }, { error: "Select staff and enter amount" }],
    ["no amount", { staffId: "s-1", amount: "" }, { error: "Select staff and enter amount" }],
    ["a zero amount", { staffId: "s-1", amount: "0" }, { error: "Select staff and enter amount" }],
    ["a blank note", { staffId: "s-1", amount: "500.25", notes: "  " }, { staffId: "s-1", amountRupees: 500.25, givenDate: "2026-01-31", paymentMethod: "CASH" }],
    ["a note", { staffId: "s-1", amount: "500", notes: " Medical " }, { staffId: "s-1", amountRupees: 500, notes: "Medical", givenDate: "2026-01-31", paymentMethod: "CASH" }],
  ])("checks an advance with %s", (_name, form, expected) => {
    expect(advanceRequest({ ...blankAdvanceForm("2026-01-31"), ...form })).toEqual(expected);
  });

  it("starts at the organisation's month, not the UTC one", () => {
    // 20:00 UTC on 31 January is already 1 February in India.
    expect(startingMonth("Asia/Kolkata", new Date("2026-01-31T20:00:00Z"))).toEqual({ year: 2026, month: 2 });
    expect(startingMonth(null, new Date("2026-01-31T20:00:00Z"))).toEqual({ year: 2026, month: 2 });
  });

  it("shows the payslip's net pay as plain rupees of the final amount", () => {
    expect(payslipNetPay(entry({ finalAmountPaise: "1700025" }))).toBe("₹17000.25");
  });
});
