// The local store inside the desktop shell: the same IndexedDB store, with
// each organisation's data loaded from the shell's protected copy before first
// use and saved back after writes. The webview's storage can be cleared behind
// the application's back; the shell's copy is what survives.

import { isShellRuntime, shellInvoke } from "@/lib/shell/native-bridge";
import { beforeShellCloses } from "@/lib/shell/before-close";

import { LocalDbRecreatedError, type IndexedDbShopStore } from "./local-db-idb";
import type { AnalyticsSnapshot } from "@/lib/inventory/inventory-analytics";
import { OUTBOX_POLICY_TEXTS } from "./local-db-outbox-policy";
import { isEmptySnapshot, snapshotTextFromShellAnswer, snapshotToBase64, splitChangeSet, unreadableNoteOf } from "./local-db-snapshot";
import { reportLocalDbError } from "./local-db-status";
import { isOrganizationOfSignedInUser } from "../session/session-handoffs";
import { SNAPSHOT_STORES } from "./local-db-types";
import type {
  LocalRow,
  LocalStoreName,
  LocalWriteOutcome,
  LocalWritePlan,
  OutboxItem,
  OutboxStatus,
  OutboxSummary,
  RowRead,
  SoldCounts,
  StockTotals,
  CatalogTally,
  HeadWordCount,
  RowStoreName,
  ShopLocalDb,
  ShopMeta,
  ShopSnapshot,
} from "./local-db-types";

/** The most records one message to the shell carries; more go as several, in order. */
export const SHELL_CHANGES_MAX_RECORDS = 2000;

/** Quiet time after the last write before an organisation is saved to the shell. */
export const SNAPSHOT_SAVE_DEBOUNCE_MS = 2500;

/**
 * However writes go on, an organisation's first unsaved write reaches the
 * shell's protected copy at most this long after it was made. The webview's
 * storage can be lost with the program; a counter billing every two seconds
 * would otherwise never go quiet long enough to be saved at all.
 */
export const SNAPSHOT_SAVE_MAX_WAIT_MS = 5000;

/**
 * What this window knows of the shell's copies: per organisation, the write
 * revision the shell's copy was last seen to hold (loaded into this store, or
 * saved from it). Every page change in the shell is a new document; a new
 * page whose store still holds that revision has nothing to load.
 */
export interface ShellCopyMarks {
  read(orgId: string): number | null;
  write(orgId: string, revision: number): void;
}

const SHELL_COPY_MARKS_KEY = "vantrel.localDb.shellCopies.v1";

function readMarkTable(): Record<string, number> {
  try {
    const parsed: unknown = JSON.parse(window.sessionStorage.getItem(SHELL_COPY_MARKS_KEY) ?? "{}");
    return typeof parsed === "object" && parsed !== null && !Array.isArray(parsed) ? (parsed as Record<string, number>) : {};
  } catch {
    return {};
  }
}

/**
 * The marks in the window's session storage: they live as long as the window,
 * as the store's rows do; a new window (the program started again) loads
 * every organisation from the shell once.
 */
export const sessionShellCopyMarks: ShellCopyMarks = {
  read(orgId) {
    const revision = readMarkTable()[orgId];
    return typeof revision === "number" && Number.isFinite(revision) ? revision : null;
  },
  write(orgId, revision) {
    try {
      window.sessionStorage.setItem(SHELL_COPY_MARKS_KEY, JSON.stringify({ ...readMarkTable(), [orgId]: revision }));
    } catch {
      // Without the mark the next page simply loads the copy again.
    }
  },
};

interface PendingSave {
  timer: ReturnType<typeof setTimeout>;
  /** When the first write the save waits for was made (epoch ms). */
  firstUnsavedAt: number;
  /** When the timer fires (epoch ms). */
  dueAt: number;
}

/**
 * When a waiting save should run after another write at `now`: the quiet
 * time after this write, but never later than the bound after the first
 * unsaved one. A write that may not postpone the save leaves it as it is.
 */
export function snapshotSaveDueAt(now: number, firstUnsavedAt: number | null, postpone: boolean, dueAt: number | null): number {
  if (firstUnsavedAt === null || dueAt === null) return now + SNAPSHOT_SAVE_DEBOUNCE_MS;
  if (!postpone) return dueAt;
  return Math.min(now + SNAPSHOT_SAVE_DEBOUNCE_MS, firstUnsavedAt + SNAPSHOT_SAVE_MAX_WAIT_MS);
}

/**
 * A write that records a bill (or a return) on this device: it writes the
 * sales or returns store in one step with its outbox item. Its answer waits
 * until the shell's protected copy holds it, since the webview's storage may
 * be lost with the program and the cashier is told the bill is saved.
 */
export function isBillWrite(writes: readonly LocalStoreName[]): boolean {
  return (writes.includes("sales") || writes.includes("returns")) && writes.includes("outbox");
}

