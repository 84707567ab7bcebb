// The local store's row writes and the index maintenance and running figures
// that go with them, each in the transaction it is given: inventory writes
// move the stock figures and their products' heads and catalogue figures,
// sales writes move the day records of what items sold, and every row is
// stored with the keys of its store's indexes (see local-db-indexes). Only
// the rows written, the ones they replace and their products' items are
// read, never the rest of the store.

import { type LocalRow, type RowStoreName } from "./local-db-types";
import { isStoredRow, orgIndexKey, plainRow, storedRow, type StoredRow } from "../indexes/local-db-indexes";
import { compareKeys } from "./local-db-shell-changes";
import { applyItemChange, type StockTallies } from "../indexes/stock-figures";
import { applyProductChange, catalogTalliesOf, headKeysOf, productKeyOfRow, type CatalogTallies } from "../indexes/product-heads";
import {
  applySoldBill,
  isEmptySoldDay,
  soldBillOf,
  soldDayKey,
  soldDayOf,
  soldMoveChanges,
  soldMoveDays,
  type SoldDayRecord,
  type SoldMove,
} from "../indexes/sold-days";
import { type StockFiguresRow, stockFiguresKey, type CatalogFiguresRow, catalogFiguresKey, requestResult } from "./local-db-records";

function sameHeads(left: unknown, right: unknown): boolean {
  return JSON.stringify(left ?? null) === JSON.stringify(right ?? null);
}

/**
 * The products the rows change: their items before and after, the head each
 * item now carries and the catalogue figures moved by the difference. Each
 * product's own items are read through the product index, never the rest of
 * the catalogue; an item whose head keys change is written again.
 */
async function moveProductHeads(
  inventory: IDBObjectStore,
  meta: IDBObjectStore,
  rows: readonly LocalRow[],
  replaced: ReadonlyMap<string, LocalRow | undefined>,
  removed: ReadonlySet<string> = new Set(),
): Promise<Map<string, StoredRow>> {
  const touched = new Map<string, { orgId: string; productKey: string }>();
  const note = (row: LocalRow): string => {
    const productKey = productKeyOfRow(row);
    const key = `${row.orgId}\u0000${productKey}`;
    touched.set(key, { orgId: row.orgId, productKey });
    return key;
  };
  const latest = new Map<string, LocalRow>();
  for (const row of rows) latest.set(row.id, row);
  // The rows written, by their product: each product takes its own, not a walk of the whole write.
  const latestByProduct = new Map<string, LocalRow[]>();
  for (const row of latest.values()) {
    const key = note(row);
    const members = latestByProduct.get(key);
    if (members) members.push(row);
    else latestByProduct.set(key, [row]);
  }
  for (const row of replaced.values()) if (row) note(row);
  const products = await Promise.all(
    [...touched.values()].map(async ({ orgId, productKey }) => {
      const stored = (await requestResult(inventory.index("product").getAll([orgIndexKey(orgId), productKey]))) as StoredRow[];
      return { orgId, productKey, stored };
    }),
  );
  const orgIds = new Set(products.map((product) => product.orgId));
  const tallies = new Map<string, CatalogTallies>(
    await Promise.all(
      [...orgIds].map(async (orgId): Promise<[string, CatalogTallies]> => {
        const row = (await requestResult(meta.get(catalogFiguresKey(orgId)))) as CatalogFiguresRow | undefined;
        return [orgId, structuredClone(row?.tallies ?? {})];
      }),
    ),
  );
  const written = new Map<string, StoredRow>();
  for (const { orgId, productKey, stored } of products) {
    const before = stored.map(plainRow);
    const key = `${orgId}\u0000${productKey}`;
    const after = new Map(before.filter((row) => !latest.has(row.id) && !removed.has(row.id)).map((row) => [row.id, row]));
    for (const row of latestByProduct.get(key) ?? []) after.set(row.id, row);
    const members = [...after.values()];
    applyProductChange(tallies.get(orgId) ?? {}, before, members);
    const heads = headKeysOf(orgId, productKey, members);
    const storedHeads = new Map(stored.map((row) => [row.id, row.ixHead ? { ixHead: row.ixHead, ixHeadMarks: row.ixHeadMarks ?? [] } : undefined]));
    for (const member of members) {
      const own = heads.get(member.id);
      if (!latest.has(member.id) && sameHeads(own, storedHeads.get(member.id))) continue;
      const record = storedRow("inventory", member);
      if (own) Object.assign(record, own);
      written.set(`${key}\u0000${member.id}`, record);
    }
  }
  for (const [orgId, orgTallies] of tallies) {
    const figures: CatalogFiguresRow = { id: catalogFiguresKey(orgId), orgId, tallies: orgTallies };
    meta.put(figures);
  }
  // A row that moved products is written once, with the heads of the product it is in now.
  const byId = new Map<string, StoredRow>();
  for (const record of written.values()) {
    const current = latest.get(record.id);
    if (current && productKeyOfRow(current) !== productKeyOfRow(plainRow(record))) continue;
    byId.set(record.id, record);
  }
  return byId;
}

