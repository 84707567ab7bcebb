// Wholesale party orders: the office's slips from draft to bill. Every write
// asks the state table (wholesale-order-states) whether the order may take
// the action, checks the writer's version against the order's, and is
// applied whole or not at all: two devices, or the office and the floor,
// never interleave inside one change. A bill happens once per order.
import { randomUUID } from "node:crypto";

import { z } from "zod";

import { warehouseRoleCan } from "../../../web/lib/access/staff-access.js";
import type { WholesalePullDeletedList } from "../../../web/lib/contract/server-contract.js";
import type { FixtureData, StubBranch, StubItem, StubSale, StubWholesaleOrder } from "../fixture.js";
import { ApiFailure, ok, parseBody, type Answer } from "../http.js";
import { scopeOf, sessionOf, type OrganizationScope, type Route, type RouteContext } from "../router.js";
import type { StubState } from "../state.js";
import { ChangeJournal } from "../change-index.js";
import { buildWorkbook } from "../workbook.js";
import { carryUnloadedPacks } from "./pack-store.js";
import { TEST_SURFACE_PREFIX } from "./test-surface.js";
import { canPlacePartyOrders, roleManagesOrders, staffAccessOf } from "./wholesale-access.js";
import { changedSince, itemsDeletedSince, markItemChanged, markSaleChanged, nextServerBillNumber, sinceOf, syncRecordsOf, wholesaleProfilesSince } from "./sync.js";
import { catalogProfiles } from "./wholesale-catalog.js";
import {
  orderStateOf,
  refusalText,
  stepFor,
  WHOLESALE_ORDER_TEXTS,
  type OrderAction,
} from "./wholesale-order-states.js";

const PARTY_NAME_MAX = 120;
const TRUCK_NUMBER_MAX = 40;
const DRAFT_SUFFIX_ALPHABET = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

export interface StoredOrderLine {
  id: string;
  wholesaleOrderId: string;
  inventoryItemId: string | null;
  productName: string;
  requiredQtyPcs: number;
  packedQtyPcs: number;
  loadedQtyPcs: number;
}

export interface StoredOrder {
  id: string;
  organizationId: string;
  orderNumber: string;
  partyName: string;
  partyId: string | null;
  shopCustomerId: string | null;
  partyPhone: string | null;
  partySiteAddress: string | null;
  shipStateCode: string | null;
  interStateSupply: boolean | null;
  isUrgent: boolean;
  status: string;
  shopSaleId: string | null;
  createdBy: { name: string } | null;
  createdAt: string;
  updatedAt: string;
  notes: string | null;
  truckNumber: string | null;
  stockShortageAtCreate: string | null;
  lines: StoredOrderLine[];
  version: number;
  /** Set on a draft the office's autosave writes, so a repeated autosave start finds it again. */
  autosaveUserId: string | null;
}

interface StoredEvent {
  id: string;
  orderId: string;
  eventType: string;
  reason: string | null;
  payloadJson: Record<string, unknown>;
  qtyPcs: number | null;
  actorUser: { name: string } | null;
  /** Who did it, kept for the office's productivity report and never answered. */
  actorUserId: string | null;
  actorStaffId: string | null;
  createdAt: string;
  /** What the packing board's events name; the office's events carry none. */
  bundle?: { bundleCode: string; productName: string | null; qtyPcs: number | null } | null;
  carton?: { code: string } | null;
  productName?: string | null;
}

export interface EventExtras {
  reason?: string | null;
  bundle?: { bundleCode: string; productName: string | null; qtyPcs: number | null } | null;
  carton?: { code: string } | null;
  productName?: string | null;
}

interface OrderStore {
  orders: Map<string, StoredOrder>;
  events: StoredEvent[];
  nextOrderSeq: number;
  nextDraftSeq: number;
  /** Deleted orders: a hub's pushed copy of one is not adopted again. */
  deleted: Set<string>;
  /** When each organisation's orders were deleted: the wholesale pull names those deleted since its cursor. */
  deletedAt: Map<string, ChangeJournal>;
}

const stores = new WeakMap<FixtureData, OrderStore>();

type OrderBasics = Pick<StoredOrder, "id" | "organizationId" | "orderNumber" | "partyName" | "status" | "createdBy" | "createdAt" | "lines">;

/** An order with nothing set beyond its basics: a fresh version, no party details, notes or truck. */
function blankOrder(basics: OrderBasics): StoredOrder {
  return {
    id: basics.id,
    organizationId: basics.organizationId,
    orderNumber: basics.orderNumber,
    partyName: basics.partyName,
    partyId: null,
    shopCustomerId: null,
    partyPhone: null,
    partySiteAddress: null,
    shipStateCode: null,
    interStateSupply: null,
    isUrgent: false,
    status: basics.status,
    shopSaleId: null,
    createdBy: basics.createdBy,
    createdAt: basics.createdAt,
    updatedAt: basics.createdAt,
    notes: null,
    truckNumber: null,
    stockShortageAtCreate: null,
    lines: basics.lines,
    version: 1,
    autosaveUserId: null,
  };
}