/**
 * How long a bill waits for the shell to take it. A bill's own append costs
 * milliseconds; behind a part of a large save already in the shell's lane it
 * may take a second or two. Past this the bill is not acknowledged.
 */
export const BILL_APPEND_TIMEOUT_MS = 15_000;

export const LOCAL_DB_SHELL_TEXTS = {
  couldNotLoad: "Could not load encrypted shop data from this PC. Billing may be unavailable until you sign in online.",
  couldNotSave: "Could not save shop data to this PC.",
  billNotInCopy: (reason: string) =>
    `The bill is kept in the app but could not be saved to this PC's protected copy (${reason}). Save it again.`,
  billGoneFromStore: "the app's storage was emptied while the bill was being saved",
  invalidOrgId:
    'Invalid organisation id: it must be a single folder name (not empty, not "." or "..", without "/", "\\", NUL or a drive prefix)',
} as const;

// An operation or save that finds the database rebuilt under it reloads the
// shell's copy and runs again; more rebuilds than this in one call mean
// something else is wrong (and a save then leaves the shell's copy alone).
const MAX_RUNS_ACROSS_REBUILDS = 3;

/**
 * True when `orgId` can name a folder of its own in the shell's data folder:
 * not empty, not "." or "..", no "/", "\" or NUL, no drive prefix. The shell
 * refuses other ids as well; checking here keeps them from reaching it at all.
 */
export function isPlainOrgIdComponent(orgId: unknown): orgId is string {
  if (typeof orgId !== "string" || orgId === "" || orgId === "." || orgId === "..") return false;
  if (/[/\\\0]/.test(orgId)) return false;
  return !/^[A-Za-z]:/.test(orgId);
}

function errorText(error: unknown, fallback: string): string {
  if (typeof error === "string" && error.trim() !== "") return error;
  if (error instanceof Error && error.message.trim() !== "") return error.message;
  return fallback;
}

/**
 * Wraps `store` with the shell's load and save; outside the desktop shell
 * answers `store` itself.
 */
export function createShellSqlAdapter(store: IndexedDbShopStore): ShopLocalDb {
  if (!isShellRuntime()) return store;
  const adapter = new ShellBackedShopStore(store);
  // Closing the window waits (for a bounded time, the shell's) until what
  // was written has reached the shell's copy.
  beforeShellCloses(() => adapter.settleBeforeClose());
  return adapter;
}

/** A record a bill's write touched, as a key of the change sets sent for it. */
function recordKey(store: string, id: string): string {
  return `${store}\u0000${id}`;
}

/**
 * The records a bill's write stands for: what its decision stored, and what
 * it read of the stores it writes (on a repeat of a bill stored before, the
 * decision stores nothing new, and the bill, its stock and its outbox item are
 * what it read).
 */
function billRecords<TResult>(
  orgId: string,
  plan: LocalWritePlan<TResult>,
  outcome: LocalWriteOutcome<TResult> | null,
): Array<{ store: LocalStoreName; id: string }> {
  const written = new Set<LocalStoreName>(plan.writes);
  const records: Array<{ store: LocalStoreName; id: string }> = plan.reads.filter((read) => written.has(read.store));
  if (outcome?.meta) records.push({ store: "meta", id: orgId });
  for (const { store, row } of outcome?.rows ?? []) if (row.orgId === orgId) records.push({ store, id: row.id });
  for (const item of outcome?.outbox ?? []) if (item.orgId === orgId) records.push({ store: "outbox", id: item.id });
  return records;
}

/** The records of a bill's change set that must be in the copy for the bill to count as saved. */
function decidedRecords<TResult>(orgId: string, outcome: LocalWriteOutcome<TResult> | null): Set<string> {
  const keys = new Set<string>();
  for (const { store, row } of outcome?.rows ?? []) if (row.orgId === orgId) keys.add(recordKey(store, row.id));
  for (const item of outcome?.outbox ?? []) if (item.orgId === orgId) keys.add(recordKey("outbox", item.id));
  return keys;
}

/**
 * The part of a save without the records a bill's change set already brought
 * to the copy newer than the save's export: laid over the copy after it, the
 * save's older copies would take the copy back (the bill counter, the stock).
 * Answers null when nothing is left to send.
 */
export function withoutNewerRecords(part: ShopSnapshot, newer: ReadonlySet<string>): ShopSnapshot | null {
  if (newer.size === 0) return part;
  const keep = (store: string, id: string) => !newer.has(recordKey(store, id));
  const kv = { ...part.kv };
  for (const store of SNAPSHOT_STORES) kv[store] = part.kv[store].filter((row) => keep(store, row.id));
  let removed: ShopSnapshot["removed"];
  if (part.removed) {
    removed = {};
    for (const store of SNAPSHOT_STORES) {
      const ids = (part.removed[store] ?? []).filter((id) => keep(store, id));
      if (ids.length > 0) removed[store] = ids;
    }
  }
  const { removed: _removed, ...rest } = part;
  const filtered: ShopSnapshot = {
    ...rest,
    meta: part.meta !== null && keep("meta", part.orgId) ? part.meta : null,
    outbox: part.outbox.filter((item) => keep("outbox", item.id)),
    kv,
    ...(removed && Object.keys(removed).length > 0 ? { removed } : {}),
  };
  return isEmptySnapshot(filtered) ? null : filtered;
}

