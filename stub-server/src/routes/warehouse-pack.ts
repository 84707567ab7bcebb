// The godown's packing board: the slips to pack with their packaging
// sessions, the scan lookup, and the pack actions. Every action asks the
// order state table whether the slip may take floor work and the session
// table whether the session may move; it is applied whole or not at all and
// writes one activity event. An action's eventId is remembered with its
// answer, so a replayed scan changes nothing and answers as the first time.
import { randomUUID } from "node:crypto";

import { z } from "zod";

import { FIXTURE_IDS } from "../fixture.js";
import { ApiFailure, ok, parseBody, type Answer } from "../http.js";
import { scopeOf, type Route, type RouteContext } from "../router.js";
import type { StubState } from "../state.js";
import { cartonsOf, packStoreOf, recountOrder, type CartonEntry, type PackBundle, type PackStore, type StoredCarton } from "./pack-store.js";
import { organizationBundles } from "./warehouse-bundles.js";
import { mayDoWarehouseWork } from "./warehouse-rights.js";
import {
  activityOf,
  findOrder,
  orderStoreOf,
  orderView,
  organizationOrders,
  recordEvent,
  requireStep,
  touch,
  type StoredOrder,
  type StoredOrderLine,
} from "./wholesale-orders.js";
import {
  floorStateOf,
  PACK_TEXTS,
  packRefusalText,
  packStepFor,
  type PackSessionMove,
  type PackSessionState,
} from "./wholesale-order-states.js";

const TRUCK_NUMBER_MAX = 40;

export { PACK_FIXTURE_CODES, PACK_ITEMS, type PackBundle, type StoredCarton } from "./pack-store.js";

/** Every pack on the board, of every slip; the trace routes keep to their organisation's slips. */
export function packCartons(state: StubState): readonly StoredCarton[] {
  return [...packStoreOf(state).cartons.values()];
}

/** The board's own fixture bundles (codes PB-…), which belong to Test Traders. */
export function packFixtureBundles(state: StubState): readonly PackBundle[] {
  return [...packStoreOf(state).bundles.values()];
}

/**
 * A bundle the board can pack: one of its fixture bundles, else a serial
 * printed on Bundles & labels for the caller's organisation that is on the
 * floor (received, or already in a packaging).
 */
function packableBundle(context: RouteContext, code: string): PackBundle | null {
  const upper = code.toUpperCase();
  const fixture = ownsBoardFixtures(context) ? packStoreOf(context.state).bundles.get(upper) : undefined;
  return fixture ?? printedPackBundle(context, upper);
}

/** The board's fixture bundles and packs are Test Traders' own: another organisation never finds them. */
function ownsBoardFixtures(context: RouteContext): boolean {
  return scopeOf(context).organization.id === FIXTURE_IDS.testTraders;
}

function nowIso(state: StubState): string {
  return new Date(state.now()).toISOString();
}

const ON_FLOOR: ReadonlySet<string> = new Set(["AVAILABLE", "ALLOCATED", "IN_CARTON", "LOADED"]);

/**
 * A bundle printed on Bundles & labels, in the pack board's shape. Only a
 * received bundle (or one already in a packaging, for the board's own
 * duplicate checks) is on the floor; any other status reads as missing.
 */
function printedPackBundle(context: RouteContext, code: string): PackBundle | null {
  const printed = organizationBundles(context.state, scopeOf(context).organization.id).find(
    (candidate) => candidate.bundleCode.toUpperCase() === code && ON_FLOOR.has(candidate.status),
  );
  if (!printed) return null;
  return {
    bundleCode: printed.bundleCode,
    inventoryItemId: printed.inventoryItemId,
    productName: printed.productName,
    qtyPcs: printed.qtyPcs,
    supplierName: printed.supplierName,
    printedAt: printed.createdAt,
    manufacturingDate: printed.manufacturingDate,
  };
}

/** Keeps a printed bundle's status with its packaging: IN_CARTON while packed, AVAILABLE once taken out. */
function markPrintedBundle(context: RouteContext, code: string, status: "IN_CARTON" | "AVAILABLE"): void {
  const printed = organizationBundles(context.state, scopeOf(context).organization.id).find((candidate) => candidate.bundleCode === code);
  if (printed) printed.status = status;
}

