// A bill made at the counter of the desktop shell while the server cannot be
// reached, end to end: the page's apiFetch hands it to the local API, the
// outbox carries it, and a sync run after the reconnect brings it to the
// stub server. The session is real (tokens in the shell's token file), and
// so is the local store (fake IndexedDB behind the shell's snapshot store).
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { syncRecordsOf } from "../../stub-server/src/routes/sync";
import type { LoggedRequest } from "../../stub-server/src/state";
import type * as ApiClient from "../lib/api/api-client";
import type * as LocalBillNumber from "../lib/offline/writes/local-bill-number";
import type { JsonObject, OutboxItem, ShopLocalDb } from "../lib/offline/store/local-db-types";
import { outboxItemInventoryIds } from "../lib/offline/sync/outbox-policy";
import type * as SyncEngine from "../lib/offline/sync/sync-engine";
import type * as SyncStore from "../lib/offline/sync/sync-store";

import type { PageHost } from "./support/page-host";
import { installSyncedShellPage } from "./support/session-page";
import { FIXTURE_IDS, useStub } from "./support/stub-server";

const SHELL_PAGE = "vantrel://app.localhost/billing/index.html";
const ORG = FIXTURE_IDS.testTraders;
const BRAKE_PADS = "d0000000-0000-4000-8000-000000000001"; // 40 in stock on the stub
const SALES_PATH = "/api/v1/shop/sales";
const RETURNS_PATH = "/api/v1/shop/returns";
const PUSH_PATH = "/api/v1/sync/push";
const CLIENT_ID = "till-7-bill-1";

const stub = useStub();
let page: PageHost;
let client: typeof ApiClient;
let engine: typeof SyncEngine;
let syncStore: typeof SyncStore;
let billNumbers: typeof LocalBillNumber;
let db: ShopLocalDb;
let shopBillIds: ReadonlySet<string>;

// The server origin is read when the modules load, and the page's store, run
// queue, token memory and status live in module memory: each test loads them
// afresh, signs in through the shell's token file and prepares the desktop
// with a full catalogue pull, as a shop does before it works offline.
beforeEach(async () => {
  ({ page, client, engine } = await installSyncedShellPage(stub, SHELL_PAGE));
  syncStore = await import("../lib/offline/sync/sync-store");
  billNumbers = await import("../lib/offline/writes/local-bill-number");
  db = (await import("../lib/offline/store/local-db")).getLocalDb();
  expect(await localStock()).toEqual({ quantity: 40, stockVersion: 0 });
  shopBillIds = new Set((await db.getAll<JsonObject>("sales", ORG)).map((sale) => String(sale.id)));
  expect(shopBillIds.size, "the shop's stored bills came with the prepare pull").toBeGreaterThan(0);
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
});

// ---------------------------------------------------------------------------
// Helpers

interface Unreachable {
  cutOff(): Promise<void>;
  reconnect(): Promise<void>;
}

/** The two ways the server goes out of reach: the device knows it is offline, or the calls just fail. */
const UNREACHABLE: ReadonlyArray<[string, () => Unreachable]> = [
  [
    "offline",
    () => ({
      cutOff: async () => page.setOnline(false),
      reconnect: async () => page.setOnline(true),
    }),
  ],
  [
    "online but every server call dropped",
    () => ({
      cutOff: () => stub.fault({ path: "/api/*", drop: true }),
      reconnect: async () => {
        // The write starts a forced run on its own; it must be over (and have
        // failed) before the server comes back, or the reconnect proves nothing.
        await engine.runSync(ORG);
        const response = await fetch(`${stub.origin}/__test/faults`, { method: "DELETE" });
        expect(response.ok).toBe(true);
      },
    }),
  ],
];

function brakePadsBill(changes: JsonObject = {}): RequestInit {
  const items = [{ name: "Brake Pad Set", inventoryItemId: BRAKE_PADS, qty: 3, priceRupees: 1250 }];
  return { method: "POST", body: JSON.stringify({ clientId: CLIENT_ID, invoiceKind: "TAX", totalRupees: 3750, items, ...changes }) };
}

async function lastLogSeq(): Promise<number> {
  return Math.max(0, ...(await stub.requests()).map((request) => request.seq));
}

async function requestsAfter(seq: number): Promise<LoggedRequest[]> {
  return (await stub.requests()).filter((request) => request.seq > seq);
}

