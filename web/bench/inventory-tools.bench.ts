// The inventory tools must answer within half a second on a large catalogue.
// Prints the median and 95th percentile of normalising and checking a
// 20,000-row import file, and of building the barcode export of 20,000
// inventory rows; nothing is asserted.
//
// Run: cd web && npx vitest bench --run bench/inventory-tools.bench.ts
import { bench, describe } from "vitest";

import { medianOf, percentileOf, timeRuns } from "@/bench/timings";
import { checkImport } from "@/lib/inventory/inventory-import";
import { barcodeExportCsv, type InventoryToolRow } from "@/lib/inventory/inventory-tools";

const ROW_COUNT = 20_000;
const SIZES = ["S", "M", "L", "XL"];

const header = "name,brand,category,sub category,unit,size,colour,sku,quantity,sell price,cost,barcode,reorder level,part number,box pcs";
const importText = [
  header,
  ...Array.from({ length: ROW_COUNT }, (_, index) =>
    [
      index % 50 === 0 ? `"Shirt ${index}, cotton ""slim"""` : `Shirt ${index}`,
      "Local",
      "men",
      "tshirts",
      "pcs",
      SIZES[index % SIZES.length],
      index % 2 === 0 ? "Black" : "Blue",
      `SKU-${index}`,
      String(index % 40),
      String(199 + (index % 700)),
      String(120 + (index % 500)),
      `89${String(index).padStart(11, "0")}`,
      "5",
      `KLT-${index}`,
      "10",
    ].join(","),
  ),
].join("\r\n");

const rows: InventoryToolRow[] = Array.from({ length: ROW_COUNT }, (_, index) => ({
  id: `item-${index}`,
  name: index % 100 === 0 ? `=Shirt ${index}, "slim"` : `Shirt ${index}`,
  size: SIZES[index % SIZES.length] ?? null,
  color: null,
  variantLabel: null,
  barcode: index % 9 === 0 ? null : `89${String(index).padStart(11, "0")}`,
  sellPaise: index % 17 === 0 ? null : String(19_900 + index),
  quantity: index % 40,
  categoryKey: index % 3 === 0 ? "spare-parts" : "helmets",
  subCategoryKey: index % 3 === 0 ? "brake" : "full-face",
  expiryDate: index % 5 === 0 ? "2027-03-31" : null,
}));

function report(label: string, timings: number[]): void {
  console.log(`${label}: median ${medianOf(timings).toFixed(1)} ms, p95 ${percentileOf(timings, 0.95).toFixed(1)} ms`);
}

report(`normalise and check a ${ROW_COUNT}-row import file`, timeRuns(() => checkImport(importText), 15, 3));
report(`build the barcode export of ${ROW_COUNT} rows`, timeRuns(() => barcodeExportCsv(rows), 15, 3));

describe("inventory tools", () => {
  bench("check a 20,000-row import", () => {
    checkImport(importText);
  });
  bench("export 20,000 rows", () => {
    barcodeExportCsv(rows);
  });
});
