// The sync engine: sends the outbox to the server and brings the server's
// state back into the local store. One run pushes the oldest pending changes,
// asks the server to post its queue, and pulls what changed; the catalogue,
// delta and wholesale pulls are also started on their own by the Storage page
// and by retries. Every outcome ends in the sync status store; a run never
// throws.

import type { z } from "zod";

import { apiFetch, getActiveOrganizationId, withQueryParams, type QueryParamValue } from "../../api/api-client";
import { carriedStartFact, carryStartFact, markCarriedFamilies, outboxKindFamilies } from "../../api/page-carry";
import { ApiClientError, STOCK_CONFLICT_MESSAGE, friendlySyncErrorMessage, isStockConflictError } from "../../api/api-errors";
import { currentFiscalYear, noteBillCounterTaken, storeCodeFromSettings } from "../writes/local-bill-number";
import { getLocalDb, refreshWebHubFromLocalMeta, setWebHubCatalogSynced, shouldRunLocalOutboxSync } from "../store/local-db";
import { outboxSummaryAfterRecovery } from "../store/local-db-outbox-policy";
import { SNAPSHOT_STORES, isJsonObject, type SnapshotStoreName } from "../store/local-db-types";
import type {
  CatalogPullProgress,
  JsonObject,
  LocalRow,
  OutboxItem,
  OutboxKind,
  OutboxStatus,
  OutboxSummary,
  RowStoreName,
  ShopMeta,
} from "../store/local-db-types";
import {
  classifyPushError,
  isStockHeldByLocalWork,
  nextOutboxFailureState,
  outboxItemInventoryIds,
} from "./outbox-policy";
import {
  SYNC_PUSH_SETTLED_STATUSES,
  syncChangesSchema,
  syncPullResultSchema,
  syncPushAnswerSchema,
  wholesalePullResultSchema,
  WHOLESALE_PULL_DELETED_LISTS,
  type WholesalePullDeletedList,
} from "../../contract/server-contract";
import { redactInvoiceSettingsSecrets } from "../../settings/shop-settings";
import { repairOrphanedLocalWrites } from "../writes/local-write-repair";
import { changeShopMeta } from "../store/shop-meta-lock";
import { fetchBooksStatus, needsSessionVerification, reverifySessionIfNeeded } from "./sync-handoffs";
import { SYNC_STATUS_TEXTS, storageStatusOf, useSyncStore } from "./sync-store";
import { browserIsOffline } from "../../shell/browser-online";
import { isShellRuntime } from "../../shell/native-bridge";
import { localWriteGeneration } from "../store/local-write-generation";

/** Oldest eligible items sent per run. */
export const SYNC_PUSH_BATCH_SIZE = 50;
/** Unforced runs of the whole page start at most this often. */
export const SYNC_RUN_THROTTLE_MS = 30_000;
export const SYNC_PULL_TIMEOUT_MS = 120_000;
/**
 * A push, and the drain, give up after this long. An unanswered push would
 * otherwise hold the organisation's run open for good; its items go back to
 * PENDING and the server answers "duplicate" for any it had applied.
 */
export const SYNC_PUSH_TIMEOUT_MS = 120_000;
export const FULL_CATALOG_PAGE_SIZE = 1000;
/** Inventory items asked by name in one pull request at most, so that its address stays short. */
export const SYNC_NAMED_ITEMS_PER_PULL = 100;
/** Bills and other records asked per page of a pull (all record lists together). */
export const SYNC_RECORDS_PAGE_SIZE = 1000;
/**
 * Rows a pull writes in one transaction of the store. Every write holds the
 * stores it writes (and the meta) until it commits: a page of a thousand
 * items in one would keep a scan's lookup and a bill's save waiting for all
 * of it. Between two slices the page handles its input and the counter's
 * reads and writes take their turn.
 */
export const PULL_WRITE_SLICE = 100;
export const SYNC_WINDOW_DAYS = 3650;
/** windowDays of a ShopMeta first created by the wholesale pull. */
const WHOLESALE_META_WINDOW_DAYS = 30;

export const SYNC_PATHS = {
  push: "/api/v1/sync/push",
  drain: "/api/v1/sync/outbox/drain",
  pull: "/api/v1/sync/pull",
  changes: "/api/v1/sync/changes",
  wholesalePull: "/api/v1/sync/wholesale/pull",
} as const;

export const SYNC_ENGINE_TEXTS = {
  pushFailed: "Push failed",
  unreadableAnswer: "The server's sync answer could not be read. Sync will retry automatically.",
  catalogPageRepeated: "Catalog download stopped: the server sent the same page twice. Try Repair full catalog again.",
} as const;

/** The record stores a pull answer fills as they come, besides the inventory and the bills (merged with the local ones). */
const PULLED_RECORD_STORES = SNAPSHOT_STORES.filter((store) => store !== "sales" && store !== "inventory");

/** The outbox kind whose writes stand for pulled rows of each store (what the pull changed on this device). */
const PULLED_STORE_KINDS: Readonly<Record<string, string>> = {
  sales: "sale.create",
  returns: "return.create",
  inventory: "stock.adjust",
  customers: "customer.upsert",
  credits: "udhaar.payment",
  creditEntries: "udhaar.payment",
  purchases: "purchase.create",
  expenses: "expense.create",
  staff: "attendance.correct",
  attendance: "attendance.correct",
};

/**
 * What a pull wrote marks the answers it touches stale for this page and the
 * next (page-carry): the device answers some reads from these rows. Only for
 * the organisation whose answers the page holds.
 */
function markPulledRows(orgId: string, result: SyncPullResult): void {
  if (orgId !== getActiveOrganizationId()) return;
  const kinds = Object.entries(PULLED_STORE_KINDS).flatMap(([store, kind]) => {
    const rows = (result as Record<string, unknown>)[store];
    const deleted = result.deleted?.[store] ?? [];
    return (Array.isArray(rows) && rows.length > 0) || deleted.length > 0 ? [kind] : [];
  });
  if (kinds.length > 0) markCarriedFamilies(orgId, outboxKindFamilies(kinds));
}

/**
 * A push the server answered marks the answers of the kinds it sent stale,
 * and the page's shown ones are asked again: the server now has changes the
 * page did not make itself. Only for the organisation whose answers the page holds.
 */
function markPushedItems(orgId: string, batch: readonly OutboxItem[]): void {
  if (orgId !== getActiveOrganizationId()) return;
  markCarriedFamilies(orgId, outboxKindFamilies(batch.map((item) => item.kind)), { refetchShown: true });
}

export type SyncPullResult = z.infer<typeof syncPullResultSchema>;
export type SyncChanges = z.infer<typeof syncChangesSchema>;
export type WholesalePullResult = z.infer<typeof wholesalePullResultSchema>;
/** Ids of changed records by record type, from a push answer. */
export type SyncAffected = Record<string, string[]>;

