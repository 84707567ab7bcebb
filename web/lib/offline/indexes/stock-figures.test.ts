// The dashboard's stock figures and the stock insights, kept as running
// totals and read by index, against the same figures worked out over the
// whole catalogue and every bill after each write of a day: a pull, a sale,
// a return, a stock edit, a pull that reprices and moves an item, a
// restored snapshot.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { BROWSER_USER_AGENT, installPageHost } from "@/tests/support/page-host";

vi.mock("../sync/sync-engine", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../sync/sync-engine")>()),
  runSync: vi.fn(async () => undefined),
}));

import { paiseToRupees, roundToPaise } from "../../money/money";
import { numberOrNull } from "@/lib/money/loose-numbers";
import { handleLocalApi } from "../local-api/local-api";
import { exportShopSnapshot, getLocalDb, importShopSnapshot } from "../store/local-db";
import type { JsonObject, LocalRow, StockTotals } from "../store/local-db-types";
import { ITEM_IDS, MAIN_BRANCH, OTHER_BRANCH, SHOP_ORG, inventoryItem, saleLine, seedShop } from "../writes/offline-fixtures";
import { adjustStockOffline, createOfflineReturn, createOfflineSale } from "../writes/offline-writes";
import { stockTotalsOfItems } from "./stock-figures";
import { localInventoryAnalytics } from "../local-api/local-api-inventory";
import { setActiveBranchId } from "../../api/api-client";
import { installLocalApiHandoffs } from "../../session/app-handoffs";

installLocalApiHandoffs();

/** The figures as the dashboard added them up over every item it could see. */
function wholeCatalogueFigures(items: readonly JsonObject[]): StockTotals {
  let value = 0;
  let low = 0;
  for (const item of items) {
    const quantity = numberOrNull(item.quantity) ?? 0;
    const reorderLevel = numberOrNull(item.reorderLevel) ?? 0;
    if (reorderLevel > 0 && quantity <= reorderLevel) low += 1;
    value += paiseToRupees(item.sellPaise as string | number | undefined) * quantity;
  }
  return { lowStockCount: low, stockValueRupees: roundToPaise(value) };
}

const rows = (items: JsonObject[]): LocalRow[] => items.map((data) => ({ id: String(data.id), orgId: SHOP_ORG, data }));

const PULLED = [
  inventoryItem("p-low", { quantity: 2, reorderLevel: 5, sellPaise: "12550" }),
  inventoryItem("p-loose", { quantity: 2.75, reorderLevel: 1, sellPaise: 9999 }),
  inventoryItem("p-unpriced", { quantity: 7, sellPaise: null }),
  inventoryItem("p-godown", { branchId: OTHER_BRANCH, quantity: 1, reorderLevel: 3, sellPaise: "100000" }),
  inventoryItem("p-nobranch", { branchId: "", quantity: 4, sellPaise: "2500" }),
  // Unlimited and oversold stock count no units or value in the insights.
  inventoryItem("p-unlimited", { quantity: 9999, sellPaise: "1500", barcode: "8901234500001" }),
  inventoryItem("p-oversold", { quantity: -3, sellPaise: "700", barcode: " " }),
];

const SALE_ID = "0f6b1c1e-3d1a-4c55-9d1e-7f1f6f0a0042";

const steps: Array<[string, () => Promise<unknown>]> = [
  ["a pull of the catalogue", () => getLocalDb().putAll("inventory", rows(PULLED))],
  ["an offline sale", () =>
    createOfflineSale(SHOP_ORG, {
      clientId: SALE_ID,
      invoiceKind: "TAX",
      taxRatePercent: 5,
      taxIncluded: true,
      paymentMethod: "CASH",
      totalRupees: 2750,
      items: [saleLine(ITEM_IDS.shirt, 2, 1250, "Cotton shirt"), saleLine("p-low", 2, 125.5, "Low item")],
    })],
  ["a return", () => createOfflineReturn(SHOP_ORG, { clientId: "ret-1", shopSaleId: SALE_ID, lines: [{ lineKey: `inv:${ITEM_IDS.shirt}:1250`, returnQty: 1 }] })],
  ["a stock edit", () => adjustStockOffline(SHOP_ORG, "p-loose", 0.5)],
  ["a pull that reprices one item and moves another to the godown", () =>
    getLocalDb().putAll("inventory", rows([
      inventoryItem("p-low", { quantity: 9, reorderLevel: 5, sellPaise: "13000" }),
      inventoryItem(ITEM_IDS.cap, { branchId: OTHER_BRANCH, quantity: 1, reorderLevel: 2 }),
    ]))],
  ["a snapshot restored over the store", async () => {
    const snapshot = await exportShopSnapshot(SHOP_ORG);
    const kv = { ...snapshot.kv, inventory: snapshot.kv.inventory.map((row) => (row.id === "p-godown" ? { ...row, data: { ...(row.data as JsonObject), quantity: 40 } } : row)) };
    return importShopSnapshot({ ...snapshot, revision: (snapshot.revision ?? 0) + 5, kv });
  }],
];

