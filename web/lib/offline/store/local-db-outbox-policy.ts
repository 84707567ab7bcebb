// Which outbox items may be sent and how they add up. Pure functions of an
// item's fields and the current time, shared by the local store's outbox
// queries and the sync engine.

import type { JsonObject, OutboxItem, OutboxKind, OutboxStatus, OutboxSummary } from "./local-db-types";

/** After this many failed pushes an item turns DEAD. */
export const MAX_OUTBOX_ATTEMPTS = 8;

/**
 * A SYNCING item of this page's life this long after it was taken into a push
 * batch lost its push (the answer left it out, or the push hangs). An item
 * whose push began in another page life lost it with that page, at once.
 */
export const STUCK_SYNCING_MS = 300_000;

export const OUTBOX_POLICY_TEXTS = {
  recoveredFromStuckSync: "Recovered from stuck sync",
  dismissedOnThisDevice: "Dismissed on this device",
} as const;

/** A new PENDING outbox item of a change; `createdAt` defaults to now. */
export function newOutboxItem(
  orgId: string,
  kind: OutboxKind,
  payload: JsonObject,
  id: string,
  createdAt: string = new Date().toISOString(),
): OutboxItem {
  return { id, orgId, kind, payload, status: "PENDING", createdAt, attempts: 0 };
}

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

/**
 * True when the item's push began in a page life other than `pageLifeId` (or
 * was stamped by none, as older versions left it). That page is gone (the
 * program was killed, or the page changed: every page move in the shell is a
 * full page load), so its push will never be answered here.
 */
export function isSyncingOfDeadPage(item: Pick<OutboxItem, "status" | "syncPageLife">, pageLifeId: string): boolean {
  return item.status === "SYNCING" && item.syncPageLife !== pageLifeId;
}

/**
 * A SYNCING item that no push of this page will settle: one of a dead page
 * life, or one of this page's still unanswered after `STUCK_SYNCING_MS`.
 */
export function isStrandedSyncing(
  item: Pick<OutboxItem, "status" | "syncPageLife" | "createdAt" | "syncStartedAt">,
  pageLifeId: string,
  now: number = Date.now(),
): boolean {
  return isSyncingOfDeadPage(item, pageLifeId) || isStuckSyncing(item.status, outboxSyncingSince(item), now);
}

/** Whether the item goes into the next push, as seen from the page life `pageLifeId`. */
export function isOutboxItemSendable(
  item: Pick<OutboxItem, "status" | "attempts" | "syncPageLife" | "createdAt" | "syncStartedAt">,
  pageLifeId: string,
  now: number = Date.now(),
): boolean {
  if (item.status === "SYNCING") return isStrandedSyncing(item, pageLifeId, now);
  return isOutboxItemEligible(item.status, item.attempts, outboxSyncingSince(item), now);
}

/**
 * The outbox counts. Given `pageLifeId`, SYNCING items of another page life
 * count as stuck at once; without it only the time rule applies.
 */
export function summarizeOutbox(
  items: readonly OutboxItem[],
  now: number = Date.now(),
  pageLifeId?: string,
): OutboxSummary {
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
        if (
          pageLifeId === undefined
            ? isStuckSyncing(item.status, outboxSyncingSince(item), now)
            : isStrandedSyncing(item, pageLifeId, now)
        ) {
          summary.stuck += 1;
        }
        break;
      default:
        break;
    }
  }
  return summary;
}

/**
 * The counts as the next sync run will find the outbox: that run puts every
 * stranded SYNCING item (`stuck` in a count made with the page life) back in
 * line before it takes items, so each is one more waiting and no longer in
 * flight. Counting reads only; the put-back is the run's.
 */
export function outboxSummaryAfterRecovery(summary: OutboxSummary): OutboxSummary {
  return {
    ...summary,
    pending: summary.pending + summary.stuck,
    syncing: summary.syncing - summary.stuck,
    stuck: 0,
  };
}
