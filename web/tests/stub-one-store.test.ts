// The stub as one server: what a device pushes (a bill with its new customer,
// a return of it, a retail bill, a party-order draft) is what every list,
// report and ledger of the server reads afterwards; a pushed bill keeps the
// number the device printed; the pusher's rights are checked as the direct
// routes check them; and the GST autopilot's last run shows on the books
// status and the return preparation.
import { beforeEach, describe, expect, it } from "vitest";

import { FIXTURE_EMAILS, FIXTURE_IDS, useStub } from "./support/stub-server";

const stub = useStub();

const ORG = FIXTURE_IDS.testTraders;
const BRAKE_ID = "d0000000-0000-4000-8000-000000000001";
const BRAKE_LINE = `inv:${BRAKE_ID}:1250`;
const TAX_NUMBER = "TT/26-27/0007";
const RETAIL_NUMBER = "TT/R/26-27/0003";
const NEW_MOBILE = "9812345670";
const NEW_NAME = "Meera Auto Works";

type Data = Record<string, unknown>;

async function call(
  method: string,
  path: string,
  body?: unknown,
  email: string = FIXTURE_EMAILS.owner,
  scope: { org: string; branch: string } = { org: ORG, branch: FIXTURE_IDS.mainBranch },
): Promise<{ status: number; data: Data; error?: { code: string; message: string } }> {
  const { accessToken } = await stub.tokens(email);
  const response = await fetch(`${stub.origin}${path}`, {
    method,
    headers: {
      Authorization: `Bearer ${accessToken}`,
      "Content-Type": "application/json",
      "X-Organization-Id": scope.org,
      "X-Branch-Id": scope.branch,
    },
    ...(body === undefined ? {} : { body: JSON.stringify(body) }),
  });
  const json = (await response.json()) as { data?: Data; error?: { code: string; message: string } };
  return { status: response.status, data: json.data ?? {}, ...(json.error ? { error: json.error } : {}) };
}

async function read(path: string): Promise<Data> {
  const answer = await call("GET", path);
  expect(answer.status, path).toBe(200);
  return answer.data;
}

interface PushResult {
  id: string;
  status: string;
  billNumber?: string;
  code?: string;
  error?: string;
}

async function push(items: Array<{ id: string; kind: string; payload: Data }>, email?: string): Promise<PushResult[]> {
  const answer = await call("POST", "/api/v1/sync/push", { deviceId: "till-9", items }, email);
  expect(answer.status).toBe(200);
  return answer.data.results as PushResult[];
}

function taxBill(clientId: string, billNumber: string, over: Data = {}): Data {
  return {
    clientId,
    billNumber,
    invoiceKind: "TAX",
    branchId: FIXTURE_IDS.mainBranch,
    customerId: "local-customer-1",
    customerName: NEW_NAME,
    customerPhone: `+91 ${NEW_MOBILE.slice(0, 5)} ${NEW_MOBILE.slice(5)}`,
    paymentMethod: "UPI",
    totalRupees: 2500,
    gstRupees: 381.36,
    // Parts that add up to the total, as the counter prices a bill.
    pricingJson: { subtotalRupees: 2500, taxableRupees: 2118.64, cgstRupees: 190.68, sgstRupees: 190.68, igstRupees: 0, roundOffRupees: 0 },
    items: [{ name: "Brake Pad Set", qty: 2, priceRupees: 1250, inventoryItemId: BRAKE_ID }],
    ...over,
  };
}

const retailBill: Data = {
  clientId: "dev-retail-1",
  billNumber: RETAIL_NUMBER,
  invoiceKind: "RETAIL",
  totalRupees: 450,
  items: [{ name: "Loose washers", qty: 3, priceRupees: 150 }],
};

const returnOfTaxBill: Data = { clientId: "dev-return-1", shopSaleId: "dev-bill-1", lines: [{ lineKey: BRAKE_LINE, returnQty: 1 }] };

const draft: Data = { clientId: "dev-draft-1", orderNumber: "DR-LOCAL-1", partyName: "Kiran Hardware", lines: [{ inventoryItemId: BRAKE_ID, productName: "Brake Pad Set", requiredQtyPcs: 4 }] };

function periodKeyNow(): string {
  const local = new Date(stub.server.state.now() + 330 * 60_000);
  return `${local.getUTCFullYear()}-${String(local.getUTCMonth() + 1).padStart(2, "0")}`;
}

const paise = (value: unknown) => Number(value);
type Items = { items: Data[] };

