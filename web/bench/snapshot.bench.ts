// Cost of moving a large organisation between IndexedDB and the shell: an
// export (read in one transaction, JSON, UTF-8, Base64: what every save does)
// and an import (Base64 back to the snapshot, written in one transaction:
// what every start of the app does). Prints the median time of each and the
// snapshot's size; it passes or fails on nothing.
//
// Run: cd web && npx vitest bench --run bench/snapshot.bench.ts

import { IDBFactory } from "fake-indexeddb";
import { bench, describe } from "vitest";

import { ORG_A, freshStore, shopMeta } from "@/lib/offline/store/local-db-fixtures";
import type { IndexedDbShopStore } from "@/lib/offline/store/local-db-idb";
import { snapshotTextFromShellAnswer, snapshotToBase64 } from "@/lib/offline/store/local-db-snapshot";
import type { LocalRow } from "@/lib/offline/store/local-db-types";

const SALES = 10_000;
const ITEMS = 5_000;

function inventoryRows(): LocalRow[] {
  return Array.from({ length: ITEMS }, (_, index) => {
    const id = `item-${index.toString().padStart(5, "0")}`;
    return {
      id,
      orgId: ORG_A,
      data: {
        id,
        name: `Brake pad set ${index}`,
        sku: `BP-${index}`,
        barcode: `89012345${index.toString().padStart(5, "0")}`,
        quantity: 40 + (index % 17),
        sellPaise: String(45_000 + index),
        costPaise: String(31_000 + index),
        gstRatePercent: 18,
        hsnCode: "87083000",
        stockVersion: 3,
        category: "spare-parts",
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
      inventoryItemId: `item-${((index + line) % ITEMS).toString().padStart(5, "0")}`,
      sku: `BP-${(index + line) % ITEMS}`,
      stockVersion: 3,
    }));
    return {
      id,
      orgId: ORG_A,
      data: {
        id,
        organizationId: ORG_A,
        branchId: "branch-main",
        billNumber: `MAIN/25-26/${(index + 1).toString().padStart(5, "0")}`,
        invoiceKind: "TAX",
        taxRatePercent: 18,
        taxIncluded: true,
        customerName: "Walk-in",
        customerPhone: "9876543210",
        items,
        itemsJson: items,
        createdAt: new Date(Date.UTC(2025, 3, 1) + index * 60_000).toISOString(),
        status: "COMPLETED",
        paymentMethod: "CASH",
        totalPaise: "275100",
        gstPaise: "41964",
      },
    };
  });
}

interface Fixture {
  source: IndexedDbShopStore;
  /** A store that already holds the snapshot, as on every start after the first. */
  current: IndexedDbShopStore;
  base64: string;
  jsonBytes: number;
}

// Built once, by the first benchmark's setup (hooks of the suite do not run
// before benchmarks).
let fixture: Promise<Fixture> | null = null;
let ready: Fixture | null = null;

async function buildFixture(): Promise<Fixture> {
  const { store: source } = freshStore();
  await source.setMeta(shopMeta(ORG_A, { billSeq: SALES }));
  await source.putAll("inventory", inventoryRows());
  await source.putAll("sales", saleRows());
  const snapshot = await source.exportShopSnapshot(ORG_A);
  const { store: current } = freshStore();
  await current.importShopSnapshot(snapshot);
  return {
    source,
    current,
    base64: snapshotToBase64(snapshot),
    jsonBytes: new TextEncoder().encode(JSON.stringify(snapshot)).length,
  };
}

function prepared(): Fixture {
  if (!ready) throw new Error("benchmark fixture not built");
  return ready;
}

function median(values: number[]): number {
  const sorted = [...values].sort((left, right) => left - right);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? (sorted[middle] ?? 0) : ((sorted[middle - 1] ?? 0) + (sorted[middle] ?? 0)) / 2;
}

const mebibytes = (bytes: number) => (bytes / (1024 * 1024)).toFixed(2);

/** Options of one benchmark: build the fixture first, print the median of the measured runs after. */
function benchOptions(name: string, printSize = false) {
  const durations: number[] = [];
  return {
    time: 0,
    iterations: 8,
    warmupTime: 0,
    warmupIterations: 1,
    throws: true,
    durations,
    setup: async () => {
      fixture ??= buildFixture();
      ready = await fixture;
    },
    teardown: (_task: unknown, mode?: "run" | "warmup") => {
      if (mode !== "run") {
        durations.length = 0;
        return;
      }
      const { base64, jsonBytes } = prepared();
      if (printSize) {
        console.log(
          `snapshot of ${SALES} sales and ${ITEMS} items: JSON ${mebibytes(jsonBytes)} MiB, ` +
            `Base64 ${mebibytes(base64.length)} MiB`,
        );
      }
      console.log(`${name}: median ${median(durations).toFixed(1)} ms over ${durations.length} runs`);
    },
  };
}

function measured(options: { durations: number[] }, work: () => Promise<unknown>): () => Promise<void> {
  return async () => {
    const started = performance.now();
    await work();
    options.durations.push(performance.now() - started);
  };
}

describe(`snapshot of ${SALES} sales and ${ITEMS} items`, () => {
  const exportOptions = benchOptions("export", true);
  bench(
    "export (read, JSON, UTF-8, Base64)",
    measured(exportOptions, async () => snapshotToBase64(await prepared().source.exportShopSnapshot(ORG_A))),
    exportOptions,
  );

  // A new in-memory IndexedDB per run: the first start on a cleared profile.
  const emptyOptions = benchOptions("import into an empty store");
  bench(
    "import into an empty store (Base64 to rows)",
    measured(emptyOptions, () =>
      freshStore(new IDBFactory()).store.importShopSnapshot(snapshotTextFromShellAnswer(prepared().base64)),
    ),
    emptyOptions,
  );

  const currentOptions = benchOptions("import into a store already as new");
  bench(
    "import into a store already as new (app start)",
    measured(currentOptions, () =>
      prepared().current.importShopSnapshot(snapshotTextFromShellAnswer(prepared().base64)),
    ),
    currentOptions,
  );
});
