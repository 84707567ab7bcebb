// What a failed push means for an outbox item: whether it is tried again, when
// it gives up, what the user is told, and how the Storage page groups it.
// Pure functions of the item, the server's answer and the device's other
// unsent work, so every rule about stock conflicts is decided in one place.

import {
  SHOP_DB_BUSY_MESSAGE,
  STOCK_CONFLICT_MESSAGE,
  isDatabaseBusyError,
  isStockConflictError,
  stockConflictHint,
} from "../../api/api-errors";
import { MAX_OUTBOX_ATTEMPTS } from "../store/local-db-outbox-policy";
import { type JsonObject, type OutboxItem, type OutboxKind, type OutboxStatus, isJsonObject } from "../store/local-db-types";

export const OUTBOX_ERROR_CLASSES = ["stock", "bill", "attendance", "tcs", "other"] as const;
export type OutboxErrorClass = (typeof OUTBOX_ERROR_CLASSES)[number];

export const OUTBOX_ERROR_CLASS_LABELS: Readonly<Record<OutboxErrorClass, string>> = {
  stock: "Stock conflicts",
  bill: "Bill numbers",
  attendance: "Attendance",
  tcs: "TCS / tax",
  other: "Other",
};

const ATTENDANCE_KINDS: ReadonlySet<OutboxKind> = new Set([
  "attendance.check_in",
  "attendance.check_out",
  "attendance.correct",
]);
const STOCK_MOVING_KINDS: ReadonlySet<OutboxKind> = new Set(["sale.create", "return.create", "stock.adjust"]);

/**
 * Items that will still be sent; their quantities are stock this device has
 * not told the server about. A DISMISSED item is never sent (nothing brings
 * it back), so it holds nothing: counting it would keep a conflicting
 * adjustment retrying for work that will never land. A DEAD item may still
 * be retried by hand, but until then it is not coming either.
 */
const UNSENT_STATUSES: ReadonlySet<OutboxStatus> = new Set(["PENDING", "SYNCING", "ERROR"]);

function recordsOf(value: unknown): JsonObject[] {
  return Array.isArray(value) ? value.filter(isJsonObject) : [];
}

function inventoryIdOf(line: JsonObject): string | null {
  const id = line.inventoryItemId;
  return typeof id === "string" && id !== "" ? id : null;
}

function quantityOf(value: unknown): number {
  const quantity = typeof value === "string" && value.trim() !== "" ? Number(value) : value;
  return typeof quantity === "number" && Number.isFinite(quantity) ? Math.abs(quantity) : 0;
}

/** The stock lines an item moves: [inventory id, quantity] for every line that names an item. */
function stockLinesOf(kind: OutboxKind, payload: JsonObject): Array<[string, number]> {
  const lines: Array<[string, number]> = [];
  const add = (line: JsonObject, quantityField: string) => {
    const id = inventoryIdOf(line);
    if (id !== null) lines.push([id, quantityOf(line[quantityField])]);
  };
  if (kind === "sale.create") {
    for (const line of recordsOf(payload.items)) add(line, "qty");
  } else if (kind === "return.create") {
    for (const line of recordsOf(payload.lines)) add(line, "returnQty");
    // A linked exchange's replacements are its bill's sold lines: that bill moves them.
    const linked = typeof payload.linkedExchangeSaleId === "string" && payload.linkedExchangeSaleId !== "";
    if (!linked) for (const line of recordsOf(payload.exchangeItems)) add(line, "qty");
  }
  return lines;
}

/**
 * The inventory items an outbox item touches: a sale's lines, a return's lines
 * and exchange items, otherwise the payload's inventoryItemId.
 */
export function outboxItemInventoryIds(item: Pick<OutboxItem, "kind" | "payload">): string[] {
  const payload = isJsonObject(item.payload) ? item.payload : {};
  if (item.kind === "sale.create" || item.kind === "return.create") {
    return [...new Set(stockLinesOf(item.kind, payload).map(([id]) => id))];
  }
  const id = inventoryIdOf(payload);
  return id === null ? [] : [id];
}

/**
 * True when, for every one of `inventoryIds`, this device still holds at least
 * one unit of unsent stock movement: sales and returns in the outbox that will
 * still be sent, and local sales not yet confirmed by the server. Those are
 * what may have moved the server's stock version away from the one an
 * adjustment was made against; once they land, the adjustment fits again.
 */
