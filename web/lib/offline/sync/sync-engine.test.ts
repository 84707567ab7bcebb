// The sync engine against the stub server, from a page of the desktop shell
// with its own empty IndexedDB.
import { IDBDatabase, IDBFactory, IDBKeyRange, IDBObjectStore } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { installBrowserLikeFetch, installPageHost, SHELL_USER_AGENT } from "@/tests/support/page-host";
import { addBulkShop } from "@/tests/support/stub-bulk";
import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, postTestSurface, useStub } from "@/tests/support/stub-server";

import { stockVersionOf, syncRecordsOf } from "../../../../stub-server/src/routes/sync";
import type { LoggedRequest } from "../../../../stub-server/src/state";
import type * as LocalDbModule from "../store/local-db";
import type { JsonObject, OutboxItem, OutboxKind, ShopLocalDb } from "../store/local-db-types";
import type * as OutboxModule from "./outbox";
import type * as SyncEngineModule from "./sync-engine";
import type * as SyncStoreModule from "./sync-store";

// The session part is not built yet; the client asks this stand-in for its token.
const handoffs = vi.hoisted(() => ({ accessToken: null as string | null }));
vi.mock("../../api/api-handoffs", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../api/api-handoffs")>()),
  getValidAccessToken: async () => handoffs.accessToken,
}));

const SHELL_PAGE = "vantrel://app.localhost/dashboard/index.html";
const ORG = FIXTURE_IDS.testTraders;
const BRAKE_PADS = "d0000000-0000-4000-8000-000000000001"; // 40 in stock on the stub
const ENGINE_OIL = "d0000000-0000-4000-8000-000000000002"; // 120 in stock
const NOT_ENOUGH_STOCK_HINT = "Not enough stock on the server. Refresh inventory from cloud, adjust quantities, then retry.";
const STOCK_CONFLICT_MESSAGE =
  "Stock changed on another device. Open Settings → Storage → Repair full catalog from cloud, then retry sync.";

// A pull of a shop at size writes thousands of rows through the fake
// IndexedDB, which is plain JavaScript: several seconds of CPU on a quiet
// machine, and several times that beside builds and other test files on a
// loaded one (past the suite's 20 s). These tests wait for that work to end,
// not for a clock, so a pull that hangs or fails still fails them.
const BULK_PULL_TIMEOUT_MS = 90_000;

const stub = useStub();
let engine: typeof SyncEngineModule;
let outbox: typeof OutboxModule;
let syncStore: typeof SyncStoreModule;
let localDb: typeof LocalDbModule;
let db: ShopLocalDb;

// The server origin is compiled in when the modules load, and the page's
// store, run queue and status live in module memory: each test loads them afresh.
beforeEach(async () => {
  handoffs.accessToken = (await stub.tokens(FIXTURE_EMAILS.owner)).accessToken;
  vi.stubEnv("NEXT_PUBLIC_SERVER_ORIGIN", stub.origin);
  vi.resetModules();
  installPageHost({
    url: SHELL_PAGE,
    userAgent: SHELL_USER_AGENT,
    shellInvoke: async (command) => {
      if (command === "list_shop_orgs") return [];
      if (command === "save_shop_db") return { path: "/tmp/shop.db" };
      return null;
    },
  });
  installBrowserLikeFetch();
  vi.stubGlobal("indexedDB", new IDBFactory());
  const client = await import("../../api/api-client");
  client.setActiveOrganizationId(ORG);
  engine = await import("./sync-engine");
  outbox = await import("./outbox");
  syncStore = await import("./sync-store");
  localDb = await import("../store/local-db");
  db = localDb.getLocalDb();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
});

// ---------------------------------------------------------------------------
// Helpers

async function apiCalls(path: string): Promise<LoggedRequest[]> {
  return (await stub.requests()).filter((request) => request.path === path);
}

function pushedIds(request: LoggedRequest): string[] {
  return (request.body as { items: Array<{ id: string }> }).items.map((item) => item.id);
}

function outboxItem(id: string, changes: Partial<OutboxItem> = {}): OutboxItem {
  return {
    id,
    orgId: ORG,
    kind: "expense.create",
    payload: { clientId: id, amountRupees: 100, category: "Tea" },
    status: "PENDING",
    createdAt: "2025-06-01T10:00:00.000Z",
    attempts: 0,
    ...changes,
  };
}

/** A bill made on this device: its local record and its outbox item. */
async function offlineSale(id: string, lines: Array<{ inventoryItemId: string; qty: number }>): Promise<void> {
  const items = lines.map((line) => ({ ...line, name: "Line", priceRupees: 100 }));
  const sale = {
    id,
    organizationId: ORG,
    branchId: FIXTURE_IDS.mainBranch,
    billNumber: "MAIN/25-26/0001",
    invoiceKind: "TAX",
    items,
    itemsJson: items,
    createdAt: "2025-06-01T09:00:00.000Z",
    status: "COMPLETED",
    _pendingSync: true,
  };
  await engine.saveLocalSale(ORG, sale);
  await outbox.enqueueOutbox(ORG, "sale.create", { clientId: id, billNumber: sale.billNumber, invoiceKind: "TAX", items }, id);
}

async function outboxEntry(id: string): Promise<OutboxItem | null> {
  return db.getById<OutboxItem>("outbox", id);
}

function stubItemQuantity(itemId: string): number | undefined {
  return stub.server.state.data.items.find((item) => item.id === itemId)?.quantity;
}

function status() {
  return syncStore.useSyncStore.getState();
}

// ---------------------------------------------------------------------------

