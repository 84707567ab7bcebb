// The stub's invoice history as the server would answer it: a cashier sees
// only the bills they ran and may not delete; permanent deletes keep to the
// owner's edit window, restore stock and report partial failures; chat sends
// keep a cooldown; the sales staff is corrected only within a day.
import { describe, expect, it } from "vitest";

import type { StubSale } from "../../stub-server/src/fixture";
import { historyBillsReadLast } from "../../stub-server/src/routes/invoice-history";
import { billNumbersOf, matchesReceiptBarcode } from "../../stub-server/src/routes/sales-store";
import { provisionWhatsApp } from "../../stub-server/src/routes/shop-settings";
import { markSaleChanged } from "../../stub-server/src/routes/sync";
import { startOfDayInZone } from "../../stub-server/src/day-clock";

import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, postTestSurface, useStub } from "./support/stub-server";

const stub = useStub();

interface Reply<Data = Record<string, unknown>> {
  status: number;
  body: { data?: Data; error?: { code: string; message: string } };
}

type Row = { id: string; billNumber: string; invoiceKind: string; branchName: string; whatsappStatus: string | null };
type Page = { items: Row[]; hasMore: boolean; nextCursor: string | null };

function call<Data = Record<string, unknown>>(method: string, path: string, body?: unknown, email: string = FIXTURE_EMAILS.owner): Promise<Reply<Data>> {
  return callAs<Reply<Data>["body"]>(stub, { method, path, body, email, branchId: FIXTURE_IDS.mainBranch }) as Promise<Reply<Data>>;
}

async function allowEdits(editWindow: 30 | 45 | "all"): Promise<void> {
  const saved = await call("PATCH", "/api/v1/shop/tax-invoices/settings", { invoiceAdminPolicy: { allowEdit: true, editWindow } });
  expect(saved.status).toBe(200);
}

const stockOf = (id: string) => stub.server.state.data.items.find((item) => item.id === id)?.quantity;
const OIL_ID = "d0000000-0000-4000-8000-000000000002";

describe("the stub's invoice lists", () => {
  it("pages newest first, searches, filters by customer, and keeps each kind apart", async () => {
    const first = await call<Page>("GET", "/api/v1/shop/tax-invoices?limit=2");
    expect(first.body.data?.items.map((row) => row.billNumber)).toEqual(["INV-0043", "INV-0042"]);
    expect(first.body.data).toMatchObject({ hasMore: true, nextCursor: FIXTURE_IDS.recentTaxBill });
    const second = await call<Page>("GET", `/api/v1/shop/tax-invoices?limit=2&cursor=${FIXTURE_IDS.recentTaxBill}`);
    expect(second.body.data?.items.map((row) => row.billNumber)).toEqual(["INV-0041", "INV-0040"]);
    expect(second.body.data?.hasMore).toBe(false);
    const search = await call<Page>("GET", `/api/v1/shop/tax-invoices?q=${encodeURIComponent("gupta")}`);
    expect(search.body.data?.items.map((row) => row.billNumber)).toEqual(["INV-0042"]);
    const byCustomer = await call<Page>("GET", "/api/v1/shop/tax-invoices?customerId=c0000000-0000-4000-8000-000000000001");
    expect(byCustomer.body.data?.items.map((row) => row.billNumber)).toEqual(["INV-0041"]);
    const retail = await call<Page>("GET", "/api/v1/shop/retail-invoices");
    expect(retail.body.data?.items.map((row) => [row.billNumber, row.invoiceKind, row.branchName])).toEqual([
      ["R-0007", "RETAIL", "Main Shop"],
      ["R-0001", "RETAIL", "Main Shop"],
    ]);
  });

  it("gives a cashier only the bills they ran, and refuses them a delete", async () => {
    const mine = await call<Page>("GET", "/api/v1/shop/tax-invoices", undefined, FIXTURE_EMAILS.cashier);
    expect(mine.body.data?.items.map((row) => row.billNumber)).toEqual(["INV-0043"]);
    const other = await call("GET", `/api/v1/shop/tax-invoices/${FIXTURE_IDS.recentTaxBill}`, undefined, FIXTURE_EMAILS.cashier);
    expect(other.status).toBe(404);
    const refused = await call("POST", "/api/v1/shop/tax-invoices/bulk-delete", { ids: [FIXTURE_IDS.cashierTaxBill] }, FIXTURE_EMAILS.cashier);
    expect(refused.status).toBe(403);
    const summary = await call("GET", "/api/v1/shop/dashboard/cashier-summary?period=today", undefined, FIXTURE_EMAILS.cashier);
    expect(summary.body.data).toEqual({ periodLabel: "Today", billCount: 1, itemQty: 1, totalPaise: "45000" });
  });
});

