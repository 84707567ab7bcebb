// The wholesale order calls. On the sync hub the two creating calls are
// answered locally under a client id that the server learns only when the
// outbox delivers it; a later write for such an id first pushes the outbox,
// and once more if the server still did not know the order, so the slip is
// never written twice or lost in between.
import { apiFetch } from "@/lib/api/api-client";
import { ApiClientError } from "@/lib/api/api-errors";
import { getLocalDb } from "@/lib/offline/store/local-db";
import { isLocalSyncHub } from "@/lib/offline/store/local-db-hub";
import { isJsonObject } from "@/lib/offline/store/local-db-types";
import { runSync } from "@/lib/offline/sync/sync-engine";

import type { OrderPartyPayload } from "./order-editor";
import type {
  BillQtyMode,
  WholesaleCatalogProfile,
  WholesaleOrder,
  WholesaleOrderBillResult,
  WholesaleOrderRequestLine,
} from "./order-model";
import type { OrderActivityEvent } from "./order-activity";

export const WHOLESALE_ORDER_PATHS = {
  orders: "/api/v1/wholesale/orders",
  draft: "/api/v1/wholesale/orders/draft",
  profiles: "/api/v1/wholesale/inventory/profile",
  order: (id: string) => `/api/v1/wholesale/orders/${encodeURIComponent(id)}`,
  activity: (id: string) => `/api/v1/wholesale/orders/${encodeURIComponent(id)}/activity`,
  saveDraft: (id: string) => `/api/v1/wholesale/orders/${encodeURIComponent(id)}/draft`,
  edit: (id: string) => `/api/v1/wholesale/orders/${encodeURIComponent(id)}/edit`,
  finalize: (id: string) => `/api/v1/wholesale/orders/${encodeURIComponent(id)}/finalize`,
  meta: (id: string) => `/api/v1/wholesale/orders/${encodeURIComponent(id)}/meta`,
  bill: (id: string) => `/api/v1/wholesale/orders/${encodeURIComponent(id)}/bill`,
  challan: (id: string) => `/api/v1/wholesale/reports/export?format=xlsx&scope=challan&orderId=${encodeURIComponent(id)}`,
  parties: "/api/v1/wholesale/parties",
} as const;

/** The code of the server's refusal of a write based on an old copy of the slip. */
export const ORDER_VERSION_CONFLICT_CODE = "VERSION_CONFLICT";

export function isOrderVersionConflict(error: unknown): boolean {
  return error instanceof ApiClientError && error.status === 409 && error.code === ORDER_VERSION_CONFLICT_CODE;
}

export interface OrderWriteBody extends OrderPartyPayload {
  lines?: WholesaleOrderRequestLine[];
  stockShortageAtCreate?: string | null;
  /** The version the writer last saw; omitted when it holds none. */
  expectedVersion?: number;
}

function json(method: string, body?: unknown): { method: string; body?: string } {
  return body === undefined ? { method } : { method, body: JSON.stringify(body) };
}

export async function fetchOrders(): Promise<WholesaleOrder[]> {
  return (await apiFetch<{ orders: WholesaleOrder[] }>(WHOLESALE_ORDER_PATHS.orders)).orders;
}

export async function fetchOrder(id: string): Promise<WholesaleOrder> {
  return (await apiFetch<{ order: WholesaleOrder }>(WHOLESALE_ORDER_PATHS.order(id))).order;
}

export function fetchOrderActivity(id: string): Promise<{ order: WholesaleOrder; events: OrderActivityEvent[] }> {
  return apiFetch(WHOLESALE_ORDER_PATHS.activity(id));
}

export async function fetchCatalogProfiles(): Promise<WholesaleCatalogProfile[]> {
  return (await apiFetch<{ profiles: WholesaleCatalogProfile[] }>(WHOLESALE_ORDER_PATHS.profiles)).profiles;
}

export async function createOrder(body: OrderWriteBody): Promise<WholesaleOrder> {
  return (await apiFetch<{ order: WholesaleOrder }>(WHOLESALE_ORDER_PATHS.orders, json("POST", body))).order;
}

