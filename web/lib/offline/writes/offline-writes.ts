// Writes made on this device while it bills locally. Each one stores its
// record at once, marked pending, moves local stock where goods move, and
// queues an outbox item that carries the request to the server.
//
// Every write is idempotent on its client id: a second write with the id of
// one already made answers the record made first, takes no new bill number and
// moves no stock again. Only what the first write did not finish (a stock move
// or the outbox item) is done on the repeat. The API client repeats a failed
// local write once, and a double-clicked checkout posts twice; neither may
// make a second bill.

import { getActiveBranchId } from "../../api/api-client";
import { todayInTimeZone } from "../../vocabulary/zoned-dates";
import { createKeyedSerialQueue } from "../store/keyed-serial-queue";
import {
  BillCounterUnknownError,
  billCounterKnown,
  billCounterTaken,
  currentFiscalYear,
  metaWithNotedCounter,
  newShopMeta,
  takeLocalBillNumber,
} from "./local-bill-number";
import { getLocalDb } from "../store/local-db";
import type {
  InvoiceKind,
  JsonObject,
  LocalRow,
  LocalSaleRecord,
  LocalWriteReads,
  OutboxItem,
  OutboxKind,
  RowStoreName,
  SaleLine,
  SaleListItem,
  ShopMeta,
} from "../store/local-db-types";
import { rupeesToPaise } from "../../money/money";
import { formatClockTime, formatElapsed } from "@/lib/staff/attendance-time";
import { isJsonObject } from "../store/local-db-types";
import { normalizeInvoiceKind } from "@/lib/invoices/bill-texts";
import { numberOrNull as numberField } from "@/lib/money/loose-numbers";
import { organizationTimeZone, requestBillCounter, sessionShopStoreCode } from "../session/session-handoffs";
import { resolveOfflineShopBranchConfig } from "../session/branch-config";
import { roundQty } from "@/lib/billing/cart";
import { textField } from "../store/record-fields";
import { toSaleListItem } from "@/lib/invoices/invoice-doc";
import { type StockMove, planOfflineReturn } from "./offline-returns";
import { newOutboxItem } from "../sync/outbox";
import { ALL_BRANCHES_ID } from "../../contract/server-contract";
import { refreshOutboxSummary, runSync } from "../sync/sync-engine";
import { withShopMetaLock } from "../store/shop-meta-lock";
import { whenWriteSyncsFree } from "../sync/write-sync-hold";
import { indianLocalMobileDigits, normalizeGstin } from "../../vocabulary/validation";
import { browserIsOnline } from "../../shell/browser-online";

export const OFFLINE_WRITE_TEXTS = {
  selectBranch: "Select a branch before billing offline.",
  walkIn: "Walk-in",
  newParty: "New party",
  invalidAttendanceBarcode: "Please scan a valid staff attendance barcode.",
  staffNotRecognized: "Staff not recognized.",
  attendanceCannotBeRecorded: "Attendance cannot be recorded.",
  scanOwnOnly: "Not allowed to scan: you may only record your own attendance.",
  scanNoMarking: "Not allowed to scan: attendance marking is not enabled for you.",
  clientIdOfAnotherOrganization: "This record id already belongs to another business on this device.",
  saleChangedMeanwhile: "This bill changed on this device while it was being saved. Save it again.",
} as const;

export const ATTENDANCE_SCAN_CODES = {
  invalidBarcode: "INVALID_BARCODE",
  staffNotRecognized: "STAFF_NOT_RECOGNIZED",
  staffInactive: "STAFF_INACTIVE",
  forbidden: "FORBIDDEN",
} as const;

/** An offline write refused with a code the caller can show with its message. */
export class OfflineWriteError extends Error {
  readonly code: string;

  constructor(code: string, message: string) {
    super(message);
    this.name = "OfflineWriteError";
    this.code = code;
  }
}

const ATTENDANCE_BARCODE_PREFIX = "SA-";
const NUMERIC_BADGE = /^\d{8,14}$/;
const PARTY_NAME_MAX = 200;
const DRAFT_NUMBER_PREFIX = "DR-OFF-";
const ORDER_NUMBER_PREFIX = "LOC-ORD-";
/** A quantity at or above this means the item is never out of stock. */
const UNLIMITED_STOCK = 9999;
/** Local stock moves remembered per item; a pull replaces the item and forgets them. */
const REMEMBERED_STOCK_MOVES = 500;

// One queue per organisation: see keyed-serial-queue for why writes must not overlap.
const writeQueue = createKeyedSerialQueue();

function newId(): string {
  return crypto.randomUUID();
}

function startSync(orgId: string, force: boolean): void {
  if (!browserIsOnline()) return;
  void whenWriteSyncsFree()
    .then(() => runSync(orgId, { force }))
    .catch(() => undefined);
}

function nullableText(value: unknown): string | null {
  const text = textField(value).trim();
  return text === "" ? null : text;
}

/** The client id a write carries, or a new one. */
function clientIdOf(payload: JsonObject): string {
  return textField(payload.clientId).trim() || newId();
}

function ownerOf(row: JsonObject): string {
  return textField(row.organizationId) || textField(row.orgId);
}

/** Refuses a record id that another organisation's record on this device already has. */
function checkOwner(row: JsonObject | null, orgId: string): void {
  if (row === null) return;
  const owner = ownerOf(row);
  if (owner && owner !== orgId) throw new Error(OFFLINE_WRITE_TEXTS.clientIdOfAnotherOrganization);
}

async function existingRow(store: RowStoreName, id: string, orgId: string): Promise<JsonObject | null> {
  const row = await getLocalDb().getById<JsonObject>(store, id);
  checkOwner(row, orgId);
  return row;
}

export interface OfflineRow {
  store: RowStoreName;
  id: string;
  data: JsonObject;
}

