// Start-up repair of what older versions of the offline writes could leave
// behind: a record stored pending whose outbox item was never written (the
// program was killed between the two steps those versions took). Nothing
// would ever send such a record, and the outbox would not show it. Each one
// gets its outbox item back under its own client id, so a server that did
// receive it after all answers "duplicate".
//
// Today's writes store the record and its outbox item in one transaction;
// this only mends data already on a device.

import { getLocalDb } from "../store/local-db";
import { newOutboxItem } from "../store/local-db-outbox-policy";
import { type JsonObject, type OutboxItem, type OutboxKind, type RowStoreName, isJsonObject } from "../store/local-db-types";

export const LOCAL_WRITE_REPAIR_TEXTS = {
  requeued: "Queued again: this change was saved on this device but had not been queued for sync.",
} as const;

/** Fired on the window once per repair that queued something: detail {orgId, ids}. */
export const LOCAL_WRITES_REQUEUED_EVENT = "vantrel:local-writes-requeued";

/** The local records of one organisation that the repair looks at. */
export interface LocalWriteRecords {
  sales: readonly JsonObject[];
  returns: readonly JsonObject[];
  purchases: readonly JsonObject[];
  expenses: readonly JsonObject[];
  customers: readonly JsonObject[];
  wholesaleOrders: readonly JsonObject[];
}

export const REPAIRED_STORES = [
  "sales",
  "returns",
  "purchases",
  "expenses",
  "customers",
  "wholesaleOrders",
] as const satisfies readonly RowStoreName[];

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

function without(record: JsonObject, fields: readonly string[]): JsonObject {
  const copy: JsonObject = { ...record };
  for (const field of fields) delete copy[field];
  return copy;
}

/** Fields the device adds to a record that were never part of its request. */
const LOCAL_ONLY_FIELDS = ["id", "_pendingSync", "organizationId", "createdAt", "_localStockMoves"] as const;

function salePayload(sale: JsonObject, localCustomerIds: ReadonlySet<string>): JsonObject {
  const id = text(sale.id);
  const payload = without(sale, [...LOCAL_ONLY_FIELDS, "itemsJson", "status", "totalPaise", "gstPaise"]);
  // A customer made on this device for the bill's phone is not the server's;
  // the phone on the bill brings it there.
  if (localCustomerIds.has(text(sale.customerId))) delete payload.customerId;
  return { ...payload, clientId: id, clientCreatedAt: text(sale.createdAt) || undefined };
}

function returnPayload(record: JsonObject): JsonObject {
  const lines = Array.isArray(record.lines) ? record.lines.filter(isJsonObject) : [];
  return {
    ...without(record, [
      ...LOCAL_ONLY_FIELDS,
      "returnValuePaise",
      "exchangeValuePaise",
      "additionalPaidPaise",
      "refundAmountPaise",
    ]),
    lines: lines.filter((line) => line.isExchangeIn !== true),
    clientId: text(record.id),
  };
}

function wholesalePayload(order: JsonObject): { kind: OutboxKind; payload: JsonObject } {
  const base = { clientId: text(order.id), orderNumber: order.orderNumber, partyName: order.partyName, partyId: order.partyId ?? null };
  if (order.status === "DRAFT") return { kind: "wholesale.order.draft", payload: { ...base, notes: order.notes ?? null } };
  const lines = Array.isArray(order.lines) ? order.lines.filter(isJsonObject) : [];
  return {
    kind: "wholesale.order.create",
    payload: {
      ...base,
      stockShortageAtCreate: order.stockShortageAtCreate ?? null,
      lines: lines.map((line) => ({
        inventoryItemId: line.inventoryItemId ?? null,
        productName: line.productName,
        requiredQtyPcs: line.requiredQtyPcs,
      })),
    },
  };
}

/**
 * The outbox items that pending records lack, oldest record first. A record
 * counts when it is marked pending and no outbox item (in any state) carries
 * its id. Customers count only when a customer write made them (their
 * clientId is their id); those a bill made for its phone travel with the bill.
 */
