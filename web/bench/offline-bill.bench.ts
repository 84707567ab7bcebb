// One bill at the counter while offline: apiFetch hands the POST to the local
// API, which numbers the bill, stores it, lowers the stock of its three lines
// and queues its outbox item, in a store already holding 10,000 sales and
// 5,000 items. Prints the median and 95th-percentile time of one bill; it
// passes or fails on nothing.
//
// Run: cd web && npx vitest bench --run bench/offline-bill.bench.ts

import { bench, describe } from "vitest";

import { apiFetch } from "@/lib/api/api-client";

import { ITEMS, itemId, SALES, seedOfflineShop } from "./offline-shop";
import { percentileOf } from "./timings";

const BILLS = 200;

let billIndex = 0;

function billBody(): string {
  billIndex += 1;
  const items = [0, 1, 2].map((line) => ({
    name: `Brake pad set ${(billIndex * 7 + line) % ITEMS}`,
    qty: 1,
    priceRupees: 450,
    inventoryItemId: itemId(billIndex * 7 + line),
  }));
  return JSON.stringify({ invoiceKind: "TAX", paymentMethod: "CASH", totalRupees: 1350, items });
}

describe(`one offline bill with ${SALES} sales and ${ITEMS} items in the store`, () => {
  const durations: number[] = [];
  bench(
    "POST /api/v1/shop/sales through apiFetch",
    async () => {
      const body = billBody();
      const started = performance.now();
      await apiFetch("/api/v1/shop/sales", { method: "POST", body });
      durations.push(performance.now() - started);
    },
    {
      time: 0,
      iterations: BILLS,
      warmupTime: 0,
      warmupIterations: 5,
      throws: true,
      setup: async () => {
        await seedOfflineShop();
      },
      teardown: (_task: unknown, mode?: "run" | "warmup") => {
        if (mode !== "run") {
          durations.length = 0;
          return;
        }
        console.log(
          `offline bill: median ${percentileOf(durations, 0.5).toFixed(2)} ms, ` +
            `p95 ${percentileOf(durations, 0.95).toFixed(2)} ms over ${durations.length} bills`,
        );
      },
    },
  );
});