export interface WriteOfflineOptions {
  /** Sync at once, pushing past the scheduler's pause (default true). */
  forceSync?: boolean;
}

/** After a write queued its outbox item: the counts, then a sync when online. */
async function afterQueued(orgId: string, forceSync: boolean): Promise<void> {
  try {
    await refreshOutboxSummary(orgId);
  } catch {
    // The change is stored; the counts catch up on the next summary.
  }
  startSync(orgId, forceSync);
}

/** The outbox item of a write, or none when one with its id is queued already. */
function outboxItemUnlessQueued(
  found: LocalWriteReads,
  orgId: string,
  kind: OutboxKind,
  payload: JsonObject,
  id: string,
): OutboxItem[] {
  return found.get<OutboxItem>("outbox", id) === null ? [newOutboxItem(orgId, kind, payload, id)] : [];
}

interface OfflineWriteStep {
  /** Stored only when the store does not hold it yet (the record made first stays). */
  row?: OfflineRow;
  /** Stored as they are. */
  alsoStore?: OfflineRow[];
  /** Inventory moves applied with the write (each at most once, by its move id). */
  stockMoves?: StockMove[];
}

/**
 * Stores the write's records, its stock moves and its outbox item in one
 * transaction, so that a failure or a killed program leaves either all of it
 * or nothing: never a pending record that no outbox item will ever send.
 * Answers whether the outbox item was new.
 */
async function commitOfflineWrite(
  orgId: string,
  kind: OutboxKind,
  payload: JsonObject,
  clientId: string,
  { row, alsoStore = [], stockMoves = [] }: OfflineWriteStep,
): Promise<boolean> {
  const inventoryIds = [...new Set(stockMoves.map((move) => move.inventoryItemId))];
  return getLocalDb().commitWrite(orgId, {
    reads: [
      ...(row ? [{ store: row.store, id: row.id }] : []),
      ...inventoryIds.map((id) => ({ store: "inventory" as const, id })),
      { store: "outbox", id: clientId },
    ],
    writes: [...(row ? [row.store] : []), ...alsoStore.map((extra) => extra.store), "inventory", "outbox"],
    decide: (found) => {
      const rows: Array<{ store: RowStoreName; row: LocalRow }> = [];
      if (row) {
        const stored = found.get<JsonObject>(row.store, row.id);
        checkOwner(stored, orgId);
        if (stored === null) rows.push({ store: row.store, row: { id: row.id, orgId, data: row.data } });
      }
      for (const extra of alsoStore) rows.push({ store: extra.store, row: { id: extra.id, orgId, data: extra.data } });
      rows.push(...stockRowsAfterMoves(found, orgId, stockMoves));
      const outbox = outboxItemUnlessQueued(found, orgId, kind, payload, clientId);
      return { rows, outbox, result: outbox.length > 0 };
    },
  });
}

async function writeOfflineNow(
  orgId: string,
  kind: OutboxKind,
  payload: JsonObject,
  row?: OfflineRow,
  { forceSync = true }: WriteOfflineOptions = {},
  step: Omit<OfflineWriteStep, "row"> = {},
): Promise<string> {
  const clientId = clientIdOf(payload);
  payload.clientId = clientId;
  const queued = await commitOfflineWrite(orgId, kind, payload, clientId, { ...step, row });
  if (queued) await afterQueued(orgId, forceSync);
  return clientId;
}

/**
 * Stores the row (when given and not stored yet), queues the outbox item under
 * the payload's clientId (a new one when it has none) unless one is queued
 * already, and starts a sync when online. Answers the clientId.
 */
export function writeOffline(
  orgId: string,
  kind: OutboxKind,
  payload: JsonObject,
  row?: OfflineRow,
  options?: WriteOfflineOptions,
): Promise<string> {
  return writeQueue.run(orgId, () => writeOfflineNow(orgId, kind, payload, row, options));
}

// ---------------------------------------------------------------------------
// Local stock

function rememberedMoves(item: JsonObject): string[] {
  return Array.isArray(item._localStockMoves) ? item._localStockMoves.filter((move) => typeof move === "string") : [];
}

/**
 * The item after the move: quantity by delta, stock version raised, the move
 * remembered on the item so that the same move applied again changes
 * nothing (answers null then).
 */
export function itemAfterStockMove(item: JsonObject, move: StockMove): JsonObject | null {
  const moves = rememberedMoves(item);
  if (moves.includes(move.moveId)) return null;
  const quantity = numberField(item.quantity) ?? 0;
  return {
    ...item,
    // An unlimited item stays unlimited: one sale must not turn it into 9998 pieces.
    quantity: quantity >= UNLIMITED_STOCK ? quantity : roundQty(quantity + move.delta),
    stockVersion: (numberField(item.stockVersion) ?? 0) + 1,
    _localStockMoves: [...moves, move.moveId].slice(-REMEMBERED_STOCK_MOVES),
  };
}

/** The inventory rows after the moves (read in the same transaction); missing items are left alone. */
function stockRowsAfterMoves(
  found: LocalWriteReads,
  orgId: string,
  moves: readonly StockMove[],
): Array<{ store: RowStoreName; row: LocalRow }> {
  const items = new Map<string, JsonObject>();
  for (const move of moves) {
    const current = items.get(move.inventoryItemId) ?? found.get<JsonObject>("inventory", move.inventoryItemId);
    if (!isJsonObject(current)) continue;
    const moved = itemAfterStockMove(current, move);
    if (moved !== null) items.set(move.inventoryItemId, moved);
  }
  return [...items].map(([id, data]) => ({ store: "inventory" as const, row: { id, orgId, data } }));
}

// ---------------------------------------------------------------------------
// Branch and customer

