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

import { getActiveBranchId } from "../api/api-client";
import { calendarDateKey } from "../vocabulary/bill-number-template";
import { createKeyedSerialQueue } from "./keyed-serial-queue";
import { nextLocalBillNumber } from "./local-bill-number";
import { getLocalDb } from "./local-db";
import type {
  JsonObject,
  LocalSaleRecord,
  OutboxItem,
  OutboxKind,
  RowStoreName,
  SaleLine,
  SaleListItem,
} from "./local-db-types";
import { rupeesToPaise } from "../money/money";
import {
  formatClockTime,
  formatElapsed,
  isJsonObject,
  normalizeInvoiceKind,
  numberField,
  organizationTimeZone,
  resolveOfflineShopBranchConfig,
  roundQty,
  textField,
  toSaleListItem,
} from "./offline-handoffs";
import { type StockMove, planOfflineReturn } from "./offline-returns";
import { enqueueOutbox } from "./outbox";
import { ALL_BRANCHES_ID } from "../contract/server-contract";
import { runSync, saveLocalSale } from "./sync-engine";
import { indianLocalMobileDigits } from "../vocabulary/validation";
import { browserIsOnline } from "../shell/browser-online";

export const OFFLINE_WRITE_TEXTS = {
  selectBranch: "Select a branch before billing offline.",
  walkIn: "Walk-in",
  newParty: "New party",
  invalidAttendanceBarcode: "Please scan a valid staff attendance barcode.",
  staffNotRecognized: "Staff not recognized.",
  attendanceCannotBeRecorded: "Attendance cannot be recorded.",
  clientIdOfAnotherOrganization: "This record id already belongs to another business on this device.",
} as const;

export const ATTENDANCE_SCAN_CODES = {
  invalidBarcode: "INVALID_BARCODE",
  staffNotRecognized: "STAFF_NOT_RECOGNIZED",
  staffInactive: "STAFF_INACTIVE",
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
  void runSync(orgId, { force }).catch(() => undefined);
}

function nullableText(value: unknown): string | null {
  const text = textField(value).trim();
  return text === "" ? null : text;
}

/** The client id a write carries, or a new one. */
function clientIdOf(payload: JsonObject): string {
  return textField(payload.clientId).trim() || newId();
}

