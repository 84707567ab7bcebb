// A bill printed as a thermal receipt in Chromium, through the preview
// capture and through the fixed layout: the printer bytes must decode to a
// picture of the head's width whose bill barcode and payment QR still scan.
import { BarcodeFormat } from "@zxing/library";
import type { Page } from "playwright-core";
import { beforeAll, describe, expect, it } from "vitest";

import { THERMAL_RASTER_TEXTS } from "@/lib/printing/thermal-raster";
import { decodeRasterStream, type DecodedRaster } from "@/tests/support/escpos-raster";

import { buildReceiptProbe, exportStylesheets, openProbePage, useProbePage } from "./browser";
import { readRaster as scan } from "./code-reading";
import type { PrintedReceipt, ReceiptProbe } from "./receipt-probe";

const probe = useProbePage<ReceiptProbe>(buildReceiptProbe, "__receiptProbe");
const callProbe = probe.call;

/** Another page of the file's Chromium with the receipt probe loaded, styled with `styles`. */
async function probePage(styles: readonly string[]): Promise<Page> {
  return openProbePage(probe.browser, await buildReceiptProbe(), "__receiptProbe", styles);
}

function callOn<Name extends keyof ReceiptProbe>(
  target: Page,
  name: Name,
  ...args: Parameters<ReceiptProbe[Name]>
): Promise<Awaited<ReturnType<ReceiptProbe[Name]>>> {
  return target.evaluate(
    ([probeName, probeArgs]) => {
      const receiptProbe = (window as unknown as { __receiptProbe: Record<string, (...values: unknown[]) => unknown> }).__receiptProbe;
      return receiptProbe[probeName]!(...probeArgs);
    },
    [name, args] as const,
  ) as Promise<Awaited<ReturnType<ReceiptProbe[Name]>>>;
}

function blackShare(raster: DecodedRaster): number {
  return raster.black.reduce((sum, dot) => sum + dot, 0) / raster.black.length;
}

describe.each([
  ["80 mm", "the fixed layout", "printByLayout", "80mm", 560],
  ["80 mm", "the captured preview", "printByPreview", "80mm", 560],
  ["58 mm", "the fixed layout", "printByLayout", "58mm", 384],
] as const)("a %s bill through %s", (_size, _name, renderer, paper, width) => {
  let printed: PrintedReceipt;
  let raster: DecodedRaster;

  beforeAll(async () => {
    printed = await callProbe(renderer, 8, paper as "80mm");
    raster = decodeRasterStream(Uint8Array.from(printed.bytes));
    if (process.env.RECEIPT_DUMP_DIR) {
      const { writeFileSync } = await import("node:fs");
      const pbm = Buffer.concat([Buffer.from(`P1\n${raster.width} ${raster.height}\n`), Buffer.from(Array.from(raster.black).join(" "))]);
      writeFileSync(`${process.env.RECEIPT_DUMP_DIR}/${renderer}-${paper}.pbm`, pbm);
    }
  });

  it("is a picture as wide as the head, in whole 8-dot bands, with a sane amount of ink", () => {
    expect(printed.bytes.slice(0, 8)).toEqual([0x1d, 0x57, width & 0xff, width >> 8, 0x1d, 0x4c, 0x00, 0x00]);
    expect(raster.width).toBe(width);
    expect(raster.height % 8).toBe(0);
    expect(raster.height).toBeGreaterThan(600);
    const share = blackShare(raster);
    expect(share).toBeGreaterThan(0.02);
    expect(share).toBeLessThan(0.4);
  });

  it("keeps the bill barcode and the payment QR scannable", () => {
    expect(printed.barcodeValue).toMatch(/^\d{12}$/);
    expect(printed.upiUri).toMatch(/^upi:\/\/pay\?/);
    expect(scan(raster, BarcodeFormat.CODE_128)).toBe(printed.barcodeValue);
    expect(scan(raster, BarcodeFormat.QR_CODE)).toBe(printed.upiUri);
  });
});

describe("a failed capture", () => {
  it.each([
    ["white", THERMAL_RASTER_TEXTS.previewBlank],
    ["black", THERMAL_RASTER_TEXTS.previewBlack],
  ])("of a %s block is refused: %s", async (colour, text) => {
    expect(await callProbe("captureOfColour", colour)).toBe(text);
  });
});

describe("the preview capture's short list of style properties", () => {
  // Pages styled as the app (the export is built for browser tests): one
  // capturing as the app does, one copying every computed property.
  let listed: Page;
  let everything: Page;

  beforeAll(async () => {
    const styles = exportStylesheets();
    if (styles.length === 0) throw new Error("web/out is not built: the preview cannot be styled as in the app");
    [listed, everything] = await Promise.all([probePage(styles), probePage(styles)]);
    await callOn(everything, "copyEveryStyleProperty");
  });

  it("leaves out what no bill uses, unless every property is copied", async () => {
    expect(await callOn(listed, "captureOfOutline")).toBe(THERMAL_RASTER_TEXTS.previewBlank);
    expect(await callOn(everything, "captureOfOutline")).toBeNull();
  });

  it("prints the styled bill dot for dot as when every property is copied", async () => {
    const [short, full] = await Promise.all([callOn(listed, "printByPreview", 24), callOn(everything, "printByPreview", 24)]);
    const shortRaster = decodeRasterStream(Uint8Array.from(short.bytes));
    const fullRaster = decodeRasterStream(Uint8Array.from(full.bytes));
    expect([shortRaster.width, shortRaster.height]).toEqual([fullRaster.width, fullRaster.height]);
    expect(blackShare(fullRaster)).toBeGreaterThan(0.02);
    let differing = 0;
    for (let dot = 0; dot < fullRaster.black.length; dot += 1) if (shortRaster.black[dot] !== fullRaster.black[dot]) differing += 1;
    expect(differing).toBe(0);
  });
});
