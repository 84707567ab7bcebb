// The stub's held bills and stored-bill routes: everything scoped to the
// organisation and the branch in the headers, holds expiring by the checkout
// setting, and a stored bill returnable only as far as it has not been returned.
import { describe, expect, it } from "vitest";

import { EXPIRED_HOLD_KEPT_MS } from "../../stub-server/src/routes/bill-holds-sales";
import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, postTestSurface, useStub } from "./support/stub-server";

const stub = useStub();

interface Reply {
  status: number;
  body: { data?: Record<string, unknown> & { items?: Record<string, unknown>[]; lines?: Record<string, unknown>[] }; error?: { code: string; message: string } };
}

function call(method: string, path: string, body?: unknown, branchId: string | undefined = FIXTURE_IDS.mainBranch): Promise<Reply> {
  return callAs<Reply["body"]>(stub, { method, path, body, email: FIXTURE_EMAILS.owner, branchId });
}

const cart = [{ id: "l1", name: "Brake Pad Set", qty: 2, priceRupees: 1250, inventoryItemId: "i1", exchangeSource: { billNumber: "INV-0041" } }];
const pricing = { discountMode: "percent", discountRupees: 0, discountPercent: 10, taxRatePercent: 18, taxIncluded: false, selectedOfferId: null, offerSelectionSettled: true };

async function hold(branchId: string = FIXTURE_IDS.mainBranch) {
  return call("POST", "/api/v1/shop/held-bills", { customerName: "Ravi", customerPhone: "9876543210", customerId: null, cartJson: cart, pricingJson: pricing }, branchId);
}

describe("held bills on the stub", () => {
  it("numbers holds per branch, expires them by the checkout setting and keeps them exactly", async () => {
    await postTestSurface(stub, "/organization", { settings: { shop: { checkout: { holdBillMaxMinutes: 45 } } } });
    const first = await hold();
    expect(first.status).toBe(201);
    const held = first.body.data?.heldBill as Record<string, unknown>;
    expect(held).toMatchObject({ holdNumber: 1, customerName: "Ravi", cartJson: cart, pricingJson: pricing });
    expect(Date.parse(String(held.expiresAt)) - Date.parse(String(held.createdAt))).toBe(45 * 60_000);
    expect((await hold()).body.data?.heldBill).toMatchObject({ holdNumber: 2 });
    expect((await hold(FIXTURE_IDS.godownBranch)).body.data?.heldBill).toMatchObject({ holdNumber: 1 });

    const mainList = await call("GET", "/api/v1/shop/held-bills");
    expect(mainList.body.data?.items?.map((entry) => entry.holdNumber)).toEqual([2, 1]);
    // Another branch cannot resume this one, and "All branches" cannot hold at all.
    expect((await call("PATCH", "/api/v1/shop/held-bills", { action: "resume", heldBillId: held.id }, FIXTURE_IDS.godownBranch)).status).toBe(404);
    expect((await hold("all")).status).toBe(400);

    expect((await call("PATCH", "/api/v1/shop/held-bills", { action: "resume", heldBillId: held.id })).body.data?.heldBill).toMatchObject({ cartJson: cart });
    expect((await call("PATCH", "/api/v1/shop/held-bills", { action: "cancel", heldBillId: held.id })).status).toBe(409);
    expect((await call("GET", "/api/v1/shop/held-bills")).body.data?.items?.map((entry) => entry.holdNumber)).toEqual([2]);

    // Past its expiry a hold stays listed for a day, then it is gone.
    await stub.advanceClock(45 * 60_000 + EXPIRED_HOLD_KEPT_MS - 1000);
    expect((await call("GET", "/api/v1/shop/held-bills")).body.data?.items).toHaveLength(1);
    await stub.advanceClock(2000);
    expect((await call("GET", "/api/v1/shop/held-bills")).body.data?.items).toHaveLength(0);
  });

  it("refuses an empty hold", async () => {
    const reply = await call("POST", "/api/v1/shop/held-bills", { cartJson: [], pricingJson: pricing });
    expect([reply.status, reply.body.error?.message]).toEqual([400, "Nothing on the bill to hold"]);
  });
});

describe("stored bills on the stub", () => {
  it.each([
    { bill: "inv-0041", found: true },
    { bill: "100000000041", found: true },
    { bill: "010000000041", status: 404, error: "No invoice found for this bill barcode" },
    { bill: "550000000041", status: 400, error: "Invalid bill barcode" },
    { bill: "INV-0099", status: 404, error: "No invoice found for this bill number" },
  ])("looks up $bill", async ({ bill, found, status, error }) => {
    const reply = await call("GET", `/api/v1/shop/sales/lookup?bill=${encodeURIComponent(bill)}`);
    if (found) expect(reply.body.data).toMatchObject({ id: FIXTURE_IDS.storedBill, billNumber: "INV-0041" });
    else expect([reply.status, reply.body.error?.message]).toEqual([status, error]);
  });

  it("finds a bill in the history search by its receipt barcode", async () => {
    const found = async (q: string) =>
      ((await call("GET", `/api/v1/shop/tax-invoices?q=${q}&limit=25`)).body.data?.items ?? []).map((row) => row.billNumber);
    expect(await found("100000000041")).toEqual(["INV-0041"]);
    expect(await found("100000000099")).toEqual([]);
  });

  it("answers what each line still has returnable, and only at the bill's branch", async () => {
    const reply = await call("GET", `/api/v1/shop/returns/returnable/${FIXTURE_IDS.storedBill}`);
    expect(reply.body.data?.lines?.map((line) => [line.productName, line.originalQty, line.returnedQty, line.remainingQty])).toEqual([
      ["Brake Pad Set", 2, 0, 2],
      ["Engine Oil 1L", 3, 1, 2],
    ]);
    expect((await call("GET", `/api/v1/shop/returns/returnable/${FIXTURE_IDS.storedBill}`, undefined, FIXTURE_IDS.godownBranch)).status).toBe(404);
    expect((await call("GET", `/api/v1/shop/sales/lookup?bill=INV-0041`, undefined, FIXTURE_IDS.godownBranch)).status).toBe(404);
  });

  it("gives a stored bill by id as a sale and as an invoice of its kind", async () => {
    expect((await call("GET", `/api/v1/shop/sales/${FIXTURE_IDS.storedBill}`)).body.data?.sale).toMatchObject({ billNumber: "INV-0041", discountRupees: 50 });
    expect((await call("GET", `/api/v1/shop/tax-invoices/${FIXTURE_IDS.storedBill}`)).status).toBe(200);
    expect((await call("GET", `/api/v1/shop/retail-invoices/${FIXTURE_IDS.storedBill}`)).status).toBe(404);
  });
});
