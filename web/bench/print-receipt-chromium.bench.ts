// A receipt through the layout renderer in headless Chromium: the time from
// `printInvoiceReceipt` to the shell's print call. Run with
// `npx vitest bench --run bench/print-receipt-chromium.bench.ts`; figures are
// printed, nothing is asserted.
import { bench, describe } from "vitest";

import { medianOf, percentileOf } from "@/bench/timings";
import { buildPrintProbe, launchChromium, openProbePage } from "@/e2e/browser";

const RUNS = 41;

const [bundle, browser] = await Promise.all([buildPrintProbe(), launchChromium()]);
try {
  const page = await openProbePage(browser, bundle, "__printProbe");
  const timings = await page.evaluate(async (runs) => {
    const probe = (window as unknown as { __printProbe: { timeToShellCall(runs: number): Promise<number[]> } }).__printProbe;
    await probe.timeToShellCall(3);
    return probe.timeToShellCall(runs);
  }, RUNS);
  console.log(
    `80 mm receipt, layout renderer, printInvoiceReceipt to the shell call (${RUNS} runs): ` +
      `median ${medianOf(timings).toFixed(1)} ms, p95 ${percentileOf(timings, 0.95).toFixed(1)} ms, max ${percentileOf(timings, 1).toFixed(1)} ms`,
  );
} finally {
  await browser.close();
}

describe("receipt in Chromium", () => {
  bench("figures printed above", () => undefined, { iterations: 1 });
});