/** The branch an offline bill belongs to: the active one, else the configured default or first. */
export async function ensureClientBillingBranchId(orgId: string): Promise<string> {
  const active = getActiveBranchId();
  if (active && active !== ALL_BRANCHES_ID) return active;
  const config = await resolveOfflineShopBranchConfig(orgId);
  const branch = config?.branches.find((candidate) => candidate.isDefault) ?? config?.branches[0];
  if (!branch?.id) throw new Error(OFFLINE_WRITE_TEXTS.selectBranch);
  return branch.id;
}

export async function hasBillingBranch(orgId: string): Promise<boolean> {
  const active = getActiveBranchId();
  if (active && active !== ALL_BRANCHES_ID) return true;
  const config = await resolveOfflineShopBranchConfig(orgId);
  return (config?.branches.length ?? 0) > 0;
}

interface OfflineCustomerChoice {
  id: string;
  /** A customer to store with the write, when none was known. */
  newCustomer: JsonObject | null;
}

/** The bill's customer: the given id, else the local customer of the phone, else the one of the GSTIN, else a new pending one for the phone. */
async function chooseOfflineCustomer(orgId: string, input: JsonObject): Promise<OfflineCustomerChoice | null> {
  const givenId = textField(input.customerId).trim();
  if (givenId) return { id: givenId, newCustomer: null };
  const mobile = indianLocalMobileDigits(textField(input.customerPhone));
  const gstin = normalizeGstin(textField(input.customerGstin));
  if (mobile.length !== 10 && gstin === "") return null;
  // Looked up by index: a bill's save never reads the shop's customer list.
  const db = getLocalDb();
  const [byMobile] = mobile.length === 10 ? await db.readRows<JsonObject>("customers", orgId, { by: "phone", mobile }) : [];
  // A business billed on a tax invoice is known by its GSTIN when it has no mobile on file.
  const [byGstin] = !byMobile && gstin !== "" ? await db.readRows<JsonObject>("customers", orgId, { by: "gstin", gstin }) : [];
  const known = byMobile ?? byGstin;
  if (known) return { id: textField(known.id), newCustomer: null };
  if (mobile.length !== 10) return null;
  const id = newId();
  return {
    id,
    newCustomer: {
      id,
      name: textField(input.customerName).trim() || OFFLINE_WRITE_TEXTS.walkIn,
      phone: mobile,
      gstin: nullableText(input.customerGstin),
      createdAt: new Date().toISOString(),
      _pendingSync: true,
    },
  };
}

// ---------------------------------------------------------------------------
// Sales

export type OfflineSaleAnswer = LocalSaleRecord & SaleListItem;

function paiseText(rupees: unknown): string | undefined {
  const value = numberField(rupees);
  if (value === null || typeof rupees !== "number") return undefined;
  return rupeesToPaise(Math.max(0, value)).toString();
}

function saleStockMoves(record: JsonObject): StockMove[] {
  const lines = Array.isArray(record.items) ? (record.items as SaleLine[]) : [];
  const moves: StockMove[] = [];
  lines.forEach((line, index) => {
    const inventoryItemId = textField(line.inventoryItemId);
    const qty = numberField(line.qty) ?? 0;
    if (inventoryItemId && qty !== 0) {
      moves.push({ inventoryItemId, delta: -qty, moveId: `sale:${textField(record.id)}:${index}` });
    }
  });
  return moves;
}

function salePayload(input: JsonObject, record: LocalSaleRecord): JsonObject {
  return {
    ...input,
    invoiceKind: record.invoiceKind,
    taxRatePercent: record.taxRatePercent,
    taxIncluded: record.taxIncluded,
    items: record.items,
    billNumber: record.billNumber,
    branchId: record.branchId,
    clientId: record.id,
    clientCreatedAt: record.createdAt,
  };
}

function saleAnswer(record: LocalSaleRecord): OfflineSaleAnswer {
  const listRow = toSaleListItem(record);
  return { ...record, ...listRow, billNumber: record.billNumber, _pendingSync: true, createdAt: record.createdAt };
}

/** What a new bill needs from outside its transaction: the branch, the customer, the clock. */
interface SaleContext {
  branchId: string;
  kind: InvoiceKind;
  customer: OfflineCustomerChoice | null;
  now: Date;
  timeZone: string;
  /** The shop's store code from the session, for a bill numbered before the first pull. */
  shopStoreCode: string | null;
}

async function saleContext(orgId: string, input: JsonObject): Promise<SaleContext> {
  const branchId = await ensureClientBillingBranchId(orgId);
  const kind = normalizeInvoiceKind(input.invoiceKind);
  const customer = await chooseOfflineCustomer(orgId, input);
  return { branchId, kind, customer, now: new Date(), timeZone: organizationTimeZone(orgId), shopStoreCode: sessionShopStoreCode(orgId) };
}

/** The new bill's record; the bill number (when the input has none) is taken from `meta` in the same transaction. */
function buildSaleRecord(
  orgId: string,
  clientId: string,
  input: JsonObject,
  context: SaleContext,
  billNumber: string,
  found: LocalWriteReads,
): LocalSaleRecord {
  const givenLines = Array.isArray(input.items) ? input.items : Array.isArray(input.itemsJson) ? input.itemsJson : [];
  const lines: SaleLine[] = [];
  for (const given of givenLines) {
    if (!isJsonObject(given)) continue;
    const line = { ...given } as SaleLine;
    const inventoryItemId = textField(line.inventoryItemId);
    if (inventoryItemId) {
      const item = found.get<JsonObject>("inventory", inventoryItemId);
      line.stockVersion = numberField(item?.stockVersion) ?? 0;
    }
    lines.push(line);
  }

  const isRetail = context.kind === "RETAIL";
  const record: LocalSaleRecord = {
    ...input,
    id: clientId,
    clientId,
    organizationId: orgId,
    branchId: context.branchId,
    billNumber,
    invoiceKind: context.kind,
    taxRatePercent: isRetail ? 0 : (numberField(input.taxRatePercent) ?? 0),
    taxIncluded: isRetail ? false : input.taxIncluded === true,
    items: lines,
    itemsJson: lines,
    createdAt: context.now.toISOString(),
    status: "COMPLETED",
    _pendingSync: true,
  };
  if (context.customer) record.customerId = context.customer.id;
  const totalPaise = paiseText(input.totalRupees);
  if (totalPaise !== undefined) record.totalPaise = totalPaise;
  const gstPaise = paiseText(input.gstRupees);
  if (gstPaise !== undefined) record.gstPaise = gstPaise;
  if (!(isJsonObject(input.pricingJson) || typeof input.pricingJson === "string")) delete record.pricingJson;
  return record;
}