export class ShellBackedShopStore implements ShopLocalDb {
  // One load per organisation for the page's life; a failed load is dropped
  // so that the next use tries again.
  private readonly loads = new Map<string, Promise<void>>();
  private readonly saveTimers = new Map<string, PendingSave>();
  private readonly saveChains = new Map<string, Promise<void>>();
  /** Organisations with a save in their chain that has not begun its export yet. */
  private readonly savesNotStarted = new Map<string, number>();
  /** Writes under way (for a bill, until the shell's copy holds it): what closing the window waits for. */
  private readonly writesInFlight = new Set<Promise<unknown>>();
  /** Per organisation: bills' change sets on their way to the shell. */
  private readonly billAppends = new Map<string, Set<Promise<void>>>();
  /**
   * Per organisation: records a bill's change set brought to the copy, with
   * the write revision they were read at. A save exported before that leaves
   * them out (see `withoutNewerRecords`).
   */
  private readonly sentAhead = new Map<string, Map<string, number>>();
  private repairGeneration = 0;
  private pageHandlersInstalled = false;
  private readonly stopWatchingRepairs: () => void;
  private readonly stopWatchingRecreation: () => void;

  constructor(
    private readonly store: IndexedDbShopStore,
    private readonly marks: ShellCopyMarks = sessionShellCopyMarks,
  ) {
    // A rebuilt database may have lost rows that only the shell's copy still
    // holds: every organisation is loaded again before its next use or save.
    this.stopWatchingRepairs = store.onRepaired(() => {
      this.repairGeneration += 1;
      this.loads.clear();
    });
    // A database deleted under the live page (from the page, or evicted by
    // the engine) comes back empty: the shell's copy is loaded into it again
    // before the operation that found it goes on, so a bill made meanwhile
    // lands on top of the shop it belongs to (its number from the shop's
    // counter) and the bills only the copy still holds go out again.
    this.stopWatchingRecreation = store.onRecreated(() => {
      this.repairGeneration += 1;
      this.loads.clear();
    });
  }

  ready(): Promise<void> {
    return this.retryOnRecreated(() => this.store.ready());
  }

  // The sync reads the meta for every push (the device's id) and pull (the
  // cursor): like the outbox, it is read as stored when the copy cannot be
  // loaded.
  getMeta(orgId: string): Promise<ShopMeta | null> {
    return this.withOrgsLoadedOrAsStored([orgId], () => this.store.getMeta(orgId));
  }

  async setMeta(meta: ShopMeta): Promise<void> {
    await this.writeWithOrgsLoaded([meta.orgId], () => this.store.setMeta(meta));
    this.scheduleSave(meta.orgId);
  }

  async putAll(store: RowStoreName, rows: readonly LocalRow[]): Promise<void> {
    if (rows.length === 0) return;
    const orgIds = [...new Set(rows.map((row) => row.orgId))];
    await this.writeWithOrgsLoaded(orgIds, () => this.store.putAll(store, rows));
    for (const orgId of orgIds) this.scheduleSave(orgId);
  }

  async removeRows(store: RowStoreName, orgId: string, ids: readonly string[], keep?: (data: unknown) => boolean): Promise<void> {
    if (ids.length === 0) return;
    await this.writeWithOrgsLoaded([orgId], () => this.store.removeRows(store, orgId, ids, keep));
    this.scheduleSave(orgId);
  }

  getAll<TData = unknown>(store: LocalStoreName, orgId: string): Promise<TData[]> {
    return this.withOrgsLoaded([orgId], () => this.store.getAll<TData>(store, orgId));
  }

  readRows<TData = unknown>(store: RowStoreName, orgId: string, read: RowRead<TData>): Promise<TData[]> {
    return this.withOrgsLoaded([orgId], () => this.store.readRows<TData>(store, orgId, read));
  }

  hasMoreRows(store: RowStoreName, orgId: string, count: number): Promise<boolean> {
    return this.withOrgsLoaded([orgId], () => this.store.hasMoreRows(store, orgId, count));
  }

  idsMaybeStored(store: RowStoreName, orgId: string, ids: readonly string[]): Promise<string[]> {
    return this.withOrgsLoaded([orgId], () => this.store.idsMaybeStored(store, orgId, ids));
  }

  walkStock(orgId: string, scope: string, visit: (ids: string[], quantity: number) => boolean): Promise<void> {
    return this.withOrgsLoaded([orgId], () => this.store.walkStock(orgId, scope, visit));
  }

  stockTotals(orgId: string, branchId: string | null): Promise<StockTotals> {
    return this.withOrgsLoaded([orgId], () => this.store.stockTotals(orgId, branchId));
  }