/**
 * Puts inventory rows and moves their organisations' stock figures by what
 * each row replaces: the rows written and the ones they replace are read,
 * never the rest of the catalogue. The transaction holds "inventory" and "meta".
 */
export async function putInventoryRows(tx: IDBTransaction, rows: readonly LocalRow[]): Promise<void> {
  if (rows.length === 0) return;
  const inventory = tx.objectStore("inventory");
  const meta = tx.objectStore("meta");
  // Only the rows the store may hold are read (none of a first pull's pages, which come in id order).
  const held = await idsMaybeHeld(inventory, rows.map((row) => row.id));
  const current = new Map<string, LocalRow | undefined>(
    await Promise.all(
      held.map(async (id): Promise<[string, LocalRow | undefined]> => {
        const stored: unknown = await requestResult(inventory.get(id));
        return [id, isStoredRow(stored) ? plainRow(stored) : undefined];
      }),
    ),
  );
  const orgIds = new Set(rows.map((row) => row.orgId));
  for (const row of current.values()) if (row) orgIds.add(row.orgId);
  const tallies = new Map<string, StockTallies>(
    await Promise.all(
      [...orgIds].map(async (orgId): Promise<[string, StockTallies]> => {
        const stored = (await requestResult(meta.get(stockFiguresKey(orgId)))) as StockFiguresRow | undefined;
        return [orgId, { ...(stored?.tallies ?? {}) }];
      }),
    ),
  );
  const talliesOf = (orgId: string): StockTallies => tallies.get(orgId) ?? {};
  const replaced = new Map(current);
  for (const row of rows) {
    const before = current.get(row.id);
    if (before) applyItemChange(talliesOf(before.orgId), before.data, null);
    applyItemChange(talliesOf(row.orgId), null, row.data);
    current.set(row.id, row);
  }
  // The product reads go before the puts, so they see the products as they were.
  for (const record of (await moveProductHeads(inventory, meta, rows, replaced)).values()) inventory.put(record);
  for (const [orgId, orgTallies] of tallies) {
    const figures: StockFiguresRow = { id: stockFiguresKey(orgId), orgId, tallies: orgTallies };
    meta.put(figures);
  }
}

/**
 * Of these ids, those the object store may hold: exactly the ones it holds
 * when its keys between the least and the greatest are few (at most twice
 * the ids), read as keys in one request; every id otherwise.
 */
export async function idsMaybeHeld(objectStore: IDBObjectStore, ids: readonly string[]): Promise<string[]> {
  const wanted = [...new Set(ids)].sort(compareKeys);
  const keyRange = (globalThis as { IDBKeyRange?: typeof IDBKeyRange }).IDBKeyRange;
  const least = wanted[0];
  const greatest = wanted[wanted.length - 1];
  if (!keyRange || least === undefined || greatest === undefined) return wanted;
  const most = wanted.length * 2;
  const keys = await requestResult(objectStore.getAllKeys(keyRange.bound(least, greatest), most + 1));
  if (keys.length > most) return wanted;
  const held = new Set(keys);
  return wanted.filter((id) => held.has(id));
}

/**
 * Moves the day records of what items sold (see sold-days) by the bills the
 * moves replace and write: only the records of the days they touch are read
 * and written, and a record left empty goes.
 */
