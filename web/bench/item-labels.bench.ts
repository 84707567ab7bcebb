// "Print" in the batch label dialog must answer at once: from the press to the
// job handed to the print runtime (checks, each row's label data, the label
// documents) for 50 items of 10 copies each. Run with
// `npx vitest bench --run bench/item-labels.bench.ts`; figures are printed,
// nothing is asserted.
import { bench, describe } from "vitest";

import { medianMilliseconds } from "@/bench/timings";
import { batchLabelCheck, batchLabelItems, emptyBatchRow, type LabelBatchRow } from "@/lib/inventory/item-labels";
import { printShopLabelBatch } from "@/lib/printing/label-print-jobs";
import type { LabelBatchPrintJob, LabelPrintJob } from "@/lib/printing/print-job";
import { loadBarcodeLabelSettings } from "@/lib/settings/barcode-label-settings";

const ITEMS = 50;
const COPIES = 10;

const rows: LabelBatchRow[] = Array.from({ length: ITEMS }, (_, index) => ({
  ...emptyBatchRow(`row-${index}`),
  productId: `product-${index}`,
  productName: `Cotton Shirt ${index}`,
  variantId: `variant-${index}`,
  variant: {
    name: `Cotton Shirt ${index}`,
    barcode: index % 2 === 0 ? "8901030865121" : `SH-${1000 + index}`,
    size: "XL",
    color: "Blue",
    sku: `CS-${index}`,
    sellPaise: String(45_000 + index * 150),
    costCodeLetter: "AB",
  },
  copies: COPIES,
}));

const orgSettings = { shop: { showCostCodeOnLabel: true, brandName: "Sharma" } };
const branding = { shopName: "Sharma Cloth", brandName: "Sharma", logoUrl: null };

let handed: LabelPrintJob | LabelBatchPrintJob | null = null;
const capture = async (job: LabelPrintJob | LabelBatchPrintJob) => {
  handed = job;
  return { ok: true as const, channel: "direct" as const, copies: 0, renderer: "zpl" as const };
};

/** What the dialog does on "Print", up to the runtime taking the job. */
function pressPrint(): void {
  if (batchLabelCheck(rows)) throw new Error("the sample rows must pass the checks");
  const settings = loadBarcodeLabelSettings(orgSettings);
  const items = batchLabelItems(rows, { size: "small", settings, orgSettings, branding });
  void printShopLabelBatch("small", items, orgSettings, capture);
}

pressPrint();
const documents = (handed as LabelBatchPrintJob | null)?.documents.length ?? 0;
console.log(`${ITEMS} items x ${COPIES} copies, "Print" to the batch job: median ${medianMilliseconds(pressPrint, 201, 30).toFixed(2)} ms (${documents} documents)`);

describe(`${ITEMS} items x ${COPIES} copies`, () => {
  bench('"Print" to the batch job', pressPrint);
});
