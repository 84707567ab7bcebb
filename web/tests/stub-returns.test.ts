// The stub's returns create route: only members who may process returns, never
// beyond what remains of a line, at what the line was paid with its tax, stock
// back for returned goods and out for replacements, and an exchange linked to
// the bill that carried it.
import { describe, expect, it } from "vitest";

import { counterBillBody } from "./support/counter-bill";
import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, useStub } from "./support/stub-server";

const stub = useStub();

interface Reply {
  status: number;
  body: { data?: Record<string, unknown> & { lines?: Record<string, unknown>[] }; error?: { code: string; message: string } };
}

const BRAKE = "inv:d0000000-0000-4000-8000-000000000001:1250";
const OIL = "inv:d0000000-0000-4000-8000-000000000002:450";
const BRAKE_ID = "d0000000-0000-4000-8000-000000000001";
const OIL_ID = "d0000000-0000-4000-8000-000000000002";

function call(method: string, path: string, body?: unknown, email: string = FIXTURE_EMAILS.owner): Promise<Reply> {
  return callAs<Reply["body"]>(stub, { method, path, body, email, branchId: FIXTURE_IDS.mainBranch });
}

function stockOf(id: string): number {
  return stub.server.state.data.items.find((item) => item.id === id)?.quantity ?? Number.NaN;
}

async function remaining(): Promise<number[]> {
  const reply = await call("GET", `/api/v1/shop/returns/returnable/${FIXTURE_IDS.storedBill}`);
  return (reply.body.data?.lines ?? []).map((line) => Number(line.remainingQty));
}

