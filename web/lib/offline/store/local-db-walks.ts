// The local store's reads by index within one organisation: its rows through
// the index that begins with it, the stock levels from the stock index's keys,
// the heads a quick filter leaves and the outbox by status.

import { type LocalStoreName, type OutboxItem, type OutboxStatus } from "./local-db-types";
import { ORG_READ_INDEX, orgIndexKey, type StockKey, type StoredRow } from "../indexes/local-db-indexes";
import { compareKeys } from "./local-db-shell-changes";
import { LOCAL_DB_IDB_TEXTS, ORG_INDEX, type StoredRecord, requestResult } from "./local-db-records";

/**
 * An organisation's entries of the "newest" index, which begin with it: its
 * records, or (keys) their primary keys, at most `count`. By a key range
 * where the page has one, else by a cursor positioned in the store's key order.
 */
function readNewestOf(index: IDBIndex, orgId: string, kind: "records" | "keys", count?: number): Promise<unknown[]> {
  const lower: IDBValidKey = [orgId];
  const upper: IDBValidKey = [orgId, []];
  const keyRange = (globalThis as { IDBKeyRange?: typeof IDBKeyRange }).IDBKeyRange;
  if (keyRange) {
    const range = keyRange.bound(lower, upper, true, true);
    return requestResult(kind === "records" ? index.getAll(range, count) : index.getAllKeys(range, count));
  }
  return new Promise((resolve, reject) => {
    const found: unknown[] = [];
    const request = kind === "records" ? index.openCursor() : index.openKeyCursor();
    let positioned = false;
    request.onsuccess = () => {
      const cursor = request.result;
      if (!cursor) return resolve(found);
      const fromLower = compareKeys(cursor.key, lower);
      if (!positioned && fromLower < 0) {
        positioned = true;
        return cursor.continue(lower);
      }
      positioned = true;
      if (fromLower <= 0) return cursor.continue();
      if (compareKeys(cursor.key, upper) >= 0) return resolve(found);
      found.push(kind === "records" ? (cursor as IDBCursorWithValue).value : cursor.primaryKey);
      if (count !== undefined && found.length >= count) return resolve(found);
      cursor.continue();
    };
    request.onerror = () => reject(request.error ?? new Error(LOCAL_DB_IDB_TEXTS.requestFailed));
  });
}

/**
 * The stock levels of a scope, most first, each with the ids of its items (in
 * id order), from the "stock" index's keys alone: per level, one key read of
 * the next level down and one of its items' ids, so a walk costs the levels
 * it passes, not the items' rows. (A cursor that skips to the next distinct
 * key is no cheaper here: some stores walk the skipped entries one by one.)
 * Without key ranges, the keys are walked one by one from a cursor
 * positioned in the index's order.
 */
export async function walkStockLevels(index: IDBIndex, orgId: string, scope: string, visit: (ids: string[], quantity: number) => boolean): Promise<void> {
  // Every [organisation, scope, quantity] sorts between these two.
  const org = orgIndexKey(orgId);
  const lower: IDBValidKey = [org, scope];
  const upper: IDBValidKey = [org, scope, []];
  const keyRange = (globalThis as { IDBKeyRange?: typeof IDBKeyRange }).IDBKeyRange;
  if (keyRange) {
    for (let below = upper; ; ) {
      const cursor = await requestResult(index.openKeyCursor(keyRange.bound(lower, below, true, true), "prev"));
      if (!cursor) return;
      const key = cursor.key as StockKey;
      const ids = await requestResult(index.getAllKeys(keyRange.only(key)));
      if (!visit(ids.map(String), key[2])) return;
      below = key;
    }
  }
  return new Promise((resolve, reject) => {
    const request = index.openKeyCursor(null, "prev");
    let positioned = false;
    let run: { quantity: number; ids: string[] } | null = null;
    const close = (): boolean => run === null || visit(run.ids.sort(), run.quantity);
    request.onsuccess = () => {
      const cursor = request.result;
      if (!positioned && cursor && compareKeys(cursor.key, upper) >= 0) {
        positioned = true;
        return cursor.continue(upper);
      }
      positioned = true;
      if (!cursor || compareKeys(cursor.key, lower) <= 0) {
        close();
        return resolve();
      }
      const quantity = (cursor.key as StockKey)[2];
      if (run !== null && run.quantity !== quantity) {
        if (!close()) return resolve();
        run = null;
      }
      run ??= { quantity, ids: [] };
      run.ids.push(String(cursor.primaryKey));
      cursor.continue();
    };
    request.onerror = () => reject(request.error ?? new Error(LOCAL_DB_IDB_TEXTS.requestFailed));
  });
}

function byRecordId(left: unknown, right: unknown): number {
  return compareKeys((left as StoredRecord).id, (right as StoredRecord).id);
}

/** The index an organisation's rows of a store read through "newest" or "ordered" are found by (see `ORG_READ_INDEX`). */
export function orgReadIndex(objectStore: IDBObjectStore): IDBIndex | null {
  const name = ORG_READ_INDEX[objectStore.name as LocalStoreName];
  return name === undefined ? null : objectStore.index(name);
}

/** The organisation's records of a store, in id order as its organisation index gives them. */
export async function orgRecords(objectStore: IDBObjectStore, orgId: string): Promise<unknown[]> {
  const index = orgReadIndex(objectStore);
  if (index === null) return requestResult(objectStore.index(ORG_INDEX).getAll(orgId));
  return (await readNewestOf(index, orgId, "records")).sort(byRecordId);
}

/** The primary keys of the organisation's records of a store (at most `count`), in no promised order. */
export async function orgKeys(objectStore: IDBObjectStore, orgId: string, count?: number): Promise<IDBValidKey[]> {
  const index = orgReadIndex(objectStore);
  if (index === null) return requestResult(objectStore.index(ORG_INDEX).getAllKeys(orgId, count));
  return (await readNewestOf(index, orgId, "keys", count)) as IDBValidKey[];
}

/** A head's place in the list's order: its head key after the organisation and scope. */
export type HeadOrder = [price: number, name: string, productKey: string];

/** Whether a head row is taken by a "heads" read: its product has one of the head `marks` (when given) in the scope. */
export function headMarkFilter(org: number, scope: string, marks: readonly string[] | null): (row: StoredRow) => boolean {
  if (marks === null) return () => true;
  const wanted = new Set(marks);
  return (row) => (row.ixHeadMarks ?? []).some((key) => key[0] === org && key[1] === scope && wanted.has(key[2]));
}

/** The organisation's outbox items in the given states, through the status index: DONE items are never read. */
export async function outboxIn(tx: IDBTransaction, orgId: string, statuses: readonly OutboxStatus[]): Promise<OutboxItem[]> {
  const index = tx.objectStore("outbox").index("status");
  const found = await Promise.all(statuses.map((status) => requestResult(index.getAll([orgId, status]))));
  return found.flat() as OutboxItem[];
}