// ---------------------------------------------------------------------------
// Reading

function cartonView(carton: StoredCarton) {
  return {
    id: carton.id,
    code: carton.code,
    cartonCode: { code: carton.code },
    boardStatus: carton.boardStatus,
    packedAt: carton.packedAt,
    loadedAt: carton.loadedAt,
    createdAt: carton.createdAt,
    openedByUserId: carton.openedByUserId ?? null,
    packedByStaffId: null,
    packedByStaff: null,
    items: carton.entries
      .filter((entry) => entry.kind === "bundle")
      .map((entry) => ({
        bundle: {
          bundleCode: entry.code,
          qtyPcs: entry.qtyPcs,
          inventoryItemId: entry.inventoryItemId,
          inventoryItem: { id: entry.inventoryItemId, name: entry.productName },
        },
      })),
    genericItems: carton.entries
      .filter((entry) => entry.kind === "generic")
      .map((entry) => ({
        packSizePcs: entry.qtyPcs,
        inventoryItemId: entry.inventoryItemId,
        inventoryItem: { id: entry.inventoryItemId, name: entry.productName },
        genericPackLot: { packCode: entry.code, packSize: entry.qtyPcs },
      })),
  };
}

export type ScanKind = "BUNDLE" | "PRODUCT" | "CARTON" | "ORDER" | "RECEIVE_UNIT" | "UNKNOWN";

/** What a scanned code is; the board routes scans by it and the trace lookup starts from it. */
export function scanLookup(context: RouteContext, raw: string) {
  const code = raw.replace(/\s+/g, "");
  const store = packStoreOf(context.state);
  const upper = code.toUpperCase();
  const empty = { productName: null, qtyPcs: null, inventoryItemId: null, supplierName: null, printedAt: null, manufacturingDate: null };
  const bundle = packableBundle(context, upper);
  if (bundle) {
    return {
      kind: "BUNDLE" as ScanKind,
      code: bundle.bundleCode,
      productName: bundle.productName,
      qtyPcs: bundle.qtyPcs,
      inventoryItemId: bundle.inventoryItemId,
      supplierName: bundle.supplierName,
      printedAt: bundle.printedAt,
      manufacturingDate: bundle.manufacturingDate,
    };
  }
  const generic = ownsBoardFixtures(context) ? store.generics.get(upper) : undefined;
  if (generic) {
    return { ...empty, kind: "PRODUCT" as ScanKind, code: generic.packCode, productName: generic.productName, qtyPcs: generic.packSize, inventoryItemId: generic.inventoryItemId };
  }
  const organizationId = scopeOf(context).organization.id;
  const ownCarton = [...store.cartons.values()].some(
    (carton) => carton.code.toUpperCase() === upper && orderStoreOf(context.state).orders.get(carton.orderId)?.organizationId === organizationId,
  );
  if (upper.startsWith("CTN-") || ownCarton) {
    return { ...empty, kind: "CARTON" as ScanKind, code: upper };
  }
  if (upper.startsWith("RCV-")) return { ...empty, kind: "RECEIVE_UNIT" as ScanKind, code: upper };
  const order = [...orderStoreOf(context.state).orders.values()].find(
    (candidate) => candidate.organizationId === organizationId && candidate.orderNumber.toUpperCase() === upper,
  );
  if (order) return { ...empty, kind: "ORDER" as ScanKind, code: order.orderNumber };
  return { ...empty, kind: "UNKNOWN" as ScanKind, code };
}

// ---------------------------------------------------------------------------
// Writing

const staffId = z.string().nullable().optional();
const eventId = z.string().trim().min(1).max(100);

