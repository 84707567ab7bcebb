// The list of what the desktop shell's protected copy lacks, kept in the
// local store's meta store beside the write clock: one small row per record
// written since the copy was last brought up to date (its store, id and the
// revision of its latest write), or one row for all the records of a store
// that a large write puts at once (a page of a pull), written in the same
// transaction as the records, so a write costs the same whatever the list
// holds, and a page closed before its save still leaves the next page the
// list of what to send.
// The list's head says whether it is complete: it is not when writes were
// made before it was kept (a store of an older build), when it may have been
// lost (a store rebuilt from rescued rows), or when the copy turns out older
// than the list knows it to be; the whole organisation then goes once.
// Neither row has an orgId field, so the meta store's organisation index
// never lists them. Transaction-level helpers only: the store runs them.

import { plainRow } from "../indexes/local-db-indexes";
import { SHOP_SNAPSHOT_VERSION, emptySnapshotKv, type SnapshotImportPlan } from "./local-db-snapshot";
import {
  SNAPSHOT_STORES,
  type LocalRow,
  type LocalStoreName,
  type OutboxItem,
  type ShopMeta,
  type ShopSnapshot,
  type SnapshotStoreName,
} from "./local-db-types";

const SHELL_CHANGES_TAG = "shell-changes";

interface ShellChangesHead {
  id: [orgId: string, tag: typeof SHELL_CHANGES_TAG];
  complete: boolean;
  /** The revision the shell's copy was last known to hold. */
  through?: number;
}

/** One record written: its latest write's revision. */
interface ShellChangeRow {
  id: [orgId: string, tag: typeof SHELL_CHANGES_TAG, store: string, recordId: string];
  revision: number;
}

/**
 * The records of one store a large write put, under that write's revision: a
 * row per record would cost a thousand-bill page of a pull a thousand more
 * writes, reads and deletes. A number sorts before every store name, so these
 * rows sit within the list's bounds ahead of the single ones.
 */
interface ShellChangeGroupRow {
  id: [orgId: string, tag: typeof SHELL_CHANGES_TAG, revision: number, store: string];
  revision: number;
  ids: string[];
}

type ListRow = ShellChangeRow | ShellChangeGroupRow;

/** A write listing more records of one store than this lists them in one row. */
export const LIST_GROUP_MIN_RECORDS = 16;

function isGroupRow(row: ListRow): row is ShellChangeGroupRow {
  return typeof row.id[2] === "number";
}

/** A record a write touched: its organisation, store and id. */
export interface ChangedRecord {
  orgId: string;
  store: LocalStoreName;
  id: string;
}

/**
 * What the shell's copy lacks, as a change set: the snapshot's shape with
 * only the records written since the copy was last brought up to date (the
 * whole organisation when that is not known), and the revision it brings the
 * copy to. Null `changes` when there is nothing to send.
 */
export interface ShopChanges {
  changes: ShopSnapshot | null;
  revision: number;
  whole: boolean;
}

function headKey(orgId: string): ShellChangesHead["id"] {
  return [orgId, SHELL_CHANGES_TAG];
}

/**
 * The bounds of the organisation's change rows in the meta store's key order:
 * after the head ([orgId, tag] sorts before every longer key it begins) and
 * before [orgId, tag, []] (an array sorts after every string).
 */
function listBounds(orgId: string): { lower: IDBValidKey; upper: IDBValidKey } {
  return { lower: headKey(orgId), upper: [orgId, SHELL_CHANGES_TAG, []] };
}

/** Compares two keys in the store's order (the factory's `cmp`). */
export type KeyOrder = (left: IDBValidKey, right: IDBValidKey) => number;

/** A key's type in IndexedDB's order: numbers < dates < strings < binary < arrays. */
function keyRank(key: IDBValidKey): number {
  if (Array.isArray(key)) return 4;
  if (key instanceof ArrayBuffer || ArrayBuffer.isView(key)) return 3;
  if (typeof key === "string") return 2;
  if (key instanceof Date) return 1;
  return 0;
}

function bytesOf(key: ArrayBuffer | ArrayBufferView): Uint8Array {
  return key instanceof ArrayBuffer ? new Uint8Array(key) : new Uint8Array(key.buffer, key.byteOffset, key.byteLength);
}

