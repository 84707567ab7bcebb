// The stub's bundle and supplier routes hold their own rules: a retried
// generate answers the first batch, a bundle's supplier changes only inside
// the correction window by the stub's clock, a supplier with purchases is
// never deleted, and large runs become a background job.
import { describe, expect, it } from "vitest";

import { BUNDLE_FIXTURE_IDS } from "../../stub-server/src/routes/warehouse-bundles";
import { callAs, FIXTURE_EMAILS, postTestSurface, useStub } from "./support/stub-server";

const stub = useStub();

const GENERATE = "/api/v1/wholesale/bundles/generate";
const BRAKE_ITEM = "d0000000-0000-4000-8000-000000000001";

interface Envelope<Data> {
  data: Data;
  error?: { message: string };
}

function generate(count: number, key?: string, email: string = FIXTURE_EMAILS.owner) {
  return callAs<Envelope<{ codes?: string[]; job?: string; printBatchId: string }>>(stub, {
    method: "POST",
    path: GENERATE,
    email,
    headers: key ? { "Idempotency-Key": key } : {},
    body: { inventoryItemId: BRAKE_ITEM, genericCode: "BPS-100-10", qtyPerBundle: 10, count, manufacturingDate: "2026-12-14", supplierName: "Road Runner" },
  });
}

async function historyCodes(): Promise<string[]> {
  const answer = await callAs<Envelope<{ bundles: Array<{ bundleCode: string }> }>>(stub, { method: "GET", path: "/api/v1/wholesale/bundles?take=300&hours=24", email: FIXTURE_EMAILS.owner });
  return answer.body.data.bundles.map((bundle) => bundle.bundleCode);
}

describe("generating serials", () => {
  it("answers a repeated idempotency key with the first batch and makes no new serials", async () => {
    const first = await generate(3, "press-1");
    const again = await generate(3, "press-1");
    expect(first.status).toBe(200);
    expect(again.body.data.codes).toEqual(first.body.data.codes);
    expect(new Set(first.body.data.codes).size).toBe(3);
    const codes = await historyCodes();
    for (const code of first.body.data.codes ?? []) expect(codes.filter((candidate) => candidate === code)).toHaveLength(1);
    const other = await generate(3, "press-2");
    expect(other.body.data.codes).not.toEqual(first.body.data.codes);
  });

  it("runs a large batch as a job that completes after its polls", async () => {
    await postTestSurface(stub, "/wholesale-bundles", { jobThreshold: 5, jobPolls: 1 });
    const started = await generate(8);
    expect(started.status).toBe(202);
    const poll = () => callAs<Envelope<{ status: string; codes: string[]; requestedCount: number }>>(stub, { method: "GET", path: `/api/v1/wholesale/bundles/print-batch/${started.body.data.printBatchId}`, email: FIXTURE_EMAILS.owner });
    expect((await poll()).body.data.status).toBe("running");
    const done = await poll();
    expect(done.body.data).toMatchObject({ status: "completed", requestedCount: 8 });
    expect(done.body.data.codes).toHaveLength(8);
  });

  it("needs the print capability", async () => {
    expect((await generate(1, undefined, FIXTURE_EMAILS.cashier)).status).toBe(403);
  });
});

describe("correcting a bundle's supplier", () => {
  const change = (id: string) =>
    callAs<Envelope<unknown>>(stub, { method: "PATCH", path: `/api/v1/wholesale/bundles/${id}/supplier`, email: FIXTURE_EMAILS.owner, body: { supplierId: BUNDLE_FIXTURE_IDS.kaveriSupplier, supplierName: null } });

  it("changes a bundle printed within 24 hours and refuses one printed before", async () => {
    expect((await change(BUNDLE_FIXTURE_IDS.freshBundle)).status).toBe(200);
    const aged = await change(BUNDLE_FIXTURE_IDS.agedBundle);
    expect(aged.status).toBe(409);
    expect(aged.body.error?.message).toBe("Supplier can only be changed within 24 hours of printing");
  });

  it("goes by its own clock, and refuses a bulk change holding one aged bundle", async () => {
    // The fixture's bundles are dated when the store is first read.
    await historyCodes();
    // A day on, even a bundle printed a moment ago is past its 24 hours.
    await stub.advanceClock(24 * 3600_000);
    expect((await change(BUNDLE_FIXTURE_IDS.freshBundle)).status).toBe(409);
    await stub.reset();
    const bulk = await callAs<Envelope<unknown>>(stub, {
      method: "PATCH",
      path: "/api/v1/wholesale/bundles/supplier/bulk",
      email: FIXTURE_EMAILS.owner,
      body: { bundleIds: [BUNDLE_FIXTURE_IDS.freshBundle, BUNDLE_FIXTURE_IDS.agedBundle], supplierId: null, supplierName: "Road Runner" },
    });
    expect(bulk.status).toBe(409);
    const lookup = await callAs<Envelope<{ bundle: { supplierName: string } }>>(stub, { method: "GET", path: "/api/v1/wholesale/lookup?code=10001", email: FIXTURE_EMAILS.owner });
    expect(lookup.body.data.bundle.supplierName).toBe("Mehta Brake Works");
  });
});