const packActionSchema = z.discriminatedUnion("action", [
  z.object({
    action: z.literal("ensure_pack_session"),
    eventId,
    wholesaleOrderId: z.string().min(1),
    staffId,
    forceNew: z.boolean().optional(),
    inventoryItemId: z.string().nullable().optional(),
  }),
  z.object({ action: z.literal("add_bundle"), eventId, bundleCode: z.string().trim().min(1), cartonId: z.string().min(1), staffId, confirmSlipOverage: z.boolean().optional() }),
  z.object({ action: z.literal("add_generic_box"), eventId, scanCode: z.string().trim().min(1), cartonId: z.string().min(1), staffId, confirmSlipOverage: z.boolean().optional() }),
  z.object({
    action: z.literal("remove_bundle"),
    eventId,
    bundleCode: z.string().trim().min(1),
    reason: z.string().trim().min(2).max(200),
    cartonId: z.string().min(1),
    staffId,
    returnReason: z.enum(["WRONG_ITEM", "DEFECTIVE", "OTHER"]),
    returnNote: z.string().max(500).nullable().optional(),
  }),
  z.object({ action: z.literal("set_carton_board"), eventId, cartonId: z.string().min(1), status: z.enum(["HOLD", "FILLED", "OPEN"]), staffId }),
  z.object({
    action: z.literal("load_carton"),
    eventId,
    cartonId: z.string().min(1),
    wholesaleOrderId: z.string().min(1),
    truckNumber: z.string().trim().max(TRUCK_NUMBER_MAX).nullable().optional(),
    staffId,
  }),
  z.object({ action: z.literal("send_to_owner"), eventId, wholesaleOrderId: z.string().min(1) }),
  z.object({ action: z.literal("set_order_truck"), eventId, wholesaleOrderId: z.string().min(1), truckNumber: z.string().trim().max(TRUCK_NUMBER_MAX).nullable(), staffId }),
]);

type PackAction = z.infer<typeof packActionSchema>;

const conflict = (message: string) => new ApiFailure(409, "CONFLICT", message);

function orderById(context: RouteContext, id: string): StoredOrder {
  return findOrder({ ...context, params: { id } });
}

function cartonFor(context: RouteContext, cartonId: string): { carton: StoredCarton; order: StoredOrder } {
  const carton = packStoreOf(context.state).cartons.get(cartonId);
  if (!carton) throw new ApiFailure(404, "NOT_FOUND", PACK_TEXTS.cartonNotFound);
  // A carton of another organisation reads as missing.
  let order: StoredOrder;
  try {
    order = orderById(context, carton.orderId);
  } catch {
    throw new ApiFailure(404, "NOT_FOUND", PACK_TEXTS.cartonNotFound);
  }
  return { carton, order };
}

function requireMove(carton: StoredCarton, move: PackSessionMove): PackSessionState {
  const step = packStepFor(carton.boardStatus, move);
  if ("refuse" in step) throw conflict(packRefusalText(step.refuse));
  return step.next;
}

function productKeyOf(carton: StoredCarton): string | null {
  return carton.entries[0]?.inventoryItemId ?? null;
}

const FLOOR_WORKING = new Set(["OPEN", "PACKING", "PACKED", "LOADED"]);

/** Moves the slip by its pieces, per line and in total: OPEN -> PACKED -> LOADED (and back when a bundle leaves). */
function settleOrder(context: RouteContext, store: PackStore, order: StoredOrder): void {
  recountOrder(store, order);
  followDraftLines(store, order);
  const floor = floorStateOf(order.lines);
  if (FLOOR_WORKING.has(order.status)) order.status = floor;
  touch(context.state, order);
}

function lineOf(order: StoredOrder, inventoryItemId: string): StoredOrderLine {
  const line = order.lines.find((candidate) => candidate.inventoryItemId === inventoryItemId);
  if (!line) throw conflict(PACK_TEXTS.wrongItem);
  return line;
}

/**
 * The line a scan fills on a draft slip: its quantity is not fixed, so a
 * product the draft lacks gets a line of its own (recorded as a line added
 * to the draft) instead of being refused as not on the slip.
 */
