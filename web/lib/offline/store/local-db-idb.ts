// The local shop store on the page's IndexedDB. The page opens the database
// once, on its first operation, checks that all fourteen stores exist
// (rebuilding the database when one is missing) and keeps that connection for
// every transaction of its life: each open is a round trip to the browser's
// database process, and a page life makes several reads and writes at its
// start. Another tab (or the page itself) deleting or upgrading the database
// closes the connection, and the next operation opens it again, which is
// where a database deleted and created again is found; an operation whose
// transaction cannot begin because the connection was closed under it runs
// once more on a fresh one.
//
// Every write also advances the organisation's write clock (a revision counter
// kept in the meta store under a key no organisation id can take) in the same
// transaction. Snapshots carry the clock, which is what lets an import tell
// an older snapshot from a newer one.
//
// Beside this file: its row writes with their index maintenance and running
// figures (local-db-row-writes), its reads by index (local-db-walks), what an
// upgrade does to an older store (local-db-upgrade) and the record shapes and
// request plumbing they share (local-db-records).

import { OUTBOX_POLICY_TEXTS, isOutboxItemSendable, isStrandedSyncing, summarizeOutbox } from "./local-db-outbox-policy";
import {
  SHOP_SNAPSHOT_VERSION,
  emptySnapshotKv,
  isEmptySnapshot,
  parseShopSnapshot,
  planSnapshotImport,
  verifySnapshotDigest,
} from "./local-db-snapshot";
import {
  LOCAL_DB_NAME,
  LOCAL_DB_VERSION,
  LOCAL_STORE_NAMES,
  SNAPSHOT_STORES,
  type LocalRow,
  type LocalStoreName,
  type LocalWritePlan,
  type OutboxItem,
  type OutboxStatus,
  type OutboxSummary,
  type RowRead,
  type RowStoreName,
  type ShopLocalDb,
  type ShopMeta,
  type ShopSnapshot,
  type SnapshotImportOutcome,
  type SoldCounts,
  type StockTotals,
  type CatalogTally,
  type HeadWordCount,
  isJsonObject,
} from "./local-db-types";
import {
  DROPPED_INDEXES,
  EXTRA_INDEXES,
  STORES_READ_BY_NEWEST,
  billNumberKey,
  isStoredRow,
  lookupCodeKey,
  orgIndexKey,
  plainRow,
  saleTimeKey,
  storedRow,
  type StoredRow,
} from "../indexes/local-db-indexes";
import {
  compareKeys,
  dropList,
  forgetListed,
  listCopyMissing,
  listImport,
  listNotKnown,
  listWrite,
  readListedChanges,
  readRecordChanges,
  type ChangedRecord,
  type ShopChanges,
} from "./local-db-shell-changes";
import { currentPageLifeId } from "./page-life";
import { noteLocalWrite } from "./local-write-generation";
import { markPageStep } from "../../shell/page-marks";
import { listWordOf, listWordRanges, priceWord } from "../indexes/item-search-words";
import { stockSnapshotOfTallies, stockTotalsOfTallies } from "../indexes/stock-figures";
import { type AnalyticsSnapshot } from "@/lib/inventory/inventory-analytics";
import { catalogTallyOf } from "../indexes/product-heads";
import { addSoldBill, addSoldDay, isSoldDayRecord, soldBillOf, soldDayKey, soldDayOf, soldWindowPlan, type SoldDayRecord } from "../indexes/sold-days";
import {
  LOCAL_DB_IDB_TEXTS,
  ORG_INDEX,
  type WriteClockRow,
  type StoredRecord,
  writeClockKey,
  type StockFiguresRow,
  stockFiguresKey,
  type CatalogFiguresRow,
  catalogFiguresKey,
  isStockFiguresRow,
  isWriteClockRow,
  ownRow,
  rowPayload,
  requestResult,
  isClosedConnectionError,
  transactionDone,
  ROW_STORE_SET,
  recordFor,
} from "./local-db-records";
import { putInventoryRows, idsMaybeHeld, putSalesRows, deleteRows, putRows } from "./local-db-row-writes";
import { walkStockLevels, orgRecords, orgKeys, type HeadOrder, headMarkFilter, outboxIn } from "./local-db-walks";
import {
  dropOrgIndex,
  addMissingIndexes,
  ORG_INDEX_KEYS_VERSION,
  moveIndexOrgKeys,
  SOLD_DAYS_VERSION,
  countSoldDays,
  missingStores,
} from "./local-db-upgrade";

export { LOCAL_DB_IDB_TEXTS };

/** The organisation's write clock as stored: revision 0 when nothing was written yet. */
export interface WriteClock {
  revision: number;
  lastWriteAt: string | null;
}

/** Raised once by the operation that finds the database deleted under the page and created again. */
export class LocalDbRecreatedError extends Error {
  constructor() {
    super(LOCAL_DB_IDB_TEXTS.recreated);
    this.name = "LocalDbRecreatedError";
  }
}

/** What a rebuild of the database kept and what it could not read. */
export interface LocalDbRepairReport {
  missingStores: string[];
  /** Stores of the broken database whose rows could not be read and are gone from this device. */
  unreadableStores: string[];
  restoredRows: number;
}

/** Rows read out of a broken database, by store, waiting to go into the rebuilt one. */
type RescuedRows = Map<string, StoredRecord[]>;

function withoutSyncStart(item: OutboxItem): OutboxItem {
  const { syncStartedAt: _syncStartedAt, syncPageLife: _syncPageLife, sentWithoutAnswer: _unanswered, ...rest } = item;
  return rest;
}

/** Outbox states that can still be sent, and those a list of open items shows. */
const SENDABLE_STATUSES: readonly OutboxStatus[] = ["PENDING", "ERROR", "SYNCING"];
const OPEN_STATUSES: readonly OutboxStatus[] = ["PENDING", "ERROR", "SYNCING", "DEAD", "DISMISSED"];

/** The rows the first request of a paged index read takes at most, and any request. */
const PAGE_BATCH_FIRST = 64;
const PAGE_BATCH_MAX = 512;

function readKey(store: string, id: string): string {
  return `${store}\u0000${id}`;
}

function byCreatedAt(left: OutboxItem, right: OutboxItem): number {
  if (left.createdAt === right.createdAt) return 0;
  return left.createdAt < right.createdAt ? -1 : 1;
}

export interface IndexedDbShopStoreOptions {
  /** The IndexedDB to use; by default the page's, looked up on every open. */
  factory?: IDBFactory;
  name?: string;
  /** This page's life id (see page-life); by default the page's own. */
  pageLifeId?: () => string;
  /**
   * Whether a shell keeps a copy of the store, and so the list of what that
   * copy lacks must be kept with every write (see local-db-shell-changes);
   * by default it is. Without a shell nothing ever empties the list.
   */
  listsShellChanges?: boolean;
  /** Told before every write and every rebuild (see local-write-generation); by default the window's count. */
  noteWrite?: () => void;
}

