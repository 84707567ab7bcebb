// The device's hot paths at a small and a large shop: the same questions put
// to a local store of 500 items and 1,000 bills (S) and of 20,000 items and
// 100,000 bills (L), with 200 and 10,000 customers, in fake-indexeddb. Prints the median milliseconds of
// each at both sizes and the ratio L/S (goal: within 1.25); a few rows read
// the whole store on purpose, as the figure they are compared with. It
// passes or fails on nothing. Seeding L takes a few minutes.
//
// Run: cd web && npx vitest bench --run bench/local-store-scale.bench.ts
// LOCAL_BENCH_ONLY=<text>[|<text>...] times only the figures whose names hold
// one of the texts (for example "sold counts|bills alone"): the whole table
// takes the better part of an hour.
import { IDBFactory, IDBKeyRange } from "fake-indexeddb";
import { bench, describe } from "vitest";

import { handleLocalApi, mergePendingLocalSalesIntoListPage } from "@/lib/offline/local-api/local-api";
import { localInventoryAnalytics, searchLocalInventoryForBilling } from "@/lib/offline/local-api/local-api-inventory";
import { IndexedDbShopStore, getLocalDb } from "@/lib/offline/store/local-db";
import type { JsonObject, LocalRow, OutboxItem } from "@/lib/offline/store/local-db-types";
import { repairOrphanedLocalWrites } from "@/lib/offline/writes/local-write-repair";
import { MAIN_BRANCH, SHOP_ORG, shopMetaOf } from "@/lib/offline/writes/offline-fixtures";

import { installOfflineBenchPage } from "./offline-shop";
import { medianOf, timeAsyncRuns } from "./timings";

interface ShopSize {
  name: string;
  items: number;
  customers: number;
  bills: number;
}

const SIZES: readonly ShopSize[] = [
  { name: "S", items: 500, customers: 200, bills: 1_000 },
  { name: "L", items: 20_000, customers: 10_000, bills: 100_000 },
];

/** Bills made on this device and not yet sent; their outbox items are PENDING. */
const PENDING_BILLS = 50;
/** One bill in ten was made on this device: its outbox item stays, DONE. */
const DEVICE_SHARE = 10;
const SAMPLES = 41;
const WRITE_CHUNK = 5_000;
const HOUR_MS = 3_600_000;

function barcodeOf(index: number): string {
  return `890${String(index).padStart(10, "0")}`;
}

function itemRow(index: number): LocalRow {
  const id = `item-${String(index).padStart(6, "0")}`;
  return {
    id,
    orgId: SHOP_ORG,
    data: {
      id,
      branchId: MAIN_BRANCH,
      name: `Cotton kurta ${index}`,
      size: ["S", "M", "L", "XL"][index % 4],
      barcode: barcodeOf(index),
      sku: `CK-${index}`,
      // Stock spread as a shop's is, so that few items share the most.
      quantity: 10 + ((index * 37) % 391),
      reorderLevel: 5,
      sellPaise: String(49_900 + (index % 300) * 100),
      costPaise: String(30_000 + (index % 300) * 60),
      stockVersion: 1,
    },
  };
}

function customerRow(index: number): LocalRow {
  const id = `cust-${index}`;
  return { id, orgId: SHOP_ORG, data: { id, name: `Customer ${index}`, phone: `98${String(index).padStart(8, "0")}` } };
}

function billId(index: number): string {
  return `00000000-0000-4000-8000-${String(index).padStart(12, "0")}`;
}

function billRow(size: ShopSize, index: number): LocalRow {
  const id = billId(index);
  const pending = index > size.bills - PENDING_BILLS;
  // Each line at its item's price (see itemRow), one to three pieces.
  const items = [0, 1, 2].map((line) => ({
    name: `Cotton kurta ${(index + line) % size.items}`,
    qty: 1 + ((index + line) % 3),
    priceRupees: 499 + (((index + line) % size.items) % 300),
    inventoryItemId: `item-${String((index + line) % size.items).padStart(6, "0")}`,
  }));
  return {
    id,
    orgId: SHOP_ORG,
    data: {
      id,
      organizationId: SHOP_ORG,
      branchId: MAIN_BRANCH,
      billNumber: `MAIN/25-26/${String(index).padStart(6, "0")}`,
      invoiceKind: index % 5 === 0 ? "RETAIL" : "TAX",
      customerId: `cust-${(index % size.customers) + 1}`,
      // One customer in twenty is a trading firm, at either size: a search for it matches as often.
      customerName: `Customer ${(index % size.customers) + 1}${(index % size.customers) % 20 === 7 ? " Traders" : ""}`,
      customerPhone: `98${String((index % size.customers) + 1).padStart(8, "0")}`,
      items,
      itemsJson: items,
      paymentMethod: index % 3 === 0 ? "UPI" : "CASH",
      // Spread over the last year, the newest a minute ago.
      createdAt: new Date(Date.now() - 60_000 - ((size.bills - index) * 365 * 24 * HOUR_MS) / size.bills).toISOString(),
      status: "COMPLETED",
      totalPaise: "149700",
      ...(pending ? { _pendingSync: true } : {}),
    },
  };
}

