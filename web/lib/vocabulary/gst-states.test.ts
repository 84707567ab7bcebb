import { describe, expect, it } from "vitest";

import { GST_STATE_NAMES, gstinStateCode, isValidGstinChecksum, normalizeStateCode, stateNameForCode } from "./gst-states";
import { GSTIN_PATTERN } from "./input-limits";

describe("GST state codes", () => {
  it("has 37 codes, without the retired 25 and 28", () => {
    expect(Object.keys(GST_STATE_NAMES)).toHaveLength(37);
    expect(GST_STATE_NAMES["25"]).toBeUndefined();
    expect(GST_STATE_NAMES["28"]).toBeUndefined();
    expect(GST_STATE_NAMES["97"]).toBe("Other Territory");
  });

  it.each<[string | null, string | null]>([
    ["7", "07"],
    ["07", "07"],
    [" 29 ", "29"],
    ["KARNATAKA", "29"],
    ["karnataka", "29"],
    ["Dadra and Nagar Haveli and Daman and Diu", "26"],
    ["25", "25"], // padded, not checked against the table
    ["123", null],
    ["Atlantis", null],
    ["", null],
    [null, null],
  ])("normalizeStateCode(%j) = %j", (text, expected) => {
    expect(normalizeStateCode(text)).toBe(expected);
  });

  it.each<[string, string | null]>([
    ["29", "Karnataka"],
    ["7", "Delhi"],
    ["25", null],
  ])("stateNameForCode(%j) = %j", (code, expected) => {
    expect(stateNameForCode(code)).toBe(expected);
  });

  it.each<[string | null, string | null]>([
    ["27AABCU9603R1ZN", "27"],
    ["AB1234", null],
    [null, null],
  ])("gstinStateCode(%j) = %j", (gstin, expected) => {
    expect(gstinStateCode(gstin)).toBe(expected);
  });
});

describe("GSTIN", () => {
  it.each([
    ["27AABCU9603R1ZM", true],
    ["29AAGCB7383J1Z4", true],
    ["27AABCU9603R0ZM", false], // entity number 0
    ["27AABCU9603R1YM", false], // no Z
    ["27aabcu9603r1zm", false], // upper case only
    ["27AABCU9603R1Z", false],
  ])("pattern %s -> %s", (gstin, expected) => {
    expect(GSTIN_PATTERN.test(gstin)).toBe(expected);
  });

  it.each([
    ["27AABCU9603R1ZN", true],
    [" 27aabcu9603r1zn ", true],
    ["29AAGCB7383J1Z4", true],
    ["27AABCU9603R1ZM", false], // the hint's example: its check character computes to N
    ["29AAGCB7383J1Z5", false],
    ["not a gstin", false],
  ])("check character of %j -> %s", (gstin, expected) => {
    expect(isValidGstinChecksum(gstin)).toBe(expected);
  });
});
