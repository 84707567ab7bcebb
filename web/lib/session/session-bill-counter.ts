// The shop's bill counter that the session's first answer brings (each
// membership carries its shop's), taken into the device's store before any
// catalogue page: a new till then numbers its first bill after the shop's
// last one, however long its first pull takes. Bills wait for it (see the
// offline writes) and ask for it again through `requestSessionBillCounter`.
import type { BillCounter, SessionUser } from "../contract/server-contract";
import { carriedStartFact, carryStartFact } from "../api/page-carry";
import { takeServerBillCounter } from "../offline/local-bill-number";

/** The start fact naming the last counter this window stored, so later pages skip the store. */
export const BILL_COUNTER_FACT = "billCounterTaken";
/** A bill waiting for the counter asks the server for it at most this often. */
export const BILL_COUNTER_ASK_PAUSE_MS = 10_000;

/** The organisation's counter in the session's answer, if it brought one. */
export function sessionBillCounter(user: SessionUser, orgId: string): BillCounter | null {
  return user.organizationMembers.find((membership) => membership.organizationId === orgId)?.billCounter ?? null;
}

function counterMark(counter: BillCounter): string {
  return `${counter.fiscalYear}:${counter.tax}:${counter.retail}:${counter.storeCode ?? ""}`;
}

const taking = new Map<string, Promise<void>>();

/**
 * Stores the counter of the session's answer for `orgId`. A page whose
 * window already stored the same figures leaves the store alone (`force`
 * stores them anyway: a bill found the store without them).
 */
export function takeSessionBillCounter(
  orgId: string,
  user: SessionUser,
  timeZone: string,
  options: { force?: boolean } = {},
): Promise<void> {
  const counter = sessionBillCounter(user, orgId);
  if (!counter) return taking.get(orgId) ?? Promise.resolve();
  const mark = counterMark(counter);
  if (!options.force && carriedStartFact(orgId, BILL_COUNTER_FACT) === mark) return taking.get(orgId) ?? Promise.resolve();
  const take: Promise<void> = takeServerBillCounter(orgId, counter, new Date(), timeZone)
    .then(() => carryStartFact(orgId, BILL_COUNTER_FACT, mark))
    .finally(() => {
      if (taking.get(orgId) === take) taking.delete(orgId);
    });
  taking.set(orgId, take);
  return take;
}

/** The counter being stored for `orgId` now, if any. */
export function billCounterBeingTaken(orgId: string): Promise<void> | null {
  return taking.get(orgId) ?? null;
}

export interface BillCounterAsk {
  /** Reads the session's answer from the server (not a kept one). */
  readSessionUser: () => Promise<SessionUser>;
  /** The session's start running now, which brings the counter itself. */
  bootstrapRunning: () => Promise<void> | null;
  offline: () => boolean;
  timeZone: () => string;
  now?: () => number;
}

const asked: { at: number; request: Promise<void> | null } = { at: 0, request: null };

/**
 * Gets the counter to the store for a bill that found none: the session's
 * start when one is running, else one read of the session's answer (at most
 * one every `BILL_COUNTER_ASK_PAUSE_MS`). Null offline.
 */
export function requestSessionBillCounter(orgId: string, ask: BillCounterAsk): Promise<void> | null {
  const running = ask.bootstrapRunning();
  if (running) return running.then(() => billCounterBeingTaken(orgId) ?? undefined);
  if (ask.offline()) return null;
  const now = (ask.now ?? Date.now)();
  if (asked.request && now - asked.at < BILL_COUNTER_ASK_PAUSE_MS) return asked.request;
  asked.at = now;
  const request = ask.readSessionUser().then((user) => takeSessionBillCounter(orgId, user, ask.timeZone(), { force: true }));
  asked.request = request;
  // A failed ask is not shared: the next bill asks again (the server may be back).
  request.catch(() => {
    if (asked.request === request) asked.request = null;
  });
  return request;
}
