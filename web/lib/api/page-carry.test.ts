// @vitest-environment jsdom
import { QueryClient } from "@tanstack/react-query";
import { beforeEach, describe, expect, it, vi } from "vitest";

import { queryClientDefaults } from "./query-client";
import { queryKeys } from "./query-keys";

const ORG = "org-a";
const OTHER_ORG = "org-b";
const T0 = 1_750_000_000_000;
const STALE_TIME = queryClientDefaults.queries.staleTime;

type Carry = typeof import("./page-carry");

/** A new page load of the same window: session storage stays, the page's module memory goes. */
async function nextPage(): Promise<Carry> {
  vi.resetModules();
  return import("./page-carry");
}

function newClient(): QueryClient {
  return new QueryClient({ defaultOptions: queryClientDefaults });
}

/** A page that answered these keys at these times, then went. */
async function pageThatAnswered(answers: Array<{ key: readonly unknown[]; data: unknown; at: number }>, leaveAt: number) {
  const carry = await nextPage();
  const client = newClient();
  carry.hydrateCarriedQueries(client, ORG, leaveAt);
  for (const { key, data, at } of answers) client.setQueryData(key, data, { updatedAt: at });
  carry.saveCarriedQueries(client, ORG, leaveAt);
  return { carry, client };
}

/** What the next page's query client starts with. */
async function nextPageClient(orgId: string | null, at: number) {
  const carry = await nextPage();
  const client = newClient();
  carry.hydrateCarriedQueries(client, orgId, at);
  return { carry, client };
}

/** The bill history as its page reads it: page by page, the key ending with the search. */
const invoiceList = [...queryKeys.modules.shop.invoices(ORG, { kind: "TAX", customerId: "", staffView: false, owner: false }), ""];
const invoices = queryKeys.modules.shop.dashboard(ORG, "today");
const dashboard = queryKeys.modules.shop.dashboard(ORG, { today: "TAX" });
const staffList = queryKeys.staff.list(ORG, "active");
const unread = queryKeys.notificationsUnread(ORG);
const booksStatus = queryKeys.modules.books.status(ORG);
const chatIntegration = queryKeys.modules.shop.chatIntegration(ORG);
/** The reports hub's period summary, as its page asks it. */
const reportsHub = queryKeys.modules.shop.dashboard(ORG, { branchId: "b1", preset: "month", from: "2026-12-01", to: "2026-12-17", invoiceKind: "ALL" });
const hubChannels = queryKeys.modules.channels(ORG, { preset: "month", from: "2026-12-01", to: "2026-12-17" });
const reminders = queryKeys.modules.shop.paymentReminders(ORG);

// Answers of the shapes their queries read (only those are carried).
function figures(invoiceCount = 3) {
  return {
    period: "today",
    salesPaise: "150000",
    invoiceCount,
    profitPaise: "30000",
    netProfitPaise: "30000",
    expenseTotalPaise: "0",
    outstandingCreditPaise: "0",
    lowStockCount: 0,
    stockValueRupees: 1200,
    recentReturnsCount: 0,
    paymentSplit: { CASH: invoiceCount },
  };
}
const TEAM = [{ id: "s-1", name: "Asha", roleTitle: "Cashier" }];
const BOOKS_STATUS = { plan: "pro", books: true, gstReturnJson: false, bankReconciliation: false, einvoice: false, ewayBill: false, currentPeriod: "2025-06", gstinConfigured: true };
const CHAT = { configured: true, enabled: true, autoSendInvoices: false };
const INVOICE_PAGE = {
  items: [{ id: "inv-1", billNumber: "TT/25-26/0001", invoiceKind: "TAX", customerName: null, totalPaise: "25000", paymentMethod: "CASH", createdAt: "2025-06-01T06:30:00.000Z" }],
  nextCursor: null,
  hasMore: false,
};

