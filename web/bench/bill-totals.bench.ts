// A bill must price at once at the counter, however long it is. Run with
// `npx vitest bench --run`; figures are printed, nothing is asserted.
import { bench, describe } from "vitest";

import { medianMilliseconds } from "@/bench/timings";
import { computeSimpleBillTotals } from "@/lib/money/bill-totals";
import { hasMultipleTaxRates, splitGst, summarizeTaxByRate, type TaxLine, taxComponentLabel, taxOnAmount } from "@/lib/money/gst";

const LINE_COUNT = 500;
const RATES = [0, 5, 12, 18, 28];

const items = Array.from({ length: LINE_COUNT }, (_, index) => ({
  qty: 1 + (index % 4) * 0.5,
  priceRupees: 10 + ((index * 37) % 2000) / 7,
}));

function buildTaxLines(): TaxLine[] {
  return items.map((item, index) => {
    const taxRatePercent = RATES[index % RATES.length] ?? 0;
    const { taxableRupees, gstRupees } = taxOnAmount(item.qty * item.priceRupees, taxRatePercent, index % 2 === 0);
    const split = splitGst(gstRupees, "INTRA");
    return { hsnSac: "8708", qty: item.qty, taxableRupees, taxRatePercent, ...split };
  });
}

const taxLines = buildTaxLines();

function billTotals() {
  return computeSimpleBillTotals({
    items,
    discountPercent: 7.5,
    taxIncluded: false,
    taxRatePercent: 18,
    useDecimalPlaces: false,
  });
}

function taxSummary() {
  const showRate = !hasMultipleTaxRates(taxLines);
  return summarizeTaxByRate(taxLines).map((group) => [
    taxComponentLabel("CGST", group.ratePercent, false, showRate),
    taxComponentLabel("SGST", group.ratePercent, false, showRate),
    group.gstRupees,
  ]);
}

function taxLinesAndSummary() {
  buildTaxLines();
  return taxSummary();
}

// 2000 warm-up runs: long enough for the optimising compiler to have taken the code.
for (const [name, run] of [
  ["computeSimpleBillTotals", billTotals],
  ["tax summary (summarizeTaxByRate + labels)", taxSummary],
  ["tax lines + tax summary", taxLinesAndSummary],
] as const) {
  console.log(`${LINE_COUNT}-line bill, ${name}: median ${(medianMilliseconds(run, 1001, 2000) * 1000).toFixed(1)} µs`);
}

// Results are kept so that the work cannot be dropped as unused.
let lastResult: unknown;

describe(`${LINE_COUNT}-line bill`, () => {
  bench("computeSimpleBillTotals", () => {
    lastResult = billTotals();
  });
  bench("tax summary (summarizeTaxByRate + labels)", () => {
    lastResult = taxSummary();
  });
  bench("tax lines + tax summary", () => {
    lastResult = taxLinesAndSummary();
  });
});
