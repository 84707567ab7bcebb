// The sync routes of the organisation in the headers: the device's outbox
// push, the posting-queue drain, the pulls (full catalogue in pages, deltas
// since a cursor, named inventory items), the change manifest and the
// wholesale pull.
//
// A pushed item is applied once: its id is remembered, and a repeat answers
// "duplicate" with what the first push produced. Bills get the server's own
// A pushed bill, return or customer lands in the same records the direct
// routes write, so every list, report and ledger shows it. A bill keeps the
// number the device printed on it while no other bill of the organisation has
// that number (else it gets a server number, "TT-S-000001", and the printed
// one stays findable). Items are checked against the pusher's rights as the
// direct routes check them. A sale is refused when stock is short; a stock
// adjustment is refused when it was made against an older stock version than
// the server's.
import { randomUUID } from "node:crypto";
import { applyPushedScan } from "./attendance.js";
import { z } from "zod";

import {
  SYNC_PULL_DELETED_LISTS,
  SYNC_PULL_RECORD_LISTS,
  type SyncPullDeletedList,
  type SyncPullRecordList,
  type syncPullResultSchema,
} from "../../../web/lib/contract/server-contract.js";
import type { FixtureData, StubBranch, StubCustomer, StubItem, StubMembershipProgram, StubOrganization, StubProduct, StubSale, StubStaff } from "../fixture.js";
import { ApiFailure, ok, parseBody } from "../http.js";
import { booksTallyOf, type SyncedSourceKind } from "../books-tally.js";
import { ArrayIdIndex, ArrayKeyIndex, ChangeJournal, OrderedIdIndex } from "../change-index.js";
import { noteItemEdited, noteSaleEdited } from "../record-edits.js";
import { scopeOf, type OrganizationScope, type Route, type RouteContext } from "../router.js";
import type { StubState } from "../state.js";
import { paiseOf } from "../paise.js";
import { mayProcessReturns, receiptView, recordReturn, returnCreateSchema, RETURNS_TEXTS } from "./returns.js";
import { billCounterView, shopStoreCode } from "../bill-series.js";
import { BILL_COLUMN_FIELDS, BILL_STORE_TEXTS, customerForBill, mayBill, numberForDeviceBill, postedSaleView, saleLinesOf, type BillLineInput } from "./sales-store.js";
import { staffMemberView } from "./staff-view.js";
import { canPlacePartyOrders, staffAccessOf } from "./wholesale-access.js";
import { WHOLESALE_ORDER_TEXTS } from "./wholesale-order-states.js";
import { catalogProfile, catalogProfiles } from "./wholesale-catalog.js";
import { keptFor, type KeptPerShop } from "../kept-per-shop.js";

export { nextServerBillNumber } from "./sales-store.js";

export { shopStoreCode } from "../bill-series.js";

export const SYNC_STUB_TEXTS = {
  invalidSince: "since is not a time",
  invalidRecordsCursor: "recordsCursor is not a records page of this pull",
  unknownKind: "Unknown sync action",
  inventoryItemNotFound: "Inventory item not found",
  itemNotFound: (name: string) => `Inventory item not found for "${name}"`,
  notEnoughStock: (name: string) => `Not enough stock for "${name}"`,
  stockUpdatedElsewhere: "Stock was updated on another device",
  invalidQuantity: "Quantity must be greater than zero",
  invalidStockQuantity: "Value must be non-negative",
  customerName: "Customer name must be at least 2 characters",
} as const;

/** Organisation roles that may send changes; viewers and label printers only read. */
const WRITER_ROLES = ["OWNER", "PARTNER", "ACCOUNTANT", "CASHIER"] as const;

const MAX_PUSH_ITEMS = 500;
const MAX_INVENTORY_PAGE = 1000;
const MAX_RECORDS_PAGE = 1000;
const DEFAULT_WINDOW_DAYS = 30;
const MAX_WINDOW_DAYS = 3650;
const DAY_MS = 24 * 3600 * 1000;
const STORAGE_QUOTA_BYTES = 1024 ** 3;
/** Records the fixture starts with count as changed at this time. */
const FIXTURE_CHANGED_AT = "2025-01-06T04:30:00.000Z";
const FIXTURE_CHANGED_MS = Date.parse(FIXTURE_CHANGED_AT);

type SyncRecord = Record<string, unknown> & { id: string; updatedAt: string; createdAt: string };

const RECORD_KINDS = [
  "sales",
  "returns",
  "purchases",
  "expenses",
  "credits",
  "creditEntries",
  "attendance",
  "wholesaleOrders",
] as const;
type RecordKind = (typeof RECORD_KINDS)[number];

interface AppliedItem {
  billNumber?: string;
}

/** What the stub's sync routes remember for one organisation. */
interface OrgSyncState {
  appliedItems: Map<string, AppliedItem>;
  records: Record<RecordKind, Map<string, SyncRecord>>;
  itemVersions: Map<string, number>;
  itemChangedAt: Map<string, string>;
  customerChangedAt: Map<string, string>;
  /** When a pull first found each of the organisation's stored bills: a bill counts as changed from then. */
  saleSeenAt: Map<string, string>;
  /**
   * What a delta reads instead of the whole shop: when each item, customer,
   * bill, staff member and record last changed, written by every write the
   * sync sees (a push, a stock edit, a staff edit, a record the server keeps,
   * a bill, customer or staff member found stored since the last look).
   */
  journals: {
    items: ChangeJournal;
    customers: ChangeJournal;
    sales: ChangeJournal;
    staff: ChangeJournal;
    records: Record<RecordKind, ChangeJournal>;
  };
  /**
   * When records of the lists a device keeps were deleted on the server: a
   * pull since before then names them while they are not there again.
   */
  deletions: Record<SyncPullDeletedList, ChangeJournal>;
  /** The order each record first entered its list, which a pull without pages answers in. */
  recordOrder: Record<RecordKind, Map<string, number>>;
  recordsAdded: number;
  /** JSON bytes of each record, and of every list as stored, for the storage figure. */
  recordBytes: Map<RecordKind, Map<string, number>>;
  storedBytes: number;
  undrained: number;
}

// Keyed by the fixture data object, which a reset replaces: a reset stub
// starts with no sync history, and two stubs in one process never share one.
const syncStates: KeptPerShop<OrgSyncState> = new WeakMap();

function newOrgSyncState(): OrgSyncState {
  const records = Object.fromEntries(RECORD_KINDS.map((kind) => [kind, new Map<string, SyncRecord>()])) as Record<
    RecordKind,
    Map<string, SyncRecord>
  >;
  return {
    appliedItems: new Map(),
    records,
    itemVersions: new Map(),
    itemChangedAt: new Map(),
    customerChangedAt: new Map(),
    saleSeenAt: new Map(),
    journals: {
      items: new ChangeJournal(),
      customers: new ChangeJournal(),
      sales: new ChangeJournal(),
      staff: new ChangeJournal(),
      records: Object.fromEntries(RECORD_KINDS.map((kind) => [kind, new ChangeJournal()])) as Record<RecordKind, ChangeJournal>,
    },
    deletions: Object.fromEntries(SYNC_PULL_DELETED_LISTS.map((list) => [list, new ChangeJournal()])) as Record<SyncPullDeletedList, ChangeJournal>,
    recordOrder: Object.fromEntries(RECORD_KINDS.map((kind) => [kind, new Map<string, number>()])) as Record<RecordKind, Map<string, number>>,
    recordsAdded: 0,
    recordBytes: new Map(RECORD_KINDS.map((kind) => [kind, new Map<string, number>()])),
    // Each list stored empty is "[]".
    storedBytes: 2 * RECORD_KINDS.length,
    undrained: 0,
  };
}

function orgSyncState(state: StubState, organizationId: string): OrgSyncState {
  return keptFor(syncStates, state.data, organizationId, newOrgSyncState);
}