describe("pushing the outbox", () => {
  it("sends 120 pending items as 50, 50 and 20, oldest first", async () => {
    const base = Date.parse("2025-06-01T10:00:00.000Z");
    const ids = Array.from({ length: 120 }, (_, index) => `exp-${String(index).padStart(3, "0")}`);
    // Stored newest first, so the order sent comes from createdAt, not from storage.
    for (const [index, id] of [...ids.entries()].reverse()) {
      await db.enqueue(outboxItem(id, { createdAt: new Date(base + index * 1000).toISOString() }));
    }

    for (let run = 0; run < 3; run += 1) await engine.runSync(ORG, { force: true });

    const pushes = await apiCalls("/api/v1/sync/push");
    expect(pushes.map((push) => pushedIds(push))).toEqual([ids.slice(0, 50), ids.slice(50, 100), ids.slice(100)]);
    expect(new Set((await db.getAll<OutboxItem>("outbox", ORG)).map((item) => item.status))).toEqual(new Set(["DONE"]));
    // Nothing is pulled while changes still wait; after the last batch the server posts and the device pulls.
    expect(await apiCalls("/api/v1/sync/outbox/drain")).toHaveLength(1);
    expect(await apiCalls("/api/v1/sync/wholesale/pull")).toHaveLength(1);
    expect(status()).toMatchObject({ connection: "online", pending: 0, lastError: null });
  });

  it("leaves an item the answer left out SYNCING until 300 s after its push began, then sends it again", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    const start = Date.parse("2025-06-01T12:00:00.000Z");
    vi.setSystemTime(start);
    // Created an hour before it is sent: being old is not being stuck.
    await db.enqueue(outboxItem("exp-a", { createdAt: new Date(start - 3_600_000).toISOString() }));
    await db.enqueue(outboxItem("exp-b", { createdAt: new Date(start - 3_500_000).toISOString() }));
    await stub.fault({
      method: "POST",
      path: "/api/v1/sync/push",
      status: 200,
      contentType: "application/json",
      body: JSON.stringify({ data: { results: [{ id: "exp-a", status: "applied" }] } }),
      times: 1,
    });

    await engine.runSync(ORG, { force: true });
    expect((await outboxEntry("exp-a"))?.status).toBe("DONE");
    expect(await outboxEntry("exp-b")).toMatchObject({ status: "SYNCING", syncStartedAt: new Date(start).toISOString() });

    vi.setSystemTime(start + 299_000);
    await engine.runSync(ORG, { force: true });
    expect((await outboxEntry("exp-b"))?.status).toBe("SYNCING");
    expect(await apiCalls("/api/v1/sync/push")).toHaveLength(1);
    expect(status()).toMatchObject({ stuckCount: 0 });

    // Counted as waiting from then on; the next run puts it back in line and sends it.
    vi.setSystemTime(start + 300_000);
    expect(await outbox.refreshOutboxSummary(ORG)).toMatchObject({ pending: 1, stuck: 0, syncing: 0 });
    expect((await outboxEntry("exp-b"))?.status).toBe("SYNCING");

    await engine.runSync(ORG, { force: true });
    const pushes = await apiCalls("/api/v1/sync/push");
    expect(pushes.map(pushedIds)).toEqual([["exp-a", "exp-b"], ["exp-b"]]);
    expect((await outboxEntry("exp-b"))?.status).toBe("DONE");
  });

  it("counts the outbox without opening a write transaction, whatever state its items are in", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    const start = Date.parse("2025-06-01T12:00:00.000Z");
    vi.setSystemTime(start);
    const startedAt = (msAgo: number) => new Date(start - msAgo).toISOString();
    await db.enqueue(outboxItem("exp-pending"));
    await db.enqueue(outboxItem("exp-error", { status: "ERROR", attempts: 2, lastError: "Push failed" }));
    await db.enqueue(outboxItem("exp-dead", { status: "DEAD", attempts: 8 }));
    await db.enqueue(outboxItem("exp-done", { status: "DONE" }));
    // Left SYNCING by a page that went, by an older version (no page life), and
    // by this page: one push just begun, one unanswered for 300 s.
    await db.enqueue(outboxItem("exp-gone", { status: "SYNCING", syncPageLife: "a-page-gone", syncStartedAt: startedAt(1_000) }));
    await db.enqueue(outboxItem("exp-older", { status: "SYNCING", syncStartedAt: startedAt(1_000) }));
    // Taking an item into a push stamps it with this page's life.
    await db.enqueue(outboxItem("exp-in-flight"));
    await db.markOutbox("exp-in-flight", "SYNCING", null, 0);
    vi.setSystemTime(start - 300_000);
    await db.enqueue(outboxItem("exp-lost"));
    await db.markOutbox("exp-lost", "SYNCING", null, 0);
    vi.setSystemTime(start);
    const stored = await db.getAll<OutboxItem>("outbox", ORG);

    const modes: IDBTransactionMode[] = [];
    const { transaction } = IDBDatabase.prototype;
    const spy = vi
      .spyOn(IDBDatabase.prototype, "transaction")
      .mockImplementation(function (this: IDBDatabase, ...args: Parameters<IDBDatabase["transaction"]>) {
        modes.push(args[1] ?? "readonly");
        return transaction.apply(this, args);
      });
    try {
      // Twice: the first count of a window also runs the repair of older versions' records.
      for (let count = 0; count < 2; count += 1) {
        expect(await outbox.refreshOutboxSummary(ORG)).toEqual({ pending: 5, error: 1, dead: 1, stuck: 0, syncing: 1 });
      }
    } finally {
      spy.mockRestore();
    }

    expect(modes.length).toBeGreaterThan(0);
    expect(modes.filter((mode) => mode !== "readonly")).toEqual([]);
    expect(await db.getAll<OutboxItem>("outbox", ORG)).toEqual(stored);
    expect(status()).toMatchObject({ pending: 5, errorCount: 1, deadCount: 1, stuckCount: 0 });
  });

  it("sends once, on the next run, what a page that died mid-push left SYNCING", async () => {
    await db.enqueue(outboxItem("exp-a"));
    // The page that pushed it went before the answer came.
    await db.enqueue(outboxItem("exp-b", { status: "SYNCING", syncPageLife: "a-page-gone", syncStartedAt: new Date().toISOString() }));

    // The new page's count shows it waiting and leaves it as the dead page left it.
    expect(await outbox.refreshOutboxSummary(ORG)).toMatchObject({ pending: 2, stuck: 0, syncing: 0 });
    expect(await outboxEntry("exp-b")).toMatchObject({ status: "SYNCING", syncPageLife: "a-page-gone" });
    expect(status()).toMatchObject({ pending: 2, stuckCount: 0 });

    // Runs asked together, with counts between them, push it once.
    await Promise.all([
      engine.runSync(ORG, { force: true }),
      outbox.refreshOutboxSummary(ORG),
      engine.runSync(ORG, { force: true }),
      outbox.refreshOutboxSummary(ORG),
    ]);
    await engine.syncRunsSettled(ORG);

    expect((await apiCalls("/api/v1/sync/push")).map(pushedIds)).toEqual([["exp-a", "exp-b"]]);
    expect(await outboxEntry("exp-b")).toMatchObject({ status: "DONE" });
    expect(status()).toMatchObject({ pending: 0, stuckCount: 0, connection: "online" });
  });

  it("puts the batch back when the push gets no answer", async () => {
    await db.enqueue(outboxItem("exp-a"));
    await stub.fault({ method: "POST", path: "/api/v1/sync/push", drop: true, times: 1 });

    await engine.runSync(ORG, { force: true });

    expect(await outboxEntry("exp-a")).toMatchObject({ status: "PENDING", attempts: 0 });
    expect(status().connection).toBe("error");
    expect(status().lastError).toMatch(/Could not reach/);
  });

  it("never sends an item twice when a forced run comes while one is pushing", async () => {
    for (const id of ["exp-a", "exp-b", "exp-c"]) await db.enqueue(outboxItem(id));
    await stub.fault({ method: "POST", path: "/api/v1/sync/push", delayMs: 300, times: 1 });

    const first = engine.runSync(ORG, { force: true });
    // Let the first run reach its push before the others arrive.
    await vi.waitFor(async () => expect(await apiCalls("/api/v1/sync/push")).toHaveLength(1));
    await Promise.all([engine.runSync(ORG, { force: true }), engine.runSync(ORG, { force: true }), engine.runSync(ORG), first]);

    const pushes = await apiCalls("/api/v1/sync/push");
    expect(pushes.flatMap(pushedIds)).toEqual(["exp-a", "exp-b", "exp-c"]);
    expect(syncRecordsOf(stub.server.state, ORG).expenses).toHaveLength(3);
    // The queued forced run still ran after the first one: it found nothing to push and pulled.
    expect((await apiCalls("/api/v1/sync/wholesale/pull")).length).toBe(2);
  });

  it("is settled once the forced run queued behind the current one has ended, not when the current one has", async () => {
    await db.enqueue(outboxItem("exp-a"));
    await stub.fault({ method: "POST", path: "/api/v1/sync/push", delayMs: 300, times: 1 });
    void engine.runSync(ORG, { force: true });
    await vi.waitFor(async () => expect(await apiCalls("/api/v1/sync/push")).toHaveLength(1));
    // A bill made while the first push is on its way: its forced run waits behind that run.
    await db.enqueue(outboxItem("exp-b"));
    void engine.runSync(ORG, { force: true });
    const settled = engine.syncRunsSettled(ORG);

    await engine.runSync(ORG);
    expect(syncRecordsOf(stub.server.state, ORG).expenses.map((expense) => expense.id)).toEqual(["exp-a"]);
    await settled;
    expect(syncRecordsOf(stub.server.state, ORG).expenses.map((expense) => expense.id).sort()).toEqual(["exp-a", "exp-b"]);
    expect((await outboxEntry("exp-b"))?.status).toBe("DONE");
  });

  it("never sends an item twice when two forced runs start together", async () => {
    for (const id of ["exp-a", "exp-b"]) await db.enqueue(outboxItem(id));

    await Promise.all([engine.runSync(ORG, { force: true }), engine.runSync(ORG, { force: true })]);

    expect((await apiCalls("/api/v1/sync/push")).flatMap(pushedIds)).toEqual(["exp-a", "exp-b"]);
  });

  it("spaces unforced runs 30 s apart", async () => {
    await engine.runSync(ORG);
    await db.enqueue(outboxItem("exp-a"));
    await engine.runSync(ORG);
    expect(await apiCalls("/api/v1/sync/push")).toHaveLength(0);
    await engine.runSync(ORG, { force: true });
    expect(await apiCalls("/api/v1/sync/push")).toHaveLength(1);
  });

  it("does nothing but say so while offline", async () => {
    vi.stubGlobal("navigator", { userAgent: SHELL_USER_AGENT, onLine: false });
    await db.enqueue(outboxItem("exp-a"));
    await engine.runSync(ORG, { force: true });
    expect(status().connection).toBe("offline");
    expect(await stub.requests()).toHaveLength(0);
  });
});

describe("what a later page takes from an earlier one's reads", () => {
  /** Counts the store's transactions while `work` runs. */
  async function transactionsDuring(work: () => Promise<unknown>): Promise<number> {
    const { transaction } = IDBDatabase.prototype;
    let count = 0;
    const spy = vi.spyOn(IDBDatabase.prototype, "transaction").mockImplementation(function (this: IDBDatabase, ...args: Parameters<IDBDatabase["transaction"]>) {
      count += 1;
      return transaction.apply(this, args);
    });
    try {
      await work();
    } finally {
      spy.mockRestore();
    }
    return count;
  }

  const CATALOGUE_META = { orgId: ORG, cursor: null, lastSyncAt: null, lastError: null, billSeq: 0, fiscalYear: "2025-26", windowDays: 3650, catalogSynced: true };

  it("takes an empty outbox and a whole catalogue as found until the store is written again", async () => {
    await db.setMeta(CATALOGUE_META);
    expect(await outbox.refreshOutboxSummary(ORG)).toEqual({ pending: 0, error: 0, dead: 0, stuck: 0, syncing: 0 });
    expect(await engine.catalogPullUnfinished(ORG)).toBe(false);

    // Another page of the window: the page's own memory is gone, the window's session storage is not.
    vi.resetModules();
    engine = await import("./sync-engine");
    outbox = await import("./outbox");
    syncStore = await import("./sync-store");
    db = (await import("../store/local-db")).getLocalDb();
    expect(
      await transactionsDuring(async () => {
        expect(await outbox.refreshOutboxSummary(ORG)).toEqual({ pending: 0, error: 0, dead: 0, stuck: 0, syncing: 0 });
        expect(await engine.catalogPullUnfinished(ORG)).toBe(false);
      }),
    ).toBe(0);
    expect(status()).toMatchObject({ pending: 0, outboxCountedFor: ORG });

    // Any write makes the next page read again: a change waiting, a pull cut short.
    await db.enqueue(outboxItem("exp-a"));
    await db.setMeta({ ...CATALOGUE_META, catalogPull: { since: null, windowDays: 3650, cursor: null, inventoryCursor: "x", recordsCursor: null } });
    expect(await outbox.refreshOutboxSummary(ORG)).toMatchObject({ pending: 1 });
    expect(await engine.catalogPullUnfinished(ORG)).toBe(true);
  });

  it("counts afresh every time while anything is in the outbox", async () => {
    await db.enqueue(outboxItem("exp-dead", { status: "DEAD", attempts: 8 }));
    for (let count = 0; count < 2; count += 1) {
      expect(await transactionsDuring(() => outbox.refreshOutboxSummary(ORG))).toBeGreaterThan(0);
    }
    expect(status()).toMatchObject({ deadCount: 1 });
  });

  it("reads again in a browser, where another tab may write the same store", async () => {
    installPageHost({ url: "http://127.0.0.1/dashboard/" });
    vi.resetModules();
    vi.stubGlobal("indexedDB", new IDBFactory());
    outbox = await import("./outbox");
    db = (await import("../store/local-db")).getLocalDb();
    await db.setMeta(CATALOGUE_META);
    await outbox.refreshOutboxSummary(ORG);
    expect(await transactionsDuring(() => outbox.refreshOutboxSummary(ORG))).toBeGreaterThan(0);
  });
});

