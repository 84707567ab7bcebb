// What the hot paths read from the local store: the same number of records
// for a shop six times the size, and the read indexes surviving an upgrade
// of a database written by the version before them.
import { IDBCursor, IDBFactory, IDBIndex, IDBKeyRange, IDBObjectStore } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { BROWSER_USER_AGENT, installPageHost } from "@/tests/support/page-host";

vi.mock("../sync/sync-engine", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../sync/sync-engine")>()),
  runSync: vi.fn(async () => undefined),
}));

import {
  BILLING_FULL_CATALOG_MAX_ITEMS,
  INVENTORY_SEARCH_READ_MAX,
  INVOICE_PAGE_SCAN_LIMIT,
  handleLocalApi,
  mergePendingLocalSalesIntoListPage,
} from "../local-api/local-api";
import { localInventoryAnalytics, localPickerProductsPage, localShopProducts, searchLocalInventoryForBilling } from "../local-api/local-api-inventory";
import { categoryLookup, productListEntry, productListPage, productListQueryOf } from "../../inventory/product-list";
import { getLocalDb } from "./local-db";
import { IndexedDbShopStore } from "./local-db-idb";
import { LOCAL_DB_NAME, LOCAL_STORE_NAMES, type JsonObject, type LocalRow, type OutboxItem, type ShopMeta } from "./local-db-types";
import { EXTRA_INDEXES, storedRow, type StoredRow } from "../indexes/local-db-indexes";
import { itemSearchKeys, listWordKey } from "../indexes/item-search-words";
import { indexEntriesOf } from "@/tests/support/index-cost";
import { categoryWord, defaultListWords, headKeysOf, itemListWords, productKeyOfRow, quickWord } from "../indexes/product-heads";
import { repairOrphanedLocalWrites } from "../writes/local-write-repair";
import { isSoldDayRecord } from "../indexes/sold-days";
import { refreshOutboxSummary } from "../sync/sync-engine";
import { createOfflineSale } from "../writes/offline-writes";
import { buildCustomerSalesStats, listLocalCustomersPage } from "../writes/offline-engagement";
import { MAIN_BRANCH, SHOP_ORG, inventoryItem, saleLine, seedShop, shopMetaOf } from "../writes/offline-fixtures";
import { installLocalApiHandoffs } from "../../session/app-handoffs";
import { tryLoadLocalSaleDetail } from "../local-api/local-sale-detail";

installLocalApiHandoffs();

// ---------------------------------------------------------------------------
// Counting what IndexedDB hands back

let recordsRead = 0;
const readsByStore = new Map<string, number>();

function storeNameOf(source: IDBObjectStore | IDBIndex): string {
  return "objectStore" in source ? source.objectStore.name : source.name;
}

function countResults(source: IDBObjectStore | IDBIndex, request: IDBRequest, count: (result: unknown) => number): IDBRequest {
  request.addEventListener("success", () => {
    const read = count(request.result);
    recordsRead += read;
    const store = storeNameOf(source);
    readsByStore.set(store, (readsByStore.get(store) ?? 0) + read);
  });
  return request;
}

function countEveryRead(): void {
  for (const proto of [IDBObjectStore.prototype, IDBIndex.prototype] as Array<IDBObjectStore | IDBIndex>) {
    const getAll = proto.getAll;
    vi.spyOn(proto, "getAll").mockImplementation(function (this: IDBObjectStore | IDBIndex, ...args: Parameters<IDBIndex["getAll"]>) {
      return countResults(this, getAll.apply(this, args), (result) => (Array.isArray(result) ? result.length : 0));
    });
    const get = proto.get;
    vi.spyOn(proto, "get").mockImplementation(function (this: IDBObjectStore | IDBIndex, ...args: Parameters<IDBIndex["get"]>) {
      return countResults(this, get.apply(this, args), (result) => (result === undefined ? 0 : 1));
    });
    const openCursor = proto.openCursor;
    vi.spyOn(proto, "openCursor").mockImplementation(function (this: IDBObjectStore | IDBIndex, ...args: Parameters<IDBIndex["openCursor"]>) {
      return countResults(this, openCursor.apply(this, args), (result) => (result instanceof IDBCursor ? 1 : 0));
    });
  }
  // Keys are cheaper than records but still cost per entry: a count or a run of keys that grows with the shop shows here.
  const getAllKeys = IDBIndex.prototype.getAllKeys;
  vi.spyOn(IDBIndex.prototype, "getAllKeys").mockImplementation(function (this: IDBIndex, ...args: Parameters<IDBIndex["getAllKeys"]>) {
    return countKeys(getAllKeys.apply(this, args), (result) => (Array.isArray(result) ? result.length : 0));
  });
  const openKeyCursor = IDBIndex.prototype.openKeyCursor;
  vi.spyOn(IDBIndex.prototype, "openKeyCursor").mockImplementation(function (this: IDBIndex, ...args: Parameters<IDBIndex["openKeyCursor"]>) {
    return countKeys(openKeyCursor.apply(this, args), (result) => (result instanceof IDBCursor ? 1 : 0));
  });
  const count = IDBIndex.prototype.count;
  vi.spyOn(IDBIndex.prototype, "count").mockImplementation(function (this: IDBIndex, ...args: Parameters<IDBIndex["count"]>) {
    return countKeys(count.apply(this, args), (result) => (typeof result === "number" ? result : 0));
  });
}

let keysRead = 0;

function countKeys<R extends IDBRequest>(request: R, count: (result: unknown) => number): R {
  request.addEventListener("success", () => {
    keysRead += count(request.result);
  });
  return request;
}

async function readsOf(work: () => Promise<unknown>): Promise<number> {
  recordsRead = 0;
  await work();
  return recordsRead;
}

// ---------------------------------------------------------------------------
// A shop of a given size

const DAY_MS = 86_400_000;

function sale(index: number, changes: JsonObject = {}): JsonObject {
  return {
    id: `sale-${String(index).padStart(6, "0")}`,
    organizationId: SHOP_ORG,
    branchId: MAIN_BRANCH,
    billNumber: `MAIN/25-26/${String(index).padStart(6, "0")}`,
    invoiceKind: index % 4 === 0 ? "RETAIL" : "TAX",
    customerId: `cust-${index % 20}`,
    customerName: `Customer ${index % 20}`,
    totalPaise: "10000",
    status: "COMPLETED",
    // One bill an hour backwards from now: the newest is the highest index.
    createdAt: new Date(Date.now() - (10_000 - index) * 3_600_000).toISOString(),
    items: [saleLine(`item-${index % 20}`, 1, 100)],
    ...changes,
  };
}

function item(index: number): JsonObject {
  // The first three run low at every size: a quick filter's few products.
  const low = index <= 3 ? { quantity: 1, reorderLevel: 5 } : {};
  return inventoryItem(`item-${String(index).padStart(6, "0")}`, { barcode: `890${String(index).padStart(10, "0")}`, name: `Item ${index}`, ...low });
}

/** The main branch's stock insights as a read of every stored item and bill gives them: what the bounded reads must equal. */
async function insightsFromEveryRecord(days: number) {
  const db = getLocalDb();
  const items = (await db.getAll<JsonObject>("inventory", SHOP_ORG)).filter((row) => row.branchId === MAIN_BRANCH);
  return localInventoryAnalytics(items, await db.getAll<JsonObject>("sales", SHOP_ORG), MAIN_BRANCH, String(days));
}

function customer(index: number): JsonObject {
  // Two whose own record names a later sale than any bill here: the server saw one this device has not pulled.
  const lastSaleAt = index === 25 || index === 3 ? { lastSaleAt: new Date(Date.now() - 60_000).toISOString() } : {};
  return { id: `cust-${index}`, name: `Customer ${index}`, phone: `98${String(index).padStart(8, "0")}`, ...lastSaleAt };
}

function doneItem(index: number): OutboxItem {
  return { id: `done-${index}`, orgId: SHOP_ORG, kind: "sale.create", payload: { clientId: `sale-${index}` }, status: "DONE", createdAt: new Date(Date.now() - DAY_MS).toISOString(), attempts: 0 };
}

/** A shop of `scale` times 100 bills, 40 items and 30 customers, with 3 bills still pending and their outbox items. */
async function seedShopOfSize(scale: number): Promise<void> {
  const bills = 100 * scale;
  const sales = Array.from({ length: bills }, (_, index) => sale(index + 1));
  for (const pending of [bills - 20, bills - 5, bills]) sales[pending - 1] = sale(pending, { _pendingSync: true });
  await seedShop({
    sales,
    inventory: Array.from({ length: 40 * scale }, (_, index) => item(index + 1)),
    customers: Array.from({ length: 30 * scale }, (_, index) => customer(index + 1)),
    returns: [{ id: "ret-1", shopSaleId: `sale-${String(bills).padStart(6, "0")}`, lines: [], createdAt: new Date().toISOString() }],
  });
  const outbox = [
    ...Array.from({ length: bills }, (_, index) => doneItem(index)),
    ...[bills - 20, bills - 5, bills].map((pending) => ({ ...doneItem(pending), id: `sale-${String(pending).padStart(6, "0")}`, status: "PENDING" as const })),
  ];
  await getLocalDb().commitWrite(SHOP_ORG, { reads: [], writes: ["outbox"], decide: () => ({ outbox, result: null }) });
  // As the shell sees it: its copy holds this shop, while a second
  // organisation on the PC has as many writes its copy still lacks, each a
  // row on that organisation's list.
  const listing = new IndexedDbShopStore();
  await listing.forgetShopChanges(SHOP_ORG, (await listing.writeClock(SHOP_ORG)).revision);
  await listing.putAll("sales", Array.from({ length: bills }, (_, index) => ({ id: `other-${index}`, orgId: OTHER_ORG, data: { id: `other-${index}` } })));
}

const OTHER_ORG = "org-other";