export class IndexedDbShopStore implements ShopLocalDb {
  private readonly factoryOverride: IDBFactory | undefined;
  private readonly name: string;
  private readonly pageLifeId: () => string;
  private readonly listsShellChanges: boolean;
  private readonly noteWrite: () => void;
  /** Organisations whose list this store (keeping none) has dropped since it was made. */
  private readonly listsDropped = new Set<string>();
  private repairInProgress: Promise<void> | null = null;
  private rescuedRowsPending: RescuedRows | null = null;
  private readonly repairListeners = new Set<(report: LocalDbRepairReport) => void>();
  private readonly recreationListeners = new Set<() => void>();
  private openedBefore = false;
  /** The page's one connection, opening or open, shared by every transaction; null until the next open. */
  private connection: Promise<IDBDatabase> | null = null;
  /** The connection `connection` holds once it is open, so that its close can let it go. */
  private connected: IDBDatabase | null = null;
  /** The IndexedDB `connection` was opened on. */
  private connectedFactory: IDBFactory | null = null;

  constructor(options: IndexedDbShopStoreOptions = {}) {
    this.factoryOverride = options.factory;
    this.name = options.name ?? LOCAL_DB_NAME;
    this.pageLifeId = options.pageLifeId ?? currentPageLifeId;
    this.listsShellChanges = options.listsShellChanges ?? true;
    this.noteWrite = options.noteWrite ?? (() => noteLocalWrite());
  }

  /** Called after the database had to be rebuilt; the answer unsubscribes. */
  onRepaired(listener: (report: LocalDbRepairReport) => void): () => void {
    this.repairListeners.add(listener);
    return () => this.repairListeners.delete(listener);
  }

  /**
   * Called when the database this store had opened is found deleted (by the
   * page, or evicted by the engine) and created again empty. While anyone
   * listens, the operation that finds it fails with `LocalDbRecreatedError`
   * before it touches the new database, so that what it would write can wait
   * for the listener to refill the store. The answer unsubscribes.
   */
  onRecreated(listener: () => void): () => void {
    this.recreationListeners.add(listener);
    return () => this.recreationListeners.delete(listener);
  }

  async ready(): Promise<void> {
    await this.connect();
  }

  async getMeta(orgId: string): Promise<ShopMeta | null> {
    return this.read(["meta"], async (tx) => {
      const row = await requestResult(tx.objectStore("meta").get(orgId));
      return (row as ShopMeta | undefined) ?? null;
    });
  }

  async setMeta(meta: ShopMeta): Promise<void> {
    await this.write(["meta"], async (tx) => {
      tx.objectStore("meta").put({ ...meta, id: meta.orgId });
      await this.advanceWriteClocks(tx, [meta.orgId], [{ orgId: meta.orgId, store: "meta", id: meta.orgId }]);
    });
  }

  async putAll(store: RowStoreName, rows: readonly LocalRow[]): Promise<void> {
    if (rows.length === 0) return;
    await this.write([store, "meta"], async (tx) => {
      await putRows(tx, store, rows);
      await this.advanceWriteClocks(
        tx,
        rows.map((row) => row.orgId),
        rows.map((row) => ({ orgId: row.orgId, store, id: row.id })),
      );
    });
  }

  async removeRows(store: RowStoreName, orgId: string, ids: readonly string[], keep: (data: unknown) => boolean = () => false): Promise<void> {
    if (ids.length === 0) return;
    await this.write([store, "meta"], async (tx) => {
      const gone = await deleteRows(tx, store, orgId, ids, keep);
      if (gone.length === 0) return;
      // Listed as written: the shell's copy, which no longer finds them here, drops them too.
      await this.advanceWriteClocks(tx, [orgId], gone.map((id) => ({ orgId, store, id })));
    });
  }

  async getAll<TData = unknown>(store: LocalStoreName, orgId: string): Promise<TData[]> {
    return this.read([store], async (tx) => {
      const rows = await orgRecords(tx.objectStore(store), orgId);
      return rows.filter((row) => !isWriteClockRow(row)).map((row) => rowPayload(row) as TData);
    });
  }

  async readRows<TData = unknown>(store: RowStoreName, orgId: string, read: RowRead<TData>): Promise<TData[]> {
    return this.read([store], async (tx) => {
      const objectStore = tx.objectStore(store);
      const org = orgIndexKey(orgId);
      const matching = async (index: string, key: IDBValidKey): Promise<TData[]> => {
        const rows = await requestResult(objectStore.index(index).getAll(key));
        return rows.filter((row) => ownRow(row, orgId)).map((row) => rowPayload(row) as TData);
      };
      switch (read.by) {
        case "pending":
          return matching("pending", orgId);
        case "code": {
          const code = lookupCodeKey(read.code);
          return code === "" ? [] : matching("codes", [org, code]);
        }
        case "phone":
          return matching("phone", [org, read.mobile]);
        case "gstin":
          return matching("gstin", [org, read.gstin]);
        case "sale":
          return matching("sale", [org, read.saleId]);
        case "customer":
          return matching("customer", [org, read.customerId]);
        case "bill": {
          const bill = billNumberKey(read.billNumber);
          return bill === "" ? [] : matching("bill", [org, bill]);
        }
        case "billBarcode": {
          const digits = read.code.trim();
          return /^\d{12}$/.test(digits) ? matching("barcode", [org, digits.slice(2)]) : [];
        }
        case "word": {
          const index = objectStore.index("words");
          const prefix = await this.rarestPrefix(index, org, read.prefixes, read.limit);
          return prefix === null ? [] : this.readDistinct<TData>(index, orgId, [org, prefix], [org, `${prefix}\uffff`], read.limit);
        }
        case "price": {
          const key = [org, priceWord(read.paise)];
          return this.readDistinct<TData>(objectStore.index("words"), orgId, key, key, read.limit);
        }
        case "listWord": {
          const index = objectStore.index("words");
          const found = new Map<string, TData>();
          for (const [lower, upper] of listWordRanges(read.prefix)) {
            for (const data of await this.readDistinct<TData>(index, orgId, [org, lower], [org, upper], read.limit)) {
              const id = isJsonObject(data) ? String(data.id) : "";
              if (!found.has(id)) found.set(id, data);
            }
          }
          return [...found.values()];
        }
        case "product":
          return matching("product", [org, read.productKey]);
        case "products": {
          const lists = await Promise.all([...new Set(read.productKeys)].map((productKey) => matching("product", [org, productKey])));
          return lists.flat();
        }
        case "ids": {
          const rows = await Promise.all([...new Set(read.ids)].map((id) => requestResult(objectStore.get(id))));
          return rows.filter((row): row is StoredRow => isStoredRow(row) && row.orgId === orgId).map((row) => row.data as TData);
        }
        case "newest":
        case "order":
        case "heads":
          return this.readPage(objectStore, orgId, read);
      }
    });
  }

  async catalogFigures(orgId: string, scope: string): Promise<CatalogTally> {
    return this.read(["meta"], async (tx) => {
      const row = (await requestResult(tx.objectStore("meta").get(catalogFiguresKey(orgId)))) as CatalogFiguresRow | undefined;
      return catalogTallyOf(row?.tallies ?? {}, scope);
    });
  }