/**
 * IndexedDB's key order (what a factory's `cmp` answers), worked out here so
 * that a walk in flight does not depend on the page still having a factory:
 * a page whose IndexedDB went away mid-walk must end its walk, not throw in
 * the cursor's handler.
 */
export const compareKeys: KeyOrder = (left, right) => {
  const rank = keyRank(left) - keyRank(right);
  if (rank !== 0) return Math.sign(rank);
  if (Array.isArray(left) && Array.isArray(right)) {
    const shared = Math.min(left.length, right.length);
    for (let index = 0; index < shared; index += 1) {
      const order = compareKeys(left[index], right[index]);
      if (order !== 0) return order;
    }
    return Math.sign(left.length - right.length);
  }
  if (typeof left === "string" && typeof right === "string") return left < right ? -1 : left > right ? 1 : 0;
  if (left instanceof Date && right instanceof Date) return Math.sign(left.getTime() - right.getTime());
  if (typeof left === "number" && typeof right === "number") return Math.sign(left - right);
  const leftBytes = bytesOf(left as ArrayBuffer | ArrayBufferView);
  const rightBytes = bytesOf(right as ArrayBuffer | ArrayBufferView);
  const shared = Math.min(leftBytes.length, rightBytes.length);
  for (let index = 0; index < shared; index += 1) {
    if (leftBytes[index] !== rightBytes[index]) return Math.sign(leftBytes[index] - rightBytes[index]);
  }
  return Math.sign(leftBytes.length - rightBytes.length);
};

/**
 * Visits the organisation's change rows, and no other row of the meta store,
 * by a cursor over their key range (positioned by `order` where the page has
 * no IDBKeyRange). `visit` may delete the row under the cursor.
 */
function walkList(meta: IDBObjectStore, orgId: string, order: KeyOrder, visit: (cursor: IDBCursorWithValue) => void): Promise<void> {
  const { lower, upper } = listBounds(orgId);
  const keyRange = (globalThis as { IDBKeyRange?: typeof IDBKeyRange }).IDBKeyRange;
  return new Promise((resolve, reject) => {
    const request = keyRange ? meta.openCursor(keyRange.bound(lower, upper, true, true)) : meta.openCursor();
    request.onsuccess = () => {
      const cursor = request.result;
      if (!cursor) return resolve();
      if (!keyRange) {
        const fromLower = order(cursor.key, lower);
        if (fromLower < 0) return cursor.continue(lower);
        if (fromLower === 0) return cursor.continue();
        if (order(cursor.key, upper) >= 0) return resolve();
      }
      visit(cursor);
      cursor.continue();
    };
    request.onerror = () => reject(request.error);
  });
}

/** The organisation's change rows, read by their key range. */
async function readList(meta: IDBObjectStore, orgId: string, order: KeyOrder): Promise<ListRow[]> {
  const keyRange = (globalThis as { IDBKeyRange?: typeof IDBKeyRange }).IDBKeyRange;
  if (keyRange) {
    const { lower, upper } = listBounds(orgId);
    return (await result(meta.getAll(keyRange.bound(lower, upper, true, true)))) as ListRow[];
  }
  const rows: ListRow[] = [];
  await walkList(meta, orgId, order, (cursor) => rows.push(cursor.value as ListRow));
  return rows;
}

function result<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

async function readHead(tx: IDBTransaction, orgId: string): Promise<ShellChangesHead | null> {
  const row: unknown = await result(tx.objectStore("meta").get(headKey(orgId)));
  return (row as ShellChangesHead | undefined) ?? null;
}

