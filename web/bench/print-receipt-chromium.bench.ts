// A receipt through the layout renderer in headless Chromium: the time from
// `printInvoiceReceipt` to the shell's print call. Run with
// `npx vitest bench --run bench/print-receipt-chromium.bench.ts`; figures are
// printed, nothing is asserted.
import { bench, describe } from "vitest";

import { buildPrintProbe, launchChromium } from "@/e2e/browser";

const RUNS = 41;

const [bundle, browser] = await Promise.all([buildPrintProbe(), launchChromium()]);
try {
  const page = await browser.newPage({ viewport: { width: 1200, height: 900 } });
  await page.setContent("<!doctype html><html><head></head><body></body></html>");
  await page.addScriptTag({ content: bundle });
  const timings = await page.evaluate(async (runs) => {
    const probe = (window as unknown as { __printProbe: { timeToShellCall(runs: number): Promise<number[]> } }).__printProbe;
    await probe.timeToShellCall(3);
    return probe.timeToShellCall(runs);
  }, RUNS);
  const sorted = [...timings].sort((a, b) => a - b);
  const at = (share: number) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * share))]!;
  console.log(
    `80 mm receipt, layout renderer, printInvoiceReceipt to the shell call (${RUNS} runs): ` +
      `median ${at(0.5).toFixed(1)} ms, p95 ${at(0.95).toFixed(1)} ms, max ${sorted.at(-1)!.toFixed(1)} ms`,
  );
} finally {
  await browser.close();
}

describe("receipt in Chromium", () => {
  bench("figures printed above", () => undefined, { iterations: 1 });
});