  /**
   * Counted from the items' words (see `listWordRanges`), which are the
   * scope's and every other branch's: the count is the most the scope can
   * have, and none means none in any scope.
   */
  async headWordsOf(orgId: string, _scope: string, prefix: string, most: number, countMax: number): Promise<HeadWordCount | null> {
    const keyRange = (globalThis as { IDBKeyRange?: typeof IDBKeyRange }).IDBKeyRange;
    if (!keyRange || prefix === "") return null;
    return this.read(["inventory"], async (tx) => {
      const index = tx.objectStore("inventory").index("words");
      const org = orgIndexKey(orgId);
      const words = new Set<string>();
      const bound = Math.max(0, Math.trunc(countMax));
      let keys = 0;
      for (const [lower, upperWord] of listWordRanges(prefix)) {
        // Word by word: each step opens the index again past the last word's
        // entries, a seek wherever the engine keeps the index in order (a
        // cursor's continue to a key may instead step over every entry).
        const upper: IDBValidKey = [org, upperWord];
        let next = keyRange.bound([org, lower], upper);
        for (;;) {
          const cursor = await requestResult(index.openKeyCursor(next));
          if (!cursor) break;
          const key = String((cursor.key as IDBValidKey[])[1]);
          words.add(listWordOf(key));
          if (words.size > most) return null;
          next = keyRange.bound([org, key], upper, true, false);
        }
        // Counted from at most one key past the bound: a word every item has costs what a rare one does.
        if (keys <= bound) keys += (await requestResult(index.getAllKeys(keyRange.bound([org, lower], upper), bound + 1 - keys))).length;
      }
      return { words: [...words].sort(), entries: Math.min(keys, bound), exact: keys <= bound };
    });
  }

  async stockSnapshot(orgId: string, branchId: string | null): Promise<AnalyticsSnapshot> {
    return this.read(["meta"], async (tx) => {
      const row = (await requestResult(tx.objectStore("meta").get(stockFiguresKey(orgId)))) as StockFiguresRow | undefined;
      return stockSnapshotOfTallies(row?.tallies ?? {}, branchId);
    });
  }

  async walkStock(orgId: string, scope: string, visit: (ids: string[], quantity: number) => boolean): Promise<void> {
    return this.read(["inventory"], (tx) => walkStockLevels(tx.objectStore("inventory").index("stock"), orgId, scope, visit));
  }

  async stockTotals(orgId: string, branchId: string | null): Promise<StockTotals> {
    return this.read(["meta"], async (tx) => {
      const row = (await requestResult(tx.objectStore("meta").get(stockFiguresKey(orgId)))) as StockFiguresRow | undefined;
      return stockTotalsOfTallies(row?.tallies ?? {}, branchId);
    });
  }

  async soldBetween(orgId: string, branchId: string | null, since: number, until: number): Promise<SoldCounts> {
    const plan = soldWindowPlan(since, until);
    const keyRange = (globalThis as { IDBKeyRange?: typeof IDBKeyRange }).IDBKeyRange;
    return this.read(["meta", "sales"], async (tx) => {
      const meta = tx.objectStore("meta");
      const days = Array.from({ length: plan.lastDay - plan.firstDay + 1 }, (_, at) => plan.firstDay + at);
      const records = (
        keyRange
          ? await requestResult(meta.getAll(keyRange.bound(soldDayKey(orgId, plan.firstDay), soldDayKey(orgId, plan.lastDay))))
          : await Promise.all(days.map((day) => requestResult(meta.get(soldDayKey(orgId, day)))))
      ).filter(isSoldDayRecord) as SoldDayRecord[];
      const counts: SoldCounts = new Map();
      const held = new Set<number>();
      for (const record of records) {
        const day = record.id[2];
        held.add(day);
        if (!(plan.skipFirstDay && day === plan.firstDay)) addSoldDay(counts, record, branchId, 1);
        for (const bill of Object.values(record.loose ?? {})) if (bill.at >= since && bill.at <= until) addSoldBill(counts, bill, branchId, 1);
      }
      // The parts of the first and last day the window cuts: their bills, by
      // time through the "newest" index ([orgId, minus the time, id]). A day
      // without a record has no bill that counts.
      const index = tx.objectStore("sales").index("newest");
      const billsBetween = async (from: number, to: number): Promise<StoredRow[]> => {
        const lower: IDBValidKey = [orgId, -to];
        const upper: IDBValidKey = [orgId, -from, []];
        if (keyRange) return (await requestResult(index.getAll(keyRange.bound(lower, upper)))) as StoredRow[];
        const found: StoredRow[] = [];
        await this.walkIndex<StoredRow>(index, lower, false, upper, (row) => {
          found.push(row);
          return true;
        });
        return found;
      };
      const stretches: Array<[from: number, to: number, sign: 1 | -1]> = [
        ...plan.add.map(([from, to]): [number, number, 1] => [from, to, 1]),
        ...plan.takeAway.map(([from, to]): [number, number, -1] => [from, to, -1]),
      ];
      for (const [from, to, sign] of stretches) {
        if (!held.has(soldDayOf(from))) continue;
        for (const row of await billsBetween(from, to)) {
          const bill = soldBillOf(row.data);
          if (bill?.indexed) addSoldBill(counts, bill, branchId, sign);
        }
      }
      return counts;
    });
  }

  /**
   * Of the word prefixes, the one with the fewest index entries. Their keys
   * (not rows) are taken in growing runs until one prefix's entries end
   * within a run: a common word costs what the rarest one has, never a count
   * of all its entries.
   */
  private async rarestPrefix(index: IDBIndex, org: number, prefixes: readonly string[], most: number): Promise<string | null> {
    const candidates = [...new Set(prefixes.filter((prefix) => prefix !== ""))];
    const keyRange = (globalThis as { IDBKeyRange?: typeof IDBKeyRange }).IDBKeyRange;
    if (candidates.length < 2 || !keyRange) return candidates[0] ?? null;
    for (let run = PAGE_BATCH_FIRST; ; run *= 4) {
      const size = Math.min(run, Math.max(1, most));
      const counts = await Promise.all(
        candidates.map(async (prefix) => (await requestResult(index.getAllKeys(keyRange.bound([org, prefix], [org, `${prefix}\uffff`]), size))).length),
      );
      const ended = candidates.map((prefix, at) => ({ prefix, count: counts[at] ?? 0 })).filter(({ count }) => count < size);
      if (ended.length > 0) return ended.reduce((best, next) => (next.count < best.count ? next : best)).prefix;
      if (size >= most) return candidates[0] ?? null;
    }
  }

  /**
   * The distinct rows of at most `limit` entries of a multi-entry index from
   * `lower` to `upper` (both held), in key order.
   */
  private async readDistinct<TData>(index: IDBIndex, orgId: string, lower: IDBValidKey, upper: IDBValidKey, limit: number): Promise<TData[]> {
    const most = Math.max(0, Math.trunc(limit));
    const rows = new Map<string, TData>();
    if (most === 0) return [];
    const keyRange = (globalThis as { IDBKeyRange?: typeof IDBKeyRange }).IDBKeyRange;
    const take = (row: StoredRow) => {
      if (!rows.has(row.id) && row.orgId === orgId) rows.set(row.id, row.data as TData);
    };
    if (keyRange) {
      for (const row of (await requestResult(index.getAll(keyRange.bound(lower, upper), most))) as StoredRow[]) take(row);
    } else {
      let seen = 0;
      await this.walkIndex<StoredRow>(index, lower, false, upper, (row) => {
        take(row);
        seen += 1;
        return seen < most;
      });
    }
    return [...rows.values()];
  }