function seededOrder(order: StubWholesaleOrder): StoredOrder {
  return blankOrder({
    id: order.id,
    organizationId: order.organizationId,
    orderNumber: order.orderNumber,
    partyName: order.partyName,
    status: order.status,
    createdBy: null,
    createdAt: order.createdAt,
    lines: (order.lines ?? []).map((line) => ({ ...line, wholesaleOrderId: order.id })),
  });
}

export function orderStoreOf(state: StubState): OrderStore {
  let store = stores.get(state.data);
  if (!store) {
    store = {
      orders: new Map(state.data.wholesaleOrders.map((order) => [order.id, seededOrder(order)])),
      events: [],
      nextOrderSeq: 1,
      nextDraftSeq: 1,
      deleted: new Set(),
      deletedAt: new Map(),
    };
    stores.set(state.data, store);
  }
  return store;
}

// ---------------------------------------------------------------------------
// Who may do what

/** The office's party-order right: a wholesale manager's role, or the staff profile's switch. */
function mayOpenPartyOrders(state: StubState, scope: OrganizationScope): boolean {
  return canPlacePartyOrders(staffAccessOf(state, scope), scope.membership.role);
}

/** Billing: the office's managers, or a warehouse supervisor. */
function mayBillOrders(state: StubState, scope: OrganizationScope): boolean {
  const role = scope.membership.role;
  if (roleManagesOrders(role)) return true;
  return warehouseRoleCan(staffAccessOf(state, scope)?.warehouseRole, "manage");
}

function officeScope(context: RouteContext): OrganizationScope {
  const scope = scopeOf(context);
  if (!mayOpenPartyOrders(context.state, scope)) throw new ApiFailure(403, "FORBIDDEN", WHOLESALE_ORDER_TEXTS.notAllowed);
  return scope;
}

// ---------------------------------------------------------------------------
// Reading

function nowIso(state: StubState): string {
  return new Date(state.now()).toISOString();
}

function branchOfSale(state: StubState, sale: StubSale): StubBranch | null {
  return state.data.branches.find((branch) => branch.id === sale.branchId) ?? null;
}

export function orderView(state: StubState, order: StoredOrder) {
  const { organizationId: _org, autosaveUserId: _autosave, ...view } = order;
  const sale = order.shopSaleId ? state.data.sales.find((candidate) => candidate.id === order.shopSaleId) : undefined;
  const sum = (key: "requiredQtyPcs" | "packedQtyPcs" | "loadedQtyPcs") => order.lines.reduce((total, line) => total + line[key], 0);
  return {
    ...structuredClone(view),
    requiredQtyPcs: sum("requiredQtyPcs"),
    packedQtyPcs: sum("packedQtyPcs"),
    loadedQtyPcs: sum("loadedQtyPcs"),
    shopSale: sale
      ? { id: sale.id, billNumber: sale.billNumber, branch: { code: branchOfSale(state, sale)?.code ?? "" } }
      : null,
  };
}

export function findOrder(context: RouteContext): StoredOrder {
  const { organization } = scopeOf(context);
  adoptPushedOrders(context.state, organization.id);
  const order = orderStoreOf(context.state).orders.get(context.params.id ?? "");
  if (!order || order.organizationId !== organization.id) {
    throw new ApiFailure(404, "NOT_FOUND", WHOLESALE_ORDER_TEXTS.notFound);
  }
  return order;
}

// ---------------------------------------------------------------------------
// Writing

const requestLineSchema = z.object({
  inventoryItemId: z.string().min(1),
  productName: z.string().trim().min(1).max(200),
  requiredQtyPcs: z.number().int().min(1).max(1_000_000),
});

const partyFields = {
  partyName: z.string().trim().max(PARTY_NAME_MAX).optional(),
  partyId: z.string().nullable().optional(),
  shopCustomerId: z.string().nullable().optional(),
  partyPhone: z
    .string()
    .regex(/^\d{10}$/)
    .nullable()
    .optional(),
  partySiteAddress: z.string().max(500).nullable().optional(),
  shipStateCode: z
    .string()
    .regex(/^\d{2}$/)
    .nullable()
    .optional(),
  interStateSupply: z.boolean().nullable().optional(),
  isUrgent: z.boolean().optional(),
  expectedVersion: z.number().int().optional(),
};

const orderWriteSchema = z.object({
  ...partyFields,
  lines: z.array(requestLineSchema).max(500).optional(),
  stockShortageAtCreate: z.string().max(4000).nullable().optional(),
});

const draftStartSchema = z.object({
  ...partyFields,
  notes: z.string().max(1000).nullable().optional(),
  reuseAutosave: z.boolean().optional(),
  preferDraftId: z.string().nullable().optional(),
  clientId: z.string().min(1).optional(),
});

const finalizeSchema = z.object({
  stockShortageAtCreate: z.string().max(4000).nullable().optional(),
  expectedVersion: z.number().int().optional(),
});

