// The stub's trace routes: a serial printed on Bundles & labels and packed on
// the board is found in its pack and slip with its timeline, in the browser's
// pages and in the slip's download; every export scope answers every format
// as a real file; the routes keep to the trace right.
import { randomUUID } from "node:crypto";

import { describe, expect, it } from "vitest";

import { FLOOR_TEXTS } from "../../stub-server/src/routes/warehouse-floor";
import { PACK_ITEMS } from "../../stub-server/src/routes/warehouse-pack";
import { TRACE_STUB_TEXTS } from "../../stub-server/src/routes/warehouse-trace";
import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, useStub } from "./support/stub-server";

const stub = useStub();

interface Envelope<Data> {
  data: Data;
  error?: { code: string; message: string };
}

const EXPORT = "/api/v1/wholesale/reports/export";

function call<Data>(method: string, path: string, body?: unknown, email: string = FIXTURE_EMAILS.owner) {
  return callAs<Envelope<Data>>(stub, { method, path, body, email });
}

async function download(path: string): Promise<Response> {
  const { accessToken } = await stub.tokens(FIXTURE_EMAILS.owner);
  return fetch(`${stub.origin}${path}`, { headers: { Authorization: `Bearer ${accessToken}`, "X-Organization-Id": FIXTURE_IDS.testTraders } });
}

async function printSerial(supplierName: string): Promise<string> {
  const answer = await call<{ codes: string[] }>("POST", "/api/v1/wholesale/bundles/generate", {
    inventoryItemId: PACK_ITEMS.brake.id,
    genericCode: "BPS-100-10",
    qtyPerBundle: 5,
    count: 1,
    supplierName,
  });
  expect(answer.status).toBe(200);
  return answer.body.data.codes[0] as string;
}

/** A new slip for brake pads with the serial received and packed into a new pack; its number and pack code. */
async function packIntoNewSlip(code: string): Promise<{ orderId: string; orderNumber: string; cartonCode: string }> {
  expect((await call("POST", "/api/v1/wholesale/warehouse/receive", { barcode: code })).status).toBe(200);
  const created = await call<{ order: { id: string; orderNumber: string } }>("POST", "/api/v1/wholesale/orders", {
    partyName: "Verma Traders",
    lines: [{ inventoryItemId: PACK_ITEMS.brake.id, productName: PACK_ITEMS.brake.name, requiredQtyPcs: 10 }],
  });
  const order = created.body.data.order;
  const pack = (action: Record<string, unknown>) => call<{ carton: { id: string; code: string } }>("POST", "/api/v1/wholesale/warehouse/pack", { eventId: randomUUID(), staffId: null, ...action });
  const session = await pack({ action: "ensure_pack_session", wholesaleOrderId: order.id, forceNew: true, inventoryItemId: null });
  const added = await pack({ action: "add_bundle", bundleCode: code, cartonId: session.body.data.carton.id });
  expect(added.status).toBe(200);
  return { orderId: order.id, orderNumber: order.orderNumber, cartonCode: session.body.data.carton.code };
}

describe("a printed serial packed into a slip", () => {
  it("is found in its pack and slip, with its timeline, in the browser and in the slip's download", async () => {
    const code = await printSerial("Road Runner");
    const { orderId, orderNumber, cartonCode } = await packIntoNewSlip(code);

    const lookup = await call<{
      scan: { kind: string };
      bundle: { status: string; supplierName: string };
      carton: { code: string };
      order: { id: string; orderNumber: string; partyName: string };
      history: Array<{ what: string }>;
    }>("GET", `/api/v1/wholesale/lookup?code=${code}`);
    expect(lookup.body.data).toMatchObject({
      scan: { kind: "BUNDLE" },
      bundle: { status: "IN_CARTON", supplierName: "Road Runner" },
      carton: { code: cartonCode },
      order: { id: orderId, orderNumber, partyName: "Verma Traders" },
    });
    expect(lookup.body.data.history.map((entry) => entry.what)).toEqual([TRACE_STUB_TEXTS.labelPrinted, FLOOR_TEXTS.receivedHistory, TRACE_STUB_TEXTS.packed(cartonCode, orderNumber)]);

    const slip = await call<{ order: { orderNumber: string }; carton: null; history: Array<{ what: string }> }>("GET", `/api/v1/wholesale/lookup?code=${orderNumber}`);
    expect(slip.body.data.order.orderNumber).toBe(orderNumber);
    const pack = await call<{ scan: { kind: string }; carton: { code: string }; order: { orderNumber: string } }>("GET", `/api/v1/wholesale/lookup?code=${cartonCode}`);
    expect(pack.body.data).toMatchObject({ scan: { kind: "CARTON" }, carton: { code: cartonCode }, order: { orderNumber } });
    const unknown = await call<{ scan: { kind: string } }>("GET", "/api/v1/wholesale/lookup?code=NOPE-404");
    expect(unknown.body.data.scan.kind).toBe("UNKNOWN");

    const page = await call<{ total: number; rows: Array<{ bundleCode: string; cartonCode: string; orderNumber: string; bundleStatus: string }> }>(
      "GET",
      `${EXPORT}?format=json&scope=trace-preview&limit=100&offset=0&orderId=${orderId}`,
    );
    expect(page.body.data).toEqual({ total: 1, rows: [expect.objectContaining({ bundleCode: code, cartonCode, orderNumber, bundleStatus: "IN_CARTON" })] });

    const csv = await (await download(`${EXPORT}?format=csv&scope=order&orderId=${orderId}`)).text();
    const lines = csv.trim().split("\r\n");
    expect(lines).toHaveLength(2);
    expect(lines[1]).toContain(`${code},Brake Pad Set`);
    expect(lines[1]).toContain(`${cartonCode},${orderNumber},Verma Traders,IN_CARTON`);

    const summary = await call<{ cartonCounts: Record<string, number> }>("GET", `${EXPORT}?format=json&scope=summary`);
    expect(summary.body.data.cartonCounts).toMatchObject({ OPEN: 1, UNUSED: 0 });
  });

  it("keeps a supplier name that a spreadsheet would run as a formula as text in the CSV", async () => {
    await printSerial("=HYPERLINK(1)");
    const csv = await (await download(`${EXPORT}?format=csv&scope=all`)).text();
    expect(csv).toContain(",'=HYPERLINK(1),");
    expect(csv).not.toContain(",=HYPERLINK(1),");
  });
});