  async hasMoreRows(store: RowStoreName, orgId: string, count: number): Promise<boolean> {
    const wanted = Math.max(0, Math.trunc(count)) + 1;
    return this.read([store], async (tx) => {
      const keys = await orgKeys(tx.objectStore(store), orgId, wanted);
      return keys.length >= wanted;
    });
  }

  async idsMaybeStored(store: RowStoreName, _orgId: string, ids: readonly string[]): Promise<string[]> {
    const keyRange = (globalThis as { IDBKeyRange?: typeof IDBKeyRange }).IDBKeyRange;
    if (!keyRange || ids.length === 0) return [...new Set(ids)].sort(compareKeys);
    return this.read([store], (tx) => idsMaybeHeld(tx.objectStore(store), ids));
  }

  /**
   * Up to `limit` rows that `accept` takes, walking the index from after the
   * row `after`: the rows read are the page and the ones skipped on the way,
   * never the rest of the store.
   */
  private async readPage<TData>(
    objectStore: IDBObjectStore,
    orgId: string,
    read: Extract<RowRead<TData>, { by: "newest" | "order" | "heads" }>,
  ): Promise<TData[]> {
    const scope = read.scope ?? "";
    const org = orgIndexKey(orgId);
    const keyOf = (row: StoredRow): IDBValidKey | null => {
      if (read.by === "newest") return [orgId, row.ixTime ?? saleTimeKey(isJsonObject(row.data) ? row.data.createdAt : null), row.id];
      if (read.by === "order") return [orgId, row.id];
      return row.ixHead?.find((key) => key[0] === org && key[1] === scope) ?? null;
    };
    const inScope = read.by === "heads" ? [org, scope] : [orgId];
    let lower: IDBValidKey = inScope;
    let lowerOpen = false;
    if (read.after) {
      const after = (await requestResult(objectStore.get(read.after))) as StoredRow | undefined;
      const afterKey = after && after.orgId === orgId ? keyOf(after) : null;
      if (afterKey === null) return [];
      lower = afterKey;
      lowerOpen = true;
    }
    const found: TData[] = [];
    const limit = Math.max(0, Math.trunc(read.limit));
    if (limit === 0) return found;
    const index = objectStore.index(read.by === "newest" ? "newest" : read.by === "heads" ? "heads" : "ordered");
    const takes = read.by === "heads" ? headMarkFilter(org, scope, read.marks ?? null) : () => true;
    const walked = read.by === "heads" ? read.walked : undefined;
    // A sale whose data is not a bill is in "newest" only so that its organisation finds it (see storedRow).
    const isRecord = read.by === "newest" ? (row: StoredRow) => isJsonObject(row.data) : () => true;
    const take = (row: StoredRow): boolean => {
      const data = row.data as TData;
      if (isRecord(row) && row.orgId === orgId && takes(row) && (!read.accept || read.accept(data))) found.push(data);
      return found.length < limit;
    };
    const visit = (row: StoredRow): boolean => {
      if (read.stop?.(row.data as TData) || walked?.(row.id)) return false;
      return take(row);
    };
    const upper: IDBValidKey = [...inScope, []];
    const keyRange = (globalThis as { IDBKeyRange?: typeof IDBKeyRange }).IDBKeyRange;
    // Each next batch is what the page still lacks at the share of rows taken so far.
    const nextBatch = (visited: number, previous: number): number =>
      found.length === 0 ? previous * 4 : Math.ceil(((limit - found.length) * visited) / found.length) + 1;
    // A row the walk took from the index has its key there.
    const walkedKey = (row: StoredRow): IDBValidKey => keyOf(row) ?? upper;
    const after = lowerOpen && Array.isArray(lower) ? (lower.slice(2) as HeadOrder) : null;
    if (read.by === "heads" && read.marks && keyRange) {
      const runs = objectStore.index("headMarks");
      await this.walkHeadMarks(runs, keyRange, { org, scope, marks: read.marks, after }, Math.min(limit, PAGE_BATCH_FIRST), nextBatch, visit);
    } else if (keyRange) await this.walkInBatches(index, keyRange, { lower, lowerOpen, upper }, walkedKey, Math.min(limit, PAGE_BATCH_FIRST), nextBatch, visit);
    else await this.walkIndex(index, lower, lowerOpen, upper, visit);
    return found;
  }

  /**
   * The heads of the products that have one of the head marks, in the list's
   * order from after `after`: one run of the head marks index per mark, each
   * taken in batches as `walkInBatches` takes one, merged by their order. A
   * head found in two runs (its product has both marks) is visited once.
   */
  private async walkHeadMarks(
    index: IDBIndex,
    keyRange: typeof IDBKeyRange,
    of: { org: number; scope: string; marks: readonly string[]; after: HeadOrder | null },
    firstBatch: number,
    nextBatch: (visited: number, previous: number) => number,
    visit: (row: StoredRow) => boolean,
  ): Promise<void> {
    const { org, scope, after } = of;
    const factory = this.factory();
    const orderIn = (row: StoredRow, word: string): HeadOrder =>
      (row.ixHeadMarks?.find((key) => key[0] === org && key[1] === scope && key[2] === word)?.slice(3) ?? [Number.POSITIVE_INFINITY, "", ""]) as HeadOrder;
    const runs = [...new Set(of.marks)].map((word) => ({
      word,
      lower: (after ? [org, scope, word, ...after] : [org, scope, word]) as IDBValidKey,
      lowerOpen: after !== null,
      rows: [] as StoredRow[],
      at: 0,
      ended: false,
      batch: Math.max(1, firstBatch),
    }));
    let visited = 0;
    let lastId: string | null = null;
    for (;;) {
      for (const run of runs) {
        if (run.ended || run.at < run.rows.length) continue;
        const upper: IDBValidKey = [org, scope, run.word, []];
        run.rows = (await requestResult(index.getAll(keyRange.bound(run.lower, upper, run.lowerOpen, false), run.batch))) as StoredRow[];
        run.at = 0;
        run.ended = run.rows.length < run.batch;
        const last = run.rows[run.rows.length - 1];
        if (last) {
          run.lower = [org, scope, run.word, ...orderIn(last, run.word)];
          run.lowerOpen = true;
        }
        run.batch = Math.min(PAGE_BATCH_MAX, Math.max(1, nextBatch(visited, run.batch)));
      }
      let next: (typeof runs)[number] | null = null;
      for (const run of runs) {
        const head = run.rows[run.at];
        const best = next?.rows[next.at];
        if (head && (!next || !best || factory.cmp(orderIn(head, run.word), orderIn(best, next.word)) < 0)) next = run;
      }
      const row = next?.rows[next.at];
      if (!next || !row) return;
      next.at += 1;
      if (row.id === lastId) continue;
      lastId = row.id;
      visited += 1;
      if (!visit(row)) return;
    }
  }