beforeEach(async () => {
  installPageHost({ url: "https://vantrel.example/shop/", userAgent: BROWSER_USER_AGENT, online: false });
  await seedShop();
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("the dashboard's running stock figures", () => {
  it("equal the whole catalogue's after every kind of inventory write", async () => {
    const db = getLocalDb();
    const seen: string[] = [];
    for (const [step, write] of steps) {
      await write();
      const items = await db.getAll<JsonObject>("inventory", SHOP_ORG);
      for (const branch of [MAIN_BRANCH, OTHER_BRANCH, null]) {
        const inScope = items.filter((item) => branch === null || item.branchId === branch);
        const expected = wholeCatalogueFigures(inScope);
        expect({ step, branch, figures: await db.stockTotals(SHOP_ORG, branch) }).toEqual({ step, branch, figures: expected });
        expect(stockTotalsOfItems(inScope)).toEqual(expected);
      }
      const dashboard = (await handleLocalApi("/api/v1/shop/dashboard?period=today")) as JsonObject;
      const main = wholeCatalogueFigures(items.filter((item) => item.branchId === MAIN_BRANCH));
      expect({ step, low: dashboard.lowStockCount, value: dashboard.stockValueRupees }).toEqual({ step, low: main.lowStockCount, value: main.stockValueRupees });
      seen.push(`${main.lowStockCount}/${main.stockValueRupees}`);
    }
    // Each write moved the branch's figures: the table is not comparing a standing zero.
    expect(new Set(seen).size).toBeGreaterThanOrEqual(4);
  });

  it("give the stock insights of a whole read of items and bills after every kind of inventory write", async () => {
    const db = getLocalDb();
    const answers = new Set<string>();
    for (const [step, write] of steps) {
      await write();
      const items = await db.getAll<JsonObject>("inventory", SHOP_ORG);
      const sales = await db.getAll<JsonObject>("sales", SHOP_ORG);
      const inScope = (branch: string | null) => items.filter((item) => branch === null || item.branchId === branch);
      for (const branch of [MAIN_BRANCH, OTHER_BRANCH, null]) {
        const whole = localInventoryAnalytics(inScope(branch), [], branch, "30").snapshot;
        expect({ step, branch, snapshot: await db.stockSnapshot(SHOP_ORG, branch) }).toEqual({ step, branch, snapshot: whole });
      }
      for (const branch of [MAIN_BRANCH, OTHER_BRANCH]) {
        setActiveBranchId(branch);
        for (const days of ["7", "30", "90"]) {
          const answer = await handleLocalApi(`/api/v1/shop/inventory/analytics?days=${days}`);
          expect({ step, branch, days, answer }).toEqual({ step, branch, days, answer: localInventoryAnalytics(inScope(branch), sales, branch, days) });
          answers.add(JSON.stringify(answer));
        }
      }
      setActiveBranchId(MAIN_BRANCH);
    }
    // The writes moved the insights: the table is not comparing one standing answer.
    expect(answers.size).toBeGreaterThanOrEqual(8);
  });

  it("knows the cost of a sold item for the day's profit without the catalogue", async () => {
    await createOfflineSale(SHOP_ORG, {
      clientId: SALE_ID,
      invoiceKind: "TAX",
      taxRatePercent: 0,
      taxIncluded: true,
      paymentMethod: "CASH",
      totalRupees: 1250,
      items: [saleLine(ITEM_IDS.shirt, 1, 1250, "Cotton shirt")],
    });
    const dashboard = (await handleLocalApi("/api/v1/shop/dashboard?period=today")) as JsonObject;
    const shirt = await db().getById<JsonObject>("inventory", ITEM_IDS.shirt);
    expect(dashboard.profitPaise).toBe((125000n - BigInt(String(shirt?.costPaise))).toString());
  });
});

function db() {
  return getLocalDb();
}
