// The stub's customer registry, programme sales and summaries as the customer
// pages, the dashboard and the reports hub call them: what only managers may
// do is refused to others, exports cannot carry formulas, a membership is
// never sold free by accident, and "today" is the organisation's day.
import { beforeEach, describe, expect, it } from "vitest";

import type { OrgRole } from "@/lib/access/org-permissions";
import { reportBounds } from "@/lib/reports/report-dates";

import { ALL_BRANCHES_ID } from "@/lib/contract/server-contract";

import { insightsBillsReadLast, insightsItemsReadLast } from "../../stub-server/src/routes/inventory-analytics";
import { markSaleChanged } from "../../stub-server/src/routes/sync";
import { counterBillBody } from "./support/counter-bill";
import { FIXTURE_EMAILS, FIXTURE_IDS, postTestSurface, useStub } from "./support/stub-server";

const stub = useStub();
const SHARMA = "c0000000-0000-4000-8000-000000000001";
const GUPTA = "c0000000-0000-4000-8000-000000000002";
const KIRAN = FIXTURE_IDS.memberCustomer;
/** A customer with no bills, no balances and no membership: the one that may be deleted. */
const WALK_IN = "c0000000-0000-4000-8000-0000000000aa";
const OIL = "d0000000-0000-4000-8000-000000000002";

function addWalkIn(): void {
  stub.server.state.data.customers.push({ id: WALK_IN, organizationId: FIXTURE_IDS.testTraders, name: "Walk-in Once", phone: null, gstin: null, createdAt: "2025-01-12T05:00:00.000Z" });
}

interface Reply {
  status: number;
  data: unknown;
  error?: { code: string; message: string };
  text: string;
  headers: Headers;
}

async function call(
  method: string,
  path: string,
  options: { as?: keyof typeof FIXTURE_EMAILS; body?: unknown; key?: string; headers?: Record<string, string> } = {},
): Promise<Reply> {
  const { accessToken } = await stub.tokens(FIXTURE_EMAILS[options.as ?? "owner"]);
  const headers: Record<string, string> = {
    Authorization: `Bearer ${accessToken}`,
    "X-Organization-Id": FIXTURE_IDS.testTraders,
    "X-Branch-Id": FIXTURE_IDS.mainBranch,
    ...options.headers,
  };
  if (options.body !== undefined) headers["Content-Type"] = "application/json";
  if (options.key) headers["Idempotency-Key"] = options.key;
  const response = await fetch(`${stub.origin}${path}`, {
    method,
    headers,
    body: options.body === undefined ? undefined : JSON.stringify(options.body),
  });
  const text = await response.text();
  let envelope: { data?: unknown; error?: Reply["error"] } = {};
  try {
    envelope = JSON.parse(text) as typeof envelope;
  } catch {
    envelope = {};
  }
  return { status: response.status, data: envelope.data, error: envelope.error, text, headers: response.headers };
}

function setRole(email: "cashier" | "partner", role: OrgRole): void {
  const userId = email === "cashier" ? FIXTURE_IDS.cashier : FIXTURE_IDS.partner;
  const membership = stub.server.state.data.memberships.find((candidate) => candidate.userId === userId);
  if (!membership) throw new Error("fixture membership missing");
  membership.role = role;
}

beforeEach(async () => {
  await postTestSurface(stub, "/organization", {
    businessType: "SHOPKEEPER",
    enabledModules: { shop_sales: true, shop_membership: true, shop_loyalty: true, shop_wallet: true, shop_gift_cards: true },
  });
});

