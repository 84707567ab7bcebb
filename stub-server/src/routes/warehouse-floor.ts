// The godown's stock moves by label: receiving printed labels into stock,
// sending received bundles back to their supplier behind the return PIN, and
// the pack codes that labels print for packers.
//
// Stock changes exactly once per label and per return. Each handler runs to
// its end without yielding, so two devices receiving one label at once are
// served one after the other and the second finds it received. A return's
// eventId is remembered with its answer: a retried return answers the first
// result and lowers nothing. Wrong PINs count per user and organisation on
// verify-pin and on returns alike; after five, every try is refused for 15
// minutes. PINs are compared against salted hashes and never kept or logged
// in the clear (the request log redacts "pin" and "supervisorPin").
import { z } from "zod";

import { roleHasPermission } from "../../../web/lib/access/org-permissions.js";
import type { WarehouseCapability } from "../../../web/lib/access/staff-access.js";
import {
  PACK_CODE_TEXTS,
  packCodeToSave,
  packerCodeBodySchema,
  receiveBodySchema,
  RETURN_PIN_DIGITS,
  RETURN_PIN_INVALID,
  RETURN_PIN_LOCK_MS,
  RETURN_PIN_LOCKED_CODE,
  RETURN_PIN_MAX_WRONG,
  RETURN_PIN_TOO_MANY,
  supplierReturnBodySchema,
  WAREHOUSE_FLOOR_PATHS,
  type ReceiveResult,
  type SupplierReturnResult,
} from "../../../web/lib/contract/warehouse-floor-contract.js";
import { ACCESS_TEXTS } from "../access.js";
import type { FixtureData, StubItem } from "../fixture.js";
import { ApiFailure, ok, parseBody, type Answer } from "../http.js";
import { scopeOf, sessionOf, type Route, type RouteContext } from "../router.js";
import type { StubState } from "../state.js";
import { findReceiveUnit, receiveSummaryOf } from "./shop-stock.js";
import { markItemChanged, markStaffChanged } from "./sync.js";
import { organizationBundles, organizationSuppliers, packerCodesOf, type StubBundle } from "./warehouse-bundles.js";
import { mayDoWarehouseWork } from "./warehouse-rights.js";
import { hashReturnPin, pinMatchesHash, returnPinConfigured, returnPinMatches } from "./wholesale-office.js";

export const FLOOR_TEXTS = {
  receivedHistory: "Received into stock",
  returnedHistory: (supplier: string, reason: string) => `Returned to ${supplier} (${reason})`,
  returned: (supplier: string) => `Returned to ${supplier}`,
  bundleNotFound: "Bundle not found",
  notReceived: "This bundle was never received into stock",
  alreadyReturned: "This bundle was already returned to its supplier",
  packed: "This bundle is in a packaging — remove it from the packaging first",
  notReturnable: "This bundle cannot be returned now",
  noSupplier: "This bundle has no supplier — choose one",
  supplierNotFound: "Supplier not found",
  staffNotFound: "Staff member not found",
} as const;

const PACKED_STATUSES: ReadonlySet<string> = new Set(["IN_CARTON", "LOADED", "DISPATCHED"]);
const RETURNABLE_STATUSES: ReadonlySet<string> = new Set(["AVAILABLE", "ALLOCATED", "DAMAGED", "BLOCKED"]);

interface PinTries {
  wrong: number;
  lockedUntil: number;
}

interface FloorStore {
  /** Wrong PIN counts by "<organisation>:<user>". */
  pinTries: Map<string, PinTries>;
  /** Salted hashes of supervisors' attendance PINs, by staff id. */
  supervisorPins: Map<string, string>;
  /** Answers of returns by "<organisation>:<eventId>". */
  returns: Map<string, SupplierReturnResult>;
}

const stores = new WeakMap<FixtureData, FloorStore>();