  /**
   * `walkIndex` a batch of records per request (a cursor step is one round
   * trip to the browser's database process), each batch sized by `nextBatch`
   * from the rows visited so far and the last batch, within 1..PAGE_BATCH_MAX.
   */
  private async walkInBatches(
    index: IDBIndex,
    keyRange: typeof IDBKeyRange,
    bounds: { lower: IDBValidKey; lowerOpen: boolean; upper: IDBValidKey },
    keyOf: (row: StoredRow) => IDBValidKey,
    firstBatch: number,
    nextBatch: (visited: number, previous: number) => number,
    visit: (row: StoredRow) => boolean,
  ): Promise<void> {
    let { lower, lowerOpen } = bounds;
    let batch = Math.max(1, firstBatch);
    let visited = 0;
    for (;;) {
      const rows = (await requestResult(index.getAll(keyRange.bound(lower, bounds.upper, lowerOpen, false), batch))) as StoredRow[];
      for (const row of rows) {
        visited += 1;
        if (!visit(row)) return;
      }
      const last = rows[rows.length - 1];
      if (!last || rows.length < batch) return;
      lower = keyOf(last);
      lowerOpen = true;
      batch = Math.min(PAGE_BATCH_MAX, Math.max(1, nextBatch(visited, batch)));
    }
  }

  /**
   * Visits the index's records from `lower` (left out when open) up to
   * `upper`, in key order, while `visit` asks for more. Bounds are compared
   * with the factory's own key order, so no key range object is needed.
   */
  private walkIndex<TRecord>(
    index: IDBIndex,
    lower: IDBValidKey,
    lowerOpen: boolean,
    upper: IDBValidKey,
    visit: (record: TRecord) => boolean,
  ): Promise<void> {
    const factory = this.factory();
    return new Promise((resolve, reject) => {
      const request = index.openCursor();
      let positioned = false;
      request.onsuccess = () => {
        const cursor = request.result;
        if (!cursor) {
          resolve();
          return;
        }
        const fromLower = factory.cmp(cursor.key, lower);
        if (!positioned) {
          positioned = true;
          if (fromLower < 0) {
            cursor.continue(lower);
            return;
          }
        }
        if (fromLower < 0 || (lowerOpen && fromLower === 0)) {
          cursor.continue();
          return;
        }
        if (factory.cmp(cursor.key, upper) > 0 || !visit(cursor.value as TRecord)) {
          resolve();
          return;
        }
        cursor.continue();
      };
      request.onerror = () => reject(request.error ?? new Error(LOCAL_DB_IDB_TEXTS.requestFailed));
    });
  }

  async getById<TData = unknown>(store: LocalStoreName, id: string): Promise<TData | null> {
    return this.read([store], async (tx) => {
      const row: unknown = await requestResult(tx.objectStore(store).get(id));
      return row === undefined ? null : (rowPayload(row) as TData);
    });
  }

  async putOne(store: RowStoreName, row: LocalRow): Promise<void> {
    await this.write([store, "meta"], async (tx) => {
      await putRows(tx, store, [row]);
      await this.advanceWriteClocks(tx, [row.orgId], [{ orgId: row.orgId, store, id: row.id }]);
    });
  }

  async enqueue(item: OutboxItem): Promise<void> {
    await this.write(["outbox", "meta"], async (tx) => {
      tx.objectStore("outbox").put(item);
      await this.advanceWriteClocks(tx, [item.orgId], [{ orgId: item.orgId, store: "outbox", id: item.id }]);
    });
  }

  async pendingOutbox(orgId: string): Promise<OutboxItem[]> {
    const now = Date.now();
    const pageLifeId = this.pageLifeId();
    const items = await this.outboxOf(orgId, SENDABLE_STATUSES);
    return items.filter((item) => isOutboxItemSendable(item, pageLifeId, now)).sort(byCreatedAt);
  }

  async listOutbox(orgId: string): Promise<OutboxItem[]> {
    const items = await this.outboxOf(orgId, OPEN_STATUSES);
    return items.sort((left, right) => byCreatedAt(right, left));
  }

  async outboxSummary(orgId: string): Promise<OutboxSummary> {
    return summarizeOutbox(await this.listOutbox(orgId), Date.now(), this.pageLifeId());
  }

  async recoverStuckSyncing(orgId: string): Promise<number> {
    const now = Date.now();
    const pageLifeId = this.pageLifeId();
    return this.write(["outbox", "meta"], async (tx) => {
      const outbox = tx.objectStore("outbox");
      const items = (await requestResult(outbox.index("status").getAll([orgId, "SYNCING"]))) as OutboxItem[];
      const stuck = items.filter((item) => isStrandedSyncing(item, pageLifeId, now));
      for (const item of stuck) {
        outbox.put({
          ...withoutSyncStart(item),
          status: "PENDING",
          lastError: OUTBOX_POLICY_TEXTS.recoveredFromStuckSync,
        });
      }
      if (stuck.length > 0) {
        await this.advanceWriteClocks(
          tx,
          [orgId],
          stuck.map((item) => ({ orgId, store: "outbox" as const, id: item.id })),
        );
      }
      return stuck.length;
    });
  }

  async resetOutboxForRetry(id: string): Promise<void> {
    await this.updateOutboxItem(id, (item) => ({
      ...withoutSyncStart(item),
      status: "PENDING",
      lastError: null,
      attempts: 0,
    }));
  }

  async dismissOutbox(id: string): Promise<void> {
    await this.markOutbox(id, "DISMISSED", OUTBOX_POLICY_TEXTS.dismissedOnThisDevice);
  }

  /**
   * Taking an item into a push (SYNCING) records when that push began and in
   * which page life; any other status forgets both. An item put back after a
   * push that got no answer says so until its next change.
   */
  async markOutbox(
    id: string,
    status: OutboxStatus,
    lastError?: string | null,
    attempts?: number,
    sentWithoutAnswer = false,
  ): Promise<void> {
    const syncStart =
      status === "SYNCING" ? { syncStartedAt: new Date().toISOString(), syncPageLife: this.pageLifeId() } : null;
    await this.updateOutboxItem(id, (item) => ({
      ...withoutSyncStart(item),
      ...(syncStart ?? {}),
      ...(sentWithoutAnswer ? { sentWithoutAnswer: true } : {}),
      status,
      lastError: lastError ?? null,
      attempts: typeof attempts === "number" ? attempts : typeof item.attempts === "number" ? item.attempts : 0,
    }));
  }

  async pendingCount(orgId: string): Promise<number> {
    return (await this.pendingOutbox(orgId)).length;
  }

