// A shelf of item labels or a pallet of carton labels must reach the printer
// at once. Run with `npx vitest bench --run bench/labels.bench.ts`; figures
// are printed, nothing is asserted.
import { bench, describe } from "vitest";

import { medianMilliseconds } from "@/bench/timings";
import { buildLabelDocument, FULL_LABEL_FIELDS_DEFAULT, type LabelDocument } from "@/lib/printing/label-document";
import { encodeTsplLabelBatch, encodeZplLabelBatch } from "@/lib/printing/label-encoders";
import { shopItem, wholesaleLabel } from "@/tests/support/label-samples";

const LABEL_COUNT = 100;

const shopLabels: LabelDocument[] = Array.from({ length: LABEL_COUNT }, (_, index) =>
  buildLabelDocument({
    data: shopItem({
      name: `Cotton Shirt ${index}`,
      barcode: index % 2 === 0 ? "8901030865121" : `SH-${1000 + index}`,
      priceLabel: `Rate   ₹${400 + index} /-`,
      fields: { ...FULL_LABEL_FIELDS_DEFAULT, showColor: false },
    }),
    size: "small",
  }),
);

// Each carton its own part number and barcode, so no label repeats the last one.
const cartonLabels: LabelDocument[] = Array.from({ length: LABEL_COUNT }, (_, index) => {
  const carton = wholesaleLabel("split", { barcode: `BR2041-${index}` });
  return { ...carton, wholesaleTarnwick: carton.wholesaleTarnwick && { ...carton.wholesaleTarnwick, partNumber: `BR-${2041 + index}` } };
});

const STOCK = { paperStockId: "die_100x50_1up" } as const;

const cases = [
  ["ZPL, shop labels paired", () => encodeZplLabelBatch(shopLabels)],
  ["TSPL, shop labels paired", () => encodeTsplLabelBatch(shopLabels)],
  ["ZPL, carton labels on the 100 x 50 die", () => encodeZplLabelBatch(cartonLabels, STOCK)],
  ["TSPL, carton labels on the 100 x 50 die", () => encodeTsplLabelBatch(cartonLabels, STOCK)],
] as const;

for (const [name, run] of cases) {
  console.log(`${LABEL_COUNT} labels, ${name}: median ${medianMilliseconds(run, 201, 50).toFixed(2)} ms (${run().length} bytes)`);
}

// Results are kept so that the work cannot be dropped as unused.
let lastResult: unknown;

describe(`${LABEL_COUNT} labels`, () => {
  for (const [name, run] of cases) {
    bench(name, () => {
      lastResult = run();
    });
  }
});
