// QR codes, barcodes and the GST A4 form drawn by Chromium: every code must
// scan back to its text, and the A4 form must fill its page as printed.
import { BarcodeFormat } from "@zxing/library";
import { describe, expect, it } from "vitest";

import { buildInvoiceProbe, useProbePage } from "./browser";
import { readPixels } from "./code-reading";
import type { InvoiceProbe } from "./invoice-probe";

const { call: callProbe } = useProbePage<InvoiceProbe>(buildInvoiceProbe, "__invoiceProbe");

const LINEAR = [BarcodeFormat.EAN_13, BarcodeFormat.CODE_128];

describe("qrCodeSvg in Chromium", () => {
  const uri = "upi://pay?pa=shop%40okbank&pn=Test%20Traders&am=700.00&cu=INR&tn=INV%2F2025%2F000123";
  it.each([72, 88])("scans back at %s px", async (width) => {
    const { markup, pixels } = await callProbe("qr", uri, width, 3);
    expect(markup).toMatch(/class="invoice-code-svg"/);
    expect(markup).toMatch(/<path class="invoice-code-bg" fill="#ffffff"/);
    expect(markup).toMatch(/<path class="invoice-code-ink" stroke="#000000"/);
    expect(readPixels(pixels, [BarcodeFormat.QR_CODE]).text).toBe(uri);
  });

  it("draws nothing for blank text", async () => {
    expect((await callProbe("qr", "  ", 72, 1)).markup).toBeNull();
  });
});

describe("ShopBarcode in Chromium", () => {
  it.each([
    ["an EAN-13 item code at the narrowest bars", "8901030865121", 1, BarcodeFormat.EAN_13],
    ["an EAN-13 item code at the widest bars", "8901030865121", 2, BarcodeFormat.EAN_13],
    ["a wrong check digit, as Code 128", "8901030865123", 1.6, BarcodeFormat.CODE_128],
    ["a text code", "ABC-123", 1.6, BarcodeFormat.CODE_128],
    ["a bill barcode", "102025000123", 2, BarcodeFormat.CODE_128],
  ])("scans back %s", async (_name, value, barWidth, format) => {
    const { markup, pixels } = await callProbe("shopBarcode", { value, barWidth, height: 40, showText: false }, 2);
    expect(markup).toContain("invoice-code-svg");
    expect(markup).toContain("invoice-code-ink");
    expect(readPixels(pixels, LINEAR)).toEqual({ text: value, format });
  });
});

describe("templateBarcodeSvg in Chromium", () => {
  const viewBoxWidth = (markup: string) => Number(/viewBox="0 0 ([\d.]+)/.exec(markup)?.[1]);

  it.each(["8901030865121", "SHIRT-00042"])("scans back %s at both module-width limits", async (code) => {
    const narrow = await callProbe("templateBarcode", code, { widthMm: 8, heightMm: 12 }, 3);
    const wide = await callProbe("templateBarcode", code, { widthMm: 200, heightMm: 12 }, 3);
    for (const drawn of [narrow, wide]) {
      expect(drawn.markup).toContain('preserveAspectRatio="xMidYMid meet"');
      expect(readPixels(drawn.pixels, LINEAR).text).toBe(code);
    }
    // Clamped to 1.35 and 2.85 px modules: the drawings differ by that ratio, less their quiet zones.
    const quiet = 2 * Math.round((0.4 * 96) / 25.4);
    expect((viewBoxWidth(wide.markup) - quiet) / (viewBoxWidth(narrow.markup) - quiet)).toBeCloseTo(2.85 / 1.35, 1);
  });

  it("draws nothing for a blank code", async () => {
    expect((await callProbe("templateBarcode", "   ", { widthMm: 40, heightMm: 12 }, 1)).markup).toBe("");
  });
});

describe("fillGstA4Page in Chromium", () => {
  it("fills a full sheet of one line, keeping at least 100 px of filler", async () => {
    const filled = await callProbe("fillGstA4", 1, "A4");
    expect(filled.result).toMatchObject({ half: false, pageHeightPx: 1047 });
    expect(filled.result!.fillerPx).toBeGreaterThanOrEqual(100);
    expect(filled.formHeight).toBeGreaterThanOrEqual(1045);
    expect(filled.footerStyles).toEqual(["86px"]);
  });

  it("shrinks a half sheet of 60 lines to no filler and a 36 px footer, then clips at 484 px", async () => {
    const filled = await callProbe("fillGstA4", 60, "A4_HALF");
    expect(filled.result).toEqual({ half: true, pageHeightPx: 484, fillerPx: 0, footerPx: 36 });
    expect(filled.fillerStyles).toEqual(["0px"]);
    expect(filled.footerStyles).toEqual(["36px"]);
    expect([filled.formHeight, filled.rootHeight, filled.formOverflow]).toEqual([484, 484, "hidden"]);
  });

  it.each([
    [500, "fit", (500 - 4) / 794],
    [500, "natural", 1],
    [900, "fit", 1],
  ] as const)("in a %s px panel, %s scales by %s", async (width, mode, expected) => {
    const transform = await callProbe("previewFrame", width, mode);
    const scale = transform === "" ? 1 : Number(/^scale\(([\d.]+)\)$/.exec(transform)?.[1]);
    expect(scale).toBeCloseTo(expected, 5);
  });
});