/** One list each: what it shows of the pushed records, read before and after the push. */
const LISTS: ReadonlyArray<{ list: string; path: () => string; shows: (data: Data) => unknown; before: unknown; after: unknown }> = [
  {
    list: "tax invoices, searched by the printed number",
    path: () => `/api/v1/shop/tax-invoices?q=${encodeURIComponent(TAX_NUMBER)}`,
    shows: (data) => (data as unknown as Items).items.map((row) => [row.id, row.billNumber, row.customerName]),
    before: [],
    after: [["dev-bill-1", TAX_NUMBER, NEW_NAME]],
  },
  {
    list: "retail invoices",
    path: () => "/api/v1/shop/retail-invoices",
    shows: (data) => (data as unknown as Items).items.filter((row) => row.id === "dev-retail-1").map((row) => row.billNumber),
    before: [],
    after: [RETAIL_NUMBER],
  },
  {
    list: "the bill page",
    path: () => "/api/v1/shop/tax-invoices/dev-bill-1",
    shows: (data) => [(data.sale as Data).billNumber, (data.sale as Data).totalPaise, (data.sale as Data).paymentMethod],
    before: "404",
    after: [TAX_NUMBER, "250000", "UPI"],
  },
  {
    list: "customers, by the new mobile",
    path: () => `/api/v1/shop/customers?q=${NEW_MOBILE}`,
    shows: (data) => (data as unknown as Items).items.map((row) => [row.name, row.phone, (row._count as Data).sales, row.totalSpendPaise]),
    before: [],
    after: [[NEW_NAME, NEW_MOBILE, 1, "250000"]],
  },
  {
    list: "the bill's returns",
    path: () => "/api/v1/shop/returns?shopSaleId=dev-bill-1",
    shows: (data) => (data as unknown as Items).items.map((row) => [row.id, row.refundAmountPaise]),
    before: [],
    after: [["dev-return-1", "125000"]],
  },
  {
    list: "party orders",
    path: () => "/api/v1/wholesale/orders",
    // The slip names its maker, the member whose device pushed it.
    shows: (data) => (data.orders as Data[]).filter((order) => order.id === "dev-draft-1").map((order) => [order.partyName, order.status, (order.createdBy as Data | null)?.name ?? null]),
    before: [],
    after: [["Kiran Hardware", "DRAFT", "Asha Mehta"]],
  },
];

/** Figures that grow by what was pushed: the pushed bills' amounts and counts. */
const FIGURES: ReadonlyArray<{ figure: string; path: () => string; read: (data: Data) => number; grows: number }> = [
  { figure: "dashboard: today's sales", path: () => "/api/v1/shop/dashboard?period=today", read: (data) => paise(data.salesPaise), grows: 295_000 },
  { figure: "dashboard: today's bills", path: () => "/api/v1/shop/dashboard?period=today", read: (data) => Number(data.invoiceCount), grows: 2 },
  { figure: "reports hub: this month", path: () => "/api/v1/shop/dashboard?period=month", read: (data) => paise(data.salesPaise), grows: 295_000 },
  { figure: "books status: unposted sales", path: () => "/api/v1/books/status", read: (data) => Number((data.unpostedBooks as Data).unpostedSales), grows: 1 },
  { figure: "posting queue: unposted sales", path: () => "/api/v1/books/posting-queue", read: (data) => Number((data.unpostedSources as Data).unpostedSales), grows: 1 },
];

async function shown(entry: (typeof LISTS)[number]): Promise<unknown> {
  const answer = await call("GET", entry.path());
  return answer.status === 404 ? "404" : entry.shows(answer.data);
}