/** The synced lists the books post from. */
const isBooksList = (kind: RecordKind): kind is SyncedSourceKind => kind === "purchases" || kind === "expenses";

/** Stores a record of the sync's own lists, noting its change, its place, its bytes and, for the books, that it waits to be posted. */
function putRecord(state: StubState, orgState: OrgSyncState, kind: RecordKind, record: SyncRecord): void {
  const list = orgState.records[kind];
  if (!list.has(record.id)) orgState.recordOrder[kind].set(record.id, (orgState.recordsAdded += 1));
  list.set(record.id, record);
  orgState.journals.records[kind].note(record.id, Date.parse(record.updatedAt));
  noteRecordBytes(orgState, kind, record.id, Buffer.byteLength(JSON.stringify(record)));
  if (isBooksList(kind)) booksTallyOf(state.data).recordStored(String(record.organizationId), kind, record.id);
}

function deleteRecord(state: StubState, orgState: OrgSyncState, organizationId: string, kind: RecordKind, id: string): boolean {
  if (!orgState.records[kind].delete(id)) return false;
  if ((SYNC_PULL_DELETED_LISTS as readonly string[]).includes(kind)) orgState.deletions[kind as SyncPullDeletedList].note(id, state.now());
  orgState.recordOrder[kind].delete(id);
  noteRecordBytes(orgState, kind, id, null);
  if (isBooksList(kind)) booksTallyOf(state.data).recordRemoved(organizationId, kind, id);
  return true;
}

/** A list's JSON is "[" + its records joined by "," + "]": the bytes move with the record's, and a comma with each record past the first. */
function noteRecordBytes(orgState: OrgSyncState, kind: RecordKind, id: string, bytes: number | null): void {
  const sizes = orgState.recordBytes.get(kind);
  if (!sizes) return;
  const before = sizes.get(id);
  if (before !== undefined) orgState.storedBytes -= before + (sizes.size > 1 ? 1 : 0);
  sizes.delete(id);
  if (bytes === null) return;
  orgState.storedBytes += bytes + (sizes.size > 0 ? 1 : 0);
  sizes.set(id, bytes);
}

/** The shop's stored items, customers and bills by id, followed as they are added (one set per fixture data, as the sync states). */
interface ShopIndexes {
  items: ArrayIdIndex<StubItem>;
  products: ArrayIdIndex<StubProduct>;
  customers: ArrayIdIndex<StubCustomer>;
  sales: ArrayIdIndex<StubSale>;
  staff: ArrayIdIndex<StubStaff>;
  /** Bills and customers by organisation in id order, which the pages of a pull from nothing go through. */
  salesInIdOrder: OrderedIdIndex<StubSale>;
  customersInIdOrder: OrderedIdIndex<StubCustomer>;
  /** Bills by the organisation and the device id they were posted with. */
  salesByClientId: ArrayKeyIndex<StubSale>;
}

const clientKey = (organizationId: string, clientId: string) => `${organizationId}\n${clientId}`;

const shopIndexes = new WeakMap<FixtureData, ShopIndexes>();

function indexesOf(state: StubState): ShopIndexes {
  const data = state.data;
  let indexes = shopIndexes.get(data);
  if (!indexes) {
    indexes = {
      items: new ArrayIdIndex(() => data.items),
      products: new ArrayIdIndex(() => data.products),
      // A customer stored by any route counts as changed when it was made, until a change says otherwise.
      customers: new ArrayIdIndex(
        () => data.customers,
        (customer) => {
          const orgState = orgSyncState(state, customer.organizationId);
          if (orgState.journals.customers.changedAt(customer.id) !== undefined) return;
          orgState.journals.customers.note(customer.id, Date.parse(orgState.customerChangedAt.get(customer.id) ?? customer.createdAt));
        },
      ),
      // A bill stored by any route counts as changed when the sync first finds it (its date may be earlier than that).
      sales: new ArrayIdIndex(
        () => data.sales,
        (sale) => {
          const orgState = orgSyncState(state, sale.organizationId);
          if (orgState.saleSeenAt.has(sale.id)) return;
          orgState.saleSeenAt.set(sale.id, new Date(state.now()).toISOString());
          noteSaleChanged(orgState, sale.id);
        },
      ),
      // A staff member stored by any route counts as changed when the sync first finds them.
      staff: new ArrayIdIndex(
        () => data.staff,
        (member) => {
          const journal = orgSyncState(state, member.organizationId).journals.staff;
          if (journal.changedAt(member.id) === undefined) journal.note(member.id, state.now());
        },
      ),
      salesInIdOrder: new OrderedIdIndex(() => data.sales),
      customersInIdOrder: new OrderedIdIndex(() => data.customers),
      salesByClientId: new ArrayKeyIndex(
        () => data.sales,
        (sale) => (sale.clientId ? [clientKey(sale.organizationId, sale.clientId)] : []),
      ),
    };
    shopIndexes.set(data, indexes);
  }
  return indexes;
}

/**
 * Builds the shop's indexes of the sync ahead of the first push or pull (the
 * stored items, customers, bills and staff by id, in id order and by the
 * device ids bills were posted with, with when each was first found), as a
 * server's indexes are there from the writes that made the shop.
 */
export function prepareSyncIndexes(state: StubState, organizationId: string): void {
  const indexes = indexesOf(state);
  indexes.items.catchUp();
  indexes.products.catchUp();
  indexes.customers.catchUp();
  indexes.sales.catchUp();
  indexes.staff.catchUp();
  indexes.salesInIdOrder.idsAfter(organizationId, null).next();
  indexes.customersInIdOrder.idsAfter(organizationId, null).next();
  indexes.salesByClientId.find("", () => false);
}

/** A bill changed when it was first found or when a device pushed it again, whichever is later. */
function noteSaleChanged(orgState: OrgSyncState, saleId: string): void {
  const seen = orgState.saleSeenAt.get(saleId);
  if (seen === undefined) return;
  const pushed = orgState.records.sales.get(saleId)?.updatedAt ?? "";
  orgState.journals.sales.note(saleId, Date.parse(pushed > seen ? pushed : seen));
}

function noteCustomerChanged(orgState: OrgSyncState, customerId: string, at: string): void {
  orgState.customerChangedAt.set(customerId, at);
  orgState.journals.customers.note(customerId, Date.parse(at));
}

function noteItemChanged(orgState: OrgSyncState, itemId: string, at: string): void {
  orgState.itemVersions.set(itemId, (orgState.itemVersions.get(itemId) ?? 0) + 1);
  orgState.itemChangedAt.set(itemId, at);
  orgState.journals.items.note(itemId, Date.parse(at));
}

/** For tests in the same process: the records the sync routes hold for an organisation. */
export function syncRecordsOf(state: StubState, organizationId: string): Record<RecordKind, SyncRecord[]> {
  const { records } = orgSyncState(state, organizationId);
  return Object.fromEntries(RECORD_KINDS.map((kind) => [kind, [...records[kind].values()]])) as Record<
    RecordKind,
    SyncRecord[]
  >;
}

/** For the books' running figures, counted once: the ids of the organisation's synced purchases or expenses. */
export function syncedRecordIds(state: StubState, organizationId: string, kind: "purchases" | "expenses"): Iterable<string> {
  return orgSyncState(state, organizationId).records[kind].keys();
}

/**
 * A shop expense the server records itself (a salary paid, a cash advance to
 * staff), kept with the expenses devices push so the shop and its books see it.
 */
export function recordServerExpense(state: StubState, organizationId: string, id: string, fields: Record<string, unknown>): void {
  const now = new Date(state.now()).toISOString();
  putRecord(state, orgSyncState(state, organizationId), "expenses", { ...fields, id, organizationId, createdAt: now, updatedAt: now });
}