export interface RunSyncOptions {
  /** Run even within the throttle, and queue behind a run already going. */
  force?: boolean;
  /** Only pull the whole catalogue. */
  fullCatalog?: boolean;
  /** Only pull what the server reports as changed. */
  pullOnly?: boolean;
}

export interface PullDeltaRequest {
  affected?: SyncAffected | null;
  manifest?: SyncChanges | null;
}

// ---------------------------------------------------------------------------
// Small helpers

function parseAnswer<Schema extends z.ZodType>(schema: Schema, data: unknown): z.infer<Schema> {
  const parsed = schema.safeParse(data);
  if (!parsed.success) throw new Error(SYNC_ENGINE_TEXTS.unreadableAnswer);
  return parsed.data;
}

function syncStatus() {
  return useSyncStore.getState();
}

function rowsOf(orgId: string, records: readonly JsonObject[]): LocalRow[] {
  return records.map((record) => ({ id: String(record.id), orgId, data: record }));
}

/** The meta of an organisation that has none yet. */
function newShopMeta(orgId: string, fiscalYear: string, windowDays: number): ShopMeta {
  return { orgId, cursor: null, lastSyncAt: null, lastError: null, billSeq: 0, fiscalYear, windowDays };
}

/** Changes the organisation's meta (or creates it from `initial`) as one step against other meta writers. */
async function updateShopMeta(
  orgId: string,
  initial: () => ShopMeta,
  change: (meta: ShopMeta) => ShopMeta,
): Promise<void> {
  await changeShopMeta(orgId, (current) => change(current ?? initial()));
}

/** The server sale, keeping the local createdAt when that one is earlier (the bill was made then). */
export function mergeSaleCreatedAt(serverSale: JsonObject, localSale: JsonObject | null | undefined): JsonObject {
  if (!localSale) return serverSale;
  const local = typeof localSale.createdAt === "string" ? Date.parse(localSale.createdAt) : Number.NaN;
  const server = typeof serverSale.createdAt === "string" ? Date.parse(serverSale.createdAt) : Number.NaN;
  if (Number.isNaN(local) || (!Number.isNaN(server) && server <= local)) return serverSale;
  return { ...serverSale, createdAt: localSale.createdAt };
}

/** Stores a sale in the local sales store (replacing the row of the same id). */
export async function saveLocalSale<Sale extends { id: string }>(orgId: string, sale: Sale): Promise<void> {
  await getLocalDb().putOne("sales", { id: sale.id, orgId, data: sale });
}

// ---------------------------------------------------------------------------
// Outbox summary

// Once per organisation and window: records an older version stored without
// their outbox item get it back before anything is counted or sent. Today's
// writes store both in one transaction, so once the repair has run in this
// window nothing is left for a later page to mend; in the desktop program
// every page change is a page start, and each would read six stores again.
const localWriteRepairs = new Map<string, Promise<void>>();
const LOCAL_WRITES_REPAIRED_FACT = "localWritesRepaired";

function repairLocalWritesOnce(orgId: string): Promise<void> {
  let repair = localWriteRepairs.get(orgId);
  if (!repair) {
    repair =
      carriedStartFact(orgId, LOCAL_WRITES_REPAIRED_FACT) !== null
        ? Promise.resolve()
        : repairOrphanedLocalWrites(orgId).then(
            () => carryStartFact(orgId, LOCAL_WRITES_REPAIRED_FACT, "done"),
            () => {
              // Tried again with the next summary.
              localWriteRepairs.delete(orgId);
            },
          );
    localWriteRepairs.set(orgId, repair);
  }
  return repair;
}

// In the desktop program every page change is a page start, and each would
// open the local store to find what the last page found: the outbox empty and
// the catalogue whole. Those findings are carried with the window's count of
// local writes they were read at (local-write-generation) and hold while it
// has not moved; any write, this page's or an earlier one's, makes the next
// page read again. Only findings of nothing to do are carried: waiting,
// failed or stuck changes are counted afresh on every page, as their state
// moves with time and with the server.
const EMPTY_OUTBOX_FACT = "outboxEmptyAtWrite";
const CATALOGUE_WHOLE_FACT = "catalogueWholeAtWrite";
const NOTHING_IN_OUTBOX: OutboxSummary = { pending: 0, error: 0, dead: 0, stuck: 0, syncing: 0 };

/** Whether the finding recorded under `fact` was read at the window's latest local write. */
function readHoldsSince(orgId: string, fact: string): boolean {
  if (!isShellRuntime()) return false;
  const now = localWriteGeneration();
  return now !== null && carriedStartFact(orgId, fact) === now;
}

function carryReadAt(orgId: string, fact: string, readAt: string | null): void {
  if (readAt !== null && isShellRuntime()) carryStartFact(orgId, fact, readAt);
}

/** Whether a count found nothing in the outbox at all: nothing waiting, failed, dead, stuck or on its way. */
export function isEmptyOutbox(summary: OutboxSummary): boolean {
  return summary.pending === 0 && summary.error === 0 && summary.dead === 0 && summary.stuck === 0 && summary.syncing === 0;
}

/**
 * Shows the outbox counts in the status store. An item a page that went left
 * SYNCING (or one whose push got no answer for too long) counts as waiting:
 * the next run puts it back in line before it takes items (`pushOutboxBatch`)
 * and sends it. Counting only reads, so a page start, a badge or the Storage
 * page never changes an item's state; the one write on this path is the
 * window's first repair of records an older version left without their item.
 */
export async function refreshOutboxSummary(orgId: string): Promise<OutboxSummary> {
  if (readHoldsSince(orgId, EMPTY_OUTBOX_FACT)) {
    syncStatus().setOutboxSummary(NOTHING_IN_OUTBOX, orgId);
    return { ...NOTHING_IN_OUTBOX };
  }
  await repairLocalWritesOnce(orgId);
  // Read before the count: a write that begins meanwhile moves it, and the finding is not kept.
  const readAt = localWriteGeneration();
  const summary = outboxSummaryAfterRecovery(await getLocalDb().outboxSummary(orgId));
  syncStatus().setOutboxSummary(summary, orgId);
  // A repair that failed is tried again with the next count, which must therefore happen.
  if (isEmptyOutbox(summary) && carriedStartFact(orgId, LOCAL_WRITES_REPAIRED_FACT) !== null) {
    carryReadAt(orgId, EMPTY_OUTBOX_FACT, readAt);
  }
  return summary;
}

// ---------------------------------------------------------------------------
// Pulls

async function getPullResult(params: Record<string, QueryParamValue>, inventoryIds: readonly string[] = []) {
  let path = withQueryParams(SYNC_PATHS.pull, params);
  if (inventoryIds.length > 0) {
    const ids = new URLSearchParams();
    for (const id of inventoryIds) ids.append("inventoryId", id);
    path += `${path.includes("?") ? "&" : "?"}${ids.toString()}`;
  }
  const data = await apiFetch<unknown>(path, { timeoutMs: SYNC_PULL_TIMEOUT_MS });
  return parseAnswer(syncPullResultSchema, data);
}