describe("manager-only routes", () => {
  const writes: Array<[string, string, string, unknown]> = [
    ["customer edit", "PATCH", `/api/v1/shop/customers/${GUPTA}`, { name: "Gupta Auto", phone: null, gstin: null }],
    ["customer delete", "DELETE", `/api/v1/shop/customers/${WALK_IN}`, undefined],
    ["customer export", "GET", "/api/v1/shop/customers/export", undefined],
    ["membership sale", "POST", "/api/v1/shop/engagement/membership/sell", { customerId: GUPTA, type: "YEARLY", action: "enroll", paymentMethod: "CASH" }],
    ["wallet top-up", "POST", "/api/v1/shop/engagement/wallet/top-up", { customerId: KIRAN, amountRupees: 100, paymentMethod: "CASH" }],
    ["setup complete", "PATCH", "/api/v1/organizations", { onboardingComplete: true }],
    ["channel settings", "PUT", "/api/v1/shop/channels", { swiggyCommissionPercent: 20, zomatoCommissionPercent: 20, packagingChargePaise: 0 }],
    ["payouts", "GET", "/api/v1/shop/payouts", undefined],
  ];
  // What each role gets, in the order of the routes above.
  const expected: Record<"owner" | "partner" | "cashier", number[]> = {
    owner: [200, 200, 200, 201, 201, 200, 200, 200],
    partner: [403, 403, 403, 201, 201, 403, 200, 200],
    cashier: [403, 403, 403, 201, 403, 403, 403, 403],
  };

  it.each(["owner", "partner", "cashier"] as const)("answer the %s as its rights say", async (as) => {
    const statuses: number[] = [];
    for (const [, method, path, body] of writes) {
      await stub.reset();
      await postTestSurface(stub, "/organization", { businessType: "SHOPKEEPER", enabledModules: { shop_sales: true, shop_wallet: true, shop_membership: true } });
      addWalkIn();
      statuses.push((await call(method, path, { as, body })).status);
    }
    expect(statuses).toEqual(expected[as]);
  });

  it("refuses a cashier the membership sale once its role lacks the create right", async () => {
    setRole("cashier", "VIEWER");
    const answer = await call("POST", "/api/v1/shop/engagement/membership/sell", {
      as: "cashier",
      body: { customerId: GUPTA, type: "YEARLY", action: "enroll" },
    });
    expect([answer.status, answer.error?.message]).toEqual([403, "Insufficient permissions"]);
  });
});

