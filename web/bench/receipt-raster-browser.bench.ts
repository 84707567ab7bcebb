// Printing a receipt in headless Chromium: an 80 mm bill of 60 lines with its
// bill barcode and payment QR drawn by the layout renderer and captured from
// the preview, and the one-bit conversion and encoding of a 560 x 4,000
// picture in the browser. Prints median and p95; nothing is asserted.
//
// Run: cd web && npx vitest bench --run bench/receipt-raster-browser.bench.ts
import { bench, describe } from "vitest";

import { buildReceiptProbe, exportStylesheets, launchChromium } from "@/e2e/browser";
import type { ReceiptProbe } from "@/e2e/receipt-probe";

const LINE_COUNT = 60;

function summary(timings: number[]): string {
  const sorted = [...timings].sort((a, b) => a - b);
  const at = (share: number) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * share))] ?? Number.NaN;
  return `median ${at(0.5).toFixed(1)} ms, p95 ${at(0.95).toFixed(1)} ms over ${sorted.length} runs`;
}

const [bundle, browser] = await Promise.all([buildReceiptProbe(), launchChromium()]);
try {
  const page = await browser.newPage({ viewport: { width: 1200, height: 900 } });
  await page.setContent("<!doctype html><html><head></head><body></body></html>");
  const styles = exportStylesheets();
  for (const content of styles) await page.addStyleTag({ content });
  console.log(styles.length > 0 ? "preview styled with the export's stylesheets" : "web/out not built: the preview is measured unstyled (taller)");
  await page.addScriptTag({ content: bundle });
  const call = <Name extends keyof ReceiptProbe>(name: Name, ...args: Parameters<ReceiptProbe[Name]>) =>
    page.evaluate(
      ([probeName, probeArgs]) => {
        const probe = (window as unknown as { __receiptProbe: Record<string, (...values: unknown[]) => unknown> }).__receiptProbe;
        return probe[probeName]!(...probeArgs);
      },
      [name, args] as const,
    ) as Promise<Awaited<ReturnType<ReceiptProbe[Name]>>>;

  await call("timeLayout", LINE_COUNT, 5);
  console.log(`rasterFromLayout, ${LINE_COUNT}-line 80 mm bill: ${summary(await call("timeLayout", LINE_COUNT, 41))} (target median under 120 ms, p95 under 250 ms)`);
  await call("timePreview", LINE_COUNT, 2);
  console.log(
    `rasterFromPreview (mount off-screen, capture, encode), ${LINE_COUNT}-line 80 mm bill: ${summary(await call("timePreview", LINE_COUNT, 15))} (target median under 500 ms)`,
  );
  const parts = await call("timePreviewParts", LINE_COUNT, 7);
  console.log(`  of which mounting the preview off-screen: ${summary(parts.mount)}; capture and encoding: ${summary(parts.raster)}`);
  await call("timeEncode", 560, 4_000, 3);
  console.log(`threshold + padding + encodeEscPosRaster in Chromium, 560 x 4000: ${summary(await call("timeEncode", 560, 4_000, 21))} (target median under 30 ms)`);
  await call("timeEncode", 560, 4_000, 3, true);
  console.log(`  the same, thresholded in place as the receipt renderers do: ${summary(await call("timeEncode", 560, 4_000, 21, true))}`);
} finally {
  await browser.close();
}

describe("receipt rasters in Chromium", () => {
  // The figures above are the benchmark; this keeps the runner's table.
  bench("figures printed above", () => undefined);
});