/** Withdraws a server-recorded expense (a payment reopened); true when it was there. */
export function withdrawServerExpense(state: StubState, organizationId: string, id: string): boolean {
  return deleteRecord(state, orgSyncState(state, organizationId), organizationId, "expenses", id);
}

/** For tests in the same process: the stock version of an item. */
export function stockVersionOf(state: StubState, organizationId: string, itemId: string): number {
  return orgSyncState(state, organizationId).itemVersions.get(itemId) ?? 0;
}

/**
 * A stock write made outside the sync push (the stock list's stepper and
 * edits) moves the item's version too, so that an offline adjustment made
 * against the old stock is refused instead of overwriting it.
 */
export function markItemChanged(state: StubState, organizationId: string, itemId: string): void {
  noteItemChanged(orgSyncState(state, organizationId), itemId, new Date(state.now()).toISOString());
  noteItemEdited(state, organizationId, itemId);
}

/** A stored bill changed by a route outside the sync (an edit): the next delta hands it again, and the books count it afresh. */
export function markSaleChanged(state: StubState, organizationId: string, saleId: string): void {
  const orgState = orgSyncState(state, organizationId);
  orgState.saleSeenAt.set(saleId, new Date(state.now()).toISOString());
  noteSaleChanged(orgState, saleId);
  noteSaleEdited(state, organizationId, saleId);
  booksTallyOf(state.data).saleEdited(organizationId, saleId);
}

/** A staff member added or changed (their profile, status, codes or access): the next delta hands them again. */
export function markStaffChanged(state: StubState, organizationId: string, staffId: string): void {
  orgSyncState(state, organizationId).journals.staff.note(staffId, state.now());
}

/**
 * Records a route deleted (items, a customer, a bill, the return receipts a
 * deleted bill drops): a pull since before now names them in its `deleted`,
 * so that a device removes them too. A return a device pushed leaves the
 * sync's own list as well, or a pull from nothing would hand it again.
 */
export function markRecordsDeleted(state: StubState, organizationId: string, list: SyncPullDeletedList, ids: Iterable<string>): void {
  const orgState = orgSyncState(state, organizationId);
  const journal = orgState.deletions[list];
  const at = state.now();
  for (const id of ids) {
    if (list === "returns") deleteRecord(state, orgState, organizationId, "returns", id);
    journal.note(id, at);
  }
}

/** A customer changed by a route outside the sync (an edit): the next delta hands it again. */
export function markCustomerChanged(state: StubState, organizationId: string, customerId: string): void {
  noteCustomerChanged(orgSyncState(state, organizationId), customerId, new Date(state.now()).toISOString());
}

// ---------------------------------------------------------------------------
// Reading payloads

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function text(value: unknown): string | null {
  return typeof value === "string" && value.trim() !== "" ? value.trim() : null;
}

function quantity(value: unknown): number | null {
  const number = typeof value === "string" && value.trim() !== "" ? Number(value) : value;
  return typeof number === "number" && Number.isFinite(number) ? number : null;
}

function linesOf(value: unknown): Record<string, unknown>[] {
  return Array.isArray(value) ? value.filter(isRecord) : [];
}

// ---------------------------------------------------------------------------
// Applying pushed items

type ItemOutcome =
  | { status: "applied"; billNumber?: string; inventoryIds?: string[]; recordIds?: Partial<Record<string, string[]>> }
  | { status: "duplicate"; billNumber?: string }
  | { status: "failed"; code: string; error: string };

class ItemRefused extends Error {
  constructor(
    readonly code: string,
    message: string,
  ) {
    super(message);
  }
}

interface PushScope {
  state: StubState;
  orgState: OrgSyncState;
  organizationId: string;
  organizationName: string;
  branchId: string | null;
  now: string;
  /** The pushing member, whose rights an attendance scan is checked against. */
  member: { role: string; linkedStaffId: string | null; userId: string };
  organization: StubOrganization;
  /** The push request, for the checks the direct routes make on the same member. */
  context: RouteContext;
  orgScope: OrganizationScope;
}

function findItem(scope: PushScope, itemId: string): StubItem | null {
  const item = indexesOf(scope.state).items.get(itemId);
  return item && item.organizationId === scope.organizationId ? item : null;
}

function touchItem(scope: PushScope, item: StubItem): void {
  noteItemChanged(scope.orgState, item.id, scope.now);
  noteItemEdited(scope.state, scope.organizationId, item.id);
}

/** Quantities per item of stock lines; refuses unknown items and bad quantities before anything moves. */
function stockMoves(
  scope: PushScope,
  lines: Record<string, unknown>[],
  quantityField: string,
): Map<StubItem, number> {
  const moves = new Map<StubItem, number>();
  for (const line of lines) {
    const itemId = text(line.inventoryItemId);
    if (itemId === null) continue;
    const item = findItem(scope, itemId);
    if (!item) {
      throw new ItemRefused("NOT_FOUND", SYNC_STUB_TEXTS.itemNotFound(text(line.name) ?? text(line.productName) ?? itemId));
    }
    const amount = quantity(line[quantityField]);
    if (amount === null || amount <= 0) throw new ItemRefused("VALIDATION_ERROR", SYNC_STUB_TEXTS.invalidQuantity);
    moves.set(item, (moves.get(item) ?? 0) + amount);
  }
  return moves;
}

function refuseShortStock(moves: Map<StubItem, number>): void {
  for (const [item, amount] of moves) {
    if (item.quantity < amount) throw new ItemRefused("STOCK_CONFLICT", SYNC_STUB_TEXTS.notEnoughStock(item.name));
  }
}

function storeRecord(scope: PushScope, kind: RecordKind, id: string, fields: Record<string, unknown>): SyncRecord {
  const { _pendingSync: _pending, ...rest } = fields;
  const existing = scope.orgState.records[kind].get(id);
  const record: SyncRecord = {
    ...rest,
    id,
    organizationId: scope.organizationId,
    createdAt: existing?.createdAt ?? text(fields.clientCreatedAt) ?? text(fields.createdAt) ?? scope.now,
    updatedAt: scope.now,
  };
  putRecord(scope.state, scope.orgState, kind, record);
  if (kind === "sales") noteSaleChanged(scope.orgState, id);
  return record;
}

/** The branch a pushed record belongs to: the one it names when it is the organisation's, else the push's. */
function pushBranch(scope: PushScope, named: unknown): StubBranch | null {
  const branches = scope.state.data.branches.filter((branch) => branch.organizationId === scope.organizationId);
  const wanted = text(named) ?? scope.branchId;
  return branches.find((branch) => branch.id === wanted) ?? branches[0] ?? null;
}

function pushedLines(payload: Record<string, unknown>): BillLineInput[] {
  return linesOf(payload.items).map((line) => ({
    name: text(line.name) ?? text(line.productName) ?? text(line.inventoryItemId) ?? "",
    qty: quantity(line.qty) ?? 0,
    priceRupees: quantity(line.priceRupees) ?? 0,
    inventoryItemId: text(line.inventoryItemId),
    barcode: text(line.barcode),
    sku: text(line.sku),
    unit: text(line.unit),
  }));
}

function totalRupeesOf(payload: Record<string, unknown>): number {
  const rupees = quantity(payload.totalRupees);
  if (rupees !== null) return Math.max(0, rupees);
  const totalPaise = quantity(payload.totalPaise);
  return totalPaise === null ? 0 : Math.max(0, totalPaise) / 100;
}

/** Fields of a pushed sale kept as the bill's own columns; the rest is kept as pushed. */
const PUSHED_SALE_COLUMNS: ReadonlySet<string> = new Set([
  ...BILL_COLUMN_FIELDS,
  "itemsJson",
  "billNumber",
  "branchId",
  "_pendingSync",
]);