describe("the customer registry", () => {
  it("lists with rows, filters and sorting", async () => {
    const all = (await call("GET", "/api/v1/shop/customers?all=1&limit=25&sort=name&sortDir=asc&spend=all")).data as { items: Array<Record<string, unknown>> };
    expect(all.items.map((row) => row.name)).toEqual(["Gupta Auto Parts", "Kiran Rao", "Sharma Motors"]);
    expect(all.items[2]).toMatchObject({ _count: { sales: 1 }, totalSpendPaise: "449300", lastSaleAt: "2025-01-10T06:15:00.000Z", activeMembership: null });
    expect(all.items[1]).toMatchObject({ activeMembership: { type: "YEARLY", membershipNumber: "1001" } });
    const names = async (query: string) =>
      ((await call("GET", `/api/v1/shop/customers?${query}`)).data as { items: Array<{ name: string }> }).items.map((row) => row.name).sort();
    expect(await names("all=1&state=27")).toEqual(["Sharma Motors"]);
    expect(await names("all=1&state=none")).toEqual(["Gupta Auto Parts"]);
    expect(await names("all=1&spend=with_bills")).toEqual(["Gupta Auto Parts", "Sharma Motors"]);
    expect(await names("all=1&membership=members")).toEqual(["Kiran Rao"]);
    expect(await names("all=1&membership=none")).toEqual(["Gupta Auto Parts", "Sharma Motors"]);
    expect(await names("q=1001")).toEqual(["Kiran Rao"]);
  });

  it("counts a tax invoice for the customer of its GSTIN, whether posted or pushed by a device, and makes none of a GSTIN alone", async () => {
    const row = async () =>
      ((await call("GET", "/api/v1/shop/customers?all=1&limit=25")).data as { items: Array<{ id: string; _count: { sales: number }; totalSpendPaise: string }> }).items;
    const sharma = async () => (await row()).find((entry) => entry.id === SHARMA);
    expect(await sharma()).toMatchObject({ _count: { sales: 1 }, totalSpendPaise: "449300" });
    const bill = counterBillBody("gstin-posted", { customerName: "Sharma Motors", customerGstin: "27aapfu0939f1zv" });
    expect((await call("POST", "/api/v1/shop/tax-invoices", { body: bill })).status).toBe(201);
    const pushed = await call("POST", "/api/v1/sync/push", {
      body: { items: [{ id: "gstin-pushed", kind: "sale.create", payload: { ...counterBillBody("gstin-pushed"), customerGstin: "27AAPFU0939F1ZV" } }] },
    });
    expect(pushed.status).toBe(200);
    expect(await sharma()).toMatchObject({ _count: { sales: 3 }, totalSpendPaise: String(449_300 + 2 * 250_000) });

    const before = (await row()).length;
    expect((await call("POST", "/api/v1/shop/tax-invoices", { body: counterBillBody("gstin-unknown", { customerName: "Kohli Tractors", customerGstin: "27AAACK1234A1Z5" }) })).status).toBe(201);
    expect((await row()).length).toBe(before);
  });

  it("exports a CSV in which no text cell starts a formula", async () => {
    stub.server.state.data.customers.push(
      { id: "c0000000-0000-4000-8000-0000000000f1", organizationId: FIXTURE_IDS.testTraders, name: "=HYPERLINK(\"http://x\")", phone: "+919812345678", gstin: null, createdAt: "2025-01-01T00:00:00.000Z" },
      { id: "c0000000-0000-4000-8000-0000000000f2", organizationId: FIXTURE_IDS.testTraders, name: "@SUM(A1)", phone: null, gstin: null, createdAt: "2025-01-01T00:00:00.000Z" },
    );
    const answer = await call("GET", "/api/v1/shop/customers/export");
    expect(answer.status).toBe(200);
    expect(answer.headers.get("content-type")).toContain("text/csv");
    const lines = answer.text.trim().split("\r\n");
    expect(lines[0]).toBe("Name,Phone,GSTIN,Invoices,Amount spent (Rs),Last bill,Membership");
    expect(lines).toContain(`"'=HYPERLINK(""http://x"")",'+919812345678,,0,0.00,,`);
    expect(lines).toContain("'@SUM(A1),,,0,0.00,,");
    expect(lines).toContain("Sharma Motors,9876543210,27AAPFU0939F1ZV,1,4493.00,2025-01-10,");
  });

  it("edits, refuses to delete a customer with bills or balances, and deletes one without", async () => {
    const edited = await call("PATCH", `/api/v1/shop/customers/${GUPTA}`, { body: { name: "  Gupta Auto  ", phone: "9000000001", gstin: "29abcde1234f1z5" } });
    expect(edited.data).toMatchObject({ name: "Gupta Auto", phone: "9000000001", gstin: "29ABCDE1234F1Z5" });
    expect((await call("PATCH", `/api/v1/shop/customers/${GUPTA}`, { body: { name: "" } })).status).toBe(400);
    for (const id of [SHARMA, KIRAN, GUPTA]) {
      const refused = await call("DELETE", `/api/v1/shop/customers/${id}`);
      expect([refused.status, refused.error?.message]).toEqual([409, "This customer has invoices, udhaar, membership, wallet, or loyalty balance and cannot be removed."]);
    }
    addWalkIn();
    expect((await call("DELETE", `/api/v1/shop/customers/${WALK_IN}`)).status).toBe(200);
    expect((await call("GET", `/api/v1/shop/customers/${WALK_IN}`)).status).toBe(404);
  });
});

