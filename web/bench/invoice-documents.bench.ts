// The live bill preview redraws on every scan, so a long bill's receipt and
// GST A4 form must come out in a few milliseconds. Prints the median of each
// for a 200-line bill; nothing is asserted.
//
// Run: cd web && npx vitest bench --run bench/invoice-documents.bench.ts
import { bench, describe } from "vitest";

import { medianMilliseconds } from "@/bench/timings";
import { renderGstA4InvoiceHtml } from "@/lib/invoices/gst-a4-invoice";
import { fixtureTemplate, longTaxBill } from "@/lib/invoices/invoice-fixtures";
import { buildReceiptDocument } from "@/lib/invoices/receipt-document";

const LINE_COUNT = 200;
const invoice = longTaxBill(LINE_COUNT);
const receiptTemplate = fixtureTemplate({ paperSize: "80mm" });
const a4Template = fixtureTemplate({ paperSize: "A4" });

function receipt() {
  return buildReceiptDocument({ invoice, template: receiptTemplate });
}

function gstA4() {
  return renderGstA4InvoiceHtml({ invoice, template: a4Template });
}

for (const [name, run] of [
  ["buildReceiptDocument", receipt],
  ["renderGstA4InvoiceHtml", gstA4],
] as const) {
  console.log(`${LINE_COUNT}-line bill, ${name}: median ${medianMilliseconds(run, 301, 100).toFixed(3)} ms (target under 5 ms)`);
}

let lastResult: unknown;

describe(`${LINE_COUNT}-line bill documents`, () => {
  bench("buildReceiptDocument", () => {
    lastResult = receipt();
  });
  bench("renderGstA4InvoiceHtml", () => {
    lastResult = gstA4();
  });
});

export { lastResult };