function applySale(scope: PushScope, recordId: string, payload: Record<string, unknown>): ItemOutcome {
  const existing = scope.orgState.records.sales.get(recordId);
  if (existing) return { status: "duplicate", billNumber: String(existing.billNumber) };
  // The same bill posted straight to the server earlier is that bill, not a second one.
  const posted = indexesOf(scope.state).salesByClientId.find(
    clientKey(scope.organizationId, recordId),
    (sale) => sale.organizationId === scope.organizationId && sale.clientId === recordId,
  );
  if (posted) return { status: "duplicate", billNumber: posted.billNumber };
  if (!mayBill(scope.state, scope.orgScope)) throw new ItemRefused("FORBIDDEN", BILL_STORE_TEXTS.notAllowed);
  const lines = pushedLines(payload);
  if (lines.length === 0) throw new ItemRefused("VALIDATION_ERROR", BILL_STORE_TEXTS.addItem);
  const branch = pushBranch(scope, payload.branchId);
  if (!branch) throw new ItemRefused("VALIDATION_ERROR", BILL_STORE_TEXTS.addItem);
  const moves = stockMoves(scope, linesOf(payload.items), "qty");
  refuseShortStock(moves);

  const localBillNumber = text(payload.billNumber);
  const billNumber = numberForDeviceBill(scope.state, scope.organizationId, scope.organizationName, localBillNumber);
  const invoiceKind = payload.invoiceKind === "RETAIL" ? "RETAIL" : "TAX";
  for (const [item, amount] of moves) {
    item.quantity -= amount;
    touchItem(scope, item);
  }
  const customer = customerForBill(
    scope.state,
    scope.organizationId,
    { customerId: text(payload.customerId), customerName: text(payload.customerName), customerPhone: text(payload.customerPhone), customerGstin: text(payload.customerGstin) },
    scope.now,
  );
  if (customer) noteCustomerChanged(scope.orgState, customer.id, scope.now);
  const createdAt = text(payload.clientCreatedAt) ?? text(payload.createdAt) ?? scope.now;
  const isRetail = invoiceKind === "RETAIL";
  const extras = Object.fromEntries(Object.entries(payload).filter(([key]) => !PUSHED_SALE_COLUMNS.has(key)));
  const sale: StubSale = {
    id: recordId,
    organizationId: scope.organizationId,
    branchId: branch.id,
    invoiceKind,
    billNumber,
    status: "COMPLETED",
    customerId: customer?.id ?? null,
    customerName: text(payload.customerName) ?? customer?.name ?? null,
    customerPhone: text(payload.customerPhone) ?? customer?.phone ?? null,
    customerGstin: text(payload.customerGstin),
    staffId: text(payload.staffId),
    salesBoyName: text(payload.salesBoyName),
    paymentMethod: text(payload.paymentMethod) ?? "CASH",
    discountPercent: quantity(payload.discountPercent) ?? 0,
    discountRupees: quantity(payload.discountRupees) ?? 0,
    taxRatePercent: isRetail ? 0 : (quantity(payload.taxRatePercent) ?? 0),
    taxIncluded: isRetail ? false : payload.taxIncluded === true,
    gstA4Meta: isRetail || !isRecord(payload.gstA4Meta) ? null : (payload.gstA4Meta as Record<string, string>),
    totalRupees: totalRupeesOf(payload),
    createdAt,
    items: saleLinesOf(lines),
    createdByUserId: scope.member.userId,
    clientId: recordId,
    posted: {
      ...extras,
      gstPaise: String(paiseOf(Math.max(0, quantity(payload.gstRupees) ?? 0))),
      localBillNumber,
      ...(localBillNumber !== null && localBillNumber !== billNumber ? { printedBillNumbers: [localBillNumber] } : {}),
    },
  };
  scope.state.data.sales.push(sale);
  // Stored now: a delta from any cursor before this push hands it.
  scope.orgState.saleSeenAt.set(recordId, scope.now);
  storeRecord(scope, "sales", recordId, {
    ...payload,
    branchId: branch.id,
    customerId: sale.customerId,
    billNumber,
    localBillNumber,
    invoiceKind,
    status: "COMPLETED",
  });
  return {
    status: "applied",
    billNumber,
    inventoryIds: [...moves.keys()].map((item) => item.id),
    recordIds: { saleIds: [recordId], ...(customer ? { customerIds: [customer.id] } : {}) },
  };
}

function applyReturn(scope: PushScope, recordId: string, payload: Record<string, unknown>): ItemOutcome {
  if (scope.orgState.records.returns.has(recordId)) return { status: "duplicate" };
  if (scope.state.data.returnReceipts.some((receipt) => receipt.id === recordId && receipt.organizationId === scope.organizationId)) {
    return { status: "duplicate" };
  }
  if (!mayProcessReturns(scope.context, scope.orgScope)) throw new ItemRefused("FORBIDDEN", RETURNS_TEXTS.notAllowed);
  // A device's return may leave its kind to what it carries, as the device's own record does.
  const type = linesOf(payload.exchangeItems).length > 0 ? "EXCHANGE" : "RETURN";
  const parsed = returnCreateSchema.safeParse({ type, ...payload });
  if (!parsed.success) throw new ItemRefused("VALIDATION_ERROR", parsed.error.issues[0]?.message ?? RETURNS_TEXTS.noValidQuantities);
  const sale = scope.state.data.sales.find((candidate) => candidate.id === parsed.data.shopSaleId && candidate.organizationId === scope.organizationId);
  const branch = sale ? scope.state.data.branches.find((candidate) => candidate.id === sale.branchId) : undefined;
  if (!sale || !branch) throw new ItemRefused("NOT_FOUND", RETURNS_TEXTS.saleNotFound);
  let receipt;
  try {
    receipt = recordReturn(scope.context, branch, sale, parsed.data, recordId, (stored) =>
      markSaleChanged(scope.state, stored.organizationId, stored.id),
    );
  } catch (error) {
    if (error instanceof ApiFailure) throw new ItemRefused(error.code, error.message);
    throw error;
  }
  const moved = new Set(receipt.lines.map((line) => line.inventoryItemId).filter((id): id is string => id !== null));
  for (const id of moved) {
    const item = findItem(scope, id);
    if (item) touchItem(scope, item);
  }
  // The pull hands back the receipt as the returns list shows it (each returned
  // and replacement line, the money settled), not the request that made it.
  storeRecord(scope, "returns", recordId, { ...payload, ...receiptView(receipt) });
  return { status: "applied", inventoryIds: [...moved], recordIds: { returnIds: [recordId] } };
}

function applyStockAdjust(scope: PushScope, payload: Record<string, unknown>): ItemOutcome {
  const itemId = text(payload.inventoryItemId);
  const item = itemId === null ? null : findItem(scope, itemId);
  if (!item) throw new ItemRefused("NOT_FOUND", SYNC_STUB_TEXTS.inventoryItemNotFound);
  const newQuantity = quantity(payload.quantity);
  if (newQuantity === null || newQuantity < 0) {
    throw new ItemRefused("VALIDATION_ERROR", SYNC_STUB_TEXTS.invalidStockQuantity);
  }
  const seenVersion = quantity(payload.stockVersion) ?? 0;
  if (seenVersion !== (scope.orgState.itemVersions.get(item.id) ?? 0)) {
    throw new ItemRefused("STOCK_CONFLICT", SYNC_STUB_TEXTS.stockUpdatedElsewhere);
  }
  item.quantity = newQuantity;
  touchItem(scope, item);
  return { status: "applied", inventoryIds: [item.id] };
}

function applyCustomer(scope: PushScope, recordId: string, payload: Record<string, unknown>): ItemOutcome {
  const name = text(payload.name);
  if (name === null || name.length < 2) throw new ItemRefused("VALIDATION_ERROR", SYNC_STUB_TEXTS.customerName);
  const customers = scope.state.data.customers;
  const index = customers.findIndex((customer) => customer.id === recordId);
  const customer = {
    id: recordId,
    organizationId: scope.organizationId,
    name,
    phone: text(payload.phone),
    gstin: text(payload.gstin),
    createdAt: index === -1 ? scope.now : (customers[index]?.createdAt ?? scope.now),
  };
  if (index === -1) customers.push(customer);
  else customers[index] = customer;
  noteCustomerChanged(scope.orgState, recordId, scope.now);
  return { status: "applied", recordIds: { customerIds: [recordId] } };
}