async function moveSoldDays(meta: IDBObjectStore, moves: readonly SoldMove[]): Promise<void> {
  if (moves.length === 0) return;
  const dayKey = (orgId: string, day: number) => `${orgId}\u0000${day}`;
  const wanted = new Map<string, [string, number]>();
  for (const move of moves) for (const [orgId, day] of soldMoveDays(move)) wanted.set(dayKey(orgId, day), [orgId, day]);
  const records = new Map<string, SoldDayRecord>(
    await Promise.all(
      [...wanted].map(async ([key, [orgId, day]]): Promise<[string, SoldDayRecord]> => {
        const stored = (await requestResult(meta.get(soldDayKey(orgId, day)))) as SoldDayRecord | undefined;
        return [key, stored ?? { id: soldDayKey(orgId, day), branches: {} }];
      }),
    ),
  );
  for (const move of moves) {
    if (move.before && move.beforeOrg !== null) {
      const record = records.get(dayKey(move.beforeOrg, soldDayOf(move.before.at)));
      if (record) applySoldBill(record, move.saleId, move.before, -1);
    }
    if (move.after) {
      const record = records.get(dayKey(move.afterOrg, soldDayOf(move.after.at)));
      if (record) applySoldBill(record, move.saleId, move.after, 1);
    }
  }
  for (const record of records.values()) {
    if (isEmptySoldDay(record)) meta.delete(record.id);
    else meta.put(record);
  }
}

/**
 * Puts sales rows and moves the day records of what items sold by what each
 * row replaces: the rows written and the ones they replace are read (only
 * those the store may hold), never the other bills. The transaction holds
 * "sales" and "meta".
 */
export async function putSalesRows(tx: IDBTransaction, rows: readonly LocalRow[]): Promise<void> {
  if (rows.length === 0) return;
  const sales = tx.objectStore("sales");
  const held = await idsMaybeHeld(sales, rows.map((row) => row.id));
  const current = new Map<string, LocalRow | undefined>(
    await Promise.all(
      held.map(async (id): Promise<[string, LocalRow | undefined]> => {
        const stored: unknown = await requestResult(sales.get(id));
        return [id, isStoredRow(stored) ? plainRow(stored) : undefined];
      }),
    ),
  );
  const moves: SoldMove[] = [];
  for (const row of rows) {
    const before = current.get(row.id);
    const move: SoldMove = {
      saleId: row.id,
      beforeOrg: before ? before.orgId : null,
      before: before ? soldBillOf(before.data) : null,
      afterOrg: row.orgId,
      after: soldBillOf(row.data),
    };
    if (soldMoveChanges(move)) moves.push(move);
    current.set(row.id, row);
  }
  await moveSoldDays(tx.objectStore("meta"), moves);
  await putSliced(sales, "sales", rows);
}

/**
 * Deletes the organisation's inventory rows of these ids (another
 * organisation's, ids not stored and rows `keep` holds for are passed
 * over), moving the stock figures and the products' heads and figures as
 * `putInventoryRows` does: the rows and their products' items are read,
 * never the rest of the catalogue. Answers the ids deleted.
 */
async function deleteInventoryRows(tx: IDBTransaction, orgId: string, ids: readonly string[], keep: (data: unknown) => boolean): Promise<string[]> {
  const inventory = tx.objectStore("inventory");
  const meta = tx.objectStore("meta");
  const found = await Promise.all(
    [...new Set(ids)].map(async (id) => {
      const stored: unknown = await requestResult(inventory.get(id));
      return isStoredRow(stored) ? plainRow(stored) : undefined;
    }),
  );
  const gone = found.filter((row): row is LocalRow => row !== undefined && row.orgId === orgId && !keep(row.data));
  if (gone.length === 0) return [];
  const figures = (await requestResult(meta.get(stockFiguresKey(orgId)))) as StockFiguresRow | undefined;
  const tallies: StockTallies = { ...(figures?.tallies ?? {}) };
  for (const row of gone) applyItemChange(tallies, row.data, null);
  const removed = new Set(gone.map((row) => row.id));
  const replaced = new Map(gone.map((row) => [row.id, row] as const));
  // The product reads go before the deletes, so they see the products as they were.
  const heads = await moveProductHeads(inventory, meta, [], replaced, removed);
  for (const id of removed) inventory.delete(id);
  for (const record of heads.values()) if (!removed.has(record.id)) inventory.put(record);
  const stockFigures: StockFiguresRow = { id: stockFiguresKey(orgId), orgId, tallies };
  meta.put(stockFigures);
  return [...removed];
}

