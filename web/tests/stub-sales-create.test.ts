// Bills posted to the stub: one bill per key and per client id (also after a
// device pushed it), stock checked before it moves, the TCS question asked and
// answered with the same key, a manager's custom numbering only under the
// owner's policy, edits within the policy, and the exchange link.
import { describe, expect, it } from "vitest";

import { FIXTURE_EMAILS, FIXTURE_IDS, postTestSurface, useStub } from "./support/stub-server";
import { counterBillBody } from "./support/counter-bill";

const stub = useStub();

const TAX = "/api/v1/shop/tax-invoices";
const BRAKE_ID = "d0000000-0000-4000-8000-000000000001";
const OIL = "inv:d0000000-0000-4000-8000-000000000002:450";

interface Reply {
  status: number;
  replayed: boolean;
  body: { data?: Record<string, unknown>; error?: { code: string; message: string } };
}

async function send(method: string, path: string, body: unknown, options: { key?: string; email?: string } = {}): Promise<Reply> {
  const { accessToken } = await stub.tokens(options.email ?? FIXTURE_EMAILS.owner);
  const response = await fetch(`${stub.origin}${path}`, {
    method,
    headers: {
      Authorization: `Bearer ${accessToken}`,
      "Content-Type": "application/json",
      "X-Organization-Id": FIXTURE_IDS.testTraders,
      "X-Branch-Id": FIXTURE_IDS.mainBranch,
      ...(options.key ? { "Idempotency-Key": options.key } : {}),
    },
    body: JSON.stringify(body),
  });
  return { status: response.status, replayed: response.headers.get("idempotent-replayed") === "true", body: (await response.json()) as Reply["body"] };
}

function bill(clientId: string, over: Record<string, unknown> = {}) {
  return counterBillBody(clientId, { idempotencyKey: clientId, ...over });
}

const stock = () => stub.server.state.data.items.find((item) => item.id === BRAKE_ID)?.quantity;
const salesWith = (clientId: string) => stub.server.state.data.sales.filter((sale) => sale.clientId === clientId);

