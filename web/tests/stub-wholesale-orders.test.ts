// The stub's party orders: the state table every route consults, bills that
// split a slip into a sale and a balance order, versions that keep two
// devices from overwriting each other, and who may do what.
import { describe, expect, it } from "vitest";

import {
  ORDER_ACTIONS,
  ORDER_TRANSITIONS,
  WHOLESALE_ORDER_TEXTS,
  type OrderAction,
  type OrderState,
} from "../../stub-server/src/routes/wholesale-order-states";
import { callAs, FIXTURE_EMAILS, postTestSurface, useStub } from "./support/stub-server";
import { placeOfSupplyCode, placeOfSupplyText } from "@/lib/invoices/gst-a4-invoice";
import { fixtureTemplate } from "@/lib/invoices/invoice-fixtures";
import { invoiceDocFromSale } from "@/lib/invoices/invoice-doc";

const stub = useStub();

const ORDERS = "/api/v1/wholesale/orders";
const BRAKE = "d0000000-0000-4000-8000-000000000001";
const OIL = "d0000000-0000-4000-8000-000000000002";

interface OrderView {
  id: string;
  orderNumber: string;
  status: string;
  version: number;
  partyName: string;
  truckNumber: string | null;
  shopSaleId: string | null;
  requiredQtyPcs: number;
  packedQtyPcs: number;
  lines: { inventoryItemId: string; requiredQtyPcs: number; packedQtyPcs: number; loadedQtyPcs: number }[];
}
type Envelope<Data> = { data?: Data; error?: { code: string; message: string } };

async function call<Data>(method: string, path: string, body?: unknown, email: string = FIXTURE_EMAILS.owner) {
  return callAs<Envelope<Data>>(stub, { method, path, body, email });
}

const lines = [
  { inventoryItemId: BRAKE, productName: "Brake Pad Set", requiredQtyPcs: 10 },
  { inventoryItemId: OIL, productName: "Engine Oil 1L", requiredQtyPcs: 6 },
];

async function openOrder(): Promise<OrderView> {
  const created = await call<{ order: OrderView }>("POST", ORDERS, { partyName: "Sharma Motors", lines });
  expect(created.status).toBe(201);
  return created.body.data!.order;
}

async function progress(id: string, changes: { inventoryItemId: string; packedQtyPcs?: number; loadedQtyPcs?: number }[], sendToOwner = false) {
  await postTestSurface(stub, `/wholesale/orders/${id}/progress`, { lines: changes, sendToOwner });
}