  stockSnapshot(orgId: string, branchId: string | null): Promise<AnalyticsSnapshot> {
    return this.withOrgsLoaded([orgId], () => this.store.stockSnapshot(orgId, branchId));
  }

  soldBetween(orgId: string, branchId: string | null, since: number, until: number): Promise<SoldCounts> {
    return this.withOrgsLoaded([orgId], () => this.store.soldBetween(orgId, branchId, since, until));
  }

  catalogFigures(orgId: string, scope: string): Promise<CatalogTally> {
    return this.withOrgsLoaded([orgId], () => this.store.catalogFigures(orgId, scope));
  }

  headWordsOf(orgId: string, scope: string, prefix: string, most: number, countMax: number): Promise<HeadWordCount | null> {
    return this.withOrgsLoaded([orgId], () => this.store.headWordsOf(orgId, scope, prefix, most, countMax));
  }

  getById<TData = unknown>(store: LocalStoreName, id: string): Promise<TData | null> {
    return this.retryOnRecreated(async () => {
      if (this.loads.size === 0) await this.loadAllOrgs();
      else await Promise.allSettled([...this.loads.values()]);
      return this.store.getById<TData>(store, id);
    });
  }

  async putOne(store: RowStoreName, row: LocalRow): Promise<void> {
    await this.writeWithOrgsLoaded([row.orgId], () => this.store.putOne(store, row));
    this.scheduleSave(row.orgId);
  }

  async enqueue(item: OutboxItem): Promise<void> {
    await this.writeWithOrgsLoaded([item.orgId], () => this.store.enqueue(item));
    this.scheduleSave(item.orgId);
  }

  pendingOutbox(orgId: string): Promise<OutboxItem[]> {
    return this.withOrgsLoadedOrAsStored([orgId], () => this.store.pendingOutbox(orgId));
  }

  listOutbox(orgId: string): Promise<OutboxItem[]> {
    return this.retryOnRecreated(() => this.store.listOutbox(orgId));
  }

  outboxSummary(orgId: string): Promise<OutboxSummary> {
    return this.retryOnRecreated(() => this.store.outboxSummary(orgId));
  }

  async recoverStuckSyncing(orgId: string): Promise<number> {
    const recovered = await this.retryOnRecreated(() => this.store.recoverStuckSyncing(orgId));
    if (recovered > 0) this.scheduleSave(orgId, false);
    return recovered;
  }

  resetOutboxForRetry(id: string): Promise<void> {
    return this.retryOnRecreated(() => this.store.resetOutboxForRetry(id));
  }

  dismissOutbox(id: string): Promise<void> {
    return this.markOutbox(id, "DISMISSED", OUTBOX_POLICY_TEXTS.dismissedOnThisDevice);
  }

  async markOutbox(
    id: string,
    status: OutboxStatus,
    lastError?: string | null,
    attempts?: number,
    sentWithoutAnswer?: boolean,
  ): Promise<void> {
    // The sync's own bookkeeping goes on when a copy cannot be loaded (the
    // load reported it): the item is the store's, and its bill must still
    // reach the server.
    const item = await this.retryOnRecreated(async () => {
      if (this.loads.size === 0) await this.loadAllOrgs({ asStored: true });
      const found = await this.store.getById<OutboxItem>("outbox", id);
      if (found) return found;
      await this.loadAllOrgs({ asStored: true });
      return this.store.getById<OutboxItem>("outbox", id);
    });
    if (!item) return;
    await this.writeWithOrgsLoaded([item.orgId], () => this.store.markOutbox(id, status, lastError, attempts, sentWithoutAnswer));
    // The sync engine's own bookkeeping (an item taken into a push, put back
    // after a failed one) comes with every attempt, and attempts go on every
    // minute while the server is out of reach: it never postpones a save.
    this.scheduleSave(item.orgId, false);
  }

  pendingCount(orgId: string): Promise<number> {
    return this.withOrgsLoadedOrAsStored([orgId], () => this.store.pendingCount(orgId));
  }

  commitWrite<TResult>(orgId: string, plan: LocalWritePlan<TResult>): Promise<TResult> {
    return this.tracked(this.commitWriteNow(orgId, plan));
  }

  private async commitWriteNow<TResult>(orgId: string, plan: LocalWritePlan<TResult>): Promise<TResult> {
    let result: { value: TResult } | null = null;
    // The decision of the run that stored the write (a run again after a rebuild decides again).
    const decided: { outcome: LocalWriteOutcome<TResult> | null } = { outcome: null };
    await this.writeWithOrgsLoaded([orgId], async (generation) => {
      const onLoaded = this.decidedOnLoadedStore(plan, generation, (outcome) => (decided.outcome = outcome));
      result = { value: await this.store.commitWrite(orgId, onLoaded) };
    });
    if (isBillWrite(plan.writes)) {
      await this.appendBill(orgId, billRecords(orgId, plan, decided.outcome), decidedRecords(orgId, decided.outcome));
      // The bill stays on the list of what the copy lacks until the next
      // save, which takes it off with the writes around it.
      this.scheduleSave(orgId);
    } else if (plan.writes.includes("sales")) {
      this.saveBillNow(orgId);
    } else {
      this.scheduleSave(orgId);
    }
    // writeWithOrgsLoaded ran the operation at least once, or threw.
    return (result as unknown as { value: TResult }).value;
  }