  async commitWrite<TResult>(orgId: string, plan: LocalWritePlan<TResult>): Promise<TResult> {
    const stores = new Set<LocalStoreName>(["meta", ...plan.writes, ...plan.reads.map((read) => read.store)]);
    if (plan.readsFromOutbox) stores.add("outbox");
    return this.write([...stores], async (tx) => {
      const found = new Map<string, unknown>();
      const readAll = (reads: ReadonlyArray<{ store: LocalStoreName; id: string }>) =>
        Promise.all(
          reads.map(async (read) => {
            const row: unknown = await requestResult(tx.objectStore(read.store).get(read.id));
            found.set(readKey(read.store, read.id), row === undefined ? null : rowPayload(row));
          }),
        );
      const readsFromOutbox = plan.readsFromOutbox;
      if (readsFromOutbox) {
        const [, open] = await Promise.all([readAll(plan.reads), outboxIn(tx, orgId, OPEN_STATUSES)]);
        await readAll(readsFromOutbox(open));
      } else {
        await readAll(plan.reads);
      }
      const outcome = plan.decide({
        get: <TData>(store: LocalStoreName, id: string) => (found.get(readKey(store, id)) ?? null) as TData | null,
      });
      const changed: ChangedRecord[] = [];
      if (outcome.meta) {
        tx.objectStore("meta").put({ ...outcome.meta, id: orgId, orgId });
        changed.push({ orgId, store: "meta", id: orgId });
      }
      const items: LocalRow[] = [];
      const sales: LocalRow[] = [];
      for (const { store, row } of outcome.rows ?? []) {
        if (store === "inventory") items.push(row);
        else if (store === "sales") sales.push(row);
        else tx.objectStore(store).put(storedRow(store, row));
        changed.push({ orgId: row.orgId, store, id: row.id });
      }
      await putInventoryRows(tx, items);
      await putSalesRows(tx, sales);
      for (const item of outcome.outbox ?? []) {
        tx.objectStore("outbox").put(item);
        changed.push({ orgId: item.orgId, store: "outbox", id: item.id });
      }
      if (changed.length > 0) await this.advanceWriteClocks(tx, [orgId], changed);
      return outcome.result;
    });
  }

  async writeClock(orgId: string): Promise<WriteClock> {
    return this.read(["meta"], async (tx) => this.readWriteClock(tx, orgId));
  }

  /**
   * The organisation's snapshot. Read in one transaction, so the meta row
   * (with its bill counters), the rows and the write clock describe the same
   * moment even while writes go on.
   */
  async exportShopSnapshot(orgId: string): Promise<ShopSnapshot> {
    return this.read(["meta", "outbox", ...SNAPSHOT_STORES], async (tx) => {
      const metaStore = tx.objectStore("meta");
      const [meta, clock, outbox, ...rowsByStore] = await Promise.all([
        requestResult(metaStore.get(orgId)),
        this.readWriteClock(tx, orgId),
        requestResult(tx.objectStore("outbox").index(ORG_INDEX).getAll(orgId)),
        ...SNAPSHOT_STORES.map((store) => orgRecords(tx.objectStore(store), orgId)),
      ]);
      const kv = emptySnapshotKv();
      SNAPSHOT_STORES.forEach((store, index) => {
        kv[store] = (rowsByStore[index] as StoredRow[]).map(plainRow);
      });
      return {
        version: SHOP_SNAPSHOT_VERSION,
        orgId,
        exportedAt: new Date().toISOString(),
        revision: clock.revision,
        lastWriteAt: clock.lastWriteAt,
        meta: (meta as ShopMeta | undefined) ?? null,
        outbox: outbox as OutboxItem[],
        kv,
      };
    });
  }

  /**
   * Imports a snapshot (JSON text or object) in one transaction. Import adds
   * and replaces, never deletes. A snapshot older than the store only fills
   * in what the store lacks (see `planSnapshotImport`).
   */
  async importShopSnapshot(input: unknown): Promise<SnapshotImportOutcome> {
    const parsed = parseShopSnapshot(input);
    if (parsed === null) return { kind: "ignored" };
    const snapshot = verifySnapshotDigest(parsed);
    const snapshotRevision = snapshot.revision ?? 0;
    return this.write(["meta", "outbox", ...SNAPSHOT_STORES], async (tx) => {
      const local = await this.readWriteClock(tx, snapshot.orgId);
      const plan = planSnapshotImport(local.revision, snapshotRevision);
      await listImport(tx, snapshot.orgId, plan, snapshotRevision);
      if (plan.mode === "replace") {
        await this.replaceFromSnapshot(tx, snapshot);
        if (snapshotRevision > local.revision) {
          const clock: WriteClockRow = {
            id: writeClockKey(snapshot.orgId),
            orgId: snapshot.orgId,
            revision: snapshotRevision,
            lastWriteAt: snapshot.lastWriteAt ?? null,
          };
          tx.objectStore("meta").put(clock);
        }
        return { kind: "replaced", orgId: snapshot.orgId };
      }
      await this.fillFromSnapshot(tx, snapshot);
      return { kind: "filled", orgId: snapshot.orgId, localAhead: plan.localAhead };
    });
  }

  private async replaceFromSnapshot(tx: IDBTransaction, snapshot: ShopSnapshot): Promise<void> {
    if (snapshot.meta) tx.objectStore("meta").put({ ...snapshot.meta, id: snapshot.meta.orgId });
    const outbox = tx.objectStore("outbox");
    for (const item of snapshot.outbox) outbox.put(item);
    for (const store of SNAPSHOT_STORES) await putRows(tx, store, snapshot.kv[store]);
  }

  private async fillFromSnapshot(tx: IDBTransaction, snapshot: ShopSnapshot): Promise<void> {
    const metaStore = tx.objectStore("meta");
    if (snapshot.meta) {
      const localMeta = await requestResult(metaStore.getKey(snapshot.meta.orgId));
      if (localMeta === undefined) metaStore.put({ ...snapshot.meta, id: snapshot.meta.orgId });
    }
    await this.putMissing(tx.objectStore("outbox"), snapshot.outbox, (item) => item);
    for (const store of SNAPSHOT_STORES) {
      const missing = await this.missingRows(tx.objectStore(store), snapshot.kv[store]);
      await putRows(tx, store, missing);
    }
  }

  private async putMissing<TRecord extends { id: string; orgId: string }>(
    objectStore: IDBObjectStore,
    records: readonly TRecord[],
    toStored: (record: TRecord) => unknown,
  ): Promise<void> {
    for (const record of await this.missingRows(objectStore, records)) objectStore.put(toStored(record));
  }

  /** The records whose id the store does not hold for their organisation. */
  private async missingRows<TRecord extends { id: string; orgId: string }>(
    objectStore: IDBObjectStore,
    records: readonly TRecord[],
  ): Promise<TRecord[]> {
    const keysByOrg = new Map<string, Set<IDBValidKey>>();
    const missing: TRecord[] = [];
    for (const record of records) {
      let keys = keysByOrg.get(record.orgId);
      if (!keys) {
        keys = new Set(await orgKeys(objectStore, record.orgId));
        keysByOrg.set(record.orgId, keys);
      }
      if (!keys.has(record.id)) missing.push(record);
    }
    return missing;
  }

  /** The organisation's outbox items in the given states, in a transaction of their own. */
  private async outboxOf(orgId: string, statuses: readonly OutboxStatus[]): Promise<OutboxItem[]> {
    return this.read(["outbox"], async (tx) => outboxIn(tx, orgId, statuses));
  }

  private async updateOutboxItem(id: string, change: (item: OutboxItem) => OutboxItem): Promise<void> {
    await this.write(["outbox", "meta"], async (tx) => {
      const outbox = tx.objectStore("outbox");
      const item = (await requestResult(outbox.get(id))) as OutboxItem | undefined;
      if (!item) return;
      outbox.put(change(item));
      await this.advanceWriteClocks(tx, [item.orgId], [{ orgId: item.orgId, store: "outbox", id: item.id }]);
    });
  }

