// The stub's packing board: the session table every pack action consults,
// the slip's pieces and state as packs fill and load, refusals with the
// floor's texts, and replayed actions that change nothing.
import { randomUUID } from "node:crypto";

import { describe, expect, it } from "vitest";

import {
  PACK_SESSION_MOVES,
  PACK_SESSION_STATES,
  PACK_SESSION_TRANSITIONS,
  PACK_TEXTS,
  floorStateOf,
} from "../../stub-server/src/routes/wholesale-order-states";
import { PACK_FIXTURE_CODES, PACK_ITEMS } from "../../stub-server/src/routes/warehouse-pack";
import { callAs, FIXTURE_EMAILS, useStub } from "./support/stub-server";

const stub = useStub();

type Envelope<Data> = { data?: Data; error?: { code: string; message: string } };
interface Carton {
  id: string;
  code: string;
  boardStatus: string;
}
interface BoardOrder {
  id: string;
  status: string;
  packedQtyPcs: number;
  loadedQtyPcs: number;
  truckNumber: string | null;
  lines: { inventoryItemId: string; requiredQtyPcs: number; packedQtyPcs: number; loadedQtyPcs: number }[];
  cartons: Carton[];
}

async function call<Data>(method: string, path: string, body?: unknown, email: string = FIXTURE_EMAILS.owner) {
  return callAs<Envelope<Data>>(stub, { method, path, body, email });
}

async function pack<Data = Record<string, unknown>>(action: Record<string, unknown>, email?: string) {
  return call<Data>("POST", "/api/v1/wholesale/warehouse/pack", { eventId: randomUUID(), staffId: null, ...action }, email);
}

/** A slip of 10 brake pads (two bundles of 5) and 3 oil (one bundle). */
async function newSlip(): Promise<string> {
  const created = await call<{ order: { id: string } }>("POST", "/api/v1/wholesale/orders", {
    partyName: "Verma Traders",
    lines: [
      { inventoryItemId: PACK_ITEMS.brake.id, productName: PACK_ITEMS.brake.name, requiredQtyPcs: 10 },
      { inventoryItemId: PACK_ITEMS.oil.id, productName: PACK_ITEMS.oil.name, requiredQtyPcs: 3 },
    ],
  });
  expect(created.status).toBe(201);
  return created.body.data!.order.id;
}

async function boardOrder(id: string): Promise<BoardOrder> {
  const board = await call<{ orders: BoardOrder[] }>("GET", "/api/v1/wholesale/warehouse/orders");
  const order = board.body.data!.orders.find((candidate) => candidate.id === id);
  if (!order) throw new Error(`slip ${id} is not on the board`);
  return order;
}

async function openPack(orderId: string, inventoryItemId: string | null = null): Promise<Carton> {
  const answer = await pack<{ carton: Carton }>({ action: "ensure_pack_session", wholesaleOrderId: orderId, forceNew: true, inventoryItemId });
  expect(answer.status).toBe(201);
  return answer.body.data!.carton;
}

const [brake1, brake2, brake3] = PACK_FIXTURE_CODES.brakeBundles;
const [oil1] = PACK_FIXTURE_CODES.oilBundles;

describe("the pack session table", () => {
  const expected: Record<string, Record<string, string>> = {
    OPEN: { hold: "HOLD", fill: "FILLED", resume: "OPEN", load: "LOADED", scan: "OPEN" },
    HOLD: { hold: "HOLD", fill: PACK_TEXTS.onHold, resume: "OPEN", load: PACK_TEXTS.onHold, scan: PACK_TEXTS.onHold },
    FILLED: { hold: PACK_TEXTS.full, fill: "FILLED", resume: "OPEN", load: "LOADED", scan: PACK_TEXTS.full },
    LOADED: { hold: PACK_TEXTS.loaded, fill: PACK_TEXTS.loaded, resume: PACK_TEXTS.loaded, load: PACK_TEXTS.loaded, scan: PACK_TEXTS.loaded },
  };
  it.each(PACK_SESSION_STATES.flatMap((state) => PACK_SESSION_MOVES.map((move) => [state, move] as const)))("%s x %s", (state, move) => {
    const step = PACK_SESSION_TRANSITIONS[state][move];
    expect("next" in step ? step.next : PACK_TEXTS[step.refuse]).toBe(expected[state]![move]);
  });

  it.each([
    [[{ requiredQtyPcs: 10, packedQtyPcs: 5, loadedQtyPcs: 0 }], "OPEN"],
    [[{ requiredQtyPcs: 10, packedQtyPcs: 10, loadedQtyPcs: 5 }], "PACKED"],
    [[{ requiredQtyPcs: 10, packedQtyPcs: 10, loadedQtyPcs: 10 }, { requiredQtyPcs: 3, packedQtyPcs: 3, loadedQtyPcs: 0 }], "PACKED"],
    [[{ requiredQtyPcs: 10, packedQtyPcs: 12, loadedQtyPcs: 12 }, { requiredQtyPcs: 3, packedQtyPcs: 3, loadedQtyPcs: 3 }], "LOADED"],
  ] as const)("slip pieces %j put the slip in %s", (lines, state) => {
    expect(floorStateOf(lines)).toBe(state);
  });
});

