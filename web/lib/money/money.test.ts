import { describe, expect, it } from "vitest";

import {
  applyWholeRupeeRule,
  billDiscountAmount,
  formatAmountPlain,
  formatInvoiceMoney,
  formatPaise,
  formatQty,
  formatRupees,
  minSellPaise,
  paiseToRupees,
  roundOffDown,
  roundToPaise,
  rupeesToPaise,
  sortByNumericKey,
} from "./money";

describe("roundToPaise", () => {
  it.each([
    [1.005, 1.0], // 100 x 1.005 is just below 100.5 in double precision
    [2.675, 2.68],
    [-0.125, -0.12],
    [0.025, 0.03],
    [-0.025, -0.02],
    [105.754999, 105.75],
    [0, 0],
  ])("%d -> %d", (input, expected) => {
    expect(roundToPaise(input)).toBe(expected);
  });

  it("never gives negative zero", () => {
    expect(Object.is(roundToPaise(-0.001), 0)).toBe(true);
  });
});

describe("rupees and paise", () => {
  it.each<[number | string | null, bigint]>([
    ["1,234.5", 123450n],
    [1234.5, 123450n],
    ["not a number", 0n],
    ["", 0n],
    [null, 0n],
    [Number.NaN, 0n],
    [Number.POSITIVE_INFINITY, 0n],
    [0.125, 13n], // a half paisa goes up
    [-0.125, -12n],
  ])("rupeesToPaise(%s) = %s", (input, expected) => {
    expect(rupeesToPaise(input)).toBe(expected);
  });

  it.each<[bigint | number | string, number]>([
    [12345n, 123.45],
    ["12345", 123.45],
    [12345, 123.45],
    ["12,345", 123.45],
  ])("paiseToRupees(%s) = %d", (input, expected) => {
    expect(paiseToRupees(input)).toBe(expected);
  });
});

describe("formatPaise", () => {
  it.each<[bigint | number | string, string]>([
    [12345650n, "₹1,23,456.5"],
    [12345650, "₹1,23,456.5"],
    ["12,34,565", "₹12,345.65"],
    ["abc", "₹0"],
    [0n, "₹0"],
    [100n, "₹1"],
    [-5050n, "-₹50.5"],
    [1234.6, "₹12.35"], // a fractional paise number is rounded first
    // beyond double precision the digits stay exact
    ["123456789012345678901", "₹12,34,56,78,90,12,34,56,789.01"],
  ])("%s -> %s", (input, expected) => {
    expect(formatPaise(input)).toBe(expected);
  });

  it("formatRupees goes through paise", () => {
    expect(formatRupees("1,234.5")).toBe("₹1,234.5");
    expect(formatRupees(0.1 + 0.2)).toBe("₹0.3");
  });
});

describe("invoice and plain formats", () => {
  it.each<[number, boolean | undefined, string]>([
    [105, undefined, "₹105.00"],
    [123456.5, true, "₹1,23,456.50"],
    [105.5, false, "₹106"],
    [105.49, false, "₹105"],
    [-0, true, "₹0.00"],
    [Number.NaN, true, "₹0.00"],
  ])("formatInvoiceMoney(%d, useDecimalPlaces %s) = %s", (rupees, useDecimalPlaces, expected) => {
    expect(formatInvoiceMoney(rupees, { useDecimalPlaces })).toBe(expected);
  });

  it("formats A4 amounts and rates without a currency sign", () => {
    expect(formatAmountPlain(123456.5)).toBe("1,23,456.50");
    expect(formatAmountPlain(18, 0)).toBe("18");
  });

  it.each([
    [2, "2"],
    [2.0004, "2"],
    [1.5, "1.5"],
    [1.25, "1.25"],
    [0.3333333, "0.333"],
    [-0, "0"],
  ])("formatQty(%d) = %s", (qty, expected) => {
    expect(formatQty(qty)).toBe(expected);
  });
});

describe("round-off and the whole-rupee rule", () => {
  it.each([
    [105.75, -0.75],
    [100, 0],
    [99.99999999999, 0], // arithmetic noise just below a whole rupee is not a rupee off
    [0.4, -0.4],
  ])("roundOffDown(%d) = %d", (amount, expected) => {
    expect(roundOffDown(amount)).toBe(expected);
  });

  it.each<[number, boolean | null | undefined, number, number]>([
    [105.75, true, -0.75, 105],
    [105.75, undefined, -0.75, 105],
    [105.75, null, -0.75, 105],
    // With paise hidden the total goes to the nearest rupee and the round-off
    // records the difference, so amount + round-off is what was charged.
    [105.75, false, 0.25, 106],
    [105.49, false, -0.49, 105],
    [105.5, false, 0.5, 106],
    [105, false, 0, 105],
  ])("R = %d, useDecimalPlaces %s -> round-off %d, total %d", (amount, useDecimalPlaces, roundOff, total) => {
    const result = applyWholeRupeeRule(amount, useDecimalPlaces);
    expect(result).toEqual({ roundOffRupees: roundOff, totalRupees: total });
    expect(roundToPaise(amount + result.roundOffRupees)).toBe(result.totalRupees);
  });
});

describe("billDiscountAmount", () => {
  it.each([
    [10, 0, 200, 20],
    [150, 0, 200, 200], // a percent never takes more than the base
    [0, 50, 200, 50],
    [0, 250, 200, 200],
    [0, -5, 200, 0],
    [12.5, 0, 99.99, 12.5],
  ])("percent %d, rupees %d on %d -> %d", (percent, rupees, base, expected) => {
    expect(billDiscountAmount(percent, rupees, base)).toBe(expected);
  });
});

describe("sortByNumericKey and minSellPaise", () => {
  const items = [
    { id: "a", price: "" },
    { id: "b", price: "250" },
    { id: "c", price: null },
    { id: "d", price: 100 },
    { id: "e", price: "n/a" },
    { id: "f", price: 250 },
  ];

  it("sorts keys that are not numbers last, ties by the tie-break", () => {
    const sorted = sortByNumericKey(
      items,
      (item) => item.price,
      (a, b) => b.id.localeCompare(a.id),
    );
    expect(sorted.map((item) => item.id)).toEqual(["d", "f", "b", "e", "c", "a"]);
  });

  it("keeps the input order among ties without a tie-break and leaves the input alone", () => {
    expect(sortByNumericKey(items, (item) => item.price).map((item) => item.id)).toEqual(["d", "b", "f", "a", "c", "e"]);
    expect(items[0]?.id).toBe("a");
  });

  it("finds the smallest sell price, Infinity for none", () => {
    expect(minSellPaise([{ sellPaise: "900" }, { sellPaise: null }, { sellPaise: 450 }])).toBe(450);
    expect(minSellPaise([])).toBe(Number.POSITIVE_INFINITY);
    expect(minSellPaise([{ sellPaise: "" }])).toBe(Number.POSITIVE_INFINITY);
  });
});
