import { IDBFactory } from "fake-indexeddb";
import { afterEach, describe, expect, it, vi } from "vitest";

import {
  ORG_A,
  ORG_B,
  createBrokenDatabase,
  freshStore,
  outboxItem,
  saleRow,
  shopMeta,
  storeNamesOf,
} from "./local-db-fixtures";
import { IndexedDbShopStore, LocalDbRecreatedError, type LocalDbRepairReport } from "./local-db-idb";
import { outboxSummaryAfterRecovery } from "./local-db-outbox-policy";
import { LOCAL_DB_NAME, LOCAL_DB_VERSION, LOCAL_STORE_NAMES, type OutboxItem } from "./local-db-types";
import { currentPageLifeId } from "./page-life";

const THIS_PAGE = currentPageLifeId();

afterEach(() => {
  vi.useRealTimers();
});

describe("opening the local database", () => {
  it("rejects with the plain reason where the page has no IndexedDB", async () => {
    await expect(new IndexedDbShopStore().ready()).rejects.toThrow(/^No IndexedDB$/);
  });

  // The rows sit in stores that survive; the rebuild must not lose them.
  const brokenDatabases: { missing: string; rows: Record<string, readonly object[]> }[] = [
    {
      missing: "sales",
      rows: {
        meta: [{ ...shopMeta(ORG_A, { billSeq: 41 }), id: ORG_A }],
        outbox: [outboxItem(ORG_A, "unsynced-bill")],
        inventory: [{ id: "item-1", orgId: ORG_A, data: { name: "Brake pad", quantity: 4 } }],
      },
    },
    {
      missing: "outbox",
      rows: {
        sales: [saleRow(ORG_A, "bill-1")],
        returns: [{ id: "ret-1", orgId: ORG_A, data: { type: "RETURN" } }],
      },
    },
  ];
  it.each(brokenDatabases)(
    "rebuilds a database missing $missing with all fourteen stores and its readable rows",
    async ({ missing, rows }) => {
      const { store, factory } = freshStore();
      await createBrokenDatabase(factory, missing, rows);
      const reports: LocalDbRepairReport[] = [];
      store.onRepaired((report) => reports.push(report));

      await store.ready();

      expect(await storeNamesOf(factory)).toEqual([...LOCAL_STORE_NAMES].sort());
      const restored = Object.values(rows).reduce((count, list) => count + list.length, 0);
      expect(reports).toEqual([{ missingStores: [missing], unreadableStores: [], restoredRows: restored }]);
      for (const [storeName, list] of Object.entries(rows)) {
        for (const row of list as { id: string; data?: unknown }[]) {
          const kept = await store.getById(storeName as (typeof LOCAL_STORE_NAMES)[number], row.id);
          expect(kept).toEqual("data" in row ? row.data : row);
        }
      }
    },
  );

  it("rebuilds once when several operations find the database broken at the same time", async () => {
    const { store, factory } = freshStore();
    await createBrokenDatabase(factory, "staff", { sales: [saleRow(ORG_A, "bill-1")] });
    const reports: LocalDbRepairReport[] = [];
    store.onRepaired((report) => reports.push(report));

    const [sales, meta, pending] = await Promise.all([
      store.getAll("sales", ORG_A),
      store.getMeta(ORG_A),
      store.pendingCount(ORG_A),
    ]);

    expect(reports).toHaveLength(1);
    expect(sales).toEqual([saleRow(ORG_A, "bill-1").data]);
    expect([meta, pending]).toEqual([null, 0]);
  });
});

/** An in-memory IndexedDB that keeps every connection opened to the local database, in order. */
class WatchedFactory extends IDBFactory {
  readonly connections: IDBDatabase[] = [];

  override open(name: string, version?: number) {
    const request = super.open(name, version);
    if (name === LOCAL_DB_NAME) request.addEventListener("success", () => this.connections.push(request.result as unknown as IDBDatabase));
    return request;
  }
}

/** Another tab's request to the database: whether this page's connection held it up, and its outcome. */
function otherTab(request: IDBOpenDBRequest | IDBRequest): Promise<{ blocked: boolean; db: IDBDatabase | null }> {
  return new Promise((resolve, reject) => {
    let blocked = false;
    (request as IDBOpenDBRequest).onblocked = () => {
      blocked = true;
    };
    request.onsuccess = () => resolve({ blocked, db: (request.result as IDBDatabase | undefined) ?? null });
    request.onerror = () => reject(request.error);
  });
}

