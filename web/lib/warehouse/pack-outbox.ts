// The packing board's offline queue: pack actions made while the device is
// offline wait in browser storage and are replayed in order by "Sync". Each
// item records the organisation and user it was made under, so a replay never
// posts one account's scans under another. A replay the server refuses for
// good leaves the queue and is reported; one that could not be delivered stays.

export const WAREHOUSE_OUTBOX_KEY = "tovani:warehouse-outbox";

export type PackActionName =
  | "ensure_pack_session"
  | "add_bundle"
  | "add_generic_box"
  | "remove_bundle"
  | "set_carton_board"
  | "load_carton"
  | "send_to_owner"
  | "set_order_truck";

export interface WarehousePackAction {
  action: PackActionName;
  eventId: string;
  cartonId?: string;
  wholesaleOrderId?: string;
  [field: string]: unknown;
}

export interface WarehouseOutboxItem {
  eventId: string;
  payload: WarehousePackAction;
  createdAt: string;
  organizationId: string | null;
  userId: string | null;
}

export interface OutboxOwner {
  organizationId: string;
  userId: string | null;
}

type KeyValueStore = Pick<Storage, "getItem" | "setItem">;

function isItem(value: unknown): value is WarehouseOutboxItem {
  if (typeof value !== "object" || value === null) return false;
  const item = value as Record<string, unknown>;
  const payload = item.payload as Record<string, unknown> | null;
  return (
    typeof item.eventId === "string" &&
    typeof item.createdAt === "string" &&
    typeof payload === "object" &&
    payload !== null &&
    typeof payload.action === "string" &&
    payload.eventId === item.eventId
  );
}

/** The queue as stored; unreadable content counts as empty. */
export function readOutbox(storage: KeyValueStore | null): WarehouseOutboxItem[] {
  try {
    const parsed: unknown = JSON.parse(storage?.getItem(WAREHOUSE_OUTBOX_KEY) ?? "[]");
    if (!Array.isArray(parsed)) return [];
    return parsed.filter(isItem).map((item) => ({ ...item, organizationId: item.organizationId ?? null, userId: item.userId ?? null }));
  } catch {
    return [];
  }
}

export function writeOutbox(storage: KeyValueStore | null, items: readonly WarehouseOutboxItem[]): void {
  storage?.setItem(WAREHOUSE_OUTBOX_KEY, JSON.stringify(items));
}

/** A random UUID, or "wh-<ms>-<random base-36>" where UUIDs are unavailable. */
export function newPackEventId(now: number = Date.now()): string {
  const crypto = globalThis.crypto as Crypto | undefined;
  if (crypto && typeof crypto.randomUUID === "function") return crypto.randomUUID();
  return `wh-${now}-${Math.random().toString(36).slice(2, 10)}`;
}

export function queuedItem(action: Omit<WarehousePackAction, "eventId">, owner: OutboxOwner, now: Date = new Date()): WarehouseOutboxItem {
  const eventId = newPackEventId(now.getTime());
  return { eventId, payload: { ...action, eventId } as WarehousePackAction, createdAt: now.toISOString(), organizationId: owner.organizationId, userId: owner.userId };
}

export function belongsTo(item: WarehouseOutboxItem, owner: OutboxOwner): boolean {
  return item.organizationId === owner.organizationId && item.userId === owner.userId;
}

/** The sessions that still have queued actions of this user: their local scans outrank the server's count. */
export function pendingCartonIds(items: readonly WarehouseOutboxItem[], owner: OutboxOwner): Set<string> {
  const ids = new Set<string>();
  for (const item of items) {
    if (belongsTo(item, owner) && typeof item.payload.cartonId === "string") ids.add(item.payload.cartonId);
  }
  return ids;
}

export type ReplayOutcome = "synced" | "refused" | "kept";

/**
 * What a replay's answer means for its item: 2xx and 409 (already applied)
 * are done; 408, 429, 5xx and no answer at all are worth another try; any
 * other 4xx will be refused every time, so it leaves the queue.
 */
export function replayOutcome(status: number | null): ReplayOutcome {
  if (status === null) return "kept";
  if ((status >= 200 && status < 300) || status === 409) return "synced";
  if (status === 408 || status === 429 || status >= 500) return "kept";
  if (status >= 400) return "refused";
  return "kept";
}

export interface ReplayAnswer {
  status: number | null;
  message: string | null;
}

export interface ReplayReport {
  ok: number;
  pending: number;
  refused: { item: WarehouseOutboxItem; message: string | null }[];
  /** The whole queue after the replay, other owners' items untouched. */
  queue: WarehouseOutboxItem[];
}

/** Replays this owner's items in order, one at a time; other owners' items stay as they are. */
export async function replayOutbox(
  items: readonly WarehouseOutboxItem[],
  owner: OutboxOwner,
  post: (payload: WarehousePackAction) => Promise<ReplayAnswer>,
): Promise<ReplayReport> {
  const report: ReplayReport = { ok: 0, pending: 0, refused: [], queue: [] };
  for (const item of items) {
    if (!belongsTo(item, owner)) {
      report.queue.push(item);
      continue;
    }
    const answer = await post(item.payload);
    const outcome = replayOutcome(answer.status);
    if (outcome === "synced") report.ok += 1;
    else if (outcome === "refused") report.refused.push({ item, message: answer.message });
    else {
      report.pending += 1;
      report.queue.push(item);
    }
  }
  return report;
}
