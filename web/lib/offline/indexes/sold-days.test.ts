// What each item sold, kept per day with the bills: the stock insights from
// those records against the same insights worked out from every stored bill,
// after each kind of write a bill goes through and as the clock moves; what
// an answer reads at two sizes of shop; and the upgrade that counts the
// records from the bills of an older store.
import { IDBFactory, IDBIndex, IDBKeyRange, IDBObjectStore } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { BROWSER_USER_AGENT, installPageHost } from "@/tests/support/page-host";

vi.mock("../sync/sync-engine", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../sync/sync-engine")>()),
  runSync: vi.fn(async () => undefined),
}));

import { analyticsWindowStart, soldInWindow, type AnalyticsWindow } from "../../inventory/inventory-analytics";
import { setActiveBranchId } from "../../api/api-client";
import { installLocalApiHandoffs } from "../../session/app-handoffs";
import { handleLocalApi } from "../local-api/local-api";
import { localInventoryAnalytics, soldLinesOf } from "../local-api/local-api-inventory";
import { exportShopSnapshot, getLocalDb, importShopSnapshot } from "../store/local-db";
import { createBrokenDatabase, createStoreOfVersion } from "../store/local-db-fixtures";
import { IndexedDbShopStore } from "../store/local-db-idb";
import type { JsonObject, LocalRow } from "../store/local-db-types";
import { MAIN_BRANCH, OTHER_BRANCH, SHOP_ORG, inventoryItem, rowsOf, saleLine, seedShop } from "../writes/offline-fixtures";
import { createOfflineReturn, createOfflineSale } from "../writes/offline-writes";
import { SOLD_DAY_MS, isSoldDayRecord, soldDayKey, soldDayOf, soldFiguresOf } from "./sold-days";

installLocalApiHandoffs();

const HOUR_MS = 3_600_000;
// Mid-morning, so that every window's first day is cut with bills on both sides of the cut.
const START = Date.parse("2026-03-10T09:30:00.000Z");
const WINDOWS: AnalyticsWindow[] = [7, 30, 90];

function bill(id: string, at: number, lines: JsonObject[], changes: JsonObject = {}): JsonObject {
  return {
    id,
    organizationId: SHOP_ORG,
    branchId: MAIN_BRANCH,
    billNumber: `MAIN/25-26/${id}`,
    status: "COMPLETED",
    totalPaise: "10000",
    createdAt: new Date(at).toISOString(),
    items: lines,
    ...changes,
  };
}

const ITEMS = Array.from({ length: 14 }, (_, index) =>
  inventoryItem(`item-${String(index).padStart(2, "0")}`, {
    name: `Item ${index}`,
    branchId: index % 4 === 3 ? OTHER_BRANCH : MAIN_BRANCH,
    quantity: index % 5 === 0 ? 0 : 3 + ((index * 7) % 11),
  }),
);

/**
 * `days` days of bills back from `now`, `perDay` a day at hours spread over
 * the day: the three branches' and none, loose quantities, line totals given
 * or left to quantity times price, and a few lines that count for nothing.
 */
function history(now: number, days: number, perDay = 4): JsonObject[] {
  const bills: JsonObject[] = [];
  for (let day = 0; day < days; day += 1) {
    for (let k = 0; k < perDay; k += 1) {
      const n = day * perDay + k;
      const at = now - day * SOLD_DAY_MS - ((k * 24) / perDay) * HOUR_MS - 17 * 60_000;
      const item = `item-${String(n % 14).padStart(2, "0")}`;
      const lines: JsonObject[] = [saleLine(item, 1 + (n % 3), 40 + (n % 5) * 10)];
      if (n % 3 === 0) lines.push({ ...saleLine(`item-${String((n + 5) % 14).padStart(2, "0")}`, 0.25, 99.99), lineTotalRupees: 24.99 });
      if (n % 7 === 0) lines.push(saleLine("", 1, 10), saleLine("item-01", 0, 10));
      const branchId = [MAIN_BRANCH, OTHER_BRANCH, "", MAIN_BRANCH][n % 4];
      bills.push(bill(`h-${String(n).padStart(5, "0")}`, at, lines, { branchId }));
    }
  }
  return bills;
}

/** Bills at the edges of the windows and bills of kinds the insights treat apart. */
function edges(now: number): JsonObject[] {
  return [
    ...WINDOWS.flatMap((days) => [
      bill(`edge-${days}-in`, analyticsWindowStart(days, now), [saleLine("item-04", 2, 75)]),
      bill(`edge-${days}-out`, analyticsWindowStart(days, now) - 1, [saleLine("item-06", 5, 75)], { branchId: OTHER_BRANCH }),
    ]),
    bill("future", now + 2 * HOUR_MS, [saleLine("item-02", 9, 10)]),
    bill("cancelled", now - 2 * HOUR_MS, [saleLine("item-02", 4, 10)], { status: "CANCELLED" }),
    // Dated by soldAt alone: the "newest" index does not find it by its time.
    bill("sold-at", 0, [saleLine("item-07", 3, 20)], { createdAt: undefined, soldAt: new Date(now - 3 * SOLD_DAY_MS).toISOString() }),
    { id: "not-a-bill", items: [saleLine("item-08", 1, 1)] },
  ];
}