  private async readWriteClock(tx: IDBTransaction, orgId: string): Promise<WriteClock> {
    const row = (await requestResult(tx.objectStore("meta").get(writeClockKey(orgId)))) as WriteClockRow | undefined;
    return { revision: row?.revision ?? 0, lastWriteAt: row?.lastWriteAt ?? null };
  }

  private async advanceWriteClocks(
    tx: IDBTransaction,
    orgIds: Iterable<string>,
    changed: readonly ChangedRecord[] = [],
  ): Promise<void> {
    const lastWriteAt = new Date().toISOString();
    for (const orgId of new Set(orgIds)) {
      if (typeof orgId !== "string") continue;
      const current = await this.readWriteClock(tx, orgId);
      const next: WriteClockRow = { id: writeClockKey(orgId), orgId, revision: current.revision + 1, lastWriteAt };
      tx.objectStore("meta").put(next);
      if (this.listsShellChanges) {
        await listWrite(tx, orgId, current.revision, next.revision, changed);
      } else if (!this.listsDropped.has(orgId)) {
        await dropList(tx, orgId, this.keyOrder);
        this.listsDropped.add(orgId);
      }
    }
  }

  /** IndexedDB's key order, for walks that have no key range. */
  private readonly keyOrder = compareKeys;

  /**
   * What the shell's copy of the organisation lacks (see `ShopChanges`), read
   * in one transaction: the records on the list, not the stores.
   */
  async exportShopChanges(orgId: string): Promise<ShopChanges> {
    const listed = await this.read(["meta", "outbox", ...SNAPSHOT_STORES], async (tx) => {
      const clock = await this.readWriteClock(tx, orgId);
      return { clock, changes: await readListedChanges(tx, orgId, clock, this.keyOrder) };
    });
    if (listed.changes !== null) {
      const changes = isEmptySnapshot(listed.changes) ? null : listed.changes;
      return { changes, revision: listed.clock.revision, whole: false };
    }
    // Not known what the shell lacks: the whole organisation, once.
    const whole = await this.exportShopSnapshot(orgId);
    return { changes: isEmptySnapshot(whole) ? null : whole, revision: whole.revision ?? 0, whole: true };
  }

  /**
   * The named records as a change set of their own (see `readRecordChanges`),
   * with the write revision they were read at and those the store lacks, read
   * in one transaction.
   */
  async exportRecords(
    orgId: string,
    records: ReadonlyArray<{ store: LocalStoreName; id: string }>,
  ): Promise<{ changes: ShopSnapshot; revision: number; missing: Array<{ store: string; id: string }> }> {
    return this.read(["meta", "outbox", ...SNAPSHOT_STORES], async (tx) => {
      const [clock, read] = await Promise.all([this.readWriteClock(tx, orgId), readRecordChanges(tx, orgId, records)]);
      return { ...read, revision: clock.revision };
    });
  }

  /** The shell answered that it holds no copy of the organisation. */
  async noteShellCopyMissing(orgId: string): Promise<void> {
    await this.write(["meta"], (tx) => listCopyMissing(tx, orgId));
  }

  /** The shell's copy now holds every write up to `revision` (not a write of the shop: the clock stays). */
  async forgetShopChanges(orgId: string, revision: number): Promise<void> {
    await this.write(["meta"], (tx) => forgetListed(tx, orgId, revision, this.keyOrder));
  }

  private read<T>(stores: readonly LocalStoreName[], work: (tx: IDBTransaction) => Promise<T>): Promise<T> {
    return this.transact(stores, "readonly", work);
  }

  private write<T>(stores: readonly LocalStoreName[], work: (tx: IDBTransaction) => Promise<T>): Promise<T> {
    this.noteWrite();
    return this.transact(stores, "readwrite", work);
  }

  private async transact<T>(
    stores: readonly LocalStoreName[],
    mode: IDBTransactionMode,
    work: (tx: IDBTransaction) => Promise<T>,
  ): Promise<T> {
    const tx = await this.beginTransaction([...new Set(stores)], mode);
    const done = transactionDone(tx);
    let result: T;
    try {
      result = await work(tx);
    } catch (error) {
      try {
        tx.abort();
      } catch {
        // Already finished or aborted by the failed request itself.
      }
      await done.catch(() => undefined);
      throw error;
    }
    await done;
    return result;
  }

  /**
   * A transaction on the page's connection. A connection closed under the
   * page without a word (the engine may close one it no longer serves) lets
   * no transaction begin, and nothing has run yet: the connection is let go
   * and the transaction begun once more on a fresh one.
   */
  private async beginTransaction(stores: LocalStoreName[], mode: IDBTransactionMode): Promise<IDBTransaction> {
    const db = await this.connect();
    try {
      return db.transaction(stores, mode);
    } catch (error) {
      if (!isClosedConnectionError(error)) throw error;
      this.letGo(db);
    }
    return (await this.connect()).transaction(stores, mode);
  }

  /**
   * The page's connection, opened by the first caller while the others wait
   * for the same open. A page whose IndexedDB was replaced (the default is
   * looked up on every call) gets a connection to the one it has now.
   */
  private connect(): Promise<IDBDatabase> {
    const factory = this.factory();
    if (this.connection && this.connectedFactory === factory) return this.connection;
    if (this.connected) {
      this.connected.close();
      this.connected = null;
    }
    this.connectedFactory = factory;
    const opening = this.open(factory).then(
      (db) => {
        if (this.connection === opening) this.connected = db;
        return db;
      },
      (error: unknown) => {
        if (this.connection === opening) this.connection = null;
        throw error;
      },
    );
    this.connection = opening;
    return opening;
  }

  /** Forgets a connection that closed, so the next operation opens the database again. */
  private letGo(db: IDBDatabase): void {
    if (this.connected !== db) return;
    this.connected = null;
    this.connection = null;
  }

  private factory(): IDBFactory {
    const factory = this.factoryOverride ?? (globalThis as { indexedDB?: IDBFactory }).indexedDB;
    if (!factory) throw new Error(LOCAL_DB_IDB_TEXTS.noIndexedDb);
    return factory;
  }

  /** Opens the database with all fourteen stores, rebuilding it when one is missing. */
  private async open(factory: IDBFactory): Promise<IDBDatabase> {
    if (this.repairInProgress) await this.repairInProgress.catch(() => undefined);
    let created = false;
    const db = await this.openConnection(factory, () => {
      created = true;
    });
    // A database created anew holds no list to drop yet, but may get one left by nobody else.
    if (created) {
      this.listsDropped.clear();
      this.noteWrite();
    }
    if (created && this.openedBefore && this.recreationListeners.size > 0) {
      db.close();
      for (const listener of this.recreationListeners) listener();
      throw new LocalDbRecreatedError();
    }
    this.openedBefore = true;
    const missing = missingStores(db);
    if (missing.length === 0) {
      if (this.rescuedRowsPending) {
        try {
          await this.restoreRescuedRows(db, this.rescuedRowsPending);
          this.rescuedRowsPending = null;
        } catch (error) {
          db.close();
          throw error;
        }
      }
      return db;
    }
    if (this.repairInProgress) {
      db.close();
      await this.repairInProgress.catch(() => undefined);
    } else {
      const repair = this.repair(factory, db, missing);
      this.repairInProgress = repair.finally(() => {
        this.repairInProgress = null;
      });
      await this.repairInProgress;
    }
    const reopened = await this.openConnection(factory);
    const stillMissing = missingStores(reopened);
    if (stillMissing.length > 0) {
      reopened.close();
      throw new Error(LOCAL_DB_IDB_TEXTS.couldNotInitialize(stillMissing));
    }
    return reopened;
  }