/** A bill written through a store that keeps the shell's list, what the shell lacks exported, then taken off the list. */
async function billSavedToTheShell(): Promise<boolean> {
  const listing = new IndexedDbShopStore();
  await listing.commitWrite(SHOP_ORG, {
    reads: [{ store: "meta", id: SHOP_ORG }],
    writes: ["sales", "outbox", "meta"],
    decide: (found) => ({
      meta: found.get<ShopMeta>("meta", SHOP_ORG) ?? undefined,
      rows: [{ store: "sales", row: { id: "shell-bill", orgId: SHOP_ORG, data: sale(999_999) } }],
      outbox: [{ ...doneItem(999_999), id: "shell-bill", status: "PENDING" }],
      result: null,
    }),
  });
  const pending = await listing.exportShopChanges(SHOP_ORG);
  expect(pending.whole).toBe(false);
  expect(pending.changes?.kv.sales.map((row) => row.id)).toEqual(["shell-bill"]);
  await listing.forgetShopChanges(SHOP_ORG, pending.revision);
  return true;
}

beforeEach(() => {
  installPageHost({ url: "https://vantrel.example/shop/", userAgent: BROWSER_USER_AGENT, online: false });
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe("hot paths read the same records in a shop six times the size", () => {
  const newestBill = (scale: number) => `MAIN/25-26/${String(100 * scale).padStart(6, "0")}`;
  const serverPage = { items: [{ id: "server-1", createdAt: "2020-01-01T00:00:00.000Z" }], nextCursor: null, hasMore: false };

  // [what, the work at a scale, the stores compared (all when none named)]
  const paths: Array<[string, (scale: number) => Promise<unknown>, string[]?]> = [
    ["the bill history's first page", () => handleLocalApi("/api/v1/shop/tax-invoices?limit=25")],
    ["the history's second page", async () => {
      const first = (await handleLocalApi("/api/v1/shop/tax-invoices?limit=25")) as { nextCursor: string };
      return handleLocalApi(`/api/v1/shop/tax-invoices?limit=25&cursor=${first.nextCursor}`);
    }],
    ["a history search for a customer", () => handleLocalApi("/api/v1/shop/sales?q=customer%201&limit=25")],
    ["pending bills merged into a server page", () => mergePendingLocalSalesIntoListPage("/api/v1/shop/tax-invoices", "?limit=25", serverPage)],
    // Every item is an "Item"; "7" starts the words of items 7 and 70-79 at both sizes, and is the word read.
    ["a name search at the counter", () => handleLocalApi("/api/v1/shop/inventory?q=the%20item%207")],
    ["the counter's product search", () => handleLocalApi("/api/v1/shop/picker/products?q=item%207")],
    ["a product's variants at the counter", async () => {
      const variants = await handleLocalApi(`/api/v1/shop/inventory?for=billing&productId=${encodeURIComponent("name:item 7")}`);
      expect(variants).toHaveLength(1);
      return handleLocalApi(`/api/v1/shop/picker/products/${encodeURIComponent("name:item 7")}/variants`);
    }],
    ["a scanned barcode", (scale) => handleLocalApi(`/api/v1/shop/inventory/lookup?barcode=AB890${String(40 * scale).padStart(10, "0")}`)],
    ["the inventory's first rows", () => handleLocalApi("/api/v1/shop/inventory?paginated=1&limit=25")],
    // The stock list's first page, its second and a search: each product read whole, and the figures beside them.
    ["the stock list's first page", () => handleLocalApi("/api/v1/shop/products?limit=25")],
    ["the stock list's second page", async () => {
      const first = (await handleLocalApi("/api/v1/shop/products?limit=15")) as { nextCursor: string };
      return handleLocalApi(`/api/v1/shop/products?limit=15&cursor=${encodeURIComponent(first.nextCursor)}`);
    }],
    // "7" starts the words of the same eleven products at both sizes; "item" is every product's. A page
    // counts a word's products up to four pages' worth, fewer than the small shop has.
    ["a stock list search", () => handleLocalApi("/api/v1/shop/products?q=item%207&limit=15")],
    ["a stock list search with its rarest word last", () => handleLocalApi("/api/v1/shop/products?q=ite%2070&limit=15")],
    ["a stock list search on a word every product has", () => handleLocalApi("/api/v1/shop/products?q=item&limit=15")],
    // Item 79 sorts after nearly every other: checking "item" on the walk of "79" must not take the keys of all before it.
    ["a stock list search whose rare word sorts last", () => handleLocalApi("/api/v1/shop/products?q=item%2079&limit=15")],
    // A search's second page goes on after the cursor's product among the same eleven products' items.
    ["a stock list search's second page", async () => {
      const first = (await handleLocalApi("/api/v1/shop/products?q=item%207&limit=5")) as { nextCursor: string; items: unknown[] };
      expect(first.items).toHaveLength(5);
      return handleLocalApi(`/api/v1/shop/products?q=item%207&limit=5&cursor=${encodeURIComponent(first.nextCursor)}`);
    }],
    // Every product's unit is "pc", the default one, which no item's words carry: checked on each product walked.
    ["a stock list search on a word only the list's search finds", () => handleLocalApi("/api/v1/shop/products?q=pc&limit=15")],
    // Three products run low at both sizes: only they are read, not the products walked past.
    ["the stock list's low stock", () => handleLocalApi("/api/v1/shop/products?quick=low&limit=25")],
    ["the stock page's categories", () => handleLocalApi("/api/v1/shop/categories")],
    ["an item by id", () => handleLocalApi("/api/v1/shop/inventory/item-000003")],
    ["a bill scanned to start a return", () => handleLocalApi("/api/v1/shop/sales/lookup?bill=%20main/25-26/000042%20")],
    // The day's bills, the items whose cost they need and the running stock figures.
    ["today's dashboard", () => handleLocalApi("/api/v1/shop/dashboard?period=today")],
    ["a customer by phone at the counter", () => handleLocalApi("/api/v1/shop/customers/lookup?phone=9800000025")],
    // Each listed customer's own bills are read for their figures: the same number at both sizes only because
    // the bills' customers are as many; what matters is that the other customers and bills are not.
    ["the customer list's first page", () => handleLocalApi("/api/v1/shop/customers?limit=10"), ["customers"]],
    // A bill just saved, not yet pushed: the saved bill's page asks the device for it before the server.
    ["the saved bill's page", async (scale) => {
      const saved = await tryLoadLocalSaleDetail(`/api/v1/shop/retail-invoices/sale-${String(100 * scale).padStart(6, "0")}`);
      expect(saved?.sale.billNumber).toBe(newestBill(scale));
      return saved;
    }],
    ["the returns of a bill", (scale) => handleLocalApi(`/api/v1/shop/returns?shopSaleId=sale-${String(100 * scale).padStart(6, "0")}`)],
    ["the outbox of a sync run", () => Promise.all([getLocalDb().pendingOutbox(SHOP_ORG), getLocalDb().listOutbox(SHOP_ORG), getLocalDb().outboxSummary(SHOP_ORG)])],
    ["the pending bills a sync run holds stock for", () => getLocalDb().readRows("sales", SHOP_ORG, { by: "pending" })],
    ["the repair of pending writes", () => repairOrphanedLocalWrites(SHOP_ORG)],
    ["a bill's save to the shell's copy", billSavedToTheShell],
    ["an offline bill for a known phone", () =>
      createOfflineSale(SHOP_ORG, { clientId: "new-bill", customerPhone: "9800000025", items: [saleLine("item-000001", 1, 100)], totalRupees: 100 })],
  ];

  // Paged reads take rows in batches where the page has key ranges (every
  // browser), and step a cursor where it has none; the paged ones are held
  // to this both ways.
  const PAGED = new Set(["the bill history's first page", "the history's second page", "a history search for a customer", "the inventory's first rows", "the stock list's first page", "the stock list's second page", "today's dashboard", "the customer list's first page"]);
  const cases = paths.flatMap(([name, work, stores]) => [
    [name, work, stores, true] as const,
    ...(PAGED.has(name) ? [[`${name}, stepping a cursor`, work, stores, false] as const] : []),
  ]);

  it.each(cases)("%s", async (_name, work, stores, ranges) => {
    if (ranges) vi.stubGlobal("IDBKeyRange", IDBKeyRange);
    const reads: number[] = [];
    const keys: number[] = [];
    for (const scale of [2, 12]) {
      await seedShopOfSize(scale);
      // The once-a-page repair of pending writes is its own row of the table.
      await refreshOutboxSummary(SHOP_ORG);
      countEveryRead();
      recordsRead = 0;
      keysRead = 0;
      readsByStore.clear();
      const answer = await work(scale);
      reads.push(stores ? stores.reduce((sum, store) => sum + (readsByStore.get(store) ?? 0), 0) : recordsRead);
      keys.push(keysRead);
      vi.restoreAllMocks();
      expect(answer).toBeDefined();
    }
    // The large shop has six times the bills, items, customers and done outbox items.
    expect(reads[1]).toBe(reads[0]);
    expect(reads[0]).toBeLessThan(100);
    expect(keys[1]).toBe(keys[0]);
  });

  // What a bill's save writes: the records put and the index entries they
  // carry (a record put again has its entries written again), by store. A
  // per-bill write that grew with the shop would be paid by every bill.
  it.each([
    ["an offline bill for a known phone", (scale: number) =>
      createOfflineSale(SHOP_ORG, { clientId: `new-bill-${scale}`, customerPhone: "9800000025", items: [saleLine("item-000001", 1, 100), saleLine("item-000002", 2, 100)], totalRupees: 300 })],
    ["a bill's save to the shell's copy", () => billSavedToTheShell()],
  ] as const)("%s writes the same records and index entries at both sizes", async (_name, work) => {
    vi.stubGlobal("IDBKeyRange", IDBKeyRange);
    const written: string[] = [];
    for (const scale of [2, 12]) {
      await seedShopOfSize(scale);
      await refreshOutboxSummary(SHOP_ORG);
      const byStore = new Map<string, { records: number; entries: number }>();
      const put = IDBObjectStore.prototype.put;
      vi.spyOn(IDBObjectStore.prototype, "put").mockImplementation(function (this: IDBObjectStore, value: unknown, key?: IDBValidKey) {
        const tally = byStore.get(this.name) ?? { records: 0, entries: 0 };
        tally.records += 1;
        tally.entries += indexEntriesOf(this.name as (typeof LOCAL_STORE_NAMES)[number], value as Record<string, unknown>).length;
        byStore.set(this.name, tally);
        return put.call(this, value, key);
      });
      await work(scale);
      vi.restoreAllMocks();
      written.push(JSON.stringify([...byStore].sort(([left], [right]) => left.localeCompare(right))));
    }
    expect(written[1]).toBe(written[0]);
    // The bill itself at the least.
    expect(written[0]).toContain('"sales"');
  });

  it("a store with no shell keeps no list of what a shell lacks: its meta store holds the same rows at both sizes, and a record per day of bills", async () => {
    const metaRows: number[] = [];
    for (const scale of [2, 12]) {
      await seedShopOfSize(scale);
      // A bill made in the browser.
      await createOfflineSale(SHOP_ORG, { clientId: `browser-bill-${scale}`, items: [saleLine("item-000001", 1, 100)], totalRupees: 100 });
      const rows = await new Promise<unknown[]>((resolve, reject) => {
        const open = (globalThis as { indexedDB: IDBFactory }).indexedDB.open(LOCAL_DB_NAME);
        open.onsuccess = () => {
          const request = open.result.transaction("meta").objectStore("meta").getAll();
          request.onsuccess = () => (open.result.close(), resolve(request.result));
          request.onerror = () => reject(request.error);
        };
        open.onerror = () => reject(open.error);
      });
      const ofThisShop = rows.filter((row) => {
        const id = (row as { id: unknown }).id;
        return id === SHOP_ORG || (Array.isArray(id) && id[0] === SHOP_ORG);
      });
      // What sold is kept per day of bills (one bill an hour), not per write.
      const soldDays = ofThisShop.filter(isSoldDayRecord);
      expect(soldDays.length).toBeLessThanOrEqual(Math.ceil((100 * scale) / 24) + 2);
      metaRows.push(ofThisShop.length - soldDays.length);
      // The head the seed's shell-side store left may stay; no row per write is added.
      const listRows = ofThisShop.filter((row) => {
        const id = (row as { id: unknown }).id;
        return Array.isArray(id) && id.length === 4 && id[1] === "shell-changes";
      });
      expect(listRows).toEqual([]);
    }
    expect(metaRows[1]).toBe(metaRows[0]);
  });

  it("a search with few matches looks at a bounded number of bills per page and goes on from there", async () => {
    await seedShopOfSize(12);
    vi.stubGlobal("IDBKeyRange", IDBKeyRange);
    countEveryRead();
    const pages: Array<{ items: JsonObject[]; hasMore: boolean; nextCursor: string | null }> = [];
    let cursor: string | null = null;
    const reads: number[] = [];
    do {
      const path: string = `/api/v1/shop/sales?q=${encodeURIComponent("MAIN/25-26/000002")}${cursor ? `&cursor=${cursor}` : ""}`;
      reads.push(await readsOf(async () => pages.push((await handleLocalApi(path)) as (typeof pages)[number])));
      cursor = pages[pages.length - 1]?.nextCursor ?? null;
    } while (cursor);
    // The look stops at the limit; the last batch taken may run past it.
    expect(Math.max(...reads)).toBeLessThanOrEqual(INVOICE_PAGE_SCAN_LIMIT + 512);
    // The one match lies 1,198 bills back: the first page looks at its share and says there is more.
    expect(pages.map((page) => page.items.map((row) => String(row.id)))).toEqual([[], ["sale-000002"]]);
    expect(pages[0]?.hasMore).toBe(true);
    expect(pages[1]).toMatchObject({ hasMore: false, nextCursor: null });
  });

  it("the customer list's first page is the one the whole list gives", async () => {
    await seedShopOfSize(1);
    vi.stubGlobal("IDBKeyRange", IDBKeyRange);
    const db = getLocalDb();
    const whole = async (query: string) => {
      const params = new URLSearchParams(query);
      return listLocalCustomersPage(await db.getAll<JsonObject>("customers", SHOP_ORG), {
        limit: params.get("limit"),
        cursor: params.get("cursor"),
        sort: "lastSale",
        sortDir: "desc",
        membership: "all",
        spendFilter: "all",
        salesStats: buildCustomerSalesStats(await db.getAll<JsonObject>("sales", SHOP_ORG)),
        invoiceSettings: (await db.getMeta(SHOP_ORG))?.invoiceSettings,
      });
    };
    const first = (await handleLocalApi("/api/v1/shop/customers?limit=10")) as { items: JsonObject[]; nextCursor: string };
    expect(first).toEqual(await whole("limit=10"));
    // Customer 25 has no bill here, only the later sale its record names; customer 3's own bills count over its record.
    expect(first.items[0]?.id).toBe("cust-25");
    expect(first.items.map((row) => row.id)).not.toContain("cust-3");
    expect(await handleLocalApi(`/api/v1/shop/customers?limit=10&cursor=${first.nextCursor}`)).toEqual(await whole(`limit=10&cursor=${first.nextCursor}`));
    // More rows than the recent bills' customers: the whole list answers.
    expect(await handleLocalApi("/api/v1/shop/customers?limit=40")).toEqual(await whole("limit=40"));
  });

  it("a search finds an old bill all the same, by walking back through the dates", async () => {
    await seedShopOfSize(1);
    const found = (await handleLocalApi(`/api/v1/shop/sales?q=${encodeURIComponent("MAIN/25-26/000002")}`)) as { items: JsonObject[] };
    expect(found.items.map((row) => row.id)).toEqual(["sale-000002"]);
  });

  it("a name search that matches every item reads a bounded share of them and answers a full page", async () => {
    await seedShop({ inventory: Array.from({ length: INVENTORY_SEARCH_READ_MAX + 100 }, (_, index) => item(index)) });
    vi.stubGlobal("IDBKeyRange", IDBKeyRange);
    countEveryRead();
    let answer: { data: JsonObject[]; meta: { hasMore: boolean } } | undefined;
    const reads = await readsOf(async () => {
      answer = (await handleLocalApi("/api/v1/shop/inventory?q=item&limit=50")) as typeof answer;
    });
    expect(reads).toBeLessThanOrEqual(INVENTORY_SEARCH_READ_MAX + 10);
    expect(answer?.data).toHaveLength(50);
    expect(answer?.meta.hasMore).toBe(true);
  });

  it.each([7, 30])("the stock insights of %i days read at most the window's bills, not the year's, and answer as all bills would", async (days) => {
    // Fifty days of bills, one an hour: the window holds days x 24 of them, and the read stops at the first older one.
    await seedShopOfSize(12);
    // A bill of today for a stocked item: a top seller to rank.
    await createOfflineSale(SHOP_ORG, { clientId: `insights-${days}`, items: [saleLine("item-000004", 2, 100)], totalRupees: 200 });
    vi.stubGlobal("IDBKeyRange", IDBKeyRange);
    countEveryRead();
    readsByStore.clear();
    const answer = await handleLocalApi(`/api/v1/shop/inventory/analytics?days=${days}`);
    expect(readsByStore.get("sales")).toBeLessThanOrEqual(days * 24 + 2);
    vi.restoreAllMocks();
    const everything = await insightsFromEveryRecord(days);
    expect(answer).toEqual(everything);
    expect((answer as { topSellers: Array<{ itemId: string }> }).topSellers.map((seller) => seller.itemId)).toEqual(["item-000004"]);
  });

  it.each([
    [1, true],
    [6, true],
    [6, false],
  ])("the stock insights of a catalogue %i times 60 items (key ranges: %s) read the best sellers and the items with most stock, and answer as every item would", async (scale, ranges) => {
    // Quantities spread over the catalogue, the most held by seven items whose
    // names order differently by case; some items unlimited, some empty.
    const top = ["alpha", "Zeta", "Beta", "gamma", "Delta", "epsilon", "Eta"];
    const catalogue = Array.from({ length: 60 * scale }, (_, index) => {
      const quantity = index < top.length ? 500 : index % 11 === 0 ? 0 : index % 13 === 0 && index < 60 ? 9999 : 1 + ((index * 37) % 400);
      return inventoryItem(`item-${String(index).padStart(6, "0")}`, { name: top[index] ?? `Item ${index}`, quantity, barcode: index % 3 === 0 ? "" : `890${index}` });
    });
    // Unlimited stock ranks first among the slow movers; sell those, one of the seven and twenty more, in the window:
    // the slowest are the first five of the six left in their names' order, the last of them read after "Zeta".
    const sold = ["item-000013", "item-000026", "item-000039", "item-000052", "item-000002", ...Array.from({ length: 20 }, (_, index) => `item-0000${20 + index}`)];
    const sales = sold.map((id, index) => sale(index + 1, { id: `sold-${index}`, createdAt: new Date(Date.now() - (index + 1) * 3_600_000).toISOString(), items: [saleLine(id, index + 1, 100)] }));
    // A line too small to count: "Delta" is named by a bill and still sold nothing.
    sales.push(sale(90, { id: "sold-trace", createdAt: new Date(Date.now() - 3_600_000).toISOString(), items: [saleLine("item-000004", 0.001, 100)] }));
    await seedShop({ inventory: catalogue, sales });
    if (ranges) vi.stubGlobal("IDBKeyRange", IDBKeyRange);
    countEveryRead();
    readsByStore.clear();
    const answer = (await handleLocalApi("/api/v1/shop/inventory/analytics?days=30")) as { bottomSellers: Array<{ label: string }> };
    const inventoryReads = readsByStore.get("inventory") ?? 0;
    vi.restoreAllMocks();
    const everything = await insightsFromEveryRecord(30);
    expect(answer).toEqual(everything);
    expect(answer.bottomSellers.map((seller) => seller.label)).toEqual(["alpha", "Delta", "epsilon", "Eta", "gamma"]);
    // The five best sellers and "Delta" by id; down the stock, the four unlimited walked past (sold), the seven and the one that ends the walk:
    // at either size, however many were sold.
    expect(inventoryReads).toBeLessThanOrEqual(5 + 4 + top.length + 1 + 1);
  });

  it.each([1, 8])("the stock insights of a shop that sold every item (%i times 40) read the rows of the two lists alone, the stock levels by their keys", async (scale) => {
    // Every item sold in the window, each a different quantity, with stock the other way round: the slowest
    // sellers are the five that sold least, found only once every level is walked; no two tie.
    const size = 40 * scale;
    const catalogue = Array.from({ length: size }, (_, index) => inventoryItem(`item-${String(index).padStart(6, "0")}`, { name: `Item ${index}`, quantity: 1 + index }));
    const sales = catalogue.map((row, index) =>
      sale(index + 1, { id: `sold-${index}`, createdAt: new Date(Date.now() - (index + 1) * 60_000).toISOString(), items: [saleLine(String(row.id), size - index, 10)] }),
    );
    await seedShop({ inventory: catalogue, sales });
    vi.stubGlobal("IDBKeyRange", IDBKeyRange);
    countEveryRead();
    readsByStore.clear();
    keysRead = 0;
    const answer = (await handleLocalApi("/api/v1/shop/inventory/analytics?days=30")) as { bottomSellers: Array<{ itemId: string }> };
    const [inventoryReads, keys] = [readsByStore.get("inventory") ?? 0, keysRead];
    vi.restoreAllMocks();
    expect(answer).toEqual(await insightsFromEveryRecord(30));
    expect(answer.bottomSellers.map((seller) => seller.itemId)).toEqual(catalogue.slice(-5).reverse().map((row) => row.id));
    // The five best and the five slowest rows, at any size; the walk reads one key per item and one per level.
    expect(inventoryReads).toBeLessThanOrEqual(10);
    expect(keys).toBeLessThanOrEqual(2 * size + 1);
  });

  it("the stock insights of a shop that sold nearly every item rank the slowest among the sold, ties of figures read whole", async () => {
    // Thirty items, all but two sold: quantities of 1 to 3 with equal revenue, so that runs of equal figures cross the lists' ends.
    const catalogue = Array.from({ length: 30 }, (_, index) =>
      inventoryItem(`item-${String(index).padStart(6, "0")}`, { name: ["Zinc", "anvil", "Bolt", "chisel"][index % 4] ?? "", quantity: index % 5 === 0 ? 0 : 10 + (index % 3) }),
    );
    const sales = catalogue.slice(2).map((row, index) => sale(index + 1, { id: `sold-${index}`, createdAt: new Date(Date.now() - (index + 1) * 3_600_000).toISOString(), items: [saleLine(String(row.id), 1 + (index % 3), 50)] }));
    // One line outside the window names an unsold item.
    sales.push(sale(99, { id: "sold-old", createdAt: new Date(Date.now() - 60 * DAY_MS).toISOString(), items: [saleLine("item-000001", 4, 50)] }));
    await seedShop({ inventory: catalogue, sales });
    vi.stubGlobal("IDBKeyRange", IDBKeyRange);
    for (const days of [7, 30]) {
      const everything = await insightsFromEveryRecord(days);
      expect(await handleLocalApi(`/api/v1/shop/inventory/analytics?days=${days}`)).toEqual(everything);
      expect(everything.bottomSellers.some((seller) => seller.qtySold > 0)).toBe(true);
    }
  });

  it("a catalogue over the limit bills in search mode, counted rather than read", async () => {
    await seedShop({ inventory: Array.from({ length: BILLING_FULL_CATALOG_MAX_ITEMS + 1 }, (_, index) => item(index)) });
    countEveryRead();
    let answer: unknown;
    const reads = await readsOf(async () => {
      answer = await handleLocalApi("/api/v1/shop/inventory?for=billing");
    });
    expect(answer).toEqual({ data: [], meta: { totalCount: 0, searchMode: true } });
    expect(reads).toBe(0);
  });
});

describe("the stock list from the product heads", () => {
  const SHIRT = "p-shirt";
  const catalogue: JsonObject[] = [
    inventoryItem("i-shirt-m", { name: "Cotton Shirt M", productId: SHIRT, productName: "Cotton Shirt", size: "M", sellPaise: "99900", categoryKey: "apparel", brand: "Riverline" }),
    inventoryItem("i-shirt-l", { name: "Cotton Shirt L", productId: SHIRT, productName: "Cotton Shirt", size: "L", sellPaise: "109900", categoryKey: "apparel", brand: "Riverline", quantity: 1, reorderLevel: 2 }),
    inventoryItem("i-shirt-godown", { name: "Cotton Shirt XL", productId: SHIRT, productName: "Cotton Shirt", sellPaise: "10000", branchId: "branch-godown" }),
    inventoryItem("i-belt", { name: "Belt", sellPaise: "99900", categoryKey: "apparel", barcode: "" }),
    inventoryItem("i-apron", { name: "Apron", sellPaise: null, categoryKey: "kitchen" }),
    inventoryItem("i-lamp", { name: "Brass Lamp", sellPaise: "25000", categoryKey: "decor", supplierName: "Ravi" }),
  ];

  /** What the list gives when every item of the branch is read and sorted at once. */
  async function whole(query: string): Promise<unknown> {
    const items = (await getLocalDb().getAll<JsonObject>("inventory", SHOP_ORG)).filter((row) => row.branchId === MAIN_BRANCH);
    const lookup = categoryLookup([]);
    return productListPage(localShopProducts(items).map((product) => productListEntry(product, lookup)), productListQueryOf(new URLSearchParams(query)));
  }

  async function pages(query: string): Promise<Array<{ items: Array<{ key: string }>; nextCursor: string | null; matched: number; summary: unknown }>> {
    const found = [];
    let cursor: string | null = null;
    do {
      const page = (await handleLocalApi(`/api/v1/shop/products?${query}${cursor ? `&cursor=${encodeURIComponent(cursor)}` : ""}`)) as Awaited<ReturnType<typeof pages>>[number];
      found.push(page);
      cursor = page.nextCursor;
    } while (cursor && found.length < 10);
    return found;
  }

  // [query, then a write, whose list must again be the whole list's]
  const writes: Array<[string, JsonObject[]]> = [
    ["limit=2", []],
    ["limit=2&quick=low", []],
    ["limit=1&category=apparel", []],
    ["limit=5&q=shirt", []],
    // A search walks its rarest word's products in the list's order, the others checked on each.
    ["limit=1&q=cotton%20shirt", []],
    ["limit=1&q=shirt&category=apparel", []],
    ["limit=2&q=riverline%20999", []],
    ["limit=2&q=999", []],
    // A price as the list shows it, in part or whole: its paise, rupees and groups are found through the price keys or walked.
    ...["1099", "109900", "10", "1", "250.00", "%E2%82%B91%2C099", "099", "cotton%201099", "shirt%2000"].map((q): [string, JsonObject[]] => [`limit=1&q=${q}`, []]),
    ["limit=2&q=nothing", []],
    ["limit=1&quick=no-barcode", []],
    ["limit=1&quick=variants", []],
    ["limit=1&category=kitchen", []],
    // The belt runs low: the low stock walk finds it by the mark its head now carries.
    ["limit=1&quick=low", [{ ...(catalogue[3] as JsonObject), quantity: 1, reorderLevel: 4 }]],
    // The shirt's low size is restocked: the shirt leaves the low stock list.
    ["limit=1&quick=low", [{ ...(catalogue[1] as JsonObject), quantity: 9 }]],
    // The shirt's cheap size is sold out at a new price: the shirt moves down the list.
    ["limit=2", [{ ...(catalogue[0] as JsonObject), sellPaise: "150000" }]],
    // The belt becomes a size of the shirt.
    ["limit=2", [{ ...(catalogue[3] as JsonObject), productId: SHIRT, productName: "Cotton Shirt" }]],
  ];

  it.each(writes)("%s", async (query, written) => {
    await seedShop({ inventory: catalogue });
    vi.stubGlobal("IDBKeyRange", IDBKeyRange);
    if (written.length > 0) await getLocalDb().putAll("inventory", written.map((data) => ({ id: String(data.id), orgId: SHOP_ORG, data })));
    const read = await pages(query);
    const all = (await whole(query.replace(/limit=\d+/, "limit=500"))) as { items: Array<{ key: string }>; matched: number; summary: { products: number; variants: number; lowStock: number; missingBarcode: number; brands: string[] } };
    expect(read.flatMap((page) => page.items)).toEqual(all.items);
    expect(read[0]?.matched).toBe(all.matched);
    expect(read[0]?.summary).toMatchObject({ products: all.summary.products, variants: all.summary.variants, lowStock: all.summary.lowStock, missingBarcode: all.summary.missingBarcode, brands: all.summary.brands });
    // A first page that saw every product the search and quick filter leave counts the chips exactly.
    if (read.length === 1 && !query.includes("category=")) expect((read[0]?.summary as { categories: unknown }).categories).toEqual((all.summary as unknown as { categories: unknown }).categories);
  });

  it("a store of version 11 upgraded in place keeps every row, drops the head words and answers every search as the whole list does", async () => {
    // A supplier's name: a word only the list's search finds a product by, which version 11 kept in the head words alone.
    const rows: LocalRow[] = catalogue.map((data) => ({ id: String(data.id), orgId: SHOP_ORG, data }));
    const heads = new Map<string, Pick<StoredRow, "ixHead" | "ixHeadMarks">>();
    const byProduct = new Map<string, LocalRow[]>();
    for (const row of rows) byProduct.set(productKeyOfRow(row), [...(byProduct.get(productKeyOfRow(row)) ?? []), row]);
    for (const [productKey, members] of byProduct) for (const [id, keys] of headKeysOf(SHOP_ORG, productKey, members)) heads.set(id, keys);
    // As version 11 wrote an item: the counter's words alone, and its head by every word of its product beside the marks.
    const asVersion11 = (row: LocalRow) => {
      const { ixHeadMarks, ...stored } = { ...storedRow("inventory", row), ...heads.get(row.id) };
      const words = itemSearchKeys(row.data as JsonObject);
      const ixHeadWords = (ixHeadMarks ?? []).flatMap((key) => [key, ...words.map((word) => [key[0], key[1], word, ...key.slice(3)])]);
      return { ...stored, ixWords: words.map((word) => [SHOP_ORG, word]), ...(ixHeadMarks ? { ixHeadWords } : {}) };
    };
    await seedShop({ inventory: [] });
    const factory = new IDBFactory();
    const old = await new Promise<IDBDatabase>((resolve, reject) => {
      const request = factory.open(LOCAL_DB_NAME, 11);
      request.onupgradeneeded = () => {
        for (const store of LOCAL_STORE_NAMES) {
          const created = request.result.createObjectStore(store, { keyPath: "id" });
          if (store !== "sales") created.createIndex("orgId", "orgId", { unique: false });
          const indexes = store === "inventory" ? [...EXTRA_INDEXES.inventory.filter((index) => index.name !== "headMarks"), { name: "headWords", keyPath: "ixHeadWords", multiEntry: true }] : EXTRA_INDEXES[store];
          for (const index of indexes) created.createIndex(index.name, index.keyPath, { unique: false, multiEntry: index.multiEntry ?? false });
        }
      };
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    await new Promise<void>((resolve, reject) => {
      const tx = old.transaction(["meta", "inventory"], "readwrite");
      tx.objectStore("meta").put({ ...shopMetaOf(), id: SHOP_ORG });
      for (const row of rows) tx.objectStore("inventory").put(asVersion11(row));
      tx.oncomplete = () => resolve();
      tx.onerror = () => reject(tx.error);
    });
    old.close();

    vi.stubGlobal("indexedDB", factory);
    vi.stubGlobal("IDBKeyRange", IDBKeyRange);
    const inIdOrder = [...rows].sort((left, right) => (left.id < right.id ? -1 : 1));
    expect(await getLocalDb().getAll("inventory", SHOP_ORG)).toEqual(inIdOrder.map((row) => row.data));
    expect((await new IndexedDbShopStore({ factory }).exportShopSnapshot(SHOP_ORG)).kv.inventory).toEqual(inIdOrder);
    for (const query of ["limit=2", "limit=1&q=ravi", "limit=1&q=cotton%20shirt", "limit=2&q=riverline%20999", "limit=1&quick=low", "limit=1&category=apparel", "limit=2&q=nothing"]) {
      const all = (await whole(query.replace(/limit=\d+/, "limit=500"))) as { items: unknown[]; matched: number };
      const read = await pages(query);
      expect(read.flatMap((page) => page.items)).toEqual(all.items);
      expect(read[0]?.matched).toBe(all.matched);
    }
    expect(((await handleLocalApi("/api/v1/shop/products?q=ravi")) as { items: Array<{ name: string }> }).items.map((product) => product.name)).toEqual(["Brass Lamp"]);
    const inScope = rows.map((row) => row.data as JsonObject).filter((data) => data.branchId === MAIN_BRANCH);
    const counter = (await handleLocalApi("/api/v1/shop/inventory?q=cotton")) as { data: JsonObject[] };
    expect(counter.data.map((row) => row.id)).toEqual(searchLocalInventoryForBilling(inScope, "cotton", null, null).items.map((row) => row.id));
    const indexNames = await new Promise<string[]>((resolve, reject) => {
      const request = factory.open(LOCAL_DB_NAME);
      request.onsuccess = () => {
        const names = [...request.result.transaction("inventory").objectStore("inventory").indexNames];
        request.result.close();
        resolve(names);
      };
      request.onerror = () => reject(request.error);
    });
    expect(indexNames).toContain("headMarks");
    expect(indexNames).not.toContain("headWords");
    expect(indexNames).not.toContain("orgId");
  });

  it("names the branch's categories and subcategories from its figures, and follows a write", async () => {
    const withSub = { ...(catalogue[5] as JsonObject), subCategoryKey: "lamps" };
    await seedShop({ inventory: [...catalogue.slice(0, 5), withSub] });
    const categories = async () => ((await handleLocalApi("/api/v1/shop/categories")) as { categories: unknown }).categories;
    // The godown's shirt has no category; the branch's items name three, the lamp's with its subcategory.
    expect(await categories()).toEqual([
      { key: "apparel", label: "apparel", subcategories: [] },
      { key: "decor", label: "decor", subcategories: [{ key: "lamps", label: "lamps" }] },
      { key: "kitchen", label: "kitchen", subcategories: [] },
    ]);
    await getLocalDb().putAll("inventory", [{ id: "i-apron", orgId: SHOP_ORG, data: { ...(catalogue[4] as JsonObject), categoryKey: "decor" } }]);
    expect(((await categories()) as Array<{ key: string }>).map((entry) => entry.key)).toEqual(["apparel", "decor"]);
  });
});

describe("what an item costs the indexes", () => {
  // [kind, the items written together (one product's sizes share it), the most index entries an item may have]:
  // before, a head carried every word of its product in each scope besides its marks (36, 20 and 57 entries an item),
  // then each item its price's paise, rupees and first group as list words beside its price key (18, 15 and 27).
  const kinds: Array<[string, JsonObject[], number]> = [
    ["a single item with a barcode and a code", [inventoryItem("i-kurta", { name: "Cotton kurta 12", barcode: "8900000000012", sku: "CK-12", reorderLevel: 5 })], 18],
    [
      "the four sizes of a product",
      ["28", "30", "32", "34"].map((size) => inventoryItem(`i-jeans-${size}`, { name: "Denim jeans", productId: "p-jeans", productName: "Denim jeans", size, barcode: `89000000001${size}` })),
      13,
    ],
    [
      "an item with a brand, category, supplier and description",
      [inventoryItem("i-bottle", { name: "Steel water bottle 750 ml", barcode: "8900000000029", sku: "SWB-29", brand: "Riverline", categoryKey: "kitchen", subCategoryKey: "bottles", supplierName: "Ravi Traders", description: "Double walled, keeps cold for a day", color: "Blue" })],
      25,
    ],
  ];

  it.each(kinds)("%s", async (_kind, items, most) => {
    const factory = new IDBFactory();
    await new IndexedDbShopStore({ factory, listsShellChanges: false }).putAll("inventory", items.map((data) => ({ id: String(data.id), orgId: SHOP_ORG, data })));
    const stored = await new Promise<Array<Record<string, unknown>>>((resolve, reject) => {
      const request = factory.open(LOCAL_DB_NAME);
      request.onsuccess = () => {
        const all = request.result.transaction("inventory").objectStore("inventory").getAll();
        all.onsuccess = () => (request.result.close(), resolve(all.result as Array<Record<string, unknown>>));
      };
      request.onerror = () => reject(request.error);
    });
    const entries = stored.map((record) => indexEntriesOf("inventory", record));
    const perItem = entries.reduce((sum, list) => sum + list.length, 0) / stored.length;
    expect(perItem).toBeLessThanOrEqual(most);
    for (const list of entries) {
      // One entry per word of an item, none per scope or filter: a head's marks are its quick filters and category alone.
      const words = list.filter((entry) => entry.index === "words").map((entry) => JSON.stringify(entry.key));
      expect(new Set(words).size).toBe(words.length);
      // No list word the price key answers (the items cost 50000 paise: "50000", "500", "500.00", "₹500.00").
      expect(words.filter((key) => /"\\u0003(5|50|500|5000|50000)"/.test(key))).toEqual([]);
      expect(list.filter((entry) => entry.index === "headMarks").length).toBeLessThanOrEqual(2 * 4);
    }
  });
});

describe("a name search through the words index", () => {
  const catalogue: JsonObject[] = [
    inventoryItem("i-shirt", { name: "Cotton Shirt", size: "XL", sellPaise: "125000", barcode: "8901234567890", product: { brand: "Riverline" } }),
    inventoryItem("i-tee", { name: "T-Shirt (Slim)", color: "Navy Blue", sellPaise: "49900", sku: "TS-SLIM-01" }),
    inventoryItem("i-kurta", { name: "Kurta", variantLabel: "Blue / M", sellPaise: "125000", productName: "Festive Kurta" }),
    inventoryItem("i-other", { name: "Cotton Shirt", branchId: "branch-godown", sellPaise: "125000" }),
    inventoryItem("i-dal", { name: "दाल मसाला 200g", sellPaise: "4500" }),
  ];

  // [query, the ids the device answers when they differ from the whole catalogue's]
  const queries: Array<[string, string[]?]> = [
    ["cotton"],
    ["COTTON SH"],
    ["shirt"],
    ["n shi"],
    ["blue"],
    ["ue / m"],
    ["(slim"],
    ["ts-slim"],
    ["riverline"],
    ["890123"],
    ["₹1,250"],
    ["499"],
    ["मसाला"],
    ["200g"],
    ["nothing like it"],
    // Found where a word starts: a fragment from inside the one word typed is not.
    ["otton", []],
    ["567890", []],
  ];

  it.each(queries)("%s", async (q, differs) => {
    await seedShop({ inventory: catalogue });
    const inScope = (await getLocalDb().getAll<JsonObject>("inventory", SHOP_ORG)).filter((row) => row.branchId === MAIN_BRANCH);
    const whole = searchLocalInventoryForBilling(inScope, q, null, null).items.map((row) => row.id);
    const answer = (await handleLocalApi(`/api/v1/shop/inventory?q=${encodeURIComponent(q)}`)) as { data: JsonObject[] };
    expect(answer.data.map((row) => row.id)).toEqual(differs ?? whole);
    if (differs) expect(whole.length).toBeGreaterThan(0);
  });

  // [query, the product names the device answers when they differ from the whole catalogue's];
  // the shirt has a variant in the godown, which the main branch does not count.
  const productQueries: Array<[string, string[]?]> = [["cotton"], ["shirt cotton"], ["festive"], ["kurta"], ["t-shirt"], ["nothing"], ["otton", []]];

  it.each(productQueries)("the counter's product search for %s", async (q, differs) => {
    const variants = [inventoryItem("i-shirt-m", { name: "Cotton Shirt", size: "M", productId: "p-shirt" }), inventoryItem("i-shirt-l", { name: "Cotton Shirt", size: "L", productId: "p-shirt" })];
    await seedShop({ inventory: [...catalogue.map((row) => (row.id === "i-shirt" || row.id === "i-other" ? { ...row, productId: "p-shirt" } : row)), ...variants] });
    const inScope = (await getLocalDb().getAll<JsonObject>("inventory", SHOP_ORG)).filter((row) => row.branchId === MAIN_BRANCH);
    const whole = localPickerProductsPage(inScope, q, null, null);
    const answer = (await handleLocalApi(`/api/v1/shop/picker/products?q=${encodeURIComponent(q)}`)) as typeof whole;
    if (differs) {
      expect(answer.items.map((row) => row.name)).toEqual(differs);
      expect(whole.items.length).toBeGreaterThan(0);
    } else {
      expect(answer).toEqual(whole);
    }
  });
});

describe("upgrading a store written before the read indexes", () => {
  const ORG = "org-old";

  function openVersion3(factory: IDBFactory): Promise<IDBDatabase> {
    return new Promise((resolve, reject) => {
      const request = factory.open(LOCAL_DB_NAME, 3);
      request.onupgradeneeded = () => {
        for (const store of ["meta", "outbox", "sales", "returns", "inventory", "customers", "credits", "creditEntries", "purchases", "expenses", "staff", "attendance", "wholesaleOrders", "wholesaleCatalog"]) {
          request.result.createObjectStore(store, { keyPath: "id" }).createIndex("orgId", "orgId", { unique: false });
        }
      };
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  }

  /**
   * A store as an older version left it: every store of today, with the
   * organisation index where `keepsOrgIndex` says and the read indexes of today
   * that `hadIndex` lets through.
   */
  function openOldVersion(factory: IDBFactory, version: number, hadIndex: (name: string) => boolean, keepsOrgIndex: (store: string) => boolean = () => true): Promise<IDBDatabase> {
    return new Promise((resolve, reject) => {
      const request = factory.open(LOCAL_DB_NAME, version);
      request.onupgradeneeded = () => {
        for (const store of LOCAL_STORE_NAMES) {
          const created = request.result.createObjectStore(store, { keyPath: "id" });
          if (keepsOrgIndex(store)) created.createIndex("orgId", "orgId", { unique: false });
          for (const index of EXTRA_INDEXES[store].filter((candidate) => hadIndex(candidate.name))) {
            created.createIndex(index.name, index.keyPath, { unique: false, multiEntry: index.multiEntry ?? false });
          }
        }
      };
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  }

  async function putRows(db: IDBDatabase, store: string, records: unknown[]): Promise<void> {
    const tx = db.transaction(store, "readwrite");
    for (const record of records) tx.objectStore(store).put(record);
    await new Promise((resolve, reject) => {
      tx.oncomplete = resolve;
      tx.onerror = () => reject(tx.error);
    });
  }

  it("keeps every row and finds them through the new indexes", async () => {
    const factory = new IDBFactory();
    const old = await openVersion3(factory);
    const sales = [
      { id: "s-old", orgId: ORG, data: { id: "s-old", createdAt: "2025-01-01T10:00:00.000Z", billNumber: "A/1" } },
      { id: "s-pending", orgId: ORG, data: { id: "s-pending", createdAt: "2025-02-01T10:00:00.000Z", billNumber: "A/2", _pendingSync: true, customerId: "c-1" } },
    ];
    const inventory = [
      { id: "i-1", orgId: ORG, data: { id: "i-1", name: "Brass Lamp", barcode: "8900000000017", barcodeAliases: ["OLD-CODE"], quantity: 3, reorderLevel: 4, sellPaise: "25000" } },
    ];
    const customers = [{ id: "c-1", orgId: ORG, data: { id: "c-1", name: "Asha", phone: "+91 98765 43210" } }];
    const outbox = [
      { id: "o-done", orgId: ORG, kind: "sale.create", payload: {}, status: "DONE", createdAt: "2025-01-01T10:00:00.000Z", attempts: 0 },
      { id: "o-pending", orgId: ORG, kind: "sale.create", payload: {}, status: "PENDING", createdAt: "2025-02-01T10:00:00.000Z", attempts: 0 },
    ];
    await putRows(old, "sales", sales);
    await putRows(old, "inventory", inventory);
    await putRows(old, "customers", customers);
    await putRows(old, "outbox", outbox);
    old.close();

    const store = new IndexedDbShopStore({ factory });
    expect(await store.getAll("sales", ORG)).toEqual(sales.map((row) => row.data));
    expect(await store.readRows("sales", ORG, { by: "pending" })).toEqual([sales[1]?.data]);
    expect(await store.readRows("sales", ORG, { by: "newest", limit: 5 })).toEqual([sales[1]?.data, sales[0]?.data]);
    expect(await store.readRows("sales", ORG, { by: "customer", customerId: "c-1" })).toEqual([sales[1]?.data]);
    expect(await store.readRows("sales", ORG, { by: "bill", billNumber: " a/1 " })).toEqual([sales[0]?.data]);
    // A printed bill's barcode: its number's last ten digits after the kind's two.
    expect(await store.readRows("sales", ORG, { by: "billBarcode", code: "100000000002" })).toEqual([sales[1]?.data]);
    expect(await store.readRows("sales", ORG, { by: "billBarcode", code: "10000000002" })).toEqual([]);
    expect(await store.readRows("inventory", ORG, { by: "code", code: "old-code" })).toEqual([inventory[0]?.data]);
    expect(await store.readRows("inventory", ORG, { by: "code", code: "ZZ8900000000017" })).toEqual([inventory[0]?.data]);
    expect(await store.readRows("customers", ORG, { by: "phone", mobile: "9876543210" })).toEqual([customers[0]?.data]);
    expect(await store.readRows("inventory", ORG, { by: "word", prefixes: ["lam"], limit: 10 })).toEqual([inventory[0]?.data]);
    expect(await store.stockTotals(ORG, null)).toEqual({ lowStockCount: 1, stockValueRupees: 750 });
    expect(await store.readRows("inventory", ORG, { by: "heads", scope: "*", limit: 10 })).toEqual([inventory[0]?.data]);
    expect(await store.catalogFigures(ORG, "*")).toMatchObject({ products: 1, variants: 1, lowStock: 1, categories: { "": 1 } });
    expect(await store.readRows("inventory", ORG, { by: "heads", scope: "*", limit: 10, marks: [quickWord("low")] })).toEqual([inventory[0]?.data]);
    // Words are counted through key ranges, which every browser has.
    vi.stubGlobal("IDBKeyRange", IDBKeyRange);
    expect(await store.headWordsOf(ORG, "*", "bra", 16, 10)).toEqual({ words: ["brass"], entries: 1, exact: true });
    expect((await store.listOutbox(ORG)).map((item) => item.id)).toEqual(["o-pending"]);
    // The snapshot carries the rows as they were written, without the index keys.
    const snapshot = await store.exportShopSnapshot(ORG);
    expect(snapshot.kv.sales).toEqual(sales);
    expect(snapshot.kv.inventory).toEqual(inventory);
  });

  it("adds the head words to a store of the version before, keeping its rows and heads", async () => {
    const factory = new IDBFactory();
    const lamp: LocalRow = { id: "i-lamp", orgId: ORG, data: { id: "i-lamp", name: "Brass Lamp", quantity: 1, reorderLevel: 4, sellPaise: "25000", categoryKey: "decor" } };
    const mug: LocalRow = { id: "i-mug", orgId: ORG, data: { id: "i-mug", name: "Steel Mug", quantity: 9, sellPaise: "9900", categoryKey: "kitchen" } };
    // Version 6 had every read index but the head words (and the later stock index), and wrote each head's key.
    const old = await openOldVersion(factory, 6, (name) => name !== "headWords" && name !== "stock");
    await putRows(
      old,
      "inventory",
      [lamp, mug].map((row) => ({ ...storedRow("inventory", row), ixHead: headKeysOf(ORG, productKeyOfRow(row), [row]).get(row.id)?.ixHead })),
    );
    old.close();

    vi.stubGlobal("IDBKeyRange", IDBKeyRange);
    const store = new IndexedDbShopStore({ factory });
    expect(await store.getAll("inventory", ORG)).toEqual([lamp.data, mug.data]);
    expect(await store.readRows("inventory", ORG, { by: "heads", scope: "*", limit: 10 })).toEqual([mug.data, lamp.data]);
    expect(await store.readRows("inventory", ORG, { by: "heads", scope: "*", limit: 10, marks: [quickWord("low")] })).toEqual([lamp.data]);
    expect(await store.readRows("inventory", ORG, { by: "heads", scope: "*", limit: 10, marks: [categoryWord("kitchen")] })).toEqual([mug.data]);
    expect(await store.headWordsOf(ORG, "*", "ste", 16, 10)).toEqual({ words: ["steel"], entries: 1, exact: true });
    expect(await store.catalogFigures(ORG, "*")).toMatchObject({ products: 2, lowStock: 1, categories: { decor: 1, kitchen: 1 } });
  });

  it("moves every row of a store of version 12 to index keys that carry a number for the organisation, each read answering as before", async () => {
    const factory = new IDBFactory();
    const NEXT_DOOR = "org-next-door";
    const item = (orgId: string, id: string, name: string, barcode: string, branchId: string, quantity: number): LocalRow => ({
      id,
      orgId,
      data: { id, name, barcode, branchId, quantity, reorderLevel: 4, sellPaise: "25000", categoryKey: "decor", supplierName: "Ravi Traders" },
    });
    const inventory = [item(ORG, "i-lamp", "Brass Lamp", "8900000000017", "b-1", 3), item(ORG, "i-mug", "Steel Mug", "8900000000024", "b-2", 9), item(NEXT_DOOR, "n-lamp", "Brass Lamp", "8900000000017", "b-9", 5)];
    const sales: LocalRow[] = [
      { id: "s-1", orgId: ORG, data: { id: "s-1", billNumber: "MAIN/25-26/000123", customerId: "c-1", createdAt: "2025-06-01T10:00:00.000Z" } },
      { id: "s-9", orgId: NEXT_DOOR, data: { id: "s-9", billNumber: "MAIN/25-26/000123", customerId: "c-1", createdAt: "2025-06-02T10:00:00.000Z" } },
    ];
    const customers: LocalRow[] = [{ id: "c-1", orgId: ORG, data: { id: "c-1", name: "Asha", phone: "9876543210", gstin: "29ABCDE1234F1Z5" } }];
    const returns: LocalRow[] = [{ id: "r-1", orgId: ORG, data: { id: "r-1", saleId: "s-1" } }];
    // Version 12 began each derived key with the organisation's id; the heads are the product's own.
    const asVersion12 = (store: "inventory" | "sales" | "customers" | "returns", row: LocalRow): Record<string, unknown> => {
      const stored: Record<string, unknown> = { ...storedRow(store, row), ...(store === "inventory" ? headKeysOf(row.orgId, productKeyOfRow(row), [row]).get(row.id) : {}) };
      if (store === "inventory") {
        // Version 12 kept every list word beside the price key, the price's own digits ("25000", "250") among them.
        const words = itemSearchKeys(row.data as JsonObject);
        const own = new Set([...words, ...defaultListWords()]);
        for (const word of itemListWords(row.data as JsonObject)) if (!own.has(word)) words.push(listWordKey(word));
        stored.ixWords = words.map((word) => [row.orgId, word]);
      }
      const byId = (key: unknown) => (Array.isArray(key) && typeof key[0] === "number" ? [row.orgId, ...key.slice(1)] : key);
      for (const [field, value] of Object.entries(stored)) {
        if (field.startsWith("ix") && Array.isArray(value)) stored[field] = Array.isArray(value[0]) ? value.map(byId) : byId(value);
      }
      return stored;
    };
    const old = await openOldVersion(factory, 12, () => true, (store) => store !== "sales" && store !== "inventory");
    await putRows(old, "inventory", inventory.map((row) => asVersion12("inventory", row)));
    await putRows(old, "sales", sales.map((row) => asVersion12("sales", row)));
    await putRows(old, "customers", customers.map((row) => asVersion12("customers", row)));
    await putRows(old, "returns", returns.map((row) => asVersion12("returns", row)));
    old.close();

    vi.stubGlobal("IDBKeyRange", IDBKeyRange);
    const store = new IndexedDbShopStore({ factory });
    const snapshot = await store.exportShopSnapshot(ORG);
    expect(snapshot.kv.inventory).toEqual(inventory.slice(0, 2));
    expect(snapshot.kv.sales).toEqual([sales[0]]);
    expect(snapshot.kv.customers).toEqual(customers);
    expect(snapshot.kv.returns).toEqual(returns);
    // No derived key names an organisation by its id any more.
    const raw = await new Promise<Array<Record<string, unknown>>>((resolve, reject) => {
      const request = factory.open(LOCAL_DB_NAME);
      request.onsuccess = () => {
        const tx = request.result.transaction(["inventory", "sales", "customers", "returns"]);
        const found: Array<Record<string, unknown>> = [];
        for (const name of ["inventory", "sales", "customers", "returns"]) {
          const all = tx.objectStore(name).getAll();
          all.onsuccess = () => found.push(...(all.result as Array<Record<string, unknown>>));
        }
        tx.oncomplete = () => (request.result.close(), resolve(found));
        tx.onerror = () => reject(tx.error);
      };
      request.onerror = () => reject(request.error);
    });
    expect(raw).toHaveLength(7);
    const keysById = raw.flatMap((record) => Object.entries(record).filter(([field]) => field.startsWith("ix") && field !== "ixPending" && field !== "ixTime").map(([, value]) => JSON.stringify(value)));
    expect(keysById.length).toBeGreaterThan(10);
    expect(keysById.filter((keys) => keys.includes(ORG) || keys.includes(NEXT_DOOR))).toEqual([]);
    // An item's words are those a write of today gives it: the list words its price key answers are gone.
    for (const row of inventory) expect(raw.find((record) => record.id === row.id)?.ixWords).toEqual(storedRow("inventory", row).ixWords);
    expect(await store.readRows("inventory", ORG, { by: "listWord", prefix: "250", limit: 10 })).toEqual([inventory[0]?.data, inventory[1]?.data]);
    expect(await store.headWordsOf(ORG, "*", "250", 16, 10)).toEqual({ words: ["25000"], entries: 2, exact: true });
    // Every read by a derived key answers the organisation's own rows, as before the upgrade.
    expect(await store.readRows("inventory", ORG, { by: "code", code: "8900000000017" })).toEqual([inventory[0]?.data]);
    expect(await store.readRows("inventory", NEXT_DOOR, { by: "code", code: "8900000000017" })).toEqual([inventory[2]?.data]);
    expect(await store.readRows("inventory", ORG, { by: "word", prefixes: ["bra"], limit: 10 })).toEqual([inventory[0]?.data]);
    expect(await store.readRows("inventory", ORG, { by: "listWord", prefix: "ravi", limit: 10 })).toEqual([inventory[0]?.data, inventory[1]?.data]);
    expect(await store.readRows("inventory", ORG, { by: "heads", scope: "*", limit: 10 })).toEqual([inventory[0]?.data, inventory[1]?.data]);
    expect(await store.readRows("inventory", ORG, { by: "heads", scope: "*", limit: 10, marks: [quickWord("low")] })).toEqual([inventory[0]?.data]);
    expect(await store.headWordsOf(ORG, "*", "bra", 16, 10)).toEqual({ words: ["brass"], entries: 1, exact: true });
    const levels: Array<[number, string[]]> = [];
    await store.walkStock(ORG, "*", (ids, quantity) => levels.push([quantity, ids]) < 9);
    expect(levels).toEqual([[9, ["i-mug"]], [3, ["i-lamp"]]]);
    expect(await store.readRows("sales", ORG, { by: "bill", billNumber: "MAIN/25-26/000123" })).toEqual([sales[0]?.data]);
    expect(await store.readRows("sales", ORG, { by: "customer", customerId: "c-1" })).toEqual([sales[0]?.data]);
    expect(await store.readRows("customers", ORG, { by: "phone", mobile: "9876543210" })).toEqual([customers[0]?.data]);
    expect(await store.readRows("returns", ORG, { by: "sale", saleId: "s-1" })).toEqual([returns[0]?.data]);
    // A write after the upgrade lands beside the moved rows under the same keys.
    await store.putOne("inventory", item(ORG, "i-bowl", "Brass Bowl", "8900000000031", "b-1", 1));
    expect((await store.readRows<JsonObject>("inventory", ORG, { by: "word", prefixes: ["brass"], limit: 10 })).map((row) => row.id)).toEqual(["i-bowl", "i-lamp"]);
  });

  it("reads the sales of a store of version 8 through \"newest\" once their organisation index is dropped, every row kept", async () => {
    const factory = new IDBFactory();
    // Version 8: every store with its organisation index and the read indexes of today but the later stock index.
    const old = await openOldVersion(factory, 8, (name) => name !== "stock");
    const bill = (id: string, orgId = ORG): LocalRow => ({ id, orgId, data: { id, createdAt: `2025-0${id.slice(-1)}-01T10:00:00.000Z`, billNumber: `A/${id}` } });
    const ours = [bill("s-3"), bill("s-1"), bill("s-2")];
    // Version 8 wrote no date key for a sale whose data is not an object: it was in the organisation index alone.
    const odd = { id: "s-0", orgId: ORG, data: "kept as it came" };
    await putRows(old, "sales", [...ours.map((row) => storedRow("sales", row)), odd, storedRow("sales", bill("s-9", "org-next-door"))]);
    old.close();

    const store = new IndexedDbShopStore({ factory });
    const byId = [odd, ...ours].sort((left, right) => (left.id < right.id ? -1 : 1));
    expect(await store.getAll("sales", ORG)).toEqual(byId.map((row) => row.data));
    expect((await store.exportShopSnapshot(ORG)).kv.sales).toEqual(byId);
    expect(await store.hasMoreRows("sales", ORG, 3)).toBe(true);
    expect(await store.hasMoreRows("sales", ORG, 4)).toBe(false);
    expect(await store.readRows("sales", ORG, { by: "newest", limit: 2 })).toEqual([ours[0]?.data, ours[2]?.data]);
    await store.putOne("sales", bill("s-4"));
    expect((await store.getAll<JsonObject>("sales", ORG)).map((row) => (typeof row === "string" ? row : row.id))).toEqual(["kept as it came", "s-1", "s-2", "s-3", "s-4"]);
    expect(await store.getAll("sales", "org-next-door")).toEqual([bill("s-9", "org-next-door").data]);
    // The same through key ranges, which every browser has.
    vi.stubGlobal("IDBKeyRange", IDBKeyRange);
    expect((await store.exportShopSnapshot(ORG)).kv.sales.map((row) => row.id)).toEqual(["s-0", "s-1", "s-2", "s-3", "s-4"]);
    const indexNames = await new Promise<string[]>((resolve, reject) => {
      const request = factory.open(LOCAL_DB_NAME);
      request.onsuccess = () => {
        const names = [...request.result.transaction("sales").objectStore("sales").indexNames];
        request.result.close();
        resolve(names);
      };
      request.onerror = () => reject(request.error);
    });
    expect(indexNames).not.toContain("orgId");
    expect(indexNames).toContain("newest");
  });

  it("adds the stock index and the insights' figures to a store of version 9, every row kept", async () => {
    const factory = new IDBFactory();
    // Version 9: the read indexes of today but the stock index, sales without their organisation index.
    const old = await openOldVersion(factory, 9, (name) => name !== "stock", (store) => store !== "sales");
    const items: LocalRow[] = [
      { id: "i-lamp", orgId: ORG, data: { id: "i-lamp", name: "Brass Lamp", branchId: "b-1", quantity: 3, reorderLevel: 4, sellPaise: "25000", barcode: "8900000000017" } },
      { id: "i-mug", orgId: ORG, data: { id: "i-mug", name: "Steel Mug", branchId: "b-1", quantity: 9, sellPaise: "9900" } },
      { id: "i-bowl", orgId: ORG, data: { id: "i-bowl", name: "Clay Bowl", branchId: "b-2", quantity: 9999, sellPaise: "5000" } },
      { id: "i-odd", orgId: ORG, data: "kept as it came" },
    ];
    const bill: LocalRow = { id: "s-1", orgId: ORG, data: { id: "s-1", createdAt: "2025-03-01T10:00:00.000Z", items: [saleLine("i-mug", 1, 99)] } };
    // Version 9 kept the dashboard's two figures only.
    const figures = { id: [ORG, "stock-figures"], orgId: ORG, tallies: { "b-1": { lowStock: 1, valueMilliPaise: "164100000" }, "b-2": { lowStock: 0, valueMilliPaise: "49995000000" } } };
    await putRows(old, "inventory", items.map((row) => { const { ixStock: _, ...stored } = storedRow("inventory", row); return stored; }));
    await putRows(old, "sales", [storedRow("sales", bill)]);
    await putRows(old, "meta", [figures]);
    old.close();

    const store = new IndexedDbShopStore({ factory });
    expect(await store.getAll("inventory", ORG)).toEqual([items[2]?.data, items[0]?.data, items[1]?.data, items[3]?.data]);
    expect(await store.getAll("sales", ORG)).toEqual([bill.data]);
    const objects = items.map((row) => row.data).filter((data): data is JsonObject => typeof data === "object");
    for (const branch of ["b-1", "b-2", null]) {
      const inScope = objects.filter((item) => branch === null || item.branchId === branch);
      expect(await store.stockSnapshot(ORG, branch)).toEqual(localInventoryAnalytics(inScope, [], branch, "30").snapshot);
    }
    expect(await store.stockTotals(ORG, "b-1")).toEqual({ lowStockCount: 1, stockValueRupees: 1641 });
    const levels = async (scope: string, most: number) => {
      const walked: Array<[number, string[]]> = [];
      await store.walkStock(ORG, scope, (ids, quantity) => walked.push([quantity, ids]) < most);
      return walked;
    };
    // The stock levels from the index's keys, most first, by key ranges and by a positioned cursor alike; a walk ends when asked.
    for (const ranges of [false, true]) {
      if (ranges) vi.stubGlobal("IDBKeyRange", IDBKeyRange);
      expect(await levels("*", 9)).toEqual([[9999, ["i-bowl"]], [9, ["i-mug"]], [3, ["i-lamp"]]]);
      expect(await levels("b-1", 9)).toEqual([[9, ["i-mug"]], [3, ["i-lamp"]]]);
      expect(await levels("*", 1)).toEqual([[9999, ["i-bowl"]]]);
      expect(await levels("b-3", 9)).toEqual([]);
    }
    vi.unstubAllGlobals();
    // The snapshot carries the rows as they were written, without the index keys.
    expect((await store.exportShopSnapshot(ORG)).kv.inventory).toEqual([items[2], items[0], items[1], items[3]]);
  });

  it("moves a row between index entries when it is written again", async () => {
    const store = new IndexedDbShopStore({ factory: new IDBFactory() });
    await store.putOne("sales", { id: "s-1", orgId: ORG, data: { id: "s-1", _pendingSync: true, createdAt: "2025-01-01T00:00:00.000Z" } });
    await store.putOne("inventory", { id: "i-1", orgId: ORG, data: { id: "i-1", barcode: "111" } });
    expect(await store.readRows("sales", ORG, { by: "pending" })).toHaveLength(1);
    await store.putOne("sales", { id: "s-1", orgId: ORG, data: { id: "s-1", createdAt: "2025-01-01T00:00:00.000Z" } });
    await store.putOne("inventory", { id: "i-1", orgId: ORG, data: { id: "i-1", barcode: "222" } });
    expect(await store.readRows("sales", ORG, { by: "pending" })).toEqual([]);
    expect(await store.readRows("inventory", ORG, { by: "code", code: "111" })).toEqual([]);
    expect(await store.readRows("inventory", ORG, { by: "code", code: "222" })).toHaveLength(1);
  });
});

describe("which of a page's ids the store may hold", () => {
  const ORG = "org-probe";
  const row = (id: string): LocalRow => ({ id, orgId: ORG, data: { id, createdAt: "2025-01-01T00:00:00.000Z" } });
  const ids = (from: number, count: number, prefix = "b") => Array.from({ length: count }, (_, index) => `${prefix}-${String(from + index).padStart(4, "0")}`);

  // [what, ids stored before, ids asked, with key ranges, the answer]
  const cases: Array<[string, string[], string[], boolean, string[]]> = [
    ["none held: none read", [], ids(0, 50), true, []],
    ["some held: exactly those", ids(10, 5), ids(0, 50), true, ids(10, 5)],
    // "b-0001-0000" and the rest sort between "b-0001" and "b-0002".
    ["other keys among them more than twice as thick: every id, to be read one by one", ids(0, 101, "b-0001"), ids(0, 50), true, ids(0, 50)],
    ["other keys among them up to twice as thick: still exactly those held", [...ids(0, 99, "b-0001"), "b-0007"], ids(0, 50), true, ["b-0007"]],
    ["without key ranges: every id", [], ids(0, 3), false, ids(0, 3)],
  ];

  it.each(cases)("%s", async (_name, held, asked, ranges, expected) => {
    if (ranges) vi.stubGlobal("IDBKeyRange", IDBKeyRange);
    const store = new IndexedDbShopStore({ factory: new IDBFactory() });
    if (held.length > 0) await store.putAll("sales", held.map(row));
    expect(await store.idsMaybeStored("sales", ORG, [...asked].reverse())).toEqual(expected);
  });
});

describe("a page of items written after the pages before it", () => {
  const ORG = "org-pull";
  const item = (index: number, quantity = 5): LocalRow => {
    const id = `i-${String(index).padStart(4, "0")}`;
    return { id, orgId: ORG, data: { id, name: `Cotton kurta ${index}`, productId: `p-${Math.floor(index / 3)}`, branchId: "b-1", quantity, sellPaise: "49900" } };
  };
  const items = (from: number, count: number, quantity?: number) => Array.from({ length: count }, (_, at) => item(from + at, quantity));

  afterEach(() => vi.restoreAllMocks());

  it("asks the store for none of its own rows when it holds none of them, and still for each when it holds them", async () => {
    vi.stubGlobal("IDBKeyRange", IDBKeyRange);
    const store = new IndexedDbShopStore({ factory: new IDBFactory() });
    await store.putAll("inventory", items(0, 121));
    let asked = 0;
    const get = IDBObjectStore.prototype.get;
    vi.spyOn(IDBObjectStore.prototype, "get").mockImplementation(function (this: IDBObjectStore, ...args: Parameters<IDBObjectStore["get"]>) {
      if (this.name === "inventory") asked += 1;
      return get.apply(this, args);
    });
    // The next page of a first pull, in id order: a product (p-40) begun on the page before.
    await store.putAll("inventory", items(121, 119));
    expect(asked).toBe(0);
    // The same page again (a later pull) replaces rows it holds: each is read, so the figures move by the difference.
    await store.putAll("inventory", items(121, 119, 7));
    expect(asked).toBe(119);
    vi.restoreAllMocks();
    // The figures and heads are those of the same rows written at once.
    const atOnce = new IndexedDbShopStore({ factory: new IDBFactory() });
    await atOnce.putAll("inventory", [...items(0, 121), ...items(121, 119, 7)]);
    expect(await store.catalogFigures(ORG, "*")).toMatchObject({ products: 80, variants: 240 });
    expect(await store.catalogFigures(ORG, "*")).toEqual(await atOnce.catalogFigures(ORG, "*"));
    expect(await store.stockSnapshot(ORG, null)).toEqual(await atOnce.stockSnapshot(ORG, null));
    expect(await store.readRows("inventory", ORG, { by: "heads", scope: "*", limit: 100 })).toEqual(await atOnce.readRows("inventory", ORG, { by: "heads", scope: "*", limit: 100 }));
    const variants = await store.readRows("inventory", ORG, { by: "product", productKey: "p-40" });
    expect(variants.map((data) => (data as JsonObject).id)).toEqual(["i-0120", "i-0121", "i-0122"]);
    vi.unstubAllGlobals();
  });
});
