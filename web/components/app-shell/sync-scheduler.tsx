"use client";

import { useEffect, type ReactNode } from "react";

import { needsSessionVerification, reverifySessionIfNeeded, useAuthStore } from "@/lib/session/auth-store";
import { getLocalDb, shouldRunLocalOutboxSync } from "@/lib/offline/store/local-db";
import { isShellRuntime } from "@/lib/shell/native-bridge";
import { refreshOutboxSummary } from "@/lib/offline/sync/outbox";
import { catalogPullUnfinished, runSync } from "@/lib/offline/sync/sync-engine";
import { apiFetchResponse, lastServerAnswerAt } from "@/lib/api/api-client";
import { carriedSyncMemory, carrySyncMemory } from "@/lib/api/page-carry";
import { createSyncScheduler, shouldScheduleSync, type SyncScheduler as Scheduler, type SyncSchedulerEnv } from "@/lib/offline/sync/sync-scheduler";
import { useSyncStore } from "@/lib/offline/sync/sync-store";
import { browserIsOnline } from "@/lib/shell/browser-online";
import { afterNextPaint } from "@/lib/shell/after-paint";
import { markPageStep } from "@/lib/shell/page-marks";

/**
 * The server's smallest answer (its clock), asked while it is away to learn of
 * its return (once, without the client's repeat of a failed read, and given up
 * on soon, so the next try follows within a couple of seconds), and every few
 * seconds while it answers, to learn of its going (waited for longer: a slow
 * answer on a busy line is still an answer).
 */
const SERVER_PROBE_PATH = "/api/v1/health";
const SERVER_PROBE_TIMEOUT_MS = { away: 1_500, heartbeat: 10_000 } as const;

function pageEnv(): SyncSchedulerEnv {
  return {
    isSyncHub: shouldRunLocalOutboxSync,
    refreshOutboxSummary: (orgId) => refreshOutboxSummary(orgId).finally(() => markPageStep("outbox-counted")),
    pendingCount: (orgId) => getLocalDb().pendingCount(orgId),
    runSync: (orgId, request) => {
      markPageStep("sync-started");
      return runSync(orgId, request ?? {});
    },
    browserOnline: browserIsOnline,
    needsSessionVerification: () => needsSessionVerification(),
    startSessionVerification: () => void reverifySessionIfNeeded()?.catch(() => undefined),
    setSessionBlocked: (blocked) => useSyncStore.getState().setSessionBlocked(blocked),
    setConnection: (connection) => useSyncStore.getState().setConnection(connection),
    isDesktopShell: isShellRuntime,
    now: () => Date.now(),
    readMemory: (orgId) => carriedSyncMemory(orgId),
    writeMemory: (orgId, changes) => carrySyncMemory(orgId, changes),
    serverReachable: () => useSyncStore.getState().serverReachable,
    lastServerAnswerAt,
    probeServer: (kind) => apiFetchResponse(SERVER_PROBE_PATH, { timeoutMs: SERVER_PROBE_TIMEOUT_MS[kind] }),
    onServerReachableChange: (callback) =>
      void useSyncStore.subscribe((state, previous) => {
        if (state.serverReachable !== previous.serverReachable) callback(state.serverReachable);
      }),
    lastRunFailed: () => useSyncStore.getState().connection === "error",
    deadChangesWaiting: () => useSyncStore.getState().deadCount > 0,
    catalogPullUnfinished: (orgId) => catalogPullUnfinished(orgId),
    windowEvents: window,
    documentEvents: document,
    documentVisible: () => document.visibilityState === "visible",
  };
}

// One scheduler per page life: its listeners and interval stay installed.
const page: { scheduler: Scheduler | null } = { scheduler: null };

function pageScheduler(): Scheduler {
  page.scheduler ??= createSyncScheduler(pageEnv());
  return page.scheduler;
}

/** Decides when the sync engine runs for the active organisation; draws nothing of its own. */
export function SyncScheduler({ children }: { children: ReactNode }) {
  const activeOrganizationId = useAuthStore((state) => state.activeOrganizationId);
  const sessionVerified = useAuthStore((state) => state.sessionVerified);
  const initialized = useAuthStore((state) => state.initialized);
  const status = useAuthStore((state) => state.status);

  useEffect(() => {
    useSyncStore.getState().setConnection(browserIsOnline() ? "online" : "offline");
  }, []);

  useEffect(() => {
    const facts = {
      activeOrganizationId,
      syncHub: shouldRunLocalOutboxSync(),
      initialized,
      status,
      needsSessionVerification: needsSessionVerification(),
    };
    if (!shouldScheduleSync(facts) || activeOrganizationId === null) return;
    useSyncStore.getState().setSessionBlocked(false);
    const scheduler = pageScheduler();
    // The outbox is counted once the page's content is on screen: the first
    // picture does not need it, and every page change is a page start.
    const cancelStart = afterNextPaint(() => scheduler.schedule(activeOrganizationId));
    return () => {
      cancelStart();
      scheduler.cancel();
    };
  }, [activeOrganizationId, sessionVerified, initialized, status]);

  return children;
}
