// The local store's record shapes and request plumbing shared by the store,
// its row writes, its index reads and its upgrades: the meta store's rows kept
// under array keys (the write clock, the running stock and catalogue
// figures), a request or a transaction as a promise, and a stored row's
// payload.

import { ROW_STORES, type RowStoreName } from "./local-db-types";
import { isStoredRow, plainRow, storedRow } from "../indexes/local-db-indexes";
import { type StockTallies } from "../indexes/stock-figures";
import { type CatalogTallies } from "../indexes/product-heads";

export const LOCAL_DB_IDB_TEXTS = {
  noIndexedDb: "No IndexedDB",
  couldNotInitialize: (missingStores: readonly string[]) =>
    `Local shop database could not initialize (missing: ${missingStores.join(", ")})`,
  transactionAborted: "Local shop database transaction was aborted",
  requestFailed: "Local shop database request failed",
  recreated: "Local shop database was deleted and created again",
} as const;

export const ORG_INDEX = "orgId";
const WRITE_CLOCK_TAG = "write-clock";

// An array key never equals a string key, so the clock row cannot collide
// with the meta row of any organisation id.
type WriteClockKey = [orgId: string, tag: typeof WRITE_CLOCK_TAG];

export interface WriteClockRow {
  id: WriteClockKey;
  orgId: string;
  revision: number;
  lastWriteAt: string | null;
}

export type StoredRecord = Record<string, unknown> & { id: IDBValidKey };

export function writeClockKey(orgId: string): WriteClockKey {
  return [orgId, WRITE_CLOCK_TAG];
}

// The organisation's running stock figures (see stock-figures), kept in the
// meta store under an array key like the write clock, and written in the
// transaction of every inventory write.
const STOCK_FIGURES_TAG = "stock-figures";

export interface StockFiguresRow {
  id: [orgId: string, tag: typeof STOCK_FIGURES_TAG];
  orgId: string;
  tallies: StockTallies;
}

export function stockFiguresKey(orgId: string): StockFiguresRow["id"] {
  return [orgId, STOCK_FIGURES_TAG];
}

// The stock list's running figures (see product-heads), kept likewise.
const CATALOG_FIGURES_TAG = "catalog-figures";

export interface CatalogFiguresRow {
  id: [orgId: string, tag: typeof CATALOG_FIGURES_TAG];
  orgId: string;
  tallies: CatalogTallies;
}

export function catalogFiguresKey(orgId: string): CatalogFiguresRow["id"] {
  return [orgId, CATALOG_FIGURES_TAG];
}

/** Running figures that a rebuild works out again from the rows it restores. */
export function isStockFiguresRow(record: unknown): boolean {
  const id = (record as { id?: unknown } | null)?.id;
  return Array.isArray(id) && (id[1] === STOCK_FIGURES_TAG || id[1] === CATALOG_FIGURES_TAG);
}

export function isWriteClockRow(row: unknown): row is WriteClockRow {
  return typeof row === "object" && row !== null && Array.isArray((row as { id?: unknown }).id);
}

/** Whether a row an index answered is the organisation's (its index keys name it by `orgIndexKey`). */
export function ownRow(row: unknown, orgId: string): boolean {
  return !isStoredRow(row) || row.orgId === orgId;
}

/** A row store holds {id, orgId, data}; meta and outbox rows are their own payload. */
export function rowPayload(row: unknown): unknown {
  if (typeof row === "object" && row !== null && "data" in row) return (row as { data: unknown }).data;
  return row;
}

export function requestResult<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error(LOCAL_DB_IDB_TEXTS.requestFailed));
  });
}

/** What `IDBDatabase.transaction` throws when its connection is closed or closing. */
export function isClosedConnectionError(error: unknown): boolean {
  return typeof error === "object" && error !== null && (error as { name?: unknown }).name === "InvalidStateError";
}

export function transactionDone(transaction: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    transaction.onerror = () => reject(transaction.error ?? new Error(LOCAL_DB_IDB_TEXTS.transactionAborted));
    transaction.onabort = () => reject(transaction.error ?? new Error(LOCAL_DB_IDB_TEXTS.transactionAborted));
  });
}

export const ROW_STORE_SET: ReadonlySet<string> = new Set(ROW_STORES);

/** What goes into a store: row-store records with their index keys, others as they are. */
export function recordFor(store: string, record: StoredRecord): StoredRecord {
  if (!ROW_STORE_SET.has(store) || !isStoredRow(record)) return record;
  return storedRow(store as RowStoreName, plainRow(record)) as unknown as StoredRecord;
}