async function seedHistory(now: number, days: number, perDay = 4): Promise<void> {
  await seedShop({ inventory: ITEMS, sales: [...history(now, days, perDay), ...edges(now)] });
}

async function putBill(data: JsonObject): Promise<void> {
  await getLocalDb().putOne("sales", { id: String(data.id), orgId: SHOP_ORG, data });
}

async function storedBill(id: string): Promise<JsonObject> {
  return (await getLocalDb().getById<JsonObject>("sales", id)) as JsonObject;
}

function withoutNothing(sold: ReadonlyMap<string, { qtySold: number; revenueRupees: number }>) {
  return new Map([...sold].filter(([, figures]) => figures.qtySold !== 0 || figures.revenueRupees !== 0));
}

/** Every window and scope: the route's answer and the kept counts against a read of every bill. */
async function expectAsEveryBill(step: string, now: number): Promise<string> {
  const db = getLocalDb();
  const items = await db.getAll<JsonObject>("inventory", SHOP_ORG);
  const sales = await db.getAll<JsonObject>("sales", SHOP_ORG);
  const answers: unknown[] = [];
  for (const days of WINDOWS) {
    for (const branch of [MAIN_BRANCH, OTHER_BRANCH, null]) {
      const kept = soldFiguresOf(await db.soldBetween(SHOP_ORG, branch, analyticsWindowStart(days, now), now));
      const whole = withoutNothing(soldInWindow(soldLinesOf(sales, branch), days, now));
      expect({ step, days, branch, sold: kept }).toEqual({ step, days, branch, sold: whole });
    }
    for (const branch of [MAIN_BRANCH, OTHER_BRANCH]) {
      setActiveBranchId(branch);
      const answer = await handleLocalApi(`/api/v1/shop/inventory/analytics?days=${days}`);
      const inScope = items.filter((item) => item.branchId === branch);
      expect({ step, days, branch, answer }).toEqual({ step, days, branch, answer: localInventoryAnalytics(inScope, sales, branch, String(days), now) });
      answers.push(answer);
    }
  }
  setActiveBranchId(MAIN_BRANCH);
  return JSON.stringify(answers);
}

