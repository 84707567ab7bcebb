// What one page life hands to the next. In the desktop program every page
// change is a new document, so without this each page would start the
// application over: every query asked again, the frame's polls run again,
// the sync scheduler's quiet time begun again. The window's session storage
// outlives the document, so what the last page knew is kept there, for the
// signed-in user and the active organisation only, and dropped at sign-in,
// sign-out and organisation switch (`clearPageCarry`).
//
// What is carried:
// - the query cache's answers with their times (saved when the page goes,
//   `saveCarriedQueries`), taken up by the next page's query client
//   (`hydrateCarriedQueries`) while younger than the cache keeps an answer;
//   the cache's own staleTime then decides what is asked again;
// - answers read outside the query cache (`carriedRead`: the books status, the
//   version document), each with its time;
// - the sync scheduler's memory (`carriedSyncMemory`), per organisation;
// - facts of the organisation's start work (`carriedStartFact`): a start-up
//   repair or first pull already done in this window, the outbox counts the
//   books status was last read against, so a later page does not redo them;
// - whether the server answered the last request (`carriedServerReachable`),
//   which is not the organisation's and survives a switch.
//
// A write marks what it touches (`markCarriedWrite`, by the write's path): an
// answer older than the mark is neither carried nor taken up, so the page
// after a saved bill asks again for the bill history and the dashboard. No
// tokens or secrets are carried: only the organisation's query answers, and
// keys that name settings, PINs or tokens are left out.
//
// Session storage is outside the page's control (another build's page, a
// damaged or planted value): everything read back from it is checked for its
// shape before use, and what fails is dropped and asked again; a query
// answer is checked against its own query's answer shape
// (carried-answer-shapes), and a query whose shape is not known there is not
// carried. The error view's "Try again" drops the whole carry (`dropPageCarry`).
import { dehydrate, hashKey, hydrate, type DehydratedState, type QueryClient, type QueryKey } from "@tanstack/react-query";

import { windowSessionStorage } from "../shell/local-storage";
import { carriedAnswerFits, hasCarriedShape } from "./carried-answer-shapes";

export const PAGE_CARRY_KEYS = {
  /** The organisation's carried query answers (written when a page goes). */
  queries: "vantrel.page-carry.v1.queries",
  /** Owner, carried reads, write marks and the scheduler's memory (small; written as they change). */
  state: "vantrel.page-carry.v1.state",
  /** The window's own facts, kept through sign-out and switches: server reachability. */
  window: "vantrel.page-carry.v1.window",
} as const;

export const PAGE_CARRY_LIMITS = {
  /** As long as the query cache keeps an answer without a user (its gcTime). */
  maxAgeMs: 600_000,
  /** A larger answer (a whole catalogue) is asked again rather than carried. */
  entryChars: 400_000,
  /** All carried answers together; session storage holds about 5 MB for every use. */
  totalChars: 1_500_000,
} as const;

/** Segments of query keys whose answers are never carried: settings may hold keys and PINs. */
const UNCARRIED_KEY_WORDS = ["settings", "config", "secret", "token", "pin", "password", "whatsapp", "exit"] as const;

// ---------------------------------------------------------------------------
// Families a write touches
//
// A family is the part of a query key after ["org", orgId]: ["shop",
// "invoices"] covers every bill list. The empty family covers everything.

export type CarryFamily = readonly string[];

/** Every answer of the organisation (a change of branch, a write the table does not know). */
export const CARRY_EVERYTHING: readonly CarryFamily[] = [[]];

const SHOP = (...names: string[]): CarryFamily[] => names.map((name) => ["shop", name]);

const SALE_FAMILIES: readonly CarryFamily[] = [
  ...SHOP(
    "invoices",
    "sales",
    "staff-invoices",
    "dashboard",
    "inventory",
    "picker",
    "inventory-analytics",
    "customers",
    "customer-registry",
    "customer-by-phone",
    "engagement",
    "membership-preview",
    "invoice-counter",
    "held-bills",
    "top-customers",
    "profit",
    "returns",
    "credit-ledger",
    "activity",
    "cash-counts",
    // The reports a bill moves besides the hub's summary: sales by channel and who owes what.
    "channels",
    "payment-reminders",
  ),
  ["dashboard"],
  ["books"],
  ["notifications"],
];

const STOCK_FAMILIES: readonly CarryFamily[] = [
  ...SHOP("inventory", "picker", "inventory-analytics", "categories", "dashboard", "activity"),
  ["dashboard"],
  ["notifications"],
];