async function existingRow(store: RowStoreName, id: string, orgId: string): Promise<JsonObject | null> {
  const row = await getLocalDb().getById<JsonObject>(store, id);
  if (row === null) return null;
  const owner = textField(row.organizationId) || textField(row.orgId);
  if (owner && owner !== orgId) throw new Error(OFFLINE_WRITE_TEXTS.clientIdOfAnotherOrganization);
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

async function writeOfflineNow(
  orgId: string,
  kind: OutboxKind,
  payload: JsonObject,
  row?: OfflineRow,
  { forceSync = true }: WriteOfflineOptions = {},
): Promise<string> {
  const clientId = clientIdOf(payload);
  payload.clientId = clientId;
  const db = getLocalDb();
  // The record made first stays; a repeat only fills in what is missing.
  if (row && (await existingRow(row.store, row.id, orgId)) === null) {
    await db.putOne(row.store, { id: row.id, orgId, data: row.data });
  }
  const queued = await db.getById<OutboxItem>("outbox", clientId);
  if (queued === null) {
    await enqueueOutbox(orgId, kind, payload, clientId);
    startSync(orgId, forceSync);
  }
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
 * Moves an item's local stock by delta and raises its stock version. The move
 * is remembered on the item, so the same move applied again changes nothing;
 * a missing item is left alone.
 */
/**
 * The stock moves of one write, applied together: every item is read once and
 * all changed items are stored in one transaction (a bill of many lines is
 * one write, not one per line). A move already applied to an item is skipped.
 */
async function applyStockMoves(orgId: string, moves: readonly StockMove[]): Promise<void> {
  if (moves.length === 0) return;
  const db = getLocalDb();
  const ids = [...new Set(moves.map((move) => move.inventoryItemId))];
  const items = await Promise.all(ids.map((id) => db.getById<JsonObject>("inventory", id)));
  const byId = new Map<string, JsonObject>();
  ids.forEach((id, index) => {
    const item = items[index];
    if (isJsonObject(item)) byId.set(id, item);
  });
  const changed = new Set<string>();
  for (const move of moves) {
    const item = byId.get(move.inventoryItemId);
    if (!item) continue;
    const remembered = rememberedMoves(item);
    if (remembered.includes(move.moveId)) continue;
    const quantity = numberField(item.quantity) ?? 0;
    byId.set(move.inventoryItemId, {
      ...item,
      // An unlimited item stays unlimited: one sale must not turn it into 9998 pieces.
      quantity: quantity >= UNLIMITED_STOCK ? quantity : roundQty(quantity + move.delta),
      stockVersion: (numberField(item.stockVersion) ?? 0) + 1,
      _localStockMoves: [...remembered, move.moveId].slice(-REMEMBERED_STOCK_MOVES),
    });
    changed.add(move.inventoryItemId);
  }
  if (changed.size === 0) return;
  await db.putAll(
    "inventory",
    [...changed].map((id) => ({ id, orgId, data: byId.get(id) as JsonObject })),
  );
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

/** The bill's customer: the given id, else the local customer of the phone, else a new pending one. */
export async function resolveOfflineCustomer(orgId: string, input: JsonObject): Promise<string | null> {
  const givenId = textField(input.customerId).trim();
  if (givenId) return givenId;
  const mobile = indianLocalMobileDigits(textField(input.customerPhone));
  if (mobile.length !== 10) return null;
  const db = getLocalDb();
  const customers = await db.getAll<JsonObject>("customers", orgId);
  const known = customers.find((customer) => indianLocalMobileDigits(textField(customer?.phone)) === mobile);
  if (known) return textField(known.id);
  const id = newId();
  const customer: JsonObject = {
    id,
    name: textField(input.customerName).trim() || OFFLINE_WRITE_TEXTS.walkIn,
    phone: mobile,
    gstin: nullableText(input.customerGstin),
    createdAt: new Date().toISOString(),
    _pendingSync: true,
  };
  await db.putOne("customers", { id, orgId, data: customer });
  return id;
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

async function buildSaleRecord(orgId: string, clientId: string, input: JsonObject): Promise<LocalSaleRecord> {
  const branchId = await ensureClientBillingBranchId(orgId);
  const kind = normalizeInvoiceKind(input.invoiceKind);
  const billNumber =
    textField(input.billNumber).trim() || (await nextLocalBillNumber(orgId, kind, new Date(), organizationTimeZone(orgId)));
  const customerId = await resolveOfflineCustomer(orgId, input);

  const db = getLocalDb();
  const givenLines = Array.isArray(input.items) ? input.items : Array.isArray(input.itemsJson) ? input.itemsJson : [];
  const lines: SaleLine[] = givenLines.filter(isJsonObject).map((given) => ({ ...given }) as SaleLine);
  // Each line's item is read at once, not one line after another.
  await Promise.all(
    lines.map(async (line) => {
      const inventoryItemId = textField(line.inventoryItemId);
      if (!inventoryItemId) return;
      const item = await db.getById<JsonObject>("inventory", inventoryItemId);
      line.stockVersion = numberField(item?.stockVersion) ?? 0;
    }),
  );

  const isRetail = kind === "RETAIL";
  const record: LocalSaleRecord = {
    ...input,
    id: clientId,
    clientId,
    organizationId: orgId,
    branchId,
    billNumber,
    invoiceKind: kind,
    taxRatePercent: isRetail ? 0 : (numberField(input.taxRatePercent) ?? 0),
    taxIncluded: isRetail ? false : input.taxIncluded === true,
    items: lines,
    itemsJson: lines,
    createdAt: new Date().toISOString(),
    status: "COMPLETED",
    _pendingSync: true,
  };
  if (customerId) record.customerId = customerId;
  const totalPaise = paiseText(input.totalRupees);
  if (totalPaise !== undefined) record.totalPaise = totalPaise;
  const gstPaise = paiseText(input.gstRupees);
  if (gstPaise !== undefined) record.gstPaise = gstPaise;
  if (!(isJsonObject(input.pricingJson) || typeof input.pricingJson === "string")) delete record.pricingJson;
  return record;
}

/**
 * A bill made on this device: numbered locally, stored pending, stock lowered,
 * queued for the server. A clientId already used answers that bill.
 */
export function createOfflineSale(orgId: string, input: JsonObject): Promise<OfflineSaleAnswer> {
  return writeQueue.run(orgId, async () => {
    const clientId = clientIdOf(input);
    const stored = await existingRow("sales", clientId, orgId);
    let record: LocalSaleRecord;
    if (stored !== null) {
      record = stored as LocalSaleRecord;
      if (record._pendingSync !== true) return saleAnswer(record);
    } else {
      record = await buildSaleRecord(orgId, clientId, input);
      await saveLocalSale(orgId, record);
    }
    await applyStockMoves(orgId, saleStockMoves(record));
    await writeOfflineNow(orgId, "sale.create", salePayload(input, record), { store: "sales", id: record.id, data: record });
    return saleAnswer(record);
  });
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
      ? returnsOfSale(await db.getAll<JsonObject>("returns", orgId), saleId).filter((record) => textField(record.id) !== id)
      : [];
    const context = { id, sale: isJsonObject(sale) ? sale : null, returns: otherReturns, now: new Date() };

    if (stored !== null) {
      await applyStockMoves(orgId, returnStockMoves(stored));
      let payload: JsonObject = { ...input, clientId: id };
      try {
        payload = planOfflineReturn(input, context).payload;
      } catch {
        // The stored return stands; its request goes out as it was asked.
      }
      await writeOfflineNow(orgId, "return.create", payload, { store: "returns", id, data: stored });
      return stored;
    }

    const plan = planOfflineReturn(input, context);
    await db.putOne("returns", { id, orgId, data: plan.record });
    await applyStockMoves(orgId, plan.stockMoves);
    await writeOfflineNow(orgId, "return.create", plan.payload, { store: "returns", id, data: plan.record });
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
    const db = getLocalDb();
    const moveId = `adjust:${clientId}`;
    const item = await db.getById<JsonObject>("inventory", inventoryItemId);
    let versionBefore = 0;
    if (isJsonObject(item)) {
      const moves = rememberedMoves(item);
      const currentVersion = numberField(item.stockVersion) ?? 0;
      if (moves.includes(moveId)) {
        versionBefore = Math.max(0, currentVersion - 1);
      } else {
        versionBefore = currentVersion;
        await db.putOne("inventory", {
          id: inventoryItemId,
          orgId,
          data: {
            ...item,
            quantity,
            stockVersion: currentVersion + 1,
            _localStockMoves: [...moves, moveId].slice(-REMEMBERED_STOCK_MOVES),
          },
        });
      }
    }
    await writeOfflineNow(orgId, "stock.adjust", { inventoryItemId, quantity, stockVersion: versionBefore, clientId });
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
    const db = getLocalDb();
    const stored = await existingRow("customers", customerId, orgId);
    if (stored === null) return null;
    const { clientId: _editClientId, ...fields } = changes;
    void _editClientId;
    const updatedAt = new Date().toISOString();
    const merged: JsonObject = { ...stored, ...fields, id: customerId, updatedAt, _pendingSync: true };
    await db.putOne("customers", { id: customerId, orgId, data: merged });
    const outboxId = editId.trim() || newId();
    if ((await db.getById<OutboxItem>("outbox", outboxId)) === null) {
      await enqueueOutbox(
        orgId,
        "customer.upsert",
        { name: merged.name ?? null, phone: merged.phone ?? null, gstin: merged.gstin ?? null, clientId: customerId },
        outboxId,
      );
      startSync(orgId, true);
    }
    return merged;
  });
}

// ---------------------------------------------------------------------------
// Attendance

/** "YYYY-MM-DD" of the instant in the time zone. */
export function calendarDateIn(now: Date, timeZone: string): string {
  const key = calendarDateKey(now, timeZone);
  return `${key.slice(0, 4)}-${key.slice(4, 6)}-${key.slice(6, 8)}`;
}

/** A staff badge code as compared: no white space, upper case. */
export function normalizeAttendanceBarcode(code: unknown): string {
  return textField(code).trim().replace(/\s+/g, "").toUpperCase();
}

export interface AttendanceScanInput {
  orgId: string;
  userId: string;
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
      await db.putOne("attendance", { id: attendanceId, orgId, data: updated });
      await writeOfflineNow(
        orgId,
        "attendance.check_out",
        { barcode, confirmCheckout: true, eventId, deviceId, clientId: eventId, staffId, at },
        undefined,
        { forceSync: false },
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
    await db.putOne("attendance", { id: attendanceId, orgId, data: record });
    await writeOfflineNow(
      orgId,
      "attendance.check_in",
      { barcode, eventId, deviceId, clientId: eventId, staffId, at },
      undefined,
      { forceSync: false },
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
    const partyId = nullableText(input.partyId);
    const notes = nullableText(input.notes);
    return {
      order: {
        id: clientId,
        orderNumber,
        partyName,
        partyId,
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
      payload: { clientId, orderNumber, partyName, partyId, notes },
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
    const partyId = nullableText(input.partyId);
    const stockShortageAtCreate = nullableText(input.stockShortageAtCreate);
    return {
      order: {
        id: clientId,
        orderNumber,
        partyName,
        partyId,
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
      payload: { clientId, orderNumber, partyName, partyId, stockShortageAtCreate, lines: givenLines },
    };
  });
}