/** Deletes the organisation's rows of these ids from a row store (see `deleteInventoryRows`); answers the ids deleted. */
export async function deleteRows(
  tx: IDBTransaction,
  store: RowStoreName,
  orgId: string,
  ids: readonly string[],
  keep: (data: unknown) => boolean,
): Promise<string[]> {
  if (store === "inventory") return deleteInventoryRows(tx, orgId, ids, keep);
  const objectStore = tx.objectStore(store);
  const found = await Promise.all([...new Set(ids)].map(async (id) => [id, (await requestResult(objectStore.get(id))) as unknown] as const));
  const gone = found.flatMap(([id, stored]) => {
    if (!isStoredRow(stored)) return [];
    const row = plainRow(stored);
    return row.orgId === orgId && !keep(row.data) ? [row] : [];
  });
  // A deleted bill takes what it sold out of its day's record, as an edit to nothing would.
  if (store === "sales") {
    const moves = gone.map((row): SoldMove => ({ saleId: row.id, beforeOrg: row.orgId, before: soldBillOf(row.data), afterOrg: row.orgId, after: null }));
    await moveSoldDays(tx.objectStore("meta"), moves.filter(soldMoveChanges));
  }
  for (const row of gone) objectStore.delete(row.id);
  return gone.map((row) => row.id);
}

/** Rows a write puts before it lets the page's other work run (see `putRows`). */
export const PUT_SLICE_ROWS = 250;

/** Puts rows of any row store, through `putInventoryRows` for inventory rows and `putSalesRows` for sales. */
export async function putRows(tx: IDBTransaction, store: RowStoreName, rows: readonly LocalRow[]): Promise<void> {
  if (store === "inventory") {
    await putInventoryRows(tx, rows);
    return;
  }
  if (store === "sales") {
    await putSalesRows(tx, rows);
    return;
  }
  await putSliced(tx.objectStore(store), store, rows);
}

async function putSliced(objectStore: IDBObjectStore, store: RowStoreName, rows: readonly LocalRow[]): Promise<void> {
  // Each put copies its row on the page's thread: a page of a pull puts its
  // rows a slice at a time, the next slice once the last put of the one
  // before is in, so a scan or a key press waits for a slice, not a page.
  for (let start = 0; start < rows.length; start += PUT_SLICE_ROWS) {
    let last: IDBRequest | null = null;
    for (const row of rows.slice(start, start + PUT_SLICE_ROWS)) last = objectStore.put(storedRow(store, row));
    if (last && start + PUT_SLICE_ROWS < rows.length) await requestResult(last);
  }
}

/** Every product's heads and the catalogue figures from all the items at once: an upgrade's one whole read. */
export function writeProductHeads(inventory: IDBObjectStore, meta: IDBObjectStore, items: readonly LocalRow[]): void {
  const byOrg = new Map<string, LocalRow[]>();
  for (const item of items) byOrg.set(item.orgId, [...(byOrg.get(item.orgId) ?? []), item]);
  for (const [orgId, rows] of byOrg) {
    const figures: CatalogFiguresRow = { id: catalogFiguresKey(orgId), orgId, tallies: catalogTalliesOf(rows) };
    meta.put(figures);
    const byProduct = new Map<string, LocalRow[]>();
    for (const row of rows) {
      const key = productKeyOfRow(row);
      const members = byProduct.get(key);
      if (members) members.push(row);
      else byProduct.set(key, [row]);
    }
    for (const [productKey, members] of byProduct) {
      const heads = headKeysOf(orgId, productKey, members);
      for (const member of members) {
        const own = heads.get(member.id);
        if (!own) continue;
        inventory.put(Object.assign(storedRow("inventory", member), own));
      }
    }
  }
}
