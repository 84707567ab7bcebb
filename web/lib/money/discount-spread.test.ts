import { describe, expect, it } from "vitest";

import {
  hasLineDiscountHints,
  lineDiscountsFromStored,
  spreadBillDiscount,
  spreadLineDiscounts,
} from "./discount-spread";
import { parsePricingJson, type SalePricing } from "./sale-pricing";

const lines = [
  { qty: 1, priceRupees: 100 },
  { qty: 2, priceRupees: 50 },
  { qty: 1, priceRupees: 499, skipBillDiscounts: true },
  { qty: 3, priceRupees: 33.33 },
];

const discounts = (rows: { lineDiscountRupees: number }[] | null) => rows?.map((row) => row.lineDiscountRupees) ?? null;

describe("spreadBillDiscount", () => {
  it("shares the discount by line amount, the last eligible line taking the rest", () => {
    const rows = spreadBillDiscount(lines, 10);
    expect(discounts(rows)).toEqual([3.33, 3.33, 0, 3.34]);
    expect(rows[3]).toEqual({
      qty: 3,
      priceRupees: 33.33,
      originalLineRupees: 99.99,
      lineDiscountRupees: 3.34,
      discountedLineRupees: 96.65,
      discountedUnitRupees: 96.65 / 3,
    });
  });

  it("leaves every line whole for a zero discount", () => {
    expect(discounts(spreadBillDiscount(lines, 0))).toEqual([0, 0, 0, 0]);
    expect(discounts(spreadBillDiscount(lines, -10))).toEqual([0, 0, 0, 0]);
  });

  it("never takes more than a line's amount", () => {
    expect(discounts(spreadBillDiscount([{ qty: 1, priceRupees: 10 }], 25))).toEqual([10]);
  });

  it("gives a unit price of 0 for a zero quantity", () => {
    expect(spreadBillDiscount([{ qty: 0, priceRupees: 10 }], 5)[0]?.discountedUnitRupees).toBe(0);
  });
});

describe("lineDiscountsFromStored", () => {
  it("clamps stored values to the line and skips lines without bill discounts", () => {
    expect(discounts(lineDiscountsFromStored(lines, [5, 150, 20, -1]))).toEqual([5, 100, 0, 0]);
  });
});

describe("spreadLineDiscounts", () => {
  const base = { hintsEnabled: true, billDiscountRupees: 30 };

  it.each<[string, Parameters<typeof spreadLineDiscounts>[1], number[] | null]>([
    ["hints off", { ...base, hintsEnabled: false, storedLineDiscountRupees: [1, 2, 3, 4] }, null],
    ["no bill discount", { ...base, billDiscountRupees: 0, storedLineDiscountRupees: [1, 2, 3, 4] }, null],
    ["rupee manual discount without offer lines", { ...base, manualDiscountMode: "rupees", storedLineDiscountRupees: [1, 2, 0, 4] }, null],
    ["the stored list with one entry per line", { ...base, storedLineDiscountRupees: [1, 2, 0, 4] }, [1, 2, 0, 4]],
    [
      "offer lines plus the spread percent discount",
      { ...base, manualDiscountMode: "percent", percentManualDiscountRupees: 10, offerLineDiscountRupees: [5, 0, 0, 1] },
      [8.33, 3.33, 0, 4.34],
    ],
    ["the spread percent discount", { ...base, manualDiscountMode: "percent", percentManualDiscountRupees: 10 }, [3.33, 3.33, 0, 3.34]],
    ["a stored list of the wrong length and nothing else", { ...base, storedLineDiscountRupees: [1] }, null],
  ])("%s", (_, options, expected) => {
    expect(discounts(spreadLineDiscounts(lines, options))).toEqual(expected);
  });
});

describe("hasLineDiscountHints", () => {
  const snapshot = (fields: Partial<SalePricing>) => parsePricingJson({ subtotalRupees: 100, ...fields });

  it.each<[string, Parameters<typeof hasLineDiscountHints>, boolean]>([
    ["a plain bill", [snapshot({})], false],
    ["no snapshot", [null], false],
    ["a catalogue discount", [snapshot({ catalogDiscountRupees: 1 })], true],
    ["an offer discount passed in", [snapshot({}), undefined, 5], true],
    ["an offer override of 0 beats the snapshot", [snapshot({ offerDiscountRupees: 5 }), undefined, 0], false],
    ["a membership discount", [snapshot({ membershipDiscountRupees: 0.01 })], true],
    ["a stored line discount", [snapshot({ lineDiscountRupees: [0, 0.005] })], true],
    ["percent mode passed in", [snapshot({}), "percent"], true],
    ["rupee mode passed in beats the snapshot's percent", [snapshot({ discountPercent: 10 }), "rupees"], false],
    ["the snapshot's percent mode", [snapshot({ manualDiscountMode: "percent" })], true],
    ["the snapshot's discount percent", [snapshot({ discountPercent: 5 })], true],
    ["the snapshot's rupee mode", [snapshot({ manualDiscountMode: "rupees", manualDiscountPercent: 5 })], false],
  ])("%s", (_, args, expected) => {
    expect(hasLineDiscountHints(...args)).toBe(expected);
  });
});