describe("the page's connection", () => {
  it("is opened once for every read and write of a page life, those made at the same time too", async () => {
    const factory = new WatchedFactory();
    const { store } = freshStore(factory);

    await Promise.all([store.getMeta(ORG_A), store.pendingCount(ORG_A), store.writeClock(ORG_A), store.ready()]);
    await store.setMeta(shopMeta(ORG_A, { billSeq: 1 }));
    await store.enqueue(outboxItem(ORG_A, "bill-1"));
    await store.putOne("sales", saleRow(ORG_A, "bill-1"));
    await store.markOutbox("bill-1", "DONE");

    expect(await store.getAll("sales", ORG_A)).toEqual([saleRow(ORG_A, "bill-1").data]);
    expect(await store.pendingCount(ORG_A)).toBe(0);
    expect((await store.writeClock(ORG_A)).revision).toBe(4);
    expect(factory.connections).toHaveLength(1);
  });

  // The write in flight when the connection goes is finished on it; the next
  // operation cannot begin on it and runs on a fresh one.
  it.each([
    { closedBy: "the engine, without a word", close: (db: IDBDatabase) => db.close(), billKept: true, otherTabsMeta: false },
    {
      closedBy: "another tab deleting and building the database again",
      close: async (_db: IDBDatabase, factory: WatchedFactory) => {
        expect((await otherTab(factory.deleteDatabase(LOCAL_DB_NAME))).blocked).toBe(false);
        await new IndexedDbShopStore({ factory }).setMeta(shopMeta(ORG_B));
      },
      billKept: false,
      otherTabsMeta: true,
    },
  ])("closed by $closedBy, is opened again by the next operation", async ({ close, billKept, otherTabsMeta }) => {
    const factory = new WatchedFactory();
    const { store } = freshStore(factory);
    await store.ready();
    const [first] = factory.connections;
    if (!first) throw new Error("the store did not open the database");

    const inFlight = store.putOne("sales", saleRow(ORG_A, "bill-1"));
    await close(first, factory);
    await inFlight;
    await store.enqueue(outboxItem(ORG_A, "bill-2"));

    expect(factory.connections.at(-1)).not.toBe(first);
    expect((await store.pendingOutbox(ORG_A)).map((item) => item.id)).toEqual(["bill-2"]);
    expect(await store.getById("sales", "bill-1")).toEqual(billKept ? saleRow(ORG_A, "bill-1").data : null);
    expect(await store.getMeta(ORG_B)).toEqual(otherTabsMeta ? { ...shopMeta(ORG_B), id: ORG_B } : null);
  });

  it("lets another tab's upgrade through once its write is done, and then fails plainly", async () => {
    const factory = new WatchedFactory();
    const { store } = freshStore(factory);
    await store.ready();

    const inFlight = store.putOne("sales", saleRow(ORG_A, "bill-1"));
    const upgrade = await otherTab(factory.open(LOCAL_DB_NAME, LOCAL_DB_VERSION + 1));
    await inFlight;

    expect(upgrade.blocked).toBe(false);
    const newer = upgrade.db;
    if (!newer) throw new Error("the upgrade did not open");
    const kept = await otherTab(newer.transaction("sales").objectStore("sales").get("bill-1"));
    expect(kept.db).toMatchObject({ id: "bill-1", orgId: ORG_A });
    newer.close();
    await expect(store.getMeta(ORG_A)).rejects.toMatchObject({ name: "VersionError" });
  });

  it.each([
    { listening: true, first: "rejects as found created again" },
    { listening: false, first: "goes on with the empty database" },
  ])("deleted under the live page, the next operation $first and the store works on", async ({ listening }) => {
    const factory = new WatchedFactory();
    const { store } = freshStore(factory);
    await store.putOne("sales", saleRow(ORG_A, "bill-1"));
    const recreated = vi.fn();
    if (listening) store.onRecreated(recreated);

    expect((await otherTab(factory.deleteDatabase(LOCAL_DB_NAME))).blocked).toBe(false);

    const first = store.getAll("sales", ORG_A);
    if (listening) await expect(first).rejects.toBeInstanceOf(LocalDbRecreatedError);
    else expect(await first).toEqual([]);
    expect(recreated).toHaveBeenCalledTimes(listening ? 1 : 0);
    await store.putOne("sales", saleRow(ORG_A, "bill-2"));
    expect(await store.getAll("sales", ORG_A)).toEqual([saleRow(ORG_A, "bill-2").data]);
    expect(recreated).toHaveBeenCalledTimes(listening ? 1 : 0);
  });
});