  /**
   * Resolves once every write under way has reached the shell's copy, every
   * save waiting for its quiet time sent at once: what the window waits for
   * (a bounded time, the shell's) before it closes.
   */
  async settleBeforeClose(): Promise<void> {
    for (;;) {
      await Promise.allSettled([...this.writesInFlight]);
      await this.flushPendingSaves();
      await this.whenSavesSettled();
      if (this.writesInFlight.size === 0 && this.saveTimers.size === 0) return;
    }
  }

  private tracked<T>(write: Promise<T>): Promise<T> {
    this.writesInFlight.add(write);
    const settled = () => this.writesInFlight.delete(write);
    write.then(settled, settled);
    return write;
  }

  /**
   * Sends a bill's records to the shell's copy as a change set of their own,
   * without waiting for a save of the organisation under way, and resolves
   * once the copy holds them: only then is the bill reported saved. When the
   * copy cannot take them the bill's save fails with the reason (also
   * reported as the store's status). The bill stays in the store and on the
   * list of what the copy lacks, and saving it again answers the same bill.
   */
  private async appendBill(
    orgId: string,
    records: ReadonlyArray<{ store: LocalStoreName; id: string }>,
    decided: ReadonlySet<string>,
  ): Promise<void> {
    const fail = (reason: string): never => {
      reportLocalDbError(orgId, reason);
      throw new Error(LOCAL_DB_SHELL_TEXTS.billNotInCopy(reason));
    };
    if (!isPlainOrgIdComponent(orgId)) fail(LOCAL_DB_SHELL_TEXTS.invalidOrgId);
    // A store that has not taken the shell's copy could send older records
    // over it (the bill counter among them): as for every save, not without it.
    try {
      await this.loadOrg(orgId);
    } catch (error) {
      fail(errorText(error, LOCAL_DB_SHELL_TEXTS.couldNotLoad));
    }
    let read: Awaited<ReturnType<IndexedDbShopStore["exportRecords"]>>;
    try {
      read = await this.store.exportRecords(orgId, records);
    } catch (error) {
      return fail(errorText(error, LOCAL_DB_SHELL_TEXTS.couldNotSave));
    }
    // The store was emptied under the page after the bill was written.
    if (read.missing.some((record) => decided.has(recordKey(record.store, record.id)))) {
      fail(LOCAL_DB_SHELL_TEXTS.billGoneFromStore);
    }
    if (isEmptySnapshot(read.changes)) return;
    // Noted before the send counts as settled, so that a save's next part,
    // which waits for it, leaves these records out.
    const sending = this.sendBillChanges(orgId, read.changes).then(() => this.noteSentAhead(orgId, read.changes, read.revision));
    const appends = this.billAppends.get(orgId) ?? new Set<Promise<void>>();
    this.billAppends.set(orgId, appends);
    appends.add(sending);
    try {
      await sending;
    } catch (error) {
      fail(errorText(error, LOCAL_DB_SHELL_TEXTS.couldNotSave));
    } finally {
      appends.delete(sending);
      if (appends.size === 0 && this.billAppends.get(orgId) === appends) this.billAppends.delete(orgId);
    }
  }

  private noteSentAhead(orgId: string, changes: ShopSnapshot, revision: number): void {
    const ahead = this.sentAhead.get(orgId) ?? new Map<string, number>();
    this.sentAhead.set(orgId, ahead);
    const note = (key: string) => ahead.set(key, Math.max(ahead.get(key) ?? 0, revision));
    if (changes.meta !== null) note(recordKey("meta", orgId));
    for (const item of changes.outbox) note(recordKey("outbox", item.id));
    for (const store of SNAPSHOT_STORES) for (const row of changes.kv[store]) note(recordKey(store, row.id));
  }

  private async sendBillChanges(orgId: string, changes: ShopSnapshot): Promise<void> {
    for (const part of splitChangeSet(changes, SHELL_CHANGES_MAX_RECORDS)) {
      const answer = await shellInvoke("append_shop_changes", { orgId, dataBase64: snapshotToBase64(part) }, BILL_APPEND_TIMEOUT_MS);
      if (answer === null || answer === undefined) throw new Error(LOCAL_DB_SHELL_TEXTS.couldNotSave);
    }
  }

