import { describe, expect, it } from "vitest";

import {
  hasMultipleTaxRates,
  recordedHalves,
  splitBillGst,
  splitGst,
  supplyOfBill,
  summarizeTaxByRate,
  type TaxLine,
  taxComponentLabel,
  taxOnAmount,
} from "./gst";

describe("taxOnAmount", () => {
  it.each<[string, number, number, boolean, number | null, number, number]>([
    ["18% included in ₹118", 118, 18, true, null, 100, 18],
    ["18% on ₹100 excluded", 100, 18, false, null, 100, 18],
    ["5% included in ₹99", 99, 5, true, null, 94.29, 4.71],
    ["rate 0", 250, 0, true, null, 250, 0],
    ["negative rate", 250, -5, false, null, 250, 0],
    ["manual GST, prices excluding tax", 100, 18, false, 12.345, 100, 12.35],
    ["manual GST, prices including tax", 100, 18, true, 12.5, 87.5, 12.5],
    ["negative manual GST counts as 0", 100, 18, true, -3, 100, 0],
  ])("%s", (_, amount, rate, inclusive, manual, taxable, gst) => {
    expect(taxOnAmount(amount, rate, inclusive, manual)).toEqual({ taxableRupees: taxable, gstRupees: gst });
  });

  it("ignores a manual GST that is not a finite number", () => {
    expect(taxOnAmount(100, 18, false, Number.NaN)).toEqual({ taxableRupees: 100, gstRupees: 18 });
  });
});

describe("supplyOfBill", () => {
  it.each<[string, Parameters<typeof supplyOfBill>[0], ReturnType<typeof supplyOfBill>]>([
    ["a buyer registered in another state", { sellerGstin: "27AAPFU0939F1ZV", buyerGstin: "29AAACR5055K1Z3" }, { supplyType: "INTER", sellerStateCode: "27", placeOfSupply: "29" }],
    ["a buyer registered in the shop's state", { sellerGstin: "27AAPFU0939F1ZV", buyerGstin: "27AAACR5055K1Z3" }, { supplyType: "INTRA", sellerStateCode: "27", placeOfSupply: "27" }],
    ["a place of supply chosen on the bill", { sellerGstin: "27AAPFU0939F1ZV", chosenStateCode: "Karnataka" }, { supplyType: "INTER", sellerStateCode: "27", placeOfSupply: "29" }],
    ["the buyer's GSTIN over the chosen state", { sellerGstin: "27AAPFU0939F1ZV", buyerGstin: "27AAACR5055K1Z3", chosenStateCode: "29" }, { supplyType: "INTRA", sellerStateCode: "27", placeOfSupply: "27" }],
    ["a walk-in customer", { sellerGstin: "27AAPFU0939F1ZV" }, { supplyType: "INTRA", sellerStateCode: "27", placeOfSupply: "27" }],
    ["a shop known by its settings' state only", { sellerStateCode: "7", buyerGstin: "29AAACR5055K1Z3" }, { supplyType: "INTER", sellerStateCode: "07", placeOfSupply: "29" }],
    ["a shop without a state", { buyerGstin: "29AAACR5055K1Z3" }, { supplyType: "INTRA", sellerStateCode: null, placeOfSupply: "29" }],
  ])("%s", (_name, facts, supply) => {
    expect(supplyOfBill(facts)).toEqual(supply);
  });
});

describe("splitGst", () => {
  it.each<[number, "INTRA" | "INTER", [number, number, number, number]]>([
    [0.05, "INTRA", [0.05, 0.03, 0.02, 0]],
    [0.05, "INTER", [0.05, 0, 0, 0.05]],
    [18, "INTRA", [18, 9, 9, 0]],
    [-4, "INTRA", [0, 0, 0, 0]],
    [1.005, "INTER", [1, 0, 0, 1]],
  ])("%d %s", (gst, supplyType, [total, cgst, sgst, igst]) => {
    expect(splitGst(gst, supplyType)).toEqual({ gstRupees: total, cgstRupees: cgst, sgstRupees: sgst, igstRupees: igst });
  });
});

function taxLine(taxRatePercent: number, gstRupees: number, overrides: Partial<TaxLine> = {}): TaxLine {
  const { cgstRupees, sgstRupees } = splitGst(gstRupees, "INTRA");
  return { hsnSac: "00", qty: 1, taxableRupees: 100, taxRatePercent, gstRupees, cgstRupees, sgstRupees, igstRupees: 0, ...overrides };
}

