// A 100-label batch through the print runtime with a shell that answers at
// once: the time from the call to its last send. Run with
// `npx vitest bench --run bench/print-runtime.bench.ts`; figures are printed,
// nothing is asserted.
import { performance } from "node:perf_hooks";

import { bench, describe } from "vitest";

import { medianOf, percentileOf } from "@/bench/timings";
import { buildLabelDocument, type LabelDocument } from "@/lib/printing/label-document";
import { createPrintRuntime } from "@/lib/printing/print-runtime";
import { createPrintTransport } from "@/lib/printing/print-transport";
import { fakePrintHost } from "@/tests/support/fake-print-host";

const LABEL_COUNT = 100;
const documents: LabelDocument[] = Array.from({ length: LABEL_COUNT / 2 }, (_, index) =>
  buildLabelDocument({
    data: {
      name: `Cotton shirt ${index}`,
      barcode: String(8901030865000 + index),
      priceLabel: `Rs.${499 + index}`,
      branding: { shopName: "Test Traders", brandName: null, logoUrl: null },
    },
    size: "small",
    copies: 2,
  }),
);

async function batchOnce(language: "ZPL" | "TSPL"): Promise<{ ms: number; sends: number }> {
  const host = fakePrintHost();
  const runtime = createPrintRuntime({
    orgSettings: { shop: { printers: { receipt: {}, label: { printerName: "Labels", language } } } },
    transport: createPrintTransport(host),
  });
  const start = performance.now();
  await runtime.print({ kind: "label_batch", size: "small", documents });
  const ms = performance.now() - start;
  return { ms, sends: host.sentTexts().length };
}

async function median(language: "ZPL" | "TSPL", samples = 101): Promise<{ median: number; p95: number; sends: number }> {
  for (let warmUp = 0; warmUp < 20; warmUp += 1) await batchOnce(language);
  const timings: number[] = [];
  let sends = 0;
  for (let sample = 0; sample < samples; sample += 1) {
    const run = await batchOnce(language);
    timings.push(run.ms);
    sends = run.sends;
  }
  return { median: medianOf(timings), p95: percentileOf(timings, 0.95), sends };
}

for (const language of ["TSPL", "ZPL"] as const) {
  const figures = await median(language);
  console.log(
    `${LABEL_COUNT}-label ${language} batch through printRuntime to the last send: ` +
      `median ${figures.median.toFixed(2)} ms, p95 ${figures.p95.toFixed(2)} ms, ${figures.sends} sends`,
  );
}

describe(`${LABEL_COUNT}-label batch`, () => {
  bench("TSPL through printRuntime", async () => {
    await batchOnce("TSPL");
  });
});