/**
 * The stored data of these rows, read in one transaction: a page of a
 * thousand pulled bills would otherwise open the store a thousand times.
 * The plan writes nothing.
 */
async function storedRowsById(orgId: string, store: RowStoreName, ids: readonly string[]): Promise<Map<string, JsonObject>> {
  if (ids.length === 0) return new Map();
  return getLocalDb().commitWrite(orgId, {
    reads: ids.map((id) => ({ store, id })),
    writes: [],
    decide: (found) => {
      const rows = new Map<string, JsonObject>();
      for (const id of ids) {
        const row = found.get<unknown>(store, id);
        if (isJsonObject(row)) rows.set(id, row);
      }
      return { result: rows };
    },
  });
}

/**
 * Stores pulled inventory rows, keeping the local quantity of every item
 * that unsent work on this device moves (outbox items PENDING, SYNCING or
 * ERROR). The server's stock does not count those changes yet; taking it
 * would show stock as if the device's own bills had never happened, until
 * the next pull after their push. A SYNCING item counts too: its push may
 * have died with an earlier page, or its answer may still be on the way.
 *
 * The outbox is read, the held rows read and the page written in one
 * transaction. A bill stores its outbox item and its stock in one too, so it
 * lands either before (and its stock is held) or after (and it moves the
 * pulled stock): never between, where the page would overwrite its stock.
 */
async function putPulledInventory(orgId: string, rows: readonly LocalRow[]): Promise<void> {
  await inSlices(rows, (slice) => putPulledInventorySlice(orgId, slice));
}

async function putPulledInventorySlice(orgId: string, rows: readonly LocalRow[]): Promise<void> {
  await getLocalDb().commitWrite(orgId, {
    reads: [],
    // Only the held items' rows are read: the rest are found as null and
    // stored as pulled.
    readsFromOutbox: (open) => {
      const held = new Set(open.filter((item) => UNSENT_STATUSES.has(item.status)).flatMap((item) => outboxItemInventoryIds(item)));
      return rows.filter((row) => held.has(row.id)).map((row) => ({ store: "inventory" as const, id: row.id }));
    },
    writes: ["inventory"],
    decide: (found) => {
      const written = rows.map((row) => {
        const stored = found.get<unknown>("inventory", row.id);
        if (!isJsonObject(stored) || !isJsonObject(row.data)) return { store: "inventory" as const, row };
        const kept: JsonObject = { ...row.data, quantity: stored.quantity, stockVersion: stored.stockVersion };
        if (stored._localStockMoves !== undefined) kept._localStockMoves = stored._localStockMoves;
        return { store: "inventory" as const, row: { ...row, data: kept } };
      });
      return { rows: written, result: undefined };
    },
  });
}

/** The stores of this device that a pull's `deleted` names ids of (a list the device does not keep is passed over). */
function deletedRowsOf(page: SyncPullResult): Array<[SnapshotStoreName, string[]]> {
  const stores: ReadonlySet<string> = new Set(SNAPSHOT_STORES);
  return Object.entries(page.deleted ?? {}).filter(
    (entry): entry is [SnapshotStoreName, string[]] => stores.has(entry[0]) && entry[1].length > 0,
  );
}

/** A row that still waits to be sent: the server's delete does not undo an unsent local write, which its push settles. */
function isUnsentLocalRow(data: unknown): boolean {
  return isJsonObject(data) && data._pendingSync === true;
}

/**
 * Removes what the server deleted since the pull's cursor, with each row's
 * index entries and the running figures it counts in. An answer names an id
 * only while the record is gone from the server (one made again comes as a
 * row), and the answers of a pull come in the order they were asked, so
 * whatever a later answer brings of the same id wins.
 */
async function removeDeletedRows(orgId: string, page: SyncPullResult): Promise<void> {
  const db = getLocalDb();
  for (const [store, ids] of deletedRowsOf(page)) await db.removeRows(store, orgId, ids, isUnsentLocalRow);
}

/** Writes pulled bills, keeping the time each was made on this device. */
async function putPulledSales(orgId: string, sales: readonly JsonObject[]): Promise<void> {
  const db = getLocalDb();
  const ids = sales.map((sale) => String(sale.id));
  // Only the bills the store may hold already are read (none, on a first pull).
  const local = await storedRowsById(orgId, "sales", await db.idsMaybeStored("sales", orgId, ids));
  await db.putAll(
    "sales",
    sales.map((sale, index) => {
      const id = ids[index] ?? String(sale.id);
      return { id, orgId, data: mergeSaleCreatedAt(sale, local.get(id)) };
    }),
  );
}

/** Writes a page's bills and its other records, a slice at a time. */
async function putPulledRecords(orgId: string, page: SyncPullResult): Promise<void> {
  await inSlices(page.sales, (slice) => putPulledSales(orgId, slice));
  for (const store of PULLED_RECORD_STORES) {
    await inSlices(rowsOf(orgId, page[store] ?? []), (slice) => getLocalDb().putAll(store, slice));
  }
}

/** The meta with the shop's settings an answer carries: what the counter needs before any bill. */
function withPulledSettings(meta: ShopMeta, page: SyncPullResult): ShopMeta {
  const fiscalYear = currentFiscalYear();
  // The shop meta row reaches IndexedDB and the shell's snapshot: no card-machine keys in it.
  const invoiceSettings: JsonObject = isJsonObject(page.invoiceSettings)
    ? (redactInvoiceSettingsSecrets(page.invoiceSettings) as JsonObject)
    : {};
  const serverBillSeq = Math.max(0, page.billSeq);
  return {
    ...meta,
    windowDays: page.windowDays,
    ...(page.storage ? { storage: page.storage } : {}),
    fiscalYear,
    invoiceSettings,
    storeCode: page.storeCode || storeCodeFromSettings(invoiceSettings, null),
    // Within one fiscal year the device's own counter may be ahead of the
    // server's (bills not pushed yet); it never goes back.
    billSeq: meta.fiscalYear === fiscalYear ? Math.max(meta.billSeq ?? 0, serverBillSeq) : serverBillSeq,
    billCounterAt: new Date().toISOString(),
  };
}

function metaUpdate(orgId: string, windowDays: number, change: (meta: ShopMeta) => ShopMeta): Promise<void> {
  return updateShopMeta(orgId, () => newShopMeta(orgId, currentFiscalYear(), windowDays), change);
}

/**
 * Lets the page handle input and paint between two pages of a pull. A message
 * task rather than a timer: a hidden window's timers are slowed to one a
 * second, which would add a second to every page of a pull that runs while
 * the window is minimised.
 */