describe("the order state table", () => {
  // What the table must say for the roads the office and the floor take.
  const expectations: [OrderState, OrderAction, string][] = [
    ["DRAFT", "saveDraft", "same"],
    ["DRAFT", "finalize", "OPEN"],
    ["DRAFT", "bill", WHOLESALE_ORDER_TEXTS.finalizeFirst],
    ["DRAFT", "delete", "gone"],
    ["DRAFT", "floor", "same"],
    ["DRAFT", "pack", "same"],
    ["DRAFT", "load", WHOLESALE_ORDER_TEXTS.draftNeedsOffice],
    ["DRAFT", "sendToOwner", WHOLESALE_ORDER_TEXTS.draftNeedsOffice],
    ["OPEN", "saveDraft", WHOLESALE_ORDER_TEXTS.notDraft],
    ["OPEN", "finalize", WHOLESALE_ORDER_TEXTS.notDraft],
    ["OPEN", "edit", "same"],
    ["OPEN", "pack", "PACKING"],
    ["OPEN", "bill", "billed"],
    ["PACKED", "load", "LOADED"],
    ["PACKING", "edit", "same"],
    ["LOADED", "pack", "same"],
    ["LOADED", "sendToOwner", "COMPLETED"],
    ["COMPLETED", "delete", WHOLESALE_ORDER_TEXTS.notDeletable],
    ["COMPLETED", "bill", "billed"],
    ["COMPLETED", "load", WHOLESALE_ORDER_TEXTS.notPackable],
    ["CANCELLED", "edit", WHOLESALE_ORDER_TEXTS.notEditable],
    ["CANCELLED", "bill", WHOLESALE_ORDER_TEXTS.notEditable],
    ["ON_HOLD", "pack", WHOLESALE_ORDER_TEXTS.notPackable],
    ...ORDER_ACTIONS.map(
      (action): [OrderState, OrderAction, string] => [
        "BILLED",
        action,
        action === "delete" ? WHOLESALE_ORDER_TEXTS.notDeletable : WHOLESALE_ORDER_TEXTS.alreadyBilled,
      ],
    ),
  ];
  it.each(expectations)("%s + %s -> %s", (state, action, expected) => {
    const step = ORDER_TRANSITIONS[state][action];
    expect("refuse" in step ? WHOLESALE_ORDER_TEXTS[step.refuse] : step.next).toBe(expected);
  });

  it("is what the routes answer: draft numbers, finalize, refusals with their codes", async () => {
    const draft = await call<{ order: OrderView }>("POST", `${ORDERS}/draft`, { partyName: "Gupta Auto Parts" });
    const order = draft.body.data!.order;
    expect(order.orderNumber).toMatch(/^DR-\d{4}-[A-Z0-9]{4}$/);
    expect(order.status).toBe("DRAFT");

    const bill = await call("POST", `${ORDERS}/${order.id}/bill`, { qtyMode: "packed" });
    expect([bill.status, bill.body.error?.message]).toEqual([409, WHOLESALE_ORDER_TEXTS.finalizeFirst]);

    await call("PATCH", `${ORDERS}/${order.id}/draft`, { partyName: "Gupta Auto Parts", lines });
    const finalized = await call<{ order: OrderView }>("POST", `${ORDERS}/${order.id}/finalize`, { stockShortageAtCreate: null });
    expect(finalized.body.data!.order.status).toBe("OPEN");
    const again = await call("PATCH", `${ORDERS}/${order.id}/draft`, { lines });
    expect([again.status, again.body.error?.message]).toEqual([409, WHOLESALE_ORDER_TEXTS.notDraft]);

    const nothing = await call("POST", `${ORDERS}/${order.id}/bill`, { qtyMode: "loaded" });
    expect([nothing.status, nothing.body.error?.message]).toEqual([409, WHOLESALE_ORDER_TEXTS.nothingLoaded]);
    const unknown = await call("GET", `${ORDERS}/0d000000-0000-4000-8000-0000000000ff`);
    expect([unknown.status, unknown.body.error?.message]).toEqual([404, WHOLESALE_ORDER_TEXTS.notFound]);
  });

  it("deletes only a slip with nothing packed or loaded", async () => {
    const order = await openOrder();
    await progress(order.id, [{ inventoryItemId: BRAKE, packedQtyPcs: 1 }]);
    const refused = await call("DELETE", `${ORDERS}/${order.id}`);
    expect([refused.status, refused.body.error?.message]).toEqual([409, WHOLESALE_ORDER_TEXTS.notDeletable]);
    const fresh = await openOrder();
    expect((await call("DELETE", `${ORDERS}/${fresh.id}`)).status).toBe(200);
    expect((await call("GET", `${ORDERS}/${fresh.id}`)).status).toBe(404);
  });
});