describe("bills reaching the server", () => {
  it("makes one bill of a sale pushed twice, which keeps the number it was printed with", async () => {
    await offlineSale("sale-1", [{ inventoryItemId: BRAKE_PADS, qty: 3 }]);

    await engine.runSync(ORG, { force: true });
    const local = await db.getById<JsonObject>("sales", "sale-1");
    expect(local).toMatchObject({ billNumber: "MAIN/25-26/0001" });
    expect(local).not.toHaveProperty("_pendingSync");
    expect(await outboxEntry("sale-1")).toMatchObject({ status: "DONE" });

    // The same change sent again (a retry after a lost answer) is answered
    // with the bill made the first time.
    await db.resetOutboxForRetry("sale-1");
    await engine.runSync(ORG, { force: true });

    const pushes = await apiCalls("/api/v1/sync/push");
    expect(pushes.flatMap(pushedIds)).toEqual(["sale-1", "sale-1"]);
    expect(syncRecordsOf(stub.server.state, ORG).sales.map((sale) => sale.billNumber)).toEqual(["MAIN/25-26/0001"]);
    expect(stubItemQuantity(BRAKE_PADS)).toBe(37);
    expect(await db.getById<JsonObject>("sales", "sale-1")).toMatchObject({ billNumber: "MAIN/25-26/0001" });
    expect(await outboxEntry("sale-1")).toMatchObject({ status: "DONE" });
  });

  it("keeps the server's record of a bill that another page's pull stored while the push was being confirmed", async () => {
    await offlineSale("sale-1", [{ inventoryItemId: BRAKE_PADS, qty: 1 }]);
    vi.stubGlobal("IDBKeyRange", IDBKeyRange);
    // Once the push is answered, the first read of the bill lets another
    // page's pull store the server's record of it, as that page would at any
    // moment; the store runs the pull's write as soon as the read allows.
    let answered = false;
    const pageFetch = globalThis.fetch;
    vi.stubGlobal("fetch", async (input: RequestInfo | URL, init?: RequestInit) => {
      const response = await pageFetch(input, init);
      if (new URL(String(input)).pathname === "/api/v1/sync/push") answered = true;
      return response;
    });
    const pulled: Array<Promise<void>> = [];
    const { get } = IDBObjectStore.prototype;
    const reads = vi.spyOn(IDBObjectStore.prototype, "get").mockImplementation(function (this: IDBObjectStore, ...args: Parameters<IDBObjectStore["get"]>) {
      if (answered && pulled.length === 0 && this.name === "sales" && args[0] === "sale-1") {
        const onServer = syncRecordsOf(stub.server.state, ORG).sales.find((sale) => sale.id === "sale-1");
        const record = { ...(onServer as unknown as JsonObject), noteFromServer: "taken at the head office" };
        pulled.push(db.putAll("sales", [{ id: "sale-1", orgId: ORG, data: record }]));
      }
      return get.apply(this, args);
    });

    await engine.pushOutbox(ORG);
    reads.mockRestore();
    expect(pulled).toHaveLength(1);
    await Promise.all(pulled);

    const local = await db.getById<JsonObject>("sales", "sale-1");
    expect(local).toMatchObject({ billNumber: "MAIN/25-26/0001", noteFromServer: "taken at the head office" });
    expect(local).not.toHaveProperty("_pendingSync");
  });

  it("marks what a pushed bill touches stale for this page and the next, as the server now holds it", async () => {
    const carry = await import("../../api/page-carry");
    const books = carry.carriedReadKey(["books"], "status");
    const options = { freshMs: 60_000 };
    expect(await carry.carriedRead(ORG, books, async () => "before the push", options)).toBe("before the push");
    await offlineSale("sale-1", [{ inventoryItemId: BRAKE_PADS, qty: 1 }]);

    await engine.pushOutbox(ORG);

    expect(await carry.carriedRead(ORG, books, async () => "after the push", options)).toBe("after the push");
  });

  it("asks the page's shown bill again once the push has confirmed it, no longer pending", async () => {
    const { QueryObserver } = await import("@tanstack/react-query");
    const { createQueryClient } = await import("../../api/query-client");
    await offlineSale("sale-1", [{ inventoryItemId: ENGINE_OIL, qty: 1 }]);
    const shown = new QueryObserver(createQueryClient(), {
      queryKey: ["org", ORG, "shop", "invoices", { detail: "sale-1" }],
      queryFn: async () => (await db.getById<JsonObject>("sales", "sale-1")) ?? {},
    });
    const answers: JsonObject[] = [];
    const stop = shown.subscribe((result) => {
      if (result.data && !result.isFetching) answers.push(result.data);
    });
    await vi.waitFor(() => expect(answers).toHaveLength(1));
    expect(answers[0]).toMatchObject({ _pendingSync: true });

    await engine.pushOutbox(ORG);

    await vi.waitFor(() => expect(answers.length).toBeGreaterThan(1));
    await vi.waitFor(() => expect(shown.getCurrentResult().isFetching).toBe(false));
    stop();
    expect(answers.at(-1)).not.toMatchObject({ _pendingSync: true });
  });

  it("recording the same change twice keeps the first item", async () => {
    await offlineSale("sale-1", [{ inventoryItemId: ENGINE_OIL, qty: 1 }]);
    await engine.runSync(ORG, { force: true });
    await outbox.enqueueOutbox(ORG, "sale.create", { clientId: "sale-1", items: [] }, "sale-1");
    expect(await outboxEntry("sale-1")).toMatchObject({ status: "DONE" });
  });

  it("keeps a sale short of stock for a retry, with the repair hint", async () => {
    await offlineSale("sale-big", [{ inventoryItemId: BRAKE_PADS, qty: 500 }]);

    await engine.runSync(ORG, { force: true });

    expect(await outboxEntry("sale-big")).toMatchObject({ status: "ERROR", attempts: 1, lastError: NOT_ENOUGH_STOCK_HINT });
    expect(status()).toMatchObject({ stockConflict: true, pending: 1, errorCount: 1 });
    // The item's stock was brought up to date from the server (the catalogue, as it was never pulled).
    expect(await db.getById<JsonObject>("inventory", BRAKE_PADS)).toMatchObject({ quantity: 40 });
    expect(syncRecordsOf(stub.server.state, ORG).sales).toHaveLength(0);
  });

  it("gives up at once on an adjustment made against stock another device moved", async () => {
    await outbox.enqueueOutbox(ORG, "stock.adjust", { inventoryItemId: BRAKE_PADS, quantity: 10, stockVersion: 0 }, "adj-0");
    await engine.runSync(ORG, { force: true });
    expect(stockVersionOf(stub.server.state, ORG, BRAKE_PADS)).toBe(1);

    await outbox.enqueueOutbox(ORG, "stock.adjust", { inventoryItemId: BRAKE_PADS, quantity: 12, stockVersion: 0 }, "adj-stale");
    await engine.runSync(ORG, { force: true });

    expect(await outboxEntry("adj-stale")).toMatchObject({ status: "DEAD", attempts: 8, lastError: STOCK_CONFLICT_MESSAGE });
    expect(stubItemQuantity(BRAKE_PADS)).toBe(10);
  });

  it("keeps retrying an adjustment while this device's own unsent sales hold that stock", async () => {
    await outbox.enqueueOutbox(ORG, "stock.adjust", { inventoryItemId: BRAKE_PADS, quantity: 10, stockVersion: 0 }, "adj-0");
    await engine.runSync(ORG, { force: true });
    await offlineSale("sale-big", [{ inventoryItemId: BRAKE_PADS, qty: 500 }]);
    await outbox.enqueueOutbox(ORG, "stock.adjust", { inventoryItemId: BRAKE_PADS, quantity: 12, stockVersion: 0 }, "adj-stale");

    await engine.runSync(ORG, { force: true });

    expect(await outboxEntry("sale-big")).toMatchObject({ status: "ERROR" });
    expect(await outboxEntry("adj-stale")).toMatchObject({ status: "ERROR", attempts: 1, lastError: STOCK_CONFLICT_MESSAGE });
  });
});

