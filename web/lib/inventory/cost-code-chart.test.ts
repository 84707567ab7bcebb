// The cost-code chart: what a save sends, the code list with and without a
// chart, and the variant form's Gen.
import { describe, expect, it } from "vitest";

import { autoCostCode } from "@/lib/money/cost-code";

import { chartRowsOf, chartToSave, codeListOf, generatedCostCode, SUGGESTED_COST_CODE_CHART } from "./cost-code-chart";
import type { ShopProduct, ShopVariant } from "./shop-products";

function products(...variants: Array<Pick<ShopVariant, "costCodeLetter" | "costPaise">>): ShopProduct[] {
  return [{ variants: variants.map((variant, index) => ({ id: String(index), ...variant })) } as unknown as ShopProduct];
}

describe("chartToSave", () => {
  it.each([
    ["a later row of the same code wins", [{ code: "a1", rupees: "99.6" }, { code: "A1", rupees: "10" }], { A1: 10 }],
    [
      "blank, zero, non-numeric and over-long rows are dropped; rupees are rounded",
      [
        { code: "", rupees: "5" },
        { code: "B", rupees: "" },
        { code: "C", rupees: "0" },
        { code: "D", rupees: "x" },
        { code: "ABCDE", rupees: "50" },
        { code: "E!", rupees: "50" },
        { code: " f ", rupees: "149.5" },
        { code: "G", rupees: "0.4" },
      ],
      { F: 150 },
    ],
    ["nothing left sends null", [{ code: "", rupees: "" }], null],
  ])("%s", (_case, rows, expected) => {
    expect(chartToSave(rows)).toEqual(expected);
  });

  it("suggests 13 single letters in order with increasing whole amounts, and shows a saved chart in code order", () => {
    const codes = Object.keys(SUGGESTED_COST_CODE_CHART);
    expect(codes).toEqual("ABCDEFGHIJKLM".split(""));
    const amounts = Object.values(SUGGESTED_COST_CODE_CHART);
    expect(amounts.every((amount, index) => Number.isInteger(amount) && (index === 0 || amount > (amounts[index - 1] ?? 0)))).toBe(true);
    expect(chartRowsOf({ Z: 5, B: 9 })).toEqual([
      { code: "B", rupees: "9" },
      { code: "Z", rupees: "5" },
    ]);
  });
});

describe("codeListOf", () => {
  it("with a chart: every chart code with the variants carrying it", () => {
    const list = codeListOf(products({ costCodeLetter: "a", costPaise: "5000" }, { costCodeLetter: "A ", costPaise: null }, { costCodeLetter: "Q", costPaise: "100" }), { B: 200, A: 50 });
    expect(list).toEqual([
      { code: "A", rupees: 50, items: 2, type: "Chart" },
      { code: "B", rupees: 200, items: 0, type: "Chart" },
    ]);
  });

  it("without a chart: codes in use with their mean cost, Auto only when every member has its own cost's code", () => {
    const auto = autoCostCode(120);
    const list = codeListOf(
      products(
        { costCodeLetter: auto, costPaise: "12000" },
        { costCodeLetter: auto.toLowerCase(), costPaise: "12040" },
        { costCodeLetter: "ZZ", costPaise: "10000" },
        { costCodeLetter: "ZZ", costPaise: "20001"  },
        { costCodeLetter: "NC", costPaise: null },
        { costCodeLetter: null, costPaise: "500" },
      ),
      undefined,
    );
    expect(list).toEqual(
      [
        { code: auto, rupees: 120.2, items: 2, type: "Auto" },
        { code: "NC", rupees: null, items: 1, type: "Manual" },
        { code: "ZZ", rupees: 150.01, items: 2, type: "Manual" },
      ].sort((left, right) => (left.code < right.code ? -1 : 1)),
    );
  });
});

describe("generatedCostCode", () => {
  it.each([
    ["480", { A: 100, B: 500 }, "B"],
    ["480", undefined, autoCostCode(480)],
    ["", { A: 100 }, "X"],
    ["0", undefined, "X"],
  ])("cost %j with chart %j gives %j", (cost, tiers, code) => {
    expect(generatedCostCode(cost, tiers)).toBe(code);
  });
});