const metaSchema = z.union([
  z.object({ partyName: z.string().trim().min(1).max(PARTY_NAME_MAX), expectedVersion: z.number().int().optional() }),
  z.object({ truckNumber: z.string().trim().max(TRUCK_NUMBER_MAX).nullable(), expectedVersion: z.number().int().optional() }),
]);

const billSchema = z.object({ qtyMode: z.enum(["loaded", "packed"]) });

type OrderWrite = z.infer<typeof orderWriteSchema>;

/** Asks the state table; a refusal is a 409 with the table's text. */
export function requireStep(order: StoredOrder, action: OrderAction) {
  const step = stepFor(orderStateOf(order), action);
  if ("refuse" in step) throw new ApiFailure(409, "CONFLICT", refusalText(step.refuse));
  return step.next;
}

/** A writer holding an older copy changes nothing. A writer that sends no version is not checked. */
function requireVersion(order: StoredOrder, expected: number | undefined): void {
  if (expected !== undefined && expected !== order.version) {
    throw new ApiFailure(409, "VERSION_CONFLICT", WHOLESALE_ORDER_TEXTS.staleVersion, { version: order.version });
  }
}

export function touch(state: StubState, order: StoredOrder): void {
  order.version += 1;
  order.updatedAt = nowIso(state);
}

export function recordEvent(
  context: RouteContext,
  order: StoredOrder,
  eventType: string,
  payload: Record<string, unknown>,
  qtyPcs: number | null = null,
  extras: EventExtras = {},
): void {
  orderStoreOf(context.state).events.push({
    id: randomUUID(),
    orderId: order.id,
    eventType,
    reason: extras.reason ?? null,
    bundle: extras.bundle ?? null,
    carton: extras.carton ?? null,
    productName: extras.productName ?? null,
    payloadJson: { orderNumber: order.orderNumber, ...payload },
    qtyPcs,
    actorUser: context.session ? { name: context.session.user.name } : null,
    actorUserId: context.session?.user.id ?? null,
    actorStaffId: context.scope?.membership.linkedStaffId ?? null,
    createdAt: nowIso(context.state),
  });
}

/** Every event on an organisation's slips with who did it, oldest first: the office's productivity report counts the floor's scans from them. */
export function organizationOrderEvents(state: StubState, organizationId: string) {
  const store = orderStoreOf(state);
  return store.events
    .filter((event) => store.orders.get(event.orderId)?.organizationId === organizationId)
    .map((event) => ({
      eventType: event.eventType,
      qtyPcs: event.qtyPcs,
      createdAt: event.createdAt,
      actorUserId: event.actorUserId,
      actorStaffId: event.actorStaffId,
      actorName: event.actorUser?.name ?? null,
    }));
}

/** The order's activity events as the server answers them, newest first. */
export function activityOf(state: StubState, order: StoredOrder) {
  return orderStoreOf(state)
    .events.filter((event) => event.orderId === order.id)
    .map(({ orderId: _order, actorUserId: _user, actorStaffId: _staff, ...event }) => ({
      ...event,
      actorStaff: null,
      bundle: event.bundle ?? null,
      carton: event.carton ?? null,
      productName: event.productName ?? null,
    }))
    .reverse();
}

function applyParty(order: StoredOrder, body: z.infer<typeof draftStartSchema> | OrderWrite): void {
  if (body.partyName !== undefined && body.partyName !== "") order.partyName = body.partyName;
  if (body.partyId !== undefined) order.partyId = body.partyId;
  if (body.shopCustomerId !== undefined) order.shopCustomerId = body.shopCustomerId;
  if (body.partyPhone !== undefined) order.partyPhone = body.partyPhone;
  if (body.partySiteAddress !== undefined) order.partySiteAddress = body.partySiteAddress?.trim() || null;
  if (body.shipStateCode !== undefined) order.shipStateCode = body.shipStateCode;
  if (body.interStateSupply !== undefined || body.shipStateCode !== undefined) {
    order.interStateSupply = order.shipStateCode === null ? null : (body.interStateSupply ?? null);
  }
  if (body.isUrgent !== undefined) order.isUrgent = body.isUrgent;
}

/**
 * The new lines over the old: a line keeps its packed and loaded pieces (the
 * floor's work is never undone by an office edit), and no line may ask for
 * fewer pieces than it already has packed or loaded, nor be removed with any.
 */