function outboxItem(index: number, status: OutboxItem["status"]): OutboxItem {
  return {
    id: billId(index),
    orgId: SHOP_ORG,
    kind: "sale.create",
    payload: { clientId: billId(index) },
    status,
    createdAt: new Date(Date.now() - HOUR_MS).toISOString(),
    attempts: 0,
  };
}

async function putInChunks(store: "inventory" | "sales" | "customers", rows: (index: number) => LocalRow, count: number): Promise<void> {
  const db = getLocalDb();
  for (let start = 1; start <= count; start += WRITE_CHUNK) {
    const end = Math.min(count, start + WRITE_CHUNK - 1);
    await db.putAll(store, Array.from({ length: end - start + 1 }, (_, offset) => rows(start + offset)));
  }
}

async function seed(size: ShopSize): Promise<void> {
  Object.defineProperty(globalThis, "indexedDB", { configurable: true, writable: true, value: new IDBFactory() });
  const db = getLocalDb();
  await db.setMeta(shopMetaOf());
  await putInChunks("inventory", itemRow, size.items);
  await putInChunks("customers", customerRow, size.customers);
  await putInChunks("sales", (index) => billRow(size, index), size.bills);
  for (let index = DEVICE_SHARE; index <= size.bills - PENDING_BILLS; index += DEVICE_SHARE) await db.enqueue(outboxItem(index, "DONE"));
  for (let index = size.bills - PENDING_BILLS + 1; index <= size.bills; index += 1) await db.enqueue(outboxItem(index, "PENDING"));
}

type Figure = [name: string, run: (size: ShopSize) => Promise<unknown>, samples?: number];

const SERVER_PAGE = {
  items: Array.from({ length: 25 }, (_, index) => ({ id: `server-${index}`, createdAt: new Date(Date.now() - (index + 1) * HOUR_MS).toISOString() })),
  nextCursor: "server-24",
  hasMore: true,
};

let scanIndex = 0;