function lineInventoryIds(input: JsonObject): string[] {
  const lines = Array.isArray(input.items) ? input.items : Array.isArray(input.itemsJson) ? input.itemsJson : [];
  return [...new Set(lines.filter(isJsonObject).map((line) => textField(line.inventoryItemId)).filter((id) => id !== ""))];
}

interface SaleWrite {
  record: LocalSaleRecord;
  queued: boolean;
}

/**
 * What a new bill changes besides itself, checked and written in the bill's
 * own transaction, so that nothing (another sale, a pull, a second page) can
 * come between the check and the bill. `decide` sees its `reads` as of that
 * transaction and the bill about to be stored; it throws to refuse the bill
 * (nothing is stored) or answers the rows to store with it. It is not asked
 * when the clientId names a bill already stored: that bill is answered as it is.
 */
export interface SaleAlongside {
  reads: ReadonlyArray<{ store: RowStoreName; id: string }>;
  decide(found: LocalWriteReads, record: LocalSaleRecord): Array<{ store: RowStoreName; row: LocalRow }>;
}

/** How long a bill waits for the shop's counter to arrive before it is refused. */
export const BILL_COUNTER_WAIT_MS = 8_000;
/** How often a preview waiting for the counter looks at the store again. */
const PREVIEW_COUNTER_RECHECK_MS = 5_000;

/**
 * Asks for the shop's counter and waits, at most `waitMs`, until it is stored
 * here; true when it is. Without a connection or a session to ask with it
 * does not wait.
 */
export async function awaitBillCounter(orgId: string, waitMs: number = BILL_COUNTER_WAIT_MS): Promise<boolean> {
  const known = async () => billCounterKnown(metaWithNotedCounter(await getLocalDb().getMeta(orgId), orgId));
  if (await known()) return true;
  const taken = billCounterTaken(orgId, waitMs);
  const asked = requestBillCounter(orgId);
  if (asked === null) {
    void taken;
  } else {
    await Promise.race([asked.catch(() => undefined), taken]);
  }
  return known();
}

/**
 * A bill made on this device: numbered locally, stored pending, stock lowered,
 * queued for the server, all in one transaction with the bill counter. A
 * clientId already used answers that bill. A bill to be numbered while the
 * shop's counter is not known here waits for it (bounded), then is refused
 * with a plain word and nothing stored.
 */
export async function createOfflineSale(orgId: string, input: JsonObject, alongside?: SaleAlongside): Promise<OfflineSaleAnswer> {
  try {
    return await writeOfflineSale(orgId, input, alongside);
  } catch (error) {
    if (!(error instanceof BillCounterUnknownError)) throw error;
  }
  if (!(await awaitBillCounter(orgId))) throw new BillCounterUnknownError();
  return writeOfflineSale(orgId, input, alongside);
}

function writeOfflineSale(orgId: string, input: JsonObject, alongside?: SaleAlongside): Promise<OfflineSaleAnswer> {
  return writeQueue.run(orgId, async () => {
    const clientId = clientIdOf(input);
    const stored = await existingRow("sales", clientId, orgId);
    if (stored !== null && stored._pendingSync !== true) return saleAnswer(stored as LocalSaleRecord);
    const context = stored === null ? await saleContext(orgId, input) : null;
    const storedLines = stored === null ? [] : lineInventoryIds(stored);
    const inventoryIds = [...new Set([...lineInventoryIds(input), ...storedLines])];
    // The bill counter is read and written in the transaction, under the meta
    // lock that the sync engine's meta updates also take.
    const written = await withShopMetaLock(orgId, () =>
      getLocalDb().commitWrite<SaleWrite>(orgId, {
        reads: [
          { store: "sales", id: clientId },
          { store: "outbox", id: clientId },
          { store: "meta", id: orgId },
          ...inventoryIds.map((id) => ({ store: "inventory" as const, id })),
          ...(alongside?.reads ?? []),
        ],
        writes: ["sales", "customers", "inventory", "outbox", "meta", ...(alongside?.reads.map((read) => read.store) ?? [])],
        decide: (found) => {
          const current = found.get<LocalSaleRecord>("sales", clientId);
          checkOwner(current as JsonObject | null, orgId);
          if (current !== null && current._pendingSync !== true) return { result: { record: current, queued: false } };
          const rows: Array<{ store: RowStoreName; row: LocalRow }> = [];
          let meta: ShopMeta | undefined;
          let record: LocalSaleRecord;
          if (current !== null) {
            record = current;
          } else {
            const saleFacts = context ?? fallbackSaleContext();
            let billNumber = textField(input.billNumber).trim();
            if (!billNumber) {
              const fiscalYear = currentFiscalYear(saleFacts.now, saleFacts.timeZone);
              const storedMeta = metaWithNotedCounter(found.get<ShopMeta>("meta", orgId), orgId, saleFacts.now, saleFacts.timeZone);
              // Counting from an empty counter would print numbers the shop has used.
              if (!billCounterKnown(storedMeta)) throw new BillCounterUnknownError();
              const step = takeLocalBillNumber(
                storedMeta ?? newShopMeta(orgId, fiscalYear),
                saleFacts.kind,
                fiscalYear,
                Math.random,
                saleFacts.shopStoreCode,
              );
              meta = step.meta;
              billNumber = step.billNumber;
            }
            record = buildSaleRecord(orgId, clientId, input, saleFacts, billNumber, found);
            rows.push({ store: "sales", row: { id: clientId, orgId, data: record } });
            const newCustomer = saleFacts.customer?.newCustomer;
            if (newCustomer) rows.push({ store: "customers", row: { id: textField(newCustomer.id), orgId, data: newCustomer } });
            if (alongside) rows.push(...alongside.decide(found, record));
          }
          rows.push(...stockRowsAfterMoves(found, orgId, saleStockMoves(record)));
          const outbox = outboxItemUnlessQueued(found, orgId, "sale.create", salePayload(input, record), clientId);
          return { meta, rows, outbox, result: { record, queued: outbox.length > 0 } };
        },
      }),
    );
    if (written.queued) await afterQueued(orgId, true);
    return saleAnswer(written.record);
  });
}

