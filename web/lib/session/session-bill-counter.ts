// The shop's bill counter that the session's first answer brings (each
// membership carries its shop's), noted on the device before any catalogue
// page: a new till then numbers its first bill after the shop's last one,
// however long its first pull takes. Bills wait for it (see the offline
// writes) and ask for it again through `requestSessionBillCounter`.
import type { BillCounter, SessionUser } from "../contract/server-contract";
import { takeServerBillCounter } from "../offline/writes/local-bill-number";

/** A bill waiting for the counter asks the server for it at most this often. */
export const BILL_COUNTER_ASK_PAUSE_MS = 10_000;

/** The organisation's counter in the session's answer, if it brought one. */
export function sessionBillCounter(user: SessionUser, orgId: string): BillCounter | null {
  return user.organizationMembers.find((membership) => membership.organizationId === orgId)?.billCounter ?? null;
}

/** Notes the counter of the session's answer for `orgId` (a few characters in local storage; the store is not opened). */
export function takeSessionBillCounter(orgId: string, user: SessionUser): void {
  const counter = sessionBillCounter(user, orgId);
  if (counter) takeServerBillCounter(orgId, counter);
}

export interface BillCounterAsk {
  /** Reads the session's answer from the server (not a kept one). */
  readSessionUser: () => Promise<SessionUser>;
  /** The session's start running now, which brings the counter itself. */
  bootstrapRunning: () => Promise<void> | null;
  offline: () => boolean;
  now?: () => number;
}

const asked: { at: number; request: Promise<void> | null } = { at: 0, request: null };

/**
 * Gets the counter for a bill that found none: the session's start when one
 * is running, else one read of the session's answer (at most one every
 * `BILL_COUNTER_ASK_PAUSE_MS`; a failed one is not shared). Null offline.
 */
export function requestSessionBillCounter(orgId: string, ask: BillCounterAsk): Promise<void> | null {
  const running = ask.bootstrapRunning();
  if (running) return running;
  if (ask.offline()) return null;
  const now = (ask.now ?? Date.now)();
  if (asked.request && now - asked.at < BILL_COUNTER_ASK_PAUSE_MS) return asked.request;
  asked.at = now;
  const request = ask.readSessionUser().then((user) => takeSessionBillCounter(orgId, user));
  asked.request = request;
  // A failed ask is not shared: the next bill asks again (the server may be back).
  request.catch(() => {
    if (asked.request === request) asked.request = null;
  });
  return request;
}