const FIGURES: readonly Figure[] = [
  [
    "scan after a cold start (billing catalogue answer + code lookup)",
    async (size) => {
      scanIndex += 7;
      await handleLocalApi("/api/v1/shop/inventory?for=billing");
      return handleLocalApi(`/api/v1/shop/inventory/lookup?barcode=${barcodeOf((scanIndex % size.items) + 1)}`);
    },
  ],
  ["a repeat scan (code lookup)", (size) => handleLocalApi(`/api/v1/shop/inventory/lookup?barcode=${barcodeOf(((scanIndex += 13) % size.items) + 1)}`)],
  ["bill history, first page (offline)", () => handleLocalApi("/api/v1/shop/tax-invoices?limit=25")],
  ["bill history, pending bills on a server page", () => mergePendingLocalSalesIntoListPage("/api/v1/shop/tax-invoices", "?limit=25", SERVER_PAGE)],
  ["bill history search, a recent bill number", (size) => handleLocalApi(`/api/v1/shop/sales?limit=25&q=${encodeURIComponent(`MAIN/25-26/${String(size.bills - 300).padStart(6, "0")}`)}`)],
  ["bill history search, a customer name", () => handleLocalApi("/api/v1/shop/sales?limit=25&q=traders")],
  [
    "name search at the counter, an item's name",
    (size) => handleLocalApi(`/api/v1/shop/inventory?limit=50&q=${encodeURIComponent(`cotton kurta ${((scanIndex += 17) % size.items) + 1}`)}`),
  ],
  [
    "the counter's product search, an item's name, and its variants",
    async (size) => {
      const index = ((scanIndex += 17) % size.items) + 1;
      await handleLocalApi(`/api/v1/shop/picker/products?limit=100&q=${encodeURIComponent(`kurta ${index}`)}`);
      return handleLocalApi(`/api/v1/shop/picker/products/${encodeURIComponent(`name:cotton kurta ${index}`)}/variants`);
    },
  ],
  ["name search at the counter, a price", () => handleLocalApi(`/api/v1/shop/inventory?limit=50&q=${encodeURIComponent("₹ 499")}`)],
  ["name search, a word of every item (read up to its bound)", () => handleLocalApi("/api/v1/shop/inventory?limit=50&q=kurta")],
  ["for comparison: the same search over every item (the old one)", async () =>
    searchLocalInventoryForBilling(await getLocalDb().getAll<JsonObject>("inventory", SHOP_ORG), "kurta", 50, null), 3],
  ["inventory, first rows (paginated)", () => handleLocalApi("/api/v1/shop/inventory?paginated=1&limit=25")],
  ["customer at the counter by phone", () => handleLocalApi("/api/v1/shop/customers/lookup?phone=9800000150")],
  ["customer list, first page", () => handleLocalApi("/api/v1/shop/customers?limit=25")],
  ["a bill scanned to start a return", (size) => handleLocalApi(`/api/v1/shop/sales/lookup?bill=MAIN/25-26/${String(size.bills - 400).padStart(6, "0")}`)],
  [
    "sync run's local reads (outbox, pending bills, repair)",
    async () => {
      const db = getLocalDb();
      await Promise.all([db.pendingOutbox(SHOP_ORG), db.listOutbox(SHOP_ORG), db.outboxSummary(SHOP_ORG), db.readRows("sales", SHOP_ORG, { by: "pending" })]);
      return repairOrphanedLocalWrites(SHOP_ORG);
    },
  ],
  ["dashboard today (running stock figures, the day's bills)", () => handleLocalApi("/api/v1/shop/dashboard?period=today")],
  ["stock insights, 30 days (offline)", () => handleLocalApi("/api/v1/shop/inventory/analytics?days=30")],
  ["stock insights, 90 days (offline)", () => handleLocalApi("/api/v1/shop/inventory/analytics?days=90")],
  // What the insights read of the bills now: a record per day of the window, and the bills of the part of a day it cuts.
  ["stock insights' sold counts, 90 days (the records kept per day)", () => getLocalDb().soldBetween(SHOP_ORG, MAIN_BRANCH, Date.now() - 90 * 24 * HOUR_MS, Date.now())],
  [
    "for comparison: the 90 days' bills alone (what the insights read before their kept counts)",
    () => {
      const since = Date.now() - 90 * 24 * HOUR_MS;
      return getLocalDb().readRows<JsonObject>("sales", SHOP_ORG, { by: "newest", limit: Number.MAX_SAFE_INTEGER, stop: (sale) => Date.parse(String(sale.createdAt)) < since });
    },
    3,
  ],
  [
    "for comparison: the same insights over every item (the old one)",
    async () => {
      const db = getLocalDb();
      const since = Date.now() - 30 * 24 * HOUR_MS;
      const [items, sales] = await Promise.all([
        db.getAll<JsonObject>("inventory", SHOP_ORG),
        db.readRows<JsonObject>("sales", SHOP_ORG, { by: "newest", limit: Number.MAX_SAFE_INTEGER, stop: (sale) => Date.parse(String(sale.createdAt)) < since }),
      ]);
      return localInventoryAnalytics(items.filter((item) => item.branchId === MAIN_BRANCH), sales, MAIN_BRANCH, "30");
    },
    3,
  ],
  ["for comparison: every bill read (the old pending merge)", () => getLocalDb().getAll<JsonObject>("sales", SHOP_ORG), 3],
  [
    "for comparison: the whole snapshot into an empty store (a load)",
    async () => {
      const snapshot = await new IndexedDbShopStore().exportShopSnapshot(SHOP_ORG);
      const empty = new IndexedDbShopStore({ factory: new IDBFactory() });
      const started = performance.now();
      await empty.importShopSnapshot(snapshot);
      loadMs.push(performance.now() - started);
    },
    1,
  ],
];

/** The import's own time, without the export that feeds it. */
const loadMs: number[] = [];

describe("the local store's hot paths at S and L", () => {
  bench(
    "S and L, median ms",
    async () => {
      installOfflineBenchPage(IDBKeyRange);
      const medians = new Map<string, number[]>();
      for (const size of SIZES) {
        const seeding = performance.now();
        await seed(size);
        console.log(`seeded ${size.name} (${size.items} items, ${size.bills} bills) in ${((performance.now() - seeding) / 1000).toFixed(1)} s`);
        for (const [name, run, samples] of FIGURES.filter(([name]) => (process.env.LOCAL_BENCH_ONLY ?? "").split("|").some((text) => name.includes(text)))) {
          loadMs.length = 0;
          const timings = await timeAsyncRuns(() => run(size), samples ?? SAMPLES, samples === 1 ? 0 : 2);
          medians.set(name, [...(medians.get(name) ?? []), loadMs.length > 0 ? medianOf(loadMs) : medianOf(timings)]);
        }
      }
      const lines = [...medians].map(([name, [small = Number.NaN, large = Number.NaN]]) =>
        `${name.padEnd(62)} ${small.toFixed(2).padStart(9)} ${large.toFixed(2).padStart(10)} ${(large / small).toFixed(2).padStart(7)}`,
      );
      console.log([`${"figure".padEnd(62)} ${"S ms".padStart(9)} ${"L ms".padStart(10)} ${"L/S".padStart(7)}`, ...lines].join("\n"));
    },
    { time: 0, iterations: 1, warmupTime: 0, warmupIterations: 0, throws: true },
  );
});
