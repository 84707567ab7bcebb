// Record shapes of the device's local shop store, shared by the store itself,
// the outbox and sync engine, the local API, offline writes and the invoice
// pages. The store keeps every organisation on the device in the same object
// stores, told apart by each row's orgId.

import type { LineGoods } from "@/lib/billing/cart";
import type { AnalyticsSnapshot } from "@/lib/inventory/inventory-analytics";
import { OUTBOX_KINDS } from "../../contract/server-contract";

/** A JSON object whose fields the store carries without looking into them. */
export type JsonObject = { [field: string]: unknown };

export function isJsonObject(value: unknown): value is JsonObject {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export const LOCAL_DB_NAME = "tovani-local-shop";
// 4 added the read indexes of local-db-indexes (pending rows, sales by date
// and customer, items by code, customers by phone, returns by bill, outbox
// by status).
// 5 added the inventory's search words and the running stock figures kept
// beside the write clock.
// 6 added the stock list's product heads and its running catalogue figures.
// 7 added the heads by their product's words and quick filters.
// 8 added sales by the digits of their number a bill barcode carries.
// 9 dropped the sales' organisation index: every sale is in "newest", whose
// keys begin with the organisation, so one entry per bill is enough.
// 10 added items with stock by their quantity, and the stock insights' counts
// to the running stock figures.
// 11 added what each item sold per day (see sold-days), counted once from the
// stored bills.
// 12 dropped the heads by their product's words: a search reads the items' words.
// 13 began every derived index key with a 53-bit number of the organisation
// (see org-index-key) instead of its id, the keys of every row moved in place.
export const LOCAL_DB_VERSION = 13;

/** The row stores carried by a `ShopSnapshot`, in its kv object. */
export const SNAPSHOT_STORES = [
  "sales",
  "returns",
  "inventory",
  "customers",
  "credits",
  "creditEntries",
  "purchases",
  "expenses",
  "staff",
  "attendance",
] as const;

/** Stores whose rows are `LocalRow`s; the two wholesale ones never travel in a snapshot. */
export const ROW_STORES = [...SNAPSHOT_STORES, "wholesaleOrders", "wholesaleCatalog"] as const;

/** All fourteen object stores: key path "id", non-unique index "orgId". */
export const LOCAL_STORE_NAMES = ["meta", "outbox", ...ROW_STORES] as const;

export type RowStoreName = (typeof ROW_STORES)[number];
export type SnapshotStoreName = (typeof SNAPSHOT_STORES)[number];
export type LocalStoreName = (typeof LOCAL_STORE_NAMES)[number];

/** One record of a row store; ids are globally unique across organisations. */
export interface LocalRow<TData = unknown> {
  id: string;
  orgId: string;
  data: TData;
}

export interface ShopStorageUsage {
  usedBytes: number;
  quotaBytes: number;
  cloudEnabled: boolean;
}

/** One per organisation, stored with id = orgId. */
export interface ShopMeta {
  id?: string;
  orgId: string;
  /** Last pull cursor. */
  cursor: string | null;
  lastSyncAt: string | null;
  lastDeltaPullAt?: string | null;
  /** When a sync run (upload, pull or both) last ended without a fault. */
  lastRunSyncedAt?: string | null;
  lastError: string | null;
  /** Last local tax-bill sequence. */
  billSeq: number;
  billSeqRetail?: number;
  /** Indian fiscal year, "25-26". */
  fiscalYear: string;
  windowDays: number;
  storage?: ShopStorageUsage;
  storeCode?: string | null;
  /** "D" followed by one character. */
  deviceCode?: string;
  deviceId?: string | null;
  /** The shop's invoice settings as last pulled. */
  invoiceSettings?: JsonObject;
  catalogSynced?: boolean;
  /** A full catalogue pull not finished yet: where its next pages start. */
  catalogPull?: CatalogPullProgress | null;
  wholesaleCursor?: string | null;
  wholesaleSynced?: boolean;
  /**
   * When this device last took in the shop's bill counter from the server
   * (the session's start or a pull). Until it has, it numbers no bill: its
   * own count would start where the shop's series began.
   */
  billCounterAt?: string | null;
}

/** Where a paged full catalogue pull stands; kept so that a pull cut short goes on from there. */
export interface CatalogPullProgress {
  /** The `since` every page of the pull asks with. */
  since: string | null;
  windowDays: number;
  /** The first answer's cursor: the next pull starts here once every page is in. */
  cursor: string | null;
  /** The next inventory page; null once the whole catalogue is in. */
  inventoryCursor: string | null;
  /** The next page of bills and other records; null once they are all in. */
  recordsCursor: string | null;
  /** Items, records and deleted ids this pull has brought down so far. */
  done?: number;
  /** How many the server said the whole pull hands (its first answer); null when it did not say. */
  total?: number | null;
}

export { OUTBOX_KINDS };
export type OutboxKind = (typeof OUTBOX_KINDS)[number];

export const OUTBOX_STATUSES = ["PENDING", "SYNCING", "DONE", "ERROR", "DEAD", "DISMISSED"] as const;
export type OutboxStatus = (typeof OUTBOX_STATUSES)[number];

/** A change waiting for (or done with) its trip to the server. */
export interface OutboxItem {
  /** For record writes the record's clientId, so the server can spot duplicates. */
  id: string;
  orgId: string;
  kind: OutboxKind;
  /** Sent to the server as it is. */
  payload: JsonObject;
  status: OutboxStatus;
  /** ISO time of creation. */
  createdAt: string;
  lastError?: string | null;
  /** Failed pushes so far. */
  attempts: number;
  /**
   * ISO time the item was last taken into a push batch; set while SYNCING.
   * Whether a SYNCING item lost its push is measured from here, not from
   * createdAt: an item created long ago and sent a moment ago is in flight.
   */
  syncStartedAt?: string;
  /**
   * The page life (see page-life) whose push took the item; set while
   * SYNCING. A push of a page that no longer exists will never be answered.
   */
  syncPageLife?: string;
  /**
   * The last push that carried the item got no answer (the connection broke or
   * timed out): the server may hold the change already. Cleared by the next
   * status change.
   */
  sentWithoutAnswer?: boolean;
}

export interface OutboxSummary {
  pending: number;
  error: number;
  dead: number;
  stuck: number;
  syncing: number;
}

/** One line of a sale, as checkout posts it (also held as itemsJson). */
export interface SaleLine extends LineGoods {
  itemKind?: string;
  /** Set on lines written offline: the local item's stock version at sale time. */
  stockVersion?: number;
  /** The pricing fields checkout adds to a line. */
  [field: string]: unknown;
}

export type InvoiceKind = "TAX" | "RETAIL";

/** A sale written on this device while billing locally; pending until the server's copy replaces it. */
export interface LocalSaleRecord {
  /** The sale's clientId. */
  id: string;
  organizationId: string;
  branchId: string;
  billNumber: string;
  invoiceKind: InvoiceKind;
  taxRatePercent: number;
  taxIncluded: boolean;
  customerId?: string | null;
  items: SaleLine[];
  itemsJson: SaleLine[];
  createdAt: string;
  status: "COMPLETED";
  _pendingSync: true;
  /** Whole paise as decimal text. */
  totalPaise?: string;
  gstPaise?: string;
  pricingJson?: JsonObject | string;
  /** Every other field of the sale input. */
  [field: string]: unknown;
}

/** The list row of a sale, as invoice lists show it. */
export interface SaleListItem {
  id: string;
  billNumber: string | null;
  invoiceKind: InvoiceKind;
  customerName: string | null;
  customerPhone: string | null;
  customerId: string | null;
  /** Whole paise as decimal text. */
  totalPaise: string;
  paymentMethod: string;
  createdAt: string;
  salesBoyName: string | null;
  _pendingSync: boolean;
  /** The parts of a split payment (the method reads "UPI"), so the list can say it was split. */
  splitPayments?: Array<{ method: "CASH" | "UPI"; amountRupees: number }>;
}

/**
 * An organisation's data as it travels to the desktop shell's protected store
 * and back. `revision` and `lastWriteAt` order a snapshot against the local
 * store it would be imported into; snapshots written without them count as
 * revision 0.
 */
export interface ShopSnapshot {
  version: 1;
  orgId: string;
  exportedAt: string;
  revision?: number;
  lastWriteAt?: string | null;
  meta: ShopMeta | null;
  outbox: OutboxItem[];
  kv: Record<SnapshotStoreName, LocalRow[]>;
  /**
   * A change set only: ids of records deleted from the store since the copy
   * was last brought up to date, by store, which the copy drops. Never in a
   * whole snapshot.
   */
  removed?: Partial<Record<SnapshotStoreName, string[]>>;
}

/** What an import did with a snapshot. */
export type SnapshotImportOutcome =
  /** Not a usable snapshot (unparsable, another version, no orgId): nothing changed. */
  | { kind: "ignored" }
  /** The snapshot was newer: its meta, outbox and rows replaced the local ones of the same id. */
  | { kind: "replaced"; orgId: string }
  /**
   * The local store was as new or newer: only meta, outbox items and rows the
   * store lacked were added. `localAhead` says the local store holds writes
   * the snapshot has not seen.
   */
  | { kind: "filled"; orgId: string; localAhead: boolean };

export interface LocalDbStatus {
  ok: boolean;
  message: string | null;
  orgId: string | null;
}

export interface LocalDbErrorDetail {
  orgId: string | null;
  message: string;
}

/** What a `commitWrite` decision can see: the records it asked to read, as of its transaction. */
export interface LocalWriteReads {
  /** The row's data (meta and outbox: the record itself), or null when missing. */
  get<TData = unknown>(store: LocalStoreName, id: string): TData | null;
}

/** What a `commitWrite` decision stores, all or nothing, and answers. */
export interface LocalWriteOutcome<TResult> {
  /** Replaces the organisation's meta. */
  meta?: ShopMeta;
  rows?: ReadonlyArray<{ store: RowStoreName; row: LocalRow }>;
  /** Outbox items stored as they are. */
  outbox?: readonly OutboxItem[];
  result: TResult;
}

/**
 * A local write that must land whole: a bill, its stock moves and its outbox
 * item. The store reads `reads`, hands them to `decide` and stores what it
 * answers, all in one transaction: a failure (or a killed program) leaves
 * none of it behind. `decide` runs inside the transaction and must not wait
 * for anything; `writes` names every store it may write.
 */
export interface LocalWritePlan<TResult> {
  reads: ReadonlyArray<{ store: LocalStoreName; id: string }>;
  /**
   * Reads the organisation's open outbox items in the same transaction, and
   * the rows they name besides `reads` (in stores the plan reads or writes).
   * A write that must respect what is
   * still unsent sees every item queued before it, and none can be queued
   * between that read and its own write.
   */
  readsFromOutbox?: (open: readonly OutboxItem[]) => ReadonlyArray<{ store: LocalStoreName; id: string }>;
  writes: readonly LocalStoreName[];
  decide(found: LocalWriteReads): LocalWriteOutcome<TResult>;
}

/**
 * A bounded read of one store through an index, never every row of the
 * organisation (see local-db-indexes):
 * - "pending": rows still marked `_pendingSync` (sales, returns, customers,
 *   purchases, expenses, wholesale orders);
 * - "newest": sales newest createdAt first (ties by id), or customers by the
 *   lastSaleAt of their own record (those without one left out), from after the row
 *   `after` when given; `accept` picks the rows that count, up to `limit`,
 *   and `stop` ends the walk early;
 * - "order": inventory items in store order (by id), from after `after`, likewise;
 * - "code": inventory items whose barcode or an alias is the code, as a scan
 *   reads it (store prefix and case ignored), in store order;
 * - "phone": customers whose 10-digit local mobile is `mobile`;
 * - "gstin": customers whose GSTIN (normalised) is `gstin`;
 * - "sale": returns of the bill `saleId`;
 * - "customer": sales of the customer `customerId`;
 * - "bill": sales whose bill number is `billNumber` (trimmed, case ignored);
 * - "billBarcode": sales whose number ends in the ten digits the scanned bill
 *   barcode `code` carries (see `billBarcodeNumberDigits`), the kind unchecked;
 * - "word": inventory items one of whose search words starts with one of
 *   `prefixes` (lower case): the prefix with the fewest index entries
 *   (found from runs of its keys, not its rows) is read, at most `limit` entries of it;
 * - "listWord": inventory items one of whose words the stock list's search
 *   finds their product by starts with `prefix` (lower case), at most
 *   `limit` entries of each of its runs (see `listWordRanges`);
 * - "price": inventory items whose sell price is `paise`, at most `limit`;
 * - "ids": the rows of these ids that belong to the organisation;
 * - "product": inventory items whose product key (`productKeyOf`) is `productKey`;
 * - "products": the same for each of `productKeys`, all in one transaction;
 * - "heads": one inventory item per product of the scope (a branch id, or "*"
 *   for every branch), in the stock list's order (see product-heads), from
 *   after the head item `after`, likewise; with `marks`, only the heads of
 *   products that have one of these head marks (see product-heads), merged
 *   in the list's order;
 * A paged read whose `after` row is missing (or another organisation's)
 * reads nothing: the page it continues no longer exists.
 */
export type RowRead<TData = unknown> =
  | { by: "pending" }
  | {
      by: "newest" | "order" | "heads";
      /** The scope of a "heads" read. */
      scope?: string;
      /** Head marks whose products a "heads" read walks instead of every product's (see product-heads). */
      marks?: readonly string[];
      /** Asked of each head a "heads" read walks (taken or not), by id; the walk ends at the first it holds for. */
      walked?: (id: string) => boolean;
      after?: string | null;
      limit: number;
      accept?: (data: TData) => boolean;
      /** Ends the walk at the first row it holds for (that row not taken): a date bound of a newest-first read. */
      stop?: (data: TData) => boolean;
    }
  | { by: "code"; code: string }
  | { by: "phone"; mobile: string }
  | { by: "gstin"; gstin: string }
  | { by: "sale"; saleId: string }
  | { by: "customer"; customerId: string }
  | { by: "bill"; billNumber: string }
  | { by: "billBarcode"; code: string }
  | { by: "word"; prefixes: readonly string[]; limit: number }
  | { by: "listWord"; prefix: string; limit: number }
  | { by: "price"; paise: bigint; limit: number }
  | { by: "ids"; ids: readonly string[] }
  | { by: "product"; productKey: string }
  /** The items of several products at once, in one transaction: a page's products. */
  | { by: "products"; productKeys: readonly string[] };

/** The words of a prefix the stock list finds products by, and their entries counted up to a bound (see `headWordsOf`). */
export interface HeadWordCount {
  words: string[];
  entries: number;
  exact: boolean;
}

/** The stock figures of the items a branch sees (every item of the organisation for null). */
export interface StockTotals {
  /** Items with a reorder level above 0 and a quantity at most that level. */
  lowStockCount: number;
  /** Sell price times quantity over the items, in rupees rounded to the paisa. */
  stockValueRupees: number;
}

/** What items sold, by item id: [quantity, amount in rupees], both in millionths (see sold-days). */
export type SoldCounts = Map<string, [number, number]>;

/** The stock list's figures of one scope (a branch, or "*" for every branch), kept with each inventory write. */
export interface CatalogTally {
  products: number;
  variants: number;
  /** Products with two variants or more. */
  withVariants: number;
  lowStock: number;
  missingBarcode: number;
  categories: Record<string, number>;
  /** Subcategories by category. */
  subCategories: Record<string, Record<string, number>>;
  brands: Record<string, number>;
  suppliers: Record<string, number>;
}

/** The device's local shop store, whichever host adapter implements it. */
export interface ShopLocalDb {
  ready(): Promise<void>;
  getMeta(orgId: string): Promise<ShopMeta | null>;
  setMeta(meta: ShopMeta): Promise<void>;
  putAll(store: RowStoreName, rows: readonly LocalRow[]): Promise<void>;
  /**
   * Deletes the organisation's rows of these ids, with their index entries
   * and the running figures they count in, in one transaction; ids it does
   * not hold (or another organisation's) are passed over, and so are rows
   * `keep` holds for (by their data).
   */
  removeRows(store: RowStoreName, orgId: string, ids: readonly string[], keep?: (data: unknown) => boolean): Promise<void>;
  /** The data of every row of the organisation, in index order. */
  getAll<TData = unknown>(store: LocalStoreName, orgId: string): Promise<TData[]>;
  /** The data of the rows a bounded index read finds (see `RowRead`). */
  readRows<TData = unknown>(store: RowStoreName, orgId: string, read: RowRead<TData>): Promise<TData[]>;
  /**
   * The stock levels of a scope (a branch id, or "*" for every branch), the
   * most first: each quantity above 0 with the ids of the scope's items at
   * it, in id order, until `visit` answers false; from the stock index's
   * keys, no item is read.
   */
  walkStock(orgId: string, scope: string, visit: (ids: string[], quantity: number) => boolean): Promise<void>;
  /** The running stock figures of the branch's items (null: every item), kept with each inventory write; no item is read. */
  stockTotals(orgId: string, branchId: string | null): Promise<StockTotals>;
  /** The stock insights' snapshot of the branch's items (null: every item) from the running stock figures; no item is read. */
  stockSnapshot(orgId: string, branchId: string | null): Promise<AnalyticsSnapshot>;
  /**
   * What each item sold from `since` to `until` (both counted, times in
   * milliseconds) in bills of the branch (null: every branch), from the
   * records kept per day with the bills (see sold-days): at most one record
   * per day, and the bills of the part of a day the window cuts off.
   */
  soldBetween(orgId: string, branchId: string | null, since: number, until: number): Promise<SoldCounts>;
  /** The running figures of the stock list in a scope (see product-heads); no item is read. */
  catalogFigures(orgId: string, scope: string): Promise<CatalogTally>;
  /**
   * The words the stock list's search finds products by (see "listWord")
   * that start with `prefix`, and how many items' entries they have, from
   * the index's keys (no item is read), counted up to `countMax`: `exact` is
   * false when there are more. The count is of every branch's items, so the
   * most a scope can have. Null when more than `most` words start with it,
   * or when this store cannot count a range.
   */
  headWordsOf(orgId: string, scope: string, prefix: string, most: number, countMax: number): Promise<HeadWordCount | null>;
  /** Whether the organisation has more than `count` rows in the store, found from at most count + 1 keys, not the rows. */
  hasMoreRows(store: RowStoreName, orgId: string, count: number): Promise<boolean>;
  /**
   * Of these ids, those the store may hold (any organisation's): exactly the
   * ones it holds when the keys between the least and the greatest are few,
   * read as keys in one request; every id otherwise. A page of a pull from
   * nothing asks once instead of once per record.
   */
  idsMaybeStored(store: RowStoreName, orgId: string, ids: readonly string[]): Promise<string[]>;
  /** The row's data, or the row itself when it has no data field (meta, outbox); null when missing. */
  getById<TData = unknown>(store: LocalStoreName, id: string): Promise<TData | null>;
  putOne(store: RowStoreName, row: LocalRow): Promise<void>;
  enqueue(item: OutboxItem): Promise<void>;
  pendingOutbox(orgId: string): Promise<OutboxItem[]>;
  listOutbox(orgId: string): Promise<OutboxItem[]>;
  outboxSummary(orgId: string): Promise<OutboxSummary>;
  recoverStuckSyncing(orgId: string): Promise<number>;
  resetOutboxForRetry(id: string): Promise<void>;
  dismissOutbox(id: string): Promise<void>;
  /** `sentWithoutAnswer` marks an item put back after a push that got no answer. */
  markOutbox(id: string, status: OutboxStatus, lastError?: string | null, attempts?: number, sentWithoutAnswer?: boolean): Promise<void>;
  pendingCount(orgId: string): Promise<number>;
  /** Runs a write of the organisation as one transaction (see `LocalWritePlan`); answers its result. */
  commitWrite<TResult>(orgId: string, plan: LocalWritePlan<TResult>): Promise<TResult>;
}