/** A page of a bill list as the route once answered it: every visible bill filtered and sorted, then the cursor found. */
function pageFromEveryBill(kind: "TAX" | "RETAIL", query: { limit: number; q?: string; customerId?: string; cursor?: string }): Page {
  const wanted = (query.q ?? "").toLowerCase();
  const rows = stub.server.state.data.sales
    .filter((sale) => sale.organizationId === FIXTURE_IDS.testTraders && sale.branchId === FIXTURE_IDS.mainBranch && sale.invoiceKind === kind)
    .filter(
      (sale) =>
        wanted === "" ||
        matchesReceiptBarcode(sale, wanted) ||
        [...billNumbersOf(sale), sale.customerName ?? "", sale.customerPhone ?? ""].some((text) => text.toLowerCase().includes(wanted)),
    )
    .filter((sale) => !query.customerId || sale.customerId === query.customerId)
    .sort((left, right) => Date.parse(right.createdAt) - Date.parse(left.createdAt) || right.id.localeCompare(left.id));
  const start = query.cursor ? rows.findIndex((sale) => sale.id === query.cursor) + 1 : 0;
  const window = rows.slice(start, start + query.limit + 1);
  const items = window.slice(0, query.limit);
  const hasMore = window.length > query.limit;
  return { items: items.map((sale) => ({ id: sale.id }) as Row), hasMore, nextCursor: hasMore ? (items.at(-1)?.id ?? null) : null };
}

