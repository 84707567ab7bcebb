import { describe, expect, it } from "vitest";

import {
  billBarcodeNamesBill,
  applyStorePrefix,
  barcodesEquivalentForLookup,
  billBarcodeSeriesDigit,
  billBarcodeValue,
  isBillBarcodeValue,
  shopBarcodeForStorage,
  shopBarcodePrintPayload,
} from "./barcode-values";

describe("shopBarcodePrintPayload", () => {
  it.each([
    ["8901030865121", "EAN13", "8901030865121"],
    [" 8901 0308 65121 ", "EAN13", "8901030865121"],
    // A wrong check digit would be recomputed by the printer: printed digit for digit instead.
    ["8901030865123", "CODE128", "8901030865123"],
    ["890103086512", "CODE128", "890103086512"],
    ["ABC-123", "CODE128", "ABC-123"],
    ["", "CODE128", ""],
  ])("%j prints as %s", (code, format, value) => {
    expect(shopBarcodePrintPayload(code)).toEqual({ format, value });
  });

  it("cuts stored codes to 64 characters", () => {
    expect(shopBarcodeForStorage(` ${"A".repeat(70)} `)).toHaveLength(64);
  });
});

describe("store prefixes", () => {
  it.each([
    ["890123456", "ab", true, "AB890123456"],
    ["AB890123456", "ab", true, "AB890123456"],
    ["890123456", null, true, "890123456"],
    ["AB890123456", "AB", false, "890123456"],
    ["XY890123456", "AB", false, "890123456"],
    ["ABCDE890", "AB", false, "CDE890"],
    ["SHIRT-1", "AB", false, "SHIRT-1"],
  ])("applyStorePrefix(%j, %j, %s) is %j", (code, store, withPrefix, expected) => {
    expect(applyStorePrefix(code, store, withPrefix)).toBe(expected);
  });

  it.each([
    ["AB890123456", "890123456", true],
    ["ab890123456", "AB890123456", true],
    [" 8901 23456", "890123456", true],
    ["ABCDE890123456", "890123456", false],
    ["", "", false],
    ["890123456", "890123457", false],
  ])("%j and %j equivalent: %s", (a, b, expected) => {
    expect(barcodesEquivalentForLookup(a, b)).toBe(expected);
  });
});

describe("bill barcodes", () => {
  it.each([
    ["INV/2025/000123", "TAX", 1, "102025000123"],
    ["INV/2025/000123", "RETAIL", 1, "012025000123"],
    ["INV/2025/000123", "TAX", 12, "902025000123"],
    ["INV/2025/000123", "RETAIL", -3, "002025000123"],
    ["2025-26/123456789012", "TAX", 1, "103456789012"],
    ["R-7", "RETAIL", 4, "040000000007"],
  ] as const)("%s (%s, series %s) gives %s", (billNumber, kind, digit, expected) => {
    const value = billBarcodeValue(billNumber, kind, digit);
    expect(value).toBe(expected);
    expect(isBillBarcodeValue(value)).toBe(true);
  });

  it.each([
    ["112025000123", false],
    ["10 2025 000123", true],
    ["1020250001234", false],
  ])("isBillBarcodeValue(%j) is %s", (text, expected) => {
    expect(isBillBarcodeValue(text)).toBe(expected);
  });

  it.each([
    { code: "100026270002", bill: "TT/26-27/0002", kind: "TAX", names: true },
    { code: "300026270002", bill: "TT/26-27/0002", kind: "TAX", names: true },
    { code: "010026270002", bill: "TT/26-27/0002", kind: "TAX", names: false },
    { code: "010026270002", bill: "RTL/26-27/0002", kind: "RETAIL", names: true },
    { code: "100000000042", bill: "INV-0042", kind: "TAX", names: true },
    { code: "100000000043", bill: "INV-0042", kind: "TAX", names: false },
    { code: " 100000000042 ", bill: "INV-0042", kind: "TAX", names: true },
    { code: "10000000042", bill: "INV-0042", kind: "TAX", names: false },
    { code: "100000000000", bill: "DRAFT", kind: "TAX", names: false },
  ] as const)("$code names $bill ($kind): $names", ({ code, bill, kind, names }) => {
    expect(billBarcodeNamesBill(code, bill, kind)).toBe(names);
  });

  it.each([
    [{ billBarcodeSeriesDigit: 3.7 }, 3],
    [{ invoice: { billBarcodeSeriesDigit: 12 } }, 9],
    [{ billBarcodeSeriesDigit: "5" }, 1],
    [{ billBarcodeSeriesDigit: Number.NaN }, 1],
    [null, 1],
  ])("series digit of %j is %s", (shop, expected) => {
    expect(billBarcodeSeriesDigit(shop)).toBe(expected);
  });
});