function storeOf(state: StubState): FloorStore {
  let store = stores.get(state.data);
  if (!store) {
    store = { pinTries: new Map(), supervisorPins: new Map(), returns: new Map() };
    stores.set(state.data, store);
  }
  return store;
}

function forbidden(): ApiFailure {
  return new ApiFailure(403, "FORBIDDEN", ACCESS_TEXTS.insufficientPermissions);
}

function requireCapability(context: RouteContext, capability: WarehouseCapability): void {
  if (!mayDoWarehouseWork(context, capability)) throw forbidden();
}

function cleanCode(raw: string): string {
  return raw.trim().replace(/\s+/g, "");
}

function orgItem(context: RouteContext, itemId: string): StubItem | null {
  const orgId = scopeOf(context).organization.id;
  return context.state.data.items.find((item) => item.id === itemId && item.organizationId === orgId) ?? null;
}

function userName(context: RouteContext): string {
  return sessionOf(context).user.name ?? "Staff";
}

function staffName(context: RouteContext): string | null {
  const { membership } = scopeOf(context);
  if (!membership.linkedStaffId) return null;
  return context.state.data.staff.find((staff) => staff.id === membership.linkedStaffId)?.name ?? null;
}

function raiseStock(context: RouteContext, item: StubItem | null, qty: number): void {
  if (!item) return;
  item.quantity += qty;
  markItemChanged(context.state, item.organizationId, item.id);
}

// ---- receiving ---------------------------------------------------------------

function emptyResult(barcode: string): ReceiveResult {
  return {
    success: false,
    reason: "NOT_FOUND",
    barcode,
    product: null,
    quantityReceived: 0,
    currentStock: null,
    printBatch: null,
    totals: null,
    unit: null,
  };
}

function receiveBundle(context: RouteContext, bundle: StubBundle): ReceiveResult {
  const now = new Date(context.state.now()).toISOString();
  const item = orgItem(context, bundle.inventoryItemId);
  let reason = "RECEIVED";
  if (bundle.status === "VOID") reason = "BARCODE_CANCELLED";
  else if (bundle.status !== "INCOMPLETE") reason = "ALREADY_RECEIVED";
  if (reason === "RECEIVED") {
    bundle.status = "AVAILABLE";
    bundle.receivedAt = now;
    bundle.history.push({ at: now, what: FLOOR_TEXTS.receivedHistory, who: userName(context) });
    raiseStock(context, item, bundle.qtyPcs);
  }
  const all = organizationBundles(context.state, bundle.organizationId);
  const count = (list: StubBundle[]) => {
    const pending = list.filter((candidate) => candidate.status === "INCOMPLETE").length;
    const cancelled = list.filter((candidate) => candidate.status === "VOID").length;
    return { printed: list.length, received: list.length - pending - cancelled, pending };
  };
  const batch = bundle.printBatchId ? all.filter((candidate) => candidate.printBatchId === bundle.printBatchId) : [bundle];
  const printedBy = bundle.history[0]?.who ?? null;
  return {
    success: reason === "RECEIVED",
    reason,
    barcode: bundle.bundleCode,
    product: { name: bundle.productName, partNumber: bundle.partNumber, supplierName: bundle.supplierName },
    quantityReceived: reason === "RECEIVED" ? bundle.qtyPcs : 0,
    currentStock: item?.quantity ?? null,
    printBatch: { batchCode: bundle.batchNo, ...count(batch) },
    totals: count(all.filter((candidate) => candidate.inventoryItemId === bundle.inventoryItemId)),
    unit: {
      printedAt: bundle.createdAt,
      printedByName: printedBy,
      receivedAt: bundle.receivedAt,
      staffName: reason === "RECEIVED" ? staffName(context) : null,
      receivedByName: bundle.receivedAt ? (bundle.history.find((entry) => entry.what === FLOOR_TEXTS.receivedHistory)?.who ?? null) : null,
    },
  };
}