/**
 * The number the next bill of the kind made on this device will get, read
 * without taking it: what the counter's preview shows, since a bill made here
 * keeps the number this device gives it.
 */
export async function peekLocalBillNumber(orgId: string, kind: InvoiceKind, now: Date = new Date()): Promise<string> {
  const fiscalYear = currentFiscalYear(now, organizationTimeZone(orgId));
  // No number to show before the shop's counter is here: the preview waits
  // for it (the bill shows no number meanwhile) rather than show one the
  // bill would not get. It looks again now and then, should the counter come
  // by a way this page does not hear of (another page's pull).
  const read = async () => metaWithNotedCounter(await getLocalDb().getMeta(orgId), orgId, now, organizationTimeZone(orgId));
  let meta = await read();
  while (!billCounterKnown(meta)) {
    const taken = billCounterTaken(orgId, PREVIEW_COUNTER_RECHECK_MS);
    void requestBillCounter(orgId)?.catch(() => undefined);
    await taken;
    meta = await read();
  }
  return takeLocalBillNumber(meta ?? newShopMeta(orgId, fiscalYear), kind, fiscalYear, Math.random, sessionShopStoreCode(orgId)).billNumber;
}

/**
 * The sequence the next bill of the kind made on this device will get, read
 * without taking it; null while the shop's counter is not known here (no
 * bill would be numbered yet, and counting from an empty counter would show
 * a number the shop has used). Unlike the bill's preview it does not wait.
 */
export async function peekLocalBillSequence(orgId: string, kind: InvoiceKind, now: Date = new Date()): Promise<number | null> {
  const timeZone = organizationTimeZone(orgId);
  const fiscalYear = currentFiscalYear(now, timeZone);
  const meta = metaWithNotedCounter(await getLocalDb().getMeta(orgId), orgId, now, timeZone);
  if (!billCounterKnown(meta)) return null;
  return takeLocalBillNumber(meta ?? newShopMeta(orgId, fiscalYear), kind, fiscalYear).sequence;
}

/** Only reached when a bill stored between the first read and the transaction vanished again. */
function fallbackSaleContext(): SaleContext {
  throw new Error(OFFLINE_WRITE_TEXTS.saleChangedMeanwhile);
}

// ---------------------------------------------------------------------------
// Returns

function returnsOfSale(returns: readonly JsonObject[], saleId: string): JsonObject[] {
  return returns.filter((record) => (textField(record.shopSaleId) || textField(record.saleId)) === saleId);
}

/** The stock moves of a stored return, from its own lines (the ids its plan gave them). */
function returnStockMoves(record: JsonObject): StockMove[] {
  const id = textField(record.id);
  const lines = Array.isArray(record.lines) ? record.lines.filter(isJsonObject) : [];
  const moves: StockMove[] = [];
  for (const line of lines) {
    const inventoryItemId = textField(line.inventoryItemId);
    const qty = numberField(line.returnQty) ?? 0;
    const position = /-(line|exchange)-(\d+)$/.exec(textField(line.id));
    if (!inventoryItemId || !(qty > 0) || !position) continue;
    const delta = line.isExchangeIn === true ? -qty : qty;
    moves.push({ inventoryItemId, delta, moveId: `return:${id}:${position[1]}:${position[2]}` });
  }
  return moves;
}

/** A return or exchange made on this device; quantities capped at what the bill still has returnable. */
export function createOfflineReturn(orgId: string, input: JsonObject): Promise<JsonObject> {
  return writeQueue.run(orgId, async () => {
    const db = getLocalDb();
    const id = clientIdOf(input);
    const stored = await existingRow("returns", id, orgId);
    if (stored !== null && stored._pendingSync !== true) return stored;

    const saleId = textField(input.shopSaleId) || textField(input.saleId);
    const sale = saleId ? await db.getById<JsonObject>("sales", saleId) : null;
    // This return's own earlier copy must not count against itself on a repeat.
    const otherReturns = saleId
      ? returnsOfSale(await db.readRows<JsonObject>("returns", orgId, { by: "sale", saleId }), saleId).filter(
          (record) => textField(record.id) !== id,
        )
      : [];
    const context = { id, sale: isJsonObject(sale) ? sale : null, returns: otherReturns, now: new Date() };

    if (stored !== null) {
      let payload: JsonObject = { ...input, clientId: id };
      try {
        payload = planOfflineReturn(input, context).payload;
      } catch {
        // The stored return stands; its request goes out as it was asked.
      }
      await writeOfflineNow(orgId, "return.create", payload, { store: "returns", id, data: stored }, {}, {
        stockMoves: returnStockMoves(stored),
      });
      return stored;
    }

    const plan = planOfflineReturn(input, context);
    await writeOfflineNow(orgId, "return.create", plan.payload, { store: "returns", id, data: plan.record }, {}, {
      stockMoves: plan.stockMoves,
    });
    return plan.record;
  });
}

