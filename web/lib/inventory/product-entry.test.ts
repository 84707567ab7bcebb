import { describe, expect, it } from "vitest";

import { formatPercentValue, netAfterPercent, newRowId, percentOffFromNet } from "./product-entry";

describe("percent off and net price", () => {
  it.each([
    [200, 150, 25],
    [300, 200, 33.33],
    [100, 120, 0],
    [100, -10, 100],
    [0, 50, 0],
    [99.99, 0, 100],
  ])("percentOffFromNet(%d, %d) = %d", (sell, net, percent) => {
    expect(percentOffFromNet(sell, net)).toBe(percent);
  });

  it.each([
    [12.5, "12.5"],
    [10, "10"],
    [33.333, "33.33"],
    [33.335, "33.34"],
    [150, "100"],
    [-3, "0"],
    [Number.NaN, "0"],
  ])("formatPercentValue(%d) = %j", (percent, text) => {
    expect(formatPercentValue(percent)).toBe(text);
  });

  it.each([
    [200, 25, 150],
    [99.99, 10, 89.99],
    [100, 120, 0],
    [0, 10, 0],
  ])("netAfterPercent(%d, %d) = %d", (sell, percent, net) => {
    expect(netAfterPercent(sell, percent)).toBe(net);
  });
});

it("row ids are the time and six base-36 characters", () => {
  expect(newRowId(1700000000000, () => 0.5)).toBe("1700000000000-iiiiii");
  expect(newRowId()).toMatch(/^\d+-[0-9a-z]{6}$/);
});