/** Writes by path prefix (query cut), first match wins; a write matching none marks everything. */
const WRITE_FAMILIES: readonly (readonly [string, readonly CarryFamily[]])[] = [
  ["/api/v1/shop/held-bills", SHOP("held-bills")],
  ["/api/v1/shop/sales", SALE_FAMILIES],
  ["/api/v1/shop/tax-invoices", SALE_FAMILIES],
  ["/api/v1/shop/retail-invoices", SALE_FAMILIES],
  ["/api/v1/shop/returns", SALE_FAMILIES],
  ["/api/v1/shop/inventory", STOCK_FAMILIES],
  ["/api/v1/shop/products", STOCK_FAMILIES],
  ["/api/v1/shop/categories", STOCK_FAMILIES],
  ["/api/v1/shop/customers", SHOP("customers", "customer-registry", "customer-by-phone", "engagement", "membership-preview")],
  ["/api/v1/shop/engagement", SHOP("customers", "customer-registry", "engagement", "membership-preview", "invoices", "dashboard")],
  ["/api/v1/shop/purchases", [...SHOP("purchases", "suppliers"), ...STOCK_FAMILIES, ["books"]]],
  ["/api/v1/shop/suppliers", SHOP("suppliers", "purchases")],
  ["/api/v1/shop/expenses", [...SHOP("expenses", "expense-categories", "dashboard", "profit", "activity"), ["dashboard"], ["books"]]],
  ["/api/v1/shop/udhaar", [...SHOP("credit-ledger", "customers", "payment-reminders", "dashboard", "activity"), ["dashboard"], ["books"]]],
  ["/api/v1/staff", [["staff"]]],
  ["/api/v1/notifications", [["notifications"]]],
  ["/api/v1/books", [["books"]]],
];

/** Requests that change no data of the organisation (sign-in, token refresh, push registration, sync's own calls). */
const NO_DATA_WRITES = ["/api/v1/auth/", "/api/v1/notifications/push-token", "/api/v1/sync/", "/api/v1/search"] as const;

/** Reads sent as a POST (a bill's quote, an offer preview, a PIN check): the last path segment says so. */
const READ_LIKE_POSTS: ReadonlySet<string> = new Set(["quote", "preview", "lookup", "verify", "validate", "search"]);

/** What an outbox item of each kind changed once the server applied it: the path its write was made on. */
const OUTBOX_KIND_PATHS: Readonly<Record<string, string>> = {
  "sale.create": "/api/v1/shop/sales",
  "return.create": "/api/v1/shop/returns",
  "stock.adjust": "/api/v1/shop/inventory",
  "customer.upsert": "/api/v1/shop/customers",
  "purchase.create": "/api/v1/shop/purchases",
  "expense.create": "/api/v1/shop/expenses",
  "udhaar.payment": "/api/v1/shop/udhaar",
  "attendance.check_in": "/api/v1/staff",
  "attendance.check_out": "/api/v1/staff",
  "attendance.correct": "/api/v1/staff",
};

function pathOnly(path: string): string {
  const cut = path.split("?")[0] ?? "";
  // A full URL (a raw fetch) is matched by its path.
  const scheme = cut.indexOf("://");
  if (scheme === -1) return cut;
  const slash = cut.indexOf("/", scheme + 3);
  return slash === -1 ? "/" : cut.slice(slash);
}

function isUnder(path: string, prefix: string): boolean {
  return path === prefix || path.startsWith(prefix.endsWith("/") ? prefix : `${prefix}/`);
}

/** The families a write of `method` on `path` touches; none for a read or a request that changes no data. */
export function writeFamilies(path: string, method: string): readonly CarryFamily[] {
  const verb = method.toUpperCase();
  if (verb === "GET" || verb === "HEAD" || verb === "OPTIONS") return [];
  const plain = pathOnly(path);
  if (NO_DATA_WRITES.some((prefix) => plain.startsWith(prefix))) return [];
  if (READ_LIKE_POSTS.has(plain.split("/").filter(Boolean).at(-1) ?? "")) return [];
  for (const [prefix, families] of WRITE_FAMILIES) {
    if (isUnder(plain, prefix)) return families;
  }
  return CARRY_EVERYTHING;
}

/**
 * Families whose answers only the server makes, from what it has been sent.
 * A write the device answers (a bill saved at the counter, kept in its
 * outbox) cannot change them: they change when its push reaches the server,
 * which marks them then (`outboxKindFamilies`).
 */
const SERVER_ONLY_FAMILIES: readonly CarryFamily[] = [["notifications"]];

/** The families a write of `method` on `path` touches when the device's local API answers it. */
export function deviceWriteFamilies(path: string, method: string): readonly CarryFamily[] {
  return writeFamilies(path, method).filter(
    (family) => !SERVER_ONLY_FAMILIES.some((server) => server.every((part, index) => family[index] === part)),
  );
}

/** The families that outbox items of these kinds touch once the server applies them; an unknown kind touches everything. */
export function outboxKindFamilies(kinds: readonly string[]): readonly CarryFamily[] {
  const families: CarryFamily[] = [];
  for (const kind of new Set(kinds)) {
    const path = OUTBOX_KIND_PATHS[kind];
    if (path === undefined) return CARRY_EVERYTHING;
    families.push(...writeFamilies(path, "POST"));
  }
  return families;
}

