// A pallet of carton labels from the full carton template must reach the
// printer, or the browser's print dialog, at once. Prints the median of 100
// labels placed on their 100 x 50 die in each printer language, and of the
// wholesale sheet of the same labels built in Chromium (where sheets are
// built; a DOM emulation draws barcodes many times slower); nothing is asserted.
//
// Run: cd web && npx vitest bench --run bench/label-templates.bench.ts
import { bench, describe } from "vitest";

import { buildLabelProbe, launchChromium, openProbePage } from "../e2e/browser";
import { medianMilliseconds } from "./timings";

import { encodeTsplLabelBatch, encodeZplLabelBatch } from "@/lib/printing/label-encoders";
import type { LabelDocument } from "@/lib/printing/label-document";
import { BUILTIN_FULL_TEMPLATE_ID } from "@/lib/printing/label-template-model";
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
] as const;

for (const [name, run, target] of runs) {
  console.log(`${LABEL_COUNT} full carton template labels on ${STOCK}, ${name}: median ${medianMilliseconds(run, 41, 5).toFixed(2)} ms (target under ${target} ms)`);
}

const [bundle, browser] = await Promise.all([buildLabelProbe(), launchChromium()]);
try {
  const page = await openProbePage(browser, bundle, "__labelProbe");
  const median = await page.evaluate(
    ([count]) => (window as unknown as { __labelProbe: { benchWholesaleSheet(count: number, samples: number): number } }).__labelProbe.benchWholesaleSheet(count, 41),
    [LABEL_COUNT] as const,
  );
  console.log(`${LABEL_COUNT} full carton template labels on ${STOCK}, wholesaleLabelSheetHtml in Chromium: median ${median.toFixed(2)} ms (target under 100 ms)`);
} finally {
  await browser.close();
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