describe("rows and meta", () => {
  it("keeps organisations apart and answers data, whole rows or null", async () => {
    const { store } = freshStore();
    await store.putAll("sales", [saleRow(ORG_A, "a-1"), saleRow(ORG_B, "b-1"), saleRow(ORG_A, "a-2")]);
    await store.setMeta(shopMeta(ORG_A, { billSeq: 3 }));

    expect(await store.getAll("sales", ORG_A)).toEqual([saleRow(ORG_A, "a-1").data, saleRow(ORG_A, "a-2").data]);
    expect(await store.getById("sales", "b-1")).toEqual(saleRow(ORG_B, "b-1").data);
    expect(await store.getById("sales", "missing")).toBeNull();
    expect(await store.getById("meta", ORG_A)).toEqual({ ...shopMeta(ORG_A, { billSeq: 3 }), id: ORG_A });
    // The write clock lives in the meta store too, but is nobody's meta row.
    expect(await store.getAll("meta", ORG_A)).toEqual([{ ...shopMeta(ORG_A, { billSeq: 3 }), id: ORG_A }]);
    expect(await store.getMeta(ORG_B)).toBeNull();
  });

  it("counts every write of an organisation on its own write clock", async () => {
    const { store } = freshStore();
    expect((await store.writeClock(ORG_A)).revision).toBe(0);

    await store.setMeta(shopMeta(ORG_A));
    await store.putOne("sales", saleRow(ORG_A, "a-1"));
    await store.putAll("customers", [
      { id: "c-1", orgId: ORG_A, data: {} },
      { id: "c-2", orgId: ORG_B, data: {} },
    ]);
    await store.enqueue(outboxItem(ORG_A, "o-1"));
    await store.markOutbox("o-1", "DONE");
    await store.markOutbox("no-such-item", "DONE");

    expect((await store.writeClock(ORG_A)).revision).toBe(5);
    expect((await store.writeClock(ORG_B)).revision).toBe(1);
  });
});

