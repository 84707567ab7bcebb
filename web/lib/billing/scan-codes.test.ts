import { describe, expect, it } from "vitest";

import { looksLikeBarcode, normalizeScanCode } from "./scan-codes";

describe("normalizeScanCode", () => {
  it.each([
    ["*ABC123*", "ABC123"],
    ["ABC123\r", "ABC123"],
    ["  8901234567890 \r", "8901234567890"],
    ["**", "**"],
    ["*", "*"],
    ["", ""],
  ])("%j -> %j", (text, code) => {
    expect(normalizeScanCode(text)).toBe(code);
  });
});

describe("looksLikeBarcode", () => {
  it.each([
    ["890123", true],
    ["8901234567890", true],
    ["AB12345678", true],
    ["SKU-12.A", true],
    ["SHIRTCOLLARS", true],
    ["*ABC123*", true],
    ["SHIRT", false],
    ["A1", false],
    ["12", false],
    ["123", true],
    ["blue shirt", false],
    ["", false],
    ["-ABC", false],
  ])("%j -> %s", (text, expected) => {
    expect(looksLikeBarcode(text)).toBe(expected);
  });
});
