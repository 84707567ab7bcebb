// The stub's floor routes: receiving raises stock once per label however often
// or concurrently it is scanned, a return lowers it once however often it is
// retried, and the return PIN cannot be found by trying.
import { describe, expect, it } from "vitest";

import { RETURN_PIN_LOCK_MS, RETURN_PIN_TOO_MANY, WAREHOUSE_FLOOR_PATHS } from "@/lib/contract/warehouse-floor-contract";

import { BUNDLE_FIXTURE_IDS } from "../../stub-server/src/routes/warehouse-bundles";
import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, postTestSurface, useStub } from "./support/stub-server";

const stub = useStub();

const BRAKE_ITEM = "d0000000-0000-4000-8000-000000000001";
const PENDING_BUNDLE = "10001";
const RECEIVED_BUNDLE = "10002";
const OPERATIONS = "/api/v1/wholesale/settings/operations";
// PINs are checked against salted scrypt hashes, which a busy machine takes its time over.
const PIN_TEST_TIMEOUT_MS = 30_000;

interface Envelope<T> {
  data: T;
  error?: { code: string; message: string };
}

function brakeStock(): number {
  const item = stub.server.state.data.items.find((candidate) => candidate.id === BRAKE_ITEM);
  if (!item) throw new Error("fixture item missing");
  return item.quantity;
}

function owner<T>(method: string, path: string, body?: unknown) {
  return callAs<Envelope<T>>(stub, { method, path, body, email: FIXTURE_EMAILS.owner });
}

let eventSerial = 0;
function eventId(): string {
  eventSerial += 1;
  return `supplier-return:${Date.now()}:${String(eventSerial).padStart(8, "0")}`;
}

function returnBody(bundleCode: string, pin: string, id = eventId()) {
  return { bundleCode, supplierId: null, reason: "DEFECTIVE", note: null, eventId: id, supervisorPin: pin };
}

async function setOrgPin(pin: string): Promise<void> {
  const answer = await callAs(stub, { method: "PATCH", path: OPERATIONS, body: { supplierReturnPin: pin }, email: FIXTURE_EMAILS.owner });
  expect(answer.status).toBe(200);
}

describe("receiving printed labels", () => {
  it("receives several codes in one request, in order, raising stock once per label", async () => {
    const before = brakeStock();
    const answer = await owner<{ results: Array<{ reason: string; barcode: string; quantityReceived: number; currentStock: number | null }> }>(
      "POST",
      WAREHOUSE_FLOOR_PATHS.receive,
      { barcodes: [PENDING_BUNDLE, ` ${RECEIVED_BUNDLE} `, "NOPE-1", PENDING_BUNDLE] },
    );
    expect(answer.status).toBe(200);
    expect(answer.body.data.results.map((result) => [result.barcode, result.reason, result.quantityReceived])).toEqual([
      [PENDING_BUNDLE, "RECEIVED", 10],
      [RECEIVED_BUNDLE, "ALREADY_RECEIVED", 0],
      ["NOPE-1", "NOT_FOUND", 0],
      [PENDING_BUNDLE, "ALREADY_RECEIVED", 0],
    ]);
    expect(brakeStock()).toBe(before + 10);
    expect(answer.body.data.results[0]?.currentStock).toBe(before + 10);
  });

  it("two devices receiving one label at once raise stock once", async () => {
    const before = brakeStock();
    const [first, second] = await Promise.all([
      owner<{ reason: string }>("POST", WAREHOUSE_FLOOR_PATHS.receive, { barcode: PENDING_BUNDLE }),
      callAs<Envelope<{ reason: string }>>(stub, { method: "POST", path: WAREHOUSE_FLOOR_PATHS.receive, body: { barcode: PENDING_BUNDLE }, email: FIXTURE_EMAILS.partner }),
    ]);
    expect([first.body.data.reason, second.body.data.reason].sort()).toEqual(["ALREADY_RECEIVED", "RECEIVED"]);
    expect(brakeStock()).toBe(before + 10);
  });

  it("takes a piece label once and refuses a cancelled one, with the batch counts", async () => {
    const printed = await owner<{ barcodes: string[] }>("POST", "/api/v1/wholesale/inventory/barcodes/generate", { inventoryItemId: BRAKE_ITEM, quantity: 3 });
    expect(printed.status).toBe(201);
    const [first, second] = printed.body.data.barcodes;
    expect((await owner("POST", "/api/v1/wholesale/inventory/barcodes/cancel", { barcode: second })).status).toBe(200);
    const before = brakeStock();
    const answer = await owner<{ results: Array<{ reason: string; printBatch: { printed: number; received: number; pending: number } }> }>(
      "POST",
      WAREHOUSE_FLOOR_PATHS.receive,
      { barcodes: [first, second, first] },
    );
    expect(answer.body.data.results.map((result) => result.reason)).toEqual(["RECEIVED", "BARCODE_CANCELLED", "ALREADY_RECEIVED"]);
    expect(answer.body.data.results[0]?.printBatch).toMatchObject({ printed: 3, received: 1, pending: 1 });
    expect(brakeStock()).toBe(before + 1);
  });

  it("needs the receive right", async () => {
    const answer = await callAs(stub, { method: "POST", path: WAREHOUSE_FLOOR_PATHS.receive, body: { barcode: PENDING_BUNDLE }, email: FIXTURE_EMAILS.viewer });
    expect(answer.status).toBe(403);
    expect(brakeStock()).toBe(40);
  });
});