/** In a write's transaction: its records go on the list at the write's revision. */
export async function listWrite(
  tx: IDBTransaction,
  orgId: string,
  revisionBefore: number,
  revision: number,
  changed: readonly ChangedRecord[],
): Promise<void> {
  const meta = tx.objectStore("meta");
  if ((await readHead(tx, orgId)) === null) {
    // A store with no writes before this one holds nothing the list misses.
    const head: ShellChangesHead = { id: headKey(orgId), complete: revisionBefore === 0 };
    meta.put(head);
  }
  const byStore = new Map<LocalStoreName, string[]>();
  for (const record of changed) {
    if (record.orgId !== orgId) continue;
    const ids = byStore.get(record.store);
    if (ids) ids.push(record.id);
    else byStore.set(record.store, [record.id]);
  }
  for (const [store, ids] of byStore) {
    if (ids.length > LIST_GROUP_MIN_RECORDS) {
      const group: ShellChangeGroupRow = { id: [orgId, SHELL_CHANGES_TAG, revision, store], revision, ids: [...new Set(ids)] };
      meta.put(group);
      continue;
    }
    for (const id of ids) {
      const row: ShellChangeRow = { id: [orgId, SHELL_CHANGES_TAG, store, id], revision };
      meta.put(row);
    }
  }
}

/** The records read for a change set; `gone` are those named that the store does not hold. */
interface RecordsRead {
  meta: ShopMeta | null;
  outbox: OutboxItem[];
  kv: Record<SnapshotStoreName, LocalRow[]>;
  gone: Array<{ store: "meta" | "outbox" | SnapshotStoreName; id: string }>;
}

/**
 * Reads the named records in the transaction (which must cover meta, outbox
 * and the snapshot stores), each once however often it is named. Only the
 * organisation's meta row, outbox items and rows of the snapshot stores are
 * read: nothing else goes to the shell.
 */
async function readRecords(
  tx: IDBTransaction,
  orgId: string,
  records: Iterable<{ store: string; id: string }>,
): Promise<RecordsRead> {
  const snapshotStores = new Set<string>(SNAPSHOT_STORES);
  const read: RecordsRead = { meta: null, outbox: [], kv: emptySnapshotKv(), gone: [] };
  const reads: Promise<void>[] = [];
  const seen = new Set<string>();
  for (const { store, id } of records) {
    const key = `${store}\u0000${id}`;
    if (seen.has(key)) continue;
    seen.add(key);
    let take: (row: unknown) => void;
    if (store === "meta") {
      if (id !== orgId) continue;
      take = (row) => (read.meta = row as ShopMeta);
    } else if (store === "outbox") take = (row) => read.outbox.push(row as OutboxItem);
    else if (snapshotStores.has(store)) take = (row) => read.kv[store as SnapshotStoreName].push(plainRow(row));
    else continue;
    reads.push(
      result(tx.objectStore(store).get(id)).then((row: unknown) => {
        if (row !== undefined) take(row);
        else read.gone.push({ store: store as RecordsRead["gone"][number]["store"], id });
      }),
    );
  }
  await Promise.all(reads);
  return read;
}

/**
 * The records on the list as a change set at `revision`, read in the
 * transaction (which must cover meta, outbox and the snapshot stores); null
 * when the list is not complete.
 */
export async function readListedChanges(
  tx: IDBTransaction,
  orgId: string,
  clock: { revision: number; lastWriteAt: string | null },
  order: KeyOrder,
): Promise<ShopSnapshot | null> {
  const head = await readHead(tx, orgId);
  if (head === null || !head.complete) return null;
  const listed = await readList(tx.objectStore("meta"), orgId, order);
  // A record on the list twice (in a group and on its own, or in two groups) is read once.
  const named: Array<{ store: string; id: string }> = [];
  for (const row of listed) {
    if (isGroupRow(row)) for (const id of row.ids) named.push({ store: row.id[3], id });
    else named.push({ store: row.id[2], id: row.id[3] });
  }
  const { meta, outbox, kv, gone } = await readRecords(tx, orgId, named);
  // A listed record the store no longer holds was deleted: the copy drops it.
  const snapshotStores = new Set<string>(SNAPSHOT_STORES);
  const removed: Partial<Record<SnapshotStoreName, string[]>> = {};
  for (const { store, id } of gone) if (snapshotStores.has(store)) (removed[store as SnapshotStoreName] ??= []).push(id);
  return {
    version: SHOP_SNAPSHOT_VERSION,
    orgId,
    exportedAt: new Date().toISOString(),
    revision: clock.revision,
    lastWriteAt: clock.lastWriteAt,
    meta,
    outbox,
    kv,
    ...(Object.keys(removed).length > 0 ? { removed } : {}),
  };
}

