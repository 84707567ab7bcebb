"use client";
// The branch's held bills for the bill editor: the list (read every 60 s),
// holding with the new hold shown at once, resuming, cancelling, and one
// reminder per hold once it is past its expiry. Resumes made while the server
// was away are told to it after a read of the list, never inside one.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useRef } from "react";

import { apiFetch } from "@/lib/api/api-client";
import { queryKeys } from "@/lib/api/query-keys";
import {
  HELD_BILLS_PATH,
  HELD_BILLS_REFRESH_MS,
  type HeldBill,
  type HoldRequest,
  type HoldResult,
  cancelBody,
  dueReminders,
  heldBillsCopyKey,
  nextExpiryDelay,
  offeredHolds,
  parseHeldBill,
  parseHeldBills,
  placeHold,
  readAwaitingResumes,
  readHeldBillsCopy,
  resumesAwaitingServerKey,
  resumeBody,
  sortHolds,
  tellAwaitingResumesOnce,
} from "@/lib/billing/held-bills";
import { newSaleClientId } from "@/lib/billing/random-ids";
import { browserIsOnline } from "@/lib/shell/browser-online";
import { readLocal, writeLocal } from "@/lib/shell/local-storage";

import { isOfflineFailure } from "./billing-reads";

export interface HeldBillsOptions {
  orgId: string | null;
  /** The single branch billing works in; null while there is none. */
  branchId: string | null;
  enabled: boolean;
  maxMinutes: number;
  onReminder: (hold: HeldBill) => void;
}

export interface HeldBillsApi {
  list: HeldBill[];
  hold: (request: HoldRequest, validateCustomer: () => string | null) => Promise<HoldResult>;
  /** The hold as the server gave it back, or null when the resume failed. */
  resume: (hold: HeldBill) => Promise<HeldBill | null>;
  /** False when the server refused; the hold is listed again. */
  cancel: (hold: HeldBill) => Promise<boolean>;
}

const EMPTY: HeldBill[] = [];

/** A call that failed for want of the server (no answer, or the device offline). */
function serverAway(error: unknown): boolean {
  return isOfflineFailure(error, browserIsOnline());
}

function forgetAwaiting(awaitingKey: string, id: string): void {
  const rest = readAwaitingResumes(readLocal(awaitingKey)).filter((other) => other !== id);
  writeLocal(awaitingKey, rest.length > 0 ? JSON.stringify(rest) : null);
}

export function heldBillsKey(orgId: string, branchId: string) {
  return queryKeys.modules.shop.heldBills(orgId, { branchId });
}