export async function createDraft(
  body: OrderPartyPayload & { reuseAutosave?: boolean; preferDraftId?: string | null },
): Promise<WholesaleOrder> {
  return (await apiFetch<{ order: WholesaleOrder }>(WHOLESALE_ORDER_PATHS.draft, json("POST", body))).order;
}

/** Whether the order is a local copy the server has not been sent yet. */
async function isUnsentLocalOrder(id: string): Promise<boolean> {
  if (!isLocalSyncHub()) return false;
  try {
    const row = await getLocalDb().getById<unknown>("wholesaleOrders", id);
    return isJsonObject(row) && row._pendingSync === true;
  } catch {
    return false;
  }
}

/** A forced sync run, queued after one already running, so the slip's own push is over when it returns. */
async function pushQuietly(orgId: string): Promise<void> {
  try {
    await runSync(orgId, { force: true });
  } catch {
    // The write below reports what the server says.
  }
}

/**
 * Makes sure the server knows an order the hub may have made locally, before
 * a page that reads it from the server (the packing board) opens on it.
 */
export async function ensureOrderOnServer(orgId: string | null, id: string): Promise<void> {
  if (orgId !== null && (await isUnsentLocalOrder(id))) await pushQuietly(orgId);
}

/**
 * The hub's offline list follows what the server answered a write, so an
 * outage right after a save still lists the slip as saved (its lines and
 * totals), not as the copy of the last pull. A copy that cannot be written
 * waits for the next pull.
 */
async function keepLocalCopy(orgId: string | null, order: WholesaleOrder): Promise<WholesaleOrder> {
  if (orgId === null || !isLocalSyncHub() || typeof order?.id !== "string") return order;
  try {
    await getLocalDb().putAll("wholesaleOrders", [{ id: order.id, orgId, data: order }]);
  } catch {
    // The next pull brings it.
  }
  return order;
}

/**
 * A write naming an order: a hub-made order still in the outbox is pushed
 * first; a "not found" for such an order pushes again and retries once.
 */
async function writeToOrder<Data>(orgId: string | null, id: string, send: () => Promise<Data>): Promise<Data> {
  const unsent = orgId !== null && (await isUnsentLocalOrder(id));
  if (unsent) await pushQuietly(orgId);
  try {
    return await send();
  } catch (error) {
    if (!unsent || orgId === null || !(error instanceof ApiClientError) || error.status !== 404) throw error;
    await pushQuietly(orgId);
    return send();
  }
}

export async function saveDraft(orgId: string | null, id: string, body: OrderWriteBody): Promise<WholesaleOrder> {
  return keepLocalCopy(
    orgId,
    await writeToOrder(orgId, id, async () => (await apiFetch<{ order: WholesaleOrder }>(WHOLESALE_ORDER_PATHS.saveDraft(id), json("PATCH", body))).order),
  );
}

export async function editOrder(orgId: string | null, id: string, body: OrderWriteBody): Promise<WholesaleOrder> {
  return keepLocalCopy(
    orgId,
    await writeToOrder(orgId, id, async () => (await apiFetch<{ order: WholesaleOrder }>(WHOLESALE_ORDER_PATHS.edit(id), json("PATCH", body))).order),
  );
}

export async function finalizeOrder(
  orgId: string | null,
  id: string,
  body?: { stockShortageAtCreate: string | null; expectedVersion?: number },
): Promise<WholesaleOrder> {
  return keepLocalCopy(
    orgId,
    await writeToOrder(orgId, id, async () => (await apiFetch<{ order: WholesaleOrder }>(WHOLESALE_ORDER_PATHS.finalize(id), json("POST", body))).order),
  );
}

export async function updateOrderMeta(
  id: string,
  body: ({ partyName: string } | { truckNumber: string | null }) & { expectedVersion?: number },
): Promise<void> {
  await apiFetch(WHOLESALE_ORDER_PATHS.meta(id), json("PATCH", body));
}

export function billOrder(id: string, qtyMode: BillQtyMode): Promise<WholesaleOrderBillResult> {
  return apiFetch<WholesaleOrderBillResult>(WHOLESALE_ORDER_PATHS.bill(id), json("POST", { qtyMode }));
}

export async function deleteOrder(id: string): Promise<void> {
  await apiFetch(WHOLESALE_ORDER_PATHS.order(id), json("DELETE"));
}