function mergedLines(order: StoredOrder, given: readonly z.infer<typeof requestLineSchema>[]): StoredOrderLine[] {
  const byItem = new Map<string, StoredOrderLine>();
  for (const line of order.lines) if (line.inventoryItemId) byItem.set(line.inventoryItemId, line);
  const merged: StoredOrderLine[] = [];
  const seen = new Set<string>();
  for (const line of given) {
    const existing = merged.find((candidate) => candidate.inventoryItemId === line.inventoryItemId);
    if (existing) {
      existing.requiredQtyPcs += line.requiredQtyPcs;
      continue;
    }
    const old = byItem.get(line.inventoryItemId);
    seen.add(line.inventoryItemId);
    merged.push({
      id: old?.id ?? randomUUID(),
      wholesaleOrderId: order.id,
      inventoryItemId: line.inventoryItemId,
      productName: line.productName,
      requiredQtyPcs: line.requiredQtyPcs,
      packedQtyPcs: old?.packedQtyPcs ?? 0,
      loadedQtyPcs: old?.loadedQtyPcs ?? 0,
    });
  }
  for (const line of order.lines) {
    const kept = line.inventoryItemId !== null && seen.has(line.inventoryItemId);
    if (!kept && (line.packedQtyPcs > 0 || line.loadedQtyPcs > 0)) {
      throw new ApiFailure(409, "CONFLICT", WHOLESALE_ORDER_TEXTS.belowPacked(line.productName));
    }
  }
  for (const line of merged) {
    if (line.requiredQtyPcs < Math.max(line.packedQtyPcs, line.loadedQtyPcs)) {
      throw new ApiFailure(409, "CONFLICT", WHOLESALE_ORDER_TEXTS.belowPacked(line.productName));
    }
  }
  return merged;
}

function randomSuffix(): string {
  let suffix = "";
  for (let index = 0; index < 4; index += 1) {
    suffix += DRAFT_SUFFIX_ALPHABET[Math.floor(Math.random() * DRAFT_SUFFIX_ALPHABET.length)];
  }
  return suffix;
}

function nextDraftNumber(store: OrderStore): string {
  const number = `DR-${String(store.nextDraftSeq).padStart(4, "0")}-${randomSuffix()}`;
  store.nextDraftSeq += 1;
  return number;
}

function nextOrderNumber(store: OrderStore, organizationId: string): string {
  for (;;) {
    const number = `ORD-${String(store.nextOrderSeq).padStart(4, "0")}`;
    store.nextOrderSeq += 1;
    const taken = [...store.orders.values()].some((order) => order.organizationId === organizationId && order.orderNumber === number);
    if (!taken) return number;
  }
}

function newOrder(context: RouteContext, id: string, orderNumber: string, status: string, partyName: string): StoredOrder {
  return blankOrder({
    id,
    organizationId: scopeOf(context).organization.id,
    orderNumber,
    partyName,
    status,
    createdBy: context.session ? { name: context.session.user.name } : null,
    createdAt: nowIso(context.state),
    lines: [],
  });
}

/** An order under a client id already known answers that order: the hub may send its create twice. */
function knownClientOrder(context: RouteContext, clientId: string | undefined): StoredOrder | null {
  if (!clientId) return null;
  adoptPushedOrders(context.state, scopeOf(context).organization.id);
  const order = orderStoreOf(context.state).orders.get(clientId);
  return order && order.organizationId === scopeOf(context).organization.id ? order : null;
}

function createOrder(context: RouteContext): Answer {
  officeScope(context);
  const body = parseBody(orderWriteSchema.extend({ clientId: z.string().min(1).optional() }), context.request.body);
  const known = knownClientOrder(context, body.clientId);
  if (known) return ok({ order: orderView(context.state, known) });
  const partyName = body.partyName ?? "";
  if (partyName === "") throw new ApiFailure(400, "VALIDATION_ERROR", WHOLESALE_ORDER_TEXTS.partyNameRequired);
  if (!body.lines || body.lines.length === 0) throw new ApiFailure(400, "VALIDATION_ERROR", WHOLESALE_ORDER_TEXTS.addProduct);
  const store = orderStoreOf(context.state);
  const order = newOrder(context, body.clientId ?? randomUUID(), nextOrderNumber(store, scopeOf(context).organization.id), "OPEN", partyName);
  applyParty(order, body);
  order.lines = mergedLines(order, body.lines);
  order.stockShortageAtCreate = body.stockShortageAtCreate ?? null;
  store.orders.set(order.id, order);
  recordEvent(context, order, "ORDER_CREATED", { action: "order_created" });
  return ok({ order: orderView(context.state, order) }, 201);
}

function startDraft(context: RouteContext): Answer {
  officeScope(context);
  const body = parseBody(draftStartSchema, context.request.body);
  const known = knownClientOrder(context, body.clientId);
  if (known) return ok({ order: orderView(context.state, known) });
  const store = orderStoreOf(context.state);
  const userId = sessionOf(context).user.id;
  const organizationId = scopeOf(context).organization.id;
  // The office's autosave may name the draft it holds: that draft, still a
  // draft of this user, is written again instead of a second one.
  if (body.reuseAutosave === true && body.preferDraftId) {
    const reused = store.orders.get(body.preferDraftId);
    if (reused && reused.organizationId === organizationId && reused.status === "DRAFT" && reused.autosaveUserId === userId) {
      applyParty(reused, body);
      touch(context.state, reused);
      return ok({ order: orderView(context.state, reused) });
    }
  }
  const order = newOrder(context, body.clientId ?? randomUUID(), nextDraftNumber(store), "DRAFT", body.partyName || "New party");
  applyParty(order, body);
  order.notes = body.notes?.trim() || null;
  order.autosaveUserId = body.reuseAutosave === true ? userId : null;
  store.orders.set(order.id, order);
  recordEvent(context, order, "DRAFT_CREATED", { action: "draft_created" });
  return ok({ order: orderView(context.state, order) }, 201);
}