describe("programme sales", () => {
  it("bills a blank fee at the programme's fee, a typed 0 free, and one bill for a repeated key", async () => {
    const sell = (body: Record<string, unknown>, key?: string) =>
      call("POST", "/api/v1/shop/engagement/membership/sell", { body: { customerId: GUPTA, type: "LIFETIME", action: "enroll", paymentMethod: "CASH", ...body }, key });
    const first = await sell({}, "sale-key-1");
    const again = await sell({}, "sale-key-1");
    expect(first.status).toBe(201);
    expect(again.data).toEqual(first.data);
    const saleId = (first.data as { sale: { id: string; totalRupees: number } }).sale;
    expect(saleId.totalRupees).toBe(1999);
    // One bill for the membership beside Gupta's own tax bill.
    expect(stub.server.state.data.sales.filter((sale) => sale.customerId === GUPTA)).toHaveLength(2);

    const free = await call("POST", "/api/v1/shop/engagement/membership/sell", {
      body: { customerId: SHARMA, type: "YEARLY", action: "enroll", feeRupees: 0, paymentMethod: "CASH" },
    });
    expect((free.data as { sale: { totalRupees: number } }).sale.totalRupees).toBe(0);
  });

  it("renews a year at the renewal fee and refuses to enrol a member again", async () => {
    const engagement = (await call("GET", `/api/v1/shop/customers/${KIRAN}/engagement`)).data as { membership: { membershipId: string } };
    const renewed = await call("POST", "/api/v1/shop/engagement/membership/sell", {
      body: { customerId: KIRAN, type: "YEARLY", action: "renew", membershipId: engagement.membership.membershipId, extendDays: 365, paymentMethod: "CASH" },
    });
    expect((renewed.data as { sale: { totalRupees: number } }).sale.totalRupees).toBe(499);
    const again = await call("POST", "/api/v1/shop/engagement/membership/sell", { body: { customerId: KIRAN, type: "YEARLY", action: "enroll" } });
    expect([again.status, again.error?.message]).toEqual([409, "Customer already has an active membership. Renew or upgrade instead."]);
  });

  it("tops up the wallet and answers the ledger newest first", async () => {
    const topped = await call("POST", "/api/v1/shop/engagement/wallet/top-up", { body: { customerId: KIRAN, amountRupees: 250.5, paymentMethod: "CASH" } });
    expect(topped.data).toMatchObject({ balancePaise: "75050" });
    expect((await call("POST", "/api/v1/shop/engagement/wallet/top-up", { body: { customerId: KIRAN, amountRupees: 0 } })).status).toBe(400);
    const ledger = (await call("GET", `/api/v1/shop/engagement/loyalty/customers/${KIRAN}/ledger?limit=10`)).data as Array<{ type: string }>;
    expect(ledger.map((entry) => entry.type)).toEqual(["REDEEM", "EARN"]);
  });
});

