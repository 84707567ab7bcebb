// What a bill's save costs the page at a small and a large shop: the bill
// written in one transaction with its counter, stock and outbox item, then
// what the shell lacks made into a change set (the records on the list, JSON,
// UTF-8, Base64) and taken off the list once sent. Before, every save
// exported the whole organisation instead (the snapshot bench's "export").
// Prints the median time per size and the large-to-small ratio; it passes or
// fails on nothing.
//
// Run: cd web && npx vitest bench --run bench/bill-save.bench.ts

import { bench, describe } from "vitest";

import { ORG_A, freshStore, outboxItem, saleRow, shopMeta } from "@/lib/offline/store/local-db-fixtures";
import type { IndexedDbShopStore } from "@/lib/offline/store/local-db-idb";
import { snapshotToBase64 } from "@/lib/offline/store/local-db-snapshot";
import type { LocalRow, ShopMeta } from "@/lib/offline/store/local-db-types";

const SIZES = { S: { sales: 1_000, items: 500 }, L: { sales: 20_000, items: 5_000 } } as const;
type SizeName = keyof typeof SIZES;

function rows(count: number, prefix: string, data: (index: number) => Record<string, unknown>): LocalRow[] {
  return Array.from({ length: count }, (_, index) => saleRow(ORG_A, `${prefix}-${index}`, data(index)));
}

async function shopOf(size: SizeName): Promise<IndexedDbShopStore> {
  const { store } = freshStore();
  const { sales, items } = SIZES[size];
  await store.setMeta(shopMeta(ORG_A, { billSeq: sales }));
  await store.putAll("inventory", rows(items, "item", (index) => ({ name: `Brake pad ${index}`, quantity: 40 })));
  await store.putAll(
    "sales",
    rows(sales, "sale", (index) => ({ billNumber: `MAIN/25-26/${index}`, items: [{ name: "Brake pad", qty: 1 }] })),
  );
  // The shell holds all of it.
  const { revision } = await store.writeClock(ORG_A);
  await store.forgetShopChanges(ORG_A, revision);
  return store;
}

const stores = new Map<SizeName, Promise<IndexedDbShopStore>>();
const medians = new Map<SizeName, number>();
let billNumber = 0;

async function saveOneBill(store: IndexedDbShopStore): Promise<void> {
  billNumber += 1;
  const id = `bench-bill-${billNumber}`;
  await store.commitWrite(ORG_A, {
    reads: [{ store: "meta", id: ORG_A }, { store: "inventory", id: "item-1" }],
    writes: ["sales", "inventory", "outbox", "meta"],
    decide: (found) => {
      const meta = found.get<ShopMeta>("meta", ORG_A) ?? shopMeta(ORG_A);
      return {
        meta: { ...meta, billSeq: (meta.billSeq ?? 0) + 1 },
        rows: [
          { store: "sales", row: saleRow(ORG_A, id, { billNumber: `MAIN/25-26/${billNumber}` }) },
          { store: "inventory", row: saleRow(ORG_A, "item-1", { quantity: 39 }) },
        ],
        outbox: [outboxItem(ORG_A, id)],
        result: id,
      };
    },
  });
  const pending = await store.exportShopChanges(ORG_A);
  if (pending.changes === null) throw new Error("the bill is not on the list");
  snapshotToBase64(pending.changes);
  await store.forgetShopChanges(ORG_A, pending.revision);
}

function median(values: number[]): number {
  const sorted = [...values].sort((left, right) => left - right);
  return sorted[Math.floor(sorted.length / 2)] ?? 0;
}

describe("a bill's save on the page", () => {
  for (const size of Object.keys(SIZES) as SizeName[]) {
    const durations: number[] = [];
    bench(
      `${size}: ${SIZES[size].sales} bills, ${SIZES[size].items} items`,
      async () => {
        const store = await stores.get(size)!;
        const started = performance.now();
        await saveOneBill(store);
        durations.push(performance.now() - started);
      },
      {
        time: 0,
        iterations: 50,
        warmupTime: 0,
        warmupIterations: 3,
        throws: true,
        setup: () => {
          if (!stores.has(size)) stores.set(size, shopOf(size));
        },
        teardown: (_task: unknown, mode?: "run" | "warmup") => {
          if (mode !== "run") {
            durations.length = 0;
            return;
          }
          medians.set(size, median(durations));
          console.log(`${size}: median ${median(durations).toFixed(2)} ms per bill over ${durations.length} bills`);
          const [small, large] = [medians.get("S"), medians.get("L")];
          if (small !== undefined && large !== undefined) console.log(`L/S: ${(large / small).toFixed(2)}`);
        },
      },
    );
  }
});