/** A fitting answer for each of the test's keys. */
function answerFor(key: readonly unknown[]): unknown {
  const text = JSON.stringify(key);
  if (text === JSON.stringify(staffList)) return TEAM;
  if (text === JSON.stringify(unread)) return 3;
  if (text === JSON.stringify(booksStatus)) return BOOKS_STATUS;
  if (text === JSON.stringify(chatIntegration)) return CHAT;
  return figures();
}

beforeEach(() => {
  sessionStorage.clear();
  localStorage.clear();
});

describe("what a page carries to the next", () => {
  it.each([
    { case: "a list answered 30 s ago", key: invoices, age: 30_000, carried: true, stale: false },
    { case: "a list answered 3 min ago (stale: shown, asked again)", key: invoices, age: 180_000, carried: true, stale: true },
    { case: "an answer older than the cache keeps one (10 min)", key: invoices, age: 600_000, carried: false, stale: true },
    { case: "another organisation's answer", key: queryKeys.modules.shop.dashboard(OTHER_ORG, "today"), age: 1_000, carried: false, stale: true },
    { case: "checkout settings (may hold keys)", key: queryKeys.modules.shop.checkoutSettings(ORG), age: 1_000, carried: false, stale: true },
    { case: "a messaging config", key: queryKeys.modules.shop.engagement(ORG, "whatsapp-config"), age: 1_000, carried: false, stale: true },
    { case: "the chat integration's state (no token in it)", key: chatIntegration, age: 1_000, carried: true, stale: false },
  ])("$case: carried $carried", async ({ key, age, carried, stale }) => {
    const leaveAt = T0 + 60_000;
    await pageThatAnswered([{ key, data: answerFor(key), at: leaveAt - age }], leaveAt);
    const { client } = await nextPageClient(ORG, leaveAt + 500);
    expect(client.getQueryData(key)).toEqual(carried ? answerFor(key) : undefined);
    const query = client.getQueryCache().find({ queryKey: key, exact: true });
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(leaveAt + 500);
    try {
      expect(query ? query.isStaleByTime(STALE_TIME) : true).toBe(stale);
    } finally {
      vi.useRealTimers();
    }
    if (carried) expect(client.getQueryState(key)?.dataUpdatedAt).toBe(leaveAt - age);
  });

  it("an answer larger than the limit for one stays behind; the rest go", async () => {
    const big = "x".repeat(500_000);
    const leaveAt = T0;
    await pageThatAnswered(
      [
        { key: invoices, data: { ...figures(), period: big }, at: leaveAt - 1_000 },
        { key: staffList, data: TEAM, at: leaveAt - 2_000 },
      ],
      leaveAt,
    );
    const { client } = await nextPageClient(ORG, leaveAt + 100);
    expect(client.getQueryData(invoices)).toBeUndefined();
    expect(client.getQueryData(staffList)).toEqual(TEAM);
  });

  it("start-work facts reach later pages of the organisation; one about another organisation is not kept and drops nothing", async () => {
    const { carry, client } = await pageThatAnswered([{ key: staffList, data: TEAM, at: T0 }], T0 + 1_000);
    carry.carryStartFact(ORG, "repaired", "done");
    carry.carryStartFact(OTHER_ORG, "repaired", "done");
    carry.saveCarriedQueries(client, ORG, T0 + 1_000);

    const next = await nextPageClient(ORG, T0 + 2_000);
    expect(next.carry.carriedStartFact(ORG, "repaired")).toBe("done");
    expect(next.carry.carriedStartFact(ORG, "never-recorded")).toBeNull();
    expect(next.carry.carriedStartFact(OTHER_ORG, "repaired")).toBeNull();
    expect(next.client.getQueryData(staffList)).toEqual(TEAM);
  });

  it("writes each answer out once as the page goes, and the next page takes up what it wrote", async () => {
    let written = 0;
    const dashboardAnswer = {
      ...figures(),
      toJSON() {
        written += 1;
        return figures();
      },
    };
    const team = [...TEAM, { id: "s-2", name: 'Ravi "R"', roleTitle: "Packer", phone: null }];
    await pageThatAnswered(
      [
        { key: dashboard, data: dashboardAnswer, at: T0 - 1_000 },
        { key: staffList, data: team, at: T0 - 2_000 },
      ],
      T0,
    );
    expect(written).toBe(1);
    const { client } = await nextPageClient(ORG, T0 + 100);
    expect(client.getQueryData(dashboard)).toEqual(figures());
    expect(client.getQueryData(staffList)).toEqual(team);
  });

  it("takes nothing up for another organisation than the one the answers are of", async () => {
    const leaveAt = T0;
    await pageThatAnswered([{ key: staffList, data: TEAM, at: leaveAt - 1_000 }], leaveAt);
    const { client } = await nextPageClient(OTHER_ORG, leaveAt + 100);
    expect(client.getQueryCache().getAll()).toHaveLength(0);
  });
});