describe("pack actions against a slip", () => {
  it("packs, refuses with the floor's texts, moves the slip per line and sends it to the owner", async () => {
    const orderId = await newSlip();
    const brakePack = await openPack(orderId, PACK_ITEMS.brake.id);
    expect(brakePack.code).toMatch(/^PKG-/);

    // An empty pack is neither full nor loadable.
    for (const action of [
      { action: "set_carton_board", cartonId: brakePack.id, status: "FILLED" },
      { action: "load_carton", cartonId: brakePack.id, wholesaleOrderId: orderId, truckNumber: null },
    ]) {
      const refused = await pack(action);
      expect(refused.status).toBe(422);
      expect(refused.body.error?.message).toBe(PACK_TEXTS.emptyPack);
    }

    expect((await pack({ action: "add_bundle", bundleCode: brake1, cartonId: brakePack.id })).status).toBe(200);
    const again = await pack<{ duplicate: boolean }>({ action: "add_bundle", bundleCode: brake1, cartonId: brakePack.id });
    expect(again.body.data?.duplicate).toBe(true);

    const refusals: [Record<string, unknown>, string][] = [
      [{ action: "add_bundle", bundleCode: oil1, cartonId: brakePack.id }, PACK_TEXTS.oneProduct],
      [{ action: "add_bundle", bundleCode: PACK_FIXTURE_CODES.sparkBundles[0], cartonId: brakePack.id }, PACK_TEXTS.wrongItem],
      [{ action: "send_to_owner", wholesaleOrderId: orderId }, PACK_TEXTS.notFullyLoaded],
    ];
    for (const [action, text] of refusals) {
      const refused = await pack(action);
      expect(refused.body.error?.message, JSON.stringify(action)).toBe(text);
    }

    // Another pack cannot take a bundle that already sits in the first.
    const secondBrake = await openPack(orderId, PACK_ITEMS.brake.id);
    const taken = await pack({ action: "add_bundle", bundleCode: brake1, cartonId: secondBrake.id });
    expect(taken.body.error?.message).toBe(PACK_TEXTS.alreadyInPack(brakePack.code));

    expect((await pack({ action: "add_bundle", bundleCode: brake2, cartonId: brakePack.id })).status).toBe(200);
    let order = await boardOrder(orderId);
    expect(order.lines.find((line) => line.inventoryItemId === PACK_ITEMS.brake.id)).toMatchObject({ packedQtyPcs: 10, loadedQtyPcs: 0 });
    expect(order.status).toBe("OPEN");

    // The brake line is full: a third bundle needs the overage confirmation.
    const full = await pack({ action: "add_bundle", bundleCode: brake3, cartonId: brakePack.id });
    expect(full.body.error?.message).toBe(PACK_TEXTS.slipLineFull);

    // Held packs take no scans until resumed.
    expect((await pack({ action: "set_carton_board", cartonId: brakePack.id, status: "HOLD" })).status).toBe(200);
    const onHold = await pack({ action: "add_bundle", bundleCode: brake3, cartonId: brakePack.id, confirmSlipOverage: true });
    expect(onHold.body.error?.message).toBe(PACK_TEXTS.onHold);
    expect((await pack({ action: "load_carton", cartonId: brakePack.id, wholesaleOrderId: orderId })).body.error?.message).toBe(PACK_TEXTS.onHold);
    expect((await pack({ action: "set_carton_board", cartonId: brakePack.id, status: "OPEN" })).status).toBe(200);

    const oilPack = await openPack(orderId, PACK_ITEMS.oil.id);
    expect((await pack({ action: "add_bundle", bundleCode: oil1, cartonId: oilPack.id })).status).toBe(200);
    order = await boardOrder(orderId);
    expect(order.status).toBe("PACKED");

    expect((await pack({ action: "set_carton_board", cartonId: brakePack.id, status: "FILLED" })).status).toBe(200);
    expect((await pack({ action: "load_carton", cartonId: brakePack.id, wholesaleOrderId: orderId, truckNumber: "mh12ab1234" })).status).toBe(200);
    order = await boardOrder(orderId);
    expect(order).toMatchObject({ status: "PACKED", loadedQtyPcs: 10, truckNumber: "MH12AB1234" });
    const loadedAgain = await pack({ action: "set_carton_board", cartonId: brakePack.id, status: "OPEN" });
    expect(loadedAgain.body.error?.message).toBe(PACK_TEXTS.loaded);

    expect((await pack({ action: "load_carton", cartonId: oilPack.id, wholesaleOrderId: orderId, truckNumber: null })).status).toBe(200);
    order = await boardOrder(orderId);
    expect(order).toMatchObject({ status: "LOADED", loadedQtyPcs: 13, packedQtyPcs: 13 });

    expect((await pack({ action: "send_to_owner", wholesaleOrderId: orderId })).status).toBe(200);
    order = await boardOrder(orderId);
    expect(order.status).toBe("COMPLETED");
    const closed = await pack({ action: "ensure_pack_session", wholesaleOrderId: orderId, forceNew: true, inventoryItemId: null });
    expect(closed.status).toBe(422);

    const activity = await call<{ events: { eventType: string }[] }>("GET", `/api/v1/wholesale/warehouse/orders/${orderId}/activity`);
    const types = activity.body.data!.events.map((event) => event.eventType);
    expect(types).toEqual(expect.arrayContaining(["CARTON_ALLOCATED", "BUNDLE_ADDED_TO_CARTON", "CARTON_HELD", "CARTON_PACKED", "CARTON_LOADED", "ORDER_COMPLETED"]));
  });

  // A bill of the loaded pieces leaves packed-but-unloaded packs behind; they
  // go with the balance slip, whose board loads them.
  it.each(["OPEN", "FILLED"] as const)("a %s pack left unloaded at billing loads on the balance slip", async (packState) => {
    const orderId = await newSlip();
    const loadedPack = await openPack(orderId, PACK_ITEMS.brake.id);
    expect((await pack({ action: "add_bundle", bundleCode: brake1, cartonId: loadedPack.id })).status).toBe(200);
    expect((await pack({ action: "load_carton", cartonId: loadedPack.id, wholesaleOrderId: orderId, truckNumber: null })).status).toBe(200);
    const leftPack = await openPack(orderId, PACK_ITEMS.brake.id);
    expect((await pack({ action: "add_bundle", bundleCode: brake2, cartonId: leftPack.id })).status).toBe(200);
    if (packState === "FILLED") expect((await pack({ action: "set_carton_board", cartonId: leftPack.id, status: "FILLED" })).status).toBe(200);

    const bill = await call<{ remainderOrderNumber: string }>("POST", `/api/v1/wholesale/orders/${orderId}/bill`, { qtyMode: "loaded" });
    expect(bill.status).toBe(200);
    const board = await call<{ orders: (BoardOrder & { orderNumber: string })[] }>("GET", "/api/v1/wholesale/warehouse/orders");
    const balance = board.body.data!.orders.find((candidate) => candidate.orderNumber === bill.body.data!.remainderOrderNumber)!;
    expect(balance.cartons.map((carton) => carton.id)).toEqual([leftPack.id]);
    expect(balance.lines.map((line) => [line.inventoryItemId, line.requiredQtyPcs, line.packedQtyPcs, line.loadedQtyPcs])).toEqual([
      [PACK_ITEMS.brake.id, 5, 5, 0],
      [PACK_ITEMS.oil.id, 3, 0, 0],
    ]);

    // Loading it on the billed slip is refused; on the balance slip it loads and counts once.
    expect((await pack({ action: "load_carton", cartonId: leftPack.id, wholesaleOrderId: orderId, truckNumber: null })).status).toBe(422);
    expect((await pack({ action: "load_carton", cartonId: leftPack.id, wholesaleOrderId: balance.id, truckNumber: null })).status).toBe(200);
    const after = await boardOrder(balance.id);
    expect(after.lines.find((line) => line.inventoryItemId === PACK_ITEMS.brake.id)).toMatchObject({ packedQtyPcs: 5, loadedQtyPcs: 5 });
    expect(after.packedQtyPcs).toBe(5);
  });

  it("a repeated eventId changes nothing and answers as the first time", async () => {
    const orderId = await newSlip();
    const carton = await openPack(orderId, PACK_ITEMS.oil.id);
    const action = { action: "add_generic_box", scanCode: PACK_FIXTURE_CODES.genericOilPack, cartonId: carton.id, eventId: randomUUID(), staffId: null, confirmSlipOverage: false };
    const first = await call("POST", "/api/v1/wholesale/warehouse/pack", action);
    const second = await call("POST", "/api/v1/wholesale/warehouse/pack", action);
    expect(first.status).toBe(200);
    expect(second.status).toBe(first.status);
    expect(second.body).toEqual(first.body);
    const order = await boardOrder(orderId);
    expect(order.lines.find((line) => line.inventoryItemId === PACK_ITEMS.oil.id)?.packedQtyPcs).toBe(12);
    // A refusal replays as the same refusal.
    const refusedAction = { ...action, eventId: randomUUID() };
    const refused = await call("POST", "/api/v1/wholesale/warehouse/pack", refusedAction);
    expect(refused.body.error?.message).toBe(PACK_TEXTS.slipLineFull);
    expect((await call("POST", "/api/v1/wholesale/warehouse/pack", refusedAction)).body).toEqual(refused.body);
  });

  it("a floor draft gains its lines from the scans, loads only once the office has finalized it; the viewer may not pack", async () => {
    const draft = await call<{ order: { id: string } }>("POST", "/api/v1/wholesale/orders/draft", { partyName: "Floor draft" });
    const draftId = draft.body.data!.order.id;
    const brakePack = await openPack(draftId, PACK_ITEMS.brake.id);
    for (const code of [brake1, brake2]) expect((await pack({ action: "add_bundle", bundleCode: code, cartonId: brakePack.id })).status).toBe(200);
    const sparkPack = await openPack(draftId, null);
    const spark = PACK_FIXTURE_CODES.sparkBundles[0];
    expect((await pack({ action: "add_bundle", bundleCode: spark, cartonId: sparkPack.id })).status).toBe(200);
    let order = await boardOrder(draftId);
    expect(order.status).toBe("DRAFT");
    const lineOf = (id: string) => order.lines.find((line) => line.inventoryItemId === id);
    expect(lineOf(PACK_ITEMS.brake.id)).toMatchObject({ requiredQtyPcs: 10, packedQtyPcs: 10 });
    expect(lineOf(PACK_ITEMS.spark.id)?.requiredQtyPcs).toBe(lineOf(PACK_ITEMS.spark.id)?.packedQtyPcs);
    const activity = await call<{ events: { payloadJson: { action?: string } }[] }>("GET", `/api/v1/wholesale/warehouse/orders/${draftId}/activity`);
    expect(activity.body.data!.events.filter((event) => event.payloadJson.action === "draft_line_add")).toHaveLength(2);

    // A wrong scan taken out again takes its line with it.
    const removed = await pack({ action: "remove_bundle", bundleCode: spark, reason: "Galat scan", cartonId: sparkPack.id, returnReason: "WRONG_ITEM", returnNote: null });
    expect(removed.status).toBe(200);
    order = await boardOrder(draftId);
    expect(order.lines.map((line) => line.inventoryItemId)).toEqual([PACK_ITEMS.brake.id]);

    // Loading needs the office first; after "Finalize for godown" the packed slip loads.
    for (const action of [
      { action: "load_carton", cartonId: brakePack.id, wholesaleOrderId: draftId, truckNumber: null },
      { action: "send_to_owner", wholesaleOrderId: draftId },
    ]) {
      const refused = await pack(action);
      expect(refused.status).toBe(422);
      expect(refused.body.error?.message).toBe("Draft slip — office se finalize karwao, phir load karo");
    }
    expect((await call("POST", `/api/v1/wholesale/orders/${draftId}/finalize`, {})).status).toBe(200);
    expect((await pack({ action: "load_carton", cartonId: brakePack.id, wholesaleOrderId: draftId, truckNumber: null })).status).toBe(200);
    expect((await boardOrder(draftId)).status).toBe("LOADED");

    const orderId = await newSlip();
    const viewer = await pack({ action: "ensure_pack_session", wholesaleOrderId: orderId, forceNew: true, inventoryItemId: null }, FIXTURE_EMAILS.viewer);
    expect(viewer.status).toBe(403);
    const supervisor = await pack({ action: "ensure_pack_session", wholesaleOrderId: orderId, forceNew: true, inventoryItemId: null }, FIXTURE_EMAILS.warehouseSupervisor);
    expect(supervisor.status).toBe(201);
  });

  it.each([
    [PACK_FIXTURE_CODES.brakeBundles[0], "BUNDLE"],
    [PACK_FIXTURE_CODES.genericOilPack.toLowerCase(), "PRODUCT"],
    [PACK_FIXTURE_CODES.cartonCode, "CARTON"],
    [PACK_FIXTURE_CODES.receiveLabel, "RECEIVE_UNIT"],
    ["PO-101", "ORDER"],
    ["NOPE-1", "UNKNOWN"],
  ])("scan lookup of %s is %s", async (code, kind) => {
    const answer = await call<{ kind: string }>("GET", `/api/v1/wholesale/scan?code=${encodeURIComponent(code)}`);
    expect(answer.body.data?.kind).toBe(kind);
  });
});