/** Ids of the outbox items each push after `seq` carried. */
async function pushedIdsAfter(seq: number): Promise<string[]> {
  const pushes = (await requestsAfter(seq)).filter((request) => request.path === PUSH_PATH);
  return pushes.flatMap((request) => (request.body as { items: Array<{ id: string }> }).items.map((item) => item.id));
}

async function localStock(): Promise<{ quantity: unknown; stockVersion: unknown }> {
  const item = await db.getById<JsonObject>("inventory", BRAKE_PADS);
  return { quantity: item?.quantity, stockVersion: item?.stockVersion };
}

function stubStock(): number | undefined {
  return stub.server.state.data.items.find((item) => item.id === BRAKE_PADS)?.quantity;
}

function stubBills(): Array<Record<string, unknown>> {
  return syncRecordsOf(stub.server.state, ORG).sales;
}

/** The bills the device holds beyond the shop's stored bills it pulled when it was prepared. */
async function localBills(): Promise<JsonObject[]> {
  return (await db.getAll<JsonObject>("sales", ORG)).filter((sale) => !shopBillIds.has(String(sale.id)));
}

function localBillNumber(sequence: number): string {
  // The stub's pull gave the device the store code of "Test Traders".
  return billNumbers.formatLocalBillNumber({ storeCode: "TT", fiscalYear: billNumbers.currentFiscalYear(), sequence });
}

function status() {
  return syncStore.useSyncStore.getState();
}

// ---------------------------------------------------------------------------

