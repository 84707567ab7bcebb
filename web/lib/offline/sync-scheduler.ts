// When the sync engine runs on its own: 8 s after an organisation becomes
// active (and never within the first 8 s of the page), every minute in the
// desktop shell, when the connection comes back and when the window becomes
// visible. Changes waiting in the outbox are pushed; with nothing waiting the
// shell pulls what changed elsewhere, at most every 8 minutes. Local writes
// start their own forced run (offline-writes), so they are not waited for here.
//
// In the desktop shell every page move is a full page load, which would give
// each page its own "last pull" and let a user who moves between pages pull
// every few seconds. The time of the last pull-only run is therefore kept in
// session storage, which lives as long as the window does.

export const SYNC_SCHEDULE = {
  /** From an organisation becoming active to the scheduler taking it up. */
  startDelayMs: 8_000,
  /** After installation no sync runs for this long, so the page and the local store settle. */
  quietMs: 8_000,
  /** Ticks of the desktop shell. */
  tickIntervalMs: 60_000,
  /** Pull-only runs are at least this far apart. */
  pullOnlyEveryMs: 480_000,
} as const;

/** Session storage key of the time (epoch ms) of the last pull-only run. */
export const LAST_PULL_ONLY_STORAGE_KEY = "tv-sync-last-pull-only";

export interface SyncTickOptions {
  allowSync: boolean;
  /** Push at once, past the engine's spacing of unforced runs. */
  forcePush?: boolean;
}

export interface SyncRunRequest {
  force?: boolean;
  pullOnly?: boolean;
}

/** What the scheduler needs from the page; tests give their own. */
export interface SyncSchedulerEnv {
  /** This device keeps the organisation's local store and pushes its outbox. */
  isSyncHub(): boolean;
  refreshOutboxSummary(orgId: string): Promise<unknown>;
  pendingCount(orgId: string): Promise<number>;
  runSync(orgId: string, request?: SyncRunRequest): Promise<void>;
  browserOnline(): boolean;
  needsSessionVerification(): boolean;
  startSessionVerification(): void;
  setSessionBlocked(blocked: boolean): void;
  setConnection(connection: "online" | "offline"): void;
  isDesktopShell(): boolean;
  now(): number;
  /** The last pull-only run, as kept across page loads; 0 when none. */
  readLastPullOnlyAt(): number;
  writeLastPullOnlyAt(at: number): void;
  windowEvents: Pick<EventTarget, "addEventListener">;
  documentEvents: Pick<EventTarget, "addEventListener">;
  documentVisible(): boolean;
}

/** The scheduler's memory for one page life. */
export interface SyncSchedulerMemory {
  installed: boolean;
  orgId: string | null;
  /** Epoch ms before which nothing syncs; 0 when none. */
  quietUntil: number;
  lastPullOnlyAt: number;
}

export interface SyncScheduler {
  readonly memory: SyncSchedulerMemory;
  /** Takes the organisation up after the start delay; a newer call (or `cancel`) replaces a waiting one. */
  schedule(orgId: string): void;
  cancel(): void;
  tick(options: SyncTickOptions): Promise<void>;
}

export interface SyncScheduleFacts {
  activeOrganizationId: string | null;
  syncHub: boolean;
  initialized: boolean;
  status: string;
  needsSessionVerification: boolean;
}

/** Whether the scheduler should take the active organisation up now. */
export function shouldScheduleSync(facts: SyncScheduleFacts): boolean {
  return (
    facts.activeOrganizationId !== null &&
    facts.activeOrganizationId !== "" &&
    facts.syncHub &&
    facts.initialized &&
    facts.status !== "loading" &&
    !facts.needsSessionVerification
  );
}

async function pendingOrNone(env: SyncSchedulerEnv, orgId: string): Promise<number> {
  try {
    await env.refreshOutboxSummary(orgId);
  } catch {
    // Counted as nothing pending; the next tick asks again.
  }
  try {
    const pending = await env.pendingCount(orgId);
    return Number.isFinite(pending) ? pending : 0;
  } catch {
    return 0;
  }
}

function startRun(env: SyncSchedulerEnv, orgId: string, request?: SyncRunRequest): void {
  // Failures show in the sync status; the scheduler only decides when.
  void env.runSync(orgId, request).catch(() => undefined);
}