  /**
   * Rebuilds a database that lacks stores. Deleting it would also throw away
   * unsynced work in the stores that are still there (outbox items, offline
   * bills), so every readable row is read out first and written into the new
   * database; if that write fails the rows stay in memory for the next open.
   */
  private async repair(factory: IDBFactory, broken: IDBDatabase, missing: string[]): Promise<void> {
    this.noteWrite();
    const { rescued, unreadableStores } = await this.rescueRows(broken);
    broken.close();
    await this.deleteDatabase(factory);
    const fresh = await this.openConnection(factory);
    let restoredRows = 0;
    try {
      const stillMissing = missingStores(fresh);
      if (stillMissing.length > 0) {
        this.keepRescuedRows(rescued);
        throw new Error(LOCAL_DB_IDB_TEXTS.couldNotInitialize(stillMissing));
      }
      try {
        restoredRows = await this.restoreRescuedRows(fresh, rescued);
      } catch (error) {
        this.keepRescuedRows(rescued);
        throw error;
      }
    } finally {
      fresh.close();
    }
    const report: LocalDbRepairReport = { missingStores: missing, unreadableStores, restoredRows };
    for (const listener of this.repairListeners) listener(report);
  }

  private keepRescuedRows(rescued: RescuedRows): void {
    const pending = this.rescuedRowsPending ?? new Map<string, StoredRecord[]>();
    for (const [store, rows] of rescued) pending.set(store, [...(pending.get(store) ?? []), ...rows]);
    this.rescuedRowsPending = pending;
  }

  private async rescueRows(db: IDBDatabase): Promise<{ rescued: RescuedRows; unreadableStores: string[] }> {
    const rescued: RescuedRows = new Map();
    const unreadableStores: string[] = [];
    for (const store of LOCAL_STORE_NAMES) {
      if (!db.objectStoreNames.contains(store)) continue;
      try {
        const tx = db.transaction(store, "readonly");
        const done = transactionDone(tx);
        const rows = (await requestResult(tx.objectStore(store).getAll())) as StoredRecord[];
        await done;
        if (rows.length > 0) rescued.set(store, rows);
      } catch {
        unreadableStores.push(store);
      }
    }
    return { rescued, unreadableStores };
  }

  private async restoreRescuedRows(db: IDBDatabase, rescued: RescuedRows): Promise<number> {
    const stores = [...rescued.keys()];
    if (stores.length === 0) return 0;
    // Inventory rows move the stock figures, and sales the day records of
    // what sold, as any write does; the rescued figures and records
    // themselves are not put back, as they may describe rows that were lost.
    this.noteWrite();
    const tx = db.transaction([...new Set([...stores, "meta"])], "readwrite");
    const done = transactionDone(tx);
    let count = 0;
    const orgIds = new Set<string>();
    try {
      for (const [store, rows] of rescued) {
        const objectStore = tx.objectStore(store);
        const items: LocalRow[] = [];
        const sales: LocalRow[] = [];
        for (const row of rows) {
          count += 1;
          if (typeof row.orgId === "string") orgIds.add(row.orgId);
          if (store === "meta" && (isStockFiguresRow(row) || isSoldDayRecord(row))) continue;
          if (store === "inventory" && isStoredRow(row)) items.push(plainRow(row));
          else if (store === "sales" && isStoredRow(row)) sales.push(plainRow(row));
          else objectStore.put(recordFor(store, row));
        }
        await putInventoryRows(tx, items);
        await putSalesRows(tx, sales);
      }
    } catch (error) {
      try {
        tx.abort();
      } catch {
        // Already finished.
      }
      await done.catch(() => undefined);
      throw error;
    }
    // Which of the rescued rows the shell lacks is not known (the list may
    // have been in what was lost): each organisation goes to the shell whole
    // once.
    listNotKnown(tx, orgIds);
    await done;
    return count;
  }

  private openConnection(factory: IDBFactory, onCreated?: () => void): Promise<IDBDatabase> {
    return new Promise((resolve, reject) => {
      markPageStep("store-asked");
      const request = factory.open(this.name, LOCAL_DB_VERSION);
      request.onupgradeneeded = (event) => {
        this.noteWrite();
        if (event.oldVersion === 0) onCreated?.();
        const db = request.result;
        const upgrade = request.transaction;
        for (const store of LOCAL_STORE_NAMES) {
          const byNewest = STORES_READ_BY_NEWEST.has(store);
          if (!db.objectStoreNames.contains(store)) {
            const created = db.createObjectStore(store, { keyPath: "id" });
            if (!byNewest) created.createIndex(ORG_INDEX, ORG_INDEX, { unique: false });
            for (const index of EXTRA_INDEXES[store]) {
              created.createIndex(index.name, index.keyPath, { unique: false, multiEntry: index.multiEntry ?? false });
            }
          } else if (upgrade) {
            const existing = upgrade.objectStore(store);
            for (const dropped of DROPPED_INDEXES[store] ?? []) if (existing.indexNames.contains(dropped)) existing.deleteIndex(dropped);
            if (!byNewest && !existing.indexNames.contains(ORG_INDEX)) existing.createIndex(ORG_INDEX, ORG_INDEX, { unique: false });
            // A store without "newest" gets it first, its rows written again with their keys.
            const rewritten = addMissingIndexes(existing, store);
            if (!rewritten && event.oldVersion < ORG_INDEX_KEYS_VERSION && ROW_STORE_SET.has(store)) moveIndexOrgKeys(existing);
            if (byNewest && existing.indexNames.contains(ORG_INDEX)) dropOrgIndex(existing);
          }
        }
        if (upgrade && event.oldVersion > 0 && event.oldVersion < SOLD_DAYS_VERSION) countSoldDays(upgrade);
      };
      request.onsuccess = () => {
        const db = request.result;
        // Another tab (or our own repair) deleting or upgrading the database
        // must not wait on this page's connection: it closes once its
        // transactions are done, and the next operation opens the database
        // again (and so finds it created again, or of a newer version).
        db.onversionchange = () => {
          db.close();
          this.letGo(db);
        };
        // Closed by the engine (the database deleted under the page, or the
        // storage process gone): the next operation opens it again.
        db.onclose = () => this.letGo(db);
        markPageStep("store-opened");
        resolve(db);
      };
      request.onerror = () => reject(request.error ?? new Error(LOCAL_DB_IDB_TEXTS.requestFailed));
    });
  }

  private deleteDatabase(factory: IDBFactory): Promise<void> {
    return new Promise((resolve, reject) => {
      const request = factory.deleteDatabase(this.name);
      request.onsuccess = () => resolve();
      // The delete goes ahead once the other connections close; the next open
      // queues behind it.
      request.onblocked = () => resolve();
      request.onerror = () => reject(request.error ?? new Error(LOCAL_DB_IDB_TEXTS.requestFailed));
    });
  }
}
