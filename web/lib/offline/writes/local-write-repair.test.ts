// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { getLocalDb } from "../store/local-db";
import type { JsonObject, OutboxItem } from "../store/local-db-types";
import { ITEM_IDS, MAIN_BRANCH, SHOP_ORG, saleLine, seedShop } from "./offline-fixtures";
import { LOCAL_WRITES_REQUEUED_EVENT, LOCAL_WRITE_REPAIR_TEXTS, repairOrphanedLocalWrites } from "./local-write-repair";

// What an older version left when it was killed between storing a bill and queuing it.
const ORPHAN: JsonObject = {
  id: "sale-orphan",
  clientId: "sale-orphan",
  organizationId: SHOP_ORG,
  branchId: MAIN_BRANCH,
  billNumber: "MAIN/25-26/0007",
  invoiceKind: "TAX",
  taxRatePercent: 5,
  taxIncluded: true,
  customerId: "cust-local",
  customerPhone: "9988776655",
  items: [saleLine(ITEM_IDS.shirt, 2, 1250)],
  itemsJson: [saleLine(ITEM_IDS.shirt, 2, 1250)],
  totalPaise: "250000",
  totalRupees: 2500,
  createdAt: "2025-06-02T10:00:00.000Z",
  status: "COMPLETED",
  _pendingSync: true,
};

function sale(id: string, changes: JsonObject = {}): JsonObject {
  return { ...ORPHAN, id, clientId: id, billNumber: `MAIN/25-26/${id}`, ...changes };
}

const queuedSale: OutboxItem = {
  id: "sale-queued",
  orgId: SHOP_ORG,
  kind: "sale.create",
  payload: { clientId: "sale-queued" },
  status: "DONE",
  createdAt: "2025-06-02T09:00:00.000Z",
  attempts: 0,
};

beforeEach(async () => {
  await seedShop({
    sales: [ORPHAN, sale("sale-queued"), sale("sale-confirmed", { _pendingSync: undefined })],
    customers: [
      // Made by the orphaned bill for its phone: travels with the bill, never on its own.
      { id: "cust-local", name: "Walk-in", phone: "9988776655", _pendingSync: true },
      // Made by a customer write whose outbox item is missing.
      { id: "cust-upsert", clientId: "cust-upsert", name: "Kiran", phone: "9000000001", createdAt: "2025-06-02T11:00:00.000Z", _pendingSync: true },
    ],
    purchases: [{ id: "purchase-orphan", clientId: "purchase-orphan", billNumber: "P-9", createdAt: "2025-06-01T08:00:00.000Z", _pendingSync: true }],
  });
  await getLocalDb().enqueue(queuedSale);
});

afterEach(() => {
  vi.unstubAllGlobals();
  // The carry lives in the window's session storage, which outlives a test.
  sessionStorage.clear();
});

describe("the start-up repair", () => {
  it("queues each pending record that lacks its outbox item once, under its own id, and reports it once", async () => {
    const reports: unknown[] = [];
    const listener = (event: Event) => reports.push((event as CustomEvent).detail);
    window.addEventListener(LOCAL_WRITES_REQUEUED_EVENT, listener);
    try {
      expect(await repairOrphanedLocalWrites(SHOP_ORG)).toEqual(["purchase-orphan", "sale-orphan", "cust-upsert"]);
      expect(await repairOrphanedLocalWrites(SHOP_ORG)).toEqual([]);
    } finally {
      window.removeEventListener(LOCAL_WRITES_REQUEUED_EVENT, listener);
    }
    expect(reports).toEqual([{ orgId: SHOP_ORG, ids: ["purchase-orphan", "sale-orphan", "cust-upsert"] }]);

    const outbox = await getLocalDb().getAll<OutboxItem>("outbox", SHOP_ORG);
    expect(outbox.map((item) => [item.id, item.kind, item.status]).sort()).toEqual([
      ["cust-upsert", "customer.upsert", "PENDING"],
      ["purchase-orphan", "purchase.create", "PENDING"],
      ["sale-orphan", "sale.create", "PENDING"],
      ["sale-queued", "sale.create", "DONE"],
    ]);
    const item = outbox.find((candidate) => candidate.id === "sale-orphan");
    expect(item).toMatchObject({ createdAt: ORPHAN.createdAt, lastError: LOCAL_WRITE_REPAIR_TEXTS.requeued, attempts: 0 });
    expect(item?.payload).toMatchObject({
      clientId: "sale-orphan",
      clientCreatedAt: ORPHAN.createdAt,
      billNumber: ORPHAN.billNumber,
      branchId: MAIN_BRANCH,
      customerPhone: "9988776655",
      items: ORPHAN.items,
    });
    // The device's own customer id means nothing to the server; nor do the local-only fields.
    for (const field of ["customerId", "_pendingSync", "itemsJson", "organizationId", "id"]) {
      expect(item?.payload, field).not.toHaveProperty(field);
    }
    // Pending stays pending until the push confirms the bill.
    expect((await getLocalDb().getById<JsonObject>("sales", "sale-orphan"))?._pendingSync).toBe(true);
  });

  it("runs with the first outbox summary of the page, so the orphan is counted and sent", async () => {
    const { refreshOutboxSummary } = await import("../sync/sync-engine");
    const summary = await refreshOutboxSummary(SHOP_ORG);
    expect(summary.pending).toBe(3);
    expect((await getLocalDb().pendingOutbox(SHOP_ORG)).map((item) => item.id)).toContain("sale-orphan");
  });

  it("runs once in a window: a later page reads none of its stores, a new session repairs again", async () => {
    /** A new document of the same window: the modules load afresh, session storage stays. */
    async function nextPage() {
      vi.resetModules();
      const pageDb = (await import("../store/local-db")).getLocalDb();
      const reads = vi.spyOn(pageDb, "readRows");
      return { engine: await import("../sync/sync-engine"), carry: await import("../../api/page-carry"), reads };
    }

    const first = await nextPage();
    expect((await first.engine.refreshOutboxSummary(SHOP_ORG)).pending).toBe(3);
    expect(first.reads).toHaveBeenCalledTimes(6);

    // An orphan as only an older version could leave it: a later page of the window leaves it.
    await getLocalDb().putOne("sales", { id: "sale-late", orgId: SHOP_ORG, data: sale("sale-late") });
    const later = await nextPage();
    expect((await later.engine.refreshOutboxSummary(SHOP_ORG)).pending).toBe(3);
    expect(later.reads).not.toHaveBeenCalled();

    // Sign-out, sign-in and a switch drop the carry: the next session's first page repairs.
    later.carry.clearPageCarry();
    const signedIn = await nextPage();
    expect((await signedIn.engine.refreshOutboxSummary(SHOP_ORG)).pending).toBe(4);
    expect(signedIn.reads).toHaveBeenCalledTimes(6);
  });
});