describe("the browser's pages and filters", () => {
  it("pages the matching rows and narrows by search, product and supplier", async () => {
    type Page = { total: number; rows: Array<{ bundleCode: string; productName: string; supplierName: string | null }> };
    const preview = (query: string) => call<Page>("GET", `${EXPORT}?format=json&scope=trace-preview&${query}`);
    const everything = (await preview("limit=500&offset=0")).body.data;
    const second = (await preview("limit=10&offset=10")).body.data;
    expect(second.total).toBe(everything.total);
    expect(second.rows.map((row) => row.bundleCode)).toEqual(everything.rows.slice(10, 20).map((row) => row.bundleCode));

    const spark = (await preview("limit=100&offset=0&q=spark")).body.data;
    expect(spark.total).toBeGreaterThan(0);
    expect(spark.rows.every((row) => row.productName === "Spark Plug")).toBe(true);

    const facets = (await call<{ suppliers: Array<{ key: string; supplierName: string }>; links: Array<{ supplierKey: string; inventoryItemId: string }> }>("GET", `${EXPORT}?format=json&scope=trace-facets`)).body.data;
    const mehta = facets.suppliers.find((supplier) => supplier.supplierName === "Mehta Brake Works");
    expect(mehta).toBeDefined();
    const bySupplier = (await preview(`limit=500&offset=0&supplierKey=${encodeURIComponent(mehta?.key ?? "")}`)).body.data;
    expect(bySupplier.total).toBe(everything.rows.filter((row) => row.supplierName === "Mehta Brake Works").length);
    const byProduct = (await preview(`limit=500&offset=0&inventoryItemId=${PACK_ITEMS.oil.id}`)).body.data;
    expect(byProduct.rows.every((row) => row.productName === PACK_ITEMS.oil.name)).toBe(true);
    expect(facets.links).toContainEqual({ supplierKey: mehta?.key, inventoryItemId: PACK_ITEMS.oil.id });

    expect((await preview("limit=0&offset=0")).status).toBe(400);
    expect((await preview("limit=100&offset=-1")).status).toBe(400);
  });
});

describe("export files", () => {
  const SIGNATURES = {
    csv: { type: "text/csv", starts: (bytes: Buffer) => /^[A-Za-z ]+,/.test(bytes.toString("utf8", 0, 40)) },
    xlsx: { type: "spreadsheetml", starts: (bytes: Buffer) => bytes.subarray(0, 2).toString("latin1") === "PK" },
    pdf: { type: "application/pdf", starts: (bytes: Buffer) => bytes.subarray(0, 5).toString("latin1") === "%PDF-" },
  } as const;
  const scopes = ["summary", "trace-facets", "trace-preview", "all", "order"] as const;
  const cases = scopes.flatMap((scope) => (["csv", "xlsx", "pdf"] as const).map((format) => [scope, format] as const));

  it.each(cases)("%s as %s is a real file", async (scope, format) => {
    const orders = await call<{ orders: Array<{ id: string }> }>("GET", "/api/v1/wholesale/orders");
    const orderId = orders.body.data.orders[0]?.id ?? "";
    const response = await download(`${EXPORT}?format=${format}&scope=${scope}${scope === "order" ? `&orderId=${orderId}` : ""}`);
    expect(response.status).toBe(200);
    expect(response.headers.get("content-type")).toContain(SIGNATURES[format].type);
    expect(SIGNATURES[format].starts(Buffer.from(await response.arrayBuffer()))).toBe(true);
  });

  it("refuses an order download without an order or of another organisation's order", async () => {
    expect((await call("GET", `${EXPORT}?format=csv&scope=order`)).body.error?.message).toBe(TRACE_STUB_TEXTS.orderRequired);
    expect((await call("GET", `${EXPORT}?format=csv&scope=order&orderId=${randomUUID()}`)).status).toBe(404);
  });
});

describe("the trace right", () => {
  it.each([
    [FIXTURE_EMAILS.owner, 200],
    [FIXTURE_EMAILS.warehouseSupervisor, 200],
    [FIXTURE_EMAILS.viewer, 403],
  ])("%s looks up and browses: %i", async (email, status) => {
    expect((await call("GET", "/api/v1/wholesale/lookup?code=10001", undefined, email)).status).toBe(status);
    expect((await call("GET", `${EXPORT}?format=json&scope=trace-preview`, undefined, email)).status).toBe(status);
    expect((await call("GET", `${EXPORT}?format=json&scope=summary`, undefined, email)).status).toBe(status);
  });
});