function familyName(family: CarryFamily): string {
  return family.join("/");
}

function familyOfName(name: string): CarryFamily {
  return name === "" ? [] : name.split("/");
}

/** True when `queryKey` (["org", orgId, ...]) lies in `family`. */
export function keyInFamily(queryKey: QueryKey, family: CarryFamily): boolean {
  return family.every((part, index) => queryKey[index + 2] === part);
}

/** True when a write touching the key's family was marked at or after the answer's time. */
export function isMarkedStale(queryKey: QueryKey, answeredAt: number, marks: Readonly<Record<string, number>>): boolean {
  for (const [name, markedAt] of Object.entries(marks)) {
    if (markedAt >= answeredAt && keyInFamily(queryKey, familyOfName(name))) return true;
  }
  return false;
}

/** Whether a query key's answer may be carried for `orgId`: the organisation's own, and no settings, PINs or tokens. */
export function isCarriableKey(queryKey: QueryKey, orgId: string): boolean {
  if (queryKey[0] !== "org" || queryKey[1] !== orgId || orgId === "") return false;
  return !queryKey.some((part) => {
    if (typeof part !== "string") return false;
    const lower = part.toLowerCase();
    return UNCARRIED_KEY_WORDS.some((word) => lower.includes(word));
  });
}

// ---------------------------------------------------------------------------
// The carried state

interface CarriedAnswer {
  at: number;
  value: unknown;
}

/** The sync scheduler's memory for one organisation (epoch ms, 0 for never). */
export interface CarriedSyncMemory {
  /** When the scheduler first took the organisation up in this window. */
  takenUpAt: number;
  lastTickAt: number;
  lastPullOnlyAt: number;
}

interface CarryState {
  v: 1;
  orgId: string | null;
  userId: string | null;
  reads: Record<string, CarriedAnswer>;
  /** Family name -> time of the latest write touching it. */
  marks: Record<string, number>;
  sync: Record<string, CarriedSyncMemory>;
  /** Start-work facts of the organisation (`carriedStartFact`), by name. */
  facts: Record<string, string>;
}

interface WindowState {
  v: 1;
  serverReachable: boolean;
  reachabilityAt: number;
  /** Reads that belong to no organisation (the version document). */
  reads: Record<string, CarriedAnswer>;
}