function draftLineFor(context: RouteContext, store: PackStore, order: StoredOrder, entry: CartonEntry): StoredOrderLine {
  const existing = order.lines.find((candidate) => candidate.inventoryItemId === entry.inventoryItemId);
  if (existing) return existing;
  const line: StoredOrderLine = {
    id: randomUUID(),
    wholesaleOrderId: order.id,
    inventoryItemId: entry.inventoryItemId,
    productName: entry.productName,
    requiredQtyPcs: 0,
    packedQtyPcs: 0,
    loadedQtyPcs: 0,
  };
  order.lines.push(line);
  store.draftFloorLines.add(line.id);
  recordEvent(context, order, "DRAFT_LINE_ADDED", { action: "draft_line_add", productName: entry.productName }, null, { productName: entry.productName });
  return line;
}

/**
 * A draft's quantities follow what the floor packs: a line the floor made asks
 * for exactly what is packed (and goes when its last bundle leaves); a line the
 * office typed grows when more is packed and never shrinks below it.
 */
function followDraftLines(store: PackStore, order: StoredOrder): void {
  if (order.status !== "DRAFT") return;
  order.lines = order.lines.filter((line) => {
    const reached = Math.max(line.packedQtyPcs, line.loadedQtyPcs);
    if (store.draftFloorLines.has(line.id)) {
      line.requiredQtyPcs = reached;
      if (reached > 0) return true;
      store.draftFloorLines.delete(line.id);
      return false;
    }
    line.requiredQtyPcs = Math.max(line.requiredQtyPcs, reached);
    return true;
  });
}

function addEntry(context: RouteContext, body: Extract<PackAction, { action: "add_bundle" | "add_generic_box" }>): Answer {
  const store = packStoreOf(context.state);
  const { carton, order } = cartonFor(context, body.cartonId);
  requireStep(order, "floor");
  const code = (body.action === "add_bundle" ? body.bundleCode : body.scanCode).replace(/\s+/g, "").toUpperCase();
  let entry: CartonEntry;
  if (body.action === "add_bundle") {
    const bundle = packableBundle(context, code);
    if (!bundle) throw new ApiFailure(404, "NOT_FOUND", PACK_TEXTS.bundleNotFound);
    if (carton.entries.some((candidate) => candidate.kind === "bundle" && candidate.code === bundle.bundleCode)) {
      return ok({ duplicate: true, carton: cartonView(carton) });
    }
    const holder = [...store.cartons.values()].find((candidate) =>
      candidate.entries.some((other) => other.kind === "bundle" && other.code === bundle.bundleCode),
    );
    if (holder) throw conflict(PACK_TEXTS.alreadyInPack(holder.code));
    entry = { kind: "bundle", code: bundle.bundleCode, inventoryItemId: bundle.inventoryItemId, productName: bundle.productName, qtyPcs: bundle.qtyPcs };
  } else {
    const lot = store.generics.get(code);
    if (!lot) throw new ApiFailure(404, "NOT_FOUND", PACK_TEXTS.bundleNotFound);
    entry = { kind: "generic", code: lot.packCode, inventoryItemId: lot.inventoryItemId, productName: lot.productName, qtyPcs: lot.packSize };
  }
  requireMove(carton, "scan");
  const draft = order.status === "DRAFT";
  const line = draft ? null : lineOf(order, entry.inventoryItemId);
  const key = productKeyOf(carton);
  if (key !== null && key !== entry.inventoryItemId) throw conflict(PACK_TEXTS.oneProduct);
  if (line && line.packedQtyPcs >= line.requiredQtyPcs && body.confirmSlipOverage !== true) throw conflict(PACK_TEXTS.slipLineFull);
  if (draft) draftLineFor(context, store, order, entry);
  carton.entries.push(entry);
  if (entry.kind === "bundle") markPrintedBundle(context, entry.code, "IN_CARTON");
  settleOrder(context, store, order);
  recordEvent(
    context,
    order,
    "BUNDLE_ADDED_TO_CARTON",
    { action: body.action, cartonId: carton.id, ...(entry.kind === "generic" ? { packCode: entry.code } : {}), overage: body.confirmSlipOverage === true },
    entry.qtyPcs,
    { bundle: { bundleCode: entry.code, productName: entry.productName, qtyPcs: entry.qtyPcs }, carton: { code: carton.code }, productName: entry.productName },
  );
  return ok({ duplicate: false, carton: cartonView(carton) });
}