function yieldToPage(): Promise<void> {
  return new Promise((resolve) => {
    if (typeof MessageChannel === "undefined") {
      setTimeout(resolve, 0);
      return;
    }
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

/** Runs `write` on each slice of `rows` in turn, the page getting its turn between two. */
async function inSlices<Row>(rows: readonly Row[], write: (slice: readonly Row[]) => Promise<void>): Promise<void> {
  for (let start = 0; start < rows.length; start += PULL_WRITE_SLICE) {
    if (start > 0) await yieldToPage();
    await write(rows.slice(start, start + PULL_WRITE_SLICE));
  }
}

/** Items, records and deleted ids one answer of a pull brings. */
function rowsBroughtBy(page: SyncPullResult): number {
  let count = page.inventory.length + page.sales.length;
  for (const store of PULLED_RECORD_STORES) count += page[store]?.length ?? 0;
  for (const ids of Object.values(page.deleted ?? {})) count += ids.length;
  return count;
}

/** What the first answer of a pull says the whole pull hands; null when it does not say. */
function announcedTotalOf(page: SyncPullResult): number | null {
  return typeof page.inventoryTotal === "number" && typeof page.recordsTotal === "number" ? page.inventoryTotal + page.recordsTotal : null;
}

/** Shows how far a pull of the whole shop has come. */
function showShopDataPull(progress: Pick<CatalogPullProgress, "done" | "total">): void {
  syncStatus().setShopDataPull({ done: progress.done ?? 0, total: progress.total ?? null });
}

function nextPageOf(hasMore: boolean | undefined, nextCursor: string | null | undefined): string | null {
  return hasMore === true && typeof nextCursor === "string" && nextCursor !== "" ? nextCursor : null;
}

/** One pull, a full catalogue or a delta, asked page by page. */
interface PagedPull {
  orgId: string;
  since: string | null;
  /** The whole catalogue rather than what changed. */
  fullCatalog: boolean;
  /** Items asked by name besides what changed (delta pulls). */
  inventoryIds: readonly string[];
  /** Where the pull stands is stored with each page, so that a pull cut short goes on from there. */
  keepsProgress: boolean;
}

/**
 * Writes one answer of a pull as it comes: what the server deleted, its
 * inventory, its bills and records, then where the pull stands, each page
 * before the next is asked, so
 * the page's thread and memory hold one page at a time. The first answer
 * writes the shop's settings right after its items, before its bills: the
 * counter can open from then on. Where the pull stands is written after the
 * page's rows, so a pull cut short asks at most this page again.
 */
async function applyPulledPage(pull: PagedPull, page: SyncPullResult, progress: CatalogPullProgress, first: boolean): Promise<void> {
  const { orgId } = pull;
  const db = getLocalDb();
  await removeDeletedRows(orgId, page);
  if (page.inventory.length > 0) await putPulledInventory(orgId, rowsOf(orgId, page.inventory));
  if (first) {
    await metaUpdate(orgId, page.windowDays, (meta) => withPulledSettings(meta, page));
    noteBillCounterTaken(orgId);
  }
  await putPulledRecords(orgId, page);
  if (!first || pull.keepsProgress) {
    await metaUpdate(orgId, page.windowDays, (meta) => ({
      ...withPulledSettings(meta, page),
      ...(pull.keepsProgress ? { catalogPull: progress } : {}),
    }));
  }
  markPulledRows(orgId, page);
  syncStatus().setStorage(storageStatusOf(page.storage));
  if (pull.keepsProgress) showShopDataPull(progress);
}

/**
 * Asks a pull's pages and writes each as it comes: the first answer (the
 * first inventory page, the first records page and the shop's settings),
 * then the rest of the inventory, then the rest of the bills and records.
 * Answers where the pull stands once every page is in.
 */
async function pullPages(
  pull: PagedPull,
  resumeFrom: CatalogPullProgress | null,
  onCatalogIn: () => Promise<void>,
): Promise<CatalogPullProgress> {
  const base: Record<string, QueryParamValue> = { since: pull.since, windowDays: SYNC_WINDOW_DAYS };
  const inventoryParams: Record<string, QueryParamValue> = {
    ...base,
    inventoryLimit: FULL_CATALOG_PAGE_SIZE,
    ...(pull.fullCatalog ? { fullCatalog: 1 } : {}),
  };
  let progress = resumeFrom;
  if (!progress) {
    const first = await getPullResult({ ...inventoryParams, recordsLimit: SYNC_RECORDS_PAGE_SIZE }, pull.inventoryIds);
    progress = {
      since: pull.since,
      windowDays: SYNC_WINDOW_DAYS,
      cursor: first.cursor,
      inventoryCursor: nextPageOf(first.inventoryHasMore, first.inventoryNextCursor),
      recordsCursor: nextPageOf(first.recordsHasMore, first.recordsNextCursor),
      done: rowsBroughtBy(first),
      total: announcedTotalOf(first),
    };
    await applyPulledPage(pull, first, progress, true);
  }

  // A server that keeps answering with a cursor already asked would keep
  // these loops (and the organisation's sync) going for ever.
  const asked = new Set<string>();
  while (progress.inventoryCursor) {
    const cursor = progress.inventoryCursor;
    if (asked.has(cursor)) throw new Error(SYNC_ENGINE_TEXTS.catalogPageRepeated);
    asked.add(cursor);
    await betweenPages(pull.orgId);
    const page = await getPullResult({ ...inventoryParams, inventoryCursor: cursor }, pull.inventoryIds);
    progress = {
      ...progress,
      inventoryCursor: nextPageOf(page.inventoryHasMore, page.inventoryNextCursor),
      done: (progress.done ?? 0) + rowsBroughtBy(page),
    };
    await applyPulledPage(pull, page, progress, false);
  }
  await onCatalogIn();

  asked.clear();
  while (progress.recordsCursor) {
    const cursor = progress.recordsCursor;
    if (asked.has(cursor)) throw new Error(SYNC_ENGINE_TEXTS.catalogPageRepeated);
    asked.add(cursor);
    await betweenPages(pull.orgId);
    const page = await getPullResult({ ...base, recordsLimit: SYNC_RECORDS_PAGE_SIZE, recordsCursor: cursor });
    progress = {
      ...progress,
      recordsCursor: nextPageOf(page.recordsHasMore, page.recordsNextCursor),
      done: (progress.done ?? 0) + rowsBroughtBy(page),
    };
    await applyPulledPage(pull, page, progress, false);
  }
  return progress;
}

/** The pull is done: the next one asks from its first answer's cursor. */
async function finishPull(orgId: string, progress: CatalogPullProgress): Promise<void> {
  await metaUpdate(orgId, progress.windowDays, (meta) => {
    const { catalogPull: _done, ...rest } = meta;
    return { ...rest, cursor: progress.cursor, lastSyncAt: progress.cursor, lastDeltaPullAt: progress.cursor };
  });
  syncStatus().setLastSync(progress.cursor);
}

/** A stored catalogue pull this device can go on with: asked with the cursor it still has. */
function resumableCatalogPull(meta: ShopMeta | null): CatalogPullProgress | null {
  const progress = meta?.catalogPull;
  if (!progress || !isJsonObject(progress as unknown)) return null;
  if (progress.since !== (meta?.cursor ?? null) || progress.windowDays !== SYNC_WINDOW_DAYS) return null;
  return progress;
}

/**
 * Between two pages of a pull: the page handles its input and paints, and a
 * push that a write asked for meanwhile goes now rather than after the whole
 * pull (a new till's first pull brings a year). Only here, with the page
 * before written whole and the next not yet asked: every page asked after
 * the push carries the server's stock with the pushed bills in it, while a
 * page already fetched would put back the stock from before them.
 */
async function betweenPages(orgId: string): Promise<void> {
  await yieldToPage();
  await pushWaitingBetweenPages(orgId);
}

/** The catalogue has not come down whole yet, or a pull of it was cut short: the next pull-only run goes on with it. */
export async function catalogPullUnfinished(orgId: string): Promise<boolean> {
  if (readHoldsSince(orgId, CATALOGUE_WHOLE_FACT)) return false;
  const readAt = localWriteGeneration();
  const meta = await getLocalDb().getMeta(orgId);
  const resumable = resumableCatalogPull(meta);
  const unfinished = meta?.catalogSynced !== true || resumable !== null;
  if (!unfinished) carryReadAt(orgId, CATALOGUE_WHOLE_FACT, readAt);
  // A page that starts while the shop still comes down (or before it first
  // does, on a new device) says so, not "Synced", before its run goes on with it.
  if (resumable) showShopDataPull(resumable);
  else if (unfinished) showShopDataPull({ done: 0, total: null });
  return unfinished;
}

async function markCatalogSynced(orgId: string): Promise<void> {
  await metaUpdate(orgId, SYNC_WINDOW_DAYS, (current) => ({ ...current, catalogSynced: true }));
  syncStatus().setStockConflict(false);
  setWebHubCatalogSynced(true);
}

async function pullFullCatalogOnce(orgId: string): Promise<void> {
  const meta = await getLocalDb().getMeta(orgId);
  const pull: PagedPull = { orgId, since: meta?.cursor ?? null, fullCatalog: true, inventoryIds: [], keepsProgress: true };
  const resumeFrom = resumableCatalogPull(meta);
  showShopDataPull(resumeFrom ?? { done: 0, total: null });
  const onCatalogIn = () => markCatalogSynced(orgId);
  let progress: CatalogPullProgress;
  try {
    progress = await pullPages(pull, resumeFrom, onCatalogIn);
  } catch (error) {
    // A server that no longer knows the stored page (a cursor it refuses)
    // gets the pull asked from the start.
    if (!resumeFrom || !(error instanceof ApiClientError) || error.status !== 400) throw error;
    await metaUpdate(orgId, SYNC_WINDOW_DAYS, (current) => ({ ...current, catalogPull: null }));
    showShopDataPull({ done: 0, total: null });
    progress = await pullPages(pull, null, onCatalogIn);
  }
  await finishPull(orgId, progress);
  syncStatus().setShopDataPull(null);
}

// One catalogue pull per organisation at a time: a second (the Storage
// page's repair while a run pulls) joins it rather than write the same pages
// and the pull's progress in between.
const catalogPullsInFlight = new Map<string, Promise<void>>();

/**
 * Pulls the whole catalogue, 1000 inventory rows a page, then the bills and
 * other records changed since the cursor, 1000 a page, writing each page as
 * it comes. The catalogue counts as synced once every inventory page is in;
 * a pull cut short (a closed page, a lost connection) goes on from its last
 * page the next time.
 */
export function pullFullCatalog(orgId: string): Promise<void> {
  let running = catalogPullsInFlight.get(orgId);
  if (!running) {
    running = pullFullCatalogOnce(orgId).finally(() => catalogPullsInFlight.delete(orgId));
    catalogPullsInFlight.set(orgId, running);
  }
  return running;
}

/** In groups of at most `size`, in order. */
function inGroups<T>(values: readonly T[], size: number): T[][] {
  const groups: T[][] = [];
  for (let start = 0; start < values.length; start += size) groups.push(values.slice(start, start + size));
  return groups;
}

/**
 * Pulls the records changed since the cursor and the named inventory items,
 * page by page; the whole catalogue instead until it has been pulled once
 * (and a catalogue pull cut short is finished first).
 */
export async function pullDelta(orgId: string, request: PullDeltaRequest = {}): Promise<void> {
  let meta = await getLocalDb().getMeta(orgId);
  let manifestIds = request.manifest?.inventoryIds ?? [];
  if (meta?.catalogSynced !== true || resumableCatalogPull(meta)) {
    const resumed = resumableCatalogPull(meta) !== null;
    await pullFullCatalog(orgId);
    // A fresh catalogue pull brought everything; one that went on from an
    // earlier page may have passed these items before they changed.
    if (!resumed) return;
    meta = await getLocalDb().getMeta(orgId);
    // The manifest listed what changed since the cursor before the catalogue
    // pull (on a new device, every item): the catalogue's pages, all asked
    // after its new cursor, brought those, and the delta since that cursor
    // brings what changed after them.
    manifestIds = [];
  }
  const named = [...new Set([...(request.affected?.inventoryIds ?? []), ...manifestIds])];
  // Each named item lengthens the request's address; a server refuses one
  // past its limit (a few thousand names), so they go a bounded group a request.
  const [firstGroup = [], ...laterGroups] = inGroups(named, SYNC_NAMED_ITEMS_PER_PULL);
  const since = meta?.cursor ?? null;
  const pull: PagedPull = { orgId, since, fullCatalog: false, inventoryIds: firstGroup, keepsProgress: false };
  const progress = await pullPages(pull, null, async () => undefined);
  // The later groups ask since this pull's cursor: what changed meanwhile
  // comes along, nothing older comes twice.
  const groupSince = progress.cursor ?? since;
  for (const inventoryIds of laterGroups) {
    await pullPages({ orgId, since: groupSince, fullCatalog: false, inventoryIds, keepsProgress: false }, null, async () => undefined);
  }
  await finishPull(orgId, progress);
}

/** What changed on the server since the cursor. */
export async function fetchSyncChanges(orgId: string): Promise<SyncChanges> {
  const meta = await getLocalDb().getMeta(orgId);
  const path = withQueryParams(SYNC_PATHS.changes, { since: meta?.cursor ?? null, windowDays: SYNC_WINDOW_DAYS });
  return parseAnswer(syncChangesSchema, await apiFetch<unknown>(path, { timeoutMs: SYNC_PULL_TIMEOUT_MS }));
}

function wholesaleProfileId(profile: JsonObject): string | null {
  for (const candidate of [profile.inventoryItemId, profile.id]) {
    if ((typeof candidate === "string" && candidate !== "") || typeof candidate === "number") return String(candidate);
  }
  return null;
}

/** The store of this device that holds each list the wholesale pull's `deleted` names. */
const WHOLESALE_DELETED_STORES: Readonly<Record<WholesalePullDeletedList, RowStoreName>> = { inventory: "wholesaleCatalog", orders: "wholesaleOrders" };

/**
 * Pulls wholesale orders and catalogue profiles changed since the wholesale
 * cursor (everything the first time), and removes the catalogue rows of items
 * and the orders deleted since.
 */
export async function pullWholesaleCatalog(orgId: string): Promise<void> {
  const db = getLocalDb();
  const meta = await db.getMeta(orgId);
  const since = meta?.wholesaleSynced === true ? (meta.wholesaleCursor ?? null) : null;
  const data = await apiFetch<unknown>(withQueryParams(SYNC_PATHS.wholesalePull, { since }), {
    timeoutMs: SYNC_PULL_TIMEOUT_MS,
  });
  const result = parseAnswer(wholesalePullResultSchema, data);
  // What was deleted since the cursor goes first: a record made again comes among the rows. An order with an
  // unsent local write stays; its push settles it.
  for (const list of WHOLESALE_PULL_DELETED_LISTS) {
    const ids = result.deleted?.[list] ?? [];
    if (ids.length > 0) await db.removeRows(WHOLESALE_DELETED_STORES[list], orgId, ids, isUnsentLocalRow);
  }
  if (result.orders.length > 0) await db.putAll("wholesaleOrders", rowsOf(orgId, result.orders));
  const profiles: LocalRow[] = [];
  for (const profile of result.profiles) {
    const id = wholesaleProfileId(profile);
    if (id !== null) profiles.push({ id, orgId, data: profile });
  }
  if (profiles.length > 0) await db.putAll("wholesaleCatalog", profiles);
  await updateShopMeta(
    orgId,
    () => newShopMeta(orgId, "", WHOLESALE_META_WINDOW_DAYS),
    (current) => ({ ...current, wholesaleCursor: result.cursor, wholesaleSynced: true }),
  );
  syncStatus().setLastSync(result.cursor);
}

/** The wholesale pull already asks only for what changed since its cursor. */
export function pullWholesaleDelta(orgId: string): Promise<void> {
  return pullWholesaleCatalog(orgId);
}

// ---------------------------------------------------------------------------
// Push

type PushResult = z.infer<typeof syncPushAnswerSchema>["results"][number];

const SETTLED_STATUSES: ReadonlySet<string> = new Set(SYNC_PUSH_SETTLED_STATUSES);
const WHOLESALE_ORDER_KINDS: ReadonlySet<string> = new Set(["wholesale.order.create", "wholesale.order.draft"]);
/** Kinds whose push moves the shop's stock on the server. */
const STOCK_MOVING_KINDS: ReadonlySet<OutboxKind> = new Set(["sale.create", "return.create", "stock.adjust"]);
/** Outbox states whose change has not reached the server as far as this device knows. */
const UNSENT_STATUSES: ReadonlySet<OutboxStatus> = new Set(["PENDING", "SYNCING", "ERROR"]);

/** The local record an item wrote: the payload's clientId, else the item's own id. */
function localRecordId(item: OutboxItem): string {
  const clientId = isJsonObject(item.payload) ? item.payload.clientId : undefined;
  return typeof clientId === "string" && clientId !== "" ? clientId : item.id;
}

/** The record without its pending mark; the server has it now. */
function confirmedRecord(record: JsonObject, changes: JsonObject = {}): JsonObject {
  const { _pendingSync: _pending, ...rest } = record;
  return { ...rest, ...changes };
}

/**
 * The pushed bill as the server took it, read and written in one
 * transaction: a pull of another page that stored the server's record of it
 * meanwhile is not put back to the copy read before.
 */
async function confirmLocalSale(orgId: string, item: OutboxItem, result: PushResult): Promise<void> {
  const saleId = localRecordId(item);
  await getLocalDb().commitWrite(orgId, {
    reads: [{ store: "sales", id: saleId }],
    writes: ["sales"],
    decide: (found) => {
      const sale = found.get<JsonObject>("sales", saleId);
      if (!isJsonObject(sale)) return { result: null };
      const billNumber = typeof result.billNumber === "string" && result.billNumber !== "" ? result.billNumber : sale.billNumber;
      return { rows: [{ store: "sales", row: { id: saleId, orgId, data: { ...confirmedRecord(sale, { billNumber }), id: saleId } } }], result: null };
    },
  });
}

async function confirmLocalWholesaleOrders(orgId: string, items: readonly OutboxItem[]): Promise<void> {
  const db = getLocalDb();
  const rows: LocalRow[] = [];
  for (const item of items) {
    const id = localRecordId(item);
    const order = await db.getById<JsonObject>("wholesaleOrders", id);
    if (isJsonObject(order)) rows.push({ id, orgId, data: confirmedRecord(order) });
  }
  if (rows.length > 0) await db.putAll("wholesaleOrders", rows);
}

interface LocalStockWork {
  outbox: OutboxItem[];
  pendingSales: JsonObject[];
}

async function readLocalStockWork(orgId: string): Promise<LocalStockWork> {
  const db = getLocalDb();
  // The open outbox items and the sales still marked pending, each through its
  // index: what a sync run reads does not grow with the shop's history.
  const [outbox, sales] = await Promise.all([
    db.listOutbox(orgId),
    db.readRows<JsonObject>("sales", orgId, { by: "pending" }),
  ]);
  return { outbox, pendingSales: sales.filter((sale) => isJsonObject(sale) && sale._pendingSync === true) };
}

/**
 * Sends the oldest eligible items (at most 50) and settles each by its
 * result. Answers the push's affected ids, or null when nothing was sent.
 * Items the answer leaves out stay SYNCING until they count as stuck.
 */
export async function pushOutbox(orgId: string): Promise<SyncAffected | null> {
  return (await pushOutboxBatch(orgId)).affected;
}

interface PushOutcome {
  affected: SyncAffected | null;
  /** Inventory items of stock-moving changes the server took in this push. */
  stockMovedIds: string[];
  /** The push took in at least one stock-moving change. */
  movedStock: boolean;
}

interface PushOptions {
  /**
   * Pull the stock of items whose change failed at once. Not for a push
   * between the pages of a pull: that pull brings them, and a catalogue
   * pull asked from within it would wait for itself.
   */
  refreshFailed: boolean;
}

async function pushOutboxBatch(orgId: string, options: PushOptions = { refreshFailed: true }): Promise<PushOutcome> {
  const db = getLocalDb();
  // The one place stranded items go back in line: a run of this page's
  // single run per organisation, just before it takes the batch.
  await db.recoverStuckSyncing(orgId);
  const eligible = await db.pendingOutbox(orgId);
  if (eligible.length === 0) {
    await refreshOutboxSummary(orgId);
    return { affected: null, stockMovedIds: [], movedStock: false };
  }
  const batch = eligible.slice(0, SYNC_PUSH_BATCH_SIZE);
  await Promise.all(batch.map((item) => db.markOutbox(item.id, "SYNCING", null, item.attempts)));

  let answer: z.infer<typeof syncPushAnswerSchema>;
  try {
    const meta = await db.getMeta(orgId);
    const body = {
      deviceId: meta?.deviceId ?? null,
      items: batch.map((item) => ({ id: item.id, kind: item.kind, payload: item.payload })),
    };
    const data = await apiFetch<unknown>(SYNC_PATHS.push, {
      method: "POST",
      body: JSON.stringify(body),
      timeoutMs: SYNC_PUSH_TIMEOUT_MS,
    });
    answer = parseAnswer(syncPushAnswerSchema, data);
  } catch (error) {
    // Without an answer the server may have taken the batch: the items go
    // back in line (a repeat is answered "duplicate") marked as maybe there.
    await Promise.all(batch.map((item) => db.markOutbox(item.id, "PENDING", null, item.attempts, true)));
    throw error;
  }

  // Each batch item is settled by the first result that names it; results for
  // items that were not sent are ignored.
  const batchById = new Map(batch.map((item) => [item.id, item]));
  const settled: Array<[OutboxItem, PushResult]> = [];
  const failed: Array<[OutboxItem, PushResult]> = [];
  for (const result of answer.results) {
    const item = batchById.get(result.id);
    if (!item) continue;
    batchById.delete(result.id);
    (SETTLED_STATUSES.has(result.status) ? settled : failed).push([item, result]);
  }

  // Successes first, so that the stock rule for failed adjustments below sees
  // which sales of this same batch have already reached the server.
  const wholesaleOrders: OutboxItem[] = [];
  try {
    for (const [item, result] of settled) {
      // The sale takes the server's number before its item is DONE: a page that
      // closes in between sends the item again and gets "duplicate" back.
      if (item.kind === "sale.create") await confirmLocalSale(orgId, item, result);
      await db.markOutbox(item.id, "DONE", null, item.attempts);
      if (WHOLESALE_ORDER_KINDS.has(item.kind)) wholesaleOrders.push(item);
    }
  } finally {
    // The page's shown answers are asked again once the bills hold the
    // server's numbers and are no longer pending: asked as the answer came,
    // they raced the confirmation, and the saved bill's page went on showing
    // the bill as pending, asking the server nothing of it, until it was
    // opened again.
    markPushedItems(orgId, batch);
  }
  if (wholesaleOrders.length > 0) {
    try {
      await pullWholesaleDelta(orgId);
    } catch {
      await confirmLocalWholesaleOrders(orgId, wholesaleOrders);
    }
  }

  const refreshIds = new Set<string>();
  let conflicted = false;
  let localStockWork: LocalStockWork | null = null;
  for (const [item, result] of failed) {
    const code = result.code ?? "";
    const message = result.error ?? "";
    const inventoryIds = outboxItemInventoryIds(item);
    for (const id of inventoryIds) refreshIds.add(id);
    let stockHeldByLocalWork: boolean | undefined;
    if (isStockConflictError({ code, message })) {
      conflicted = true;
      if (item.kind === "stock.adjust") {
        localStockWork ??= await readLocalStockWork(orgId);
        stockHeldByLocalWork = isStockHeldByLocalWork(inventoryIds, localStockWork.outbox, localStockWork.pendingSales);
      }
    }
    const classification = classifyPushError(code, message, item.kind, { stockHeldByLocalWork });
    const next = nextOutboxFailureState(item.attempts, classification);
    const lastError =
      classification.repairHint ??
      friendlySyncErrorMessage({ code, message }) ??
      (message.trim() || SYNC_ENGINE_TEXTS.pushFailed);
    await db.markOutbox(item.id, next.status, lastError, next.attempts);
  }

  // One refresh of every item that failed, so the device shows the server's
  // stock for them (errors do not matter: the next pull brings it too).
  if (refreshIds.size > 0 && options.refreshFailed) {
    try {
      await pullDelta(orgId, { affected: { inventoryIds: [...refreshIds] } });
    } catch {
      // Shown by the items' own errors.
    }
  }
  if (conflicted) {
    syncStatus().setStockConflict(true);
    syncStatus().setError(STOCK_CONFLICT_MESSAGE);
  }

  await refreshOutboxSummary(orgId);
  const moved = settled.filter(([item]) => STOCK_MOVING_KINDS.has(item.kind)).map(([item]) => item);
  return {
    affected: answer.affected ?? null,
    stockMovedIds: [...new Set(moved.flatMap((item) => outboxItemInventoryIds(item)))],
    movedStock: moved.length > 0,
  };
}

// ---------------------------------------------------------------------------
// One run

/** Asks the server to post its queue; answers the failure text, or null. */
async function drainServerQueue(): Promise<string | null> {
  try {
    await apiFetch<unknown>(SYNC_PATHS.drain, { method: "POST", body: "{}", timeoutMs: SYNC_PUSH_TIMEOUT_MS });
    return null;
  } catch (error) {
    const text = error instanceof Error && error.message.trim() !== "" ? error.message : SYNC_STATUS_TEXTS.drainFailed;
    syncStatus().setError(text);
    return text;
  }
}

/**
 * The status a run ends with. Dead changes come first (they wait for the
 * user), then interrupted ones; a failed drain stays shown (the pull went on,
 * but the server's posting did not happen).
 */
function finishRun(orgId: string, notice: string | null = null): void {
  void refreshWebHubFromLocalMeta(orgId).catch(() => undefined);
  const status = syncStatus();
  if (status.deadCount > 0) status.setError(SYNC_STATUS_TEXTS.deadChanges(status.deadCount));
  else if (status.stuckCount > 0) status.setError(SYNC_STATUS_TEXTS.interrupted);
  else if (notice) status.setError(notice);
  else {
    status.setError(null);
    status.setConnection("online");
    // Kept with the shop's data, so a later page (every page change is a
    // new page life) can say when the device last synced.
    const at = new Date().toISOString();
    void changeShopMeta(orgId, (meta) => (meta ? { ...meta, lastRunSyncedAt: at } : null)).catch(() => undefined);
  }
}

async function reportRunFailure(orgId: string, error: unknown): Promise<void> {
  const friendly = friendlySyncErrorMessage({
    code: error instanceof ApiClientError ? error.code : undefined,
    message: error instanceof Error ? error.message : typeof error === "string" ? error : undefined,
  });
  const status = syncStatus();
  if (!friendly) {
    status.setError(null);
    status.setConnection("online");
    return;
  }
  status.setError(friendly);
  try {
    await changeShopMeta(orgId, (meta) => (meta ? { ...meta, lastError: friendly } : null));
    await refreshOutboxSummary(orgId);
  } catch {
    // The status already says what went wrong.
  }
}

// One clock for the whole page: unforced runs of any organisation are spaced
// by the throttle.
const runClock: { lastStartedAt: number | null } = { lastStartedAt: null };

async function runOnce(orgId: string, options: RunSyncOptions): Promise<void> {
  const status = syncStatus();
  if (!shouldRunLocalOutboxSync()) return;
  if (browserIsOffline()) {
    status.setConnection("offline");
    return;
  }
  if (needsSessionVerification()) {
    reverifySessionIfNeeded();
    status.setSessionBlocked(true);
    status.setError(SYNC_STATUS_TEXTS.sessionUnverified);
    return;
  }
  status.setSessionBlocked(false);
  const now = Date.now();
  if (!options.force && runClock.lastStartedAt !== null && now - runClock.lastStartedAt < SYNC_RUN_THROTTLE_MS) return;
  runClock.lastStartedAt = now;

  try {
    status.setConnection("syncing");
    await refreshOutboxSummary(orgId);
    if (options.fullCatalog) {
      await pullFullCatalog(orgId);
      finishRun(orgId);
      return;
    }
    if (options.pullOnly) {
      // A catalogue still coming down (a new device, or a pull an earlier
      // page left) goes on first, whether or not anything changed since.
      if (await catalogPullUnfinished(orgId)) await pullDelta(orgId);
      const changes = await fetchSyncChanges(orgId);
      if (changes.hasChanges) await pullDelta(orgId, { manifest: changes });
      finishRun(orgId);
      return;
    }

    const pushed = await pushOutboxBatch(orgId);
    // The server's stock now counts the bills, returns and counts just
    // pushed: bring it here at once rather than at the next pull-only run
    // (the wholesale pull below does not carry the shop's stock). Items
    // still unsent keep their local stock (see putPulledInventory).
    if (pushed.movedStock) {
      const affectedIds = pushed.affected?.inventoryIds ?? [];
      await pullDelta(orgId, { affected: { ...pushed.affected, inventoryIds: [...new Set([...affectedIds, ...pushed.stockMovedIds])] } });
    }
    const summary = await refreshOutboxSummary(orgId);
    // Changes still on their way would be overwritten by a pull of the rows
    // they touch; the pull waits until they are through.
    if (summary.pending > 0 || summary.error > 0 || summary.stuck > 0) {
      finishRun(orgId);
      return;
    }
    // Dead changes wait for the user (retry or dismiss on the Storage page).
    // The server's posting waits with them, but the pull does not: holding it
    // back would leave this device without every other change for as long
    // as one change stays dead.
    const notice = summary.dead > 0 ? null : await drainServerQueue();
    // A shop whose data has not come down whole (a new till whose first pull
    // failed, or one a page change cut short) goes on with it here too: the
    // chip's "Sync now" and a bill's run bring it, not only the next tick.
    if (await catalogPullUnfinished(orgId)) await pullDelta(orgId);
    const meta = await getLocalDb().getMeta(orgId);
    if (meta?.wholesaleSynced === true) await pullWholesaleDelta(orgId);
    else await pullWholesaleCatalog(orgId);
    finishRun(orgId, notice);
    void fetchBooksStatus(orgId).catch(() => undefined);
  } catch (error) {
    await reportRunFailure(orgId, error);
  }
}

type RunMode = "push" | "fullCatalog" | "pullOnly";

function runModeOf(options: RunSyncOptions): RunMode {
  if (options.fullCatalog) return "fullCatalog";
  if (options.pullOnly) return "pullOnly";
  return "push";
}

interface QueuedRun {
  mode: RunMode;
  done: Promise<void>;
  start: () => void;
  /** Settles `done` without the run: a push between a pull's pages did its work. */
  settle: () => void;
}

interface OrgRuns {
  current: Promise<void>;
  queued: QueuedRun[];
}

// At most one run per organisation at a time. A second run while one is going
// could take items the first has in flight (or recover them as stuck) and
// send them twice, and two pulls could write their meta out of order.
const orgRuns = new Map<string, OrgRuns>();

function startRun(orgId: string, options: RunSyncOptions): Promise<void> {
  const runs: OrgRuns = { current: Promise.resolve(), queued: [] };
  orgRuns.set(orgId, runs);
  runs.current = runOnce(orgId, options)
    .catch(() => undefined)
    .then(() => {
      orgRuns.delete(orgId);
      const [next, ...later] = runs.queued;
      if (!next) return;
      next.start();
      const following = orgRuns.get(orgId);
      if (following) following.queued.push(...later);
    });
  return runs.current;
}

/**
 * One sync run for the organisation. A call while a run is going joins it;
 * a forced call is queued to run right after it (one queued run per kind, so
 * a burst of bills leads to one more push, not one each).
 */
export function runSync(orgId: string, options: RunSyncOptions = {}): Promise<void> {
  const runs = orgRuns.get(orgId);
  if (!runs) return startRun(orgId, options);
  if (!options.force) return runs.current;
  const mode = runModeOf(options);
  const waiting = runs.queued.find((queued) => queued.mode === mode);
  if (waiting) return waiting.done;
  let start: () => void = () => undefined;
  let settle: () => void = () => undefined;
  const done = new Promise<void>((resolve) => {
    start = () => {
      void startRun(orgId, { ...options, force: true }).then(resolve);
    };
    settle = resolve;
  });
  runs.queued.push({ mode, done, start, settle });
  return done;
}

/**
 * A push queued behind this organisation's run (a bill saved, "Sync now")
 * goes now, between two pages of the run's pull. The run is still the
 * organisation's one run: its pull waits for the push, and nothing else
 * starts meanwhile. The push pulls nothing itself; the pull it interrupts
 * brings the server's state, and the run that follows it (or the next tick)
 * asks the server to post. A push that fails goes back in line: the next
 * page tries it again, or the run after this one.
 */
async function pushWaitingBetweenPages(orgId: string): Promise<void> {
  const runs = orgRuns.get(orgId);
  const index = runs?.queued.findIndex((queued) => queued.mode === "push") ?? -1;
  if (!runs || index < 0) return;
  const [waiting] = runs.queued.splice(index, 1);
  if (!waiting) return;
  try {
    await pushOutboxBatch(orgId, { refreshFailed: false });
  } catch {
    runs.queued.push(waiting);
    return;
  }
  waiting.settle();
}

/**
 * Resolves once the organisation has no run going and none queued: a forced
 * call queues a run behind the current one, which joining only the current
 * run would miss.
 */
export async function syncRunsSettled(orgId: string): Promise<void> {
  for (let runs = orgRuns.get(orgId); runs; runs = orgRuns.get(orgId)) {
    await Promise.all([runs.current, ...runs.queued.map((queued) => queued.done)]);
  }
}