function receiveOne(context: RouteContext, raw: string): ReceiveResult {
  const barcode = cleanCode(raw);
  const orgId = scopeOf(context).organization.id;
  const bundle = organizationBundles(context.state, orgId).find((candidate) => candidate.bundleCode.toUpperCase() === barcode.toUpperCase());
  if (bundle) return receiveBundle(context, bundle);
  const found = findReceiveUnit(context.state, orgId, barcode);
  if (!found) return emptyResult(barcode);
  const { unit, batch } = found;
  const item = orgItem(context, batch.inventoryItemId);
  let reason = "RECEIVED";
  if (unit.status === "CANCELLED") reason = "BARCODE_CANCELLED";
  else if (unit.status === "RECEIVED") reason = "ALREADY_RECEIVED";
  if (reason === "RECEIVED") {
    unit.status = "RECEIVED";
    unit.receivedAt = new Date(context.state.now()).toISOString();
    unit.receivedByName = userName(context);
    raiseStock(context, item, 1);
  }
  const after = findReceiveUnit(context.state, orgId, barcode) ?? found;
  const totals = receiveSummaryOf(context.state, orgId).find((entry) => entry.inventoryItemId === batch.inventoryItemId) ?? null;
  return {
    success: reason === "RECEIVED",
    reason,
    barcode: unit.barcode,
    product: { name: item?.productName ?? item?.name ?? null, partNumber: item?.sku || null, supplierName: null },
    quantityReceived: reason === "RECEIVED" ? 1 : 0,
    currentStock: item?.quantity ?? null,
    printBatch: { batchCode: batch.batchCode, printed: after.printed, received: after.received, pending: after.pending },
    totals: totals ? { printed: totals.printed, received: totals.received, pending: totals.pending } : null,
    unit: {
      printedAt: unit.printedAt,
      printedByName: batch.createdBy || null,
      receivedAt: unit.receivedAt,
      staffName: reason === "RECEIVED" ? staffName(context) : null,
      receivedByName: unit.receivedByName,
    },
  };
}

function receive(context: RouteContext): Answer {
  requireCapability(context, "receive");
  const body = parseBody(receiveBodySchema, context.request.body);
  if ("barcode" in body) return ok(receiveOne(context, body.barcode));
  return ok({ results: body.barcodes.map((code) => receiveOne(context, code)) });
}

// ---- the return PIN ----------------------------------------------------------

function triesKey(context: RouteContext): string {
  return `${scopeOf(context).organization.id}:${sessionOf(context).user.id}`;
}

function refuseWhileLocked(context: RouteContext): void {
  const tries = storeOf(context.state).pinTries.get(triesKey(context));
  if (!tries || tries.lockedUntil === 0) return;
  if (context.state.now() < tries.lockedUntil) {
    const retryAfterSec = Math.ceil((tries.lockedUntil - context.state.now()) / 1000);
    throw new ApiFailure(429, RETURN_PIN_LOCKED_CODE, RETURN_PIN_TOO_MANY, { retryAfterSec });
  }
  storeOf(context.state).pinTries.delete(triesKey(context));
}

function noteWrongPin(context: RouteContext): void {
  const store = storeOf(context.state);
  const key = triesKey(context);
  const tries = store.pinTries.get(key) ?? { wrong: 0, lockedUntil: 0 };
  tries.wrong += 1;
  if (tries.wrong >= RETURN_PIN_MAX_WRONG) tries.lockedUntil = context.state.now() + RETURN_PIN_LOCK_MS;
  store.pinTries.set(key, tries);
}

/** Active warehouse supervisors of the organisation who have an attendance PIN. */
function supervisorPinHashes(context: RouteContext): string[] {
  const orgId = scopeOf(context).organization.id;
  const pins = storeOf(context.state).supervisorPins;
  return context.state.data.staff
    .filter((staff) => staff.organizationId === orgId && staff.status === "ACTIVE" && staff.access?.warehouseRole === "WAREHOUSE_SUPERVISOR")
    .flatMap((staff) => {
      const hash = pins.get(staff.id);
      return hash ? [hash] : [];
    });
}