function writeOrder(context: RouteContext, action: "saveDraft" | "edit"): Answer {
  officeScope(context);
  const order = findOrder(context);
  const body = parseBody(orderWriteSchema, context.request.body);
  requireStep(order, action);
  requireVersion(order, body.expectedVersion);
  // Checked on a copy: a refused line leaves the order exactly as it was.
  const lines = body.lines === undefined ? order.lines : mergedLines(order, body.lines);
  if (action === "edit" && lines.length === 0) throw new ApiFailure(400, "VALIDATION_ERROR", WHOLESALE_ORDER_TEXTS.addProduct);
  applyParty(order, body);
  order.lines = lines;
  if (body.stockShortageAtCreate !== undefined) order.stockShortageAtCreate = body.stockShortageAtCreate;
  touch(context.state, order);
  return ok({ order: orderView(context.state, order) });
}

function finalize(context: RouteContext): Answer {
  officeScope(context);
  const order = findOrder(context);
  const body = parseBody(finalizeSchema, context.request.body);
  const next = requireStep(order, "finalize");
  requireVersion(order, body.expectedVersion);
  if (order.lines.length === 0) throw new ApiFailure(400, "VALIDATION_ERROR", WHOLESALE_ORDER_TEXTS.addProduct);
  if (next !== "same" && next !== "gone" && next !== "billed") order.status = next;
  if (body.stockShortageAtCreate !== undefined) order.stockShortageAtCreate = body.stockShortageAtCreate;
  const store = orderStoreOf(context.state);
  order.orderNumber = nextOrderNumber(store, order.organizationId);
  order.autosaveUserId = null;
  touch(context.state, order);
  recordEvent(context, order, "DRAFT_FINALIZED", { action: "draft_finalized" });
  return ok({ order: orderView(context.state, order) });
}

function updateMeta(context: RouteContext): Answer {
  officeScope(context);
  const order = findOrder(context);
  const body = parseBody(metaSchema, context.request.body);
  requireStep(order, "meta");
  requireVersion(order, body.expectedVersion);
  if ("partyName" in body) order.partyName = body.partyName;
  else order.truckNumber = body.truckNumber === null || body.truckNumber === "" ? null : body.truckNumber;
  touch(context.state, order);
  return ok({ order: orderView(context.state, order) });
}

function deleteOrder(context: RouteContext): Answer {
  officeScope(context);
  const order = findOrder(context);
  requireStep(order, "delete");
  if (order.lines.some((line) => line.packedQtyPcs > 0 || line.loadedQtyPcs > 0)) {
    throw new ApiFailure(409, "CONFLICT", WHOLESALE_ORDER_TEXTS.notDeletable);
  }
  const store = orderStoreOf(context.state);
  store.orders.delete(order.id);
  store.deleted.add(order.id);
  const journal = store.deletedAt.get(order.organizationId) ?? new ChangeJournal();
  journal.note(order.id, context.state.now());
  store.deletedAt.set(order.organizationId, journal);
  recordEvent(context, order, "ORDER_DELETED", { action: "order_deleted" });
  return ok({ deleted: true });
}

function billingBranch(state: StubState, scope: OrganizationScope): StubBranch {
  if (scope.branch && scope.branch !== "all") return scope.branch;
  const branches = state.data.branches.filter((branch) => branch.organizationId === scope.organization.id);
  const branch = branches.find((candidate) => candidate.isDefault) ?? branches[0];
  if (!branch) throw new ApiFailure(409, "CONFLICT", WHOLESALE_ORDER_TEXTS.notFound);
  return branch;
}

/**
 * The chosen pieces of each line become one shop sale; whatever is left of
 * the slip moves to a new balance order at the godown. The order is marked
 * billed in the same step, so a second bill finds it billed and is refused.
 */