describe("summaries", () => {
  it("counts today's bills on the organisation's calendar, and a from/to range without period", async () => {
    // 00:30 on 10 January in India is still 9 January in UTC; the stored bill was made at 11:45 that day.
    await postTestSurface(stub, "/clock", { now: "2025-01-09T19:00:00.000Z" });
    const today = (await call("GET", "/api/v1/shop/dashboard?period=today&invoiceKind=TAX")).data;
    expect(today).toMatchObject({ period: "today", invoiceCount: 1, salesPaise: "449300", paymentSplit: { UPI: 1 } });
    const range = (await call("GET", "/api/v1/shop/dashboard?from=2025-01-09&to=2025-01-10&invoiceKind=ALL")).data;
    expect(range).toMatchObject({ period: "range", invoiceCount: 2, topCustomer: { name: "Sharma Motors", orderCount: 1 } });
  });

  it("counts in each period and invoice type exactly the bills of that period its lists show", async () => {
    type Row = { totalPaise: string; createdAt: string };
    const listed = async (kind: "tax" | "retail") => ((await call("GET", `/api/v1/shop/${kind}-invoices?limit=100`)).data as { items: Row[] }).items;
    const [tax, retail] = [await listed("tax"), await listed("retail")];
    expect(retail.length, "the fixture holds a retail bill of today").toBeGreaterThan(0);
    const lists: Record<"TAX" | "RETAIL" | "ALL", Row[]> = { TAX: tax, RETAIL: retail, ALL: [...tax, ...retail] };
    for (const period of ["today", "week", "month"] as const) {
      const bounds = reportBounds({ period }, new Date(), "Asia/Kolkata");
      for (const kind of ["TAX", "RETAIL", "ALL"] as const) {
        const rows = lists[kind].filter((row) => Date.parse(row.createdAt) >= bounds.start && Date.parse(row.createdAt) <= bounds.end);
        const summary = (await call("GET", `/api/v1/shop/dashboard?period=${period}&invoiceKind=${kind}`)).data;
        expect(summary, `${period}, ${kind}`).toMatchObject({
          invoiceCount: rows.length,
          salesPaise: String(rows.reduce((sum, row) => sum + Number(row.totalPaise), 0)),
        });
      }
    }
  });

  it("answers the set-up checklist and marks it done", async () => {
    const status = (await call("GET", "/api/v1/organizations/setup-status")).data as { requiredComplete: boolean; onboardingCompleteAt: string | null };
    expect(status).toMatchObject({ requiredComplete: true, onboardingCompleteAt: null });
    await call("PATCH", "/api/v1/organizations", { body: { onboardingComplete: true } });
    expect(((await call("GET", "/api/v1/organizations/setup-status")).data as { onboardingCompleteAt: string | null }).onboardingCompleteAt).not.toBeNull();
  });

  it("answers party orders and stock insights of the branch", async () => {
    const orders = (await call("GET", "/api/v1/wholesale/orders")).data as { orders: Array<{ orderNumber: string }> };
    expect(orders.orders.map((order) => order.orderNumber)).toEqual(["PO-101", "PO-100", "PO-099"]);
    await postTestSurface(stub, "/clock", { now: "2025-01-20T06:00:00.000Z" });
    const insights = (await call("GET", "/api/v1/shop/inventory/analytics?days=30")).data as { snapshot: { skuCount: number }; topSellers: Array<{ label: string; qtySold: number }> };
    expect(insights.snapshot.skuCount).toBe(2);
    expect(insights.topSellers.map((seller) => [seller.label, seller.qtySold])).toEqual([
      ["Engine Oil 1L", 5],
      ["Brake Pad Set", 2],
    ]);
    // Insights kept between requests follow a bill posted since and the clock moving on.
    expect((await call("POST", "/api/v1/shop/tax-invoices", { body: counterBillBody("insights-bill") })).status).toBe(201);
    const sellers = async () =>
      ((await call("GET", "/api/v1/shop/inventory/analytics?days=30")).data as { topSellers: Array<{ label: string; qtySold: number }> }).topSellers.map(
        (seller) => [seller.label, seller.qtySold],
      );
    expect(await sellers()).toEqual([
      ["Engine Oil 1L", 5],
      ["Brake Pad Set", 4],
    ]);
    await postTestSurface(stub, "/clock", { now: "2025-04-20T06:00:00.000Z" });
    expect(await sellers()).toEqual([]);
  });

  it("counts stock insights by the bills that came, changed or left the window, never the year's bills", async () => {
    const clock = Date.parse("2025-01-20T06:00:00.000Z");
    await postTestSurface(stub, "/clock", { now: new Date(clock).toISOString() });
    const state = stub.server.state;
    const looked = () => insightsBillsReadLast(state, FIXTURE_IDS.testTraders);
    const sellers = async (days: number) =>
      ((await call("GET", `/api/v1/shop/inventory/analytics?days=${days}`)).data as { topSellers: Array<{ label: string; qtySold: number }> }).topSellers.map(
        (seller) => [seller.label, seller.qtySold],
      );
    // A year of older bills beside the fixture's: a month's insights read none of them.
    const model = state.data.sales.find((sale) => sale.organizationId === FIXTURE_IDS.testTraders) as (typeof state.data.sales)[number];
    for (let day = 40; day < 400; day += 1) state.data.sales.push({ ...model, id: `old-${day}`, createdAt: new Date(clock - day * 86_400_000).toISOString() });
    state.noteWrite();
    const month = await sellers(30);
    const inMonth = looked() ?? 0;
    expect(inMonth).toBeLessThan(10);
    // A new bill: the answer after it looks at that bill alone.
    expect((await call("POST", "/api/v1/shop/tax-invoices", { body: counterBillBody("window-bill") })).status).toBe(201);
    const withBill = await sellers(30);
    expect(looked()).toBe(1);
    expect(withBill).not.toEqual(month);
    // An edit moves the bill's date a year back: it leaves the window, and only it is looked at.
    const moved = state.data.sales.at(-1);
    if (!moved) throw new Error("the posted bill is not stored");
    moved.createdAt = new Date(clock - 365 * 86_400_000).toISOString();
    markSaleChanged(state, FIXTURE_IDS.testTraders, moved.id);
    state.noteWrite();
    expect(await sellers(30)).toEqual(month);
    expect(looked()).toBe(1);
    // Ninety days take in the old bills of the last quarter, the same as counted afresh; the clock moving a
    // month on lets the month's bills go.
    expect(await sellers(90)).toEqual(await sellersAfresh(90));
    await postTestSurface(stub, "/clock", { now: new Date(clock + 30 * 86_400_000).toISOString() });
    expect(await sellers(90)).toEqual(await sellersAfresh(90));
  });

  it("answers the whole stock insights of every window and scope as a read of every item and bill, after each kind of write", async () => {
    await postTestSurface(stub, "/scale", { size: "S" });
    const state = stub.server.state;
    const insights = async (days: 7 | 30 | 90, branchId: string) => (await call("GET", `/api/v1/shop/inventory/analytics?days=${days}`, { headers: { "X-Branch-Id": branchId } })).data;
    const expectAsAfresh = async (write: string) => {
      for (const branchId of [FIXTURE_IDS.mainBranch, ALL_BRANCHES_ID]) {
        for (const days of [7, 30, 90] as const) expect(await insights(days, branchId), `${write}: ${days} days, ${branchId}`).toEqual(await insightsAfresh(days, branchId));
      }
    };
    const item = (index: number) => {
      const found = state.data.items.filter((candidate) => candidate.productId?.startsWith("5ca1e0a1"))[index];
      if (!found) throw new Error("the seeded shop has too few items");
      return found;
    };
    await expectAsAfresh("the seeded shop");
    const slowest = async () => ((await insights(30, FIXTURE_IDS.mainBranch)) as { bottomSellers: Array<{ itemId: string }> }).bottomSellers;

    // A bill of one item, pushed as a device does: the answer after it looks at that item alone.
    const sold = item(3);
    const push = await call("POST", "/api/v1/sync/push", {
      body: { items: [{ id: "kept-push", kind: "sale.create", payload: { clientId: "kept-push", invoiceKind: "RETAIL", items: [{ inventoryItemId: sold.id, name: sold.name, qty: 40, priceRupees: 12.35 }] } }] },
    });
    expect(push.status).toBe(200);
    expect((await insights(30, FIXTURE_IDS.mainBranch) as { topSellers: Array<{ itemId: string }> }).topSellers[0]?.itemId).toBe(sold.id);
    expect(insightsItemsReadLast(state, FIXTURE_IDS.testTraders, FIXTURE_IDS.mainBranch, 30)).toBe(1);
    await expectAsAfresh("a pushed bill");

    const writes: Array<[string, () => Promise<unknown>]> = [
      ["a counter bill", () => call("POST", "/api/v1/shop/tax-invoices", { body: counterBillBody("kept-counter") })],
      ["a return", () => call("POST", "/api/v1/shop/returns", { body: { shopSaleId: FIXTURE_IDS.storedBill, type: "RETURN", lines: [{ lineKey: `inv:${OIL}:450`, returnQty: 1 }] } })],
      ["the slowest seller's stock gone", async () => call("PATCH", "/api/v1/shop/inventory", { body: { itemId: (await slowest())[0]?.itemId, quantity: 0 } })],
      ["stock made unlimited, a reorder level and a price", async () => {
        await call("PATCH", "/api/v1/shop/inventory", { body: { itemId: item(7).id, quantity: 9999 } });
        await call("PATCH", "/api/v1/shop/inventory", { body: { itemId: item(8).id, quantity: 2, reorderLevel: 5 } });
        return call("PATCH", "/api/v1/shop/inventory", { body: { itemId: item(9).id, sellRupees: 1234.5 } });
      }],
      ["a product renamed", () => call("PATCH", `/api/v1/shop/products/${sold.productId}`, { body: { name: "Aardvark Renamed" } })],
      ["a product added", () => call("POST", "/api/v1/shop/products", { body: { name: "Quartzline Tyre Valve", unit: "pcs", variants: [{ sellRupees: 40, quantity: 300 }] } })],
      ["a bill deleted", async () => {
        await call("PATCH", "/api/v1/shop/tax-invoices/settings", { body: { invoiceAdminPolicy: { allowEdit: true, editWindow: "all" } } });
        return call("POST", "/api/v1/shop/tax-invoices/bulk-delete", { body: { ids: [FIXTURE_IDS.storedBill] } });
      }],
      ["an item deleted", () => call("DELETE", "/api/v1/shop/inventory", { body: { itemId: item(11).id } })],
      ["an item seeded in another's place", () => postTestSurface(stub, "/seed", { items: [{ ...item(12), name: "Aaron Seeded", quantity: 5000 }] })],
      ["a day passing", () => postTestSurface(stub, "/clock", { now: new Date(state.now() + 86_400_000).toISOString() })],
      ["a month passing", () => postTestSurface(stub, "/clock", { now: new Date(state.now() + 30 * 86_400_000).toISOString() })],
    ];
    for (const [write, run] of writes) {
      const reply = (await run()) as { status?: number } | undefined;
      if (reply?.status !== undefined) expect(reply.status, write).toBeLessThan(300);
      await expectAsAfresh(write);
    }
  });
});

