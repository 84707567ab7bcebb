import { describe, expect, it } from "vitest";

import { computeSimpleBillTotals, type SimpleBillInput } from "./bill-totals";
import { pricingPayableRupees, parsePricingJson, saleTotalPaise } from "./sale-pricing";

const oneLine = (priceRupees: number, qty = 1) => [{ qty, priceRupees }];

describe("computeSimpleBillTotals", () => {
  it("takes 18% out of ₹118 when prices include tax", () => {
    const totals = computeSimpleBillTotals({ items: oneLine(118), taxIncluded: true, taxRatePercent: 18 });
    expect(totals).toMatchObject({
      subtotalRupees: 118,
      taxableRupees: 100,
      gstRupees: 18,
      cgstRupees: 9,
      sgstRupees: 9,
      roundOffRupees: 0,
      totalRupees: 118,
      totalPaise: 11800n,
      gstPaise: 1800n,
    });
  });

  it("adds 18% on ₹100 when prices exclude tax", () => {
    const totals = computeSimpleBillTotals({ items: oneLine(100), taxRatePercent: 18 });
    expect(totals).toMatchObject({ taxableRupees: 100, gstRupees: 18, totalRupees: 118 });
  });

  it.each<[string, Partial<SimpleBillInput>, number, number, number]>([
    ["paise shown", { useDecimalPlaces: true }, -0.75, 105, 10500],
    ["paise setting absent", {}, -0.75, 105, 10500],
    ["paise hidden", { useDecimalPlaces: false }, 0.25, 106, 10600],
  ])("brings ₹105.75 to a whole rupee with %s", (_, options, roundOff, total, paise) => {
    const totals = computeSimpleBillTotals({ items: oneLine(105.75), ...options });
    expect(totals.roundOffRupees).toBe(roundOff);
    expect(totals.totalRupees).toBe(total);
    expect(totals.totalPaise).toBe(BigInt(paise));
  });

  it("totals ₹105.49 with paise hidden as ₹105", () => {
    expect(computeSimpleBillTotals({ items: oneLine(105.49), useDecimalPlaces: false }).totalRupees).toBe(105);
  });

  it("takes a discount on the subtotal before tax", () => {
    const totals = computeSimpleBillTotals({ items: oneLine(200), discountPercent: 10, taxRatePercent: 18 });
    expect(totals).toMatchObject({ discountRupees: 20, taxableRupees: 180, gstRupees: 32.4, totalRupees: 212 });
  });

  it("takes a discount on the total after tax, leaving the GST of the undiscounted subtotal", () => {
    const totals = computeSimpleBillTotals({
      items: oneLine(200),
      discountPercent: 10,
      discountBasis: "total",
      taxRatePercent: 18,
    });
    expect(totals).toMatchObject({ discountRupees: 23.6, taxableRupees: 200, gstRupees: 36, roundOffRupees: -0.4 });
    expect(totals.totalRupees).toBe(212);
  });

  it("never goes below zero and clamps a rupee discount to the subtotal", () => {
    const totals = computeSimpleBillTotals({ items: oneLine(50), discountRupees: 80, taxRatePercent: 5 });
    expect(totals).toMatchObject({ discountRupees: 50, gstRupees: 0, totalRupees: 0, totalPaise: 0n });
  });

  it("rounds the line sum to the paisa", () => {
    const totals = computeSimpleBillTotals({ items: [{ qty: 3, priceRupees: 0.1 }] });
    expect(totals.subtotalRupees).toBe(0.3);
  });
});

// What is charged at the counter must be what every reprint reads back.
describe("charged total and read-back total agree", () => {
  it.each([
    [105.75, true],
    [105.75, false],
    [105.49, false],
    [105.5, false],
    [999.99, false],
  ])("₹%d with useDecimalPlaces %s", (price, useDecimalPlaces) => {
    const totals = computeSimpleBillTotals({ items: oneLine(price), useDecimalPlaces });
    const pricingJson = JSON.stringify({ ...totals, totalPaise: undefined, gstPaise: undefined });
    const pricing = parsePricingJson(pricingJson);
    expect(pricing).not.toBeNull();
    if (!pricing) return;
    expect(pricingPayableRupees(pricing)).toBe(totals.totalRupees);
    const stored = { pricingJson, totalPaise: totals.totalPaise.toString(), items: oneLine(price) };
    expect(saleTotalPaise(stored)).toBe(totals.totalPaise.toString());
  });
});