describe("returns on the stub", () => {
  it("takes goods back up to what remains, with stock and values, and refuses more", async () => {
    const created = await call("POST", "/api/v1/shop/returns", {
      shopSaleId: FIXTURE_IDS.storedBill,
      type: "RETURN",
      refundMethod: "UPI",
      notes: "  box damaged ",
      lines: [
        { lineKey: BRAKE, returnQty: 1.5 },
        { lineKey: OIL, returnQty: 0 },
      ],
    });
    expect(created.status).toBe(201);
    expect(created.body.data).toMatchObject({
      type: "RETURN",
      reason: "CUSTOMER_CHANGED_MIND",
      refundMethod: "UPI",
      notes: "box damaged",
      returnValuePaise: "221250",
      refundAmountPaise: "221250",
      additionalPaidPaise: "0",
      shopSaleId: FIXTURE_IDS.storedBill,
    });
    expect(created.body.data?.lines?.map((line) => [line.productName, line.returnQty, line.isExchangeIn])).toEqual([["Brake Pad Set", 1.5, false]]);
    expect(stockOf(BRAKE_ID)).toBe(41.5);
    expect(await remaining()).toEqual([0.5, 2]);

    const beyond = await call("POST", "/api/v1/shop/returns", { shopSaleId: FIXTURE_IDS.storedBill, type: "RETURN", lines: [{ lineKey: BRAKE, returnQty: 1 }] });
    expect([beyond.status, beyond.body.error?.message]).toEqual([409, 'Only 0.5 of "Brake Pad Set" can still be returned']);
    expect(stockOf(BRAKE_ID)).toBe(41.5);
  });

  // A line refunds what was paid for it: its share after discounts, with its GST.
  it.each([
    { name: "a bill without a tax line per item, prices before 18 %", sale: FIXTURE_IDS.storedBill, units: [1475, 531] },
    { name: "a bill 10 % off before 18 %", sale: FIXTURE_IDS.returnedBill, units: [477.9] },
  ])("refunds $name with its tax", async ({ sale, units }) => {
    const reply = await call("GET", `/api/v1/shop/returns/returnable/${sale}`);
    expect((reply.body.data?.lines ?? []).map((line) => line.unitPriceRupees)).toEqual(units);
  });

  it("refunds a line of a priced bill at its taxable value and GST, and the receipt says so", async () => {
    const oil = { name: "Engine Oil 1L", qty: 2, priceRupees: 450, inventoryItemId: OIL_ID };
    // Two oils at 450 + 18 % (531 each), 20 off the second line before tax.
    const taxLines = [{ hsnSac: "2710", qty: 2, taxableRupees: 880, taxRatePercent: 18, gstRupees: 158.4, cgstRupees: 79.2, sgstRupees: 79.2, igstRupees: 0 }];
    const posted = await call("POST", "/api/v1/shop/tax-invoices", {
      ...counterBillBody("priced-oil", { taxRatePercent: 18, totalRupees: 1038.4, gstRupees: 158.4, items: [oil] }),
      pricingJson: { subtotalRupees: 900, taxableRupees: 880, gstRupees: 158.4, cgstRupees: 79.2, sgstRupees: 79.2, taxRatePercent: 18, taxLines, manualDiscountMode: "rupees" },
    });
    expect(posted.status).toBe(201);
    const saleId = String(posted.body.data?.id);
    const lines = (await call("GET", `/api/v1/shop/returns/returnable/${saleId}`)).body.data?.lines ?? [];
    expect(lines.map((line) => [line.unitPriceRupees, line.listUnitPriceRupees])).toEqual([[519.2, 450]]);
    const returned = await call("POST", "/api/v1/shop/returns", { shopSaleId: saleId, type: "RETURN", lines: [{ lineKey: String(lines[0]?.lineKey), returnQty: 1 }] });
    expect(returned.body.data).toMatchObject({ returnValuePaise: "51920", refundAmountPaise: "51920" });
  });

  it.each([
    { name: "no lines", body: { lines: [] }, message: "Select at least one item to return" },
    { name: "a line twice", body: { lines: [{ lineKey: OIL, returnQty: 1 }, { lineKey: OIL, returnQty: 1 }] }, message: "The same line was submitted twice" },
    { name: "a line not on the bill", body: { lines: [{ lineKey: "inv:x:1", returnQty: 1 }] }, message: "This item is not on the original invoice" },
    { name: "only zero quantities", body: { lines: [{ lineKey: OIL, returnQty: 0 }] }, message: "No valid return quantities" },
    { name: "an exchange without replacement", body: { type: "EXCHANGE", lines: [{ lineKey: OIL, returnQty: 1 }] }, message: "Pick at least one replacement product for an exchange" },
    {
      name: "a replacement not in stock",
      body: { type: "EXCHANGE", lines: [{ lineKey: OIL, returnQty: 1 }], exchangeItems: [{ inventoryItemId: "d0000000-0000-4000-8000-0000000000ff", name: "Ghost", qty: 1, priceRupees: 10 }] },
      message: "Replacement product was not found in stock",
    },
  ])("refuses $name and leaves everything as it was", async ({ body, message }) => {
    const reply = await call("POST", "/api/v1/shop/returns", { shopSaleId: FIXTURE_IDS.storedBill, type: "RETURN", ...body });
    expect(reply.body.error?.message).toBe(message);
    expect(await remaining()).toEqual([2, 2]);
    expect(stub.server.state.data.returnReceipts).toEqual([]);
  });

  // A replacement leaves the shelf once: on its own receipt when nothing else
  // sells it, as the linked bill's sold line when the exchange names that bill.
  it.each([
    { name: "on its own", link: {}, brakeAfter: 39 },
    { name: "linked to the bill that sold the replacement", link: { linkedExchangeSaleId: FIXTURE_IDS.returnedBill }, brakeAfter: 40 },
  ])("takes an exchange $name, goods back in and the replacement out once", async ({ link, brakeAfter }) => {
    const reply = await call("POST", "/api/v1/shop/returns", {
      shopSaleId: FIXTURE_IDS.storedBill,
      type: "EXCHANGE",
      reason: "WRONG_PRODUCT",
      refundMethod: "CASH",
      lines: [{ lineKey: OIL, returnQty: 2 }],
      exchangeItems: [{ inventoryItemId: BRAKE_ID, name: "Brake Pad Set", qty: 1, priceRupees: 1250 }],
      ...link,
      staffId: FIXTURE_IDS.cashierStaff,
      staffName: "Ravi Kumar",
    });
    expect(reply.status).toBe(201);
    expect(reply.body.data).toMatchObject({
      type: "EXCHANGE",
      returnNumber: "EX-0001",
      // On its own, the replacement is sold on a bill of its own that the exchange names.
      linkedExchangeSaleId: "linkedExchangeSaleId" in link ? link.linkedExchangeSaleId : expect.any(String),
      returnValuePaise: "106200",
      exchangeValuePaise: "125000",
      additionalPaidPaise: "18800",
      refundAmountPaise: "0",
      staffName: "Ravi Kumar",
    });
    expect(stockOf(OIL_ID)).toBe(122);
    expect(stockOf(BRAKE_ID)).toBe(brakeAfter);
  });

  it("refuses an exchange linked to a bill the branch does not have", async () => {
    const unknownLink = await call("POST", "/api/v1/shop/returns", {
      shopSaleId: FIXTURE_IDS.storedBill,
      type: "EXCHANGE",
      lines: [{ lineKey: BRAKE, returnQty: 1 }],
      exchangeItems: [{ name: "Loose item", qty: 1, priceRupees: 5 }],
      linkedExchangeSaleId: "e0000000-0000-4000-8000-0000000000ff",
    });
    expect([unknownLink.status, unknownLink.body.error?.message]).toEqual([404, "The exchange bill was not found"]);
  });

  it("lets a cashier return only when the staff profile allows it", async () => {
    const body = { shopSaleId: FIXTURE_IDS.storedBill, type: "RETURN", lines: [{ lineKey: OIL, returnQty: 1 }] };
    const refused = await call("POST", "/api/v1/shop/returns", body, FIXTURE_EMAILS.cashier);
    expect([refused.status, refused.body.error?.message]).toEqual([403, "Not allowed to process returns"]);
    const staff = stub.server.state.data.staff.find((member) => member.id === FIXTURE_IDS.cashierStaff);
    if (staff) staff.access = { ...staff.access, canProcessReturns: true };
    expect((await call("POST", "/api/v1/shop/returns", body, FIXTURE_EMAILS.cashier)).status).toBe(201);
  });
});