describe("what a device pushes, every list of the server shows", () => {
  let figuresBefore: number[];
  let listsBefore: unknown[];

  beforeEach(async () => {
    listsBefore = await Promise.all(LISTS.map(shown));
    figuresBefore = await Promise.all(FIGURES.map(async (entry) => entry.read(await read(entry.path()))));
    const results = await push([
      { id: "dev-bill-1", kind: "sale.create", payload: taxBill("dev-bill-1", TAX_NUMBER) },
      { id: "dev-return-1", kind: "return.create", payload: returnOfTaxBill },
      { id: "dev-retail-1", kind: "sale.create", payload: retailBill },
      { id: "dev-draft-1", kind: "wholesale.order.draft", payload: draft },
    ]);
    expect(results).toMatchObject([
      { id: "dev-bill-1", status: "applied", billNumber: TAX_NUMBER },
      { id: "dev-return-1", status: "applied" },
      { id: "dev-retail-1", status: "applied", billNumber: RETAIL_NUMBER },
      { id: "dev-draft-1", status: "applied" },
    ]);
  });

  it.each(LISTS.map((entry, index) => [entry.list, index] as const))("%s", async (_list, index) => {
    const entry = LISTS[index]!;
    expect(listsBefore[index]).toEqual(entry.before);
    expect(await shown(entry)).toEqual(entry.after);
  });

  it.each(FIGURES.map((entry, index) => [entry.figure, index] as const))("%s", async (_figure, index) => {
    const entry = FIGURES[index]!;
    expect(entry.read(await read(entry.path())) - figuresBefore[index]!).toBe(entry.grows);
  });

  it("posts the pushed tax bill to the books and the GST register under its printed number; the stock moved once", async () => {
    const registerPath = `/api/v1/gst/registers?register=full&periodKey=${periodKeyNow()}`;
    const documentsBefore = Number((await read(registerPath)).documentCount);
    const imported = await call("POST", "/api/v1/books/posting-queue", { action: "sync-unposted" });
    expect(imported.data).toMatchObject({ salesPosted: expect.any(Number), errors: [] });
    expect(((await read("/api/v1/books/status")).unpostedBooks as Data).unpostedSales).toBe(0);
    const register = await read(registerPath);
    expect(Number(register.documentCount) - documentsBefore).toBe(1);
    // Two sold, one returned, of the 40 the fixture starts with.
    expect(stub.server.state.data.items.find((item) => item.id === BRAKE_ID)?.quantity).toBe(39);
    // A repeat of the whole push changes nothing.
    const again = await push([
      { id: "dev-bill-1", kind: "sale.create", payload: taxBill("dev-bill-1", TAX_NUMBER) },
      { id: "dev-return-1", kind: "return.create", payload: returnOfTaxBill },
    ]);
    expect(again.map((result) => result.status)).toEqual(["duplicate", "duplicate"]);
    expect(stub.server.state.data.items.find((item) => item.id === BRAKE_ID)?.quantity).toBe(39);
  });

  it("bills the same new mobile again to the customer the first bill made, not a second one", async () => {
    await push([{ id: "dev-bill-2", kind: "sale.create", payload: taxBill("dev-bill-2", "TT/26-27/0008", { customerId: "local-customer-2", customerName: "Meera" }) }]);
    const customers = (await read(`/api/v1/shop/customers?q=${NEW_MOBILE}`)) as unknown as Items;
    expect(customers.items.map((row) => [row.name, (row._count as Data).sales])).toEqual([[NEW_NAME, 2]]);
  });
});

describe("bill numbers of pushed bills", () => {
  it("a printed number another bill already has gets a server number, and the history still finds the bill by the printed one", async () => {
    const [first] = await push([{ id: "till-a-1", kind: "sale.create", payload: taxBill("till-a-1", TAX_NUMBER) }]);
    const [second] = await push([{ id: "till-b-1", kind: "sale.create", payload: taxBill("till-b-1", TAX_NUMBER) }]);
    expect(first).toMatchObject({ status: "applied", billNumber: TAX_NUMBER });
    expect(second).toMatchObject({ status: "applied", billNumber: "TT-S-000001" });
    const found = (await read(`/api/v1/shop/tax-invoices?q=${encodeURIComponent(TAX_NUMBER)}`)) as unknown as Items;
    expect(found.items.map((row) => [row.id, row.billNumber]).sort()).toEqual([
      ["till-a-1", TAX_NUMBER],
      ["till-b-1", "TT-S-000001"],
    ]);
    // The return desk's bill lookup finds it by the printed number too.
    const bySecondNumber = await read(`/api/v1/shop/sales/lookup?bill=${encodeURIComponent("TT-S-000001")}`);
    expect(bySecondNumber).toMatchObject({ id: "till-b-1" });
  });
});

describe("a pushed exchange", () => {
  it("reads the same in the sync pull as in the bill's returns: both lines and the balance the customer paid", async () => {
    const exchange: Data = {
      clientId: "dev-exchange-1",
      shopSaleId: "dev-bill-1",
      type: "EXCHANGE",
      lines: [{ lineKey: BRAKE_LINE, returnQty: 1, productName: "Brake Pad Set", unitPriceRupees: 1250 }],
      exchangeItems: [{ name: "Clutch plate", qty: 1, priceRupees: 2050 }],
    };
    const results = await push([
      { id: "dev-bill-1", kind: "sale.create", payload: taxBill("dev-bill-1", TAX_NUMBER) },
      { id: "dev-exchange-1", kind: "return.create", payload: exchange },
    ]);
    expect(results.map((result) => result.status)).toEqual(["applied", "applied"]);
    const view = (record: Data) => [
      record.type,
      record.additionalPaidPaise,
      record.refundAmountPaise,
      (record.lines as Data[]).map((line) => [line.productName, line.returnQty, line.isExchangeIn]),
    ];
    const listed = ((await read("/api/v1/shop/returns?shopSaleId=dev-bill-1")) as unknown as Items).items;
    const pulled = ((await read("/api/v1/sync/pull")).returns as Data[]).filter((record) => record.id === "dev-exchange-1");
    const expected = ["EXCHANGE", "80000", "0", [["Brake Pad Set", 1, false], ["Clutch plate", 1, true]]];
    expect(listed.map(view)).toEqual([expected]);
    expect(pulled.map(view)).toEqual([expected]);
  });
});