describe("bills posted to the stub", () => {
  it("makes one bill of the same payload posted twice with one key, or again under another key", async () => {
    const first = await send("POST", TAX, bill("c-1"), { key: "c-1" });
    expect(first.status).toBe(201);
    expect(first.body.data).toMatchObject({ billNumber: "TT-S-000001", invoiceKind: "TAX", clientId: "c-1", totalPaise: "250000" });
    const again = await send("POST", TAX, bill("c-1"), { key: "c-1" });
    expect(again.replayed).toBe(true);
    expect(again.body.data?.id).toBe(first.body.data?.id);
    // A retry that lost its key is still the same bill, by its client id.
    expect((await send("POST", TAX, bill("c-1"), { key: "other" })).body.data?.id).toBe(first.body.data?.id);
    expect(salesWith("c-1")).toHaveLength(1);
    expect(stock()).toBe(38);
  });

  it("answers a bill a device already pushed, and the push of a posted bill is a duplicate", async () => {
    const { accessToken } = await stub.tokens(FIXTURE_EMAILS.owner);
    const push = (id: string) =>
      fetch(`${stub.origin}/api/v1/sync/push`, {
        method: "POST",
        headers: { Authorization: `Bearer ${accessToken}`, "Content-Type": "application/json", "X-Organization-Id": FIXTURE_IDS.testTraders, "X-Branch-Id": FIXTURE_IDS.mainBranch },
        body: JSON.stringify({ items: [{ id, kind: "sale.create", payload: { ...bill(id), billNumber: "TT/25-26/0001" } }] }),
      }).then(async (response) => ((await response.json()) as { data: { results: Array<Record<string, unknown>> } }).data.results[0]);
    // The pushed bill keeps the number the device printed on it.
    expect(await push("p-1")).toMatchObject({ status: "applied", billNumber: "TT/25-26/0001" });
    const posted = await send("POST", TAX, bill("p-1"), { key: "p-1" });
    expect(posted.body.data).toMatchObject({ id: "p-1", billNumber: "TT/25-26/0001" });
    expect(stock()).toBe(38);

    const online = await send("POST", TAX, bill("o-1"), { key: "o-1" });
    expect(await push("o-1")).toMatchObject({ status: "duplicate", billNumber: online.body.data?.billNumber });
    expect(stock()).toBe(36);
  });

  it.each([
    { name: "short stock", over: { items: [{ name: "Brake Pad Set", qty: 41, priceRupees: 1250, inventoryItemId: BRAKE_ID }] }, status: 409, message: 'Not enough stock for "Brake Pad Set"' },
    { name: "an unknown item", over: { items: [{ name: "Ghost", qty: 1, priceRupees: 5, inventoryItemId: "d0000000-0000-4000-8000-0000000000ff" }] }, status: 404, message: "One or more inventory items were not found" },
    { name: "no items", over: { items: [] }, status: 400, message: "Add at least one item" },
    { name: "a custom date without the policy", over: { billIssuedAt: "2025-01-01T10:00:00.000Z" }, status: 403, message: "Only the shop owner can set a custom bill date or number" },
  ])("refuses $name and moves nothing", async ({ over, status, message }) => {
    const reply = await send("POST", TAX, bill("c-x", over), { key: "c-x" });
    expect([reply.status, reply.body.error?.message]).toEqual([status, message]);
    expect(stock()).toBe(40);
    // A refused post under the same key may be sent again once put right.
    expect((await send("POST", TAX, bill("c-x"), { key: "c-x" })).status).toBe(201);
  });

  it("lets only members who bill post, and a cashier's custom number is refused even with the policy on", async () => {
    const partnerless = await send("POST", TAX, bill("c-2"), { key: "c-2", email: FIXTURE_EMAILS.cashier });
    expect(partnerless.status).toBe(201);
    const staff = stub.server.state.data.staff.find((member) => member.id === FIXTURE_IDS.cashierStaff);
    if (staff) staff.access = { ...staff.access, canBill: false };
    const refused = await send("POST", TAX, bill("c-3"), { key: "c-3", email: FIXTURE_EMAILS.cashier });
    expect([refused.status, refused.body.error?.message]).toEqual([403, "Not allowed to create invoices"]);

    await postTestSurface(stub, "/organization", { settings: { shop: { invoiceAdminPolicy: { allowCustomDateAndSequence: true } } } });
    if (staff) staff.access = { ...staff.access, canBill: true };
    const cashierCustom = await send("POST", TAX, bill("c-4", { billSequence: 77 }), { key: "c-4", email: FIXTURE_EMAILS.cashier });
    expect([cashierCustom.status, cashierCustom.body.error?.message]).toEqual([403, "Only the shop owner can set a custom bill date or number"]);
    const owner = await send("POST", TAX, bill("c-5", { billSequence: 77, billIssuedAt: "2025-02-01T10:00:00.000Z" }), { key: "c-5" });
    expect(owner.body.data).toMatchObject({ billNumber: "INV-0077", createdAt: "2025-02-01T10:00:00.000Z" });
    const future = await send("POST", TAX, bill("c-6", { billIssuedAt: "2999-01-01T00:00:00.000Z" }), { key: "c-6" });
    expect(future.body.error?.message).toBe("Bill date cannot be in the future");
  });

  it("asks for TCS without saving, then saves the confirmed post under the same key", async () => {
    const preview = { sectionCode: "206C(1H)", description: "Sale of goods", partyName: "Sharma Motors", basePaise: "250000", rateBps: 10, amountPaise: "250" };
    await postTestSurface(stub, "/tcs", { preview });
    const asked = await send("POST", TAX, bill("t-1"), { key: "t-1" });
    expect(asked.body.data).toEqual({ requiresTcsConfirm: true, preview });
    expect(salesWith("t-1")).toHaveLength(0);
    expect(stock()).toBe(40);
    const confirmed = await send("POST", TAX, bill("t-1", { confirmTcs: true }), { key: "t-1" });
    expect(confirmed.status).toBe(201);
    expect(confirmed.body.data).toMatchObject({ tcsRecorded: true });
    expect(salesWith("t-1")).toHaveLength(1);
  });

  it("never stores an unlock code that arrives in a body", async () => {
    const reply = await send("POST", "/api/v1/shop/retail-invoices", bill("r-1", { invoiceKind: "RETAIL", retailUnlockCode: "1234" }), { key: "r-1" });
    expect(reply.body.data).toMatchObject({ invoiceKind: "RETAIL", taxRatePercent: 0 });
    expect(JSON.stringify(stub.server.state.data.sales)).not.toContain("retailUnlockCode");
  });
});

