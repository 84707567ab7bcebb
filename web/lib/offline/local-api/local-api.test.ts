// The local API over a seeded store, on its own and behind apiFetch.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { BROWSER_USER_AGENT, installPageHost, type PageHost } from "@/tests/support/page-host";

vi.mock("../sync/sync-engine", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../sync/sync-engine")>()),
  runSync: vi.fn(async () => undefined),
}));

import { apiFetch, setActiveOrganizationId } from "../../api/api-client";
import { savedSaleOf } from "../../billing/checkout-answer";
import { invoiceDocFromSale } from "../../invoices/invoice-doc";
import { savedBillDetailRecord } from "../../invoices/saved-bill-doc";
import { getLocalDb, setWebHubLocalFirstEnabled } from "../store/local-db";
import type { JsonObject } from "../store/local-db-types";
import {
  LOCAL_API_TEXTS,
  handleLocalApi,
  mergePendingLocalSalesIntoListPage,
  shouldRetryLocalApi,
  shouldUseLocalApi,
  tryLoadLocalSaleDetail,
} from "./local-api";
import {
  FISCAL_YEAR,
  ITEM_IDS,
  MAIN_BRANCH,
  OTHER_BRANCH,
  SHOP_ORG,
  failNextOutboxPut,
  saleLine,
  seedShop,
  storedRow,
} from "../writes/offline-fixtures";
import { registerOfflineSessionHandoffs } from "../session/session-handoffs";
import { installLocalApiHandoffs } from "../../session/app-handoffs";
import { attendanceDayPart, attendanceMonthPart, readDayRows, readMonthGrid } from "../../staff/attendance-tab";

// apiFetch reaches the local API through the hand-off the root provider fills.
installLocalApiHandoffs();

const SERVER_SALES = 120;

function serverSale(index: number, changes: JsonObject = {}): JsonObject {
  const id = `sale-${String(index).padStart(4, "0")}`;
  return {
    id,
    organizationId: SHOP_ORG,
    branchId: index % 10 === 0 ? "" : index % 6 === 3 ? OTHER_BRANCH : MAIN_BRANCH,
    billNumber: `SRV-${index}`,
    invoiceKind: index % 3 === 0 ? "RETAIL" : "TAX",
    customerId: index === 7 ? "cust-asha" : null,
    customerName: index === 7 ? "Asha Verma" : "Walk-in",
    totalPaise: "10000",
    status: "COMPLETED",
    createdAt: new Date(Date.UTC(2025, 5, 1) + index * 60_000).toISOString(),
    items: [saleLine(ITEM_IDS.shirt, 1, 100)],
    ...(index === 7 ? { deliveryAddress: "  12 MG Road, Pune  " } : {}),
  };
}

const pendingSale: JsonObject = {
  ...serverSale(999),
  id: "local-pending",
  billNumber: `MAIN/${FISCAL_YEAR}/0009`,
  branchId: MAIN_BRANCH,
  invoiceKind: "TAX",
  _pendingSync: true,
  createdAt: "2099-01-01T00:00:00.000Z",
};

let page: PageHost;

async function answer(path: string, init: RequestInit = {}): Promise<unknown> {
  try {
    return await handleLocalApi(path, init);
  } catch (error) {
    return { error: (error as Error).message };
  }
}

function ids(value: unknown): string[] {
  const items = (value as { items?: JsonObject[]; data?: JsonObject[] }).items ?? (value as { data: JsonObject[] }).data;
  return items.map((item) => String(item.id));
}

beforeEach(async () => {
  page = installPageHost({ url: "https://vantrel.example/shop/", userAgent: BROWSER_USER_AGENT, online: false });
  await seedShop({
    sales: [...Array.from({ length: SERVER_SALES }, (_, index) => serverSale(index + 1)), pendingSale],
    returns: [],
  });
});

afterEach(() => {
  setWebHubLocalFirstEnabled(false);
  vi.unstubAllGlobals();
});