describe("the supplier directory", () => {
  const remove = (id: string, confirmName: string) =>
    callAs<Envelope<unknown>>(stub, { method: "DELETE", path: `/api/v1/wholesale/suppliers/${id}`, email: FIXTURE_EMAILS.owner, body: { confirmName } });

  it("refuses to delete a supplier with purchases, or without the exact name, and deletes one without", async () => {
    const guarded = await remove(BUNDLE_FIXTURE_IDS.mehtaSupplier, "Mehta Brake Works");
    expect(guarded.status).toBe(409);
    expect((await remove(BUNDLE_FIXTURE_IDS.kaveriSupplier, "Kaveri")).status).toBe(400);
    expect((await remove(BUNDLE_FIXTURE_IDS.kaveriSupplier, " Kaveri Spares ")).status).toBe(200);
    const list = await callAs<Envelope<Array<{ name: string }>>>(stub, { method: "GET", path: "/api/v1/wholesale/suppliers", email: FIXTURE_EMAILS.owner });
    expect(list.body.data.map((supplier) => supplier.name)).toEqual(["Mehta Brake Works"]);
  });

  it("is written by owners and partners, not cashiers", async () => {
    const body = { name: "New Vendor", phone: null, email: null, gstNumber: null, address: null, notes: null };
    expect((await callAs(stub, { method: "POST", path: "/api/v1/wholesale/suppliers", email: FIXTURE_EMAILS.cashier, body })).status).toBe(403);
    expect((await callAs(stub, { method: "POST", path: "/api/v1/wholesale/suppliers", email: FIXTURE_EMAILS.partner, body })).status).toBe(201);
  });

  it("groups the ledger by print day and drills into one supplier's day", async () => {
    const ledger = await callAs<Envelope<{ rows: Array<{ date: string; supplierName: string; pcs: number }>; drillDown: Array<{ bundleCode: string }> }>>(stub, {
      method: "GET",
      path: "/api/v1/wholesale/suppliers/ledger?basis=printed&from=2000-01-01&to=2100-01-01",
      email: FIXTURE_EMAILS.owner,
    });
    expect(ledger.body.data.rows.length).toBeGreaterThan(0);
    const first = ledger.body.data.rows[0] as { date: string; supplierName: string };
    const drill = await callAs<Envelope<{ drillDown: Array<{ bundleCode: string }> }>>(stub, {
      method: "GET",
      path: `/api/v1/wholesale/suppliers/ledger?basis=printed&from=2000-01-01&to=2100-01-01&drillDate=${first.date}&drillSupplierName=${encodeURIComponent(first.supplierName)}`,
      email: FIXTURE_EMAILS.owner,
    });
    expect(drill.body.data.drillDown.length).toBeGreaterThan(0);
  });
  it("sums a supplier's history per product, each with its unit, and in all", async () => {
    const history = await callAs<Envelope<{ summary: Record<string, number>; supplyByProduct: Array<Record<string, unknown>> }>>(stub, {
      method: "GET",
      path: `/api/v1/wholesale/suppliers/${BUNDLE_FIXTURE_IDS.mehtaSupplier}/history?basis=either`,
      email: FIXTURE_EMAILS.owner,
    });
    expect(history.body.data.summary).toEqual({ printedBundles: 3, printedPcs: 40, receivedBundles: 2, receivedPcs: 30, pendingBundles: 1, pendingPcs: 10, packedOrShippedPcs: 0 });
    expect(history.body.data.supplyByProduct.map(({ itemName, printedBundles, printedQty, receivedQty, pendingQty, unit }) => [itemName, printedBundles, printedQty, receivedQty, pendingQty, unit])).toEqual([
      ["Brake Pad Set", 2, 20, 10, 10, "set"],
      ["Spark Plug", 1, 20, 20, 0, "pc"],
    ]);
  });
});