/** Kinds that only add a record of their own. */
const RECORD_KIND_OF: Readonly<Record<string, RecordKind>> = {
  "purchase.create": "purchases",
  "expense.create": "expenses",
  "udhaar.payment": "creditEntries",
  "attendance.check_in": "attendance",
  "attendance.check_out": "attendance",
  "attendance.correct": "attendance",
  "wholesale.order.create": "wholesaleOrders",
  "wholesale.order.draft": "wholesaleOrders",
};

function applyItem(scope: PushScope, item: { id: string; kind: string; payload: Record<string, unknown> }): ItemOutcome {
  const earlier = scope.orgState.appliedItems.get(item.id);
  if (earlier) return { status: "duplicate", ...earlier };
  const recordId = text(item.payload.clientId) ?? item.id;
  let outcome: ItemOutcome;
  try {
    switch (item.kind) {
      case "sale.create":
        outcome = applySale(scope, recordId, item.payload);
        break;
      case "return.create":
        outcome = applyReturn(scope, recordId, item.payload);
        break;
      case "stock.adjust":
        outcome = applyStockAdjust(scope, item.payload);
        break;
      case "customer.upsert":
        outcome = applyCustomer(scope, recordId, item.payload);
        break;
      default: {
        const kind = RECORD_KIND_OF[item.kind];
        if (item.kind === "attendance.check_in" || item.kind === "attendance.check_out") {
          // A scan made offline is checked against the pushing member's rights, as a live scan would be.
          const refusal = applyPushedScan(scope.state, scope.organization, scope.member, item.kind, item.payload);
          if (refusal) throw new ItemRefused(refusal.code, refusal.message);
        }
        if (!kind) return { status: "failed", code: "UNKNOWN_KIND", error: SYNC_STUB_TEXTS.unknownKind };
        if (kind === "wholesaleOrders" && !canPlacePartyOrders(staffAccessOf(scope.state, scope.orgScope), scope.member.role)) {
          throw new ItemRefused("FORBIDDEN", WHOLESALE_ORDER_TEXTS.notAllowed);
        }
        // An attendance correction changes the record it names; the others add one.
        const id = item.kind === "attendance.correct" ? (text(item.payload.attendanceId) ?? recordId) : recordId;
        // A slip made on a device is the pushing member's, as one made online is its maker's.
        const maker = kind === "wholesaleOrders" ? { createdByUserId: scope.member.userId } : {};
        storeRecord(scope, kind, id, { ...item.payload, ...maker, ...(kind === "attendance" ? { action: item.kind } : {}) });
        outcome = { status: "applied" };
      }
    }
  } catch (error) {
    if (error instanceof ItemRefused) return { status: "failed", code: error.code, error: error.message };
    throw error;
  }
  // Only a change that happened is remembered: a refused one may be sent again.
  if (outcome.status !== "failed") {
    scope.orgState.appliedItems.set(item.id, outcome.billNumber === undefined ? {} : { billNumber: outcome.billNumber });
  }
  if (outcome.status === "applied") scope.orgState.undrained += 1;
  return outcome;
}

// ---------------------------------------------------------------------------
// Pulls

export function sinceOf(query: URLSearchParams): number | null {
  const raw = query.get("since");
  if (raw === null || raw.trim() === "") return null;
  const since = Date.parse(raw);
  if (Number.isNaN(since)) throw new ApiFailure(400, "VALIDATION_ERROR", SYNC_STUB_TEXTS.invalidSince);
  return since;
}

function boundedInteger(raw: string | null, fallback: number, max: number): number {
  const value = Number.parseInt(raw ?? "", 10);
  if (!Number.isFinite(value) || value < 1) return fallback;
  return Math.min(value, max);
}

/** Changed at or after `since` (a change in the cursor's own millisecond is sent again, never lost). */
export function changedSince(changedAt: string, since: number | null): boolean {
  return since === null || Date.parse(changedAt) >= since;
}

function inventoryRow(orgState: OrgSyncState, item: StubItem): Record<string, unknown> & { id: string } {
  return {
    ...item,
    stockVersion: orgState.itemVersions.get(item.id) ?? 0,
    updatedAt: orgState.itemChangedAt.get(item.id) ?? FIXTURE_CHANGED_AT,
  };
}

function organizationItems(state: StubState, organizationId: string): StubItem[] {
  return state.data.items.filter((item) => item.organizationId === organizationId);
}

function recordsSince(orgState: OrgSyncState, kind: RecordKind, since: number | null, windowStart: number): SyncRecord[] {
  const inWindow = (record: SyncRecord) => Date.parse(record.createdAt) >= windowStart;
  if (since === null) return [...orgState.records[kind].values()].filter(inWindow);
  const order = orgState.recordOrder[kind];
  return orgState.journals.records[kind]
    .since(since)
    .map((id) => orgState.records[kind].get(id))
    .filter((record): record is SyncRecord => record !== undefined && inWindow(record))
    .sort((left, right) => (order.get(left.id) ?? 0) - (order.get(right.id) ?? 0));
}

/** The organisation's items changed since `since`, by id; null for a pull from before the fixture, which is the whole catalogue. */
function itemsChangedSince(state: StubState, orgState: OrgSyncState, organizationId: string, since: number | null): StubItem[] | null {
  if (since === null || since <= FIXTURE_CHANGED_MS) return null;
  const index = indexesOf(state).items;
  return orgState.journals.items
    .since(since)
    .map((id) => index.get(id))
    .filter((item): item is StubItem => item !== undefined && item.organizationId === organizationId);
}

/** The organisation's rows of one array changed since `since` (all of them from no time), in the order they are stored. */
function rowsSince<Row extends { id: string; organizationId: string }>(
  index: ArrayIdIndex<Row>,
  journal: ChangeJournal,
  organizationId: string,
  since: number | null,
): Row[] {
  const rows = index.catchUp();
  if (since === null) return rows.filter((row) => row.organizationId === organizationId);
  return journal
    .since(since)
    .map((id) => index.positionOf(id))
    .filter((position) => position >= 0)
    .sort((left, right) => left - right)
    .map((position) => rows[position])
    .filter((row): row is Row => row !== undefined && row.organizationId === organizationId);
}

function customersSince(state: StubState, orgState: OrgSyncState, organizationId: string, since: number | null): StubCustomer[] {
  return rowsSince(indexesOf(state).customers, orgState.journals.customers, organizationId, since);
}

function staffSince(state: StubState, orgState: OrgSyncState, organizationId: string, since: number | null): StubStaff[] {
  return rowsSince(indexesOf(state).staff, orgState.journals.staff, organizationId, since);
}

/**
 * The shop's membership programme travels with the invoice settings a device
 * pulls, so that it can sell, renew and price memberships while offline.
 */
function withMembershipProgram(invoice: Record<string, unknown>, program: StubMembershipProgram | null): Record<string, unknown> {
  if (!program) return invoice;
  const engagement = isRecord(invoice.engagement) ? invoice.engagement : {};
  const tier = (prefix: "yearly" | "lifetime", basisPoints: number) => ({
    [`${prefix}DiscountKind`]: basisPoints > 0 ? "PERCENT_DISCOUNT" : null,
    [`${prefix}DiscountPercentBasisPoints`]: basisPoints,
  });
  return {
    ...invoice,
    engagement: {
      ...engagement,
      membership: {
        enabled: program.enabled,
        yearlyName: program.yearlyName,
        lifetimeName: program.lifetimeName,
        enrollFeePaise: program.yearlyFeePaise,
        renewFeePaise: program.yearlyFeePaise,
        lifetimeFeePaise: program.lifetimeFeePaise,
        ...tier("yearly", program.yearlyDiscountBasisPoints),
        ...tier("lifetime", program.lifetimeDiscountBasisPoints),
        physicalCard: program.settings.physicalCard,
      },
    },
  };
}