  /**
   * What a part of a save exported at `revision` must leave out: records a
   * bill's change set brought to the copy since. A bill's change set still on
   * its way is waited for first (it is in the shell's queue ahead of the
   * part anyway), so that only what the copy holds is left out.
   */
  private async recordsSentAheadOf(orgId: string, revision: number): Promise<Set<string>> {
    for (let appends = this.billAppends.get(orgId); appends && appends.size > 0; appends = this.billAppends.get(orgId)) {
      await Promise.allSettled([...appends]);
    }
    const newer = new Set<string>();
    for (const [key, sentAt] of this.sentAhead.get(orgId) ?? []) if (sentAt > revision) newer.add(key);
    return newer;
  }

  /** Cancels every waiting save timer and saves those organisations now (page hidden or unloading). */
  flushPendingSaves(): Promise<void> {
    const orgIds = [...this.saveTimers.keys()];
    for (const { timer } of this.saveTimers.values()) clearTimeout(timer);
    this.saveTimers.clear();
    return Promise.all(orgIds.map((orgId) => this.saveOrgToShell(orgId))).then(() => undefined);
  }

  /** Resolves once every save started so far has finished (saves started meanwhile included). */
  async whenSavesSettled(): Promise<void> {
    while (this.saveChains.size > 0) await Promise.all([...this.saveChains.values()]);
  }

  /** Stops the timers and page handlers; for tearing down a store that is no longer the page's. */
  dispose(): void {
    for (const { timer } of this.saveTimers.values()) clearTimeout(timer);
    this.saveTimers.clear();
    this.stopWatchingRepairs();
    this.stopWatchingRecreation();
    if (this.pageHandlersInstalled) {
      document.removeEventListener("visibilitychange", this.handleVisibilityChange);
      window.removeEventListener("beforeunload", this.handleBeforeUnload);
      this.pageHandlersInstalled = false;
    }
  }

  /** Saves the organisation to the shell after every save of it already started has finished. */
  saveOrgToShell(orgId: string): Promise<void> {
    const previous = this.saveChains.get(orgId) ?? Promise.resolve();
    this.savesNotStarted.set(orgId, (this.savesNotStarted.get(orgId) ?? 0) + 1);
    const next = previous.then(() => {
      const left = (this.savesNotStarted.get(orgId) ?? 1) - 1;
      if (left > 0) this.savesNotStarted.set(orgId, left);
      else this.savesNotStarted.delete(orgId);
      return this.saveNow(orgId);
    });
    this.saveChains.set(orgId, next);
    void next.then(() => {
      if (this.saveChains.get(orgId) === next) this.saveChains.delete(orgId);
    });
    return next;
  }

  /**
   * Saves the organisation as soon as the save under way (if any) is done.
   * Coalesced: one save running and at most one waiting, since a waiting save
   * exports when it begins and so takes every bill written until then. A
   * timer waiting for the quiet time is dropped; this save takes its writes.
   */
  private saveBillNow(orgId: string): void {
    this.installPageHandlers();
    const waiting = this.saveTimers.get(orgId);
    if (waiting !== undefined) {
      clearTimeout(waiting.timer);
      this.saveTimers.delete(orgId);
    }
    if (this.savesNotStarted.has(orgId)) return;
    void this.saveOrgToShell(orgId);
  }

  /**
   * Saves the organisation after the quiet time, within the bound after its
   * first unsaved write. `postpone` false (bookkeeping) starts a save when
   * none waits but never moves a waiting one later.
   */
  private scheduleSave(orgId: string, postpone = true): void {
    this.installPageHandlers();
    const now = Date.now();
    const waiting = this.saveTimers.get(orgId);
    const dueAt = snapshotSaveDueAt(now, waiting?.firstUnsavedAt ?? null, postpone, waiting?.dueAt ?? null);
    if (waiting !== undefined) {
      if (dueAt === waiting.dueAt) return;
      clearTimeout(waiting.timer);
    }
    const timer = setTimeout(
      () => {
        this.saveTimers.delete(orgId);
        void this.saveOrgToShell(orgId);
      },
      Math.max(0, dueAt - now),
    );
    this.saveTimers.set(orgId, { timer, dueAt, firstUnsavedAt: waiting?.firstUnsavedAt ?? now });
  }

  private readonly handleVisibilityChange = (): void => {
    if (document.visibilityState === "hidden") void this.flushPendingSaves();
  };

  private readonly handleBeforeUnload = (): void => {
    void this.flushPendingSaves();
  };

  private installPageHandlers(): void {
    if (this.pageHandlersInstalled || typeof window === "undefined" || typeof document === "undefined") return;
    document.addEventListener("visibilitychange", this.handleVisibilityChange);
    window.addEventListener("beforeunload", this.handleBeforeUnload);
    this.pageHandlersInstalled = true;
  }

  /**
   * Runs `operation` with the organisations loaded from the shell; a failed
   * load fails a read. When the database had to be rebuilt during the
   * operation, the shell's copy is loaded into the rebuilt one and the
   * operation runs again (every operation here is a read or an idempotent put).
   */
  private async withOrgsLoaded<T>(orgIds: readonly string[], operation: () => Promise<T>): Promise<T> {
    return this.runAcrossRebuilds(() => Promise.all(orgIds.map((orgId) => this.loadOrg(orgId))), operation);
  }