describe("outbox", () => {
  const NOW = Date.parse("2025-06-01T12:00:00.000Z");
  const minutesAgo = (minutes: number) => new Date(NOW - minutes * 60_000).toISOString();
  const items: OutboxItem[] = [
    outboxItem(ORG_A, "pending-old", { createdAt: minutesAgo(50) }),
    outboxItem(ORG_A, "error-retry", { status: "ERROR", attempts: 3, createdAt: minutesAgo(40) }),
    outboxItem(ORG_A, "error-spent", { status: "ERROR", attempts: 8, createdAt: minutesAgo(35) }),
    // Both in flight in a push of this page's life.
    outboxItem(ORG_A, "syncing-fresh", { status: "SYNCING", createdAt: minutesAgo(1), syncPageLife: THIS_PAGE }),
    outboxItem(ORG_A, "syncing-stuck", { status: "SYNCING", attempts: 2, createdAt: minutesAgo(30), syncPageLife: THIS_PAGE }),
    outboxItem(ORG_A, "done", { status: "DONE", createdAt: minutesAgo(20) }),
    outboxItem(ORG_A, "dead", { status: "DEAD", attempts: 8, createdAt: minutesAgo(15) }),
    outboxItem(ORG_A, "dismissed", { status: "DISMISSED", createdAt: minutesAgo(10) }),
    outboxItem(ORG_A, "pending-new", { createdAt: minutesAgo(5) }),
    outboxItem(ORG_B, "other-org", { createdAt: minutesAgo(45) }),
  ];

  async function seededStore(): Promise<IndexedDbShopStore> {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(NOW);
    const { store } = freshStore();
    for (const item of items) await store.enqueue(item);
    return store;
  }

  it("answers eligible items oldest first and open items newest first", async () => {
    const store = await seededStore();
    const ids = (list: OutboxItem[]) => list.map((item) => item.id);

    expect(ids(await store.pendingOutbox(ORG_A))).toEqual([
      "pending-old",
      "error-retry",
      "syncing-stuck",
      "pending-new",
    ]);
    expect(await store.pendingCount(ORG_A)).toBe(4);
    expect(ids(await store.listOutbox(ORG_A))).toEqual([
      "syncing-fresh",
      "pending-new",
      "dismissed",
      "dead",
      "syncing-stuck",
      "error-spent",
      "error-retry",
      "pending-old",
    ]);
    expect(await store.outboxSummary(ORG_A)).toEqual({ pending: 3, error: 2, dead: 1, stuck: 1, syncing: 2 });
  });

  it("moves items between states as the sync engine and the Storage page ask", async () => {
    const store = await seededStore();

    // The count shown before a run puts stuck items back is the count after it.
    const counted = outboxSummaryAfterRecovery(await store.outboxSummary(ORG_A));
    expect(await store.recoverStuckSyncing(ORG_A)).toBe(1);
    expect(await store.outboxSummary(ORG_A)).toEqual(counted);
    await store.markOutbox("pending-old", "ERROR", "Push failed");
    await store.markOutbox("pending-new", "SYNCING", undefined, 6);
    await store.resetOutboxForRetry("dead");
    await store.dismissOutbox("error-retry");

    const stateOf = async (id: string) => {
      const item = await store.getById<OutboxItem>("outbox", id);
      return item && { status: item.status, lastError: item.lastError ?? null, attempts: item.attempts };
    };
    expect(await stateOf("syncing-stuck")).toEqual({
      status: "PENDING",
      lastError: "Recovered from stuck sync",
      attempts: 2,
    });
    expect(await stateOf("pending-old")).toEqual({ status: "ERROR", lastError: "Push failed", attempts: 0 });
    expect(await stateOf("pending-new")).toEqual({ status: "SYNCING", lastError: null, attempts: 6 });
    expect(await stateOf("dead")).toEqual({ status: "PENDING", lastError: null, attempts: 0 });
    expect(await stateOf("error-retry")).toEqual({
      status: "DISMISSED",
      lastError: "Dismissed on this device",
      attempts: 3,
    });
    expect(await stateOf("syncing-fresh")).toEqual({ status: "SYNCING", lastError: null, attempts: 0 });
  });

  it("sends at once what a push of a page life that is gone left SYNCING, and waits 300 s on this page's own", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(NOW);
    const { store } = freshStore();
    const justNow = new Date(NOW - 1000).toISOString();
    await store.enqueue(outboxItem(ORG_A, "killed-page", { status: "SYNCING", syncStartedAt: justNow, syncPageLife: "an-earlier-page" }));
    await store.enqueue(outboxItem(ORG_A, "older-version", { status: "SYNCING", syncStartedAt: justNow }));
    await store.enqueue(outboxItem(ORG_A, "live-push", { status: "SYNCING", syncStartedAt: justNow, syncPageLife: THIS_PAGE }));
    const ids = async () => (await store.pendingOutbox(ORG_A)).map((item) => item.id).sort();

    expect(await ids()).toEqual(["killed-page", "older-version"]);
    const summary = await store.outboxSummary(ORG_A);
    expect(summary.stuck).toBe(2);
    expect(await store.recoverStuckSyncing(ORG_A)).toBe(2);
    expect(await store.outboxSummary(ORG_A)).toEqual(outboxSummaryAfterRecovery(summary));
    expect((await store.getById<OutboxItem>("outbox", "killed-page"))?.status).toBe("PENDING");

    // This page's push began 1 s before NOW.
    vi.setSystemTime(NOW + 298_999);
    expect(await ids()).toEqual(["killed-page", "older-version"]);
    vi.setSystemTime(NOW + 299_000);
    expect(await ids()).toEqual(["killed-page", "live-push", "older-version"]);
  });

  it("stamps an item taken into a push with this page's life", async () => {
    const { store } = freshStore();
    await store.enqueue(outboxItem(ORG_A, "sent"));
    await store.markOutbox("sent", "SYNCING");
    expect((await store.getById<OutboxItem>("outbox", "sent"))?.syncPageLife).toBe(THIS_PAGE);
    await store.markOutbox("sent", "PENDING");
    expect((await store.getById<OutboxItem>("outbox", "sent"))?.syncPageLife).toBeUndefined();
  });
});