/**
 * The organisation's stored bills changed since the cursor, as the server
 * hands a bill out: posted at a till, pushed by a device or sold with a
 * membership, all from the one store the lists and reports read. A bill counts
 * as changed when a pull first finds it (a bill may carry an earlier date than
 * the moment it was stored) or when a device pushed it again.
 */
function salesSince(state: StubState, orgState: OrgSyncState, organizationId: string, since: number | null, windowStart: number): StubSale[] {
  const index = indexesOf(state).sales;
  const sales = index.catchUp();
  const wanted = (sale: StubSale | undefined): sale is StubSale =>
    sale !== undefined && sale.organizationId === organizationId && Date.parse(sale.createdAt) >= windowStart;
  if (since === null) return sales.filter(wanted);
  return orgState.journals.sales
    .since(since)
    .map((id) => index.positionOf(id))
    .filter((position) => position >= 0)
    .sort((left, right) => left - right)
    .map((position) => sales[position])
    .filter(wanted);
}

/** One record a pull may hand: its id (what a records page is ordered and cut by) and its answer row, made only when handed. */
interface PullSource {
  id: string;
  row: () => PulledRow;
}

type PulledRow = Record<string, unknown> & { id: string };

/**
 * One list of a pull: every record it hands, in the order the list stores
 * them (a pull without pages), and, for pages, up to `count` of them with ids
 * after `afterId` (from the first when null), in id order.
 */
interface PullList {
  all: () => PullSource[];
  inIdOrder: (afterId: string | null, count: number) => PullSource[];
}

type PullSources = Record<SyncPullRecordList, PullList>;
/** The ids deleted from each list since a pull's `since`, as lists of a records page whose rows are only ids. */
type DeletedSources = Record<SyncPullDeletedList, PullList>;

/** A list whose records are few (what changed since a cursor, or a small list): its page is cut from all of them. */
function smallList(all: () => PullSource[]): PullList {
  return {
    all,
    inIdOrder: (afterId, count) =>
      all()
        .filter((source) => afterId === null || source.id > afterId)
        .sort(byId)
        .slice(0, count),
  };
}

/** Up to `count` of the rows an ordered index names after `afterId` that `row` hands (skipping those it does not). */
function pageInIdOrder<Row>(ids: Iterable<string>, count: number, row: (id: string) => Row | null): Row[] {
  const page: Row[] = [];
  if (count <= 0) return page;
  for (const id of ids) {
    const found = row(id);
    if (found === null) continue;
    page.push(found);
    if (page.length >= count) break;
  }
  return page;
}

function byId(left: { id: string }, right: { id: string }): number {
  return left.id < right.id ? -1 : left.id > right.id ? 1 : 0;
}

/** Records in the order their array stores them, as a filter of the array would answer them. */
function byStoredOrder<Row extends { id: string }>(index: ArrayIdIndex<Row>): (left: Row, right: Row) => number {
  return (left, right) => index.positionOf(left.id) - index.positionOf(right.id);
}

/**
 * The ids of a list deleted since `since` that are not there now (a record
 * deleted and made again is handed with the records), by id; none for a pull
 * from nothing, which holds nothing to remove.
 */
function deletedSince(state: StubState, orgState: OrgSyncState, organizationId: string, list: SyncPullDeletedList, since: number | null): string[] {
  if (since === null) return [];
  const indexes = indexesOf(state);
  const stored = (row: { organizationId: string } | undefined) => row !== undefined && row.organizationId === organizationId;
  const there: Record<SyncPullDeletedList, (id: string) => boolean> = {
    inventory: (id) => stored(indexes.items.get(id)),
    sales: (id) => stored(indexes.sales.get(id)),
    customers: (id) => stored(indexes.customers.get(id)),
    returns: (id) => orgState.records.returns.has(id),
    expenses: (id) => orgState.records.expenses.has(id),
  };
  return orgState.deletions[list]
    .since(since)
    .filter((id) => !there[list](id))
    .sort();
}

/** The organisation's items deleted since `since` and not there again, by id: what the wholesale pull names for the catalogue rows. */
export function itemsDeletedSince(state: StubState, organizationId: string, since: number | null): string[] {
  return deletedSince(state, orgSyncState(state, organizationId), organizationId, "inventory", since);
}

function deletedSources(context: ReturnType<typeof pullContext>): DeletedSources {
  const { state, organization, orgState, since } = context;
  return Object.fromEntries(
    SYNC_PULL_DELETED_LISTS.map((list) => [
      list,
      smallList(() => deletedSince(state, orgState, organization.id, list, since).map((id) => ({ id, row: () => ({ id }) }))),
    ]),
  ) as DeletedSources;
}

/** The records changed since the pull's `since`, list by list; each list is read only when a page reaches it. */
function pullSources(context: ReturnType<typeof pullContext>): PullSources {
  const { state, organization, orgState, since, windowStart } = context;
  const records = (kind: RecordKind) =>
    smallList(() => recordsSince(orgState, kind, since, windowStart).map((record) => ({ id: record.id, row: () => record })));
  const saleSource = (sale: StubSale): PullSource => ({ id: sale.id, row: () => ({ ...postedSaleView(sale), id: sale.id }) });
  const customerSource = (customer: StubCustomer): PullSource => ({ id: customer.id, row: () => ({ ...customer }) });
  const sales = smallList(() => salesSince(state, orgState, organization.id, since, windowStart).map(saleSource));
  const customers = smallList(() => customersSince(state, orgState, organization.id, since).map(customerSource));
  const indexes = indexesOf(state);
  return {
    // From nothing, a year of bills and every customer: each page goes
    // through the ids in order from its cursor, not through the whole shop.
    sales:
      since === null
        ? {
            all: sales.all,
            inIdOrder: (afterId, count) =>
              pageInIdOrder(indexes.salesInIdOrder.idsAfter(organization.id, afterId), count, (id) => {
                const sale = indexes.sales.get(id);
                return sale && sale.organizationId === organization.id && Date.parse(sale.createdAt) >= windowStart ? saleSource(sale) : null;
              }),
          }
        : sales,
    returns: records("returns"),
    customers:
      since === null
        ? {
            all: customers.all,
            inIdOrder: (afterId, count) =>
              pageInIdOrder(indexes.customersInIdOrder.idsAfter(organization.id, afterId), count, (id) => {
                const customer = indexes.customers.get(id);
                return customer && customer.organizationId === organization.id ? customerSource(customer) : null;
              }),
          }
        : customers,
    credits: records("credits"),
    creditEntries: records("creditEntries"),
    purchases: records("purchases"),
    expenses: records("expenses"),
    staff: smallList(() =>
      staffSince(state, orgState, organization.id, since).map((member) => ({
        id: member.id,
        row: () => ({ ...staffMemberView(member), id: member.id, organizationId: member.organizationId }),
      })),
    ),
    attendance: records("attendance"),
  };
}

/** What a records page walks, in order: the record lists, then the ids deleted from each list a device keeps. */
type RecordsPart = { list: SyncPullRecordList; deleted: false } | { list: SyncPullDeletedList; deleted: true };

const RECORDS_PARTS: readonly RecordsPart[] = [
  ...SYNC_PULL_RECORD_LISTS.map((list) => ({ list, deleted: false as const })),
  ...SYNC_PULL_DELETED_LISTS.map((list) => ({ list, deleted: true as const })),
];

const partName = (part: RecordsPart) => (part.deleted ? `deleted.${part.list}` : part.list);