/** The whole stock insights of a scope worked out from every item and every bill at once, as the route once did on each request. */
async function insightsAfresh(days: 7 | 30 | 90, branchId: string) {
  const { analyticsLabelOf, computeInventoryAnalytics } = await import("@/lib/inventory/inventory-analytics");
  const state = stub.server.state;
  const inScope = (record: { organizationId: string; branchId: string }) =>
    record.organizationId === FIXTURE_IDS.testTraders && (branchId === ALL_BRANCHES_ID || record.branchId === branchId);
  const lines = state.data.sales
    .filter((sale) => inScope(sale) && sale.status === "COMPLETED")
    .flatMap((sale) =>
      sale.items.flatMap((line) =>
        line.inventoryItemId ? [{ inventoryItemId: line.inventoryItemId, qty: line.qty, amountRupees: line.qty * line.priceRupees, soldAt: Date.parse(sale.createdAt) }] : [],
      ),
    );
  const stock = state.data.items
    .filter(inScope)
    .map((item) => ({ id: item.id, label: analyticsLabelOf(item), quantity: item.quantity, sellPaise: item.sellPaise, barcode: item.barcode, reorderLevel: item.reorderLevel ?? 0 }));
  return computeInventoryAnalytics(stock, lines, days, state.now());
}

/** The insights' top sellers counted from every bill of the window at once. */
async function sellersAfresh(days: 7 | 30 | 90): Promise<Array<[string, number]>> {
  return (await insightsAfresh(days, FIXTURE_IDS.mainBranch)).topSellers.map((seller) => [seller.label, seller.qtySold]);
}