describe("editing a saved bill on the stub", () => {
  const path = `${TAX}/${FIXTURE_IDS.returnedBill}`;
  const edit = bill("ignored", { clientId: undefined, idempotencyKey: undefined, items: [{ name: "Engine Oil 1L", qty: 1, priceRupees: 450, inventoryItemId: "d0000000-0000-4000-8000-000000000002" }], totalRupees: 450 });

  it("is refused unless the owner's policy allows it, within its window and before returns", async () => {
    expect((await send("PATCH", path, edit)).body.error?.message).toBe("Editing saved invoices is turned off");
    await postTestSurface(stub, "/organization", { settings: { shop: { invoiceAdminPolicy: { allowEdit: true, editWindow: "all" } } } });
    expect((await send("PATCH", path, edit, { email: FIXTURE_EMAILS.cashier })).body.error?.message).toBe("Only the shop owner can edit invoices");
    // The fixture's bill has its goods returned already.
    expect((await send("PATCH", path, edit)).body.error?.message).toBe("This invoice has returns recorded and cannot be edited");
    stub.server.state.data.saleReturns = [];
    const done = await send("PATCH", path, edit);
    expect(done.body.data).toMatchObject({ billNumber: "INV-0040", totalRupees: 450 });
    expect(stub.server.state.data.items.find((item) => item.id === "d0000000-0000-4000-8000-000000000002")?.quantity).toBe(121);

    await postTestSurface(stub, "/organization", { settings: { shop: { invoiceAdminPolicy: { allowEdit: true, editWindow: 30 } } } });
    expect((await send("PATCH", path, edit)).body.error?.message).toBe("This invoice is older than the edit window");
  });
});

describe("the exchange link", () => {
  it("links the return to the new bill, moves the replacement once, keeps the exchange document, and a failed link leaves the bill saved", async () => {
    const overlay = {
      documentKind: "EXCHANGE_INVOICE",
      replacementItems: [{ name: "Engine Oil 1L", qty: 1, priceRupees: 450, lineRole: "EXCHANGE_IN" }],
      originalBillNumber: "INV-0041",
      returnMeta: { returnValueRupees: 450, exchangeValueRupees: 2500, refundRupees: 0, additionalPaidRupees: 2050, netLabel: "Total" },
    };
    const before = stock() ?? 0;
    const sale = await send("POST", TAX, bill("x-1", { totalRupees: 2050, exchangeInvoiceOverlay: overlay }), { key: "x-1" });
    const link = {
      shopSaleId: FIXTURE_IDS.storedBill,
      type: "EXCHANGE",
      reason: "CUSTOMER_CHANGED_MIND",
      refundMethod: "CASH",
      lines: [{ lineKey: OIL, returnQty: 1 }],
      exchangeItems: [{ inventoryItemId: BRAKE_ID, name: "Brake Pad Set", qty: 2, priceRupees: 1250 }],
      linkedExchangeSaleId: sale.body.data?.id,
      staffId: null,
      staffName: null,
    };
    const linked = await send("POST", "/api/v1/shop/returns", link);
    expect(linked.body.data).toMatchObject({ type: "EXCHANGE", linkedExchangeSaleId: sale.body.data?.id });
    expect(stock()).toBe(before - 2);
    const record = await send("GET", `${TAX}/${String(sale.body.data?.id)}`, undefined);
    expect((record.body.data?.sale as Record<string, unknown> | undefined)?.exchangeInvoiceOverlay).toEqual(overlay);

    const failed = await send("POST", "/api/v1/shop/returns", { ...link, lines: [{ lineKey: OIL, returnQty: 5 }] });
    expect(failed.status).toBe(409);
    expect(salesWith("x-1")).toHaveLength(1);
  });
});
