// The outbox's pure rules: failure states, push-failure classification, the
// Storage page's groups, stuck detection and the summary counts.
import { describe, expect, it } from "vitest";

import { SHOP_DB_BUSY_MESSAGE, STOCK_CONFLICT_MESSAGE } from "../../api/api-errors";
import { isOutboxItemEligible, isStuckSyncing, outboxSyncingSince, summarizeOutbox } from "../store/local-db-outbox-policy";
import type { OutboxItem, OutboxKind, OutboxStatus } from "../store/local-db-types";
import {
  classifyPushError,
  isStockConflictLastError,
  isStockHeldByLocalWork,
  nextOutboxFailureState,
  outboxErrorClass,
  outboxErrorClassLabel,
  outboxItemInventoryIds,
  type OutboxErrorClass,
} from "./outbox-policy";

const NOT_ENOUGH_STOCK_HINT = "Not enough stock on the server. Refresh inventory from cloud, adjust quantities, then retry.";
const NOW = Date.parse("2025-06-01T12:00:00.000Z");

function item(changes: Partial<OutboxItem> = {}): OutboxItem {
  return {
    id: "item-1",
    orgId: "org-a",
    kind: "sale.create",
    payload: {},
    status: "PENDING",
    createdAt: "2025-06-01T10:00:00.000Z",
    attempts: 0,
    ...changes,
  };
}

function secondsBefore(now: number, seconds: number): string {
  return new Date(now - seconds * 1000).toISOString();
}

describe("nextOutboxFailureState", () => {
  it.each<[unknown, boolean, OutboxStatus, number]>([
    [0, false, "ERROR", 1],
    [6, false, "ERROR", 7],
    [7, false, "DEAD", 8],
    ["3", false, "ERROR", 1],
    [undefined, false, "ERROR", 1],
    [Number.NaN, false, "ERROR", 1],
    [0, true, "DEAD", 8],
    [5, true, "DEAD", 8],
    [9, true, "DEAD", 9],
  ])("after %j attempts, terminal %s -> %s with %i attempts", (attempts, terminal, status, nextAttempts) => {
    expect(nextOutboxFailureState(attempts, { terminal })).toEqual({ status, attempts: nextAttempts });
  });
});

describe("classifyPushError", () => {
  it.each<[string, string, string, OutboxKind, boolean | undefined, boolean, string | null]>([
    ["a busy server", "INTERNAL_ERROR", "SQLITE_BUSY: database is locked", "sale.create", undefined, false, SHOP_DB_BUSY_MESSAGE],
    ["an ordinary failure", "VALIDATION_ERROR", "Customer name must be at least 2 characters", "customer.upsert", undefined, false, null],
    ["a sale short of stock", "STOCK_CONFLICT", 'Not enough stock for "Brake Pad Set"', "sale.create", undefined, false, NOT_ENOUGH_STOCK_HINT],
    ["a sale whose stock moved", "STOCK_CONFLICT", "Stock was updated on another device", "sale.create", undefined, false, STOCK_CONFLICT_MESSAGE],
    ["a return whose stock moved", "STOCK_CONFLICT", "Stock was updated on another device", "return.create", undefined, false, STOCK_CONFLICT_MESSAGE],
    ["an adjustment whose stock moved", "STOCK_CONFLICT", "Stock was updated on another device", "stock.adjust", undefined, true, STOCK_CONFLICT_MESSAGE],
    ["an adjustment short of stock", "", "not enough stock", "stock.adjust", false, true, NOT_ENOUGH_STOCK_HINT],
    ["an adjustment whose items local work holds", "STOCK_CONFLICT", "Stock was updated on another device", "stock.adjust", true, false, STOCK_CONFLICT_MESSAGE],
  ])("%s", (_case, code, message, kind, stockHeldByLocalWork, terminal, repairHint) => {
    const classification = classifyPushError(code, message, kind, { stockHeldByLocalWork });
    expect(classification).toEqual({ retryable: !terminal, terminal, repairHint });
  });

  it("agrees with the failure state: only a terminal classification kills an item on its first failure", () => {
    const kinds: OutboxKind[] = ["sale.create", "return.create", "stock.adjust"];
    for (const kind of kinds) {
      for (const message of ["Stock was updated on another device", 'Not enough stock for "Oil"']) {
        const classification = classifyPushError("STOCK_CONFLICT", message, kind);
        const state = nextOutboxFailureState(0, classification);
        expect(state.status === "DEAD", `${kind}: ${message}`).toBe(classification.terminal);
        expect(classification.retryable).toBe(!classification.terminal);
      }
    }
  });
});