  /**
   * The same for the sync's reads of the store's own outbox: a copy that
   * cannot be loaded (already reported) never keeps the bills this store
   * holds from the server. Without the copy they are what the store has.
   */
  private async withOrgsLoadedOrAsStored<T>(orgIds: readonly string[], operation: () => Promise<T>): Promise<T> {
    return this.runAcrossRebuilds(() => Promise.allSettled(orgIds.map((orgId) => this.loadOrg(orgId))), operation);
  }

  /**
   * The same for writes, which load first so that they land on top of the
   * shell's copy rather than under it. A copy that cannot be loaded (already
   * reported) does not stop the write: the data is then safer in IndexedDB
   * than nowhere, and a cloud repair must still be able to write.
   */
  private async writeWithOrgsLoaded(orgIds: readonly string[], operation: (generation: number) => Promise<void>): Promise<void> {
    await this.tracked(this.runAcrossRebuilds(() => Promise.allSettled(orgIds.map((orgId) => this.loadOrg(orgId))), operation));
  }

  /**
   * The plan, decided only on the store this write loaded. Another call can
   * find the store deleted and created again between this write's load and
   * its transaction (the loads dropped, the copy not yet back): decided
   * there, a bill would take its number from an empty counter and be stored
   * with it, and running it again after the copy is back answers that stored
   * bill. The transaction is dropped before it writes instead, and the write
   * runs again on the copy.
   */
  private decidedOnLoadedStore<TResult>(
    plan: LocalWritePlan<TResult>,
    generation: number,
    onDecided: (outcome: LocalWriteOutcome<TResult>) => void,
  ): LocalWritePlan<TResult> {
    return {
      ...plan,
      decide: (found) => {
        if (this.repairGeneration !== generation) throw new LocalDbRecreatedError();
        const outcome = plan.decide(found);
        onDecided(outcome);
        return outcome;
      },
    };
  }

  private async runAcrossRebuilds<T>(load: () => Promise<unknown>, operation: (generation: number) => Promise<T>): Promise<T> {
    for (let attempt = 1; ; attempt += 1) {
      await load();
      const generation = this.repairGeneration;
      let result: T;
      try {
        result = await operation(generation);
      } catch (error) {
        // The operation found the database created again and wrote nothing:
        // the loads were dropped, so the next round puts the copy back first.
        if (error instanceof LocalDbRecreatedError && attempt < MAX_RUNS_ACROSS_REBUILDS) continue;
        throw error;
      }
      if (generation === this.repairGeneration || attempt >= MAX_RUNS_ACROSS_REBUILDS) return result;
    }
  }

  /** For operations without a load of their own: once more after the database was found created again. */
  private async retryOnRecreated<T>(operation: () => Promise<T>): Promise<T> {
    try {
      return await operation();
    } catch (error) {
      if (!(error instanceof LocalDbRecreatedError)) throw error;
      return operation();
    }
  }

  private loadOrg(orgId: string): Promise<void> {
    let loading = this.loads.get(orgId);
    if (!loading) {
      const started = this.loadOrgFromShell(orgId);
      loading = started;
      this.loads.set(orgId, started);
      started.catch(() => {
        if (this.loads.get(orgId) === started) this.loads.delete(orgId);
      });
    }
    return loading;
  }

  /** `asStored`: an organisation whose copy cannot be loaded (reported by its load) does not fail the call. */
  private async loadAllOrgs({ asStored = false }: { asStored?: boolean } = {}): Promise<void> {
    let listed: unknown;
    try {
      listed = await shellInvoke("list_shop_orgs", {});
    } catch (error) {
      const message = errorText(error, LOCAL_DB_SHELL_TEXTS.couldNotLoad);
      reportLocalDbError(null, message);
      throw new Error(message);
    }
    // Only the signed-in user's own organisations: the shell's folder may hold
    // the shops of other people who used this PC. The session answers through
    // its hand-off, since the session store itself reaches the local store.
    const orgIds = Array.isArray(listed)
      ? listed.filter((orgId) => isPlainOrgIdComponent(orgId) && isOrganizationOfSignedInUser(orgId))
      : [];
    const loading = orgIds.map((orgId) => this.loadOrg(orgId));
    if (asStored) await Promise.allSettled(loading);
    else await Promise.all(loading);
  }

  /**
   * True when this store already holds what the shell's copy holds: an
   * earlier page of this window loaded or saved the copy at a revision the
   * store has kept (a store emptied behind the program's back starts again
   * from revision 0). Writes the store holds beyond it (the page closed inside
   * the save delay) are sent on.
   */
  private async holdsShellCopy(orgId: string): Promise<boolean> {
    const marked = this.marks.read(orgId);
    if (marked === null) return false;
    const { revision } = await this.store.writeClock(orgId);
    if (revision === 0 || revision < marked) return false;
    if (revision > marked) this.scheduleSave(orgId);
    return true;
  }