function billOrder(context: RouteContext): Answer {
  const scope = scopeOf(context);
  if (!mayBillOrders(context.state, scope)) throw new ApiFailure(403, "FORBIDDEN", WHOLESALE_ORDER_TEXTS.notAllowedToBill);
  const order = findOrder(context);
  const { qtyMode } = parseBody(billSchema, context.request.body);
  requireStep(order, "bill");
  const billedOf = (line: StoredOrderLine) => (qtyMode === "loaded" ? line.loadedQtyPcs : line.packedQtyPcs);
  if (!order.lines.some((line) => billedOf(line) > 0)) {
    throw new ApiFailure(409, "CONFLICT", qtyMode === "loaded" ? WHOLESALE_ORDER_TEXTS.nothingLoaded : WHOLESALE_ORDER_TEXTS.nothingPacked);
  }
  const { state } = context;
  const store = orderStoreOf(state);
  const items = new Map(state.data.items.map((item) => [item.id, item] as [string, StubItem]));
  const branch = billingBranch(state, scope);
  const now = nowIso(state);
  const saleLines = order.lines
    .filter((line) => billedOf(line) > 0)
    .map((line) => {
      const item = line.inventoryItemId ? items.get(line.inventoryItemId) : undefined;
      return {
        lineKey: line.id,
        name: line.productName,
        qty: billedOf(line),
        priceRupees: (item?.sellPaise ?? 0) / 100,
        inventoryItemId: line.inventoryItemId,
        barcode: item?.barcode ?? null,
        sku: item?.sku ?? null,
        unit: item?.unit ?? null,
      };
    });
  const sale: StubSale = {
    id: randomUUID(),
    organizationId: scope.organization.id,
    branchId: branch.id,
    invoiceKind: "TAX",
    billNumber: nextServerBillNumber(state, scope.organization.id, scope.organization.name),
    status: "COMPLETED",
    customerId: order.shopCustomerId,
    customerName: order.partyName,
    customerPhone: order.partyPhone,
    customerGstin: null,
    staffId: null,
    salesBoyName: null,
    paymentMethod: "CREDIT",
    discountPercent: 0,
    discountRupees: 0,
    taxRatePercent: 0,
    taxIncluded: false,
    // The slip's state of supply is the bill's place of supply.
    gstA4Meta: order.shipStateCode ? { placeOfSupplyStateCode: order.shipStateCode } : null,
    totalRupees: Math.round(saleLines.reduce((total, line) => total + line.qty * line.priceRupees, 0) * 100) / 100,
    createdAt: now,
    items: saleLines,
    createdByUserId: context.session?.user.id ?? null,
  };
  // The bill's pricing as the books post it: no tax is charged on it, so its
  // whole total is taxable value (without it the books could never post it).
  sale.posted = {
    pricingJson: { subtotalRupees: sale.totalRupees, taxableRupees: sale.totalRupees, cgstRupees: 0, sgstRupees: 0, igstRupees: 0, roundOffRupees: 0 },
  };
  const remainder = order.lines
    .map((line) => ({ line, left: line.requiredQtyPcs - billedOf(line) }))
    .filter(({ left }) => left > 0);
  let balance: StoredOrder | null = null;
  if (remainder.length > 0) {
    balance = newOrder(context, randomUUID(), nextOrderNumber(store, order.organizationId), "OPEN", order.partyName);
    Object.assign(balance, {
      partyId: order.partyId,
      shopCustomerId: order.shopCustomerId,
      partyPhone: order.partyPhone,
      partySiteAddress: order.partySiteAddress,
      shipStateCode: order.shipStateCode,
      interStateSupply: order.interStateSupply,
      isUrgent: order.isUrgent,
    });
    const balanceId = balance.id;
    balance.lines = remainder.map(({ line, left }) => ({
      id: randomUUID(),
      wholesaleOrderId: balanceId,
      inventoryItemId: line.inventoryItemId,
      productName: line.productName,
      requiredQtyPcs: left,
      // Packed pieces that were not billed (a bill of the loaded pieces) are still packed at the godown.
      packedQtyPcs: qtyMode === "loaded" ? Math.min(left, Math.max(0, line.packedQtyPcs - line.loadedQtyPcs)) : 0,
      loadedQtyPcs: 0,
    }));
  }
  // Everything is decided: now the changes land together.
  state.data.sales.push(sale);
  // Marked as a counter bill is: seen by the sync now, not first by a pull, which would hand it again from that pull's cursor.
  markSaleChanged(state, sale.organizationId, sale.id);
  for (const line of saleLines) {
    const item = line.inventoryItemId ? items.get(line.inventoryItemId) : undefined;
    if (item) {
      item.quantity = Math.max(0, item.quantity - line.qty);
      markItemChanged(state, item.organizationId, item.id);
    }
  }
  order.shopSaleId = sale.id;
  order.status = "COMPLETED";
  // What moved to the balance order is no longer this slip's to send: it
  // keeps what its bill holds, so it never reads as owing the moved pieces.
  if (remainder.length > 0) {
    order.lines = order.lines.filter((line) => billedOf(line) > 0);
    for (const line of order.lines) line.requiredQtyPcs = Math.min(line.requiredQtyPcs, billedOf(line));
  }
  touch(state, order);
  if (balance) {
    store.orders.set(balance.id, balance);
    if (qtyMode === "loaded") carryUnloadedPacks(state, order.id, balance);
  }
  const partial = balance !== null;
  recordEvent(context, order, "BILL_CREATED", {
    action: "bill_created",
    qtyMode,
    partial,
    remainderOrderNumber: balance?.orderNumber ?? null,
  }, saleLines.reduce((total, line) => total + line.qty, 0));
  return ok({
    partial,
    remainderOrderNumber: balance?.orderNumber ?? null,
    invoicePath: `/shop/b/${encodeURIComponent(branch.code)}/invoices/${sale.id}`,
  });
}

