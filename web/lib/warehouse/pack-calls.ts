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
  const response = await apiFetchResponse(PACK_PATHS.scan(cleaned));
  if (!response.ok) return unknownScan(cleaned);
  const body = (await response.json().catch(() => ({}))) as { data?: unknown };
  return body.data ? normaliseScanResult(body.data, cleaned) : unknownScan(cleaned);
}

export interface PackAnswer extends ReplayAnswer {
  data: Record<string, unknown> | null;
}

/** Posts one pack action; no answer at all is status null. */
export async function postPackAction(organizationId: string, payload: WarehousePackAction): Promise<PackAnswer> {
  let response: Response;
  try {
    response = await apiFetchResponse(PACK_PATHS.pack, {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Organization-Id": organizationId },
      body: JSON.stringify(payload),
    });
  } catch {
    return { status: null, message: null, data: null };
  }
  const body = (await response.json().catch(() => ({}))) as { data?: Record<string, unknown>; error?: { message?: unknown } };
  const message = typeof body.error?.message === "string" ? body.error.message : null;
  return { status: response.status, message, data: response.ok ? (body.data ?? {}) : null };
}