describe("dead changes", () => {
  it("hold back the server's posting, not the pull, and say how to recover", async () => {
    await db.enqueue(outboxItem("adj-dead", { kind: "stock.adjust" as OutboxKind, status: "DEAD", attempts: 8 }));
    await db.enqueue(outboxItem("exp-a"));

    await engine.runSync(ORG, { force: true });

    expect(await apiCalls("/api/v1/sync/outbox/drain")).toHaveLength(0);
    expect(await apiCalls("/api/v1/sync/wholesale/pull")).toHaveLength(1);
    expect(status()).toMatchObject({
      connection: "error",
      deadCount: 1,
      lastError: "1 change(s) could not sync — open Storage to retry or dismiss.",
    });

    await db.dismissOutbox("adj-dead");
    await engine.runSync(ORG, { force: true });
    expect(await apiCalls("/api/v1/sync/outbox/drain")).toHaveLength(1);
    expect(status()).toMatchObject({ connection: "online", deadCount: 0, lastError: null });
  });

  it("go back into the push when retried", async () => {
    await db.enqueue(outboxItem("exp-dead", { status: "DEAD", attempts: 8, lastError: "Push failed" }));

    await outbox.retryOutboxItem(ORG, "exp-dead");

    expect(await outboxEntry("exp-dead")).toMatchObject({ status: "DONE" });
    expect((await apiCalls("/api/v1/sync/push")).flatMap(pushedIds)).toEqual(["exp-dead"]);
  });

  it("an item failing eight times turns dead and the run says so", async () => {
    await db.enqueue(outboxItem("bad", { kind: "customer.upsert", payload: { clientId: "bad", name: "X" }, attempts: 7, status: "ERROR" }));

    await engine.runSync(ORG, { force: true });

    expect(await outboxEntry("bad")).toMatchObject({
      status: "DEAD",
      attempts: 8,
      lastError: "Customer name must be at least 2 characters",
    });
    expect(status().lastError).toBe("1 change(s) could not sync — open Storage to retry or dismiss.");
  });
});

describe("pulls", () => {
  it("brings a catalogue of 2,500 items in three pulls, with every row stored", { timeout: BULK_PULL_TIMEOUT_MS }, async () => {
    const items = stub.server.state.data.items;
    for (let index = 0; index < 2_500; index += 1) {
      items.push({
        id: `bulk-${String(index).padStart(5, "0")}`,
        organizationId: ORG,
        branchId: FIXTURE_IDS.mainBranch,
        name: `Bulk item ${index}`,
        sku: `B-${index}`,
        barcode: String(8_900_000_000_000 + index),
        unit: "pc",
        sellPaise: 1_000 + index,
        costPaise: 800,
        quantity: index % 7,
      });
    }

    await engine.runSync(ORG, { fullCatalog: true, force: true });

    const pulls = await apiCalls("/api/v1/sync/pull");
    expect(pulls).toHaveLength(3);
    const queries = pulls.map((pull) => new URLSearchParams(pull.query));
    expect(queries.map((query) => query.get("inventoryLimit"))).toEqual(["1000", "1000", "1000"]);
    expect(queries.map((query) => query.get("fullCatalog"))).toEqual(["1", "1", "1"]);
    expect(queries[0]?.has("inventoryCursor")).toBe(false);
    expect(queries[1]?.get("inventoryCursor")).toBeTruthy();

    const stored = await db.getAll<JsonObject>("inventory", ORG);
    const expectedIds = items.filter((item) => item.organizationId === ORG).map((item) => item.id);
    // The fixture's own items and the 2,500 added above.
    expect(stored).toHaveLength(expectedIds.length);
    expect(expectedIds.length).toBeGreaterThan(2_500);
    expect(new Set(stored.map((row) => row.id))).toEqual(new Set(expectedIds));
    expect(stored.find((row) => row.id === "bulk-02499")).toMatchObject({ sellPaise: 3_499, quantity: 2_499 % 7 });

    const meta = await db.getMeta(ORG);
    expect(meta).toMatchObject({ catalogSynced: true, windowDays: 3650, storeCode: "TT" });
    expect(meta?.cursor).toBe(status().lastSyncAt);
    expect(status()).toMatchObject({ connection: "online", storageQuotaLabel: "1.0 GB" });
  });

  it("a delta pull after a pushed sale brings the server's copy over the local one", async () => {
    await engine.pullFullCatalog(ORG);
    await offlineSale("sale-1", [{ inventoryItemId: ENGINE_OIL, qty: 2 }]);
    await engine.runSync(ORG, { force: true });

    await engine.pullDelta(ORG, { affected: { inventoryIds: [ENGINE_OIL] } });

    const pulls = await apiCalls("/api/v1/sync/pull");
    const delta = new URLSearchParams(pulls[pulls.length - 1]?.query);
    expect(delta.getAll("inventoryId")).toEqual([ENGINE_OIL]);
    expect(delta.get("since")).toBeTruthy();
    expect(await db.getById<JsonObject>("inventory", ENGINE_OIL)).toMatchObject({ quantity: 118, stockVersion: 1 });
    // The bill keeps the time it was made on this device.
    expect(await db.getById<JsonObject>("sales", "sale-1")).toMatchObject({
      billNumber: "MAIN/25-26/0001",
      localBillNumber: "MAIN/25-26/0001",
      createdAt: "2025-06-01T09:00:00.000Z",
    });
  });

  it("keeps the device's bill counter when the server's is behind", async () => {
    const { currentFiscalYear } = await import("../writes/local-bill-number");
    await db.setMeta({
      orgId: ORG,
      cursor: null,
      lastSyncAt: null,
      lastError: null,
      billSeq: 41,
      fiscalYear: currentFiscalYear(),
      windowDays: 3650,
    });
    await engine.pullFullCatalog(ORG);
    expect((await db.getMeta(ORG))?.billSeq).toBe(41);
  });

  it("pulls the wholesale catalogue and then only what changed", async () => {
    await engine.pullWholesaleCatalog(ORG);
    const fixtureItems = stub.server.state.data.items.filter((item) => item.organizationId === ORG);
    expect(await db.getAll("wholesaleCatalog", ORG)).toHaveLength(fixtureItems.length);
    const meta = await db.getMeta(ORG);
    expect(meta).toMatchObject({ wholesaleSynced: true, windowDays: 30 });

    await engine.pullWholesaleDelta(ORG);
    const pulls = await apiCalls("/api/v1/sync/wholesale/pull");
    expect(new URLSearchParams(pulls[0]?.query).has("since")).toBe(false);
    expect(new URLSearchParams(pulls[1]?.query).get("since")).toBe(meta?.wholesaleCursor);

    // An item and a party order deleted on the server leave the catalogue and the order list with the next
    // wholesale pull; an order changed here and not sent yet stays until its push settles it.
    const owner = (method: string, path: string, body?: unknown) => callAs(stub, { method, path, body, email: FIXTURE_EMAILS.owner, branchId: FIXTURE_IDS.mainBranch });
    const placed = await Promise.all(
      ["Delta Motors", "Edited Here"].map(async (partyName) => {
        const answer = await owner("POST", "/api/v1/wholesale/orders", { partyName, lines: [{ inventoryItemId: BRAKE_PADS, productName: "Brake Pad Set", requiredQtyPcs: 1 }] });
        expect(answer.status).toBeLessThan(300);
        return (answer.body as { data: { order: { id: string } } }).data.order.id;
      }),
    );
    await stub.advanceClock(1_000);
    await engine.pullWholesaleDelta(ORG);
    const orderIds = async () => (await db.getAll<JsonObject>("wholesaleOrders", ORG)).map((row) => String(row.id));
    expect(await orderIds()).toEqual(expect.arrayContaining(placed));
    const edited = await db.getById<JsonObject>("wholesaleOrders", placed[1] ?? "");
    await db.putOne("wholesaleOrders", { id: placed[1] ?? "", orgId: ORG, data: { ...edited, notes: "changed here", _pendingSync: true } });
    await stub.advanceClock(1_000);
    expect((await owner("DELETE", "/api/v1/shop/inventory", { itemId: ENGINE_OIL })).status).toBe(200);
    for (const id of placed) expect((await owner("DELETE", `/api/v1/wholesale/orders/${id}`)).status).toBe(200);
    await stub.advanceClock(1_000);
    await engine.pullWholesaleDelta(ORG);
    const ids = (await db.getAll<JsonObject>("wholesaleCatalog", ORG)).map((row) => String(row.inventoryItemId ?? row.id));
    expect(ids).not.toContain(ENGINE_OIL);
    expect(ids).toHaveLength(fixtureItems.length - 1);
    const orders = await orderIds();
    expect(orders).not.toContain(placed[0]);
    expect(orders).toContain(placed[1]);
  });
});