export function isStockHeldByLocalWork(
  inventoryIds: readonly string[],
  outboxItems: ReadonlyArray<Pick<OutboxItem, "kind" | "payload" | "status">>,
  pendingLocalSales: readonly JsonObject[],
): boolean {
  if (inventoryIds.length === 0) return false;
  const held = new Map<string, number>();
  const hold = (id: string, quantity: number) => held.set(id, (held.get(id) ?? 0) + quantity);
  for (const item of outboxItems) {
    if (!UNSENT_STATUSES.has(item.status) || !isJsonObject(item.payload)) continue;
    for (const [id, quantity] of stockLinesOf(item.kind, item.payload)) hold(id, quantity);
  }
  for (const sale of pendingLocalSales) {
    const lines = recordsOf(sale.itemsJson).length > 0 ? recordsOf(sale.itemsJson) : recordsOf(sale.items);
    for (const line of lines) {
      const id = inventoryIdOf(line);
      if (id !== null) hold(id, quantityOf(line.qty));
    }
  }
  return inventoryIds.every((id) => (held.get(id) ?? 0) >= 1);
}

export interface PushErrorClassification {
  /** The item goes back into later pushes. */
  retryable: boolean;
  /** Sending it again cannot succeed: it turns DEAD at once. */
  terminal: boolean;
  /** What the user should do, shown as the item's last error; null when the server's text says it. */
  repairHint: string | null;
}

export interface PushErrorContext {
  /** For "stock.adjust": `isStockHeldByLocalWork` of the item's inventory ids. */
  stockHeldByLocalWork?: boolean;
}

/**
 * How a failed push result is handled. Stock conflicts of sales and returns
 * are retried (the bill happened; it must reach the server once stock is put
 * right). An adjustment was made against a stock version another device has
 * since moved, so sending it again fails the same way: it gives up at once,
 * unless this device's own unsent work on those items explains the move.
 */
export function classifyPushError(
  code: string | null | undefined,
  message: string | null | undefined,
  kind: OutboxKind,
  context: PushErrorContext = {},
): PushErrorClassification {
  const error = { code: code ?? "", message: message ?? "" };
  if (isDatabaseBusyError(error)) return { retryable: true, terminal: false, repairHint: SHOP_DB_BUSY_MESSAGE };
  if (!isStockConflictError(error)) return { retryable: true, terminal: false, repairHint: null };
  const terminal = kind === "stock.adjust" && context.stockHeldByLocalWork !== true;
  return { retryable: !terminal, terminal, repairHint: stockConflictHint(error) };
}

export interface OutboxFailureState {
  status: Extract<OutboxStatus, "ERROR" | "DEAD">;
  attempts: number;
}

/** The item's state after a failed push: DEAD when terminal or out of attempts, else ERROR. */
export function nextOutboxFailureState(attempts: unknown, failure: { terminal: boolean }): OutboxFailureState {
  const previous = typeof attempts === "number" && Number.isFinite(attempts) ? attempts : 0;
  if (failure.terminal) return { status: "DEAD", attempts: Math.max(MAX_OUTBOX_ATTEMPTS, previous) };
  const next = previous + 1;
  return { status: next >= MAX_OUTBOX_ATTEMPTS ? "DEAD" : "ERROR", attempts: next };
}

/**
 * True when an item's stored last error is a stock conflict: the server's
 * own wording, or the repair hint the push stored in its place.
 */
export function isStockConflictLastError(lastError: string | null | undefined): boolean {
  if (!lastError) return false;
  return lastError === STOCK_CONFLICT_MESSAGE || isStockConflictError(lastError);
}

/** The Storage page's group for an item that failed. */
export function outboxErrorClass(item: Pick<OutboxItem, "kind" | "lastError">): OutboxErrorClass {
  const error = (item.lastError ?? "").toLowerCase();
  if (ATTENDANCE_KINDS.has(item.kind) || error.includes("attendance") || error.includes("previousjson")) {
    return "attendance";
  }
  if (
    item.kind.includes("bill") ||
    error.includes("bill number") ||
    error.includes("bill counter") ||
    error.includes("shopbillcounter")
  ) {
    return "bill";
  }
  if (
    isStockConflictLastError(item.lastError) ||
    (STOCK_MOVING_KINDS.has(item.kind) && (error.includes("stock") || error.includes("inventory")))
  ) {
    return "stock";
  }
  if (error.includes("tcs")) return "tcs";
  return "other";
}

export function outboxErrorClassLabel(errorClass: OutboxErrorClass): string {
  return OUTBOX_ERROR_CLASS_LABELS[errorClass];
}