describe("a bill made while the server is out of reach", () => {
  it.each(UNREACHABLE)(
    "%s: is answered at once under a local number, then reaches the server exactly once and keeps the number it was printed with, with stock right on both sides",
    async (_case, unreachable) => {
      const connection = unreachable();
      await connection.cutOff();
      const beforeBill = await lastLogSeq();

      const bill = await client.apiFetch<JsonObject>(SALES_PATH, brakePadsBill());

      expect(bill).toMatchObject({ id: CLIENT_ID, billNumber: localBillNumber(1), _pendingSync: true });
      await connection.reconnect();
      // Nothing reached the server: the counter did not wait for it, and no push got through.
      expect((await requestsAfter(beforeBill)).filter((request) => request.path !== PUSH_PATH)).toEqual([]);
      expect(stubBills()).toEqual([]);
      expect(stubStock()).toBe(40);
      expect(await localStock()).toEqual({ quantity: 37, stockVersion: 1 });
      expect(await db.getById<OutboxItem>("outbox", CLIENT_ID)).toMatchObject({ kind: "sale.create", status: "PENDING" });

      const beforeSync = await lastLogSeq();
      await engine.runSync(ORG, { force: true });

      expect(await pushedIdsAfter(beforeSync)).toEqual([CLIENT_ID]);
      expect(await db.getById<OutboxItem>("outbox", CLIENT_ID)).toMatchObject({ status: "DONE" });
      const stored = await db.getById<JsonObject>("sales", CLIENT_ID);
      expect(stored).toMatchObject({ billNumber: localBillNumber(1), clientId: CLIENT_ID, branchId: FIXTURE_IDS.mainBranch });
      expect(stored).not.toHaveProperty("_pendingSync");
      expect(stubBills()).toMatchObject([{ id: CLIENT_ID, billNumber: localBillNumber(1), localBillNumber: localBillNumber(1) }]);
      expect(stubStock()).toBe(37);
      expect(await localStock()).toMatchObject({ quantity: 37 });
      expect(status()).toMatchObject({ connection: "online", lastError: null, pending: 0, errorCount: 0 });

      // The server's copies of the item and the bill replace the local ones
      // without moving stock a second time.
      await engine.runSync(ORG, { force: true, pullOnly: true });
      expect(await localStock()).toEqual({ quantity: 37, stockVersion: 1 });
      expect(await localBills()).toMatchObject([{ id: CLIENT_ID, billNumber: localBillNumber(1), createdAt: bill.createdAt }]);
      expect(stubBills()).toHaveLength(1);
    },
  );

  it.each(UNREACHABLE)(
    "%s: posted twice with one client id makes one bill here and on the server, and a repeat after the sync changes nothing",
    async (_case, unreachable) => {
      const connection = unreachable();
      await connection.cutOff();

      const first = await client.apiFetch<JsonObject>(SALES_PATH, brakePadsBill());
      const second = await client.apiFetch<JsonObject>(SALES_PATH, brakePadsBill());

      expect(second).toMatchObject({ id: CLIENT_ID, billNumber: first.billNumber });
      expect(await localBills()).toHaveLength(1);
      expect(await db.listOutbox(ORG)).toHaveLength(1);
      expect(await localStock()).toEqual({ quantity: 37, stockVersion: 1 });

      await connection.reconnect();
      const beforeSync = await lastLogSeq();
      await engine.runSync(ORG, { force: true });

      expect(await pushedIdsAfter(beforeSync)).toEqual([CLIENT_ID]);
      expect(stubBills().map((sale) => sale.billNumber)).toEqual([localBillNumber(1)]);
      expect(stubStock()).toBe(37);

      // A third post of the same bill (a late retry of the till) answers the
      // bill the server holds; no new number, no stock moved, nothing queued.
      const third = await client.apiFetch<JsonObject>(SALES_PATH, brakePadsBill());
      expect(third).toMatchObject({ id: CLIENT_ID, billNumber: localBillNumber(1) });
      await engine.runSync(ORG, { force: true });
      expect(await localBills()).toMatchObject([{ id: CLIENT_ID, billNumber: localBillNumber(1) }]);
      expect(await db.getById<OutboxItem>("outbox", CLIENT_ID)).toMatchObject({ status: "DONE" });
      expect(await db.listOutbox(ORG)).toEqual([]);
      expect(await localStock()).toMatchObject({ quantity: 37 });
      expect(stubBills()).toHaveLength(1);
      expect(stubStock()).toBe(37);

      // The next bill takes the next local number: the repeats used none.
      const next = await client.apiFetch<JsonObject>(SALES_PATH, brakePadsBill({ clientId: "till-7-bill-2" }));
      expect(next.billNumber).toBe(localBillNumber(2));
      // Online now, that bill starts its own push; let it finish.
      await engine.runSync(ORG);
      expect(stubBills().map((sale) => sale.billNumber)).toEqual([localBillNumber(1), localBillNumber(2)]);
      expect(stubStock()).toBe(34);
    },
  );

  it("offline: a return of that bill goes out right after it, and both sides end with the same stock", async () => {
    page.setOnline(false);
    await client.apiFetch<JsonObject>(SALES_PATH, brakePadsBill());
    const lineKey = `inv:${BRAKE_PADS}:1250`;
    const firstReturn = await client.apiFetch<JsonObject>(RETURNS_PATH, {
      method: "POST",
      body: JSON.stringify({ clientId: "till-7-return-1", shopSaleId: CLIENT_ID, lines: [{ lineKey, returnQty: 1 }] }),
    });
    expect(firstReturn).toMatchObject({ type: "RETURN", refundAmountPaise: "125000", _pendingSync: true });
    expect(await localStock()).toMatchObject({ quantity: 38 });
    // The counter sends lines by key only; the queued change must still say
    // which item it moves, for the server and for the outbox's stock rules.
    const queuedReturn = await db.getById<OutboxItem>("outbox", "till-7-return-1");
    expect(queuedReturn && outboxItemInventoryIds(queuedReturn)).toEqual([BRAKE_PADS]);

    page.setOnline(true);
    const beforeSync = await lastLogSeq();
    await engine.runSync(ORG, { force: true });

    expect(await pushedIdsAfter(beforeSync)).toEqual([CLIENT_ID, "till-7-return-1"]);
    expect(syncRecordsOf(stub.server.state, ORG).returns).toMatchObject([{ id: "till-7-return-1", shopSaleId: CLIENT_ID }]);
    expect(stubStock()).toBe(38);
    await engine.runSync(ORG, { force: true, pullOnly: true });
    expect(await localStock()).toMatchObject({ quantity: 38 });

    // Online on the hub the next return is made here too, and the bill's
    // first return still counts: 5 asked, 2 left to return.
    const secondReturn = await client.apiFetch<JsonObject>(RETURNS_PATH, {
      method: "POST",
      body: JSON.stringify({ clientId: "till-7-return-2", shopSaleId: CLIENT_ID, lines: [{ lineKey, returnQty: 5 }] }),
    });
    expect(secondReturn).toMatchObject({ refundAmountPaise: "250000" });
    await engine.runSync(ORG);
    await engine.runSync(ORG, { force: true });
    expect(stubStock()).toBe(40);
    expect(await localStock()).toMatchObject({ quantity: 40 });
  });

  it("offline: a stock count taken after the bill fits the server's stock version once the bill is in", async () => {
    page.setOnline(false);
    await client.apiFetch<JsonObject>(SALES_PATH, brakePadsBill());
    await client.apiFetch(`/api/v1/shop/inventory/${BRAKE_PADS}`, {
      method: "PATCH",
      body: JSON.stringify({ quantity: 50, clientId: "count-1" }),
    });
    expect(await localStock()).toEqual({ quantity: 50, stockVersion: 2 });

    page.setOnline(true);
    const beforeSync = await lastLogSeq();
    await engine.runSync(ORG, { force: true });

    expect(await pushedIdsAfter(beforeSync)).toEqual([CLIENT_ID, "count-1"]);
    expect(await db.getById<OutboxItem>("outbox", "count-1")).toMatchObject({ status: "DONE" });
    expect(stubStock()).toBe(50);
    await engine.runSync(ORG, { force: true, pullOnly: true });
    expect(await localStock()).toEqual({ quantity: 50, stockVersion: 2 });
  });
});

