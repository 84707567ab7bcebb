// @vitest-environment jsdom
// A pallet of carton labels from the full carton template must reach the
// printer, or the browser's print dialog, at once. Prints the median of 100
// labels placed on their 100 x 50 die in each printer language, and of the
// wholesale sheet of the same labels; nothing is asserted.
//
// Run: cd web && npx vitest bench --run bench/label-templates.bench.ts
import { performance } from "node:perf_hooks";

import { bench, describe } from "vitest";

import { encodeTsplLabelBatch, encodeZplLabelBatch } from "@/lib/printing/label-encoders";
import type { LabelDocument } from "@/lib/printing/label-document";
import { BUILTIN_FULL_TEMPLATE_ID } from "@/lib/printing/label-template-model";
import { wholesaleLabelSheetHtml } from "@/lib/printing/label-sheets";
import { sampleTemplateDocument } from "@/tests/support/label-template-samples";

const LABEL_COUNT = 100;
const STOCK = "die_100x50_1up";

// As the wholesale label page builds them: one resolved template shared by every label, half of
// them of one product, the rest each of its own code.
const shared = sampleTemplateDocument(BUILTIN_FULL_TEMPLATE_ID).labelTemplate;
const documents: LabelDocument[] = Array.from({ length: LABEL_COUNT }, (_, index) => ({
  ...sampleTemplateDocument(BUILTIN_FULL_TEMPLATE_ID, 1, index % 2 === 0 ? "8901030865121" : `HL-2041-${index}`),
  labelTemplate: shared,
}));

const runs = [
  ["ZPL", () => encodeZplLabelBatch(documents, { paperStockId: STOCK }), 20],
  ["TSPL", () => encodeTsplLabelBatch(documents, { paperStockId: STOCK }), 20],
  ["wholesaleLabelSheetHtml", () => wholesaleLabelSheetHtml("full", documents, STOCK), 100],
] as const;

function medianMilliseconds(run: () => unknown, samples: number): number {
  for (let warmUp = 0; warmUp < 5; warmUp += 1) run();
  const timings: number[] = [];
  for (let sample = 0; sample < samples; sample += 1) {
    const start = performance.now();
    run();
    timings.push(performance.now() - start);
  }
  timings.sort((a, b) => a - b);
  return timings[Math.floor(timings.length / 2)] ?? Number.NaN;
}

for (const [name, run, target] of runs) {
  console.log(`${LABEL_COUNT} full carton template labels on ${STOCK}, ${name}: median ${medianMilliseconds(run, 41).toFixed(2)} ms (target under ${target} ms)`);
}

let lastResult: unknown;

describe(`${LABEL_COUNT} full carton template labels`, () => {
  for (const [name, run] of runs) {
    bench(name, () => {
      lastResult = run();
    });
  }
});

export { lastResult };