describe("paged pulls", { timeout: BULK_PULL_TIMEOUT_MS }, () => {
  /** What the device had stored when it asked a pull page, and what that page said. */
  interface PullSeen {
    part: "first" | "inventory" | "records";
    asked: string | null;
    /** Counted only when the watch asks (`countStored`). */
    storedItems: number | null;
    storedBills: number | null;
    catalogSynced: boolean;
    storeCode: string | null;
    answer: Record<string, unknown> | null;
  }

  interface PullWatch {
    seen: PullSeen[];
    /**
     * Counts the stored items and bills before each page. Each count reads the
     * whole store, so only the test that checks them pays for it: on a loaded
     * machine those reads alone took the other pull tests past their time.
     */
    countStored?: boolean;
    /** Runs before a pull request goes out; throw to cut the connection, answer to change what the device gets. */
    intercept?: (seen: PullSeen, index: number) => void;
    rewrite?: (answer: Record<string, unknown>, seen: PullSeen) => Record<string, unknown>;
  }

  function partOf(query: URLSearchParams): PullSeen["part"] {
    if (query.has("recordsCursor")) return "records";
    return query.has("inventoryCursor") ? "inventory" : "first";
  }

  /** Watches every pull the device asks (wrapping the page's fetch); answers how to stop watching. */
  function watchPulls(watch: PullWatch): () => void {
    const pageFetch = globalThis.fetch;
    vi.stubGlobal("fetch", async (input: RequestInfo | URL, init?: RequestInit) => {
      const url = new URL(String(input));
      if (url.pathname !== "/api/v1/sync/pull") return pageFetch(input, init);
      const meta = await db.getMeta(ORG);
      const seen: PullSeen = {
        part: partOf(url.searchParams),
        asked: url.searchParams.get("recordsCursor") ?? url.searchParams.get("inventoryCursor"),
        storedItems: watch.countStored ? (await db.getAll("inventory", ORG)).length : null,
        storedBills: watch.countStored ? (await db.getAll("sales", ORG)).length : null,
        catalogSynced: meta?.catalogSynced === true,
        storeCode: meta?.storeCode ?? null,
        answer: null,
      };
      watch.seen.push(seen);
      watch.intercept?.(seen, watch.seen.length - 1);
      const response = await pageFetch(input, init);
      const envelope = (await response.json()) as { data: Record<string, unknown> };
      seen.answer = watch.rewrite ? watch.rewrite(envelope.data, seen) : envelope.data;
      return new Response(JSON.stringify({ ...envelope, data: seen.answer }), { status: response.status, headers: response.headers });
    });
    return () => vi.stubGlobal("fetch", pageFetch);
  }

  /** A whole catalogue pull that the page's going cuts at its second inventory page; answers what it saw. */
  async function pullCutAtInventory(): Promise<PullWatch> {
    const cut: PullWatch = {
      seen: [],
      intercept: (seen) => {
        if (seen.part === "inventory") throw new TypeError("Failed to fetch");
      },
    };
    const pageBack = watchPulls(cut);
    await expect(engine.pullFullCatalog(ORG)).rejects.toThrow();
    pageBack();
    return cut;
  }

  /** The next page life on the same store: the modules load afresh, as a new document loads them. */
  async function nextPageLife(): Promise<void> {
    vi.resetModules();
    (await import("../../api/api-client")).setActiveOrganizationId(ORG);
    engine = await import("./sync-engine");
    syncStore = await import("./sync-store");
    db = (await import("../store/local-db")).getLocalDb();
  }

  function idsIn(seen: readonly PullSeen[], list: string): string[] {
    return seen.flatMap((entry) => ((entry.answer?.[list] as Array<{ id: string }> | undefined) ?? []).map((row) => String(row.id)));
  }

  function shopIdsOf(list: "items" | "sales" | "customers"): string[] {
    return (stub.server.state.data[list] as Array<{ id: string; organizationId: string }>)
      .filter((row) => row.organizationId === ORG)
      .map((row) => row.id)
      .sort();
  }

  async function storedIds(store: "inventory" | "sales" | "customers"): Promise<string[]> {
    return (await db.getAll<JsonObject>(store, ORG)).map((row) => String(row.id)).sort();
  }

  it("writes the catalogue and the shop's settings first, then the bills, each record once, and marks the catalogue synced between", async () => {
    addBulkShop(stub.server.state, ORG, { items: 2_100, customers: 900, bills: 2_300 });
    const watch: PullWatch = { seen: [], countStored: true };
    watchPulls(watch);

    await engine.runSync(ORG, { fullCatalog: true, force: true });

    const { seen } = watch;
    const parts = seen.map((entry) => entry.part);
    const inventoryPages = parts.filter((part) => part === "inventory").length;
    expect(parts).toEqual(["first", ...Array(inventoryPages).fill("inventory"), ...Array(parts.length - 1 - inventoryPages).fill("records")]);
    expect(inventoryPages).toBe(2);
    expect(parts.length - 1 - inventoryPages).toBeGreaterThanOrEqual(3);
    // Each page was written before the next was asked; the counter had its
    // settings from the first answer on, and the catalogue counted as synced
    // only once every inventory page was in.
    expect(seen.slice(1).map((entry) => [entry.part, (entry.storedItems ?? 0) > 0, entry.storeCode, entry.catalogSynced])).toEqual(
      seen.slice(1).map((entry) => [entry.part, true, "TT", entry.part === "records"]),
    );
    const itemCount = shopIdsOf("items").length;
    expect(seen.map((entry) => entry.storedItems)).toEqual(
      seen.map((entry, index) => (entry.part === "first" ? 0 : entry.part === "inventory" ? index * 1000 : itemCount)),
    );
    const billsStored = seen.map((entry) => entry.storedBills ?? Number.NaN);
    expect(billsStored.slice(inventoryPages + 2).every((count, index) => count > (billsStored[inventoryPages + 1 + index] ?? 0))).toBe(true);
    // Every item, customer and bill came exactly once.
    for (const [list, ids] of [["inventory", shopIdsOf("items")], ["customers", shopIdsOf("customers")], ["sales", shopIdsOf("sales")]] as const) {
      expect(idsIn(seen, list).sort()).toEqual(ids);
    }
    expect(await storedIds("inventory")).toEqual(shopIdsOf("items"));
    expect(await storedIds("sales")).toEqual(shopIdsOf("sales"));
    expect(await storedIds("customers")).toEqual(shopIdsOf("customers"));
    const meta = await db.getMeta(ORG);
    expect(meta).toMatchObject({ catalogSynced: true, cursor: seen[0]?.answer?.cursor });
    expect(meta?.catalogPull ?? null).toBeNull();
    expect(status()).toMatchObject({ connection: "online", lastError: null, lastSyncAt: seen[0]?.answer?.cursor });
  });

  // A new till's first pull brings a year: a bill saved meanwhile goes up
  // between two of its pages, not after the last, and the status says how
  // far the shop's data has come. The push between pages pulls nothing of its
  // own: a refused bill's stock, asked as after a plain push, would wait for
  // the very pull that waits for the push.
  it("pushes bills saved during the first pull between two of its pages, and counts the pull's rows of all the server announced", async () => {
    addBulkShop(stub.server.state, ORG, { items: 2_100, customers: 900, bills: 2_300 });
    const pulls: Array<SyncStoreModule.ShopDataPull | null> = [];
    syncStore.useSyncStore.subscribe((state, before) => {
      if (state.shopDataPull !== before.shopDataPull) pulls.push(state.shopDataPull);
    });
    let saved: Promise<void> | null = null;
    const watch: PullWatch = {
      seen: [],
      intercept: (_seen, index) => {
        if (index !== 1) return;
        // Saved as the counter saves: the record and its outbox item, then a forced run.
        saved = (async () => {
          await offlineSale("sale-during-pull", [{ inventoryItemId: BRAKE_PADS, qty: 1 }]);
          await offlineSale("sale-short-of-stock", [{ inventoryItemId: ENGINE_OIL, qty: 500 }]);
          await engine.runSync(ORG, { force: true });
        })();
      },
    };
    watchPulls(watch);

    await engine.runSync(ORG, { pullOnly: true, force: true });
    await saved;

    const asked = (await stub.requests()).map((request) => request.path).filter((path) => path === "/api/v1/sync/pull" || path === "/api/v1/sync/push");
    // The run's delta pull of what changed meanwhile (the pushed bill) follows the catalogue's pages.
    const cataloguePages = watch.seen.findIndex((seen, index) => index > 0 && seen.part === "first");
    const pullsBeforePush = asked.slice(0, asked.indexOf("/api/v1/sync/push")).length;
    expect(pullsBeforePush).toBeGreaterThanOrEqual(2);
    expect(pullsBeforePush).toBeLessThan(cataloguePages);
    expect(asked.filter((path) => path === "/api/v1/sync/push")).toHaveLength(1);
    expect(await outboxEntry("sale-during-pull")).toMatchObject({ status: "DONE" });
    expect(await outboxEntry("sale-short-of-stock")).toMatchObject({ status: "ERROR", lastError: NOT_ENOUGH_STOCK_HINT });
    expect(syncRecordsOf(stub.server.state, ORG).sales.map((sale) => sale.id)).toEqual(["sale-during-pull"]);
    expect(await storedIds("inventory")).toEqual(shopIdsOf("items"));

    // Every page moved the count on, of the one total the first answer announced, which the last page reached.
    const counts = pulls.filter((pull): pull is SyncStoreModule.ShopDataPull => pull !== null && pull.total !== null);
    expect(counts.length).toBe(cataloguePages);
    expect(new Set(counts.map((pull) => pull.total)).size).toBe(1);
    expect(counts.every((pull, index) => index === 0 || pull.done > (counts[index - 1]?.done ?? 0))).toBe(true);
    expect(counts.at(-1)?.done).toBe(counts.at(-1)?.total);
    expect(counts.at(-1)?.total).toBeGreaterThanOrEqual(2_100 + 900 + 2_300);
    expect(status().shopDataPull).toBeNull();
  });

  // Every write holds the stores it writes until it commits: a page of a
  // thousand rows in one would keep the counter's scan and save waiting for
  // all of it.
  it("writes a page a slice at a time, and a scan's lookup asked as a page begins is answered before that page is written", async () => {
    addBulkShop(stub.server.state, ORG, { items: 1_500, bills: 1_200 });
    const written: Array<{ store: string; rows: number }> = [];
    const events: string[] = [];
    let inventorySlices = 0;
    let lookup: Promise<unknown> | null = null;
    const commitWrite = db.commitWrite.bind(db);
    const putAll = db.putAll.bind(db);
    db.commitWrite = async (orgId, plan) => {
      let items = 0;
      const result = await commitWrite(orgId, {
        ...plan,
        decide: (found) => {
          const outcome = plan.decide(found);
          items = (outcome.rows ?? []).filter((row) => row.store === "inventory").length;
          return outcome;
        },
      });
      if (items > 0) {
        written.push({ store: "inventory", rows: items });
        inventorySlices += 1;
        events.push(`slice ${inventorySlices}`);
        // The first slice of the second page is in: the counter scans.
        if (inventorySlices === 11) lookup = db.getById("inventory", BRAKE_PADS).then((row) => events.push(row ? "lookup" : "nothing found"));
      }
      return result;
    };
    db.putAll = async (store, rows) => {
      written.push({ store, rows: rows.length });
      return putAll(store, rows);
    };

    await engine.pullFullCatalog(ORG);
    await lookup;

    expect(Math.max(...written.map((write) => write.rows))).toBeLessThanOrEqual(engine.PULL_WRITE_SLICE);
    const rowsOf = (store: string) => written.filter((write) => write.store === store).reduce((sum, write) => sum + write.rows, 0);
    expect([rowsOf("inventory"), rowsOf("sales")]).toEqual([shopIdsOf("items").length, shopIdsOf("sales").length]);
    // The second page's six slices: the lookup was answered between two of them, not after the last.
    expect(inventorySlices).toBe(16);
    expect(events.indexOf("lookup")).toBeGreaterThan(events.indexOf("slice 11"));
    expect(events.indexOf("lookup")).toBeLessThan(events.indexOf("slice 16"));
  });

  it("shows a new device's shop data as still to come, and a later page how far a pull cut short had come, before its run goes on with it", async () => {
    addBulkShop(stub.server.state, ORG, { items: 1_500, bills: 1_200 });
    // A new device, before its first pull: its shop's data is still to come.
    expect(await engine.catalogPullUnfinished(ORG)).toBe(true);
    expect(status().shopDataPull).toEqual({ done: 0, total: null });
    const cut = await pullCutAtInventory();
    const first = cut.seen[0]?.answer ?? {};
    await nextPageLife();
    expect(status().shopDataPull).toBeNull();

    expect(await engine.catalogPullUnfinished(ORG)).toBe(true);

    // The first answer's items and records were in; its totals are what the server announced.
    const lists = [...Object.values(first), ...Object.values((first.deleted ?? {}) as Record<string, unknown>)].filter(Array.isArray);
    const done = lists.reduce((sum, rows) => sum + rows.length, 0);
    expect(done).toBeGreaterThanOrEqual(2_000);
    expect(status().shopDataPull).toEqual({ done, total: Number(first.inventoryTotal) + Number(first.recordsTotal) });
  });

  it("writes each pulled bill once and reads back only the bills the device already holds, keeping when those were made", async () => {
    const shop = addBulkShop(stub.server.state, ORG, { bills: 2_300 });
    vi.stubGlobal("IDBKeyRange", IDBKeyRange);
    // Two of the shop's bills were made on this device, earlier than the server took them.
    const madeHere = [shop.billIds[10], shop.billIds[1_500]].map((id) => String(id));
    const madeAt = "2020-01-02T03:04:05.000Z";
    await db.putAll("sales", madeHere.map((id) => ({ id, orgId: ORG, data: { id, createdAt: madeAt } })));
    // The requests for this shop's bills (a pull another test left running may still read the fixture's);
    // of the reads, those a write makes before its puts: the saves to the shell's copy read what they send.
    const ofThisShop = new Set(shop.billIds);
    const requests = { gets: 0, puts: 0 };
    const { get, put } = IDBObjectStore.prototype;
    vi.spyOn(IDBObjectStore.prototype, "get").mockImplementation(function (this: IDBObjectStore, ...args: Parameters<IDBObjectStore["get"]>) {
      if (this.name === "sales" && this.transaction.mode === "readwrite" && ofThisShop.has(String(args[0]))) requests.gets += 1;
      return get.apply(this, args);
    });
    vi.spyOn(IDBObjectStore.prototype, "put").mockImplementation(function (this: IDBObjectStore, ...args: Parameters<IDBObjectStore["put"]>) {
      if (this.name === "sales" && ofThisShop.has(String((args[0] as { id?: unknown }).id))) requests.puts += 1;
      return put.apply(this, args);
    });

    await engine.pullFullCatalog(ORG);

    // Each held bill is read twice: for the time it was made here, and by its write, which takes away what it counted.
    expect(requests).toEqual({ gets: madeHere.length * 2, puts: shop.billIds.length });
    expect(await storedIds("sales")).toEqual(shopIdsOf("sales"));
    const stored = await db.readRows<JsonObject>("sales", ORG, { by: "ids", ids: madeHere });
    expect(stored.map((sale) => sale.createdAt)).toEqual([madeAt, madeAt]);
  });

  it.each([
    { part: "inventory", field: "inventory" },
    { part: "records", field: "records" },
  ] as const)("refuses $part pages whose cursor comes back again, and keeps the cursor it had", async ({ field }) => {
    addBulkShop(stub.server.state, ORG, { items: field === "inventory" ? 1_500 : 0, bills: field === "records" ? 1_500 : 0 });
    // A server stuck on one page: every answer names the page just asked as the next.
    const watch: PullWatch = {
      seen: [],
      rewrite: (answer, seen) =>
        seen.part === "first" ? answer : { ...answer, [`${field}NextCursor`]: seen.asked, [`${field}HasMore`]: true },
    };
    watchPulls(watch);

    await engine.runSync(ORG, { fullCatalog: true, force: true });

    expect(watch.seen.map((entry) => entry.part)).toEqual(["first", field]);
    expect(status()).toMatchObject({
      connection: "error",
      lastError: "Catalog download stopped: the server sent the same page twice. Try Repair full catalog again.",
    });
    expect((await db.getMeta(ORG))?.cursor).toBeNull();
  });

  it.each([
    { cutAt: "inventory", catalogSynced: false },
    { cutAt: "records", catalogSynced: true },
  ] as const)("goes on after a restart from the $cutAt page a lost connection cut", async ({ cutAt, catalogSynced }) => {
    addBulkShop(stub.server.state, ORG, { items: 2_100, bills: 2_100 });
    // The connection goes at the second page of that part, and stays gone for it.
    let cutCursor: string | null = null;
    const cut: PullWatch = {
      seen: [],
      intercept: (seen) => {
        if (seen.part !== cutAt) return;
        if (cutCursor === null && cut.seen.filter((entry) => entry.part === cutAt).length === 2) cutCursor = seen.asked;
        if (seen.asked === cutCursor) throw new TypeError("Failed to fetch");
      },
    };
    const connectionBack = watchPulls(cut);
    await expect(engine.pullFullCatalog(ORG)).rejects.toThrow();
    const stopped = await db.getMeta(ORG);
    expect(stopped).toMatchObject({ cursor: null, catalogPull: { [`${cutAt}Cursor`]: cutCursor } });
    expect(stopped?.catalogSynced === true).toBe(catalogSynced);

    // The program starts again on the same store.
    connectionBack();
    await nextPageLife();
    const resumed: PullWatch = { seen: [] };
    watchPulls(resumed);
    await engine.pullFullCatalog(ORG);

    expect(resumed.seen[0]).toMatchObject({ part: cutAt, asked: cutCursor });
    expect(resumed.seen.some((entry) => entry.part === "first")).toBe(false);
    expect(await storedIds("inventory")).toEqual(shopIdsOf("items"));
    expect(await storedIds("sales")).toEqual(shopIdsOf("sales"));
    const meta = await db.getMeta(ORG);
    expect(meta).toMatchObject({ catalogSynced: true, cursor: cut.seen[0]?.answer?.cursor });
    expect(meta?.catalogPull ?? null).toBeNull();
  });

  it("after a catalogue pull a page change cut short, the pull-only run finishes it and pulls what changed since, naming no item twice over", async () => {
    addBulkShop(stub.server.state, ORG, { items: 2_100 });
    const cut = await pullCutAtInventory();

    // The next page's pull-only run: what changed since the old cursor is every item.
    await nextPageLife();
    const pullsBefore = (await apiCalls("/api/v1/sync/pull")).length;
    await engine.runSync(ORG, { pullOnly: true, force: true });

    expect(status()).toMatchObject({ connection: "online", lastError: null });
    const meta = await db.getMeta(ORG);
    expect(meta?.catalogSynced).toBe(true);
    expect(meta?.catalogPull ?? null).toBeNull();
    // The cursor moved on past the catalogue's own, to the delta's.
    expect(String(meta?.cursor) > String(cut.seen[0]?.answer?.cursor)).toBe(true);
    expect(await storedIds("inventory")).toEqual(shopIdsOf("items"));
    // Every pull the server was asked was answered, none naming items the catalogue brought.
    const pulls = (await apiCalls("/api/v1/sync/pull")).slice(pullsBefore);
    expect(pulls.map((request) => new URLSearchParams(request.query).getAll("inventoryId").length)).toEqual(pulls.map(() => 0));
  });

  it("a pull-only run goes on with a catalogue repair cut short, though nothing changed since the cursor", async () => {
    addBulkShop(stub.server.state, ORG, { items: 1_100 });
    await engine.pullFullCatalog(ORG);
    // The Storage page's repair: the page goes at its second inventory page.
    const cut = await pullCutAtInventory();
    const cutCursor = cut.seen.at(-1)?.asked;
    expect((await db.getMeta(ORG))?.catalogPull).toMatchObject({ inventoryCursor: cutCursor });

    const resumed: PullWatch = { seen: [] };
    watchPulls(resumed);
    await engine.runSync(ORG, { pullOnly: true, force: true });

    expect(resumed.seen[0]).toMatchObject({ part: "inventory", asked: cutCursor });
    expect((await db.getMeta(ORG))?.catalogPull ?? null).toBeNull();
    expect(status()).toMatchObject({ connection: "online", lastError: null });
  });

  it("asks items named by the hundred, and every one comes", async () => {
    const { itemIds } = addBulkShop(stub.server.state, ORG, { items: 250 });
    await engine.pullFullCatalog(ORG);
    await db.putAll("inventory", itemIds.map((id) => ({ id, orgId: ORG, data: { id, quantity: -1 } })));
    const pullsBefore = (await apiCalls("/api/v1/sync/pull")).length;

    await engine.pullDelta(ORG, { affected: { inventoryIds: itemIds } });

    const pulls = (await apiCalls("/api/v1/sync/pull")).slice(pullsBefore);
    expect(pulls.map((request) => new URLSearchParams(request.query).getAll("inventoryId").length)).toEqual([100, 100, 50]);
    const stored = await db.getAll<JsonObject>("inventory", ORG);
    expect(stored.filter((row) => itemIds.includes(String(row.id)) && row.quantity === -1)).toEqual([]);
  });

  it("starts the pull over when the server no longer knows the page it stopped at", async () => {
    const { currentFiscalYear } = await import("../writes/local-bill-number");
    await db.setMeta({
      orgId: ORG,
      cursor: null,
      lastSyncAt: null,
      lastError: null,
      billSeq: 0,
      fiscalYear: currentFiscalYear(),
      windowDays: 3650,
      catalogPull: { since: null, windowDays: 3650, cursor: "2025-01-01T00:00:00.000Z", inventoryCursor: null, recordsCursor: "gone:1" },
    });
    const watch: PullWatch = { seen: [] };
    watchPulls(watch);

    await engine.pullFullCatalog(ORG);

    expect(watch.seen.map((entry) => [entry.part, entry.asked])).toEqual([["records", "gone:1"], ["first", null]]);
    const meta = await db.getMeta(ORG);
    expect(meta).toMatchObject({ catalogSynced: true, cursor: watch.seen[1]?.answer?.cursor });
    expect(await storedIds("sales")).toEqual(shopIdsOf("sales"));
  });

  it("pages a delta of many new bills and moves the cursor only once they are all in", async () => {
    await engine.pullFullCatalog(ORG);
    const before = (await db.getMeta(ORG))?.cursor;
    const { billIds } = addBulkShop(stub.server.state, ORG, { bills: 1_200 });
    const watch: PullWatch = { seen: [] };
    watchPulls(watch);

    await engine.pullDelta(ORG, { affected: { inventoryIds: [ENGINE_OIL] } });

    expect(watch.seen.map((entry) => entry.part)).toEqual(["first", "records"]);
    expect(idsIn(watch.seen, "sales").filter((id) => id.startsWith("x-bill-")).sort()).toEqual(billIds);
    expect(idsIn(watch.seen, "inventory")).toContain(ENGINE_OIL);
    const after = (await db.getMeta(ORG))?.cursor;
    expect(after).toBe(watch.seen[0]?.answer?.cursor);
    expect(after).not.toBe(before);
  });
});

