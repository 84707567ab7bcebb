// A shelf of item labels or a pallet of carton labels must reach the printer
// at once. Run with `npx vitest bench --run bench/labels.bench.ts`; figures
// are printed, nothing is asserted.
import { bench, describe } from "vitest";

import { medianMilliseconds } from "@/bench/timings";
import { buildLabelDocument, FULL_LABEL_FIELDS_DEFAULT, type LabelDocument } from "@/lib/printing/label-document";
import { encodeTsplLabelBatch, encodeZplLabelBatch } from "@/lib/printing/label-encoders";

const LABEL_COUNT = 100;

const shopLabels: LabelDocument[] = Array.from({ length: LABEL_COUNT }, (_, index) =>
  buildLabelDocument({
    data: {
      name: `Cotton Shirt ${index}`,
      barcode: index % 2 === 0 ? "8901030865121" : `SH-${1000 + index}`,
      priceLabel: `Rate   ₹${400 + index} /-`,
      productSize: "XL",
      color: "Blue",
      branding: { shopName: "Sharma Stores", brandName: "Sharma", logoUrl: null },
      fields: { ...FULL_LABEL_FIELDS_DEFAULT, showColor: false },
    },
    size: "small",
  }),
);

const cartonLabels: LabelDocument[] = Array.from({ length: LABEL_COUNT }, (_, index) => ({
  ...buildLabelDocument({
    data: { name: "Head Lamp", barcode: `BR2041-${index}`, branding: { shopName: "Sharma", brandName: null, logoUrl: null } },
    size: "full",
  }),
  widthMm: 100,
  heightMm: 50,
  template: "wholesale_tarnwick_split",
  wholesaleTarnwickLayout: "split",
  wholesaleTarnwick: {
    partNumber: `BR-${2041 + index}`,
    leftLines: ["HEAD LAMP", "ASSEMBLY FRONT", "RED"],
    mrpMain: "M.R.P = ₹1,250/-\u00a0EACH · BOX ₹12,500/-",
    mrpSub: "(Including All Taxes)",
    qtyLine: "QTY : 10 PCS",
    packMonthLine: "PKG. MONTH : 03/2026",
    packByLine: "PACKED BY : K7",
    supplierLine: null,
    hsnLine: null,
  },
}));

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