describe("bills and balance orders", () => {
  it("bills the packed pieces and moves the rest to a balance order", async () => {
    const order = await openOrder();
    await progress(order.id, [{ inventoryItemId: BRAKE, packedQtyPcs: 4 }]);
    // The stock list, kept between requests, shows the billed pieces gone.
    const listedBrake = async () =>
      (await call<{ items: Array<{ name: string; totalQuantity: number }> }>("GET", "/api/v1/shop/products?q=brake")).body.data!.items.find((product) => product.name === "Brake Pad Set")
        ?.totalQuantity;
    const before = await listedBrake();
    const bill = await call<{ partial: boolean; remainderOrderNumber: string; invoicePath: string }>(
      "POST",
      `${ORDERS}/${order.id}/bill`,
      { qtyMode: "packed" },
      FIXTURE_EMAILS.warehouseSupervisor,
    );
    expect(bill.status).toBe(200);
    const result = bill.body.data!;
    expect(result.partial).toBe(true);
    expect(result.invoicePath).toMatch(/^\/shop\/b\/main\/invoices\/[0-9a-f-]{36}$/);
    expect(await listedBrake()).toBe((before ?? 0) - 4);

    const list = (await call<{ orders: OrderView[] }>("GET", ORDERS)).body.data!.orders;
    const balance = list.find((candidate) => candidate.orderNumber === result.remainderOrderNumber)!;
    expect(balance.status).toBe("OPEN");
    expect(balance.lines.map((line) => [line.inventoryItemId, line.requiredQtyPcs, line.packedQtyPcs])).toEqual([
      [BRAKE, 6, 0],
      [OIL, 6, 0],
    ]);
    const billed = list.find((candidate) => candidate.id === order.id)!;
    expect(billed.shopSaleId).not.toBeNull();
    // The billed slip keeps what its bill holds; the rest is the balance order's to send.
    expect(billed.lines.map((line) => [line.inventoryItemId, line.requiredQtyPcs, line.packedQtyPcs])).toEqual([[BRAKE, 4, 4]]);
    const sale = stub.server.state.data.sales.find((candidate) => candidate.id === billed.shopSaleId)!;
    expect(sale.items.map((line) => [line.name, line.qty])).toEqual([["Brake Pad Set", 4]]);
  });

  it("records the bill on the activity trail and exports the billed slip as a workbook", async () => {
    const order = await openOrder();
    await progress(order.id, [{ inventoryItemId: BRAKE, packedQtyPcs: 4 }]);
    const bill = await call<{ remainderOrderNumber: string }>("POST", `${ORDERS}/${order.id}/bill`, { qtyMode: "packed" });
    const activity = await call<{ events: { eventType: string; qtyPcs: number; payloadJson: Record<string, unknown> }[] }>(
      "GET",
      `${ORDERS}/${order.id}/activity`,
    );
    expect(activity.body.data!.events[0]).toMatchObject({
      eventType: "BILL_CREATED",
      qtyPcs: 4,
      payloadJson: { qtyMode: "packed", partial: true, remainderOrderNumber: bill.body.data!.remainderOrderNumber },
    });

    const { accessToken } = await stub.tokens(FIXTURE_EMAILS.owner);
    const response = await fetch(`${stub.origin}/api/v1/wholesale/reports/export?format=xlsx&scope=challan&orderId=${order.id}`, {
      headers: { Authorization: `Bearer ${accessToken}`, "X-Organization-Id": "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f" },
    });
    expect(response.headers.get("content-type")).toBe("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    const workbook = Buffer.from(await response.arrayBuffer());
    expect(workbook.subarray(0, 2).toString()).toBe("PK");
    const text = workbook.toString("utf8");
    expect(text).toContain("xl/worksheets/sheet1.xml");
    expect(text).toContain("<t>Sharma Motors</t>");
    expect(text).toContain("<t>Brake Pad Set</t>");
  });

  it("carries the slip's state of supply onto the bill's GST invoice", async () => {
    const created = await call<{ order: OrderView }>("POST", ORDERS, { partyName: "Patil Traders", shipStateCode: "27", lines });
    const order = created.body.data!.order;
    await progress(order.id, [{ inventoryItemId: BRAKE, packedQtyPcs: 2 }]);
    await call("POST", `${ORDERS}/${order.id}/bill`, { qtyMode: "packed" });
    const billed = (await call<{ order: OrderView }>("GET", `${ORDERS}/${order.id}`)).body.data!.order;
    const sale = stub.server.state.data.sales.find((candidate) => candidate.id === billed.shopSaleId)!;
    const doc = invoiceDocFromSale(JSON.parse(JSON.stringify(sale)));
    expect(placeOfSupplyText(placeOfSupplyCode(doc, fixtureTemplate({ placeOfSupplyStateCode: null })))).toBe("State (27) — Maharashtra");
  });

  it("a full bill of the loaded pieces leaves no balance order", async () => {
    const order = await openOrder();
    await progress(order.id, [
      { inventoryItemId: BRAKE, packedQtyPcs: 10, loadedQtyPcs: 10 },
      { inventoryItemId: OIL, packedQtyPcs: 6, loadedQtyPcs: 6 },
    ]);
    const before = (await call<{ orders: OrderView[] }>("GET", ORDERS)).body.data!.orders.length;
    const bill = await call<{ partial: boolean; remainderOrderNumber: string | null }>("POST", `${ORDERS}/${order.id}/bill`, { qtyMode: "loaded" });
    expect(bill.body.data).toMatchObject({ partial: false, remainderOrderNumber: null });
    expect((await call<{ orders: OrderView[] }>("GET", ORDERS)).body.data!.orders.length).toBe(before);
  });

  it("two bills at once make one sale and one balance order", async () => {
    const order = await openOrder();
    await progress(order.id, [{ inventoryItemId: BRAKE, packedQtyPcs: 4 }]);
    const salesBefore = stub.server.state.data.sales.length;
    const ordersBefore = (await call<{ orders: OrderView[] }>("GET", ORDERS)).body.data!.orders.length;
    const answers = await Promise.all([1, 2].map(() => call("POST", `${ORDERS}/${order.id}/bill`, { qtyMode: "packed" })));
    expect(answers.map((answer) => answer.status).sort()).toEqual([200, 409]);
    expect(answers.find((answer) => answer.status === 409)?.body.error?.message).toBe(WHOLESALE_ORDER_TEXTS.alreadyBilled);
    expect(stub.server.state.data.sales.length).toBe(salesBefore + 1);
    expect((await call<{ orders: OrderView[] }>("GET", ORDERS)).body.data!.orders.length).toBe(ordersBefore + 1);
  });
});

describe("versions and the floor's pieces", () => {
  it("two sessions on one version: the first wins, the second is refused, then succeeds after a reload", async () => {
    const order = await openOrder();
    const first = await call<{ order: OrderView }>("PATCH", `${ORDERS}/${order.id}/meta`, { partyName: "Sharma Motors Ltd", expectedVersion: order.version });
    expect(first.status).toBe(200);
    const second = await call("PATCH", `${ORDERS}/${order.id}/meta`, { truckNumber: "MH12AB1234", expectedVersion: order.version });
    expect([second.status, second.body.error?.code, second.body.error?.message]).toEqual([409, "VERSION_CONFLICT", WHOLESALE_ORDER_TEXTS.staleVersion]);
    const reloaded = (await call<{ order: OrderView }>("GET", `${ORDERS}/${order.id}`)).body.data!.order;
    expect(reloaded.truckNumber).toBeNull();
    const retried = await call("PATCH", `${ORDERS}/${order.id}/meta`, { truckNumber: "MH12AB1234", expectedVersion: reloaded.version });
    expect(retried.status).toBe(200);
    const final = (await call<{ order: OrderView }>("GET", `${ORDERS}/${order.id}`)).body.data!.order;
    expect([final.partyName, final.truckNumber]).toEqual(["Sharma Motors Ltd", "MH12AB1234"]);
  });

  it("an edit keeps packed pieces and may not go below them", async () => {
    const order = await openOrder();
    await progress(order.id, [{ inventoryItemId: BRAKE, packedQtyPcs: 4 }]);
    const packed = (await call<{ order: OrderView }>("GET", `${ORDERS}/${order.id}`)).body.data!.order;
    const edited = await call<{ order: OrderView }>("PATCH", `${ORDERS}/${order.id}/edit`, {
      partyName: "Sharma Motors",
      lines: [{ ...lines[0], requiredQtyPcs: 12 }],
      expectedVersion: packed.version,
    });
    expect(edited.status).toBe(200);
    expect(edited.body.data!.order.lines.map((line) => [line.requiredQtyPcs, line.packedQtyPcs])).toEqual([[12, 4]]);

    const below = await call("PATCH", `${ORDERS}/${order.id}/edit`, { partyName: "Sharma Motors", lines: [{ ...lines[0], requiredQtyPcs: 3 }] });
    expect([below.status, below.body.error?.message]).toEqual([409, WHOLESALE_ORDER_TEXTS.belowPacked("Brake Pad Set")]);
    const dropped = await call("PATCH", `${ORDERS}/${order.id}/edit`, { partyName: "Sharma Motors", lines: [lines[1]] });
    expect(dropped.status).toBe(409);
    const after = (await call<{ order: OrderView }>("GET", `${ORDERS}/${order.id}`)).body.data!.order;
    expect(after.lines.map((line) => line.requiredQtyPcs)).toEqual([12]);
  });

  it("a floor change between the office's read and write makes the office reload", async () => {
    const order = await openOrder();
    await progress(order.id, [{ inventoryItemId: OIL, packedQtyPcs: 2 }]);
    const stale = await call("PATCH", `${ORDERS}/${order.id}/edit`, { partyName: "Sharma Motors", lines, expectedVersion: order.version });
    expect(stale.status).toBe(409);
    const current = (await call<{ order: OrderView }>("GET", `${ORDERS}/${order.id}`)).body.data!.order;
    expect(current.packedQtyPcs).toBe(2);
  });
});

describe("who may write and bill", () => {
  it.each([
    ["the order clerk creates", FIXTURE_EMAILS.orderClerk, "create", 201],
    ["the viewer may not create", FIXTURE_EMAILS.viewer, "create", 403],
    ["the cashier may not create", FIXTURE_EMAILS.cashier, "create", 403],
    ["the order clerk may not bill", FIXTURE_EMAILS.orderClerk, "bill", 403],
    ["the viewer may not bill", FIXTURE_EMAILS.viewer, "bill", 403],
    ["the viewer may not delete", FIXTURE_EMAILS.viewer, "delete", 403],
    ["the supervisor bills", FIXTURE_EMAILS.warehouseSupervisor, "bill", 200],
  ] as const)("%s", async (_name, email, action, status) => {
    const order = await openOrder();
    await progress(order.id, [{ inventoryItemId: BRAKE, packedQtyPcs: 1 }]);
    const answer =
      action === "create"
        ? await call("POST", ORDERS, { partyName: "Gupta Auto Parts", lines }, email)
        : action === "bill"
          ? await call("POST", `${ORDERS}/${order.id}/bill`, { qtyMode: "packed" }, email)
          : await call("DELETE", `${ORDERS}/${order.id}`, undefined, email);
    expect(answer.status).toBe(status);
  });

  it("gives the viewer the list", async () => {
    const listed = await call<{ orders: OrderView[] }>("GET", ORDERS, undefined, FIXTURE_EMAILS.viewer);
    expect(listed.body.data!.orders.map((order) => order.orderNumber)).toEqual(["PO-101", "PO-100", "PO-099"]);
  });
});