describe("the books' count of a bill whose push left the device unanswered", () => {
  // Where a push leaves a bill when its answer never arrives: put back in line
  // after a connection that broke once the server had taken it, or still
  // SYNCING in the store of a page that closed while the push was out.
  const UNANSWERED: ReadonlyArray<[string, () => Promise<void>]> = [
    [
      "the connection broke after the server took the push",
      async () => {
        await stub.fault({ path: PUSH_PATH, drop: true, afterHandling: true });
        await engine.runSync(ORG, { force: true }).catch(() => undefined);
        expect(await db.getById<OutboxItem>("outbox", CLIENT_ID)).toMatchObject({ status: "PENDING", sentWithoutAnswer: true });
        await fetch(`${stub.origin}/__test/faults`, { method: "DELETE" });
      },
    ],
    [
      "the page closed while the push was out",
      async () => {
        const pending = await db.getById<JsonObject>("sales", CLIENT_ID);
        const item = await db.getById<OutboxItem>("outbox", CLIENT_ID);
        await engine.runSync(ORG, { force: true });
        await db.putOne("sales", { id: CLIENT_ID, orgId: ORG, data: { ...pending } });
        if (item) await db.enqueue({ ...item, status: "SYNCING", syncStartedAt: new Date().toISOString(), syncPageLife: "a-closed-page" });
      },
    ],
  ];

  it.each(UNANSWERED)("%s: the bill is counted once, before and after the next push settles it", async (_case, leaveUnanswered) => {
    const books = await import("../lib/offline/sync/books-status");
    page.setOnline(false);
    await client.apiFetch<JsonObject>(SALES_PATH, brakePadsBill({ pricingJson: { lines: 1 } }));
    page.setOnline(true);
    expect((await books.fetchBooksStatus(ORG)).unpostedBooks?.unpostedSales).toBe(1);

    await leaveUnanswered();
    expect(stubBills().map((sale) => sale.id)).toEqual([CLIENT_ID]);
    expect((await books.fetchBooksStatus(ORG)).unpostedBooks?.unpostedSales).toBe(1);

    await engine.runSync(ORG, { force: true });
    expect(await db.getById<OutboxItem>("outbox", CLIENT_ID)).toMatchObject({ status: "DONE" });
    expect(stubBills()).toHaveLength(1);
    expect((await books.fetchBooksStatus(ORG)).unpostedBooks?.unpostedSales).toBe(1);
  });
});

describe("a stock list press made offline", () => {
  it("changes the local store at once and reaches the stub once on reconnect", async () => {
    page.setOnline(false);
    const answer = await client.apiFetch<JsonObject>("/api/v1/shop/inventory", {
      method: "PATCH",
      body: JSON.stringify({ itemId: BRAKE_PADS, quantity: 41 }),
    });
    expect(answer).toMatchObject({ id: BRAKE_PADS, quantity: 41 });
    expect(await localStock()).toEqual({ quantity: 41, stockVersion: 1 });
    expect(stubStock()).toBe(40);

    const before = await lastLogSeq();
    page.setOnline(true);
    await engine.runSync(ORG, { force: true });
    await engine.runSync(ORG, { force: true });
    expect(stubStock()).toBe(41);
    expect(await pushedIdsAfter(before)).toHaveLength(1);
    expect((await requestsAfter(before)).filter((request) => request.method === "PATCH")).toEqual([]);
  });
});