  private async loadOrgFromShell(orgId: string): Promise<void> {
    try {
      if (!isPlainOrgIdComponent(orgId)) throw new Error(LOCAL_DB_SHELL_TEXTS.invalidOrgId);
      // The load that finds the database created again is itself what puts
      // the copy back: it simply goes on.
      if (await this.retryOnRecreated(() => this.holdsShellCopy(orgId))) return;
      // A new window (the program started again) tells the shell the revision
      // its store holds: a copy known to hold nothing later answers no records,
      // so a restart does not read the whole shop in again.
      const { revision } = await this.retryOnRecreated(() => this.store.writeClock(orgId));
      const answer = await shellInvoke("load_shop_db", revision > 0 ? { orgId, holdsRevision: revision } : { orgId });
      const text = typeof answer === "string" ? snapshotTextFromShellAnswer(answer) : null;
      const outcome = text === null ? null : await this.retryOnRecreated(() => this.store.importShopSnapshot(text));
      // Part of the copy could not be read: everything that could is in the
      // store now, and the user is told what was lost in the shell's words.
      const unreadable = text === null ? null : unreadableNoteOf(text);
      if (unreadable !== null) reportLocalDbError(orgId, unreadable);
      if (outcome === null) await this.retryOnRecreated(() => this.store.noteShellCopyMissing(orgId));
      // Writes the shell's copy lacks (the page closed inside the save delay,
      // or its save failed) are still on the store's list: send them on.
      // A save with nothing on the list sends nothing.
      if (outcome === null || (outcome.kind === "filled" && outcome.localAhead)) this.scheduleSave(orgId, false);
      else if (outcome.kind !== "ignored") {
        this.marks.write(orgId, (await this.retryOnRecreated(() => this.store.writeClock(orgId))).revision);
      }
    } catch (error) {
      const message = errorText(error, LOCAL_DB_SHELL_TEXTS.couldNotLoad);
      reportLocalDbError(orgId, message);
      throw new Error(message);
    }
  }

  // Never rejects: save failures are reported, and the data stays in
  // IndexedDB (with its list of what the shell lacks) for the next save.
  //
  // Only what changed goes to the shell, and the shell adds it beside its
  // copy: a save never replaces the copy, so no save can drop a bill the copy
  // holds (a store emptied under the page, or one that has not loaded the
  // copy yet, only ever adds its own records). The work is the change set's,
  // whatever the shop's size.
  private async saveNow(orgId: string): Promise<void> {
    if (!isPlainOrgIdComponent(orgId)) {
      reportLocalDbError(orgId, LOCAL_DB_SHELL_TEXTS.invalidOrgId);
      return;
    }
    try {
      for (let attempt = 1; attempt <= MAX_RUNS_ACROSS_REBUILDS; attempt += 1) {
        try {
          await this.loadOrg(orgId);
        } catch {
          // Reported by the load. Without the shell's copy in the store an
          // export could be missing what only that copy holds.
          return;
        }
        const generation = this.repairGeneration;
        let pending;
        try {
          pending = await this.store.exportShopChanges(orgId);
        } catch (error) {
          if (error instanceof LocalDbRecreatedError) continue;
          throw error;
        }
        if (generation !== this.repairGeneration) continue;
        // What bills sent ahead up to this export's revision is in it, as new.
        const ahead = this.sentAhead.get(orgId);
        for (const [key, sentAt] of ahead ?? []) if (sentAt <= pending.revision) ahead?.delete(key);
        if (ahead?.size === 0) this.sentAhead.delete(orgId);
        if (pending.changes === null) return;
        // Nothing leaves the list until every part is in: a save cut short
        // sends the parts again, and laying one over the copy twice changes
        // nothing. A bill written meanwhile goes to the shell on its own
        // without waiting for these parts; the parts after it leave out what
        // it brought, of which they hold older copies.
        for (const whole of splitChangeSet(pending.changes, SHELL_CHANGES_MAX_RECORDS)) {
          const part = withoutNewerRecords(whole, await this.recordsSentAheadOf(orgId, pending.revision));
          if (part === null) continue;
          const answer = await shellInvoke("append_shop_changes", { orgId, dataBase64: snapshotToBase64(part) });
          if (answer === null || answer === undefined) {
            reportLocalDbError(orgId, LOCAL_DB_SHELL_TEXTS.couldNotSave);
            return;
          }
        }
        // A store created again since the export counts its writes afresh:
        // its list must keep what it holds, so nothing is forgotten there.
        if (generation !== this.repairGeneration) return;
        try {
          await this.store.forgetShopChanges(orgId, pending.revision);
        } catch (error) {
          if (error instanceof LocalDbRecreatedError) return;
          throw error;
        }
        this.marks.write(orgId, pending.revision);
        return;
      }
    } catch (error) {
      reportLocalDbError(orgId, errorText(error, LOCAL_DB_SHELL_TEXTS.couldNotSave));
    }
  }
}