describe("tax summary", () => {
  const lines = [taxLine(18, 18), taxLine(5, 0.05), taxLine(0, 0), taxLine(18, 0.1), taxLine(0, 2)];

  it("groups by exact rate in ascending order, skipping untaxed lines", () => {
    expect(summarizeTaxByRate(lines)).toEqual([
      { ratePercent: 0, cgstRupees: 1, sgstRupees: 1, igstRupees: 0, gstRupees: 2 },
      { ratePercent: 5, cgstRupees: 0.03, sgstRupees: 0.02, igstRupees: 0, gstRupees: 0.05 },
      { ratePercent: 18, cgstRupees: 9.05, sgstRupees: 9.05, igstRupees: 0, gstRupees: 18.1 },
    ]);
  });

  it("splits a rate's whole GST into halves a paisa apart at most, however the lines split theirs", () => {
    // Five lines of 0.05 each send their odd paisa to CGST: 0.15 / 0.10 when added up.
    const odd = Array.from({ length: 5 }, () => taxLine(18, 0.05));
    expect(summarizeTaxByRate(odd)).toEqual([{ ratePercent: 18, cgstRupees: 0.13, sgstRupees: 0.12, igstRupees: 0, gstRupees: 0.25 }]);
    const inter = odd.map((line) => ({ ...line, cgstRupees: 0, sgstRupees: 0, igstRupees: 0.05 }));
    expect(summarizeTaxByRate(inter)).toEqual([{ ratePercent: 18, cgstRupees: 0, sgstRupees: 0, igstRupees: 0.25, gstRupees: 0.25 }]);
  });

  it.each<[string, TaxLine[], number, "INTRA" | "INTER", [number, number, number, number]]>([
    ["one rate: the rate's split", Array.from({ length: 5 }, () => taxLine(18, 0.05)), 0.25, "INTRA", [0.25, 0.13, 0.12, 0]],
    // 0.05 at 5 % and 0.05 at 18 %: each rate gives its odd paisa to CGST.
    ["two rates: the rates' halves added", [taxLine(5, 0.05), taxLine(18, 0.05)], 0.1, "INTRA", [0.1, 0.06, 0.04, 0]],
    ["between states: all IGST", [taxLine(18, 0.05)], 0.05, "INTER", [0.05, 0, 0, 0.05]],
    ["lines that do not add up: the plain split", [taxLine(18, 1)], 2, "INTRA", [2, 1, 1, 0]],
  ])("splitBillGst: %s", (_name, lines, gst, supply, [total, cgst, sgst, igst]) => {
    expect(splitBillGst(lines, gst, supply)).toEqual({ gstRupees: total, cgstRupees: cgst, sgstRupees: sgst, igstRupees: igst });
  });

  it.each<[string, { cgstRupees: number; sgstRupees: number } | null, [number, number]]>([
    ["the record's halves when they split the rate's GST evenly", { cgstRupees: 39.89, sgstRupees: 39.9 }, [39.89, 39.9]],
    ["the rate's split when the record's halves are paise apart", { cgstRupees: 39.91, sgstRupees: 39.88 }, [39.9, 39.89]],
    ["the rate's split when the record holds another GST", { cgstRupees: 39.72, sgstRupees: 39.72 }, [39.9, 39.89]],
    ["the rate's split without a record", null, [39.9, 39.89]],
  ])("recordedHalves: %s", (_name, recorded, [cgst, sgst]) => {
    const summary = { ratePercent: 18, cgstRupees: 39.9, sgstRupees: 39.89, igstRupees: 0, gstRupees: 79.79 };
    expect(recordedHalves(summary, recorded)).toEqual({ cgstRupees: cgst, sgstRupees: sgst });
  });

  it("rounds to the paisa after each addition", () => {
    const many = Array.from({ length: 10 }, () => taxLine(12, 0.1, { cgstRupees: 0.05, sgstRupees: 0.05 }));
    expect(summarizeTaxByRate(many)[0]?.gstRupees).toBe(1);
  });

  it.each<[TaxLine[], boolean]>([
    [[taxLine(18, 18), taxLine(18, 9)], false],
    [[taxLine(18, 18), taxLine(5, 1)], true],
    [[taxLine(18, 18), taxLine(0, 0)], false],
    [[taxLine(18, 18), taxLine(0, 0.004)], false],
    [[taxLine(18, 18), taxLine(0, 0.01)], true],
  ])("hasMultipleTaxRates #%#", (taxLines, expected) => {
    expect(hasMultipleTaxRates(taxLines)).toBe(expected);
  });

  it.each<[Parameters<typeof taxComponentLabel>, string]>([
    [["CGST", 18, false, false], "CGST"],
    [["SGST", 18, true, false], "SGST incl."],
    [["CGST", 18, false, true], "CGST (9.00%)"],
    [["SGST", 5, true, true], "SGST (2.50%) incl."],
    [["IGST", 18, false, true], "IGST (18.00%)"],
    [["IGST", 12, true, false], "IGST incl."],
  ])("taxComponentLabel%j = %s", (args, expected) => {
    expect(taxComponentLabel(...args)).toBe(expected);
  });
});