describe("the stub's invoice lists at size", () => {
  it("pages as a sort of every bill did, looking at the bills up to its page, not the year", async () => {
    await postTestSurface(stub, "/scale", { size: "S" });
    const state = stub.server.state;
    const ours = (kind: "TAX" | "RETAIL") =>
      state.data.sales.filter((sale) => sale.organizationId === FIXTURE_IDS.testTraders && sale.branchId === FIXTURE_IDS.mainBranch && sale.invoiceKind === kind);
    // Bills sharing a time (ordered by id), one appended newest and one an edit moved a year back.
    const [newest, second] = [...ours("TAX")].sort((left, right) => Date.parse(right.createdAt) - Date.parse(left.createdAt));
    if (!newest || !second) throw new Error("the seeded shop has no tax bills");
    for (const id of ["tie-a", "tie-z"]) state.data.sales.push({ ...(second as StubSale), id, items: [...second.items] });
    const moved = ours("TAX")[5] as StubSale;
    moved.createdAt = new Date(Date.parse(moved.createdAt) - 365 * 86_400_000).toISOString();
    markSaleChanged(state, FIXTURE_IDS.testTraders, moved.id);
    state.noteWrite();
    const customer = ours("TAX").find((sale) => sale.customerId)?.customerId ?? "";
    const name = (ours("TAX").find((sale) => sale.customerName)?.customerName ?? "").slice(0, 4);
    // Searches few bills match: the year's first bill, by its number and by its receipt's barcode; a
    // customer's phone; the bills sharing a number and a time; one given another customer in place, by
    // its new name, its old and its new customer; and one removed, by its number.
    const [oldest] = [...ours("TAX")].sort((left, right) => Date.parse(left.createdAt) - Date.parse(right.createdAt));
    const phone = ours("TAX").find((sale) => sale.customerPhone && sale !== moved)?.customerPhone ?? "";
    const removed = ours("TAX")[60] as StubSale;
    state.data.sales = state.data.sales.filter((sale) => sale !== removed);
    // Listed once after the removal, so that the change of customer is one in place of a bill the indexes hold.
    expect((await call<Page>("GET", "/api/v1/shop/tax-invoices?q=zz&customerId=nobody")).status).toBe(200);
    const renamed = ours("TAX").filter((sale) => sale.customerName && sale !== moved)[10] as StubSale;
    const oldName = renamed.customerName ?? "";
    renamed.customerName = "Zebra Quartz Traders";
    renamed.customerId = "c-zebra-quartz";
    markSaleChanged(state, FIXTURE_IDS.testTraders, renamed.id);
    if (!oldest || !phone || !oldName) throw new Error("the seeded shop has no bill with a customer");
    const barcode = `10${oldest.billNumber.replace(/\D/g, "").slice(-10).padStart(10, "0")}`;
    const path = (kind: "TAX" | "RETAIL", query: Record<string, string | number | undefined>) =>
      `/api/v1/shop/${kind === "TAX" ? "tax" : "retail"}-invoices?${new URLSearchParams(
        Object.entries(query).flatMap(([key, value]) => (value === undefined ? [] : [[key, String(value)]])),
      )}`;
    const cases: Array<[kind: "TAX" | "RETAIL", query: { limit: number; q?: string; customerId?: string }, pages: number]> = [
      ["TAX", { limit: 25 }, 1],
      ["TAX", { limit: 7 }, 4],
      ["RETAIL", { limit: 10 }, 3],
      ["TAX", { limit: 5, q: name }, 3],
      ["TAX", { limit: 5, customerId: customer }, 2],
      ["TAX", { limit: 5, q: "no bill is called this" }, 1],
      ["TAX", { limit: 5, q: oldest.billNumber }, 1],
      ["TAX", { limit: 5, q: barcode }, 1],
      ["TAX", { limit: 2, q: phone.slice(-7) }, 3],
      ["TAX", { limit: 2, q: second.billNumber.toLowerCase() }, 2],
      ["TAX", { limit: 5, q: "zebra quartz" }, 1],
      ["TAX", { limit: 5, customerId: "c-zebra-quartz" }, 1],
      ["TAX", { limit: 5, q: oldName }, 1],
      ["TAX", { limit: 5, q: removed.billNumber }, 1],
    ];
    for (const [kind, query, pages] of cases) {
      let cursor: string | undefined;
      for (let page = 0; page < pages; page += 1) {
        const answer = (await call<Page>("GET", path(kind, { ...query, cursor }))).body.data;
        const expected = pageFromEveryBill(kind, { ...query, cursor });
        expect({ ids: answer?.items.map((row) => row.id), hasMore: answer?.hasMore, nextCursor: answer?.nextCursor }, `${kind} ${JSON.stringify(query)} page ${page}`).toEqual({
          ids: expected.items.map((row) => row.id),
          hasMore: expected.hasMore,
          nextCursor: expected.nextCursor,
        });
        // A page of plain rows looks at about its own rows (and a page's bills of the other kind), never every bill;
        // a search few bills match reads a share of the walk and the bills its index finds, not every bill either.
        if (!query.q && !query.customerId) expect(historyBillsReadLast(state)).toBeLessThan(query.limit * 4);
        if ((query.q && query.q.length > 2) || query.customerId) {
          expect(historyBillsReadLast(state), `${JSON.stringify(query)} page ${page}`).toBeLessThan(state.data.sales.length / 2);
        }
        cursor = expected.nextCursor ?? undefined;
      }
    }
    const found = (q: string) => pageFromEveryBill("TAX", { limit: 5, q }).items.map((row) => row.id);
    expect([found(oldest.billNumber), found(barcode), found("zebra quartz"), found(removed.billNumber)]).toEqual([[oldest.id], [oldest.id], [renamed.id], []]);
    expect(pageFromEveryBill("TAX", { limit: 5, customerId: "c-zebra-quartz" }).items.map((row) => row.id)).toEqual([renamed.id]);
    expect(found(second.billNumber)).toEqual(expect.arrayContaining([second.id, "tie-a", "tie-z"]));
    const firstPage = pageFromEveryBill("TAX", { limit: 7 });
    expect(firstPage.items.map((row) => row.id).slice(1, 4)).toEqual([second.id, "tie-z", "tie-a"].sort().reverse());
    // A cursor that is no listed bill starts from the first row.
    const unknown = (await call<Page>("GET", path("TAX", { limit: 7, cursor: "no-such-bill" }))).body.data;
    expect(unknown?.items.map((row) => row.id)).toEqual(firstPage.items.map((row) => row.id));
  });
});

