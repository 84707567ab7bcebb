import { describe, expect, it } from "vitest";

import { buildTestLabelBytes, buildTestReceiptBytes, testCardDocument } from "./printer-tests";
import { buildFargoCardText } from "./staff-card";

const ESC = "\x1b";
const GS = "\x1d";

function latin1(bytes: Uint8Array): string {
  return String.fromCharCode(...bytes);
}

describe("the test receipt", () => {
  it.each([
    ["58mm", 32, [0x80, 0x01]],
    ["80mm", 48, [0x30, 0x02]],
  ] as const)("on %s paper is %i columns wide behind the print-area header", (paper, columns, widthBytes) => {
    const text = latin1(buildTestReceiptBytes("Test Traders", paper));
    const header = `${GS}W${String.fromCharCode(...widthBytes)}${GS}L\x00\x00`;
    const dashes = "-".repeat(columns);
    const line = (left: string, right: string) => left + " ".repeat(columns - left.length - right.length) + right;
    expect(text).toBe(
      `${header}${ESC}@${ESC}a\x01${ESC}E\x01Test Traders\n${ESC}E\x00TEST RECEIPT\n${ESC}a\x00` +
        `${dashes}\n${line("Item A", "Rs.10.00")}\n${line("Item B", "Rs.25.00")}\n${dashes}\n` +
        `${ESC}E\x01${line("TOTAL", "Rs.35.00")}\n${ESC}E\x00\n${GS}V\x01`,
    );
  });

  it("prints a fallback name for a blank shop and no control bytes from the name", () => {
    expect(latin1(buildTestReceiptBytes("  ", "58mm"))).toContain(`${ESC}E\x01Orvane Shop\n`);
    const text = latin1(buildTestReceiptBytes(`Evil${ESC}d\x05Shop`, "58mm"));
    expect(text).toContain(`${ESC}E\x01Evil d Shop\n`);
  });
});

describe("the test label and card", () => {
  it("are the encoders' test label in the printer's language, and a card for the test staff member", () => {
    expect(latin1(buildTestLabelBytes("ZPL", "Test Traders"))).toMatch(/^\^XA[\s\S]*Test Traders[\s\S]*\^XZ/);
    expect(latin1(buildTestLabelBytes("TSPL", "Test Traders"))).toMatch(/^SIZE[\s\S]*Test Traders[\s\S]*PRINT/);
    const card = buildFargoCardText(testCardDocument("Test Traders"));
    expect(card).toContain('"Test Staff"');
    expect(card).toContain('"Cashier"');
    expect(card).toContain('BARCODE 40,');
    expect(card).toContain('"STAFF-TEST-001"');
  });
});
