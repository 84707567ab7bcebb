// What an upgrade of the local store does to the stores an older version
// left: indexes added (their rows written again with the keys), indexes
// dropped, derived keys moved and running figures counted once. Each runs in
// the upgrade's own transaction, the one time a whole store is read.

import { LOCAL_STORE_NAMES, type LocalRow, type LocalStoreName, type RowStoreName } from "./local-db-types";
import { EXTRA_INDEXES, isStoredRow, plainRow, storedRow, withIndexOrgKeys } from "../indexes/local-db-indexes";
import { applyItemChange, type StockTallies } from "../indexes/stock-figures";
import { applySoldBill, isEmptySoldDay, soldBillOf, soldDayKey, soldDayOf, type SoldDayRecord } from "../indexes/sold-days";
import { ORG_INDEX, type StoredRecord, type StockFiguresRow, stockFiguresKey, ROW_STORE_SET } from "./local-db-records";
import { writeProductHeads } from "./local-db-row-writes";
import { orgReadIndex } from "./local-db-walks";

/**
 * Drops the organisation index of a store read through another index that
 * begins with the organisation (sales since version 9, items since 12). A
 * row the store kept without a key there (a sale whose data is not an
 * object) would vanish from its organisation's reads: when the index holds
 * fewer entries than the store has rows, the rows are written again with
 * their keys first. Otherwise nothing is read.
 */
export function dropOrgIndex(objectStore: IDBObjectStore): void {
  const index = orgReadIndex(objectStore);
  if (index === null) return;
  const countRows = objectStore.count();
  const countIndexed = index.count();
  countIndexed.onsuccess = () => {
    if (countRows.result === countIndexed.result) return;
    const walk = objectStore.openCursor();
    walk.onsuccess = () => {
      const cursor = walk.result;
      if (!cursor) return;
      const record = cursor.value as StoredRecord;
      if (isStoredRow(record)) cursor.update(storedRow(objectStore.name as RowStoreName, plainRow(record)));
      cursor.continue();
    };
  };
  objectStore.deleteIndex(ORG_INDEX);
}

/**
 * Adds the read indexes a store of an older version lacks. Rows stored before
 * carry no index keys, so they are rewritten once with them (the one time a
 * whole store is read on this path); nothing else about them changes.
 */
export function addMissingIndexes(objectStore: IDBObjectStore, store: LocalStoreName): boolean {
  const missing = EXTRA_INDEXES[store].filter((index) => !objectStore.indexNames.contains(index.name));
  if (missing.length === 0) return false;
  for (const index of missing) {
    objectStore.createIndex(index.name, index.keyPath, { unique: false, multiEntry: index.multiEntry ?? false });
  }
  if (!ROW_STORE_SET.has(store)) return false;
  // The inventory's stock figures, product heads and catalogue figures are
  // worked out from the same walk.
  const tallies = new Map<string, StockTallies>();
  const items: LocalRow[] = [];
  const walk = objectStore.openCursor();
  walk.onsuccess = () => {
    const cursor = walk.result;
    if (!cursor) {
      if (store !== "inventory") return;
      const meta = objectStore.transaction.objectStore("meta");
      for (const [orgId, orgTallies] of tallies) {
        const figures: StockFiguresRow = { id: stockFiguresKey(orgId), orgId, tallies: orgTallies };
        meta.put(figures);
      }
      writeProductHeads(objectStore, meta, items);
      return;
    }
    const record = cursor.value as StoredRecord;
    if (isStoredRow(record)) {
      const plain = plainRow(record);
      cursor.update(storedRow(store as RowStoreName, plain));
      if (store === "inventory") {
        const orgTallies = tallies.get(record.orgId) ?? {};
        applyItemChange(orgTallies, null, record.data);
        tallies.set(record.orgId, orgTallies);
        items.push(plain);
      }
    }
    cursor.continue();
  };
  return true;
}

/** The version whose derived index keys began with `orgIndexKey` instead of the organisation's id. */
export const ORG_INDEX_KEYS_VERSION = 13;

/**
 * Moves the derived index keys of every row of a store of an earlier version
 * from the organisation's id to `orgIndexKey` (see `withIndexOrgKeys`): the
 * one whole read of the store, by the upgrade; rows without such keys are
 * left as they are.
 */
export function moveIndexOrgKeys(objectStore: IDBObjectStore): void {
  const walk = objectStore.openCursor();
  walk.onsuccess = () => {
    const cursor = walk.result;
    if (!cursor) return;
    const record: unknown = cursor.value;
    const moved = isStoredRow(record) ? withIndexOrgKeys(record as unknown as Record<string, unknown>) : null;
    if (moved) cursor.update(moved);
    cursor.continue();
  };
}

/** The version that began keeping what items sold per day. */
export const SOLD_DAYS_VERSION = 11;

/**
 * The day records of what items sold, counted from every stored bill: the
 * one whole read of the sales, by the upgrade that begins keeping them. No
 * bill is written again.
 */
export function countSoldDays(upgrade: IDBTransaction): void {
  const records = new Map<string, SoldDayRecord>();
  const walk = upgrade.objectStore("sales").openCursor();
  walk.onsuccess = () => {
    const cursor = walk.result;
    if (!cursor) {
      const meta = upgrade.objectStore("meta");
      for (const record of records.values()) if (!isEmptySoldDay(record)) meta.put(record);
      return;
    }
    const record: unknown = cursor.value;
    const bill = isStoredRow(record) ? soldBillOf(record.data) : null;
    if (isStoredRow(record) && bill) {
      const day = soldDayOf(bill.at);
      const key = `${record.orgId}\u0000${day}`;
      const held = records.get(key) ?? { id: soldDayKey(record.orgId, day), branches: {} };
      applySoldBill(held, record.id, bill, 1);
      records.set(key, held);
    }
    cursor.continue();
  };
}

export function missingStores(db: IDBDatabase): string[] {
  return LOCAL_STORE_NAMES.filter((store) => !db.objectStoreNames.contains(store));
}