describe("the stub's own-bills lists at size", () => {
  it("reads a cashier's own bills and the owner's preview of today's, not the year", async () => {
    await postTestSurface(stub, "/scale", { size: "S" });
    const state = stub.server.state;
    const bills = state.data.sales.length;
    const mine = await call<Page>("GET", "/api/v1/shop/tax-invoices?limit=25", undefined, FIXTURE_EMAILS.cashier);
    expect(mine.body.data?.items.map((row) => row.billNumber)).toEqual(["INV-0043"]);
    expect(historyBillsReadLast(state)).toBeLessThan(bills / 2);
    const organization = state.data.organizations.find((entry) => entry.id === FIXTURE_IDS.testTraders);
    const dayStart = startOfDayInZone(state.now(), organization?.timezone ?? "Asia/Kolkata");
    const today = state.data.sales
      .filter(
        (sale) =>
          sale.organizationId === FIXTURE_IDS.testTraders &&
          sale.branchId === FIXTURE_IDS.mainBranch &&
          sale.invoiceKind === "TAX" &&
          sale.createdByUserId === FIXTURE_IDS.owner &&
          Date.parse(sale.createdAt) >= dayStart,
      )
      .sort((left, right) => Date.parse(right.createdAt) - Date.parse(left.createdAt) || right.id.localeCompare(left.id));
    const preview = await call<Page>("GET", "/api/v1/shop/tax-invoices?limit=25&cashierToday=1");
    expect(preview.body.data?.items.map((row) => row.id)).toEqual(today.slice(0, 25).map((sale) => sale.id));
    expect(historyBillsReadLast(state)).toBeLessThan(bills / 10);
  });
});

describe("the bill record and permanent deletes", () => {
  it("flags what the caller may do from role, policy and window", async () => {
    const before = await call<{ sale: Record<string, unknown> }>("GET", `/api/v1/shop/tax-invoices/${FIXTURE_IDS.recentTaxBill}`);
    expect(before.body.data?.sale).toMatchObject({
      totalPaise: "215000",
      paymentStatus: "PAID",
      canEditInvoice: false,
      editBlockedReason: "Editing saved invoices is turned off in invoice settings",
      canDeletePermanently: false,
      canReassignStaff: true,
    });
    await allowEdits(30);
    const after = await call<{ sale: Record<string, unknown> }>("GET", `/api/v1/shop/tax-invoices/${FIXTURE_IDS.recentTaxBill}`);
    expect(after.body.data?.sale).toMatchObject({ canEditInvoice: true, editBlockedReason: null, canDeletePermanently: true });
    const old = await call<{ sale: Record<string, unknown> }>("GET", `/api/v1/shop/tax-invoices/${FIXTURE_IDS.storedBill}`);
    expect(old.body.data?.sale).toMatchObject({ canDeletePermanently: false, canReassignStaff: false });
    const partner = await call<{ sale: Record<string, unknown> }>("GET", `/api/v1/shop/tax-invoices/${FIXTURE_IDS.recentTaxBill}`, undefined, FIXTURE_EMAILS.partner);
    expect(partner.body.data?.sale).toMatchObject({ canEditInvoice: false, canReassignStaff: true });
    const wrongKind = await call("GET", `/api/v1/shop/retail-invoices/${FIXTURE_IDS.recentTaxBill}`);
    expect(wrongKind.status).toBe(404);
  });

  it("deletes what the window allows, restores stock, and says what failed", async () => {
    await allowEdits(30);
    const oilBefore = stockOf(OIL_ID)!;
    const answer = await call("POST", "/api/v1/shop/tax-invoices/bulk-delete", {
      ids: [FIXTURE_IDS.recentTaxBill, FIXTURE_IDS.storedBill, "no-such-bill"],
    });
    expect(answer.status).toBe(200);
    expect(answer.body.data).toEqual({
      deleted: 1,
      errors: [
        { id: FIXTURE_IDS.storedBill, message: "Bill INV-0041 is older than 30 days and can no longer be changed" },
        { id: "no-such-bill", message: "Invoice no-such- not found" },
      ],
    });
    expect(stockOf(OIL_ID)).toBe(oilBefore + 2);
    expect((await call("GET", `/api/v1/shop/tax-invoices/${FIXTURE_IDS.recentTaxBill}`)).status).toBe(404);

    await allowEdits("all");
    // Only the oil still out with the customer comes back: one of three was returned.
    const partlyReturned = await call("POST", "/api/v1/shop/tax-invoices/bulk-delete", { ids: [FIXTURE_IDS.storedBill] });
    expect(partlyReturned.body.data).toEqual({ deleted: 1, errors: [] });
    expect(stockOf(OIL_ID)).toBe(oilBefore + 4);
  });
});