// ---------------------------------------------------------------------------
// Stock, credit, purchases, expenses, customers

export interface StockAdjustOptions {
  /** Names the adjustment, so that a repeat of the same request changes nothing. */
  clientId?: string;
}

/** Sets an item's local quantity and queues the change with the stock version it was made against. */
export function adjustStockOffline(
  orgId: string,
  inventoryItemId: string,
  quantity: number,
  { clientId = newId() }: StockAdjustOptions = {},
): Promise<void> {
  return writeQueue.run(orgId, async () => {
    const moveId = `adjust:${clientId}`;
    const payload: JsonObject = { inventoryItemId, quantity, stockVersion: 0, clientId };
    const queued = await getLocalDb().commitWrite(orgId, {
      reads: [
        { store: "inventory", id: inventoryItemId },
        { store: "outbox", id: clientId },
      ],
      writes: ["inventory", "outbox"],
      decide: (found) => {
        const item = found.get<JsonObject>("inventory", inventoryItemId);
        const rows: Array<{ store: RowStoreName; row: LocalRow }> = [];
        if (isJsonObject(item)) {
          const moves = rememberedMoves(item);
          const currentVersion = numberField(item.stockVersion) ?? 0;
          if (moves.includes(moveId)) {
            payload.stockVersion = Math.max(0, currentVersion - 1);
          } else {
            payload.stockVersion = currentVersion;
            rows.push({
              store: "inventory",
              row: {
                id: inventoryItemId,
                orgId,
                data: {
                  ...item,
                  quantity,
                  stockVersion: currentVersion + 1,
                  _localStockMoves: [...moves, moveId].slice(-REMEMBERED_STOCK_MOVES),
                },
              },
            });
          }
        }
        const outbox = outboxItemUnlessQueued(found, orgId, "stock.adjust", payload, clientId);
        return { rows, outbox, result: outbox.length > 0 };
      },
    });
    if (queued) await afterQueued(orgId, true);
  });
}

export function recordUdhaarPaymentOffline(orgId: string, payload: JsonObject): Promise<string> {
  return writeOffline(orgId, "udhaar.payment", payload);
}

type RecordKind = "purchase.create" | "expense.create" | "customer.upsert";

const RECORD_STORES: Record<RecordKind, RowStoreName> = {
  "purchase.create": "purchases",
  "expense.create": "expenses",
  "customer.upsert": "customers",
};

/** Stores {id, ...payload} pending and queues it; a repeated clientId answers the stored record. */
function createRecordOffline(orgId: string, kind: RecordKind, payload: JsonObject): Promise<JsonObject> {
  const store = RECORD_STORES[kind];
  return writeQueue.run(orgId, async () => {
    const id = clientIdOf(payload);
    const stored = await existingRow(store, id, orgId);
    const record = stored ?? { ...payload, id, clientId: id, createdAt: new Date().toISOString(), _pendingSync: true };
    await writeOfflineNow(orgId, kind, { ...payload, clientId: id }, { store, id, data: record });
    return record;
  });
}

export function createPurchaseOffline(orgId: string, payload: JsonObject): Promise<JsonObject> {
  return createRecordOffline(orgId, "purchase.create", payload);
}

export function createExpenseOffline(orgId: string, payload: JsonObject): Promise<JsonObject> {
  return createRecordOffline(orgId, "expense.create", payload);
}

export function upsertCustomerOffline(orgId: string, payload: JsonObject): Promise<JsonObject> {
  return createRecordOffline(orgId, "customer.upsert", payload);
}

/**
 * An edit of a stored customer. Each edit is its own outbox item (a fresh
 * id): reusing the customer's id would let a later edit be dropped as a
 * repeat of an earlier one.
 */
export function updateCustomerOffline(
  orgId: string,
  customerId: string,
  changes: JsonObject,
  editId: string = newId(),
): Promise<JsonObject | null> {
  return writeQueue.run(orgId, async () => {
    const { clientId: _editClientId, ...fields } = changes;
    void _editClientId;
    const outboxId = editId.trim() || newId();
    const written = await getLocalDb().commitWrite<{ merged: JsonObject | null; queued: boolean }>(orgId, {
      reads: [
        { store: "customers", id: customerId },
        { store: "outbox", id: outboxId },
      ],
      writes: ["customers", "outbox"],
      decide: (found) => {
        const stored = found.get<JsonObject>("customers", customerId);
        checkOwner(stored, orgId);
        if (stored === null) return { result: { merged: null, queued: false } };
        const merged: JsonObject = { ...stored, ...fields, id: customerId, updatedAt: new Date().toISOString(), _pendingSync: true };
        const payload = { name: merged.name ?? null, phone: merged.phone ?? null, gstin: merged.gstin ?? null, clientId: customerId };
        const outbox = outboxItemUnlessQueued(found, orgId, "customer.upsert", payload, outboxId);
        return {
          rows: [{ store: "customers", row: { id: customerId, orgId, data: merged } }],
          outbox,
          result: { merged, queued: outbox.length > 0 },
        };
      },
    });
    if (written.queued) await afterQueued(orgId, true);
    return written.merged;
  });
}

// ---------------------------------------------------------------------------
// Attendance

/** "YYYY-MM-DD" of the instant in the time zone. */
export function calendarDateIn(now: Date, timeZone: string): string {
  return todayInTimeZone(timeZone, now);
}

/** A staff badge code as compared: no white space, upper case. */
export function normalizeAttendanceBarcode(code: unknown): string {
  return textField(code).trim().replace(/\s+/g, "").toUpperCase();
}