describe("the return PIN", () => {
  it("answers whether a PIN is set, accepts the organisation's and a supervisor's attendance PIN", async () => {
    expect((await owner<{ configured: boolean; orgPinConfigured: boolean }>("GET", WAREHOUSE_FLOOR_PATHS.verifyPin)).body.data).toEqual({
      configured: false,
      orgPinConfigured: false,
    });
    await postTestSurface(stub, "/warehouse-floor", { supervisorPin: { staffId: FIXTURE_IDS.supervisorStaff, pin: "8642" } });
    expect((await owner<{ configured: boolean; orgPinConfigured: boolean }>("GET", WAREHOUSE_FLOOR_PATHS.verifyPin)).body.data).toEqual({
      configured: true,
      orgPinConfigured: false,
    });
    await setOrgPin("1357");
    for (const [pin, accepted] of [["1357", true], ["8642", true], ["1358", false], ["13570", false]] as const) {
      expect((await owner<{ ok: boolean }>("POST", WAREHOUSE_FLOOR_PATHS.verifyPin, { pin })).body.data.ok, pin).toBe(accepted);
    }
  }, PIN_TEST_TIMEOUT_MS);

  it("after five wrong PINs on verify and returns alike, every try answers 429 for 15 minutes; nothing is logged in the clear", async () => {
    await setOrgPin("1357");
    for (let index = 0; index < 3; index += 1) {
      expect((await owner<{ ok: boolean }>("POST", WAREHOUSE_FLOOR_PATHS.verifyPin, { pin: "2468" })).body.data.ok).toBe(false);
    }
    for (let index = 0; index < 2; index += 1) {
      const refused = await owner("POST", WAREHOUSE_FLOOR_PATHS.supplierReturn, returnBody(RECEIVED_BUNDLE, "2468"));
      expect(refused.status).toBe(403);
      expect(refused.body.error?.message).toBe("Invalid PIN");
    }
    for (const call of [
      () => owner("POST", WAREHOUSE_FLOOR_PATHS.verifyPin, { pin: "1357" }),
      () => owner("POST", WAREHOUSE_FLOOR_PATHS.supplierReturn, returnBody(RECEIVED_BUNDLE, "1357")),
    ]) {
      const locked = await call();
      expect(locked.status).toBe(429);
      expect(locked.body.error?.message).toBe(RETURN_PIN_TOO_MANY);
    }
    // Another user of the organisation is not locked out.
    expect((await callAs<Envelope<{ ok: boolean }>>(stub, { method: "POST", path: WAREHOUSE_FLOOR_PATHS.verifyPin, body: { pin: "1357" }, email: FIXTURE_EMAILS.partner })).body.data.ok).toBe(true);
    await stub.advanceClock(RETURN_PIN_LOCK_MS);
    expect((await owner<{ ok: boolean }>("POST", WAREHOUSE_FLOOR_PATHS.verifyPin, { pin: "1357" })).body.data.ok).toBe(true);
    expect(brakeStock()).toBe(40);

    // A PIN as a value of its own: the log's numbers (a duration such as
    // 65.42468 ms) and ids may hold its digits by chance.
    const logged = JSON.stringify(await stub.requests());
    const asValue = (pin: string) => new RegExp(`(?<![\\w.-])${pin}(?![\\w.-])`);
    expect(logged).not.toMatch(asValue("1357"));
    expect(logged).not.toMatch(asValue("2468"));
  }, PIN_TEST_TIMEOUT_MS);
});