/** A records cursor names the part and the id of the last record handed: "sales:<id>", "deleted.inventory:<id>". */
function recordsCursorOf(part: RecordsPart, id: string): string {
  return `${partName(part)}:${id}`;
}

function parseRecordsCursor(cursor: string): { index: number; id: string } {
  const colon = cursor.indexOf(":");
  const name = colon < 0 ? null : cursor.slice(0, colon);
  const index = RECORDS_PARTS.findIndex((part) => partName(part) === name);
  if (index < 0) throw new ApiFailure(400, "VALIDATION_ERROR", SYNC_STUB_TEXTS.invalidRecordsCursor);
  return { index, id: cursor.slice(colon + 1) };
}

interface RecordsPage {
  lists: Record<SyncPullRecordList, PulledRow[]>;
  deleted: Partial<Record<SyncPullDeletedList, string[]>>;
  nextCursor: string | null;
  hasMore: boolean;
}

/**
 * One page of the records: the lists in their fixed order, each by id, from
 * just after `cursor`, at most `limit` records in all (every record when the
 * limit is null). Ids, not change times, order the pages, so a record changed
 * while a device pages keeps its place; the change itself is after the
 * first answer's cursor and comes with the next pull.
 */
function emptyRecordLists(): RecordsPage["lists"] {
  return Object.fromEntries(SYNC_PULL_RECORD_LISTS.map((list) => [list, []])) as unknown as RecordsPage["lists"];
}

function recordsPage(sources: PullSources, deletedSources: DeletedSources, cursor: string | null, limit: number | null): RecordsPage {
  const lists = emptyRecordLists();
  const deleted: RecordsPage["deleted"] = {};
  const start = cursor === null ? null : parseRecordsCursor(cursor);
  let room = limit ?? Number.POSITIVE_INFINITY;
  let last: string | null = null;
  for (const [index, part] of RECORDS_PARTS.entries()) {
    if (start && index < start.index) continue;
    const afterId = start && index === start.index ? start.id : null;
    const source = part.deleted ? deletedSources[part.list] : sources[part.list];
    // One record more than the page holds tells whether the list goes on.
    const candidates =
      limit === null ? source.all().filter((candidate) => afterId === null || candidate.id > afterId) : source.inIdOrder(afterId, room + 1);
    if (candidates.length === 0) continue;
    if (room === 0) return { lists, deleted, nextCursor: last, hasMore: true };
    const taken = candidates.slice(0, room);
    if (part.deleted) deleted[part.list] = taken.map((candidate) => candidate.id);
    else lists[part.list] = taken.map((candidate) => candidate.row());
    room -= taken.length;
    const lastTaken = taken[taken.length - 1];
    if (lastTaken) last = recordsCursorOf(part, lastTaken.id);
    if (candidates.length > taken.length) return { lists, deleted, nextCursor: last, hasMore: true };
  }
  return { lists, deleted, nextCursor: null, hasMore: false };
}

/** Every record and deleted id a pull's records pages hand, on all its pages: counted once, on its first answer. */
function recordsTotalOf(sources: PullSources, deletedSources: DeletedSources): number {
  return RECORDS_PARTS.reduce((sum, part) => sum + (part.deleted ? deletedSources[part.list] : sources[part.list]).all().length, 0);
}

interface InventoryPage {
  rows: PulledRow[];
  nextCursor: string | null;
  hasMore: boolean;
  /** Every row of the pull's inventory, on all its pages. */
  total: number;
}

/** The inventory of a pull: the whole catalogue or what changed (and the items named), a page when a limit is asked. */
function inventoryPage(context: ReturnType<typeof pullContext>): InventoryPage {
  const { state, request, organization, orgState, since } = context;
  const fullCatalog = request.query.get("fullCatalog") === "1";
  const namedIds = new Set(request.query.getAll("inventoryId"));
  const limitParam = request.query.get("inventoryLimit");
  // Ordered by id, which is also what the page cursor compares.
  const changed = fullCatalog ? null : itemsChangedSince(state, orgState, organization.id, since);
  let inventory: StubItem[];
  if (changed === null) {
    inventory = organizationItems(state, organization.id).sort(byId);
    if (!fullCatalog) {
      inventory = inventory.filter(
        (item) => namedIds.has(item.id) || changedSince(orgState.itemChangedAt.get(item.id) ?? FIXTURE_CHANGED_AT, since),
      );
    }
  } else {
    const index = indexesOf(state).items;
    const byItemId = new Map(changed.map((item) => [item.id, item]));
    for (const id of namedIds) {
      const item = index.get(id);
      if (item && item.organizationId === organization.id) byItemId.set(id, item);
    }
    inventory = [...byItemId.values()].sort(byId);
  }
  const total = inventory.length;
  let hasMore = false;
  let nextCursor: string | null = null;
  if (fullCatalog || limitParam !== null) {
    const limit = boundedInteger(limitParam, MAX_INVENTORY_PAGE, MAX_INVENTORY_PAGE);
    const after = request.query.get("inventoryCursor");
    const start = after ? inventory.findIndex((item) => item.id > after) : 0;
    const rest = start === -1 ? [] : inventory.slice(start);
    inventory = rest.slice(0, limit);
    hasMore = rest.length > limit;
    nextCursor = hasMore ? (inventory[inventory.length - 1]?.id ?? null) : null;
  }
  return { rows: inventory.map((item) => inventoryRow(orgState, item)), nextCursor, hasMore, total };
}

/**
 * The wholesale catalogue rows changed since `since`. The rows a device keeps
 * are the rows the wholesale profile route answers, so its offline answer
 * has that route's shape.
 */
export function wholesaleProfilesSince(state: StubState, organizationId: string, since: number | null): Record<string, unknown>[] {
  const orgState = orgSyncState(state, organizationId);
  const withVersion = (profile: ReturnType<typeof catalogProfile>) => ({
    ...profile,
    inventoryItemId: profile.inventoryItem.id,
    stockVersion: orgState.itemVersions.get(profile.inventoryItem.id) ?? 0,
  });
  const changedItems = itemsChangedSince(state, orgState, organizationId, since);
  if (changedItems === null) {
    const changed = new Set(
      organizationItems(state, organizationId)
        .filter((item) => changedSince(orgState.itemChangedAt.get(item.id) ?? FIXTURE_CHANGED_AT, since))
        .map((item) => item.id),
    );
    return catalogProfiles(state, organizationId)
      .filter((profile) => changed.has(profile.inventoryItem.id))
      .map(withVersion);
  }
  // What changed only, in the catalogue's order.
  const { items, products } = indexesOf(state);
  return changedItems
    .sort(byStoredOrder(items))
    .map((item) => withVersion(catalogProfile(item, item.productId ? products.get(item.productId) : undefined)));
}

function pullContext(context: RouteContext) {
  const { state, request } = context;
  const { organization } = scopeOf(context);
  const orgState = orgSyncState(state, organization.id);
  const since = sinceOf(request.query);
  const windowDays = boundedInteger(request.query.get("windowDays"), DEFAULT_WINDOW_DAYS, MAX_WINDOW_DAYS);
  return { state, request, organization, orgState, since, windowDays, windowStart: state.now() - windowDays * DAY_MS };
}


function pushScopeOf(context: RouteContext): PushScope {
  const { state } = context;
  const { organization, branch, membership } = scopeOf(context);
  return {
    state,
    orgState: orgSyncState(state, organization.id),
    organizationId: organization.id,
    organizationName: organization.name,
    branchId: branch && branch !== "all" ? branch.id : null,
    now: new Date(state.now()).toISOString(),
    member: { role: membership.role, linkedStaffId: membership.linkedStaffId, userId: membership.userId },
    organization,
    context,
    orgScope: scopeOf(context),
  };
}

/** Writes a device may also post straight to the server, kept where its push keeps them. */
export type DirectRecordKind = "purchase.create" | "expense.create" | "udhaar.payment";