/** What the signed-in member may scan: their marking rights and their own staff profile. */
export interface AttendanceScanner {
  canMark: boolean;
  selfScanOnly: boolean;
  linkedStaffId: string | null;
}

export interface AttendanceScanInput {
  orgId: string;
  userId: string;
  /** The scanning member's rights; a scan they may not make is refused before anything is stored or queued. */
  scanner?: AttendanceScanner;
  barcode: unknown;
  confirmCheckout?: boolean;
  eventId?: string | null;
  deviceId?: string | null;
}

export type AttendanceScanResult =
  | { action: "NEEDS_CHECKOUT_CONFIRM"; staffId: string; staffName: string; checkInAt: string; checkInLabel: string }
  | {
      action: "CHECKED_OUT";
      staffId: string;
      staffName: string;
      attendanceId: string;
      checkInAt: string;
      checkOutAt: string;
      durationLabel: string;
      eventId: string;
    }
  | { action: "CHECKED_IN"; staffId: string; staffName: string; attendanceId: string; checkInAt: string; eventId: string };

function staffNameOf(staff: JsonObject): string {
  return textField(staff.name) || "Staff";
}

/** The answer a scan gave the first time, when its event was already recorded. */
function replayedScan(item: OutboxItem, attendance: readonly JsonObject[], staff: JsonObject): AttendanceScanResult | null {
  const eventId = item.id;
  if (item.kind === "attendance.check_out") {
    const record = attendance.find((row) => row.checkOutEventId === eventId);
    if (!record) return null;
    const checkInAt = textField(record.checkInAt);
    const checkOutAt = textField(record.checkOutAt);
    return {
      action: "CHECKED_OUT",
      staffId: textField(staff.id),
      staffName: staffNameOf(staff),
      attendanceId: textField(record.id),
      checkInAt,
      checkOutAt,
      durationLabel: formatElapsed(checkInAt, new Date(checkOutAt)),
      eventId,
    };
  }
  const record = attendance.find((row) => row.checkInEventId === eventId);
  if (!record) return null;
  return {
    action: "CHECKED_IN",
    staffId: textField(staff.id),
    staffName: staffNameOf(staff),
    attendanceId: textField(record.id),
    checkInAt: textField(record.checkInAt),
    eventId,
  };
}

/**
 * A staff badge scanned at the counter: checks the member in, or (after
 * confirmation) out. "Today" is the organisation's calendar day, so an
 * evening shift in India is not split at 05:30 by the UTC date.
 */
export function applyBarcodeScanOffline(input: AttendanceScanInput): Promise<AttendanceScanResult> {
  const { orgId } = input;
  return writeQueue.run(orgId, async () => {
    const code = normalizeAttendanceBarcode(input.barcode);
    if (!code.startsWith(ATTENDANCE_BARCODE_PREFIX)) {
      if (NUMERIC_BADGE.test(code)) {
        throw new OfflineWriteError(ATTENDANCE_SCAN_CODES.invalidBarcode, OFFLINE_WRITE_TEXTS.invalidAttendanceBarcode);
      }
      throw new OfflineWriteError(ATTENDANCE_SCAN_CODES.staffNotRecognized, OFFLINE_WRITE_TEXTS.staffNotRecognized);
    }
    const db = getLocalDb();
    const staff = (await db.getAll<JsonObject>("staff", orgId)).find(
      (member) => normalizeAttendanceBarcode(member?.attendanceBarcode) === code,
    );
    if (!staff) throw new OfflineWriteError(ATTENDANCE_SCAN_CODES.staffNotRecognized, OFFLINE_WRITE_TEXTS.staffNotRecognized);
    if (staff.status !== "ACTIVE") {
      throw new OfflineWriteError(ATTENDANCE_SCAN_CODES.staffInactive, OFFLINE_WRITE_TEXTS.attendanceCannotBeRecorded);
    }
    const { scanner } = input;
    if (scanner && !scanner.canMark) throw new OfflineWriteError(ATTENDANCE_SCAN_CODES.forbidden, OFFLINE_WRITE_TEXTS.scanNoMarking);
    if (scanner?.selfScanOnly && textField(staff.id) !== scanner.linkedStaffId) {
      throw new OfflineWriteError(ATTENDANCE_SCAN_CODES.forbidden, OFFLINE_WRITE_TEXTS.scanOwnOnly);
    }

    const timeZone = organizationTimeZone(orgId);
    const now = new Date();
    const today = calendarDateIn(now, timeZone);
    const staffId = textField(staff.id);
    const attendance = (await db.getAll<JsonObject>("attendance", orgId)).filter(
      (row) => textField(row?.staffId) === staffId && textField(row?.date).slice(0, 10) === today,
    );
    const eventId = textField(input.eventId).trim() || newId();
    const recorded = await db.getById<OutboxItem>("outbox", eventId);
    if (recorded !== null) {
      const replay = replayedScan(recorded, attendance, staff);
      if (replay) return replay;
    }

    // The latest session of the day decides: an open one is checked out; after
    // a finished one a new session starts, keeping the earlier one.
    const latest = [...attendance].sort((left, right) =>
      textField(right.checkInAt).localeCompare(textField(left.checkInAt)),
    )[0];
    const deviceId = input.deviceId ?? null;
    const at = now.toISOString();
    const barcode = textField(input.barcode);

    if (latest && latest.checkInAt && !latest.checkOutAt) {
      const checkInAt = textField(latest.checkInAt);
      if (!input.confirmCheckout) {
        return {
          action: "NEEDS_CHECKOUT_CONFIRM",
          staffId,
          staffName: staffNameOf(staff),
          checkInAt,
          checkInLabel: formatClockTime(checkInAt, timeZone),
        };
      }
      const attendanceId = textField(latest.id);
      const updated: JsonObject = { ...latest, checkOutAt: at, checkOutEventId: eventId, _pendingSync: true };
      await writeOfflineNow(
        orgId,
        "attendance.check_out",
        { barcode, confirmCheckout: true, eventId, deviceId, clientId: eventId, staffId, at, userId: input.userId },
        undefined,
        { forceSync: false },
        { alsoStore: [{ store: "attendance", id: attendanceId, data: updated }] },
      );
      return {
        action: "CHECKED_OUT",
        staffId,
        staffName: staffNameOf(staff),
        attendanceId,
        checkInAt,
        checkOutAt: at,
        durationLabel: formatElapsed(checkInAt, now),
        eventId,
      };
    }

    const attendanceId = latest && !latest.checkInAt ? textField(latest.id) : newId();
    const record: JsonObject = {
      ...(latest && !latest.checkInAt ? latest : {}),
      id: attendanceId,
      staffId,
      date: today,
      status: "PRESENT",
      checkInAt: at,
      checkOutAt: null,
      checkInEventId: eventId,
      _pendingSync: true,
    };
    await writeOfflineNow(
      orgId,
      "attendance.check_in",
      { barcode, eventId, deviceId, clientId: eventId, staffId, at, userId: input.userId },
      undefined,
      { forceSync: false },
      { alsoStore: [{ store: "attendance", id: attendanceId, data: record }] },
    );
    return { action: "CHECKED_IN", staffId, staffName: staffNameOf(staff), attendanceId, checkInAt: at, eventId };
  });
}