describe("the local API's routes", () => {
  it.each<[string, string, (value: unknown) => void]>([
    [
      "a customer by phone, with the address of their last delivery",
      "/api/v1/shop/customers/lookup?phone=%2B91%2098765%2043210",
      (value) => expect(value).toEqual({ id: "cust-asha", name: "Asha Verma", phone: "+91 98765 43210", gstin: null, lastBillingAddress: "12 MG Road, Pune" }),
    ],
    ["no customer for a 9-digit phone", "/api/v1/shop/customers/lookup?phone=987654321", (value) => expect(value).toBeNull()],
    ["inventory by a typed price", `/api/v1/shop/inventory?q=${encodeURIComponent("₹1,250")}`, (value) => expect(ids(value)).toEqual([ITEM_IDS.shirt])],
    ["inventory by name", "/api/v1/shop/inventory?q=DENIM", (value) => expect(ids(value)).toEqual([ITEM_IDS.jeans])],
    [
      "the branch's inventory only",
      "/api/v1/shop/inventory?for=billing",
      (value) => expect(value).toMatchObject({ data: [{ id: ITEM_IDS.shirt }, { id: ITEM_IDS.jeans }], meta: { totalCount: 2, searchMode: false } }),
    ],
    ["a barcode with a store prefix", "/api/v1/shop/inventory/lookup?barcode=AB8901234567891", (value) => expect(value).toMatchObject({ id: ITEM_IDS.jeans })],
    ["an item of another branch by barcode", "/api/v1/shop/inventory/lookup?barcode=8901234567892", (value) => expect(value).toEqual({ error: "No product for this barcode" })],
    [
      "an item's detail",
      `/api/v1/shop/inventory/${ITEM_IDS.shirt}`,
      (value) => expect(value).toMatchObject({ item: { id: ITEM_IDS.shirt, unit: "pc", costPaise: "30000" }, branding: { shopName: "Shop" } }),
    ],
    [
      "at most 100 invoices, the pending sale on top",
      "/api/v1/shop/sales?limit=500",
      (value) => {
        expect(ids(value)).toHaveLength(100);
        expect(ids(value)[0]).toBe("local-pending");
        expect(value).toMatchObject({ hasMore: true });
      },
    ],
    [
      "retail invoices of the branch, rows without a branch included",
      "/api/v1/shop/retail-invoices?limit=3",
      (value) => expect(ids(value)).toEqual(["sale-0120", "sale-0114", "sale-0108"]),
    ],
    ["an invoice by bill number", "/api/v1/shop/sales/lookup?bill=%20srv-7%20", (value) => expect(value).toMatchObject({ id: "sale-0007", status: "COMPLETED" })],
    ["an unknown bill number", "/api/v1/shop/sales/lookup?bill=NOPE", (value) => expect(value).toEqual({ error: "No invoice found for this bill number" })],
    ["a missing invoice", "/api/v1/shop/tax-invoices/nope", (value) => expect(value).toEqual({ error: "Invoice not found" })],
    [
      "returnable lines of a bill",
      "/api/v1/shop/returns/returnable/sale-0007",
      (value) =>
        expect(value).toMatchObject({ saleId: "sale-0007", lines: [{ lineKey: `inv:${ITEM_IDS.shirt}:100`, remainingQty: 1, unitPriceRupees: 100 }] }),
    ],
    ["the sync status", "/api/v1/sync/status", (value) => expect(value).toEqual({ pendingServerOutbox: 0, lastAppliedAt: null, cloudEnabled: true, storage: null })],
    ["a preview without customer", "/api/v1/shop/engagement/membership/preview", (value) => expect(value).toEqual({ error: "customerId is required" })],
    ["a route it does not serve", "/api/v1/shop/offers", (value) => expect(value).toEqual({ error: LOCAL_API_TEXTS.needsInternet })],
    ["inventory tools", "/api/v1/shop/inventory/tools/export", (value) => expect(value).toEqual({ error: LOCAL_API_TEXTS.needsInternet })],
    ["the customer export, which needs the server", "/api/v1/shop/customers/export", (value) => expect(value).toEqual({ error: LOCAL_API_TEXTS.needsInternet })],
    [
      "a range given as from/to alone, as the reports hub asks",
      "/api/v1/shop/dashboard?from=2025-06-01&to=2025-06-01&invoiceKind=ALL",
      // 120 bills that day; the 20 of the other branch are not counted.
      (value) => expect(value).toMatchObject({ period: "range", invoiceCount: 100, salesPaise: "1000000" }),
    ],
    ["today, with no bills yet", "/api/v1/shop/dashboard?period=today", (value) => expect(value).toMatchObject({ period: "today", invoiceCount: 0 })],
    [
      "customers of one GST state, and those without GSTIN",
      "/api/v1/shop/customers?all=1&state=27",
      (value) => expect(ids(value)).toEqual(["cust-ravi"]),
    ],
    ["customers without a GSTIN", "/api/v1/shop/customers?all=1&state=none&sort=name&sortDir=asc", (value) => expect(ids(value)).toEqual(["cust-asha"])],
    [
      "stock insights of the branch, not an item called analytics",
      "/api/v1/shop/inventory/analytics?days=7",
      (value) => expect(value).toMatchObject({ snapshot: { skuCount: 2 }, topSellers: [], bottomSellers: [{ stockQty: 10 }, { stockQty: 10 }] }),
    ],
    [
      "the stock list grouped by product, in the branch",
      "/api/v1/shop/products",
      (value) => {
        const page = value as { items: unknown[]; matched: number; summary: { products: number } };
        expect([page.items.length, page.matched, page.summary.products]).toEqual([2, 2, 2]);
        expect(page.items).toEqual(
          expect.arrayContaining([
            expect.objectContaining({ name: "Cotton shirt", totalQuantity: 10, variants: [expect.objectContaining({ id: ITEM_IDS.shirt, sellPaise: "125000", size: "M" })] }),
            expect.objectContaining({ name: "Denim jeans", variants: [expect.objectContaining({ id: ITEM_IDS.jeans })] }),
          ]),
        );
      },
    ],
    [
      "a variant's history from the stored item, without movements or receive labels",
      `/api/v1/shop/inventory/${ITEM_IDS.shirt}/history`,
      (value) =>
        expect(value).toMatchObject({ item: { quantity: 10, barcode: "8901234567890" }, receiveLabels: { enabled: false }, stockMovements: [] }),
    ],
    ["the history of an unknown item", "/api/v1/shop/inventory/nope/history", (value) => expect(value).toEqual({ error: "Inventory item not found" })],
  ])("answers %s", async (_case, path, check) => {
    check(await answer(path));
  });

  it("answers writes it does not serve, and calls without an organisation, with their texts", async () => {
    expect(await answer("/api/v1/shop/offers/preview", { method: "POST", body: "{}" })).toEqual({ error: LOCAL_API_TEXTS.needsInternet });
    expect(await answer("/api/v1/shop/sales", { method: "POST", body: "{not json" })).toEqual({ error: LOCAL_API_TEXTS.badRequestBody });
    setActiveOrganizationId(null);
    expect(await answer("/api/v1/shop/sales")).toEqual({ error: "Organization context required" });
  });

  it("writes the stepper's stock locally with the version it was made against; other stock-list writes need internet", async () => {
    const patch = (body: unknown) => answer("/api/v1/shop/inventory", { method: "PATCH", body: JSON.stringify(body) });
    expect(await patch({ itemId: ITEM_IDS.shirt, quantity: 11 })).toMatchObject({ id: ITEM_IDS.shirt, quantity: 11 });
    const stored = await getLocalDb().getById<JsonObject>("inventory", ITEM_IDS.shirt);
    expect(stored).toMatchObject({ quantity: 11, stockVersion: 4 });
    // The seeded shop's pending sale is queued too, by the start-up repair.
    const queued = (await getLocalDb().listOutbox(SHOP_ORG)).filter((item) => item.kind !== "sale.create");
    expect(queued.map((item) => [item.kind, item.payload])).toEqual([
      ["stock.adjust", expect.objectContaining({ inventoryItemId: ITEM_IDS.shirt, quantity: 11, stockVersion: 3 })],
    ]);
    for (const body of [
      { itemId: ITEM_IDS.shirt, quantity: -1 },
      { itemId: ITEM_IDS.shirt, generateBarcode: true },
      { itemId: ITEM_IDS.shirt, quantity: 12, sellRupees: 10 },
    ]) {
      expect(await patch(body)).toEqual({ error: LOCAL_API_TEXTS.needsInternet });
    }
    expect(await answer("/api/v1/shop/inventory", { method: "DELETE", body: JSON.stringify({ itemId: ITEM_IDS.shirt }) })).toEqual({
      error: LOCAL_API_TEXTS.needsInternet,
    });
    expect(await patch({ itemId: "nope", quantity: 1 })).toEqual({ error: LOCAL_API_TEXTS.needsInternet });
  });

  it("enrols a yearly member when the enrolment names no type", async () => {
    const sold = (await handleLocalApi("/api/v1/shop/engagement/membership/enroll", {
      method: "POST",
      body: JSON.stringify({ customerId: "cust-ravi", feeRupees: 499 }),
    })) as { membership: JsonObject };
    expect(sold.membership).toMatchObject({ type: "YEARLY", status: "ACTIVE", customerId: "cust-ravi" });
    expect(await answer("/api/v1/shop/engagement/membership/customers/cust-ravi")).toMatchObject({ type: "YEARLY", status: "ACTIVE" });
  });

  it("finds a pending local sale for an invoice detail of its kind only", async () => {
    expect(await tryLoadLocalSaleDetail("/api/v1/shop/tax-invoices/local-pending")).toMatchObject({ sale: { id: "local-pending" } });
    expect(await tryLoadLocalSaleDetail("/api/v1/shop/retail-invoices/local-pending")).toBeNull();
    expect(await tryLoadLocalSaleDetail("/api/v1/shop/sales/sale-0001")).toBeNull();
  });
});