function applyAction(context: RouteContext, body: PackAction): Answer {
  const store = packStoreOf(context.state);
  switch (body.action) {
    case "ensure_pack_session": {
      const order = orderById(context, body.wholesaleOrderId);
      requireStep(order, "floor");
      const itemId = body.inventoryItemId ?? null;
      if (itemId !== null && order.status !== "DRAFT") lineOf(order, itemId);
      if (body.forceNew !== true) {
        // Another user's open pack is theirs to fill: two scanners on one slip never share one.
        const caller = context.session?.user.id ?? null;
        const reusable = cartonsOf(store, order.id).find(
          (carton) =>
            carton.boardStatus === "OPEN" &&
            (carton.openedByUserId == null || carton.openedByUserId === caller) &&
            (carton.entries.length === 0 || (itemId !== null && productKeyOf(carton) === itemId)),
        );
        if (reusable) return ok({ carton: cartonView(reusable), created: false });
      }
      const carton: StoredCarton = {
        id: randomUUID(),
        orderId: order.id,
        code: `PKG-${String(store.nextCarton++).padStart(5, "0")}`,
        boardStatus: "OPEN",
        entries: [],
        packedAt: null,
        loadedAt: null,
        createdAt: nowIso(context.state),
        openedByUserId: context.session?.user.id ?? null,
      };
      recountOrder(store, order);
      store.cartons.set(carton.id, carton);
      touch(context.state, order);
      recordEvent(context, order, "CARTON_ALLOCATED", { action: "ensure_pack_session", cartonId: carton.id }, null, { carton: { code: carton.code } });
      return ok({ carton: cartonView(carton), created: true }, 201);
    }
    case "add_bundle":
    case "add_generic_box":
      return addEntry(context, body);
    case "remove_bundle": {
      const { carton, order } = cartonFor(context, body.cartonId);
      requireStep(order, "floor");
      if (carton.boardStatus === "LOADED") throw conflict("Packaging already loaded — use return flow");
      const code = body.bundleCode.replace(/\s+/g, "").toUpperCase();
      const index = carton.entries.findIndex((entry) => entry.code.toUpperCase() === code);
      if (index < 0) throw conflict(PACK_TEXTS.notInPack);
      const [entry] = carton.entries.splice(index, 1);
      if (entry?.kind === "bundle") markPrintedBundle(context, entry.code, "AVAILABLE");
      settleOrder(context, store, order);
      recordEvent(
        context,
        order,
        "BUNDLE_REMOVED_FROM_CARTON",
        { action: "remove_bundle", cartonId: carton.id, returnReason: body.returnReason, returnNote: body.returnNote ?? null },
        entry ? entry.qtyPcs : null,
        { reason: body.reason, bundle: entry ? { bundleCode: entry.code, productName: entry.productName, qtyPcs: entry.qtyPcs } : null, carton: { code: carton.code } },
      );
      return ok({ removed: true, carton: cartonView(carton) });
    }
    case "set_carton_board": {
      const { carton, order } = cartonFor(context, body.cartonId);
      requireStep(order, "floor");
      const move: PackSessionMove = body.status === "HOLD" ? "hold" : body.status === "FILLED" ? "fill" : "resume";
      const next = requireMove(carton, move);
      if (move === "fill" && carton.entries.length === 0) throw conflict(PACK_TEXTS.emptyPack);
      carton.boardStatus = next;
      carton.packedAt = next === "FILLED" ? nowIso(context.state) : next === "OPEN" ? null : carton.packedAt;
      touch(context.state, order);
      const eventType = next === "HOLD" ? "CARTON_HELD" : next === "FILLED" ? "CARTON_PACKED" : "carton_resumed";
      recordEvent(context, order, eventType, { action: "set_carton_board", cartonId: carton.id, status: next }, null, { carton: { code: carton.code } });
      return ok({ carton: cartonView(carton) });
    }
    case "load_carton": {
      const { carton, order } = cartonFor(context, body.cartonId);
      if (carton.orderId !== body.wholesaleOrderId) throw conflict(PACK_TEXTS.otherSlip);
      requireStep(order, "floor");
      requireStep(order, "load");
      const next = requireMove(carton, "load");
      if (carton.entries.length === 0) throw conflict(PACK_TEXTS.emptyPack);
      carton.boardStatus = next;
      carton.loadedAt = nowIso(context.state);
      carton.packedAt ??= carton.loadedAt;
      const truck = body.truckNumber?.trim().toUpperCase() || null;
      if (truck) order.truckNumber = truck;
      settleOrder(context, store, order);
      const pieces = carton.entries.reduce((total, entry) => total + entry.qtyPcs, 0);
      recordEvent(context, order, "CARTON_LOADED", { action: "load_carton", cartonId: carton.id, truckNumber: truck }, pieces, { carton: { code: carton.code } });
      return ok({ carton: cartonView(carton) });
    }
    case "send_to_owner": {
      const order = orderById(context, body.wholesaleOrderId);
      const next = requireStep(order, "sendToOwner");
      const required = order.lines.reduce((total, line) => total + line.requiredQtyPcs, 0);
      const loaded = order.lines.reduce((total, line) => total + line.loadedQtyPcs, 0);
      if (next !== "same" && (required <= 0 || loaded < required)) throw conflict(PACK_TEXTS.notFullyLoaded);
      if (next === "COMPLETED") order.status = "COMPLETED";
      touch(context.state, order);
      recordEvent(context, order, "ORDER_COMPLETED", { action: "sent_to_owner" }, loaded);
      return ok({ order: orderView(context.state, order) });
    }
    case "set_order_truck": {
      const order = orderById(context, body.wholesaleOrderId);
      requireStep(order, "floor");
      order.truckNumber = body.truckNumber?.trim().toUpperCase() || null;
      touch(context.state, order);
      recordEvent(context, order, "TRUCK_NUMBER", { action: "set_order_truck", truckNumber: order.truckNumber });
      return ok({ truckNumber: order.truckNumber });
    }
  }
}