describe("a reload", () => {
  it.each([
    { navigation: "navigate", carried: true },
    { navigation: "back_forward", carried: true },
    { navigation: "reload", carried: false },
  ])("after a $navigation the page starts from the carry: $carried", async ({ navigation, carried }) => {
    await pageThatAnswered([{ key: invoices, data: figures(7), at: T0 }], T0 + 1_000);
    vi.stubGlobal("performance", { getEntriesByType: (kind: string) => (kind === "navigation" ? [{ type: navigation }] : []) });
    try {
      const { client } = await nextPageClient(ORG, T0 + 2_000);
      expect(client.getQueryData(invoices)).toEqual(carried ? figures(7) : undefined);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

describe("what a write marks stale for later pages", () => {
  it.each([
    { write: "POST /api/v1/shop/tax-invoices (a bill)", path: "/api/v1/shop/tax-invoices", gone: [invoices, dashboard, reportsHub, hubChannels, reminders, unread, booksStatus], kept: [staffList, chatIntegration] },
    { write: "POST /api/v1/shop/sales?x=1 (an offline bill on the local API)", path: "/api/v1/shop/sales?x=1", gone: [invoices, dashboard, reportsHub, hubChannels, reminders], kept: [staffList] },
    { write: "POST /api/v1/shop/returns (a return)", path: "/api/v1/shop/returns", gone: [invoices, dashboard, reportsHub, hubChannels, reminders, booksStatus], kept: [staffList] },
    // The server's notifications cannot hold a bill it has not been sent; the bill's push marks them.
    { write: "POST /api/v1/shop/tax-invoices answered by the device", path: "/api/v1/shop/tax-invoices", onDevice: true, gone: [invoices, dashboard, booksStatus], kept: [unread, staffList] },
    { write: "POST to an unknown path answered by the device", path: "/api/v1/shop/something-new", onDevice: true, gone: [invoices, unread, staffList], kept: [] },
    { write: "PATCH /api/v1/shop/held-bills/7", path: "/api/v1/shop/held-bills/7", gone: [], kept: [invoices, dashboard, staffList] },
    { write: "POST /api/v1/staff/attendance/scan", path: "/api/v1/staff/attendance/scan", gone: [staffList], kept: [invoices, dashboard] },
    { write: "POST /api/v1/auth/refresh (no data)", path: "/api/v1/auth/refresh", gone: [], kept: [invoices, dashboard, staffList] },
    { write: "POST /api/v1/shop/invoices/quote (a read sent as a POST)", path: "/api/v1/shop/invoices/quote", gone: [], kept: [invoices, dashboard, staffList] },
    { write: "POST to a path the table does not know", path: "/api/v1/shop/something-new", gone: [invoices, dashboard, staffList], kept: [] },
    { write: "a change of the chat integration", path: "/api/v1/shop/whatsapp/config", gone: [chatIntegration], kept: [] },
  ])("$write", async ({ path, gone, kept, onDevice }) => {
    const leaveAt = T0 + 10_000;
    const answers = [invoices, dashboard, reportsHub, hubChannels, reminders, staffList, unread, booksStatus, chatIntegration].map((key) => ({ key, data: answerFor(key), at: T0 }));
    const carry = await nextPage();
    const client = newClient();
    carry.hydrateCarriedQueries(client, ORG, T0);
    for (const { key, data, at } of answers) client.setQueryData(key, data, { updatedAt: at });
    carry.markCarriedWrite(ORG, path, "POST", T0 + 5_000, onDevice);
    carry.saveCarriedQueries(client, ORG, leaveAt);

    const { client: next } = await nextPageClient(ORG, leaveAt + 100);
    for (const key of gone) expect(next.getQueryData(key), JSON.stringify(key)).toBeUndefined();
    for (const key of kept) expect(next.getQueryData(key), JSON.stringify(key)).toEqual(answerFor(key));
  });

  it("a read answered after the write is carried again", async () => {
    const carry = await nextPage();
    const client = newClient();
    carry.hydrateCarriedQueries(client, ORG, T0);
    carry.markCarriedWrite(ORG, "/api/v1/shop/tax-invoices", "POST", T0);
    client.setQueryData(invoices, figures(4), { updatedAt: T0 + 1 });
    carry.saveCarriedQueries(client, ORG, T0 + 2_000);
    const { client: next } = await nextPageClient(ORG, T0 + 3_000);
    expect(next.getQueryData(invoices)).toEqual(figures(4));
  });

  it("a sync push marks by the kinds it sent; a kind the table does not know marks everything", async () => {
    const { outboxKindFamilies, keyInFamily } = await nextPage();
    const touched = (kinds: string[], key: readonly unknown[]) => outboxKindFamilies(kinds).some((family) => keyInFamily(key, family));
    expect(touched(["sale.create"], invoices)).toBe(true);
    expect(touched(["sale.create"], staffList)).toBe(false);
    expect(touched(["sale.create"], chatIntegration)).toBe(false);
    expect(touched(["attendance.check_in"], staffList)).toBe(true);
    expect(touched(["wholesale.order.create"], staffList)).toBe(true);
    expect(touched([], invoices)).toBe(false);
    // What a bill saved on the device left unmarked, its push marks.
    expect(touched(["sale.create"], unread)).toBe(true);
    // A pull that brought bills or returns (marked by the kinds of its rows) reaches every carried report of the hub.
    for (const kind of ["sale.create", "return.create"]) {
      expect([reportsHub, hubChannels, reminders, dashboard].map((key) => touched([kind], key))).toEqual([true, true, true, true]);
    }
  });
});

describe("reads outside the query cache", () => {
  it("one request per page at a time, none while the carried answer is fresh, and again once a write touched it", async () => {
    let asked = 0;
    const load = async () => {
      asked += 1;
      return { unpostedSales: asked };
    };
    let carry = await nextPage();
    const key = carry.carriedReadKey(["books"], "status");
    const now = { at: T0 };
    const options = { freshMs: 60_000, now: () => now.at };
    await Promise.all([carry.carriedRead(ORG, key, load, options), carry.carriedRead(ORG, key, load, options)]);
    expect(asked).toBe(1);

    carry = await nextPage();
    now.at += 30_000;
    expect(await carry.carriedRead(ORG, key, load, options)).toEqual({ unpostedSales: 1 });
    expect(asked).toBe(1);

    carry.markCarriedWrite(ORG, "/api/v1/shop/retail-invoices", "POST", now.at);
    carry = await nextPage();
    expect(await carry.carriedRead(ORG, key, load, options)).toEqual({ unpostedSales: 2 });
    now.at += 61_000;
    expect(await carry.carriedRead(ORG, key, load, options)).toEqual({ unpostedSales: 3 });
  });
});

describe("a read in flight while a write ends", () => {
  it("is used by its page but not carried: it may not hold the write", async () => {
    const carry = await nextPage();
    const key = carry.carriedReadKey(["books"], "status");
    let answer!: (value: string) => void;
    const now = { at: T0 };
    const options = { freshMs: 60_000, now: () => now.at };
    const reading = carry.carriedRead(ORG, key, () => new Promise<string>((resolve) => (answer = resolve)), options);
    now.at += 100;
    carry.markCarriedWrite(ORG, "/api/v1/shop/tax-invoices", "POST", now.at);
    // A read started on this page after the write asks again rather than join the one from before it.
    expect(await carry.carriedRead(ORG, key, async () => "asked after the bill", options)).toBe("asked after the bill");
    answer("before the bill");
    expect(await reading).toBe("before the bill");
    const next = await nextPage();
    expect(await next.carriedRead(ORG, key, async () => "with the bill", options)).toBe("with the bill");
  });
});

describe("the frame's polls across page lives", () => {
  it.each([
    { case: "never ran", lastAt: 0, now: T0, due: 0 },
    { case: "ran 20 s ago (60 s interval)", lastAt: T0 - 20_000, now: T0, due: 40_000 },
    { case: "ran 61 s ago", lastAt: T0 - 61_000, now: T0, due: 0 },
    { case: "ran in the future (clock set back)", lastAt: T0 + 5_000, now: T0, due: 60_000 },
  ])("$case: due in $due ms", async ({ lastAt, now, due }) => {
    const { nextPollInMs } = await nextPage();
    expect(nextPollInMs(60_000, lastAt, now)).toBe(due);
  });
});

describe("sign-in, sign-out and organisation switch", () => {
  async function carriedSomething(carry: Carry) {
    const client = newClient();
    carry.hydrateCarriedQueries(client, ORG, T0);
    client.setQueryData(staffList, TEAM, { updatedAt: T0 });
    carry.carrySyncMemory(ORG, { takenUpAt: T0, lastTickAt: T0, lastPullOnlyAt: T0 });
    carry.carryStartFact(ORG, "repaired", "done");
    await carry.carriedRead(ORG, "books|status", async () => "status", { freshMs: 60_000, now: () => T0 });
    carry.saveCarriedQueries(client, ORG, T0 + 1_000);
    return client;
  }

  it.each([
    { case: "sign-out (no organisation)", to: null },
    { case: "organisation switch", to: OTHER_ORG },
  ])("$case drops every carried answer and the scheduler's memory", async ({ to }) => {
    localStorage.setItem("activeOrganizationId", ORG);
    vi.resetModules();
    const carry = await import("./page-carry");
    const client = await carriedSomething(carry);
    const api = await import("./api-client");
    api.setActiveOrganizationId(to);
    // What the page still holds from before is not saved when it goes.
    carry.saveCarriedQueries(client, ORG, T0 + 1_500);

    const next = await nextPage();
    const nextClient = newClient();
    next.hydrateCarriedQueries(nextClient, ORG, T0 + 2_000);
    expect(nextClient.getQueryCache().getAll()).toHaveLength(0);
    expect(next.carriedSyncMemory(ORG, T0 + 2_000)).toEqual({ takenUpAt: 0, lastTickAt: 0, lastPullOnlyAt: 0 });
    expect(next.carriedStartFact(ORG, "repaired")).toBeNull();
    let asked = false;
    await next.carriedRead(ORG, "books|status", async () => ((asked = true), "fresh"), { freshMs: 60_000, now: () => T0 + 2_000 });
    expect(asked).toBe(true);
  });

  it("a sign-in (the session's shared reads dropped) drops the carry too; the same organisation set again keeps it", async () => {
    localStorage.setItem("activeOrganizationId", ORG);
    vi.resetModules();
    const carry = await import("./page-carry");
    await carriedSomething(carry);
    const api = await import("./api-client");
    api.setActiveOrganizationId(ORG);
    expect(carry.carriedSyncMemory(ORG, T0 + 2_000).takenUpAt).toBe(T0);
    expect(carry.carriedStartFact(ORG, "repaired")).toBe("done");

    const { clearSharedReads } = await import("./shared-reads");
    clearSharedReads();
    expect(carry.carriedSyncMemory(ORG, T0 + 2_000).takenUpAt).toBe(0);
    expect(carry.carriedStartFact(ORG, "repaired")).toBeNull();
  });

  it("a change of branch leaves the answers read for the other branch behind; the same branch set again keeps them", async () => {
    localStorage.setItem("activeOrganizationId", ORG);
    localStorage.setItem("activeBranchId", "branch-1");
    vi.resetModules();
    const carry = await import("./page-carry");
    const api = await import("./api-client");
    const client = newClient();
    carry.hydrateCarriedQueries(client, ORG, Date.now());
    client.setQueryData(staffList, TEAM);
    api.setActiveBranchId("branch-1");
    carry.saveCarriedQueries(client, ORG);
    expect((await nextPageClient(ORG, Date.now())).client.getQueryData(staffList)).toEqual(TEAM);

    api.setActiveBranchId("branch-2");
    carry.saveCarriedQueries(client, ORG);
    expect((await nextPageClient(ORG, Date.now())).client.getQueryData(staffList)).toBeUndefined();
  });

  it("another user's carry is dropped when the session names its user", async () => {
    const carry = await nextPage();
    carry.confirmCarryOwner("user-1", ORG);
    const client = await carriedSomething(carry);
    expect(client.getQueryData(staffList)).toEqual(TEAM);
    const next = await nextPage();
    const nextClient = newClient();
    next.hydrateCarriedQueries(nextClient, ORG, T0 + 2_000);
    expect(nextClient.getQueryData(staffList)).toEqual(TEAM);
    expect(next.carriedStartFact(ORG, "repaired")).toBe("done");
    next.confirmCarryOwner("user-2", ORG);
    expect(nextClient.getQueryData(staffList)).toBeUndefined();
    expect(next.carriedSyncMemory(ORG, T0 + 2_000).takenUpAt).toBe(0);
    expect(next.carriedStartFact(ORG, "repaired")).toBeNull();
  });
});

describe("while the server does not answer", () => {
  it("carries no answers (the next page reads the device's own again) but carries that the server is away", async () => {
    const carry = await nextPage();
    const client = newClient();
    carry.hydrateCarriedQueries(client, ORG, T0);
    client.setQueryData(invoices, figures(), { updatedAt: T0 });
    carry.carryServerReachable(false, T0);
    carry.saveCarriedQueries(client, ORG, T0 + 1_000);

    const { client: next, carry: nextCarry } = await nextPageClient(ORG, T0 + 2_000);
    expect(next.getQueryData(invoices)).toBeUndefined();
    expect(nextCarry.carriedServerReachable()).toBe(false);

    // Nor is a read outside the query cache taken from the carry meanwhile.
    let asked = 0;
    await nextCarry.carriedRead(ORG, "books|status", async () => (asked += 1), { freshMs: 60_000, now: () => T0 + 2_000 });
    await nextCarry.carriedRead(ORG, "books|status", async () => (asked += 1), { freshMs: 60_000, now: () => T0 + 2_100 });
    expect(asked).toBe(2);

    // Its first answer again: what the page read meanwhile is asked again.
    next.setQueryData(invoices, figures(), { updatedAt: T0 + 2_500 });
    nextCarry.carryServerReachable(true, T0 + 3_000);
    expect(next.getQueryState(invoices)?.isInvalidated).toBe(true);
    expect((await nextPage()).carriedServerReachable()).toBe(true);
  });
});

describe("when the page goes", () => {
  it("saves its answers once for the next page, though it turns hidden after its pagehide", async () => {
    const carry = await nextPage();
    carry.setCarryOrganizationSource(() => ORG);
    const client = newClient();
    carry.hydrateCarriedQueries(client, ORG);
    client.setQueryData(staffList, TEAM);
    const writes = vi.spyOn(Storage.prototype, "setItem");
    const visibility = vi.spyOn(document, "visibilityState", "get").mockReturnValue("hidden");
    try {
      window.dispatchEvent(new Event("pagehide"));
      document.dispatchEvent(new Event("visibilitychange"));
      expect(writes.mock.calls.filter(([key]) => key === carry.PAGE_CARRY_KEYS.queries)).toHaveLength(1);
    } finally {
      writes.mockRestore();
      visibility.mockRestore();
    }
    expect((await nextPageClient(ORG, Date.now())).client.getQueryData(staffList)).toEqual(TEAM);
  });
});

describe("a malformed carry", () => {
  /** A page that carried the invoices and the staff list, then a change to the staff list's stored entry. */
  async function carriedWith(plant: (entries: Record<string, unknown>[]) => unknown) {
    const leaveAt = T0 + 60_000;
    const { carry } = await pageThatAnswered(
      [
        { key: invoices, data: figures(), at: leaveAt - 1_000 },
        { key: staffList, data: TEAM, at: leaveAt - 1_000 },
        { key: unread, data: 3, at: leaveAt - 1_000 },
      ],
      leaveAt,
    );
    const stored = JSON.parse(sessionStorage.getItem(carry.PAGE_CARRY_KEYS.queries) ?? "{}") as { queries: Record<string, unknown>[] };
    const staff = stored.queries.findIndex((entry) => JSON.stringify(entry.queryKey) === JSON.stringify(staffList));
    const planted = plant(stored.queries.slice(staff, staff + 1));
    stored.queries.splice(staff, 1, ...(Array.isArray(planted) ? planted : [planted]));
    sessionStorage.setItem(carry.PAGE_CARRY_KEYS.queries, JSON.stringify(stored));
    return nextPageClient(ORG, leaveAt + 500);
  }

  it.each([
    { case: "an entry that is null", plant: () => null },
    { case: "an empty entry", plant: () => ({}) },
    { case: "a key that is an object", plant: ([entry]: Record<string, unknown>[]) => ({ ...entry, queryKey: { org: ORG } }) },
    { case: "a key its hash does not name", plant: ([entry]: Record<string, unknown>[]) => ({ ...entry, queryKey: [...staffList, "x"] }) },
    { case: "an answer that is a string", plant: ([entry]: Record<string, unknown>[]) => ({ ...entry, data: "Asha" }) },
    { case: "an answer that is a string, stored as one", plant: ([entry]: Record<string, unknown>[]) => ({ ...entry, data: "Asha", kind: "string" }) },
    { case: "a list whose members lack their fields", plant: ([entry]: Record<string, unknown>[]) => ({ ...entry, data: [{ id: "s-1" }] }) },
    { case: "an answer without its time", plant: ([entry]: Record<string, unknown>[]) => ({ ...entry, dataUpdatedAt: "soon" }) },
    { case: "an entry that is a list", plant: () => [[1, 2]] },
  ])("$case is dropped; the other answers are taken up", async ({ plant }) => {
    const { client } = await carriedWith(plant);
    expect(client.getQueryData(staffList)).toBeUndefined();
    expect(client.getQueryData(invoices)).toEqual(figures());
    expect(client.getQueryData(unread)).toBe(3);
    expect(client.getQueryState(invoices)?.status).toBe("success");
  });

  it("a list read page by page is taken up as such, and dropped when a page is missing", async () => {
    const carry = await nextPage();
    const client = newClient();
    carry.hydrateCarriedQueries(client, ORG, T0);
    await client.fetchInfiniteQuery({ queryKey: invoiceList, queryFn: async () => INVOICE_PAGE, initialPageParam: null, getNextPageParam: () => undefined });
    carry.saveCarriedQueries(client, ORG, Date.now());
    const stored = sessionStorage.getItem(carry.PAGE_CARRY_KEYS.queries) ?? "";
    const taken = (await nextPageClient(ORG, Date.now())).client.getQueryCache().find({ queryKey: invoiceList, exact: true });
    expect(taken?.queryType).toBe("infinite");
    expect(taken?.state.data).toEqual({ pages: [INVOICE_PAGE], pageParams: [null] });

    sessionStorage.setItem(carry.PAGE_CARRY_KEYS.queries, stored.replace(JSON.stringify(INVOICE_PAGE), "null"));
    expect((await nextPageClient(ORG, Date.now())).client.getQueryData(invoiceList)).toBeUndefined();
  });

  it.each([
    { case: "a list of entries that is a text", value: { v: 2, orgId: ORG, queries: "all" } },
    { case: "a carry that is a text", value: "queries" },
    { case: "an older carry", value: { v: 1, orgId: ORG, queries: [] } },
  ])("$case takes nothing up", async ({ value }) => {
    const carry = await nextPage();
    carry.confirmCarryOwner("user-1", ORG);
    sessionStorage.setItem(carry.PAGE_CARRY_KEYS.queries, JSON.stringify(value));
    const { client } = await nextPageClient(ORG, T0);
    expect(client.getQueryCache().getAll()).toHaveLength(0);
  });

  it("carried reads, write marks and the window's facts of the wrong shape are dropped and asked again", async () => {
    const carry = await nextPage();
    carry.confirmCarryOwner("user-1", ORG);
    const key = carry.carriedReadKey(["books"], "status");
    sessionStorage.setItem(
      carry.PAGE_CARRY_KEYS.state,
      JSON.stringify({ v: 1, orgId: ORG, userId: "user-1", reads: { [key]: null, other: "text" }, marks: { books: "now", "": null }, sync: { [ORG]: [] }, facts: { repaired: 1 } }),
    );
    sessionStorage.setItem(carry.PAGE_CARRY_KEYS.window, JSON.stringify({ v: 1, serverReachable: true, reachabilityAt: "x", reads: { "app-version": { at: T0 } } }));
    const next = await nextPage();
    const options = { freshMs: 60_000, now: () => T0 + 1_000 };
    expect(await next.carriedRead(ORG, key, async () => ({ asked: true }), options)).toEqual({ asked: true });
    expect(await next.carriedRead(null, "app-version", async () => "asked", options)).toBe("asked");
    expect(next.carriedSyncMemory(ORG, T0)).toEqual({ takenUpAt: 0, lastTickAt: 0, lastPullOnlyAt: 0 });
    expect(next.carriedStartFact(ORG, "repaired")).toBeNull();
    // A write mark of the wrong shape marks nothing: a read after it is carried as usual.
    expect(await (await nextPage()).carriedRead(ORG, key, async () => ({ asked: "again" }), options)).toEqual({ asked: true });
  });

  it("a carried read its reader cannot use is asked again", async () => {
    const carry = await nextPage();
    const options = { freshMs: 60_000, now: () => T0 };
    await carry.carriedRead(null, "app-version", async () => "not a document", options);
    const next = await nextPage();
    const accept = (value: unknown) => typeof value === "object" && value !== null;
    expect(await next.carriedRead(null, "app-version", async () => ({ latest: "1.0.3" }), { ...options, accept })).toEqual({ latest: "1.0.3" });
  });

  it("Try again drops the whole carry and the answers the page took from it", async () => {
    const { client, carry } = await carriedWith(([entry]) => entry);
    client.setQueryData(booksStatus, { asked: "here" });
    carry.carryServerReachable(false, T0);
    expect(client.getQueryData(staffList)).toEqual(TEAM);
    carry.dropPageCarry();
    expect(client.getQueryData(staffList)).toBeUndefined();
    expect(client.getQueryData(invoices)).toBeUndefined();
    expect(client.getQueryData(booksStatus)).toEqual({ asked: "here" });
    for (const key of Object.values(carry.PAGE_CARRY_KEYS)) expect(sessionStorage.getItem(key)).toBeNull();
    expect((await nextPage()).carriedServerReachable()).toBe(true);
  });
});