/**
 * Named records as a change set of their own (a bill's, sent ahead of the
 * list), read in the transaction, with those the store does not hold. It
 * names no revision: the copy does not hold every write up to the store's
 * clock by taking it, since writes before it may still be on the list. And it
 * removes nothing: a record missing here (a store emptied under the page) is
 * no reason to drop the copy's.
 */
export async function readRecordChanges(
  tx: IDBTransaction,
  orgId: string,
  records: Iterable<{ store: string; id: string }>,
): Promise<{ changes: ShopSnapshot; missing: Array<{ store: string; id: string }> }> {
  const { meta, outbox, kv, gone } = await readRecords(tx, orgId, records);
  return {
    changes: { version: SHOP_SNAPSHOT_VERSION, orgId, exportedAt: new Date().toISOString(), meta, outbox, kv },
    missing: gone,
  };
}

/**
 * The shell's copy now holds every write up to `revision`: those records
 * leave the list (later writes stay), and the list is complete from now on.
 */
export async function forgetListed(tx: IDBTransaction, orgId: string, revision: number, order: KeyOrder): Promise<void> {
  const meta = tx.objectStore("meta");
  const before = await readHead(tx, orgId);
  const head: ShellChangesHead = { id: headKey(orgId), complete: true, through: Math.max(before?.through ?? 0, revision) };
  meta.put(head);
  const keyRange = (globalThis as { IDBKeyRange?: typeof IDBKeyRange }).IDBKeyRange;
  if (!keyRange) {
    await walkList(meta, orgId, order, (cursor) => {
      if ((cursor.value as ListRow).revision <= revision) cursor.delete();
    });
    return;
  }
  // One read of the list and its deletes sent together: a cursor stepped
  // over it waits on the database once per row.
  for (const row of await readList(meta, orgId, order)) if (row.revision <= revision) meta.delete(row.id);
}

/**
 * Where no shell keeps a copy (a browser), no list is kept: the head and any
 * rows an earlier build left go, in one request over their key range, so the
 * meta store does not grow with every write. A head left behind could only
 * claim a list complete that is not.
 */
export async function dropList(tx: IDBTransaction, orgId: string, order: KeyOrder): Promise<void> {
  const meta = tx.objectStore("meta");
  const keyRange = (globalThis as { IDBKeyRange?: typeof IDBKeyRange }).IDBKeyRange;
  meta.delete(headKey(orgId));
  if (keyRange) {
    const { lower, upper } = listBounds(orgId);
    meta.delete(keyRange.bound(lower, upper, true, true));
    return;
  }
  await walkList(meta, orgId, order, (cursor) => cursor.delete());
}

/**
 * A copy of the shell imported: a store that now holds it begins a complete
 * list (one already kept goes on, with the writes the copy still lacks),
 * unless the copy is older than the list knows it to be, which lacks writes
 * already taken off the list.
 */
export async function listImport(
  tx: IDBTransaction,
  orgId: string,
  plan: SnapshotImportPlan,
  copyRevision: number,
): Promise<void> {
  const head = await readHead(tx, orgId);
  if (head === null && (plan.mode === "replace" || !plan.localAhead)) {
    const begun: ShellChangesHead = { id: headKey(orgId), complete: true, through: copyRevision };
    tx.objectStore("meta").put(begun);
  } else if (head !== null && head.complete && copyRevision < (head.through ?? 0)) {
    tx.objectStore("meta").put({ ...head, complete: false });
  }
}

/** The shell holds no copy: when it was known to hold one, everything goes again. */
export async function listCopyMissing(tx: IDBTransaction, orgId: string): Promise<void> {
  const head = await readHead(tx, orgId);
  if (head !== null && head.complete && (head.through ?? 0) > 0) tx.objectStore("meta").put({ ...head, complete: false });
}

/** After rows were rescued into a rebuilt database: which of them the shell lacks is not known. */
export function listNotKnown(tx: IDBTransaction, orgIds: Iterable<string>): void {
  for (const orgId of orgIds) {
    const head: ShellChangesHead = { id: headKey(orgId), complete: false };
    tx.objectStore("meta").put(head);
  }
}