describe("rights on pushed items", () => {
  it.each([
    { kind: "sale.create", payload: taxBill("viewer-bill", "TT/26-27/0100"), email: FIXTURE_EMAILS.orderClerk },
    { kind: "wholesale.order.draft", payload: { ...draft, clientId: "cashier-draft" }, email: FIXTURE_EMAILS.cashier },
  ])("$kind by $email is refused as the direct route refuses it, and nothing lands", async ({ kind, payload, email }) => {
    const id = String(payload.clientId);
    const direct = kind === "sale.create" ? await call("POST", "/api/v1/shop/tax-invoices", payload, email) : await call("POST", "/api/v1/wholesale/orders/draft", payload, email);
    const [result] = await push([{ id, kind, payload }], email);
    expect(direct.status).toBe(403);
    expect(result).toMatchObject({ status: "failed", code: "FORBIDDEN", error: direct.error?.message });
    expect(stub.server.state.data.sales.some((sale) => sale.id === id)).toBe(false);
  });
});

describe("the GST autopilot's last run", () => {
  it("shows on the books status and on the return preparation of the period it ran for", async () => {
    const period = periodKeyNow();
    const idle = await read("/api/v1/books/status");
    expect(idle.gstAutopilot).toMatchObject({ lastRunAt: null, lastOutcome: null });
    expect((await read(`/api/v1/compliance/applicability?periodKey=${period}`)).autopilot).toBeNull();

    expect((await call("PATCH", "/api/v1/gst/automation", { enabled: true })).status).toBe(200);
    const run = await call("POST", "/api/v1/gst/automation/run", { periodKey: period });
    expect(run.data).toMatchObject({ skipped: false, outcome: "completed" });

    const status = await read("/api/v1/books/status");
    expect(status.gstAutopilot).toMatchObject({ lastRunAt: expect.any(String), lastOutcome: "completed", lastPeriodKey: period });
    const applicability = await read(`/api/v1/compliance/applicability?periodKey=${period}`);
    expect(applicability.autopilot).toEqual({ ranAt: (status.gstAutopilot as Data).lastRunAt, outcome: "completed", actions: run.data.actions });
    // Another period has no run of its own.
    expect((await read("/api/v1/compliance/applicability?periodKey=2020-01")).autopilot).toBeNull();
  });
});

describe("the day's receiving labels", () => {
  it("count on the dashboard and in the wholesale receiving report as they are printed", async () => {
    const summaryPath = "/api/v1/wholesale/inventory/barcodes/summary";
    const reportPath = "/api/v1/wholesale/reports/export?scope=receive&format=json";
    const reportBefore = (await read(reportPath)).today as Data;
    expect((await read(summaryPath)).today).toEqual({ printed: 0, received: 0, pending: 0 });

    const generated = await call("POST", "/api/v1/wholesale/inventory/barcodes/generate", { inventoryItemId: BRAKE_ID, quantity: 3 });
    expect(generated.status).toBe(201);
    const [cancelled] = generated.data.barcodes as string[];
    expect((await call("POST", "/api/v1/wholesale/inventory/barcodes/cancel", { barcode: cancelled })).status).toBe(200);

    expect((await read(summaryPath)).today).toEqual({ printed: 2, received: 0, pending: 2 });
    const report = (await read(reportPath)).today as Data;
    expect([Number(report.printed) - Number(reportBefore.printed), Number(report.pending) - Number(reportBefore.pending)]).toEqual([2, 2]);
  });
});

describe("the pack board's scan lookup", () => {
  it.each([
    { who: "the organisation the bundle belongs to", email: FIXTURE_EMAILS.owner, scope: { org: ORG, branch: FIXTURE_IDS.mainBranch }, kind: "BUNDLE" },
    { who: "another organisation", email: FIXTURE_EMAILS.rivalOwner, scope: { org: FIXTURE_IDS.rivalWholesale, branch: FIXTURE_IDS.rivalBranch }, kind: "UNKNOWN" },
  ])("finds a bundle for $who only", async ({ email, scope, kind }) => {
    const answer = await call("GET", "/api/v1/wholesale/scan?code=PB-BRK-0001", undefined, email, scope);
    expect(answer.status).toBe(200);
    expect(answer.data).toMatchObject({ kind });
  });
});