describe("stock held by local work", () => {
  const saleOf = (inventoryItemId: string, qty: number, status: OutboxStatus = "PENDING") =>
    item({ kind: "sale.create", status, payload: { items: [{ inventoryItemId, qty, name: "x", priceRupees: 1 }] } });

  it.each<[string, string[], OutboxItem[], Record<string, unknown>[], boolean]>([
    ["no inventory ids", [], [saleOf("i1", 2)], [], false],
    ["an unsent sale of the item", ["i1"], [saleOf("i1", 2)], [], true],
    ["a sale that already went", ["i1"], [saleOf("i1", 2, "DONE")], [], false],
    ["a dead or dismissed sale", ["i1"], [saleOf("i1", 2, "DEAD"), saleOf("i1", 2, "DISMISSED")], [], false],
    ["a dismissed sale, which is never sent", ["i1"], [saleOf("i1", 5, "DISMISSED")], [], false],
    ["a sale being sent now", ["i1"], [saleOf("i1", 1, "SYNCING")], [], true],
    ["a failing sale still to be retried", ["i1"], [saleOf("i1", 1, "ERROR")], [], true],
    ["only one of two items held", ["i1", "i2"], [saleOf("i1", 3)], [], false],
    [
      "a return line and an exchange item",
      ["i1", "i2"],
      [
        item({
          kind: "return.create",
          payload: { lines: [{ inventoryItemId: "i1", returnQty: 1 }], exchangeItems: [{ inventoryItemId: "i2", qty: -2 }] },
        }),
      ],
      [],
      true,
    ],
    ["a pending local sale", ["i1"], [], [{ _pendingSync: true, itemsJson: [{ inventoryItemId: "i1", qty: 1 }] }], true],
    ["less than one unit", ["i1"], [saleOf("i1", 0.5)], [], false],
  ])("%s", (_case, inventoryIds, outboxItems, pendingSales, held) => {
    expect(isStockHeldByLocalWork(inventoryIds, outboxItems, pendingSales)).toBe(held);
  });

  it.each<[OutboxKind, Record<string, unknown>, string[]]>([
    ["sale.create", { items: [{ inventoryItemId: "i1" }, { inventoryItemId: "i1" }, { name: "loose" }] }, ["i1"]],
    ["return.create", { lines: [{ inventoryItemId: "i1" }], exchangeItems: [{ inventoryItemId: "i2" }] }, ["i1", "i2"]],
    ["return.create", { lines: [{ inventoryItemId: "i1" }], exchangeItems: [{ inventoryItemId: "i2" }], linkedExchangeSaleId: "s9" }, ["i1"]],
    ["stock.adjust", { inventoryItemId: "i3", quantity: 4 }, ["i3"]],
    ["expense.create", { amountRupees: 10 }, []],
  ])("the inventory ids of %s", (kind, payload, ids) => {
    expect(outboxItemInventoryIds({ kind, payload })).toEqual(ids);
  });
});

describe("the Storage page's groups", () => {
  it.each<[OutboxKind, string | null, OutboxErrorClass]>([
    ["attendance.check_in", "Could not save", "attendance"],
    ["expense.create", "PreviousJson mismatch", "attendance"],
    ["sale.create", "Bill number already used", "bill"],
    ["sale.create", "ShopBillCounter busy", "bill"],
    ["sale.create", NOT_ENOUGH_STOCK_HINT, "stock"],
    ["stock.adjust", STOCK_CONFLICT_MESSAGE, "stock"],
    ["return.create", "Inventory item not found", "stock"],
    ["customer.upsert", "Inventory item not found", "other"],
    ["sale.create", "TCS declaration missing", "tcs"],
    ["purchase.create", null, "other"],
  ])("%s failing with %j is in %s", (kind, lastError, errorClass) => {
    expect(outboxErrorClass({ kind, lastError })).toBe(errorClass);
  });

  it.each<[OutboxErrorClass, string]>([
    ["stock", "Stock conflicts"],
    ["bill", "Bill numbers"],
    ["attendance", "Attendance"],
    ["tcs", "TCS / tax"],
    ["other", "Other"],
  ])("%s is labelled %s", (errorClass, label) => {
    expect(outboxErrorClassLabel(errorClass)).toBe(label);
  });

  it("takes the stored repair hints for stock conflicts", () => {
    expect(isStockConflictLastError(STOCK_CONFLICT_MESSAGE)).toBe(true);
    expect(isStockConflictLastError(NOT_ENOUGH_STOCK_HINT)).toBe(true);
    expect(isStockConflictLastError("Push failed")).toBe(false);
    expect(isStockConflictLastError(null)).toBe(false);
  });
});

describe("stuck items", () => {
  it.each<[string, Partial<OutboxItem>, boolean]>([
    ["created long ago, sent just now", { createdAt: secondsBefore(NOW, 3600), syncStartedAt: secondsBefore(NOW, 5) }, false],
    ["sent 299 s ago", { syncStartedAt: secondsBefore(NOW, 299) }, false],
    ["sent 300 s ago", { syncStartedAt: secondsBefore(NOW, 300) }, true],
    ["no recorded start, created 300 s ago", { createdAt: secondsBefore(NOW, 300) }, true],
    ["no recorded start, created just now", { createdAt: secondsBefore(NOW, 1) }, false],
    ["an unreadable start", { syncStartedAt: "yesterday-ish" }, true],
  ])("a SYNCING item %s: stuck %s", (_case, changes, stuck) => {
    const syncing = item({ status: "SYNCING", ...changes });
    expect(isStuckSyncing(syncing.status, outboxSyncingSince(syncing), NOW)).toBe(stuck);
    expect(isOutboxItemEligible(syncing.status, syncing.attempts, outboxSyncingSince(syncing), NOW)).toBe(stuck);
  });

  it("only SYNCING items are ever stuck", () => {
    expect(isStuckSyncing("PENDING", secondsBefore(NOW, 9999), NOW)).toBe(false);
  });
});

describe("summarizeOutbox", () => {
  it("counts each state where the status shows it", () => {
    const items = [
      item({ status: "PENDING" }),
      item({ status: "ERROR", attempts: 3 }),
      item({ status: "ERROR", attempts: 8 }),
      item({ status: "DEAD", attempts: 8 }),
      item({ status: "SYNCING", createdAt: secondsBefore(NOW, 3600), syncStartedAt: secondsBefore(NOW, 10) }),
      item({ status: "SYNCING", syncStartedAt: secondsBefore(NOW, 400) }),
      item({ status: "DISMISSED" }),
      item({ status: "DONE" }),
    ];
    expect(summarizeOutbox(items, NOW)).toEqual({ pending: 2, error: 2, dead: 1, stuck: 1, syncing: 2 });
  });
});
