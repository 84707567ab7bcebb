// The outbox: changes made on this device, waiting for (or done with) their
// trip to the server. Offline writes record their change here; the sync
// engine sends it; the Storage page retries and dismisses what failed.

import { getLocalDb } from "../store/local-db";
import { newOutboxItem } from "../store/local-db-outbox-policy";
import type { JsonObject, OutboxItem, OutboxKind } from "../store/local-db-types";
import { isStockConflictLastError, outboxItemInventoryIds } from "./outbox-policy";
import { pullDelta, pullFullCatalog, refreshOutboxSummary, runSync } from "./sync-engine";

export * from "./outbox-policy";
export {
  MAX_OUTBOX_ATTEMPTS,
  STUCK_SYNCING_MS,
  isOutboxItemEligible,
  isOutboxItemSendable,
  isStrandedSyncing,
  isStuckSyncing,
  isSyncingOfDeadPage,
  newOutboxItem,
  outboxSyncingSince,
  summarizeOutbox,
} from "../store/local-db-outbox-policy";
export { refreshOutboxSummary };

function newOutboxId(): string {
  return globalThis.crypto.randomUUID();
}

/**
 * Records a change for the server and answers its id. For record writes the
 * id is the record's clientId, which is how the server spots a repeat; a
 * second call with an id already in the outbox is that same change recorded
 * again (a retried write) and leaves the first item as it is, whatever state
 * its trip to the server is in.
 */
export async function enqueueOutbox(
  orgId: string,
  kind: OutboxKind,
  payload: JsonObject,
  id: string = newOutboxId(),
): Promise<string> {
  const db = getLocalDb();
  const existing = await db.getById<OutboxItem>("outbox", id);
  if (existing === null) {
    await db.enqueue(newOutboxItem(orgId, kind, payload, id));
  }
  try {
    await refreshOutboxSummary(orgId);
  } catch {
    // The change is stored; the counts catch up on the next summary.
  }
  return id;
}

/**
 * Sends one failed item again. A stock conflict first brings the items it
 * touches up to date from the server (the whole catalogue when it names
 * none), so the retry is judged against the server's stock.
 */
export async function retryOutboxItem(orgId: string, itemId: string): Promise<void> {
  const db = getLocalDb();
  const item = (await db.listOutbox(orgId)).find((candidate) => candidate.id === itemId);
  if (!item) return;
  if (isStockConflictLastError(item.lastError)) {
    const inventoryIds = outboxItemInventoryIds(item);
    if (inventoryIds.length > 0) await pullDelta(orgId, { affected: { inventoryIds } });
    else await pullFullCatalog(orgId);
  }
  await db.resetOutboxForRetry(itemId);
  await runSync(orgId, { force: true });
}
