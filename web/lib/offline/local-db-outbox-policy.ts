// Which outbox items may be sent and how they add up. Pure functions of an
// item's fields and the current time, shared by the local store's outbox
// queries and the sync engine.

import type { OutboxItem, OutboxStatus, OutboxSummary } from "./local-db-types";

/** After this many failed pushes an item turns DEAD. */
export const MAX_OUTBOX_ATTEMPTS = 8;

/**
 * A SYNCING item this long after it was taken into a push batch lost its push
 * (the page closed mid-run, or the answer left it out).
 */
export const STUCK_SYNCING_MS = 300_000;

export const OUTBOX_POLICY_TEXTS = {
  recoveredFromStuckSync: "Recovered from stuck sync",
  dismissedOnThisDevice: "Dismissed on this device",
} as const;

function attemptCount(attempts: unknown): number {
  return typeof attempts === "number" && Number.isFinite(attempts) ? attempts : 0;
}

/**
 * When the item's current push began: the time it was taken into its batch.
 * Items stored before that time was recorded fall back to their creation.
 */
export function outboxSyncingSince(item: Pick<OutboxItem, "createdAt" | "syncStartedAt">): string {
  return typeof item.syncStartedAt === "string" && item.syncStartedAt !== "" ? item.syncStartedAt : item.createdAt;
}

/**
 * `syncingSince` is when the item's push began (`outboxSyncingSince`). Counting
 * from creation instead would take an old item that was sent a moment ago for
 * a lost one and send it a second time while the first push is still open.
 */
export function isStuckSyncing(status: OutboxStatus, syncingSince: string, now: number = Date.now()): boolean {
  if (status !== "SYNCING") return false;
  const started = Date.parse(syncingSince);
  return Number.isNaN(started) || now - started >= STUCK_SYNCING_MS;
}

/** `syncingSince` as for `isStuckSyncing`; it matters only for SYNCING items. */
export function isOutboxItemEligible(
  status: OutboxStatus,
  attempts: number = 0,
  syncingSince: string,
  now: number = Date.now(),
): boolean {
  switch (status) {
    case "PENDING":
    case "ERROR":
      return attemptCount(attempts) < MAX_OUTBOX_ATTEMPTS;
    case "SYNCING":
      return isStuckSyncing(status, syncingSince, now);
    default:
      return false;
  }
}

export function summarizeOutbox(items: readonly OutboxItem[], now: number = Date.now()): OutboxSummary {
  const summary: OutboxSummary = { pending: 0, error: 0, dead: 0, stuck: 0, syncing: 0 };
  for (const item of items) {
    switch (item.status) {
      case "PENDING":
        summary.pending += 1;
        break;
      case "ERROR":
        summary.error += 1;
        if (attemptCount(item.attempts) < MAX_OUTBOX_ATTEMPTS) summary.pending += 1;
        break;
      case "DEAD":
        summary.dead += 1;
        break;
      case "SYNCING":
        summary.syncing += 1;
        if (isStuckSyncing(item.status, outboxSyncingSince(item), now)) summary.stuck += 1;
        break;
      default:
        break;
    }
  }
  return summary;
}