export function missingOutboxItems(
  orgId: string,
  records: LocalWriteRecords,
  outboxIds: ReadonlySet<string>,
): OutboxItem[] {
  const items: OutboxItem[] = [];
  const orphaned = (record: JsonObject) =>
    record._pendingSync === true && text(record.id) !== "" && !outboxIds.has(text(record.id));
  const add = (record: JsonObject, kind: OutboxKind, payload: JsonObject) =>
    items.push(newOutboxItem(orgId, kind, payload, text(record.id), text(record.createdAt) || undefined));
  const localCustomerIds = new Set(
    records.customers.filter((customer) => customer._pendingSync === true).map((customer) => text(customer.id)),
  );

  for (const sale of records.sales.filter(orphaned)) add(sale, "sale.create", salePayload(sale, localCustomerIds));
  for (const record of records.returns.filter(orphaned)) add(record, "return.create", returnPayload(record));
  for (const record of records.purchases.filter(orphaned)) {
    add(record, "purchase.create", { ...without(record, LOCAL_ONLY_FIELDS), clientId: text(record.id) });
  }
  for (const record of records.expenses.filter(orphaned)) {
    add(record, "expense.create", { ...without(record, LOCAL_ONLY_FIELDS), clientId: text(record.id) });
  }
  for (const customer of records.customers.filter(orphaned)) {
    if (text(customer.clientId) !== text(customer.id)) continue;
    add(customer, "customer.upsert", { ...without(customer, [...LOCAL_ONLY_FIELDS, "updatedAt"]), clientId: text(customer.id) });
  }
  for (const order of records.wholesaleOrders.filter(orphaned)) {
    const { kind, payload } = wholesalePayload(order);
    add(order, kind, payload);
  }
  return items
    .map((item) => ({ ...item, lastError: LOCAL_WRITE_REPAIR_TEXTS.requeued }))
    .sort((left, right) => (left.createdAt < right.createdAt ? -1 : left.createdAt > right.createdAt ? 1 : 0));
}

/**
 * Queues the missing outbox items of the organisation's pending records;
 * answers the ids queued. Each item is stored only if its id is still free
 * when its transaction runs, so a write that lands meanwhile is never queued
 * twice.
 */
export async function repairOrphanedLocalWrites(orgId: string): Promise<string[]> {
  const db = getLocalDb();
  // Only records still marked pending can lack their item, and only their ids
  // are looked up in the outbox: the rest of the shop is never read here.
  const [sales, returns, purchases, expenses, customers, wholesaleOrders] = await Promise.all(
    REPAIRED_STORES.map((store) => db.readRows<JsonObject>(store, orgId, { by: "pending" })),
  );
  const pendingIds = [sales, returns, purchases, expenses, customers, wholesaleOrders]
    .flat()
    .filter(isJsonObject)
    .map((record) => text(record.id))
    .filter((id) => id !== "");
  const outboxIds = new Set<string>();
  await Promise.all(
    [...new Set(pendingIds)].map(async (id) => {
      if ((await db.getById<OutboxItem>("outbox", id)) !== null) outboxIds.add(id);
    }),
  );
  const records: LocalWriteRecords = {
    sales: sales.filter(isJsonObject),
    returns: returns.filter(isJsonObject),
    purchases: purchases.filter(isJsonObject),
    expenses: expenses.filter(isJsonObject),
    customers: customers.filter(isJsonObject),
    wholesaleOrders: wholesaleOrders.filter(isJsonObject),
  };
  const queued: string[] = [];
  for (const item of missingOutboxItems(orgId, records, outboxIds)) {
    const stored = await db.commitWrite(orgId, {
      reads: [{ store: "outbox", id: item.id }],
      writes: ["outbox"],
      decide: (found) =>
        found.get("outbox", item.id) === null ? { outbox: [item], result: true } : { result: false },
    });
    if (stored) queued.push(item.id);
  }
  if (queued.length > 0 && typeof window !== "undefined" && typeof CustomEvent === "function") {
    window.dispatchEvent(new CustomEvent(LOCAL_WRITES_REQUEUED_EVENT, { detail: { orgId, ids: queued } }));
  }
  return queued;
}