describe("pending local sales in a server invoice page", () => {
  const serverPage = {
    items: [
      { id: "srv-3", createdAt: "2025-06-03T00:00:00.000Z" },
      { id: "srv-2", createdAt: "2025-06-02T00:00:00.000Z" },
      { id: "srv-1", createdAt: "2025-06-01T00:00:00.000Z" },
    ],
    nextCursor: null,
    hasMore: false,
  };

  it("go on top of page one, which keeps its limit", async () => {
    const merged = (await mergePendingLocalSalesIntoListPage("/api/v1/shop/tax-invoices", "?limit=3", serverPage)) as typeof serverPage;
    expect(merged.items.map((item) => item.id)).toEqual(["local-pending", "srv-3", "srv-2"]);
    // The server continues after the last of its own rows, never after a bill it has not seen.
    expect([merged.hasMore, merged.nextCursor]).toEqual([true, "srv-2"]);
  });

  it.each([
    ["a later page", "/api/v1/shop/tax-invoices", "?limit=3&cursor=srv-9"],
    ["a list of the other kind", "/api/v1/shop/retail-invoices", "?limit=3"],
    ["a search that misses them", "/api/v1/shop/sales", "?q=zzz"],
  ])("leave %s unchanged", async (_case, path, query) => {
    expect(await mergePendingLocalSalesIntoListPage(path, query, serverPage)).toBe(serverPage);
  });
});