// ---------------------------------------------------------------------------
// Catalogue and challan

/** One order's challan workbook: the `challan` scope of the report exports, which the office reports route hands over. */
export function challan(context: RouteContext): Answer {
  const { query } = context.request;
  if (query.get("format") !== "xlsx" || query.get("scope") !== "challan") {
    throw new ApiFailure(400, "VALIDATION_ERROR", "Please check your input and try again.");
  }
  const order = findOrder({ ...context, params: { id: query.get("orderId") ?? "" } });
  const view = orderView(context.state, order);
  const rows: (string | number)[][] = [
    ["Challan", view.shopSale?.billNumber ?? order.orderNumber],
    ["Party", order.partyName],
    ["Truck", order.truckNumber ?? ""],
    [],
    ["Product", "Required", "Packed", "Loaded"],
    ...order.lines.map((line) => [line.productName, line.requiredQtyPcs, line.packedQtyPcs, line.loadedQtyPcs]),
  ];
  return {
    status: 200,
    raw: buildWorkbook("Challan", rows),
    headers: {
      "Content-Type": "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
      "Content-Disposition": `attachment; filename="challan-${order.orderNumber.replace(/[^A-Za-z0-9_.-]+/g, "_")}.xlsx"`,
    },
  };
}

// ---------------------------------------------------------------------------
// The floor's progress (until the packing board has routes of its own) and the hub's pushes

/**
 * Packed and loaded pieces of lines, applied as the floor would: through the
 * state table, all lines or none, never below zero.
 */
export function applyFloorProgress(
  state: StubState,
  orderId: string,
  lines: readonly { inventoryItemId: string; packedQtyPcs?: number; loadedQtyPcs?: number }[],
  sendToOwner = false,
): StoredOrder {
  const order = orderStoreOf(state).orders.get(orderId);
  if (!order) throw new ApiFailure(404, "NOT_FOUND", WHOLESALE_ORDER_TEXTS.notFound);
  const loads = lines.some((line) => (line.loadedQtyPcs ?? 0) > 0);
  const next = requireStep(order, sendToOwner ? "sendToOwner" : loads ? "load" : "pack");
  const updates = lines.map((change) => {
    const line = order.lines.find((candidate) => candidate.inventoryItemId === change.inventoryItemId);
    if (!line) throw new ApiFailure(404, "NOT_FOUND", "Item not found");
    return { line, change };
  });
  for (const { line, change } of updates) {
    if (change.packedQtyPcs !== undefined) line.packedQtyPcs = Math.max(0, change.packedQtyPcs);
    if (change.loadedQtyPcs !== undefined) line.loadedQtyPcs = Math.max(0, change.loadedQtyPcs);
  }
  if (next !== "same" && next !== "gone" && next !== "billed") order.status = next;
  touch(state, order);
  return order;
}

/** The user who made a slip, by name; null when unknown. */
function makerOf(state: StubState, userId: string | null): { name: string } | null {
  const user = userId === null ? undefined : state.data.users.find((candidate) => candidate.id === userId);
  return user ? { name: user.name } : null;
}

/**
 * Orders the hub made offline reach the server through the sync push, under
 * their client id: they join the order store as they are read, so the
 * device's later saves and finalize name an order the server knows.
 */
function adoptPushedOrders(state: StubState, organizationId: string): void {
  const store = orderStoreOf(state);
  for (const record of syncRecordsOf(state, organizationId).wholesaleOrders) {
    if (store.orders.has(record.id) || store.deleted.has(record.id)) continue;
    const payload: Record<string, unknown> = record;
    const text = (value: unknown) => (typeof value === "string" && value.trim() !== "" ? value.trim() : null);
    const isDraft = text(payload.orderNumber)?.startsWith("DR-") === true;
    const lines = Array.isArray(payload.lines) ? payload.lines : [];
    const shipStateCode = text(payload.shipStateCode);
    store.orders.set(record.id, {
      id: record.id,
      organizationId,
      orderNumber: isDraft ? nextDraftNumber(store) : nextOrderNumber(store, organizationId),
      partyName: (text(payload.partyName) ?? "New party").slice(0, PARTY_NAME_MAX),
      partyId: text(payload.partyId),
      shopCustomerId: text(payload.shopCustomerId),
      partyPhone: text(payload.partyPhone),
      partySiteAddress: text(payload.partySiteAddress),
      shipStateCode,
      interStateSupply: shipStateCode === null || typeof payload.interStateSupply !== "boolean" ? null : payload.interStateSupply,
      isUrgent: payload.isUrgent === true,
      status: isDraft ? "DRAFT" : "OPEN",
      shopSaleId: null,
      createdBy: makerOf(state, text(payload.createdByUserId)),
      createdAt: record.createdAt,
      updatedAt: record.updatedAt,
      notes: text(payload.notes),
      truckNumber: null,
      stockShortageAtCreate: text(payload.stockShortageAtCreate),
      lines: lines
        .filter((line): line is Record<string, unknown> => typeof line === "object" && line !== null)
        .map((line) => ({
          id: randomUUID(),
          wholesaleOrderId: record.id,
          inventoryItemId: text(line.inventoryItemId),
          productName: text(line.productName) ?? "",
          requiredQtyPcs: typeof line.requiredQtyPcs === "number" && line.requiredQtyPcs > 0 ? Math.floor(line.requiredQtyPcs) : 1,
          packedQtyPcs: 0,
          loadedQtyPcs: 0,
        })),
      version: 1,
      autosaveUserId: null,
    });
  }
}