/** Checks the PIN (counting a wrong one); refuses while the user is locked out. */
function pinAccepted(context: RouteContext, pin: string): boolean {
  refuseWhileLocked(context);
  const orgId = scopeOf(context).organization.id;
  const accepted =
    RETURN_PIN_DIGITS.test(pin) && (returnPinMatches(context.state, orgId, pin) || supervisorPinHashes(context).some((hash) => pinMatchesHash(pin, hash)));
  if (accepted) storeOf(context.state).pinTries.delete(triesKey(context));
  else noteWrongPin(context);
  return accepted;
}

function pinStatus(context: RouteContext): Answer {
  requireCapability(context, "manage");
  const orgPinConfigured = returnPinConfigured(context.state, scopeOf(context).organization.id);
  return ok({ configured: orgPinConfigured || supervisorPinHashes(context).length > 0, orgPinConfigured });
}

function verifyPin(context: RouteContext): Answer {
  requireCapability(context, "manage");
  const body = parseBody(z.object({ pin: z.string().max(20) }), context.request.body);
  return ok({ ok: pinAccepted(context, body.pin) });
}

// ---- returns -----------------------------------------------------------------

const REASON_WORDS: Readonly<Record<string, string>> = { DEFECTIVE: "defective", WRONG_ITEM: "wrong item", OTHER: "other" };

function supplierReturn(context: RouteContext): Answer {
  requireCapability(context, "manage");
  const body = parseBody(supplierReturnBodySchema, context.request.body);
  if (body.reason === "OTHER" && body.note === null) throw new ApiFailure(400, "VALIDATION_ERROR", "note is required for OTHER");
  if (!pinAccepted(context, body.supervisorPin)) throw new ApiFailure(403, "FORBIDDEN", RETURN_PIN_INVALID);
  const orgId = scopeOf(context).organization.id;
  const store = storeOf(context.state);
  const key = `${orgId}:${body.eventId}`;
  const earlier = store.returns.get(key);
  if (earlier) return ok(structuredClone(earlier));

  const code = cleanCode(body.bundleCode);
  const bundle = organizationBundles(context.state, orgId).find((candidate) => candidate.bundleCode.toUpperCase() === code.toUpperCase());
  const refusal = (reason: string, message: string): SupplierReturnResult => ({
    success: false,
    reason,
    message,
    bundleCode: bundle?.bundleCode ?? code,
    supplierName: bundle?.supplierName ?? null,
    qtyPcs: bundle?.qtyPcs ?? null,
    currentStock: bundle ? (orgItem(context, bundle.inventoryItemId)?.quantity ?? null) : null,
  });
  let result: SupplierReturnResult;
  if (!bundle) result = refusal("NOT_FOUND", FLOOR_TEXTS.bundleNotFound);
  else if (bundle.status === "RETURNED") result = refusal("ALREADY_RETURNED", FLOOR_TEXTS.alreadyReturned);
  else if (bundle.status === "INCOMPLETE") result = refusal("NOT_RECEIVED", FLOOR_TEXTS.notReceived);
  else if (PACKED_STATUSES.has(bundle.status)) result = refusal("IN_PACKAGING", FLOOR_TEXTS.packed);
  else if (!RETURNABLE_STATUSES.has(bundle.status)) result = refusal("NOT_RETURNABLE", FLOOR_TEXTS.notReturnable);
  else {
    let supplierName = bundle.supplierName;
    if (body.supplierId !== null) {
      supplierName = supplierOf(context, body.supplierId).name;
    }
    if (!supplierName) result = refusal("NO_SUPPLIER", FLOOR_TEXTS.noSupplier);
    else {
      const item = orgItem(context, bundle.inventoryItemId);
      const now = new Date(context.state.now()).toISOString();
      bundle.status = "RETURNED";
      bundle.history.push({ at: now, what: FLOOR_TEXTS.returnedHistory(supplierName, body.note ?? REASON_WORDS[body.reason] ?? body.reason), who: userName(context) });
      raiseStock(context, item, -bundle.qtyPcs);
      result = {
        success: true,
        reason: "RETURNED",
        message: FLOOR_TEXTS.returned(supplierName),
        bundleCode: bundle.bundleCode,
        supplierName,
        qtyPcs: bundle.qtyPcs,
        currentStock: item?.quantity ?? null,
      };
    }
  }
  store.returns.set(key, structuredClone(result));
  return ok(result);
}