describe("offline bills through apiFetch", () => {
  const body = () => JSON.stringify({ invoiceKind: "TAX", totalRupees: 1250, items: [saleLine(ITEM_IDS.shirt, 1, 1250)] });

  it("offline, a sale posted twice with one client id makes one sale and lowers stock once", async () => {
    const withId = JSON.stringify({ ...JSON.parse(body()), clientId: "till-1" });
    const first = await apiFetch<JsonObject>("/api/v1/shop/sales", { method: "POST", body: withId });
    const second = await apiFetch<JsonObject>("/api/v1/shop/sales", { method: "POST", body: withId });
    expect(second.billNumber).toBe(first.billNumber);
    expect((await getLocalDb().getAll<JsonObject>("sales", SHOP_ORG)).filter((sale) => sale.id === "till-1")).toHaveLength(1);
    expect((await storedRow("inventory", ITEM_IDS.shirt))?.quantity).toBe(9);
  });

  it("answers a bill saved on the device as its own page then reads it, so that page may start from the save's answer", async () => {
    const withCustomer = JSON.stringify({ ...JSON.parse(body()), clientId: "till-page", customerName: "Asha Verma", paymentMethod: "UPI" });
    const saved = savedSaleOf(await apiFetch<JsonObject>("/api/v1/shop/tax-invoices", { method: "POST", body: withCustomer }))!;
    const seeded = savedBillDetailRecord(saved);
    const read = (await tryLoadLocalSaleDetail("/api/v1/shop/tax-invoices/till-page")) as { sale: JsonObject };
    // Every field the page reads is the same, and so is the bill it draws from them.
    expect(seeded).toMatchObject(read.sale);
    const options = { orgName: "Test Traders", cashierName: "Owner", timeZone: "Asia/Kolkata" };
    expect(invoiceDocFromSale(seeded!, options)).toEqual(invoiceDocFromSale(read.sale, options));
    // Once on the server the bill's page asks the server, which says more of it than its post did.
    expect(savedBillDetailRecord({ ...saved, _pendingSync: false })).toBeNull();
    expect(savedBillDetailRecord({ billNumber: "TT-1", _pendingSync: true })).toBeNull();
  });

  it("online on the sync hub, the client's one local retry of a failed write makes no second bill", async () => {
    page.setOnline(true);
    setWebHubLocalFirstEnabled(true);
    expect([shouldUseLocalApi("/api/v1/shop/sales", "POST"), shouldRetryLocalApi("/api/v1/shop/sales", "POST")]).toEqual([true, true]);
    expect(shouldUseLocalApi("/api/v1/shop/sales", "GET")).toBe(false);
    failNextOutboxPut();

    const sale = await apiFetch<JsonObject>("/api/v1/shop/sales", { method: "POST", body: body() });

    expect(sale.billNumber).toBe(`MAIN/${FISCAL_YEAR}/0001`);
    expect((await getLocalDb().getAll<JsonObject>("sales", SHOP_ORG)).filter((row) => row._pendingSync && row.id !== "local-pending")).toHaveLength(1);
    // One item for the bill; the seeded pending sale that had none was queued by the start-up repair.
    const queued = (await getLocalDb().listOutbox(SHOP_ORG)).map((item) => item.id).sort();
    expect(queued).toEqual([String(sale.id), "local-pending"].sort());
    expect((await storedRow("inventory", ITEM_IDS.shirt))?.quantity).toBe(9);
  });

  it("keeps an unlock code out of the store and the outbox, and a custom number for managers under the policy", async () => {
    const withCode = JSON.stringify({ ...JSON.parse(body()), clientId: "till-2", invoiceKind: "RETAIL", retailUnlockCode: "4321" });
    await apiFetch<JsonObject>("/api/v1/shop/retail-invoices", { method: "POST", body: withCode });
    const stored = [...(await getLocalDb().getAll<JsonObject>("sales", SHOP_ORG)), ...(await getLocalDb().listOutbox(SHOP_ORG))];
    expect(JSON.stringify(stored)).toContain("till-2");
    expect(JSON.stringify(stored)).not.toContain("4321");

    const custom = JSON.stringify({ ...JSON.parse(body()), clientId: "till-3", billSequence: 7 });
    expect(await answer("/api/v1/shop/tax-invoices", { method: "POST", body: custom })).toEqual({ error: LOCAL_API_TEXTS.customNumbering });
    registerOfflineSessionHandoffs({ mayCustomizeBillNumbering: () => true });
    try {
      const future = JSON.stringify({ ...JSON.parse(body()), clientId: "till-4", billIssuedAt: "2999-01-01T00:00:00.000Z" });
      expect(await answer("/api/v1/shop/tax-invoices", { method: "POST", body: future })).toEqual({ error: LOCAL_API_TEXTS.futureBillDate });
      expect(await answer("/api/v1/shop/tax-invoices", { method: "POST", body: custom })).toMatchObject({ id: "till-3" });
    } finally {
      registerOfflineSessionHandoffs({ mayCustomizeBillNumbering: () => false });
    }
  });

  it("purchases stay with the server while a browser hub is online", async () => {
    page.setOnline(true);
    setWebHubLocalFirstEnabled(true);
    expect(shouldUseLocalApi("/api/v1/shop/purchases", "POST")).toBe(false);
    page.setOnline(false);
    expect(shouldUseLocalApi("/api/v1/shop/purchases", "POST")).toBe(true);
  });
});

