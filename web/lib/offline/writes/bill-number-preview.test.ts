import { describe, expect, it } from "vitest";

import { previewBillNumber, type BillNumberPreviewInput } from "./bill-number-preview";

// 14 June 2025 in India: fiscal year 25-26.
const DATE = new Date("2025-06-14T06:00:00.000Z");

function preview(changes: Partial<BillNumberPreviewInput>): string {
  return previewBillNumber({
    kind: "TAX",
    orgName: "Bharat Fabrics",
    storeCode: "",
    numbering: { scheme: "custom", reset: "fiscal_year" },
    customFormat: "{STORE.2}-{SEQ}",
    next: 7,
    cashierCode: "01",
    date: DATE,
    ...changes,
  });
}

describe("previewBillNumber", () => {
  it.each<[string, Partial<BillNumberPreviewInput>, string]>([
    ["the legend's example", { next: 1 }, "BF-0001"],
    ["the store code typed on the form", { storeCode: "KOL" }, "KO-0007"],
    ["the fiscal year and six digits", { customFormat: "{STORE}-{FY}-{SEQ6}" }, "BF-25-26-000007"],
    ["the date tokens", { customFormat: "{STORE}{YYMMDD}{SEQ}", next: 12 }, "BF2506140012"],
    ["the cashier code", { customFormat: "{STORE}{CASHIER}{SEQ}", cashierCode: "7A" }, "BF7A0007"],
    ["no counter yet numbers from 1", { next: null, customFormat: "{STORE}-{SEQ}" }, "BF-0001"],
    ["a blank format falls back to the default template", { customFormat: "  " }, "BF-0007"],
    ["the continuous series", { numbering: { scheme: "continuous", reset: "fiscal_year" } }, "BF/25-26/0007"],
    ["a retail series, cut to the 16 characters a bill number may take", { kind: "RETAIL", numbering: { scheme: "daily", reset: "never" } }, "RT/20250614/0007"],
    ["the default series, in the shop's code", { numbering: { scheme: "continuous", reset: "fiscal_year" }, next: 44 }, "BF/25-26/0044"],
  ])("%s", (_name, changes, expected) => {
    expect(preview(changes)).toBe(expected);
  });
});