describe("chat delivery and staff correction", () => {
  it("queues a send, refuses a second send and a resend inside the cooldown", async () => {
    const path = `/api/v1/shop/tax-invoices/${FIXTURE_IDS.recentTaxBill}/whatsapp`;
    expect((await call("POST", path, {})).status).toBe(400);
    provisionWhatsApp(stub.server.state, FIXTURE_IDS.testTraders, { autoSendInvoices: true });
    const sent = await call("POST", path, {});
    expect(sent.body.data).toMatchObject({ log: { status: "QUEUED" }, resend: { allowed: false, sentCount: 1 } });
    expect((await call("POST", path, {})).status).toBe(409);
    expect((await call("POST", path, { retry: true })).status).toBe(429);
    await postTestSurface(stub, "/whatsapp-delivery", { saleId: FIXTURE_IDS.recentTaxBill, status: "FAILED", errorMessage: "Number not on WhatsApp" });
    const list = await call<Page>("GET", "/api/v1/shop/tax-invoices?q=INV-0042");
    expect(list.body.data?.items[0]).toMatchObject({ whatsappStatus: "FAILED", whatsappErrorMessage: "Number not on WhatsApp" });
    expect((await call("POST", path, { retry: true })).body.data).toMatchObject({ log: { status: "QUEUED" }, resend: { sentCount: 2 } });
  });

  it("lets the owner or a partner reassign within 24 hours, with history", async () => {
    const path = `/api/v1/shop/sales/${FIXTURE_IDS.recentTaxBill}/staff`;
    expect((await call("PATCH", path, { staffId: null, reason: null }, FIXTURE_EMAILS.cashier)).status).toBe(404);
    expect((await call("PATCH", `/api/v1/shop/sales/${FIXTURE_IDS.storedBill}/staff`, { staffId: null })).status).toBe(409);
    expect((await call("PATCH", path, { staffId: "nobody" })).status).toBe(404);
    const changed = await call<{ salesBoyName: string; history: Array<{ action: string; staffName: string | null; reason: string | null; changedByName: string | null }> }>(
      "PATCH",
      path,
      { staffId: FIXTURE_IDS.packerStaff, reason: "Wrong staff selected at counter" },
      FIXTURE_EMAILS.partner,
    );
    expect(changed.body.data?.salesBoyName).toBe("Suresh Yadav");
    expect(changed.body.data?.history.map((entry) => [entry.action, entry.staffName, entry.reason, entry.changedByName])).toEqual([
      ["shop.sale.created", "Ravi Kumar", null, null],
      ["shop.sale.staff_reassigned", "Suresh Yadav", "Wrong staff selected at counter", "Neha Shah"],
    ]);
    const row = await call<Page>("GET", "/api/v1/shop/tax-invoices?q=INV-0042");
    expect(row.body.data?.items[0]).toMatchObject({ staffCorrection: { correctedAt: expect.any(String) } });
  });

  it("lists the returns of one bill", async () => {
    const created = await call("POST", "/api/v1/shop/returns", {
      shopSaleId: FIXTURE_IDS.recentTaxBill,
      type: "RETURN",
      lines: [{ lineKey: `inv:${OIL_ID}:450`, returnQty: 1.5 }],
    });
    expect(created.status).toBe(201);
    const listed = await call<{ items: Array<Record<string, unknown>> }>("GET", `/api/v1/shop/returns?shopSaleId=${FIXTURE_IDS.recentTaxBill}`);
    expect(listed.body.data?.items).toHaveLength(1);
    expect(listed.body.data?.items[0]).toMatchObject({ type: "RETURN", refundAmountPaise: "67500", lines: [{ productName: "Engine Oil 1L", returnQty: 1.5 }] });
    expect((await call<{ items: unknown[] }>("GET", `/api/v1/shop/returns?shopSaleId=${FIXTURE_IDS.storedBill}`)).body.data?.items).toEqual([]);
  });
});