/**
 * A purchase, expense or credit payment posted straight to the server is
 * applied exactly as the same write pushed by a device: one record under its
 * clientId, which a later push of it finds as a duplicate.
 */
export function applyDirectRecord(
  context: RouteContext,
  kind: DirectRecordKind,
  payload: Record<string, unknown>,
): { status: "applied" | "duplicate"; record: SyncRecord } | { status: "failed"; code: string; error: string } {
  const scope = pushScopeOf(context);
  const id = text(payload.clientId) ?? randomUUID();
  const outcome = applyItem(scope, { id, kind, payload: { ...payload, clientId: id } });
  if (outcome.status === "failed") return outcome;
  const record = scope.orgState.records[RECORD_KIND_OF[kind] as RecordKind].get(id);
  if (!record) return { status: "failed", code: "NOT_FOUND", error: SYNC_STUB_TEXTS.unknownKind };
  return { status: outcome.status, record };
}

/** What waits to be posted on the server and when a change last arrived, as the sync status route answers it. */
export function syncStatusOf(state: StubState, organizationId: string) {
  const orgState = orgSyncState(state, organizationId);
  const stamps = RECORD_KINDS.flatMap((kind) => [...orgState.records[kind].values()].map((record) => record.updatedAt));
  const lastAppliedAt = stamps.length === 0 ? null : stamps.reduce((latest, stamp) => (stamp > latest ? stamp : latest));
  return {
    pendingServerOutbox: orgState.undrained,
    lastAppliedAt,
    cloudEnabled: true,
    storage: { usedBytes: usedBytesOf(orgState), quotaBytes: STORAGE_QUOTA_BYTES, cloudEnabled: true },
  };
}

/** The JSON bytes of every list the sync keeps, kept up to date by each record stored rather than counted per request. */
function usedBytesOf(orgState: OrgSyncState): number {
  return orgState.storedBytes;
}

export const syncRoutes: Route[] = [
  {
    method: "POST",
    path: "/api/v1/sync/push",
    access: "organization",
    roles: WRITER_ROLES,
    handle: (context) => {
      const body = parseBody(
        z.object({
          deviceId: z.string().nullable().optional(),
          items: z
            .array(z.object({ id: z.string().min(1), kind: z.string(), payload: z.record(z.string(), z.unknown()) }))
            .max(MAX_PUSH_ITEMS),
        }),
        context.request.body,
      );
      const scope = pushScopeOf(context);
      const affected: Record<string, Set<string>> = { inventoryIds: new Set() };
      const results = body.items.map((item) => {
        const outcome = applyItem(scope, item);
        if (outcome.status === "applied") {
          for (const id of outcome.inventoryIds ?? []) affected.inventoryIds?.add(id);
          for (const [type, ids] of Object.entries(outcome.recordIds ?? {})) {
            const set = (affected[type] ??= new Set());
            for (const id of ids ?? []) set.add(id);
          }
        }
        if (outcome.status === "failed") {
          return { id: item.id, status: outcome.status, code: outcome.code, error: outcome.error };
        }
        const billNumber = outcome.billNumber === undefined ? {} : { billNumber: outcome.billNumber };
        return { id: item.id, status: outcome.status, ...billNumber };
      });
      return ok({
        results,
        affected: Object.fromEntries(Object.entries(affected).map(([type, ids]) => [type, [...ids]])),
      });
    },
  },
  {
    method: "POST",
    path: "/api/v1/sync/outbox/drain",
    access: "organization",
    roles: WRITER_ROLES,
    handle: (context) => {
      const orgState = orgSyncState(context.state, scopeOf(context).organization.id);
      const drained = orgState.undrained;
      orgState.undrained = 0;
      return ok({ drained });
    },
  },
  {
    method: "GET",
    path: "/api/v1/sync/pull",
    access: "organization",
    handle: (context) => {
      const pull = pullContext(context);
      const { state, request, organization, orgState, windowDays } = pull;
      // A request with neither cursor starts both parts; a cursor continues
      // only its own part, so a pull hands each record once however many
      // inventory pages it takes.
      const inventoryCursor = request.query.get("inventoryCursor");
      const recordsCursor = request.query.get("recordsCursor");
      const firstPage = !inventoryCursor && !recordsCursor;
      const inventory: InventoryPage =
        firstPage || inventoryCursor ? inventoryPage(pull) : { rows: [], nextCursor: null, hasMore: false, total: 0 };
      const recordsLimit = request.query.has("recordsLimit")
        ? boundedInteger(request.query.get("recordsLimit"), MAX_RECORDS_PAGE, MAX_RECORDS_PAGE)
        : null;
      const sources = pullSources(pull);
      const deletions = deletedSources(pull);
      const records =
        firstPage || recordsCursor
          ? recordsPage(sources, deletions, recordsCursor || null, recordsLimit)
          : { lists: emptyRecordLists(), deleted: {}, nextCursor: null, hasMore: false };
      const invoiceSettings = withMembershipProgram(
        isRecord(organization.settings.invoice) ? organization.settings.invoice : {},
        state.data.membershipPrograms.find((program) => program.organizationId === organization.id) ?? null,
      );
      const usedBytes = usedBytesOf(orgState);
      const answer: z.input<typeof syncPullResultSchema> = {
        ...records.lists,
        inventory: inventory.rows,
        storage: { usedBytes, quotaBytes: STORAGE_QUOTA_BYTES, cloudEnabled: true },
        cursor: new Date(state.now()).toISOString(),
        windowDays,
        invoiceSettings,
        storeCode: shopStoreCode(organization),
        // The shop's tax series this fiscal year, whichever till or way its bills came by.
        billSeq: billCounterView(state.data, organization, state.now()).tax,
        inventoryNextCursor: inventory.nextCursor,
        inventoryHasMore: inventory.hasMore,
        recordsNextCursor: records.nextCursor,
        recordsHasMore: records.hasMore,
        ...(Object.keys(records.deleted).length > 0 ? { deleted: records.deleted } : {}),
        // The first answer says how much the whole pull hands, so a device can tell how far it has come.
        ...(firstPage ? { inventoryTotal: inventory.total, recordsTotal: recordsTotalOf(sources, deletions) } : {}),
      };
      return ok(answer);
    },
  },
  {
    method: "GET",
    path: "/api/v1/sync/changes",
    access: "organization",
    handle: (context) => {
      const { state, organization, orgState, since, windowStart } = pullContext(context);
      const inventoryIds = (
        itemsChangedSince(state, orgState, organization.id, since)?.sort(byStoredOrder(indexesOf(state).items)) ??
        organizationItems(state, organization.id).filter((item) =>
          changedSince(orgState.itemChangedAt.get(item.id) ?? FIXTURE_CHANGED_AT, since),
        )
      ).map((item) => item.id);
      const saleIds = salesSince(state, orgState, organization.id, since, windowStart).map((sale) => sale.id);
      const returnIds = recordsSince(orgState, "returns", since, windowStart).map((record) => record.id);
      const customerIds = customersSince(state, orgState, organization.id, since).map((customer) => customer.id);
      const staffIds = staffSince(state, orgState, organization.id, since).map((member) => member.id);
      const deleted = Object.fromEntries(
        SYNC_PULL_DELETED_LISTS.map((list) => [list, deletedSince(state, orgState, organization.id, list, since)] as const).filter(([, ids]) => ids.length > 0),
      );
      const deletedCount = Object.values(deleted).reduce((sum, ids) => sum + ids.length, 0);
      return ok({
        hasChanges: inventoryIds.length + saleIds.length + returnIds.length + customerIds.length + staffIds.length + deletedCount > 0,
        inventoryIds,
        saleIds,
        returnIds,
        customerIds,
        staffIds,
        ...(deletedCount > 0 ? { deleted } : {}),
        cursor: new Date(state.now()).toISOString(),
      });
    },
  },
];
