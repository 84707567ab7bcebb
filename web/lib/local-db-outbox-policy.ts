// Which outbox items may be sent and how they add up. Pure functions of an
// item's fields and the current time, shared by the local store's outbox
// queries and the sync engine.

import type { OutboxItem, OutboxStatus, OutboxSummary } from "./local-db-types";

/** After this many failed pushes an item turns DEAD. */
export const MAX_OUTBOX_ATTEMPTS = 8;

/** A SYNCING item this long after its creation lost its push (page closed mid-run). */
export const STUCK_SYNCING_MS = 300_000;

export const OUTBOX_POLICY_TEXTS = {
  recoveredFromStuckSync: "Recovered from stuck sync",
  dismissedOnThisDevice: "Dismissed on this device",
} as const;

function attemptCount(attempts: unknown): number {
  return typeof attempts === "number" && Number.isFinite(attempts) ? attempts : 0;
}

export function isStuckSyncing(status: OutboxStatus, createdAt: string, now: number = Date.now()): boolean {
  if (status !== "SYNCING") return false;
  const created = Date.parse(createdAt);
  return Number.isNaN(created) || now - created >= STUCK_SYNCING_MS;
}

export function isOutboxItemEligible(
  status: OutboxStatus,
  attempts: number = 0,
  createdAt: string,
  now: number = Date.now(),
): boolean {
  switch (status) {
    case "PENDING":
    case "ERROR":
      return attemptCount(attempts) < MAX_OUTBOX_ATTEMPTS;
    case "SYNCING":
      return isStuckSyncing(status, createdAt, now);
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
        if (isStuckSyncing(item.status, item.createdAt, now)) summary.stuck += 1;
        break;
      default:
        break;
    }
  }
  return summary;
}
