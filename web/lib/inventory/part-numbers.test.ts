import { describe, expect, it } from "vitest";

import {
  cartonCount,
  isAutomaticPartPrefix,
  joinPartNumber,
  normalizePartNumber,
  packCode,
  partNumberInput,
  splitPartStem,
} from "./part-numbers";

describe("part-number text", () => {
  it.each([
    ["klb 07", "KLB07"],
    ["a--b---c", "A-B-C"],
    ["x/y_z.9", "XYZ9"],
    ["-KLB-", "-KLB-"],
    ["A".repeat(45), "A".repeat(40)],
  ])("partNumberInput(%j) = %j", (typed, kept) => {
    expect(partNumberInput(typed)).toBe(kept);
  });

  it.each([
    ["-KLB-", "KLB"],
    ["--KLB--", "KLB"],
    [" klt-89-a ", "KLT-89-A"],
    ["", ""],
  ])("normalizePartNumber(%j) = %j", (typed, stored) => {
    expect(normalizePartNumber(typed)).toBe(stored);
  });

  it.each([
    ["KLT-89", "KLT-89-A", "KLT-89-A"],
    ["KLT-89", "A", "KLT-89-A"],
    ["klt-89-", "-a", "KLT-89-A"],
    ["KLB", "", "KLB"],
    ["", "aw", "AW"],
    ["", "", ""],
  ])("joinPartNumber(%j, %j) = %j", (prefix, suffix, joined) => {
    expect(joinPartNumber(prefix, suffix)).toBe(joined);
  });
});

describe("packaging codes and counts", () => {
  it.each<[string, number | string, string | null]>([
    ["KLB07", 10, "KLB07-10"],
    ["KLB07", 9.6, "KLB07-10"],
    ["", 10, null],
    ["KLB07", 0.4, null],
    ["KLB07", "x", null],
    ["A".repeat(62), 10, null],
    ["A".repeat(61), 10, `${"A".repeat(61)}-10`],
  ])("packCode(%j, %j) = %j", (part, pack, code) => {
    expect(packCode(part, pack)).toBe(code);
  });

  it.each([
    [25, 10, 2],
    [30, 10, 3],
    [9, 10, 0],
    [25, 0.4, 0],
    [-5, 10, 0],
    [24.6, 12.4, 2],
  ])("cartonCount(%d, %d) = %d", (pieces, pack, count) => {
    expect(cartonCount(pieces, pack)).toBe(count);
  });
});

describe("part stems", () => {
  it.each([
    ["KLB07", { stem: "KLB", sequence: 7 }],
    ["ab99", { stem: "AB", sequence: 99 }],
    ["KLB00", null],
    ["KLB7", null],
    ["K07", null],
    ["ABCDEFG07", null],
    ["KLB-07", null],
  ])("splitPartStem(%j)", (part, split) => {
    expect(splitPartStem(part)).toEqual(split);
  });

  it.each([
    ["KLB", true],
    ["klbxyz", true],
    ["K", false],
    ["KLB07", false],
    ["KLT-89", false],
  ])("isAutomaticPartPrefix(%j) = %s", (prefix, automatic) => {
    expect(isAutomaticPartPrefix(prefix)).toBe(automatic);
  });
});