describe("the offline badge scan", () => {
  const SCAN_INIT = (barcode: string): RequestInit => ({ method: "POST", body: JSON.stringify({ barcode, confirmCheckout: false, eventId: `ev-${barcode}` }) });

  beforeEach(async () => {
    await getLocalDb().putAll("staff", [{ id: "staff-3", orgId: SHOP_ORG, data: { id: "staff-3", name: "Kiran", status: "ACTIVE", attendanceBarcode: "SA-5678" } }]);
    registerOfflineSessionHandoffs({ attendanceScanner: () => ({ userId: "user-kiran", canMark: true, selfScanOnly: true, linkedStaffId: "staff-3" }) });
  });

  afterEach(() => registerOfflineSessionHandoffs({ attendanceScanner: () => null }));

  it("refuses a self-scan-only member a colleague's badge, storing and queueing nothing", async () => {
    const refused = await answer("/api/v1/staff/attendance/scan", SCAN_INIT("SA-1234"));
    expect((refused as { error: string }).error).toMatch(/^FORBIDDEN: .*own attendance/);
    expect(await getLocalDb().getAll("outbox", SHOP_ORG)).toEqual([]);
    expect(await getLocalDb().getAll("attendance", SHOP_ORG)).toEqual([]);
  });

  it("records the member's own badge under their user id", async () => {
    expect(await answer("/api/v1/staff/attendance/scan", SCAN_INIT("SA-5678"))).toMatchObject({ action: "CHECKED_IN", staffId: "staff-3" });
    const queued = await getLocalDb().getAll<{ kind: string; payload: JsonObject }>("outbox", SHOP_ORG);
    expect(queued.map((item) => [item.kind, item.payload.staffId, item.payload.userId])).toEqual([["attendance.check_in", "staff-3", "user-kiran"]]);
  });

  it("refuses every scan when nobody is signed in", async () => {
    registerOfflineSessionHandoffs({ attendanceScanner: () => null });
    expect((await answer("/api/v1/staff/attendance/scan", SCAN_INIT("SA-5678"))) as { error: string }).toMatchObject({ error: expect.stringMatching(/^FORBIDDEN/) });
  });
});

