import { describe, expect, it } from "vitest";

import {
  calendarDateKey,
  DEFAULT_BILL_NUMBER_TEMPLATE,
  fiscalYearKey,
  formatBillNumberFromTemplate,
  normalizeBillNumberTemplate,
  templatePeriodKey,
  templateUsesCashier,
} from "./bill-number-template";

// 23:59:59 on 31 March and 00:00 on 1 April 2026 in India; in UTC both are
// still 31 March.
const lastSecondOfYear = new Date("2026-03-31T18:29:59Z");
const firstSecondOfYear = new Date("2026-03-31T18:30:00Z");
const midYear = new Date("2025-10-15T06:00:00Z");

describe("fiscal year and dates in the organisation's zone", () => {
  it.each<[Date, string, string]>([
    [lastSecondOfYear, "25-26", "20260331"],
    [firstSecondOfYear, "26-27", "20260401"],
    [midYear, "25-26", "20251015"],
    [new Date("2000-01-05T00:00:00Z"), "99-00", "20000105"],
  ])("%s -> %s, %s", (date, fiscalYear, day) => {
    expect(fiscalYearKey(date)).toBe(fiscalYear);
    expect(calendarDateKey(date)).toBe(day);
  });

  it("does not read the UTC date", () => {
    expect(fiscalYearKey(firstSecondOfYear, "UTC")).toBe("25-26");
    expect(fiscalYearKey(firstSecondOfYear)).toBe("26-27");
  });
});

describe("templatePeriodKey", () => {
  it.each<[string, Date, string]>([
    ["INV/{FY}/{SEQ}", lastSecondOfYear, "25-26"],
    ["INV/{fy}/{SEQ}", firstSecondOfYear, "26-27"],
    ["{DATE}-{SEQ}", firstSecondOfYear, "20260401"],
    ["{YYMMDD}{SEQ}", lastSecondOfYear, "20260331"],
    ["{FY}-{DATE}-{SEQ}", firstSecondOfYear, "26-27"],
    [DEFAULT_BILL_NUMBER_TEMPLATE, midYear, "ALL"],
    ["", midYear, "ALL"],
  ])("%j on %s -> %s", (template, date, expected) => {
    expect(templatePeriodKey(template, date)).toBe(expected);
  });
});

describe("formatBillNumberFromTemplate", () => {
  const request = { storeCode: "main-1", cashierCode: "c-7x", sequence: 7, date: firstSecondOfYear };

  it.each<[string, Partial<Parameters<typeof formatBillNumberFromTemplate>[0]>, string]>([
    ["the default template", {}, "MAIN1-0007"],
    ["a blank template", { template: "   " }, "MAIN1-0007"],
    ["sequence 0", { sequence: 0 }, "MAIN1-0001"],
    ["a fractional sequence", { sequence: 12.9 }, "MAIN1-0012"],
    ["a sequence longer than the padding", { sequence: 1234567 }, "MAIN1-1234567"],
    ["a store prefix", { template: "{STORE.2}/{SEQ}" }, "MA/0007"],
    ["a store prefix of 0 left as written", { template: "{STORE.0}/{SEQ}" }, "{STORE.0}/0007"],
    ["no store code", { storeCode: " -- " }, "Z-0007"],
    ["lower-case tokens", { template: "{store}-{seq6}" }, "MAIN1-000007"],
    ["the cashier", { template: "{CASHIER}{SEQ}" }, "C70007"],
    ["no cashier", { template: "{CASHIER}{SEQ}", cashierCode: "" }, "000007"],
    ["date tokens on 1 April", { template: "{DATE}|{YYMMDD}|{SEQ}" }, "20260401|260401|0007"],
    ["fiscal year on 1 April", { template: "INV/{FY}/{SEQ}" }, "INV/26-27/0007"],
    ["fiscal year on 31 March", { template: "INV/{FY}/{SEQ}", date: lastSecondOfYear }, "INV/25-26/0007"],
    // the sequence counted in the period it was given, so that period is printed
    ["fiscal year from the period key", { template: "INV/{FY}/{SEQ}", periodKey: "25-26" }, "INV/25-26/0007"],
    ["a period key that is not a fiscal year", { template: "INV/{FY}/{SEQ}", periodKey: "2026-04" }, "INV/26-27/0007"],
  ])("%s", (_, overrides, expected) => {
    expect(formatBillNumberFromTemplate({ ...request, ...overrides })).toBe(expected);
  });

  it("cuts the template to 64 characters", () => {
    const template = `${"A".repeat(60)}{SEQ}`;
    expect(formatBillNumberFromTemplate({ ...request, template })).toBe(`${"A".repeat(60)}{SEQ`);
  });
});

describe("normalizeBillNumberTemplate", () => {
  it.each<[string, string | null]>([
    ["  INV/{FY}/{SEQ}  ", "INV/{FY}/{SEQ}"],
    ["{STORE.3}-{CASHIER}_{seq6}", "{STORE.3}-{CASHIER}_{seq6}"],
    ["INV.{DATE} {SEQ}", "INV.{DATE} {SEQ}"],
    ["INV/{FY}", null],
    ["INV#{SEQ}", null],
    ["", null],
    [`${"A".repeat(60)}{SEQ}`, null],
  ])("%j -> %j", (text, expected) => {
    expect(normalizeBillNumberTemplate(text)).toBe(expected);
  });

  it("knows whether a template names the cashier", () => {
    expect(templateUsesCashier("{cashier}-{SEQ}")).toBe(true);
    expect(templateUsesCashier(DEFAULT_BILL_NUMBER_TEMPLATE)).toBe(false);
  });
});
