import { IDBFactory, IDBKeyRange, IDBObjectStore } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { ORG_A, freshStore, saleRow } from "./local-db-fixtures";
import type { IndexedDbShopStore } from "./local-db-idb";
import { LIST_GROUP_MIN_RECORDS, compareKeys } from "./local-db-shell-changes";
import { splitChangeSet } from "./local-db-snapshot";
import { LOCAL_DB_NAME } from "./local-db-types";

describe("the store's key order worked out without a factory", () => {
  const keys: IDBValidKey[] = [
    -1,
    0,
    2.5,
    new Date(0),
    new Date(1000),
    "",
    "a",
    "ab",
    "b",
    "é",
    new Uint8Array([1]),
    new Uint8Array([1, 0]),
    new Uint8Array([2]).buffer,
    [],
    ["org", "shell-changes"],
    ["org", "shell-changes", 3, "sales"],
    ["org", "shell-changes", 10, "a"],
    ["org", "shell-changes", "x"],
    ["org", "shell-changes", []],
    ["org2"],
  ];

  it("answers what the factory's cmp answers for every pair", () => {
    const factory = new IDBFactory();
    for (const left of keys) {
      for (const right of keys) {
        expect([left, right, compareKeys(left, right)]).toEqual([left, right, factory.cmp(left, right)]);
      }
    }
  });
});