describe("the offline day list", () => {
  it("answers one row per active member in the server's shape", async () => {
    await getLocalDb().putAll("attendance", [{ id: "att-1", orgId: SHOP_ORG, data: { id: "att-1", staffId: "staff-1", date: "2025-06-02", status: "HALF_DAY" } }]);
    const rows = (await answer("/api/v1/staff/attendance?date=2025-06-02")) as Array<{ staff: JsonObject; attendance: JsonObject | null }>;
    expect(rows.map((row) => [row.staff.id, row.staff.name, row.attendance?.status ?? null])).toEqual([["staff-1", "Meena", "HALF_DAY"]]);
    const empty = (await answer("/api/v1/staff/attendance?date=2025-06-03")) as Array<{ attendance: unknown }>;
    expect(empty.map((row) => row.attendance)).toEqual([null]);
  });
});

describe("the offline month grid", () => {
  const record = (id: string, date: string, status: string, checkInAt: string | null = null) => ({ id, orgId: SHOP_ORG, data: { id, staffId: "staff-1", date, status, checkInAt } });

  it("fills the month from the device's own records, alone and with the day's board, in the letters the online grid shows", async () => {
    await getLocalDb().putAll("attendance", [
      record("att-1", "2025-06-02", "HALF_DAY"),
      // Two sessions on the 3rd: the later one decides, as on the day list.
      record("att-2", "2025-06-03", "PRESENT", "2025-06-03T04:00:00.000Z"),
      record("att-3", "2025-06-03T00:00:00.000Z", "PAID_LEAVE", "2025-06-03T09:00:00.000Z"),
      record("att-4", "2025-06-30", "ABSENT"),
      record("att-5", "2025-07-01", "PRESENT"),
    ]);
    const withBoard = await answer("/api/v1/staff/attendance?board=today&date=2025-06-02&include=month");
    for (const month of [await answer("/api/v1/staff/attendance?year=2025&month=6"), attendanceMonthPart(withBoard)]) {
      const grid = readMonthGrid(month);
      expect([grid.dayKeys.length, grid.dayKeys[0], grid.dayKeys.at(-1)]).toEqual([30, "2025-06-01", "2025-06-30"]);
      expect(grid.rows.map((row) => [row.staff.name, row.letters.join("")])).toEqual([["Meena", `·HL${"·".repeat(26)}A`]]);
    }
    expect(readDayRows(attendanceDayPart(withBoard)).map((row) => [row.staff.id, row.attendance?.status])).toEqual([["staff-1", "HALF_DAY"]]);
  });

  it.each([
    ["a month out of range", "/api/v1/staff/attendance?year=2025&month=13", "Choose a valid month"],
    ["the month without the board", "/api/v1/staff/attendance?date=2025-06-02&include=month", "include=month goes with board=today"],
  ])("refuses %s, as the server does", async (_name, path, message) => expect(await answer(path)).toEqual({ error: expect.stringContaining(message) }));
});

describe("a badge this device does not know", () => {
  afterEach(() => registerOfflineSessionHandoffs({ attendanceScanner: () => null }));

  it("is left to the server while online and refused offline", async () => {
    registerOfflineSessionHandoffs({ attendanceScanner: () => ({ userId: "user-1", canMark: true, selfScanOnly: false, linkedStaffId: null }) });
    const init: RequestInit = { method: "POST", body: JSON.stringify({ barcode: "SA-NEW1", eventId: "ev-new" }) };
    expect(await answer("/api/v1/staff/attendance/scan", init)).toEqual({ error: "STAFF_NOT_RECOGNIZED: Staff not recognized." });
    page.setOnline(true);
    expect(await answer("/api/v1/staff/attendance/scan", init)).toEqual({ error: LOCAL_API_TEXTS.needsInternet });
  });
});