describe("stock after a crash", () => {
  async function setLocalQuantity(itemId: string, quantity: number): Promise<void> {
    const item = await db.getById<JsonObject>("inventory", itemId);
    await db.putOne("inventory", { id: itemId, orgId: ORG, data: { ...item, quantity } });
  }

  function setStubQuantity(itemId: string, quantity: number): void {
    const item = stub.server.state.data.items.find((candidate) => candidate.id === itemId);
    if (item) item.quantity = quantity;
  }

  it("keeps the device's stock under a bill left SYNCING by a killed page, resends it at once, then takes the server's stock", async () => {
    await engine.pullFullCatalog(ORG);
    // A bill of 5 brake pads, caught mid-push when the program was killed.
    await offlineSale("sale-1", [{ inventoryItemId: BRAKE_PADS, qty: 5 }]);
    await setLocalQuantity(BRAKE_PADS, 35);
    const item = await outboxEntry("sale-1");
    await db.enqueue({ ...item!, status: "SYNCING", syncStartedAt: new Date().toISOString(), syncPageLife: "a-page-that-is-gone" });

    // Another device sells 2 brake pads and a can of oil meanwhile.
    setStubQuantity(BRAKE_PADS, 38);
    setStubQuantity(ENGINE_OIL, 119);
    await engine.pullFullCatalog(ORG);
    expect((await db.getById<JsonObject>("inventory", BRAKE_PADS))?.quantity).toBe(35);
    expect((await db.getById<JsonObject>("inventory", ENGINE_OIL))?.quantity).toBe(119);

    // No 300 s wait: the push that held it died with its page.
    await engine.runSync(ORG, { force: true });
    expect((await outboxEntry("sale-1"))?.status).toBe("DONE");
    expect(stubItemQuantity(BRAKE_PADS)).toBe(33);
    // The run that pushed the bill brought the server's stock back with it.
    expect((await db.getById<JsonObject>("inventory", BRAKE_PADS))?.quantity).toBe(33);
    expect((await db.getById<JsonObject>("inventory", BRAKE_PADS))?.stockVersion).toBe(stockVersionOf(stub.server.state, ORG, BRAKE_PADS));
  });

  it("sends again a bill whose push the server recorded but whose answer was lost, and the server keeps one", async () => {
    await engine.pullFullCatalog(ORG);
    await offlineSale("sale-3", [{ inventoryItemId: BRAKE_PADS, qty: 3 }]);
    await stub.fault({ method: "POST", path: "/api/v1/sync/push", afterHandling: true, drop: true, times: 1 });

    await engine.runSync(ORG, { force: true });
    expect((await outboxEntry("sale-3"))?.status).toBe("PENDING");
    expect(stubItemQuantity(BRAKE_PADS)).toBe(37);

    await engine.runSync(ORG, { force: true });
    expect((await outboxEntry("sale-3"))?.status).toBe("DONE");
    expect(syncRecordsOf(stub.server.state, ORG).sales.filter((sale) => sale.id === "sale-3")).toHaveLength(1);
    expect(stubItemQuantity(BRAKE_PADS)).toBe(37);
    expect(await db.getById<JsonObject>("sales", "sale-3")).toMatchObject({ billNumber: "MAIN/25-26/0001" });
    expect((await db.getById<JsonObject>("inventory", BRAKE_PADS))?.quantity).toBe(37);
  });

  it.each(["PENDING", "SYNCING", "ERROR"] as const)("a pull keeps the local stock of an item a %s bill moves", async (state) => {
    await engine.pullFullCatalog(ORG);
    await offlineSale("sale-2", [{ inventoryItemId: BRAKE_PADS, qty: 4 }]);
    await setLocalQuantity(BRAKE_PADS, 36);
    const item = await outboxEntry("sale-2");
    await db.enqueue({ ...item!, status: state, attempts: state === "ERROR" ? 1 : 0 });
    await engine.pullFullCatalog(ORG);
    expect((await db.getById<JsonObject>("inventory", BRAKE_PADS))?.quantity).toBe(36);

    await db.markOutbox("sale-2", "DEAD");
    await engine.pullFullCatalog(ORG);
    expect((await db.getById<JsonObject>("inventory", BRAKE_PADS))?.quantity).toBe(40);
  });

  it("keeps the stock of a bill stored at any moment while a pull writes its page", async () => {
    // A bill stores its outbox item and its stock in one transaction, as the
    // counter's does; it lands at each step of the pull's work in turn, from
    // the moment the pull's answer is in.
    const billNow = (id: string) =>
      db.commitWrite(ORG, {
        reads: [{ store: "inventory", id: BRAKE_PADS }],
        writes: ["inventory", "outbox"],
        decide: (found) => {
          const item = found.get<JsonObject>("inventory", BRAKE_PADS) ?? {};
          const payload = { clientId: id, items: [{ inventoryItemId: BRAKE_PADS, qty: 4 }] };
          return {
            rows: [{ store: "inventory", row: { id: BRAKE_PADS, orgId: ORG, data: { ...item, quantity: Number(item.quantity) - 4 } } }],
            outbox: [outboxItem(id, { kind: "sale.create", payload })],
            result: undefined,
          };
        },
      });
    const pageFetch = globalThis.fetch;
    let answered: () => void = () => undefined;
    vi.stubGlobal("fetch", async (input: RequestInfo | URL, init?: RequestInit) => {
      const response = await pageFetch(input, init);
      if (!String(input).includes("/sync/pull")) return response;
      const whole = new Response(await response.text(), response);
      answered();
      return whole;
    });
    const turns = async (count: number) => {
      for (let turn = 0; turn < count; turn += 1) await new Promise((next) => setImmediate(next));
    };

    await engine.pullFullCatalog(ORG);
    const seen: Array<[number, unknown]> = [];
    for (let turn = 0; turn <= 15; turn += 1) {
      const pullAnswered = new Promise<void>((resolve) => (answered = resolve));
      const pulling = engine.pullFullCatalog(ORG);
      await pullAnswered;
      await turns(turn);
      await billNow(`sale-at-${turn}`);
      await pulling;
      seen.push([turn, (await db.getById<JsonObject>("inventory", BRAKE_PADS))?.quantity]);
      await db.markOutbox(`sale-at-${turn}`, "DEAD");
      await engine.pullFullCatalog(ORG);
    }
    expect(seen.filter(([, quantity]) => quantity !== 36)).toEqual([]);
  }, BULK_PULL_TIMEOUT_MS);
});