function emptyState(): CarryState {
  return { v: 1, orgId: null, userId: null, reads: {}, marks: {}, sync: {}, facts: {} };
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function readJson(key: string): unknown {
  try {
    const text = windowSessionStorage()?.getItem(key);
    return text ? (JSON.parse(text) as unknown) : null;
  } catch {
    return null;
  }
}

function writeJson(key: string, value: unknown): void {
  try {
    windowSessionStorage()?.setItem(key, JSON.stringify(value));
  } catch {
    // Not carried: the next page asks again, as without this module.
  }
}

function removeKey(key: string): void {
  try {
    windowSessionStorage()?.removeItem(key);
  } catch {
    // Storage went away: nothing is carried there either.
  }
}

function isFiniteTime(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

/** The entries of `value` that `keep` accepts; nothing for a value that is no record. */
function recordOf<T>(value: unknown, keep: (entry: unknown) => entry is T): Record<string, T> {
  const kept: Record<string, T> = {};
  if (!isRecord(value)) return kept;
  for (const [key, entry] of Object.entries(value)) {
    if (keep(entry)) kept[key] = entry;
  }
  return kept;
}

function isCarriedAnswer(value: unknown): value is CarriedAnswer {
  return isRecord(value) && isFiniteTime(value.at) && "value" in value && value.value !== undefined;
}

function isSyncMemoryRecord(value: unknown): value is CarriedSyncMemory {
  return isRecord(value);
}

function parseState(value: unknown): CarryState {
  if (!isRecord(value) || value.v !== 1) return emptyState();
  return {
    v: 1,
    orgId: typeof value.orgId === "string" ? value.orgId : null,
    userId: typeof value.userId === "string" ? value.userId : null,
    reads: recordOf(value.reads, isCarriedAnswer),
    marks: recordOf(value.marks, isFiniteTime),
    // Each time is checked where it is read (`carriedSyncMemory`).
    sync: recordOf(value.sync, isSyncMemoryRecord),
    facts: recordOf(value.facts, (entry): entry is string => typeof entry === "string"),
  };
}

const page: {
  state: CarryState | null;
  windowState: WindowState | null;
  client: QueryClient | null;
  reads: Map<string, Promise<unknown>>;
  generation: number;
  saveInstalled: boolean;
  /** Answers the page holds from before this time belong to a session or organisation left: never saved. */
  clearedAt: number;
  /** The hashes of the answers this page took from the carry. */
  hydrated: Set<string>;
} = {
  state: null,
  windowState: null,
  client: null,
  reads: new Map(),
  generation: 0,
  saveInstalled: false,
  clearedAt: 0,
  hydrated: new Set(),
};

function state(): CarryState {
  page.state ??= parseState(readJson(PAGE_CARRY_KEYS.state));
  return page.state;
}

function saveState(): void {
  if (page.state) writeJson(PAGE_CARRY_KEYS.state, page.state);
}

/** Takes the carried state for `orgId`: a state of another organisation is dropped. */
function stateFor(orgId: string): CarryState {
  const current = state();
  if (current.orgId !== orgId) {
    page.state = { ...emptyState(), orgId, userId: current.orgId === null ? current.userId : null };
    removeKey(PAGE_CARRY_KEYS.queries);
    saveState();
  }
  return state();
}

function pruneMarks(marks: Record<string, number>, now: number): void {
  for (const [name, at] of Object.entries(marks)) {
    if (!(now - at < PAGE_CARRY_LIMITS.maxAgeMs)) delete marks[name];
  }
}

/**
 * Forgets everything carried for the user and organisation: sign-in,
 * sign-out and organisation switch. What the page's query client holds from
 * before is not saved when the page goes (the page itself drops it: the
 * switcher removes the organisation's answers, a sign-out leaves the page).
 */
export function clearPageCarry(now: number = Date.now()): void {
  page.generation += 1;
  page.reads.clear();
  page.state = emptyState();
  page.clearedAt = now;
  removeKey(PAGE_CARRY_KEYS.state);
  removeKey(PAGE_CARRY_KEYS.queries);
}

/**
 * The signed-in user as the session found them: a carry left by someone else
 * (a sign-in the page did not see) is dropped, and so are the answers the
 * page took from it.
 */
export function confirmCarryOwner(userId: string, orgId: string | null): void {
  const current = state();
  if (current.userId !== null && current.userId !== userId) {
    clearPageCarry();
    page.client?.removeQueries({ queryKey: ["org"] });
  }
  const next = orgId ? stateFor(orgId) : state();
  if (next.userId === userId) return;
  next.userId = userId;
  saveState();
}

// ---------------------------------------------------------------------------
// Write marks

export interface MarkOptions {
  now?: number;
  /**
   * Ask the page's shown answers again at once: the server applied changes
   * this page did not make itself (a sync push), so nothing on the page
   * refreshes them otherwise.
   */
  refetchShown?: boolean;
}

/** Marks what a write touched: answers from before it are not carried to later pages nor shown from the cache. */
export function markCarriedFamilies(orgId: string | null, families: readonly CarryFamily[], options: MarkOptions = {}): void {
  const now = options.now ?? Date.now();
  if (!orgId || families.length === 0) return;
  const carried = stateFor(orgId);
  pruneMarks(carried.marks, now);
  for (const family of families) carried.marks[familyName(family)] = now;
  for (const [key, answer] of Object.entries(carried.reads)) {
    if (readTouched(key, families)) delete carried.reads[key];
    else if (!(now - answer.at < PAGE_CARRY_LIMITS.maxAgeMs)) delete carried.reads[key];
  }
  const inFlightOfOrg = inFlightKey(orgId, "");
  for (const key of [...page.reads.keys()]) {
    if (key.startsWith(inFlightOfOrg) && readTouched(key.slice(inFlightOfOrg.length), families)) page.reads.delete(key);
  }
  saveState();
  // Marked only, unless asked: the page's own refreshes after its write stay
  // its own; a marked answer is asked again by its next user. One pass over
  // the cache for all the families, so an answer in two is asked once.
  void page.client?.invalidateQueries({
    queryKey: ["org", orgId],
    predicate: (query) => families.some((family) => keyInFamily(query.queryKey, family)),
    refetchType: options.refetchShown ? "active" : "none",
  });
}

/**
 * Marks what a request of `method` on `path` writes (see `writeFamilies`);
 * `onDevice`: the device's local API answered it, the server has not seen it.
 */
export function markCarriedWrite(
  orgId: string | null,
  path: string,
  method: string,
  now: number = Date.now(),
  onDevice = false,
): void {
  markCarriedFamilies(orgId, onDevice ? deviceWriteFamilies(path, method) : writeFamilies(path, method), { now });
}

// ---------------------------------------------------------------------------
// Carried reads (outside the query cache)

/** A carried read's key names the families it reads, "family/name|rest", so writes reach it. */
export function carriedReadKey(family: CarryFamily, name: string): string {
  return `${familyName(family)}|${name}`;
}

/** This page's key of a read in flight: its organisation, then the carried key. */
function inFlightKey(orgId: string | null, key: string): string {
  return `${orgId ?? ""}\u0000${key}`;
}

function readTouched(key: string, families: readonly CarryFamily[]): boolean {
  const cut = key.indexOf("|");
  if (cut === -1) return false;
  const readFamily = familyOfName(key.slice(0, cut));
  return families.some((family) => family.every((part, index) => readFamily[index] === part));
}

/** True when a write touching the read `key` was marked at or after `since`. */
function markedSince(orgId: string, key: string, since: number): boolean {
  return Object.entries(stateFor(orgId).marks).some(([name, at]) => at >= since && readTouched(key, [familyOfName(name)]));
}

export interface CarriedReadOptions {
  /** An answer younger than this is used without asking. */
  freshMs: number;
  /** Ask whatever is carried; the answer is carried as usual. */
  network?: boolean;
  /** Whether a carried answer has the shape the caller reads; one that has not is asked again. */
  accept?: (value: unknown) => boolean;
  now?: () => number;
}

/** The carried reads of `orgId`, or the window's own for null. */
function readsOf(orgId: string | null): Record<string, CarriedAnswer> {
  return orgId === null ? windowState().reads : stateFor(orgId).reads;
}

function saveReadsOf(orgId: string | null): void {
  if (orgId === null) writeJson(PAGE_CARRY_KEYS.window, windowState());
  else saveState();
}

/**
 * The answer for `key` of `orgId` (null: a read of no organisation, kept
 * through sign-out): one request per page at a time, and a carried answer
 * while it is fresh. A failure is not carried.
 */
export function carriedRead<T>(orgId: string | null, key: string, load: () => Promise<T>, options: CarriedReadOptions): Promise<T> {
  const now = options.now ?? Date.now;
  const pageKey = inFlightKey(orgId, key);
  const inFlight = page.reads.get(pageKey);
  if (inFlight) return inFlight as Promise<T>;
  // While the server does not answer, a carried answer would pass for its
  // word: the caller's own reading (the server, then the device) decides.
  if (!options.network && carriedServerReachable()) {
    const kept = readsOf(orgId)[key];
    const age = kept ? now() - kept.at : Infinity;
    const usable = kept !== undefined && (options.accept?.(kept.value) ?? true);
    if (kept && usable && age >= 0 && age < options.freshMs) return Promise.resolve(kept.value as T);
  }
  const started = page.generation;
  const startedAt = now();
  const request = load().then(
    (value) => {
      if (page.reads.get(pageKey) === request) page.reads.delete(pageKey);
      // A read of no organisation outlives a clear. An organisation's answer
      // asked for before a clear, or before a write that touches it ended, may
      // belong to the session left or not hold the write.
      if (orgId === null || (started === page.generation && !markedSince(orgId, key, startedAt))) {
        readsOf(orgId)[key] = { at: startedAt, value };
        saveReadsOf(orgId);
      }
      return value;
    },
    (error: unknown) => {
      if (page.reads.get(pageKey) === request) page.reads.delete(pageKey);
      throw error;
    },
  );
  page.reads.set(pageKey, request);
  return request;
}

// ---------------------------------------------------------------------------
// The frame's polls

/** When a poll is next due: its interval after the last answer or failure, at once when it never ran. */
export function nextPollInMs(intervalMs: number, lastAt: number, now: number): number {
  if (!(lastAt > 0)) return 0;
  const age = now - lastAt;
  if (age < 0) return intervalMs;
  return Math.max(0, intervalMs - age);
}

interface PolledState {
  state: { dataUpdatedAt: number; errorUpdatedAt: number };
}

/** The minimum pause between two polls, should the clock jump. */
const MIN_POLL_PAUSE_MS = 1_000;

/**
 * Query options for a frame poll (notifications, the unread count) whose
 * answers are carried: it runs on its interval across page lives. A page
 * takes an answer younger than the interval without asking, and asks when
 * the interval since the last answer (or failure) has run out.
 */
export function carriedPollOptions(intervalMs: number) {
  const lastAt = (query: PolledState) => Math.max(query.state.dataUpdatedAt, query.state.errorUpdatedAt);
  return {
    refetchOnMount: (query: PolledState) => nextPollInMs(intervalMs, lastAt(query), Date.now()) === 0,
    refetchInterval: (query: PolledState) => {
      const next = nextPollInMs(intervalMs, lastAt(query), Date.now());
      return next === 0 ? intervalMs : Math.max(MIN_POLL_PAUSE_MS, next);
    },
  };
}

// ---------------------------------------------------------------------------
// The sync scheduler's memory

const NO_SYNC_MEMORY: CarriedSyncMemory = { takenUpAt: 0, lastTickAt: 0, lastPullOnlyAt: 0 };

function finiteTime(value: unknown, now: number): number {
  // A time ahead of the clock (the clock was set back) would hold runs back for good.
  return typeof value === "number" && Number.isFinite(value) && value > 0 && value <= now ? value : 0;
}

export function carriedSyncMemory(orgId: string, now: number = Date.now()): CarriedSyncMemory {
  const kept = stateFor(orgId).sync[orgId];
  if (!isRecord(kept)) return { ...NO_SYNC_MEMORY };
  return {
    takenUpAt: finiteTime(kept.takenUpAt, now),
    lastTickAt: finiteTime(kept.lastTickAt, now),
    lastPullOnlyAt: finiteTime(kept.lastPullOnlyAt, now),
  };
}

export function carrySyncMemory(orgId: string, changes: Partial<CarriedSyncMemory>): void {
  const carried = stateFor(orgId);
  carried.sync[orgId] = { ...NO_SYNC_MEMORY, ...carried.sync[orgId], ...changes };
  saveState();
}

// ---------------------------------------------------------------------------
// Facts of the organisation's start work

/**
 * What an earlier page of this window recorded under `name` for the
 * organisation, or null. Recorded facts go with the rest of the carry at
 * sign-in, sign-out and organisation switch, so a new session does its start
 * work again.
 */
export function carriedStartFact(orgId: string, name: string): string | null {
  const current = state();
  if (current.orgId !== orgId) return null;
  return Object.hasOwn(current.facts, name) ? current.facts[name] : null;
}

/** Records a start-work fact; one about an organisation other than the carried one is not kept (nor does it drop that one's carry). */
export function carryStartFact(orgId: string, name: string, value: string): void {
  const current = state();
  if (current.orgId !== null && current.orgId !== orgId) return;
  const carried = stateFor(orgId);
  if (carried.facts[name] === value) return;
  carried.facts[name] = value;
  saveState();
}

// ---------------------------------------------------------------------------
// Server reachability (the window's, not the organisation's)

function windowState(): WindowState {
  if (!page.windowState) {
    const kept = readJson(PAGE_CARRY_KEYS.window);
    page.windowState =
      isRecord(kept) && kept.v === 1 && typeof kept.serverReachable === "boolean"
        ? {
            v: 1,
            serverReachable: kept.serverReachable,
            reachabilityAt: isFiniteTime(kept.reachabilityAt) ? kept.reachabilityAt : 0,
            reads: recordOf(kept.reads, isCarriedAnswer),
          }
        : { v: 1, serverReachable: true, reachabilityAt: 0, reads: {} };
  }
  return page.windowState;
}

/** Whether the server answered the last request of this window (true before any). */
export function carriedServerReachable(): boolean {
  return windowState().serverReachable;
}

/**
 * Notes whether the server answered. When it answers again after an outage,
 * what the page read meanwhile came from this device: it is asked again, so
 * the server's figures replace it, and none of it is carried.
 */
export function carryServerReachable(reachable: boolean, now: number = Date.now()): void {
  const current = windowState();
  if (current.serverReachable === reachable && current.reachabilityAt !== 0) return;
  const regained = reachable && !current.serverReachable;
  page.windowState = { ...current, serverReachable: reachable, reachabilityAt: now };
  writeJson(PAGE_CARRY_KEYS.window, page.windowState);
  if (regained) void page.client?.invalidateQueries();
}

// ---------------------------------------------------------------------------
// The query cache

/** The JSON kind of an answer; null for what JSON does not carry. */
type AnswerKind = "object" | "array" | "string" | "number" | "boolean" | "null";

function answerKind(value: unknown): AnswerKind | null {
  if (value === null) return "null";
  if (Array.isArray(value)) return "array";
  switch (typeof value) {
    case "object":
      return "object";
    case "string":
      return "string";
    case "number":
      return Number.isFinite(value) ? "number" : null;
    case "boolean":
      return "boolean";
    default:
      return null;
  }
}

/** One carried answer as written: its key, its time, and the kind of answer the page had. */
interface CarriedQueryEntry {
  queryKey: QueryKey;
  queryHash: string;
  dataUpdatedAt: number;
  kind: AnswerKind;
  data: unknown;
  /** "infinite" for a list read page by page. */
  queryType?: string;
}

const INFINITE = "infinite";

/** A list read page by page as the query cache keeps it: its pages and their cursors, one each. */
function isInfiniteAnswer(data: unknown): boolean {
  if (!isRecord(data) || !Array.isArray(data.pages) || !Array.isArray(data.pageParams)) return false;
  if (data.pages.length !== data.pageParams.length) return false;
  return data.pages.every((page) => page !== null && typeof page === "object");
}

interface CarriedQueries {
  v: 2;
  orgId: string;
  queries: CarriedQueryEntry[];
}

type CarriedQuery = DehydratedState["queries"][number];

function entryOf(query: CarriedQuery): CarriedQueryEntry | null {
  const kind = answerKind(query.state.data);
  if (kind === null) return null;
  const entry: CarriedQueryEntry = { queryKey: query.queryKey, queryHash: query.queryHash, dataUpdatedAt: query.state.dataUpdatedAt, kind, data: query.state.data };
  if (query.queryType === INFINITE) entry.queryType = INFINITE;
  return entry;
}

/**
 * A carried entry read back, as the query cache takes it up, or null when it
 * is not of the shape written: no record, a key that is not a list or not
 * the one its hash names, no time, or an answer of another kind than the page
 * had (a list that became a text); a list read page by page also needs its
 * pages.
 */
export function carriedQueryOf(value: unknown): CarriedQuery | null {
  if (!isRecord(value) || !Array.isArray(value.queryKey) || typeof value.queryHash !== "string") return null;
  let hash: string;
  try {
    hash = hashKey(value.queryKey);
  } catch {
    return null;
  }
  if (hash !== value.queryHash || !isFiniteTime(value.dataUpdatedAt) || value.dataUpdatedAt <= 0) return null;
  const kind = answerKind(value.data);
  if (kind === null || kind !== value.kind) return null;
  const infinite = value.queryType === INFINITE;
  if (value.queryType !== undefined && !infinite) return null;
  if (infinite && !isInfiniteAnswer(value.data)) return null;
  return {
    ...(infinite ? { queryType: INFINITE } : {}),
    queryKey: value.queryKey,
    queryHash: hash,
    dehydratedAt: value.dataUpdatedAt,
    // The state is made here, not taken: only the answer and its time come from storage.
    state: {
      data: value.data,
      dataUpdateCount: 1,
      dataUpdatedAt: value.dataUpdatedAt,
      error: null,
      errorUpdateCount: 0,
      errorUpdatedAt: 0,
      fetchFailureCount: 0,
      fetchFailureReason: null,
      fetchMeta: null,
      isInvalidated: false,
      status: "success",
      fetchStatus: "idle",
    },
  };
}

/**
 * Whether an answer may pass to the next page: the organisation's, answered,
 * younger than the cache keeps it and not marked stale by a write.
 */
function isCarriedQueryCurrent(query: CarriedQuery, orgId: string, marks: Readonly<Record<string, number>>, now: number): boolean {
  const answeredAt = query.state.dataUpdatedAt;
  if (query.state.status !== "success" || query.state.isInvalidated) return false;
  // Only answers whose shape the next page can check are carried (see carried-answer-shapes).
  if (!isCarriableKey(query.queryKey, orgId) || !hasCarriedShape(query.queryKey)) return false;
  if (!(answeredAt > 0 && now - answeredAt < PAGE_CARRY_LIMITS.maxAgeMs)) return false;
  return !isMarkedStale(query.queryKey, answeredAt, marks);
}

/**
 * The answers worth carrying, newest first within the size budget: current
 * (`isCarriedQueryCurrent`) and small enough.
 */
export function selectCarriedQueries(
  queries: DehydratedState["queries"],
  orgId: string,
  marks: Readonly<Record<string, number>>,
  now: number,
  /** Given, receives each chosen answer's JSON text, which its size was measured by (so the save need not write it out again). */
  texts?: Map<CarriedQuery, string>,
): DehydratedState["queries"] {
  const chosen: DehydratedState["queries"] = [];
  let total = 0;
  const newestFirst = [...queries].sort((a, b) => b.state.dataUpdatedAt - a.state.dataUpdatedAt);
  for (const query of newestFirst) {
    if (!isCarriedQueryCurrent(query, orgId, marks, now)) continue;
    let text: string | undefined;
    try {
      text = JSON.stringify(query.state.data) as string | undefined;
    } catch {
      continue;
    }
    const size = text?.length ?? 0;
    if (size > PAGE_CARRY_LIMITS.entryChars || total + size > PAGE_CARRY_LIMITS.totalChars) continue;
    total += size;
    chosen.push(query);
    if (texts && text !== undefined) texts.set(query, text);
  }
  return chosen;
}

/**
 * The carried queries as JSON, each answer's text put in as measured: what
 * `JSON.stringify` gives the whole (its answer last in each entry), without
 * writing every answer out a second time as the page goes (the answers are
 * most of the carry).
 */
function carriedQueriesText(orgId: string, entries: readonly { entry: CarriedQueryEntry; dataText: string }[]): string {
  const parts = entries.map(({ entry, dataText }) => {
    const { data: _data, ...head } = entry;
    return `${JSON.stringify(head).slice(0, -1)},"data":${dataText}}`;
  });
  const envelope: Omit<CarriedQueries, "queries"> = { v: 2, orgId };
  return `${JSON.stringify(envelope).slice(0, -1)},"queries":[${parts.join(",")}]}`;
}

/** Writes the page's answers for the next page (see `selectCarriedQueries`). */
export function saveCarriedQueries(client: QueryClient, orgId: string | null, now: number = Date.now()): void {
  if (!orgId) return;
  // While the server is away the answers are this device's own: the next
  // page reads them from the device again rather than carry them past the
  // server's return.
  if (!carriedServerReachable()) {
    removeKey(PAGE_CARRY_KEYS.queries);
    return;
  }
  const carried = stateFor(orgId);
  pruneMarks(carried.marks, now);
  // Dehydrated by default are the answered queries only.
  const { queries } = dehydrate(client);
  const texts = new Map<CarriedQuery, string>();
  const chosen = selectCarriedQueries(
    // Only what the page holds: the state of a fetch in flight is not carried.
    queries.filter((query) => query.state.dataUpdatedAt > page.clearedAt).map((query) => ({
      queryKey: query.queryKey,
      queryHash: query.queryHash,
      dehydratedAt: query.dehydratedAt,
      state: { ...query.state, fetchStatus: "idle" as const, error: null, fetchFailureReason: null },
      ...(query.queryType ? { queryType: query.queryType } : {}),
    })),
    orgId,
    carried.marks,
    now,
    texts,
  );
  const entries = chosen.flatMap((query) => {
    const entry = entryOf(query);
    const dataText = texts.get(query);
    return entry && dataText !== undefined ? [{ entry, dataText }] : [];
  });
  try {
    windowSessionStorage()?.setItem(PAGE_CARRY_KEYS.queries, carriedQueriesText(orgId, entries));
  } catch {
    // Not carried: the next page asks again, as without this module.
  }
  saveState();
}

/**
 * Fills a new page's query client with the answers the last page left for
 * `orgId`; the client's staleTime then decides which are asked again.
 * Answers the page later holds are saved when it goes.
 */
export function hydrateCarriedQueries(client: QueryClient, orgId: string | null, now: number = Date.now()): void {
  page.client = client;
  installSaveOnLeave();
  if (!orgId || !carriedServerReachable() || pageWasReloaded() || state().orgId !== orgId) return;
  const carried = readJson(PAGE_CARRY_KEYS.queries);
  if (!isRecord(carried) || carried.v !== 2 || carried.orgId !== orgId || !Array.isArray(carried.queries)) return;
  // The last page saved them within the size budget; their shape, time and
  // writes since can drop one.
  const marks = state().marks;
  // An answer of its JSON kind but not its query's shape is asked again:
  // checked last, on the few entries still current.
  const queries = carried.queries
    .map(carriedQueryOf)
    .filter(
      (query): query is CarriedQuery =>
        query !== null &&
        isCarriedQueryCurrent(query, orgId, marks, now) &&
        carriedAnswerFits(query.queryKey, query.state.data, query.queryType === INFINITE),
    );
  try {
    hydrate(client, { queries, mutations: [] });
    for (const query of queries) page.hydrated.add(query.queryHash);
  } catch {
    // An unreadable carry is asked again.
    client.clear();
  }
}

/**
 * Drops everything carried, the window's own facts included, and the answers
 * this page took from the carry: the error view's "Try again", so that an
 * answer the page cannot show is asked again rather than shown again.
 */
export function dropPageCarry(): void {
  clearPageCarry();
  page.windowState = null;
  removeKey(PAGE_CARRY_KEYS.window);
  const hydrated = page.hydrated;
  page.hydrated = new Set();
  page.client?.removeQueries({ predicate: (query) => hydrated.has(query.queryHash) });
}

/**
 * Whether this document is a reload of the last one: whoever reloads asks for
 * what the server holds now, so the page starts without carried answers (a
 * page change of the program is a navigation, not a reload).
 */
export function pageWasReloaded(): boolean {
  if (typeof performance === "undefined" || typeof performance.getEntriesByType !== "function") return false;
  const [entry] = performance.getEntriesByType("navigation") as PerformanceNavigationTiming[];
  return entry?.type === "reload";
}

/** The organisation the page's requests carry, read when the page goes. */
let activeOrganization: () => string | null = () => null;

/** Tells the module which organisation the page's answers belong to (the API client's active one). */
export function setCarryOrganizationSource(source: () => string | null): void {
  activeOrganization = source;
}

function installSaveOnLeave(): void {
  if (page.saveInstalled || typeof window === "undefined" || typeof window.addEventListener !== "function") return;
  page.saveInstalled = true;
  // The page's client as it is when the page goes (a development render may make it twice).
  const save = () => {
    if (page.client) saveCarriedQueries(page.client, activeOrganization());
  };
  // pagehide runs for every page change of the program and for a reload;
  // hidden covers a window closed while the page is in front. A page that
  // goes turns hidden right after its pagehide: the answers were just saved.
  let left = false;
  window.addEventListener("pagehide", () => {
    left = true;
    save();
  });
  window.addEventListener("pageshow", () => {
    left = false;
  });
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden" && !left) save();
  });
}
