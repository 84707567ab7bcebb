import { describe, expect, it } from "vitest";

import { untaxedPricing } from "@/lib/money/pricing-fixtures";
import type { SalePricing } from "@/lib/money/sale-pricing";

import { MEMBERSHIP_LINE_ID, documentTotalRupees, lineNetRupees, offHintText, reconcilePricing } from "./line-amounts";

const base: SalePricing = untaxedPricing(1000);

const taxLine = (taxable: number, gst: number) => ({
  hsnSac: "6109",
  qty: 1,
  taxableRupees: taxable,
  taxRatePercent: 18,
  gstRupees: gst,
  cgstRupees: gst / 2,
  sgstRupees: gst / 2,
  igstRupees: 0,
});

describe("lineNetRupees", () => {
  const fee = { id: MEMBERSHIP_LINE_ID, qty: 1, priceRupees: 499, skipBillDiscounts: true };
  const shirt = { qty: 2, priceRupees: 500 };
  const cap = { qty: 1, priceRupees: 200 };

  it("maps tax lines stored per billable line past the fee line", () => {
    const lines = [fee, shirt, cap];
    const pricing = { ...base, taxLines: [taxLine(900, 162), taxLine(180, 32.4)] };
    expect(lines.map((line, index) => lineNetRupees(line, index, pricing, lines))).toEqual([499, 1062, 212.4]);
  });

  it.each<[string, Partial<SalePricing>, number]>([
    ["catalogue discounts", { catalogLineDiscountRupees: [100, 0] }, 900],
    ["per-line discounts", { lineDiscountRupees: [50, 0] }, 950],
    ["per-line discounts not one per line", { lineDiscountRupees: [50] }, 1000],
    ["a zero tax line", { taxLines: [taxLine(0, 0), taxLine(0, 0)] }, 1000],
  ])("reads %s", (_name, changes, expected) => {
    const lines = [shirt, cap];
    expect(lineNetRupees(shirt, 0, { ...base, ...changes }, lines)).toBe(expected);
  });
});

describe("reconcilePricing and documentTotalRupees", () => {
  it("books a fee the snapshot missed", () => {
    const lines = [{ qty: 1, priceRupees: 1000 }, { id: MEMBERSHIP_LINE_ID, qty: 1, priceRupees: 499 }];
    const reconciled = reconcilePricing(base, lines, "149900");
    expect(reconciled).toMatchObject({ membershipEnrollmentFeeRupees: 499, subtotalBeforeDiscountRupees: 1499, taxableRupees: 1499 });
  });

  it("adds an unexplained stored excess to the taxable amount, but not the list total of a discounted bill", () => {
    const lines = [{ qty: 1, priceRupees: 1000 }];
    expect(reconcilePricing({ ...base, taxableRupees: 900, subtotalRupees: 1000 }, lines, "95000")?.taxableRupees).toBe(950);
    const discounted = { ...base, discountRupees: 100, taxableRupees: 900 };
    expect(reconcilePricing(discounted, lines, "100000")?.taxableRupees).toBe(900);
    expect(documentTotalRupees({ pricing: discounted, totalPaise: "100000", lines, linePayRupees: [900] })).toBe(900);
  });

  it.each([
    ["the snapshot", base, "100000", [1000], 1000],
    ["a stored total that differs", base, "120000", [1000], 1200],
    ["a stored total written with commas", base, "1,20,000", [1000], 1200],
    ["the snapshot over a stored total that is not a number", base, "abc", [1000], 1000],
    ["the line pay sum when the total is 0", null, "0", [120, 80], 200],
  ] as const)("takes %s", (_name, pricing, total, pays, expected) => {
    expect(documentTotalRupees({ pricing, totalPaise: total, lines: [{ qty: 1, priceRupees: 1000 }], linePayRupees: pays })).toBe(expected);
  });
});

describe("offHintText", () => {
  it.each([
    [20, "off 20"],
    [12.5, "off 12.50"],
    [0.004, null],
    [-3, null],
  ])("%s gives %j", (value, expected) => {
    expect(offHintText(value)).toBe(expected);
  });
});
