import { describe, expect, it } from "vitest";

import { bytesToBase64, repeatChar, toPrintableAscii, twoColumnLine } from "./printer-text";

describe("toPrintableAscii", () => {
  it.each([
    ["Café ₹ 10", 40, "Cafe 10"],
    ["  tab\there\r\nnew  line  ", undefined, "tab here new line"],
    ["\x1b@\x1dV\x01cut", undefined, "@ V cut"],
    ["ﬁne ½", undefined, "fine 1 2"],
    ["abcdef", 6, "abcdef"],
    ["abcdefg", 6, "abc..."],
    ["abcdefg", 2, "ab"],
  ])("%j (max %s) is %j", (text, max, expected) => {
    expect(toPrintableAscii(text, max)).toBe(expected);
  });

  it("cuts a long text to exactly max characters, all printable", () => {
    const text = "Lorem ipsum dolor sit amet, consectetur adipisci"; // 48 characters
    const cut = toPrintableAscii(text.slice(0, 45), 40);
    expect(cut).toBe(`${text.slice(0, 37)}...`);
    expect(cut).toHaveLength(40);
    expect(cut).toMatch(/^[\x20-\x7e]*$/);
  });
});

describe("twoColumnLine", () => {
  it.each([
    ["Total", "120.00", 16, "Total     120.00"],
    ["Subtotal", "1200.00", 16, "Subtotal 1200.00"],
    ["Subtotal", "12000.00", 16, "Subtotal12000.00"],
    ["Grand total amount", "1200.00", 16, "Grand to 1200.00"],
    ["Total", "123456789012345678", 16, "T 12345678901234"],
    ["Chai ☕", "₹ 20", 12, "Chai      20"],
  ])("%j | %j in %i columns is %j", (left, right, width, expected) => {
    const line = twoColumnLine(left, right, width);
    expect(line).toBe(expected);
    expect(line.length).toBeLessThanOrEqual(width);
  });
});

describe("repeatChar", () => {
  it.each([
    ["-", 48, 48],
    ["=", 0, 1],
    ["*", -3, 1],
  ])("%j x %i has %i characters", (char, n, length) => {
    expect(repeatChar(char, n)).toBe(char.repeat(length));
  });
});

describe("bytesToBase64", () => {
  it("matches the platform's Base64 for every padding case", () => {
    const bytes = Uint8Array.from({ length: 258 }, (_, index) => (index * 37) & 0xff);
    for (const length of [0, 1, 2, 3, 4, 5, 257, 258]) {
      const slice = bytes.subarray(0, length);
      expect(bytesToBase64(slice)).toBe(Buffer.from(slice).toString("base64"));
    }
  });
});
