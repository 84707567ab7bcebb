// Small records and a broken-database builder shared by the local store's
// tests and benchmark. Test-only: nothing in the application imports it.

import { IDBFactory } from "fake-indexeddb";

import { IndexedDbShopStore } from "./local-db-idb";
import { EXTRA_INDEXES, STORES_READ_BY_NEWEST, storedRow } from "../indexes/local-db-indexes";
import {
  LOCAL_DB_NAME,
  LOCAL_DB_VERSION,
  LOCAL_STORE_NAMES,
  ROW_STORES,
  SNAPSHOT_STORES,
  type LocalRow,
  type LocalStoreName,
  type OutboxItem,
  type OutboxStatus,
  type ShopMeta,
  type ShopSnapshot,
} from "./local-db-types";

export const ORG_A = "org-a";
export const ORG_B = "org-b";

/** A store on its own, empty in-memory IndexedDB. */
export function freshStore(factory: IDBFactory = new IDBFactory()): { store: IndexedDbShopStore; factory: IDBFactory } {
  return { store: new IndexedDbShopStore({ factory }), factory };
}

export function shopMeta(orgId: string, changes: Partial<ShopMeta> = {}): ShopMeta {
  return {
    orgId,
    cursor: null,
    lastSyncAt: null,
    lastError: null,
    billSeq: 0,
    fiscalYear: "25-26",
    windowDays: 3650,
    ...changes,
  };
}

export function saleRow(orgId: string, id: string, data: Record<string, unknown> = {}): LocalRow {
  return { id, orgId, data: { id, billNumber: `MAIN/25-26/${id}`, totalPaise: "10000", ...data } };
}

export function outboxItem(orgId: string, id: string, changes: Partial<OutboxItem> = {}): OutboxItem {
  return {
    id,
    orgId,
    kind: "sale.create",
    payload: { clientId: id },
    status: "PENDING" as OutboxStatus,
    createdAt: "2025-06-01T10:00:00.000Z",
    attempts: 0,
    ...changes,
  };
}

/**
 * Creates the local database at its current version but without `missingStore`,
 * holding `rows` (by store). This is the state an interrupted upgrade or a
 * half-cleared profile leaves behind.
 */
export async function createBrokenDatabase(
  factory: IDBFactory,
  missingStore: string,
  rows: Record<string, readonly object[]>,
): Promise<void> {
  const db = await new Promise<IDBDatabase>((resolve, reject) => {
    const request = factory.open(LOCAL_DB_NAME, LOCAL_DB_VERSION);
    request.onupgradeneeded = () => {
      for (const store of LOCAL_STORE_NAMES) {
        if (store === missingStore) continue;
        request.result.createObjectStore(store, { keyPath: "id" }).createIndex("orgId", "orgId", { unique: false });
      }
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  const stores = Object.keys(rows);
  if (stores.length > 0) {
    await new Promise<void>((resolve, reject) => {
      const tx = db.transaction(stores, "readwrite");
      for (const store of stores) for (const row of rows[store] ?? []) tx.objectStore(store).put(row);
      tx.oncomplete = () => resolve();
      tx.onerror = () => reject(tx.error);
    });
  }
  db.close();
}

/** The object store names the database holds now. */
export async function storeNamesOf(factory: IDBFactory): Promise<string[]> {
  const db = await new Promise<IDBDatabase>((resolve, reject) => {
    const request = factory.open(LOCAL_DB_NAME);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  const names = [...db.objectStoreNames].sort();
  db.close();
  return names;
}

/**
 * What the shell's copy holds after a change set is laid over it: the change
 * set's records replace those of the same store and id or are added, its meta
 * (when it has one) replaces the copy's, and the revision never goes back.
 */
export function layChangesOver(copy: ShopSnapshot | null, changes: ShopSnapshot): ShopSnapshot {
  const byId = <TRecord extends { id: string }>(before: readonly TRecord[], after: readonly TRecord[]): TRecord[] => {
    const merged = new Map(before.map((record) => [record.id, record]));
    for (const record of after) {
      merged.delete(record.id);
      merged.set(record.id, record);
    }
    return [...merged.values()];
  };
  const kv = { ...(copy?.kv ?? changes.kv) };
  for (const store of SNAPSHOT_STORES) kv[store] = byId(copy?.kv[store] ?? [], changes.kv[store] ?? []);
  return {
    ...changes,
    revision: Math.max(copy?.revision ?? 0, changes.revision ?? 0),
    meta: changes.meta ?? copy?.meta ?? null,
    outbox: byId(copy?.outbox ?? [], changes.outbox),
    kv,
  };
}

/**
 * Creates the local database as a build of an older `version` left it, with
 * the stores and read indexes of today (sales read through "newest", without
 * their organisation index, as from version 9), holding `rows` by store: row
 * stores' rows with their index keys, meta and outbox records as they are.
 * What the build of that version kept beside them (running figures) is the
 * caller's to add to `meta`.
 */
export async function createStoreOfVersion(
  factory: IDBFactory,
  version: number,
  rows: Partial<Record<LocalStoreName, readonly object[]>>,
): Promise<void> {
  const db = await new Promise<IDBDatabase>((resolve, reject) => {
    const request = factory.open(LOCAL_DB_NAME, version);
    request.onupgradeneeded = () => {
      for (const store of LOCAL_STORE_NAMES) {
        const created = request.result.createObjectStore(store, { keyPath: "id" });
        if (!STORES_READ_BY_NEWEST.has(store)) created.createIndex("orgId", "orgId", { unique: false });
        for (const index of EXTRA_INDEXES[store]) {
          created.createIndex(index.name, index.keyPath, { unique: false, multiEntry: index.multiEntry ?? false });
        }
      }
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  const stores = Object.keys(rows) as LocalStoreName[];
  if (stores.length > 0) {
    await new Promise<void>((resolve, reject) => {
      const tx = db.transaction(stores, "readwrite");
      for (const store of stores) {
        const rowStore = (ROW_STORES as readonly string[]).includes(store);
        for (const row of rows[store] ?? []) tx.objectStore(store).put(rowStore ? storedRow(store, row as LocalRow) : row);
      }
      tx.oncomplete = () => resolve();
      tx.onerror = () => reject(tx.error);
    });
  }
  db.close();
}
