// One bill at the counter while offline: apiFetch hands the POST to the local
// API, which numbers the bill, stores it, lowers the stock of its three lines
// and queues its outbox item, in a store already holding 10,000 sales and
// 5,000 items. Prints the median and 95th-percentile time of one bill; it
// passes or fails on nothing.
//
// Run: cd web && npx vitest bench --run bench/offline-bill.bench.ts

import { IDBFactory } from "fake-indexeddb";
import { bench, describe } from "vitest";

import { apiFetch, setActiveBranchId, setActiveOrganizationId } from "@/lib/api/api-client";
import { getLocalDb } from "@/lib/offline/local-db";
import type { LocalRow } from "@/lib/offline/local-db-types";
import { MAIN_BRANCH, SHOP_ORG, shopMetaOf } from "@/lib/offline/offline-fixtures";
import { installLocalApiHandoffs } from "@/lib/session/app-handoffs";

const SALES = 10_000;
const ITEMS = 5_000;
const BILLS = 200;

function itemId(index: number): string {
  return `item-${(index % ITEMS).toString().padStart(5, "0")}`;
}

function inventoryRows(): LocalRow[] {
  return Array.from({ length: ITEMS }, (_, index) => {
    const id = itemId(index);
    return {
      id,
      orgId: SHOP_ORG,
      data: {
        id,
        branchId: MAIN_BRANCH,
        name: `Brake pad set ${index}`,
        sku: `BP-${index}`,
        barcode: `89012345${index.toString().padStart(5, "0")}`,
        quantity: 1_000_000,
        sellPaise: String(45_000 + index),
        costPaise: String(31_000 + index),
        stockVersion: 3,
      },
    };
  });
}

function saleRows(): LocalRow[] {
  return Array.from({ length: SALES }, (_, index) => {
    const id = `00000000-0000-4000-8000-${index.toString().padStart(12, "0")}`;
    const items = [0, 1, 2].map((line) => ({
      name: `Brake pad set ${(index + line) % ITEMS}`,
      qty: 1 + line,
      priceRupees: 450 + line,
      inventoryItemId: itemId(index + line),
      stockVersion: 3,
    }));
    return {
      id,
      orgId: SHOP_ORG,
      data: {
        id,
        organizationId: SHOP_ORG,
        branchId: MAIN_BRANCH,
        billNumber: `MAIN/25-26/${(index + 1).toString().padStart(5, "0")}`,
        invoiceKind: "TAX",
        items,
        itemsJson: items,
        createdAt: new Date(Date.UTC(2025, 3, 1) + index * 60_000).toISOString(),
        status: "COMPLETED",
        totalPaise: "275100",
      },
    };
  });
}

let fixture: Promise<void> | null = null;

async function buildFixture(): Promise<void> {
  // Offline: the bill goes to the local API and no sync starts behind it.
  Object.defineProperty(globalThis, "navigator", { configurable: true, value: { onLine: false, userAgent: "bench" } });
  Object.defineProperty(globalThis, "indexedDB", { configurable: true, writable: true, value: new IDBFactory() });
  // apiFetch reaches the local API through the hand-off the root provider fills.
  installLocalApiHandoffs();
  setActiveOrganizationId(SHOP_ORG);
  setActiveBranchId(MAIN_BRANCH);
  const db = getLocalDb();
  await db.setMeta(shopMetaOf({ billSeq: SALES }));
  await db.putAll("inventory", inventoryRows());
  await db.putAll("sales", saleRows());
}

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

function percentile(values: readonly number[], share: number): number {
  const sorted = [...values].sort((left, right) => left - right);
  const index = Math.min(sorted.length - 1, Math.max(0, Math.ceil(share * sorted.length) - 1));
  return sorted[index] ?? 0;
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
        fixture ??= buildFixture();
        await fixture;
      },
      teardown: (_task: unknown, mode?: "run" | "warmup") => {
        if (mode !== "run") {
          durations.length = 0;
          return;
        }
        console.log(
          `offline bill: median ${percentile(durations, 0.5).toFixed(2)} ms, ` +
            `p95 ${percentile(durations, 0.95).toFixed(2)} ms over ${durations.length} bills`,
        );
      },
    },
  );
});