beforeEach(() => {
  installPageHost({ url: "https://vantrel.example/shop/", userAgent: BROWSER_USER_AGENT, online: false });
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(START);
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe("the stock insights from the sold counts kept per day", () => {
  // [what, the write, how far the clock moves first]
  const steps: Array<[string, () => Promise<unknown>, number?]> = [
    ["the bills as pulled", async () => undefined],
    ["a new bill at the counter", () =>
      createOfflineSale(SHOP_ORG, { clientId: "counter-1", items: [saleLine("item-09", 6, 55), saleLine("item-04", 1.5, 30)], totalRupees: 375 })],
    ["the bill edited: a quantity changed and its date moved back past a week", async () => {
      const sale = await storedBill("counter-1");
      await putBill({ ...sale, items: [saleLine("item-09", 2, 55)], itemsJson: [saleLine("item-09", 2, 55)], createdAt: new Date(START - 8 * SOLD_DAY_MS).toISOString() });
    }],
    ["a bill moved to the other branch", async () => putBill({ ...(await storedBill("h-00002")), branchId: OTHER_BRANCH })],
    ["a bill cancelled", async () => putBill({ ...(await storedBill("h-00004")), status: "CANCELLED" })],
    ["a bill returned", async () => {
      await createOfflineSale(SHOP_ORG, { clientId: "counter-2", items: [saleLine("item-10", 3, 80)], totalRupees: 240 });
      return createOfflineReturn(SHOP_ORG, { clientId: "return-1", shopSaleId: "counter-2", lines: [{ lineKey: "inv:item-10:80", returnQty: 1 }] });
    }],
    ["a bill deleted: written again with no line that counts, and one that is no bill at all", async () => {
      await putBill({ ...(await storedBill("h-00005")), items: [] });
      await getLocalDb().putOne("sales", { id: "h-00006", orgId: SHOP_ORG, data: "kept as it came" });
    }],
    ["a bill the server deleted, removed by a pull's apply (an unsent one kept)", async () => {
      await getLocalDb().removeRows("sales", SHOP_ORG, ["h-00007", "h-00008", "no-such-bill"], (data) => (data as JsonObject).id === "h-00008");
      expect(await getLocalDb().getById("sales", "h-00007")).toBeNull();
    }],
    ["a pulled page: new bills, and bills written again with another date or the same lines", async () => {
      const page = [
        bill("pulled-1", START - 5 * HOUR_MS, [saleLine("item-11", 4, 12)], { branchId: OTHER_BRANCH }),
        bill("pulled-2", START - 40 * SOLD_DAY_MS, [saleLine("item-12", 1, 500)]),
        { ...(await storedBill("h-00001")), createdAt: new Date(START - 95 * SOLD_DAY_MS).toISOString() },
        await storedBill("h-00003"),
        { ...(await storedBill("sold-at")), soldAt: new Date(START - 20 * SOLD_DAY_MS).toISOString() },
      ];
      await getLocalDb().putAll("sales", rowsOf("sales", page));
    }],
    ["a snapshot of the shell laid over the store", async () => {
      const snapshot = await exportShopSnapshot(SHOP_ORG);
      const sales = snapshot.kv.sales.map((row) =>
        row.id === "h-00009" ? { ...row, data: { ...(row.data as JsonObject), items: [saleLine("item-13", 7, 9)] } } : row,
      );
      return importShopSnapshot({ ...snapshot, revision: (snapshot.revision ?? 0) + 3, kv: { ...snapshot.kv, sales } });
    }],
    ["a day passing", async () => undefined, SOLD_DAY_MS],
    ["half a day more: the windows now cut their first day past its middle", async () => undefined, 13 * HOUR_MS],
    ["a bill of the new day", () => createOfflineSale(SHOP_ORG, { clientId: "counter-3", items: [saleLine("item-03", 2, 20)], totalRupees: 40 }), 0],
  ];

  it.each([true, false])("answer as every bill after each kind of write and as the clock moves (key ranges: %s)", async (ranges) => {
    if (ranges) vi.stubGlobal("IDBKeyRange", IDBKeyRange);
    await seedHistory(START, 120);
    let now = START;
    const answers = new Set<string>();
    for (const [step, write, moves = 0] of steps) {
      now += moves;
      vi.setSystemTime(now);
      await write();
      answers.add(await expectAsEveryBill(step, now));
    }
    // The writes and the clock moved the answers: the table is not comparing one standing answer.
    expect(answers.size).toBeGreaterThanOrEqual(steps.length - 2);
  });
});

describe("what an answer reads", () => {
  let recordsRead = 0;
  let salesRead = 0;
  let daysRead = 0;

  function countReads(): void {
    for (const proto of [IDBObjectStore.prototype, IDBIndex.prototype] as Array<IDBObjectStore | IDBIndex>) {
      for (const method of ["get", "getAll", "openCursor"] as const) {
        const real = proto[method] as (...args: unknown[]) => IDBRequest;
        vi.spyOn(proto, method).mockImplementation(function (this: IDBObjectStore | IDBIndex, ...args: unknown[]) {
          const request = real.apply(this, args);
          const store = "objectStore" in this ? this.objectStore.name : this.name;
          request.addEventListener("success", () => {
            const result: unknown = request.result;
            const count = Array.isArray(result) ? result.length : result === undefined || result === null ? 0 : 1;
            recordsRead += count;
            if (store === "sales") salesRead += count;
            daysRead += (Array.isArray(result) ? result : [result]).filter(isSoldDayRecord).length;
          });
          return request;
        });
      }
    }
  }

  it.each([true, false])("the same records for a year of bills as for two months, at most one a day and a part of a day's bills (key ranges: %s)", async (ranges) => {
    if (ranges) vi.stubGlobal("IDBKeyRange", IDBKeyRange);
    for (const days of WINDOWS) {
      const reads: Array<[number, number]> = [];
      for (const historyDays of [days + 30, 365]) {
        await seedHistory(START, historyDays);
        countReads();
        recordsRead = 0;
        salesRead = 0;
        daysRead = 0;
        await handleLocalApi(`/api/v1/shop/inventory/analytics?days=${days}`);
        reads.push([recordsRead, salesRead]);
        expect(daysRead).toBe(days + 1);
        vi.restoreAllMocks();
      }
      expect(reads[1]).toEqual(reads[0]);
      // The window's first day is cut at 09:30: of its six bills, the three before the cut (the
      // smaller part, with the edge bill a millisecond out of the window), and the bill dated after now.
      if (ranges) expect(reads[0]?.[1]).toBe(4);
    }
  });

  it("a bill's save writes one record of what sold besides its own, whatever the shop's size", async () => {
    vi.stubGlobal("IDBKeyRange", IDBKeyRange);
    const puts: number[] = [];
    for (const historyDays of [30, 365]) {
      await seedHistory(START, historyDays);
      const put = vi.spyOn(IDBObjectStore.prototype, "put");
      const deleted = vi.spyOn(IDBObjectStore.prototype, "delete");
      await createOfflineSale(SHOP_ORG, { clientId: `save-${historyDays}`, items: [saleLine("item-01", 1, 10)], totalRupees: 10 });
      const soldDays = put.mock.calls.filter(([record]) => isSoldDayRecord(record)).length;
      puts.push(put.mock.calls.length);
      expect(soldDays).toBe(1);
      expect(deleted).not.toHaveBeenCalled();
      vi.restoreAllMocks();
    }
    expect(puts[1]).toBe(puts[0]);
  });
});

describe("the upgrade from a store of version 10", () => {
  const ORG = SHOP_ORG;

  it("counts what sold from the stored bills once, keeping every row", async () => {
    const factory = new IDBFactory();
    const sales: LocalRow[] = [...history(START, 100), ...edges(START)].map((data) => ({ id: String(data.id), orgId: ORG, data }));
    // Another organisation's bill on the same PC is counted for it alone.
    const neighbour: LocalRow = { id: "n-1", orgId: "org-next-door", data: bill("n-1", START - HOUR_MS, [saleLine("item-00", 50, 1)]) };
    const items: LocalRow[] = ITEMS.map((data) => ({ id: String(data.id), orgId: ORG, data }));
    const meta = [{ id: ORG, orgId: ORG, cursor: "c-1", lastSyncAt: null, lastError: null, billSeq: 7, fiscalYear: "25-26", windowDays: 3650 }];
    await createStoreOfVersion(factory, 10, { sales: [...sales, neighbour], inventory: items, meta });

    vi.stubGlobal("IDBKeyRange", IDBKeyRange);
    const store = new IndexedDbShopStore({ factory });
    const byId = (rows: readonly LocalRow[]) => [...rows].sort((left, right) => (left.id < right.id ? -1 : 1));
    expect((await store.exportShopSnapshot(ORG)).kv.sales).toEqual(byId(sales));
    expect(await store.getMeta(ORG)).toMatchObject({ cursor: "c-1", billSeq: 7 });
    const stored = sales.map((row) => row.data as JsonObject);
    for (const days of WINDOWS) {
      for (const branch of [MAIN_BRANCH, OTHER_BRANCH, null]) {
        const since = analyticsWindowStart(days, START);
        expect({ days, branch, sold: soldFiguresOf(await store.soldBetween(ORG, branch, since, START)) }).toEqual({
          days,
          branch,
          sold: withoutNothing(soldInWindow(soldLinesOf(stored, branch), days, START)),
        });
      }
    }
    expect(soldFiguresOf(await store.soldBetween("org-next-door", null, START - SOLD_DAY_MS, START))).toEqual(new Map([["item-00", { qtySold: 50, revenueRupees: 50 }]]));
    // Counted once: a bill written after the upgrade moves the records as any write does.
    await store.putOne("sales", { id: "after", orgId: ORG, data: bill("after", START - HOUR_MS, [saleLine("item-00", 2, 3)]) });
    const week = soldFiguresOf(await store.soldBetween(ORG, null, analyticsWindowStart(7, START), START));
    const before = withoutNothing(soldInWindow(soldLinesOf(stored, null), 7, START)).get("item-00") ?? { qtySold: 0, revenueRupees: 0 };
    expect(week.get("item-00")).toEqual({ qtySold: before.qtySold + 2, revenueRupees: before.revenueRupees + 6 });
  });
});

describe("a database rebuilt from the rows it could read", () => {
  it("counts the rescued bills again instead of keeping the rescued records", async () => {
    const factory = new IDBFactory();
    const sales: LocalRow[] = history(START, 40).map((data) => ({ id: String(data.id), orgId: SHOP_ORG, data }));
    // A record that no longer matches the bills (what a lost store may leave): it must not come back.
    const stale = { id: soldDayKey(SHOP_ORG, soldDayOf(START)), branches: { [MAIN_BRANCH]: { "item-00": [999_000_000, 1] } } };
    await createBrokenDatabase(factory, "returns", { sales, meta: [stale] });

    vi.stubGlobal("IDBKeyRange", IDBKeyRange);
    const store = new IndexedDbShopStore({ factory });
    const stored = sales.map((row) => row.data as JsonObject);
    for (const days of WINDOWS) {
      expect(soldFiguresOf(await store.soldBetween(SHOP_ORG, MAIN_BRANCH, analyticsWindowStart(days, START), START))).toEqual(
        withoutNothing(soldInWindow(soldLinesOf(stored, MAIN_BRANCH), days, START)),
      );
    }
  });
});
