import { describe, expect, it } from "vitest";

import { receiptColumns, resolveThermalPaper, thermalLayoutFor, thermalWidthDots } from "./print-layout";
import { receiptPrintIdentity } from "./receipt-identity";

describe("thermal geometry", () => {
  it.each([
    ["58mm", 384, 32],
    ["80mm", 560, 48],
    ["A4", 560, 48],
    [undefined, 560, 48],
  ])("%s paper prints %i dots and %i columns", (paper, dots, columns) => {
    expect(thermalWidthDots(paper)).toBe(dots);
    expect(receiptColumns(paper)).toBe(columns);
  });

  it("gives a sheet its dots from its content width", () => {
    expect(thermalLayoutFor("A4", 10)).toMatchObject({ widthMm: 190, maxWidthDots: 1519, safeInsetMm: 0, compact: false });
    expect(thermalLayoutFor("58mm")).toMatchObject({ widthMm: 58, marginMm: 0, maxWidthDots: 384, barcodeHeightPx: 36 });
  });
});

describe("resolveThermalPaper", () => {
  it.each([
    ["A4", "58mm", "80mm", "80mm"],
    ["80mm", "58mm", undefined, "80mm"],
    ["A4", "58mm", undefined, "58mm"],
    ["A4_HALF", "A4", undefined, "80mm"],
    ["58mm", undefined, "", "58mm"],
  ])("paper %s, fallback %s, override %j: %s", (paper, fallback, override, expected) => {
    expect(resolveThermalPaper(paper, fallback, override)).toBe(expected);
  });
});

describe("receiptPrintIdentity", () => {
  it.each([
    [{ billNumber: "INV-7", totalPaise: "70000", invoiceKind: "RETAIL" }, "RETAIL:INV-7:70000"],
    [{ billNumber: " ", totalPaise: "", invoiceKind: "TAX" }, "TAX:draft:0"],
    [{ billNumber: null, totalPaise: 125, invoiceKind: "SOMETHING" }, "TAX:draft:125"],
  ])("%j is %s", (source, identity) => {
    expect(receiptPrintIdentity(source)).toBe(identity);
  });
});