export function useHeldBills({ orgId, branchId, enabled, maxMinutes, onReminder }: HeldBillsOptions): HeldBillsApi {
  const queryClient = useQueryClient();
  const key = heldBillsKey(orgId ?? "", branchId ?? "");
  const copyKey = heldBillsCopyKey(orgId ?? "", branchId ?? "");
  const awaitingKey = resumesAwaitingServerKey(orgId ?? "", branchId ?? "");
  const query = useQuery({
    queryKey: key,
    queryFn: async () => {
      // A read only: a hold resumed here while the server was away is not
      // offered again until the server has been told (below).
      try {
        return offeredHolds(parseHeldBills(await apiFetch<unknown>(HELD_BILLS_PATH)), readAwaitingResumes(readLocal(awaitingKey)));
      } catch (error) {
        // The server is away: the list this device last read.
        if (serverAway(error)) return offeredHolds(readHeldBillsCopy(readLocal(copyKey)), readAwaitingResumes(readLocal(awaitingKey)));
        throw error;
      }
    },
    enabled: enabled && Boolean(orgId) && branchId !== null,
    refetchInterval: HELD_BILLS_REFRESH_MS,
    retry: false,
  });
  // After each read of the list (the server may be back), resumes made while
  // it was away are told, once each: one telling at a time for the list, so
  // reads that end together do not tell twice.
  const readAt = query.dataUpdatedAt;
  useEffect(() => {
    if (readAt === 0 || readAwaitingResumes(readLocal(awaitingKey)).length === 0) return;
    void tellAwaitingResumesOnce(awaitingKey, {
      awaiting: () => readAwaitingResumes(readLocal(awaitingKey)),
      forget: (id) => forgetAwaiting(awaitingKey, id),
      serverList: async () => parseHeldBills(await apiFetch<unknown>(HELD_BILLS_PATH)),
      tellResume: (id) => apiFetch<unknown>(HELD_BILLS_PATH, { method: "PATCH", body: JSON.stringify({ action: "resume", heldBillId: id }) }),
      serverAway,
    })
      .then((told) => {
        if (told > 0) void queryClient.invalidateQueries({ queryKey: heldBillsKey(orgId ?? "", branchId ?? "") });
      })
      .catch(() => undefined);
  }, [readAt, awaitingKey, queryClient, orgId, branchId]);
  const list = enabled ? (query.data ?? EMPTY) : EMPTY;
  // The copy follows the list as the server last gave it, holds made or
  // resumed here included; one still on its way is not the server's yet.
  const data = query.data;
  useEffect(() => {
    if (data) writeLocal(copyKey, JSON.stringify(data.filter((hold) => hold.pending !== true)));
  }, [data, copyKey]);
  const keyRef = useRef(key);
  keyRef.current = key;
  const awaitingKeyRef = useRef(awaitingKey);
  awaitingKeyRef.current = awaitingKey;
  const current = useCallback(() => queryClient.getQueryData<HeldBill[]>(keyRef.current) ?? [], [queryClient]);
  const setList = useCallback((next: HeldBill[]) => queryClient.setQueryData(keyRef.current, next), [queryClient]);

  const hold = useCallback(
    async (request: HoldRequest, validateCustomer: () => string | null) => {
      // A read landing while the hold is on its way would drop the new entry from the list.
      await queryClient.cancelQueries({ queryKey: keyRef.current });
      return placeHold(request, {
        list: current,
        setList,
        post: (body) => apiFetch<unknown>(HELD_BILLS_PATH, { method: "POST", body: JSON.stringify(body) }),
        validateCustomer,
        serverAway,
        now: Date.now(),
        maxMinutes,
        provisionalId: `pending-${newSaleClientId()}`,
      });
    },
    [queryClient, current, setList, maxMinutes],
  );

  const resume = useCallback(
    async (entry: HeldBill) => {
      try {
        const answer = await apiFetch<unknown>(HELD_BILLS_PATH, { method: "PATCH", body: JSON.stringify(resumeBody(entry)) });
        setList(current().filter((other) => other.id !== entry.id));
        const record = typeof answer === "object" && answer !== null ? (answer as Record<string, unknown>).heldBill : undefined;
        return parseHeldBill(record ?? answer) ?? entry;
      } catch (error) {
        if (!serverAway(error)) return null;
        // The hold's lines are on this device: the customer is served now, and
        // the server is told once it answers again.
        const awaiting = readAwaitingResumes(readLocal(awaitingKeyRef.current));
        writeLocal(awaitingKeyRef.current, JSON.stringify([...awaiting, entry.id]));
        setList(current().filter((other) => other.id !== entry.id));
        return entry;
      }
    },
    [current, setList],
  );

  const cancel = useCallback(
    async (entry: HeldBill) => {
      setList(current().filter((other) => other.id !== entry.id));
      try {
        await apiFetch<unknown>(HELD_BILLS_PATH, { method: "PATCH", body: JSON.stringify(cancelBody(entry)) });
        return true;
      } catch {
        // The hold is still on the server: list it again.
        setList(sortHolds([...current().filter((other) => other.id !== entry.id), entry]));
        return false;
      }
    },
    [current, setList],
  );

  // One reminder per expired hold for as long as the page lives.
  const announced = useRef(new Set<string>());
  const reminderRef = useRef(onReminder);
  reminderRef.current = onReminder;
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const check = () => {
      const now = Date.now();
      for (const entry of dueReminders(list, now, announced.current)) {
        announced.current.add(entry.id);
        reminderRef.current(entry);
      }
      const delay = nextExpiryDelay(list, now);
      if (delay !== null) timer = setTimeout(check, delay);
    };
    check();
    return () => clearTimeout(timer);
  }, [list]);

  return { list, hold, resume, cancel };
}