describe("returning a bundle to its supplier", () => {
  it("a retried eventId answers the first result and lowers stock once; a new try finds it returned", async () => {
    await setOrgPin("1357");
    const before = brakeStock();
    const id = eventId();
    const first = await owner<{ success: boolean; reason: string; qtyPcs: number; currentStock: number; supplierName: string }>(
      "POST",
      WAREHOUSE_FLOOR_PATHS.supplierReturn,
      returnBody(RECEIVED_BUNDLE, "1357", id),
    );
    const retried = await owner("POST", WAREHOUSE_FLOOR_PATHS.supplierReturn, returnBody(RECEIVED_BUNDLE, "1357", id));
    expect(first.body.data).toMatchObject({ success: true, reason: "RETURNED", qtyPcs: 10, currentStock: before - 10, supplierName: "Mehta Brake Works" });
    expect(retried.body).toEqual(first.body);
    expect(brakeStock()).toBe(before - 10);
    const again = await owner<{ success: boolean; reason: string }>("POST", WAREHOUSE_FLOOR_PATHS.supplierReturn, returnBody(RECEIVED_BUNDLE, "1357"));
    expect(again.body.data).toMatchObject({ success: false, reason: "ALREADY_RETURNED" });
    expect(brakeStock()).toBe(before - 10);
  }, PIN_TEST_TIMEOUT_MS);

  it("refuses bundles that are not in stock and names an override supplier", async () => {
    await setOrgPin("1357");
    const cases = [
      [PENDING_BUNDLE, null, "NOT_RECEIVED"],
      ["99999", null, "NOT_FOUND"],
      [RECEIVED_BUNDLE, BUNDLE_FIXTURE_IDS.kaveriSupplier, "RETURNED"],
    ] as const;
    for (const [code, supplierId, reason] of cases) {
      const answer = await owner<{ reason: string; supplierName: string | null }>("POST", WAREHOUSE_FLOOR_PATHS.supplierReturn, {
        ...returnBody(code, "1357"),
        supplierId,
      });
      expect(answer.body.data.reason, code).toBe(reason);
      if (supplierId) expect(answer.body.data.supplierName).toBe("Kaveri Spares");
    }
  }, PIN_TEST_TIMEOUT_MS);

  it("needs the manage right", async () => {
    await setOrgPin("1357");
    const answer = await callAs(stub, { method: "POST", path: WAREHOUSE_FLOOR_PATHS.supplierReturn, body: returnBody(RECEIVED_BUNDLE, "1357"), email: FIXTURE_EMAILS.viewer });
    expect(answer.status).toBe(403);
    expect(brakeStock()).toBe(40);
  }, PIN_TEST_TIMEOUT_MS);
});

describe("bundles on the pack board", () => {
  it("takes a printed bundle only once received; packed, it cannot be returned until it leaves the packaging", async () => {
    await setOrgPin("1357");
    const slip = await owner<{ order: { id: string } }>("POST", "/api/v1/wholesale/orders", {
      partyName: "Pack Trip Traders",
      lines: [{ inventoryItemId: BRAKE_ITEM, productName: "Brake Pad Set", requiredQtyPcs: 10 }],
    });
    const pack = (body: Record<string, unknown>) => owner<{ carton: { id: string } }>("POST", "/api/v1/wholesale/warehouse/pack", { eventId: crypto.randomUUID(), staffId: null, ...body });
    const session = await pack({ action: "ensure_pack_session", wholesaleOrderId: slip.body.data.order.id, inventoryItemId: BRAKE_ITEM });
    const cartonId = session.body.data.carton.id;

    const early = await pack({ action: "add_bundle", bundleCode: PENDING_BUNDLE, cartonId });
    expect([early.status, early.body.error?.message]).toEqual([404, "Bundle not found"]);
    await owner("POST", WAREHOUSE_FLOOR_PATHS.receive, { barcode: PENDING_BUNDLE });
    expect((await pack({ action: "add_bundle", bundleCode: PENDING_BUNDLE, cartonId })).status).toBe(200);

    const refused = await owner<{ reason: string }>("POST", WAREHOUSE_FLOOR_PATHS.supplierReturn, returnBody(PENDING_BUNDLE, "1357"));
    expect(refused.body.data.reason).toBe("IN_PACKAGING");
    const removed = await pack({ action: "remove_bundle", bundleCode: PENDING_BUNDLE, cartonId, reason: "Damaged goods", returnReason: "DEFECTIVE" });
    expect(removed.status).toBe(200);
    const returned = await owner<{ reason: string }>("POST", WAREHOUSE_FLOOR_PATHS.supplierReturn, returnBody(PENDING_BUNDLE, "1357"));
    expect(returned.body.data.reason).toBe("RETURNED");
    expect(brakeStock()).toBe(40);
  }, PIN_TEST_TIMEOUT_MS);
});

describe("pack codes", () => {
  it("saves upper-cased codes unique in the organisation, clears with null, and needs the packaging right", async () => {
    const path = WAREHOUSE_FLOOR_PATHS.packer(FIXTURE_IDS.supervisorStaff);
    expect((await owner<{ packerCode: string }>("PATCH", path, { packerCode: "mo7" })).body.data.packerCode).toBe("MO7");
    const taken = await owner("PATCH", WAREHOUSE_FLOOR_PATHS.packer(FIXTURE_IDS.cashierStaff), { packerCode: "mo7" });
    expect(taken.status).toBe(409);
    expect(taken.body.error?.message).toBe('Packer code "MO7" is already used by Mohan Das');
    expect((await owner("PATCH", path, { packerCode: "pk 1" })).body.error?.message).toBe("Use letters and numbers only");
    const packers = await owner<Array<{ id: string; packerCode: string | null }>>("GET", WAREHOUSE_FLOOR_PATHS.packers);
    expect(packers.body.data.find((packer) => packer.id === FIXTURE_IDS.supervisorStaff)?.packerCode).toBe("MO7");
    expect((await owner<{ packerCode: string | null }>("PATCH", path, { packerCode: null })).body.data.packerCode).toBeNull();
    const viewer = await callAs(stub, { method: "PATCH", path, body: { packerCode: "X1" }, email: FIXTURE_EMAILS.viewer });
    expect(viewer.status).toBe(403);
  });
});
