// The supplier page filters and groups its bundle history on every keystroke
// of the product search, and the server sends up to 10,000 rows. Prints the
// median milliseconds of filtering those rows (a date preset, a product
// query and a time window on Kolkata's calendar) and of grouping them by day;
// nothing is asserted.
//
// Run: cd web && npx vitest bench --run bench/label-history.bench.ts
import { bench, describe } from "vitest";

import { medianOf, timeRuns } from "@/bench/timings";
import { filterLabelHistory, groupLabelHistoryByDay, type LabelHistoryRow } from "@/lib/warehouse/label-history";

const ROW_COUNT = 10_000;
const NOW = new Date("2026-12-14T06:30:00.000Z");
const ZONE = "Asia/Kolkata";
const NAMES = ["Brake Pad (Front)", "Spark Plug", "Engine Oil 1L", "Clutch Plate", "Air Filter Element"];

const rows: LabelHistoryRow[] = Array.from({ length: ROW_COUNT }, (_, index) => {
  const printed = NOW.getTime() - (index * 37 * 60_000) % (40 * 86_400_000);
  return {
    itemName: NAMES[index % NAMES.length] as string,
    sku: `SKU-${index % 400}`,
    bundleCode: String(10_000 + index),
    printedAt: new Date(printed).toISOString(),
    receivedAt: index % 3 === 0 ? new Date(printed + 5 * 3600_000).toISOString() : null,
    inventoryItemId: `item-${index % 400}`,
  };
});

const filter = () =>
  filterLabelHistory(rows, { preset: "month", basis: "either", query: "pad brake", timeZone: ZONE, now: NOW });
const timedFilter = () =>
  filterLabelHistory(rows, { preset: "range", basis: "printed", from: "2026-11-10", to: "2026-12-14", fromTime: "09:00", toTime: "18:00", timeZone: ZONE, now: NOW });
const group = () => groupLabelHistoryByDay(rows, "either", ZONE);

console.log(`filterLabelHistory, ${ROW_COUNT} rows, month + query: median ${medianOf(timeRuns(filter, 51, 5)).toFixed(2)} ms`);
console.log(`filterLabelHistory, ${ROW_COUNT} rows, range + time window: median ${medianOf(timeRuns(timedFilter, 51, 5)).toFixed(2)} ms`);
console.log(`groupLabelHistoryByDay, ${ROW_COUNT} rows: median ${medianOf(timeRuns(group, 51, 5)).toFixed(2)} ms`);

let lastResult: unknown;

describe("label history", () => {
  bench(`filter ${ROW_COUNT} rows`, () => {
    lastResult = filter();
  });
  bench(`group ${ROW_COUNT} rows by day`, () => {
    lastResult = group();
  });
});

void lastResult;