describe("deletions from the server", () => {
  const owner = (method: string, path: string, body?: unknown) =>
    callAs<{ data?: unknown; error?: { message: string } }>(stub, { method, path, body, email: FIXTURE_EMAILS.owner, branchId: FIXTURE_IDS.mainBranch });

  async function expectDone(reply: Promise<{ status: number; body: { error?: { message: string } } }>): Promise<void> {
    const { status: code, body } = await reply;
    expect(code, body.error?.message).toBeLessThan(300);
  }

  type Store = "inventory" | "customers" | "sales" | "returns";
  const storedIdsOf = async (store: Store) => (await db.getAll<JsonObject>(store, ORG)).map((row) => String(row.id));

  /** The stock list's products (one head item each) and figures, and the stock figures, of this device's store. */
  async function figures() {
    const heads = await db.readRows<JsonObject>("inventory", ORG, { by: "heads", scope: "*", limit: 100 });
    return { heads: heads.map((row) => row.id), catalog: await db.catalogFigures(ORG, "*"), stock: await db.stockTotals(ORG, null) };
  }

  interface Case {
    name: string;
    /** On the server before the device's catalogue pull. */
    before?: () => void | Promise<void>;
    /** On this device after its pull. */
    local?: () => Promise<void>;
    /** On the server after the device's pull. */
    act: () => Promise<void>;
    gone: Partial<Record<Store, string[]>>;
    kept: Partial<Record<Store, string[]>>;
    /** The deletions come after the first records page. */
    laterPage?: boolean;
  }

  const cases: Case[] = [
    {
      name: "an item deleted on the stock page leaves this device, its product's other items stay",
      before: () => void addBulkShop(stub.server.state, ORG, { items: 3 }),
      act: () => expectDone(owner("DELETE", "/api/v1/shop/inventory", { itemId: "x-item-000001" })),
      gone: { inventory: ["x-item-000001"] },
      kept: { inventory: ["x-item-000000", "x-item-000002", BRAKE_PADS] },
    },
    {
      name: "a customer deleted and made again stays; one only deleted leaves",
      before: () => void addBulkShop(stub.server.state, ORG, { customers: 2 }),
      act: async () => {
        await expectDone(owner("DELETE", "/api/v1/shop/customers/x-customer-000000"));
        await expectDone(owner("DELETE", "/api/v1/shop/customers/x-customer-000001"));
        await expectDone(
          owner("POST", "/api/v1/sync/push", {
            items: [{ id: "again-1", kind: "customer.upsert", payload: { clientId: "x-customer-000000", name: "Made Again", phone: "9000033333" } }],
          }),
        );
      },
      gone: { customers: ["x-customer-000001"] },
      kept: { customers: ["x-customer-000000"] },
    },
    {
      name: "a bill deleted on the bills page leaves this device with the return receipt it drops, another bill's stays",
      before: async () => {
        const bill = (clientId: string) => ({ id: clientId, kind: "sale.create", payload: { clientId, invoiceKind: "RETAIL", items: [{ inventoryItemId: BRAKE_PADS, name: "Brake Pad Set", qty: 2, priceRupees: 100 }] } });
        await expectDone(owner("POST", "/api/v1/sync/push", { items: [bill("bill-gone"), bill("bill-kept")] }));
        const giveBack = (clientId: string, saleId: string) => {
          const lineKey = stub.server.state.data.sales.find((sale) => sale.id === saleId)?.items[0]?.lineKey ?? "";
          return { id: clientId, kind: "return.create", payload: { clientId, shopSaleId: saleId, lines: [{ lineKey, returnQty: 1 }] } };
        };
        await expectDone(owner("POST", "/api/v1/sync/push", { items: [giveBack("return-gone", "bill-gone"), giveBack("return-kept", "bill-kept")] }));
      },
      act: async () => {
        await postTestSurface(stub, "/organization", { settings: { shop: { invoiceAdminPolicy: { allowEdit: true, allowDelete: true, editWindow: "all" } } } });
        const reply = await owner("POST", "/api/v1/shop/retail-invoices/bulk-delete", { ids: ["bill-gone"] });
        expect(reply.body.data).toEqual({ deleted: 1, errors: [] });
      },
      gone: { sales: ["bill-gone"], returns: ["return-gone"] },
      kept: { sales: ["bill-kept"], returns: ["return-kept"] },
    },
    {
      name: "an id this device never had is passed over, the rest removed",
      before: () => void addBulkShop(stub.server.state, ORG, { items: 1 }),
      act: async () => {
        stub.server.state.data.items.push({ ...stub.server.state.data.items.find((item) => item.id === "x-item-000000")!, id: "x-item-late" });
        await expectDone(owner("DELETE", "/api/v1/shop/inventory", { itemId: "x-item-late" }));
        await expectDone(owner("DELETE", "/api/v1/shop/inventory", { itemId: "x-item-000000" }));
      },
      gone: { inventory: ["x-item-000000", "x-item-late"] },
      kept: { inventory: [BRAKE_PADS] },
    },
    {
      name: "a delete in a later records page than the first",
      before: () => void addBulkShop(stub.server.state, ORG, { items: 1 }),
      act: async () => {
        addBulkShop(stub.server.state, ORG, { bills: 1_100 });
        await expectDone(owner("DELETE", "/api/v1/shop/inventory", { itemId: "x-item-000000" }));
      },
      gone: { inventory: ["x-item-000000"] },
      kept: { inventory: [BRAKE_PADS] },
      laterPage: true,
    },
    {
      name: "a customer changed here and not sent yet stays until its push settles it",
      before: () => void addBulkShop(stub.server.state, ORG, { customers: 1 }),
      local: async () => {
        const stored = await db.getById<JsonObject>("customers", "x-customer-000000");
        await db.putOne("customers", { id: "x-customer-000000", orgId: ORG, data: { ...stored, name: "Edited Here", _pendingSync: true } });
      },
      act: () => expectDone(owner("DELETE", "/api/v1/shop/customers/x-customer-000000")),
      gone: {},
      kept: { customers: ["x-customer-000000"] },
    },
  ];

  it.each(cases)("$name, by the delta pull", async ({ before, local, act, gone, kept, laterPage }) => {
    await before?.();
    await engine.pullFullCatalog(ORG);
    await local?.();
    const catalogPulls = (await apiCalls("/api/v1/sync/pull")).length;
    await act();
    await stub.advanceClock(1_000);

    await engine.runSync(ORG, { pullOnly: true, force: true });

    const pulls = (await apiCalls("/api/v1/sync/pull")).slice(catalogPulls).map((pull) => new URLSearchParams(pull.query));
    // A delta since the cursor, not the whole catalogue again.
    expect(pulls.length).toBeGreaterThan(0);
    expect(pulls.every((query) => query.get("since") !== null && !query.has("fullCatalog"))).toBe(true);
    expect(pulls.some((query) => query.has("recordsCursor"))).toBe(laterPage === true);
    for (const store of ["inventory", "customers", "sales", "returns"] as const) {
      const stored = await storedIdsOf(store);
      for (const id of gone[store] ?? []) expect(stored, `${store} ${id}`).not.toContain(id);
      for (const id of kept[store] ?? []) expect(stored, `${store} ${id}`).toContain(id);
    }
  });

  it("takes a deleted item out of the scan, the search and the stock figures as a fresh pull of the shop counts them", async () => {
    addBulkShop(stub.server.state, ORG, { items: 3 });
    await engine.pullFullCatalog(ORG);
    const deleted = stub.server.state.data.items.find((item) => item.id === "x-item-000001")!;
    await expectDone(owner("DELETE", "/api/v1/shop/inventory", { itemId: deleted.id }));
    // And the item the copies were made of, whose product they share: the product's head may move.
    await expectDone(owner("DELETE", "/api/v1/shop/inventory", { itemId: BRAKE_PADS }));
    await stub.advanceClock(1_000);
    await engine.runSync(ORG, { pullOnly: true, force: true });

    expect(await db.readRows("inventory", ORG, { by: "code", code: String(deleted.barcode) })).toEqual([]);
    const found = await db.readRows<JsonObject>("inventory", ORG, { by: "word", prefixes: ["bulk"], limit: 50 });
    expect(found.map((row) => row.id).sort()).toEqual(["x-item-000000", "x-item-000002"]);
    const afterDelete = await figures();

    // A new device's store, pulled from nothing.
    vi.stubGlobal("indexedDB", new IDBFactory());
    vi.resetModules();
    (await import("../../api/api-client")).setActiveOrganizationId(ORG);
    engine = await import("./sync-engine");
    db = (await import("../store/local-db")).getLocalDb();
    await engine.pullFullCatalog(ORG);
    expect(afterDelete).toEqual(await figures());
  });
});