describe("the list of what the shell's copy lacks, as a page of a pull writes it", () => {
  /** The organisation's list rows as stored, and the write requests a step sent to the meta store. */
  async function listRowsOf(factory: IDBFactory, orgId: string): Promise<IDBValidKey[]> {
    return new Promise((resolve, reject) => {
      const open = factory.open(LOCAL_DB_NAME);
      open.onsuccess = () => {
        const db = open.result;
        const request = db.transaction("meta").objectStore("meta").getAllKeys(IDBKeyRange.bound([orgId, "shell-changes"], [orgId, "shell-changes", []], true, true));
        request.onsuccess = () => (db.close(), resolve(request.result));
        request.onerror = () => (db.close(), reject(request.error));
      };
      open.onerror = () => reject(open.error);
    });
  }

  function countMetaWrites(): { puts: () => number; deletes: () => number } {
    let puts = 0;
    let deletes = 0;
    const put = IDBObjectStore.prototype.put;
    const del = IDBObjectStore.prototype.delete;
    vi.spyOn(IDBObjectStore.prototype, "put").mockImplementation(function (this: IDBObjectStore, ...args: Parameters<IDBObjectStore["put"]>) {
      if (this.name === "meta") puts += 1;
      return put.apply(this, args);
    });
    vi.spyOn(IDBObjectStore.prototype, "delete").mockImplementation(function (this: IDBObjectStore, ...args: Parameters<IDBObjectStore["delete"]>) {
      if (this.name === "meta") deletes += 1;
      return del.apply(this, args);
    });
    return { puts: () => puts, deletes: () => deletes };
  }

  const page = (from: number, count: number) => Array.from({ length: count }, (_, index) => saleRow(ORG_A, `bill-${from + index}`, { total: from + index }));

  beforeEach(() => vi.stubGlobal("IDBKeyRange", IDBKeyRange));
  afterEach(() => {
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
  });

  it("lists a page of a thousand bills in one row, sends each bill once and takes the row off after the save", async () => {
    const { store, factory } = freshStore();
    await store.forgetShopChanges(ORG_A, 0);
    const writes = countMetaWrites();
    await store.putAll("sales", page(0, 1000));
    // The write clock and one list row, not a row per bill.
    expect(writes.puts()).toBe(2);
    expect(await listRowsOf(factory, ORG_A)).toHaveLength(1);

    const pending = await store.exportShopChanges(ORG_A);
    expect(pending.whole).toBe(false);
    expect(pending.changes?.kv.sales.map((row) => row.id).sort()).toEqual(page(0, 1000).map((row) => row.id).sort());
    expect(pending.changes?.kv.sales[0]).toEqual(page(0, 1000).find((row) => row.id === pending.changes?.kv.sales[0]?.id));
    await store.forgetShopChanges(ORG_A, pending.revision);
    expect(await listRowsOf(factory, ORG_A)).toEqual([]);
    expect((await store.exportShopChanges(ORG_A)).changes).toBeNull();
  });

  // [what, the writes, the bills the next change set carries, list rows left after forgetting the first N writes, bill-3's total sent]
  const cases: Array<[string, Array<(store: IndexedDbShopStore) => Promise<void>>, string[], { forgetAfter: number; left: number; bill3?: number }]> = [
    ["a single bill lists itself", [(store) => store.putOne("sales", saleRow(ORG_A, "one"))], ["one"], { forgetAfter: 1, left: 0 }],
    ["a small write lists each record", [(store) => store.putAll("sales", page(0, LIST_GROUP_MIN_RECORDS))], page(0, LIST_GROUP_MIN_RECORDS).map((row) => row.id), { forgetAfter: 1, left: 0 }],
    [
      "a bill of a page written again on its own goes once, and stays listed after the page is forgotten",
      [(store) => store.putAll("sales", page(0, 40)), (store) => store.putOne("sales", saleRow(ORG_A, "bill-3", { total: -1 }))],
      page(0, 40).map((row) => row.id),
      { forgetAfter: 1, left: 1, bill3: -1 },
    ],
    [
      "two pages holding the same bills send them once",
      [(store) => store.putAll("sales", page(0, 40)), (store) => store.putAll("sales", page(20, 40))],
      page(0, 60).map((row) => row.id),
      { forgetAfter: 1, left: 1, bill3: 3 },
    ],
  ];

  it.each(cases)("%s", async (_name, steps, expected, { forgetAfter, left, bill3 }) => {
    const { store, factory } = freshStore();
    await store.forgetShopChanges(ORG_A, 0);
    const revisions: number[] = [];
    for (const step of steps) {
      await step(store);
      revisions.push((await store.writeClock(ORG_A)).revision);
    }
    const pending = await store.exportShopChanges(ORG_A);
    expect(pending.changes?.kv.sales.map((row) => row.id).sort()).toEqual([...expected].sort());
    // Each record as last written.
    const totals = new Map(pending.changes?.kv.sales.map((row) => [row.id, (row.data as { total?: number }).total]));
    if (bill3 !== undefined) expect(totals.get("bill-3")).toBe(bill3);
    await store.forgetShopChanges(ORG_A, revisions[forgetAfter - 1] ?? 0);
    expect(await listRowsOf(factory, ORG_A)).toHaveLength(left);
  });

  it("sends the records deleted since the copy was brought up to date as removed, and a record deleted and written again as written", async () => {
    const { store } = freshStore();
    await store.putAll("sales", page(0, 40));
    await store.forgetShopChanges(ORG_A, (await store.writeClock(ORG_A)).revision);
    await store.removeRows("sales", ORG_A, ["bill-1", "bill-2", "bill-3", "never-stored"]);
    await store.removeRows("sales", "other-org", ["bill-4"]);
    await store.putOne("sales", saleRow(ORG_A, "bill-3", { total: -3 }));

    const pending = await store.exportShopChanges(ORG_A);
    expect(pending.changes?.removed).toEqual({ sales: ["bill-1", "bill-2"] });
    expect(pending.changes?.kv.sales.map((row) => row.id)).toEqual(["bill-3"]);
    // Split for the shell, every removal still goes, once.
    const parts = splitChangeSet(pending.changes!, 2);
    expect(parts.flatMap((part) => part.removed?.sales ?? []).sort()).toEqual(["bill-1", "bill-2"]);
    expect(parts.every((part) => (part.removed?.sales?.length ?? 0) + part.kv.sales.length <= 2)).toBe(true);
    // A removal alone is a change to send.
    await store.forgetShopChanges(ORG_A, pending.revision);
    await store.removeRows("sales", ORG_A, ["bill-5"]);
    expect((await store.exportShopChanges(ORG_A)).changes?.removed).toEqual({ sales: ["bill-5"] });
  });

  it("reads and forgets a list a store of the last build kept, a row per record", async () => {
    const { store, factory } = freshStore();
    await store.forgetShopChanges(ORG_A, 0);
    await store.putAll("sales", page(0, 3));
    const revision = (await store.writeClock(ORG_A)).revision;
    // As the last build listed them: one row per record, under its store and id.
    await new Promise<void>((resolve, reject) => {
      const open = factory.open(LOCAL_DB_NAME);
      open.onsuccess = () => {
        const db = open.result;
        const tx = db.transaction("meta", "readwrite");
        const meta = tx.objectStore("meta");
        for (const id of ["bill-0", "bill-1", "bill-2"]) meta.put({ id: [ORG_A, "shell-changes", "sales", id], revision });
        tx.oncomplete = () => (db.close(), resolve());
        tx.onerror = () => (db.close(), reject(tx.error));
      };
      open.onerror = () => reject(open.error);
    });
    // Besides them, a page this build lists in one row.
    await store.putAll("sales", page(100, 30));
    const pending = await store.exportShopChanges(ORG_A);
    expect(pending.changes?.kv.sales.map((row) => row.id).sort()).toEqual([...page(0, 3), ...page(100, 30)].map((row) => row.id).sort());
    const writes = countMetaWrites();
    await store.forgetShopChanges(ORG_A, pending.revision);
    // The head, and one delete per row: no cursor stepped over the list.
    expect(writes.deletes()).toBe(4);
    expect(await listRowsOf(factory, ORG_A)).toEqual([]);
  });
});
