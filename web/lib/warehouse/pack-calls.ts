// The packing board's server calls. Pack actions go out raw: the board needs
// the status of every answer (a refusal is shown, a 409 on replay counts as
// done) and never lets a write be answered locally.
import { apiFetch, apiFetchResponse } from "@/lib/api/api-client";

import { normaliseBoardOrder, normaliseScanResult, unknownScan, type BoardOrder, type WarehouseScanResult } from "./pack-board";
import type { ReplayAnswer, WarehousePackAction } from "./pack-outbox";

export const PACK_PATHS = {
  orders: "/api/v1/wholesale/warehouse/orders",
  activity: (id: string) => `/api/v1/wholesale/warehouse/orders/${encodeURIComponent(id)}/activity`,
  scan: (code: string) => `/api/v1/wholesale/scan?code=${encodeURIComponent(code)}`,
  pack: "/api/v1/wholesale/warehouse/pack",
} as const;

/**
 * How long a lookup or a pack action waits for the server: with the server
 * away a request may otherwise hang, and the scan would show nothing at all.
 * A pack action that times out may still have been applied; repeating the
 * scan online then answers "already in this packaging".
 */
export const PACK_REQUEST_TIMEOUT_MS = 15_000;

export async function fetchBoardOrders(): Promise<BoardOrder[]> {
  const data = await apiFetch<{ orders?: unknown[] }>(PACK_PATHS.orders);
  return (data.orders ?? []).map(normaliseBoardOrder);
}

/** The slip's activity events as the server sends them (read through the wholesale activity model). */
export async function fetchSlipActivity<Event>(id: string): Promise<Event[]> {
  return (await apiFetch<{ events?: Event[] }>(PACK_PATHS.activity(id))).events ?? [];
}

/** The server's reading of a code: UNKNOWN for any refusal; a network failure throws. */
export async function lookupScan(cleaned: string): Promise<WarehouseScanResult> {
  const response = await apiFetchResponse(PACK_PATHS.scan(cleaned), { timeoutMs: PACK_REQUEST_TIMEOUT_MS });
  if (!response.ok) return unknownScan(cleaned);
  const body = (await response.json().catch(() => ({}))) as { data?: unknown };
  return body.data ? normaliseScanResult(body.data, cleaned) : unknownScan(cleaned);
}

export interface PackAnswer extends ReplayAnswer {
  data: Record<string, unknown> | null;
}

/**
 * Whether the server never really answered: no answer at all, or a gateway's
 * 5xx without the server's own message. Such an action did not count.
 */
export function packAnswerMissing(answer: Pick<PackAnswer, "status" | "message">): boolean {
  return answer.status === null || (answer.status >= 500 && answer.message === null);
}

/** Posts one pack action; no answer at all is status null. */
export async function postPackAction(organizationId: string, payload: WarehousePackAction): Promise<PackAnswer> {
  let response: Response;
  try {
    response = await apiFetchResponse(PACK_PATHS.pack, {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Organization-Id": organizationId },
      body: JSON.stringify(payload),
      timeoutMs: PACK_REQUEST_TIMEOUT_MS,
    });
  } catch {
    return { status: null, message: null, data: null };
  }
  const body = (await response.json().catch(() => ({}))) as { data?: Record<string, unknown>; error?: { message?: unknown } };
  const message = typeof body.error?.message === "string" ? body.error.message : null;
  return { status: response.status, message, data: response.ok ? (body.data ?? {}) : null };
}