// ---------------------------------------------------------------------------
// Wholesale orders

function shortCode(): string {
  return newId().replace(/-/g, "").slice(0, 8).toUpperCase();
}

function partyNameOf(value: unknown, fallback: string): string {
  return (textField(value).trim() || fallback).slice(0, PARTY_NAME_MAX);
}

/**
 * Every party field the order form sends, kept as given: the floor's slip
 * must reach the server with the phone, site, state and urgency it was
 * written with, not just the name.
 */
function wholesalePartyFields(input: JsonObject): JsonObject {
  const state = nullableText(input.shipStateCode);
  return {
    partyId: nullableText(input.partyId),
    shopCustomerId: nullableText(input.shopCustomerId),
    partyPhone: nullableText(input.partyPhone),
    partySiteAddress: nullableText(input.partySiteAddress),
    shipStateCode: state,
    interStateSupply: state === null || typeof input.interStateSupply !== "boolean" ? null : input.interStateSupply,
    isUrgent: input.isUrgent === true,
  };
}

async function storeWholesaleOrder(
  orgId: string,
  kind: "wholesale.order.draft" | "wholesale.order.create",
  clientId: string,
  build: () => { order: JsonObject; payload: JsonObject },
): Promise<{ order: JsonObject }> {
  return writeQueue.run(orgId, async () => {
    const stored = await existingRow("wholesaleOrders", clientId, orgId);
    if (stored !== null && stored._pendingSync !== true) return { order: stored };
    const built = build();
    const order = stored ?? built.order;
    const payload = stored ? { ...built.payload, orderNumber: order.orderNumber } : built.payload;
    await writeOfflineNow(orgId, kind, payload, { store: "wholesaleOrders", id: clientId, data: order });
    return { order };
  });
}

export function createWholesaleDraftOffline(orgId: string, input: JsonObject): Promise<{ order: JsonObject }> {
  const clientId = clientIdOf(input);
  return storeWholesaleOrder(orgId, "wholesale.order.draft", clientId, () => {
    const now = new Date().toISOString();
    const orderNumber = `${DRAFT_NUMBER_PREFIX}${shortCode()}`;
    const partyName = partyNameOf(input.partyName, OFFLINE_WRITE_TEXTS.newParty);
    const party = wholesalePartyFields(input);
    const notes = nullableText(input.notes);
    return {
      order: {
        id: clientId,
        orderNumber,
        partyName,
        ...party,
        status: "DRAFT",
        requiredQtyPcs: 0,
        packedQtyPcs: 0,
        loadedQtyPcs: 0,
        notes,
        lines: [],
        createdAt: now,
        updatedAt: now,
        _pendingSync: true,
      },
      payload: { clientId, orderNumber, partyName, ...party, notes },
    };
  });
}

export function createWholesaleOrderOffline(orgId: string, input: JsonObject): Promise<{ order: JsonObject }> {
  const clientId = clientIdOf(input);
  return storeWholesaleOrder(orgId, "wholesale.order.create", clientId, () => {
    const now = new Date().toISOString();
    const orderNumber = `${ORDER_NUMBER_PREFIX}${shortCode()}`;
    const givenLines = Array.isArray(input.lines) ? input.lines.filter(isJsonObject) : [];
    const lines = givenLines.map((line) => ({
      id: newId(),
      wholesaleOrderId: clientId,
      inventoryItemId: nullableText(line.inventoryItemId),
      productName: textField(line.productName),
      requiredQtyPcs: numberField(line.requiredQtyPcs) ?? 0,
      packedQtyPcs: 0,
      loadedQtyPcs: 0,
    }));
    const partyName = textField(input.partyName).trim().slice(0, PARTY_NAME_MAX);
    const party = wholesalePartyFields(input);
    const stockShortageAtCreate = nullableText(input.stockShortageAtCreate);
    return {
      order: {
        id: clientId,
        orderNumber,
        partyName,
        ...party,
        stockShortageAtCreate,
        status: "OPEN",
        requiredQtyPcs: lines.reduce((sum, line) => sum + line.requiredQtyPcs, 0),
        packedQtyPcs: 0,
        loadedQtyPcs: 0,
        lines,
        createdAt: now,
        updatedAt: now,
        _pendingSync: true,
      },
      payload: { clientId, orderNumber, partyName, ...party, stockShortageAtCreate, lines: givenLines },
    };
  });
}
