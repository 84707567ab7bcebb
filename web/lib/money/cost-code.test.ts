import { describe, expect, it } from "vitest";

import {
  automaticCostCode,
  COST_CODE_PATTERN,
  nearestCostCodeTier,
  normalizeCostCode,
  normalizeCostCodeInput,
  normalizeCostCodeTiers,
  resolveCostCode,
} from "./cost-code";

describe("cost-code tiers", () => {
  it("normalises keys and values and drops what is not a positive amount", () => {
    expect(normalizeCostCodeTiers({ " ab ": 99.6, "C!": 0, LONGER: 10, "d-1": -5, E: "20", F: Number.NaN, "!!": 5 })).toEqual({
      AB: 100,
      LONG: 10,
    });
  });

  it.each([null, [], "AB", { A: 0 }, {}])("has no tiers for %j", (value) => {
    expect(normalizeCostCodeTiers(value)).toBeUndefined();
  });

  it("keeps the first of two keys that normalise to one code", () => {
    expect(normalizeCostCodeTiers({ ab: 10, AB: 20 })).toEqual({ AB: 10 });
  });

  it("picks the nearest tier, the first on a tie, and none for no cost", () => {
    const tiers = { LOW: 100, MID: 200, HIGH: 300 };
    expect(nearestCostCodeTier(140, tiers)).toBe("LOW");
    expect(nearestCostCodeTier(150, tiers)).toBe("LOW");
    expect(nearestCostCodeTier(1000, tiers)).toBe("HIGH");
    expect(nearestCostCodeTier(0, tiers)).toBeNull();
    expect(nearestCostCodeTier(50, null)).toBeNull();
  });
});

describe("resolveCostCode", () => {
  const tiers = { A: 100, B: 500 };
  it.each([
    ["a manual code wins", { manualCode: " x-12345 ", costRupees: 120, tiers }, "X123"],
    ["a blank manual code is ignored", { manualCode: "  ", costRupees: 120, tiers }, "A"],
    ["no cost prints X", { costRupees: null, tiers }, "X"],
    ["a zero cost prints X", { costRupees: 0, tiers }, "X"],
    ["a negative cost prints X", { costRupees: -4, tiers }, "X"],
    ["the nearest tier", { costRupees: 420, tiers }, "B"],
    ["the automatic code without tiers", { costRupees: 420 }, automaticCostCode(420)],
  ])("%s", (_name, input, expected) => {
    expect(resolveCostCode(input)).toBe(expected);
  });
});

describe("automatic cost codes", () => {
  it("are up to four capital letters, never X, the same for the same rounded cost", () => {
    for (const cost of [0.4, 1, 23, 24, 575, 13_823, 331_775, 5_000_000]) {
      expect(automaticCostCode(cost)).toMatch(/^[A-WYZ]{1,4}$/);
    }
    expect(automaticCostCode(99.6)).toBe(automaticCostCode(100));
    expect(automaticCostCode(100)).not.toBe(automaticCostCode(101));
  });

  it("give different costs different codes within what four letters hold", () => {
    const codes = new Set<string>();
    for (let cost = 0; cost < 2000; cost += 1) codes.add(automaticCostCode(cost));
    expect(codes.size).toBe(2000);
  });
});

describe("code input", () => {
  it("keeps what a code may hold", () => {
    expect(normalizeCostCodeInput("ab-c d9!")).toBe("ABCD");
    expect(normalizeCostCode("  ")).toBeNull();
    expect(normalizeCostCode(12)).toBeNull();
    expect(COST_CODE_PATTERN.test("A1B2")).toBe(true);
    expect(COST_CODE_PATTERN.test("A1B2C")).toBe(false);
  });
});
