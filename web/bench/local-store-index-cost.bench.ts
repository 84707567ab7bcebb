// What the device store's indexes cost per item: a catalogue of a few
// thousand items of three kinds written through the store, in fake-indexeddb,
// then every stored row's index entries counted and sized as Chromium
// encodes them (see tests/support/index-cost). Prints the entries and bytes
// per item by index, and the rows' own data beside them; a figure, not a
// timed test.
//
// Run: cd web && npx vitest bench --run bench/local-store-index-cost.bench.ts
import { IDBFactory } from "fake-indexeddb";
import { bench, describe } from "vitest";

import { IndexedDbShopStore } from "@/lib/offline/store/local-db-idb";
import { LOCAL_DB_NAME, type JsonObject, type LocalRow } from "@/lib/offline/store/local-db-types";
import { indexEntriesOf } from "@/tests/support/index-cost";

const ITEMS = Number(process.env.INDEX_BENCH_ITEMS ?? 3_000);
// Ids as the server gives them: the organisation's and the branch's are UUIDs.
const ORG = "6d0b8f4e-2c1a-4b7e-9f3d-1a2b3c4d5e6f";
const MAIN_BRANCH = "0c9e7d6b-5a4f-4e3d-8c2b-1a0f9e8d7c6b";

/** A third single items, a third sizes of a product, a third items with a brand, category, supplier and description. */
function itemData(index: number): JsonObject {
  const id = `3f1c2a9e-0000-4000-8000-${String(index).padStart(12, "0")}`;
  const base = { id, branchId: MAIN_BRANCH, quantity: 10 + ((index * 37) % 391), reorderLevel: 5, sellPaise: String(49_900 + (index % 300) * 100), costPaise: "30000", stockVersion: 1 };
  const barcode = `890${String(index).padStart(10, "0")}`;
  if (index % 3 === 0) return { ...base, name: `Cotton kurta ${index}`, barcode, sku: `CK-${index}` };
  if (index % 3 === 1) {
    const product = Math.floor(index / 12);
    return { ...base, name: `Denim jeans ${product}`, productId: `prod-${product}`, productName: `Denim jeans ${product}`, size: ["28", "30", "32", "34"][index % 4], barcode };
  }
  return {
    ...base,
    name: `Steel water bottle ${index} 750 ml`,
    barcode,
    sku: `SWB-${index}`,
    brand: "Riverline",
    categoryKey: "kitchen",
    subCategoryKey: "bottles",
    supplierName: "Ravi Traders",
    description: "Double walled, keeps cold for a day",
    color: "Blue",
  };
}

function kindOf(data: JsonObject): string {
  if (typeof data.productId === "string") return "size of a product";
  return typeof data.brand === "string" ? "with brand and category" : "single item";
}

async function storedInventory(factory: IDBFactory): Promise<Array<Record<string, unknown>>> {
  return new Promise((resolve, reject) => {
    const open = factory.open(LOCAL_DB_NAME);
    open.onsuccess = () => {
      const request = open.result.transaction("inventory").objectStore("inventory").getAll();
      request.onsuccess = () => (open.result.close(), resolve(request.result as Array<Record<string, unknown>>));
      request.onerror = () => reject(request.error);
    };
    open.onerror = () => reject(open.error);
  });
}

describe("the device store's index cost per item", async () => {
  const factory = new IDBFactory();
  const store = new IndexedDbShopStore({ factory, listsShellChanges: false });
  const rows: LocalRow[] = Array.from({ length: ITEMS }, (_, index) => ({ id: String(itemData(index).id), orgId: ORG, data: itemData(index) }));
  for (let start = 0; start < rows.length; start += 500) await store.putAll("inventory", rows.slice(start, start + 500));
  const stored = await storedInventory(factory);
  const byIndex = new Map<string, { entries: number; bytes: number }>();
  const byKind = new Map<string, { items: number; entries: number; bytes: number; data: number }>();
  for (const record of stored) {
    const entries = indexEntriesOf("inventory", record);
    const kind = kindOf(record.data as JsonObject);
    const tally = byKind.get(kind) ?? { items: 0, entries: 0, bytes: 0, data: 0 };
    tally.items += 1;
    tally.entries += entries.length;
    tally.data += JSON.stringify({ id: record.id, orgId: record.orgId, data: record.data }).length;
    for (const entry of entries) {
      tally.bytes += entry.bytes;
      const index = byIndex.get(entry.index) ?? { entries: 0, bytes: 0 };
      index.entries += 1;
      index.bytes += entry.bytes;
      byIndex.set(entry.index, index);
    }
    byKind.set(kind, tally);
  }
  const per = (value: number, count: number) => (value / count).toFixed(1);
  console.log(`\n${stored.length} items (organisation and branch ids are UUIDs)`);
  console.log("index            entries/item   bytes/item");
  for (const [name, { entries, bytes }] of byIndex) console.log(`${name.padEnd(16)} ${per(entries, stored.length).padStart(12)} ${per(bytes, stored.length).padStart(12)}`);
  const total = [...byKind.values()].reduce((sum, kind) => ({ entries: sum.entries + kind.entries, bytes: sum.bytes + kind.bytes, data: sum.data + kind.data }), { entries: 0, bytes: 0, data: 0 });
  console.log(`${"all indexes".padEnd(16)} ${per(total.entries, stored.length).padStart(12)} ${per(total.bytes, stored.length).padStart(12)}`);
  console.log("\nkind                       entries/item  index bytes/item  data bytes/item  (index+data)/data");
  for (const [kind, tally] of byKind) {
    console.log(`${kind.padEnd(26)} ${per(tally.entries, tally.items).padStart(13)} ${per(tally.bytes, tally.items).padStart(17)} ${per(tally.data, tally.items).padStart(16)} ${((tally.bytes + tally.data) / tally.data).toFixed(2).padStart(18)}`);
  }
  console.log(`inventory store: ${(total.data / 1e6).toFixed(2)} MB of data, ${(total.bytes / 1e6).toFixed(2)} MB of index: ${((total.bytes + total.data) / total.data).toFixed(2)}x the data\n`);

  bench("one item's index entries", () => {
    indexEntriesOf("inventory", stored[0] ?? {});
  });
});