export function createSyncScheduler(env: SyncSchedulerEnv): SyncScheduler {
  const memory: SyncSchedulerMemory = { installed: false, orgId: null, quietUntil: 0, lastPullOnlyAt: 0 };
  let waiting: ReturnType<typeof setTimeout> | null = null;

  function lastPullOnlyAt(): number {
    let stored = 0;
    try {
      stored = env.readLastPullOnlyAt();
    } catch {
      stored = 0;
    }
    // A time ahead of the clock (the clock was set back) would hold pulls back for good.
    const usable = Number.isFinite(stored) && stored <= env.now() ? stored : 0;
    return Math.max(memory.lastPullOnlyAt, usable);
  }

  async function tick(options: SyncTickOptions): Promise<void> {
    const orgId = memory.orgId;
    if (!orgId || !env.isSyncHub()) return;
    const pending = await pendingOrNone(env, orgId);
    if (!options.allowSync || env.now() < memory.quietUntil || !env.browserOnline()) return;
    if (env.needsSessionVerification()) {
      env.startSessionVerification();
      env.setSessionBlocked(true);
      return;
    }
    env.setSessionBlocked(false);
    if (pending > 0) {
      startRun(env, orgId, options.forcePush ? { force: true } : undefined);
      return;
    }
    if (!env.isDesktopShell()) return;
    const now = env.now();
    if (now - lastPullOnlyAt() < SYNC_SCHEDULE.pullOnlyEveryMs) return;
    memory.lastPullOnlyAt = now;
    try {
      env.writeLastPullOnlyAt(now);
    } catch {
      // This page still remembers it.
    }
    startRun(env, orgId, { pullOnly: true });
  }

  function connectionNow(): "online" | "offline" {
    return env.browserOnline() ? "online" : "offline";
  }

  // Installed once per page life and never removed: later organisation
  // changes only move the scheduler's organisation.
  function install(): void {
    memory.installed = true;
    memory.quietUntil = env.now() + SYNC_SCHEDULE.quietMs;
    env.windowEvents.addEventListener("online", () => {
      env.setConnection("online");
      void tick({ allowSync: true, forcePush: true });
    });
    env.windowEvents.addEventListener("offline", () => env.setConnection("offline"));
    env.documentEvents.addEventListener("visibilitychange", () => {
      if (env.documentVisible()) void tick({ allowSync: true, forcePush: true });
    });
    if (env.isDesktopShell()) {
      setInterval(() => void tick({ allowSync: true }), SYNC_SCHEDULE.tickIntervalMs);
    }
    // The Android app's network and resume events have no counterpart in the
    // desktop shell or a browser.
    setTimeout(() => {
      memory.quietUntil = 0;
      void tick({ allowSync: true });
    }, SYNC_SCHEDULE.quietMs);
  }

  return {
    memory,
    schedule(orgId) {
      // The outbox is counted at once: until it is, the sync chip says
      // "Checking" with a turning icon, and every page move in the shell is a
      // page load. Counting is local and quick; only runs wait for the delay.
      if (env.isSyncHub()) void env.refreshOutboxSummary(orgId).catch(() => undefined);
      if (waiting !== null) clearTimeout(waiting);
      waiting = setTimeout(() => {
        waiting = null;
        memory.orgId = orgId;
        if (!memory.installed) install();
        env.setConnection(connectionNow());
        void tick({ allowSync: false });
      }, SYNC_SCHEDULE.startDelayMs);
    },
    cancel() {
      if (waiting !== null) clearTimeout(waiting);
      waiting = null;
    },
    tick,
  };
}

/** The stored time of the last pull-only run; 0 when none or unreadable. */
export function readStoredLastPullOnlyAt(storage: Pick<Storage, "getItem"> | null): number {
  try {
    const value = Number(storage?.getItem(LAST_PULL_ONLY_STORAGE_KEY) ?? "");
    return Number.isFinite(value) && value > 0 ? value : 0;
  } catch {
    return 0;
  }
}

export function writeStoredLastPullOnlyAt(storage: Pick<Storage, "setItem"> | null, at: number): void {
  try {
    storage?.setItem(LAST_PULL_ONLY_STORAGE_KEY, String(at));
  } catch {
    // The page's own memory still spaces the runs.
  }
}