function packAction(context: RouteContext): Answer {
  const { organization } = scopeOf(context);
  if (!mayDoWarehouseWork(context, "pack")) throw new ApiFailure(403, "FORBIDDEN", PACK_TEXTS.notAllowed);
  const body = parseBody(packActionSchema, context.request.body);
  const store = packStoreOf(context.state);
  const key = `${organization.id}:${body.eventId}`;
  const earlier = store.answers.get(key);
  if (earlier) return structuredClone(earlier);
  let answer: Answer;
  try {
    answer = applyAction(context, body);
  } catch (error) {
    if (!(error instanceof ApiFailure)) throw error;
    // To the board's offline queue a 409 means "already applied": a pack
    // action refused on its merits answers 422, so a replayed scan the
    // server will never take is reported instead of passing as synced.
    const status = error.status === 409 ? 422 : error.status;
    answer = { status, body: { error: { code: error.code, message: error.message } } };
  }
  store.answers.set(key, structuredClone(answer));
  return answer;
}

export const warehousePackRoutes: Route[] = [
  {
    method: "GET",
    path: "/api/v1/wholesale/warehouse/orders",
    access: "organization",
    handle: (context) => {
      const store = packStoreOf(context.state);
      return ok({
        orders: organizationOrders(context).map((order) => ({
          ...orderView(context.state, order),
          cartons: cartonsOf(store, order.id).map(cartonView),
        })),
      });
    },
  },
  {
    method: "GET",
    path: "/api/v1/wholesale/warehouse/orders/:id/activity",
    access: "organization",
    handle: (context) => {
      return ok({ events: activityOf(context.state, findOrder(context)) });
    },
  },
  {
    method: "GET",
    path: "/api/v1/wholesale/scan",
    access: "organization",
    handle: (context) => {
      const code = context.request.query.get("code") ?? "";
      if (code.trim() === "") throw new ApiFailure(400, "VALIDATION_ERROR", "code is required");
      return ok(scanLookup(context, code));
    },
  },
  { method: "POST", path: "/api/v1/wholesale/warehouse/pack", access: "organization", handle: packAction },
];