/** The organisation's orders deleted since `since`, by id; none for a pull from nothing, which holds nothing to remove. */
function ordersDeletedSince(state: StubState, organizationId: string, since: number | null): string[] {
  if (since === null) return [];
  const store = orderStoreOf(state);
  return (store.deletedAt.get(organizationId)?.since(since) ?? []).filter((id) => !store.orders.has(id)).sort();
}

// ---------------------------------------------------------------------------
// Routes

export function organizationOrders(context: RouteContext): StoredOrder[] {
  const { organization } = scopeOf(context);
  adoptPushedOrders(context.state, organization.id);
  return [...orderStoreOf(context.state).orders.values()]
    .filter((order) => order.organizationId === organization.id)
    .sort((a, b) => b.createdAt.localeCompare(a.createdAt));
}

const ORDER = "/api/v1/wholesale/orders/:id";

export const wholesaleOrderRoutes: Route[] = [
  {
    method: "GET",
    path: "/api/v1/wholesale/orders",
    access: "organization",
    handle: (context) => ok({ orders: organizationOrders(context).map((order) => orderView(context.state, order)) }),
  },
  {
    method: "GET",
    path: "/api/v1/sync/wholesale/pull",
    access: "organization",
    handle: (context) => {
      const since = sinceOf(context.request.query);
      // The orders a device keeps are the orders the list route answers
      // (those its sync push made among them), so that its offline list has
      // that route's shape.
      const orders = organizationOrders(context)
        .filter((order) => changedSince(order.updatedAt, since))
        .map((order) => orderView(context.state, order));
      const organizationId = scopeOf(context).organization.id;
      const profiles = wholesaleProfilesSince(context.state, organizationId, since);
      const deleted = Object.fromEntries(
        (
          [
            ["inventory", itemsDeletedSince(context.state, organizationId, since)],
            ["orders", ordersDeletedSince(context.state, organizationId, since)],
          ] satisfies Array<[WholesalePullDeletedList, string[]]>
        ).filter(([, ids]) => ids.length > 0),
      );
      return ok({
        orders,
        profiles,
        cursor: new Date(context.state.now()).toISOString(),
        ...(Object.keys(deleted).length > 0 ? { deleted } : {}),
      });
    },
  },
  { method: "POST", path: "/api/v1/wholesale/orders", access: "organization", handle: createOrder },
  { method: "POST", path: "/api/v1/wholesale/orders/draft", access: "organization", handle: startDraft },
  {
    method: "GET",
    path: "/api/v1/wholesale/inventory/profile",
    access: "organization",
    handle: (context) => ok({ profiles: catalogProfiles(context.state, scopeOf(context).organization.id) }),
  },
  { method: "GET", path: ORDER, access: "organization", handle: (context) => ok({ order: orderView(context.state, findOrder(context)) }) },
  {
    method: "GET",
    path: `${ORDER}/activity`,
    access: "organization",
    handle: (context) => {
      const order = findOrder(context);
      return ok({ order: orderView(context.state, order), events: activityOf(context.state, order) });
    },
  },
  { method: "PATCH", path: `${ORDER}/draft`, access: "organization", handle: (context) => writeOrder(context, "saveDraft") },
  { method: "PATCH", path: `${ORDER}/edit`, access: "organization", handle: (context) => writeOrder(context, "edit") },
  { method: "POST", path: `${ORDER}/finalize`, access: "organization", handle: finalize },
  { method: "PATCH", path: `${ORDER}/meta`, access: "organization", handle: updateMeta },
  { method: "POST", path: `${ORDER}/bill`, access: "organization", handle: billOrder },
  { method: "DELETE", path: ORDER, access: "organization", handle: deleteOrder },
];

const progressSchema = z.object({
  lines: z.array(
    z.object({
      inventoryItemId: z.string().min(1),
      packedQtyPcs: z.number().int().min(0).optional(),
      loadedQtyPcs: z.number().int().min(0).optional(),
    }),
  ),
  sendToOwner: z.boolean().optional(),
});

export const wholesaleOrderTestRoutes: Route[] = [
  {
    method: "POST",
    path: `${TEST_SURFACE_PREFIX}/wholesale/orders/:id/progress`,
    access: "public",
    handle: (context) => {
      const body = parseBody(progressSchema, context.request.body);
      const order = applyFloorProgress(context.state, context.params.id ?? "", body.lines, body.sendToOwner === true);
      return ok({ version: order.version, status: order.status });
    },
  },
];