/** A directory supplier of the organisation, by id. */
function supplierOf(context: RouteContext, id: string): { id: string; name: string } {
  const orgId = scopeOf(context).organization.id;
  const supplier = organizationSuppliers(context.state, orgId).find((candidate) => candidate.id === id);
  if (!supplier) throw new ApiFailure(404, "NOT_FOUND", FLOOR_TEXTS.supplierNotFound);
  return supplier;
}

// ---- pack codes --------------------------------------------------------------

function setPackCode(context: RouteContext): Answer {
  const scope = scopeOf(context);
  if (!roleHasPermission(scope.membership.role, "wholesale.packaging.manage")) throw forbidden();
  const body = parseBody(packerCodeBodySchema, context.request.body);
  const staff = context.state.data.staff.find((candidate) => candidate.id === context.params.id && candidate.organizationId === scope.organization.id);
  if (!staff) throw new ApiFailure(404, "NOT_FOUND", FLOOR_TEXTS.staffNotFound);
  const checked = packCodeToSave(body.packerCode ?? "");
  if ("refused" in checked) throw new ApiFailure(400, "VALIDATION_ERROR", checked.refused);
  const codes = packerCodesOf(context.state);
  if (checked.code !== null) {
    const holder = context.state.data.staff.find(
      (candidate) => candidate.id !== staff.id && candidate.organizationId === scope.organization.id && codes.get(candidate.id) === checked.code,
    );
    if (holder) throw new ApiFailure(409, "CONFLICT", PACK_CODE_TEXTS.taken(checked.code, holder.name));
    codes.set(staff.id, checked.code);
  } else codes.delete(staff.id);
  // The staff record shows the same code as the labels print.
  staff.packerCode = checked.code;
  markStaffChanged(context.state, scope.organization.id, staff.id);
  return ok({ id: staff.id, packerCode: checked.code });
}

export const warehouseFloorRoutes: Route[] = [
  { method: "POST", path: WAREHOUSE_FLOOR_PATHS.receive, access: "organization", handle: receive },
  { method: "GET", path: WAREHOUSE_FLOOR_PATHS.verifyPin, access: "organization", handle: pinStatus },
  { method: "POST", path: WAREHOUSE_FLOOR_PATHS.verifyPin, access: "organization", handle: verifyPin },
  { method: "POST", path: WAREHOUSE_FLOOR_PATHS.supplierReturn, access: "organization", handle: supplierReturn },
  { method: "PATCH", path: "/api/v1/wholesale/packers/:id", access: "organization", handle: setPackCode },
];

const floorTestSchema = z.object({
  /** Gives a staff record an attendance PIN (kept hashed). */
  supervisorPin: z.object({ staffId: z.string().min(1), pin: z.string().regex(RETURN_PIN_DIGITS) }).optional(),
});

export const warehouseFloorTestRoutes: Route[] = [
  {
    method: "POST",
    path: "/__test/warehouse-floor",
    access: "public",
    handle: ({ state, request }) => {
      const body = parseBody(floorTestSchema, request.body);
      if (body.supervisorPin) storeOf(state).supervisorPins.set(body.supervisorPin.staffId, hashReturnPin(body.supervisorPin.pin));
      return ok({ done: true });
    },
  },
];
