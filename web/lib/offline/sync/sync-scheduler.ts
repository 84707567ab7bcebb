// When the sync engine runs on its own. With changes waiting in the outbox
// (bills made before a restart, or on the page before a page change), the
// organisation is taken up at once and they are pushed as soon as the server
// answers. With nothing to send, the scheduler waits: 8 s after an
// organisation becomes active it takes it up, and it stays quiet 8 s more so
// the page and the local store settle. Then it ticks every minute in the
// desktop shell, when the connection comes back and when the window becomes
// visible: changes waiting are pushed; with nothing waiting the shell pulls
// what changed elsewhere, at most every 8 minutes. Local writes start their
// own forced run (offline-writes), so they are not waited for here.
//
// In the desktop shell every page move is a full page load. The scheduler's
// memory (when the organisation was taken up, the last tick, the last
// pull-only run) is therefore carried from page to page (page-carry): the
// quiet time belongs to the start, not to each page, and later pages tick on
// the same minute.
//
// While the server does not answer, a small read every second tries it again
// (one at a time); its first answer after an outage (this read's or any
// other's) starts a run at once, so a bill made during the outage reaches the
// server within a couple of seconds of its return, and a failed run's message
// does not stand without a new try. Failing pushes are not repeated meanwhile.
// While it answers, the same read goes after a few seconds of a visible page
// in which nothing else was answered: a page left open asks nothing else for
// a minute, and the chip must not say "Synced" all that while after the
// server went away.
//
// A run that failed while the server answered (a refused request, an answer
// it could not read) is tried again at the next minute tick, push and pull
// alike, until one succeeds: its "Sync failed" does not stand for the 8
// minutes until the next pull-only run. Dead changes are not a failed run:
// they wait for the user, and trying again cannot mend them.
//
// A catalogue still coming down when its page went (every page move ends the
// page's run) goes on as soon as the next page takes the organisation up,
// not at the next pull-only run 8 minutes on. Whether one is still to come is
// asked as the page starts, so the chip says so from the first moment.
import type { CarriedSyncMemory } from "../../api/page-carry";

export const SYNC_SCHEDULE = {
  /** From an organisation becoming active to the scheduler taking it up. */
  startDelayMs: 8_000,
  /** After installation no sync runs for this long, so the page and the local store settle. */
  quietMs: 8_000,
  /** Ticks of the desktop shell. */
  tickIntervalMs: 60_000,
  /** Pull-only runs are at least this far apart. */
  pullOnlyEveryMs: 480_000,
  /** While the server does not answer, it is tried this long after the last try ended. */
  probeEveryMs: 1_000,
  /** While it answers, a visible page asks it this often whether it still does. */
  heartbeatEveryMs: 5_000,
  /** A later page's first tick waits at least this long, so the page shows first. */
  pageSettleMs: 1_000,
} as const;

export interface SyncTickOptions {
  allowSync: boolean;
  /** Push at once, past the engine's spacing of unforced runs. */
  forcePush?: boolean;
  /** The server answered again after an outage: run even with nothing waiting when the last run failed. */
  regained?: boolean;
  /** The organisation was just taken up: push what waits, nothing else. */
  takeUp?: boolean;
  /** The outbox's count this page made a moment ago, which the tick takes instead of counting again. */
  counted?: Promise<unknown>;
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
  /** The memory kept across page loads of this window for the organisation. */
  readMemory(orgId: string): CarriedSyncMemory;
  writeMemory(orgId: string, changes: Partial<CarriedSyncMemory>): void;
  /** Whether the server answered the last request. */
  serverReachable(): boolean;
  /** When the server last answered any request of the page (epoch ms, 0 before any). */
  lastServerAnswerAt(): number;
  /**
   * Asks the server something small; the answer (or its absence) reaches
   * `onServerReachableChange`. "away" gives up soon, so the next try follows;
   * "heartbeat" waits longer, so a slow answer is not taken for none.
   */
  probeServer(kind: "away" | "heartbeat"): Promise<unknown>;
  /** Calls back whenever the server's reachability changes. */
  onServerReachableChange(callback: (reachable: boolean) => void): void;
  /** The last run ended in an error the frame shows ("Sync failed"). */
  lastRunFailed(): boolean;
  /** Changes the server refused for good wait for the user (retry or dismiss on the Storage page). */
  deadChangesWaiting(): boolean;
  /** The catalogue has not come down whole, or a pull of it was cut short. */
  catalogPullUnfinished(orgId: string): Promise<boolean>;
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

/**
 * Whether an outbox count says nothing can be sent: no item waiting or to be
 * tried again, and none left SYNCING by a page that went. What can be sent is
 * a part of that, so the outbox need not be read a second time to know it.
 */
export function countShowsNothingToSend(count: unknown): boolean {
  if (typeof count !== "object" || count === null) return false;
  const { pending, stuck } = count as { pending?: unknown; stuck?: unknown };
  return pending === 0 && stuck === 0;
}

async function pendingOrNone(env: SyncSchedulerEnv, orgId: string, counted?: Promise<unknown>): Promise<number> {
  try {
    if (countShowsNothingToSend(await (counted ?? env.refreshOutboxSummary(orgId)))) return 0;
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

/**
 * Whether a tick tries a failed run again: one that failed while the server
 * answers, not for dead changes. A server away is tried by its return.
 */
export function shouldRetryFailedRun(
  env: Pick<SyncSchedulerEnv, "lastRunFailed" | "serverReachable" | "deadChangesWaiting">,
  options: Pick<SyncTickOptions, "takeUp" | "regained">,
): boolean {
  if (options.takeUp || options.regained) return false;
  return env.lastRunFailed() && env.serverReachable() && !env.deadChangesWaiting();
}

async function catalogPullUnfinishedOrNot(env: SyncSchedulerEnv, orgId: string): Promise<boolean> {
  try {
    return await env.catalogPullUnfinished(orgId);
  } catch {
    // The minute ticks and the pull-only runs go on as ever.
    return false;
  }
}

function startRun(env: SyncSchedulerEnv, orgId: string, request?: SyncRunRequest): void {
  // Failures show in the sync status; the scheduler only decides when.
  void env.runSync(orgId, request).catch(() => undefined);
}

export function createSyncScheduler(env: SyncSchedulerEnv): SyncScheduler {
  const memory: SyncSchedulerMemory = { installed: false, orgId: null, quietUntil: 0, lastPullOnlyAt: 0 };
  let waiting: ReturnType<typeof setTimeout> | null = null;
  /** Organisations this page has scheduled: a new schedule of one restarts its delay, as a change of facts does. */
  const scheduledHere = new Set<string>();
  /** Counts schedule and cancel calls: a count of the outbox answered for an older one is dropped. */
  let generation = 0;

  function carried(orgId: string): CarriedSyncMemory {
    try {
      return env.readMemory(orgId);
    } catch {
      return { takenUpAt: 0, lastTickAt: 0, lastPullOnlyAt: 0 };
    }
  }

  function remember(orgId: string, changes: Partial<CarriedSyncMemory>): void {
    try {
      env.writeMemory(orgId, changes);
    } catch {
      // This page still remembers what it needs.
    }
  }

  function lastPullOnlyAt(orgId: string): number {
    return Math.max(memory.lastPullOnlyAt, carried(orgId).lastPullOnlyAt);
  }

  async function tick(options: SyncTickOptions): Promise<void> {
    const orgId = memory.orgId;
    if (!orgId || !env.isSyncHub()) return;
    const pending = await pendingOrNone(env, orgId, options.counted);
    if (!options.allowSync || !env.browserOnline()) return;
    // The quiet time is for a program with nothing to send.
    if (pending === 0 && env.now() < memory.quietUntil) return;
    const catalogueComing = pending === 0 && env.isDesktopShell() && (await catalogPullUnfinishedOrNot(env, orgId));
    if (pending === 0 && options.takeUp && !catalogueComing) return;
    // Waiting changes go when the server answers: while it is away, its return
    // (found by the probe or any other request) pushes them.
    if (options.takeUp && !env.serverReachable()) return;
    if (env.needsSessionVerification()) {
      env.startSessionVerification();
      env.setSessionBlocked(true);
      return;
    }
    env.setSessionBlocked(false);
    if (!options.regained && !options.takeUp) remember(orgId, { lastTickAt: env.now() });
    if (pending > 0) {
      startRun(env, orgId, options.forcePush ? { force: true } : undefined);
      return;
    }
    if (options.regained && env.lastRunFailed()) {
      startRun(env, orgId, { force: true });
      return;
    }
    const now = env.now();
    if (shouldRetryFailedRun(env, options)) {
      // The failed step may have been the push's drain or the pull: both go again, one after the other.
      startRun(env, orgId, { force: true });
      if (!env.isDesktopShell()) return;
      memory.lastPullOnlyAt = now;
      remember(orgId, { lastPullOnlyAt: now });
      startRun(env, orgId, { force: true, pullOnly: true });
      return;
    }
    if (!env.isDesktopShell()) return;
    if (!catalogueComing && now - lastPullOnlyAt(orgId) < SYNC_SCHEDULE.pullOnlyEveryMs) return;
    memory.lastPullOnlyAt = now;
    remember(orgId, { lastPullOnlyAt: now });
    startRun(env, orgId, { pullOnly: true });
  }

  // While the server is away it is asked every second, one question at a
  // time: a server that does not answer at all holds the next try back until
  // this one gives up. While it answers, a visible page asks every few
  // seconds, so that its going is seen at once and not at the next poll.
  function watchServer(): void {
    let probing = false;
    // Nothing asked yet: a page whose start heard nothing from the server for
    // a while asks at once, not a whole interval later.
    let lastAskedAt = 0;
    setInterval(() => {
      if (probing || !env.browserOnline()) return;
      const away = !env.serverReachable();
      // A page that heard from the server a moment ago knows it is there.
      const heardAt = Math.max(lastAskedAt, env.lastServerAnswerAt());
      if (!away && (!env.documentVisible() || env.now() - heardAt < SYNC_SCHEDULE.heartbeatEveryMs)) return;
      probing = true;
      void env
        .probeServer(away ? "away" : "heartbeat")
        .catch(() => undefined)
        .finally(() => {
          probing = false;
          lastAskedAt = env.now();
        });
    }, SYNC_SCHEDULE.probeEveryMs);
  }

  function connectionNow(): "online" | "offline" {
    return env.browserOnline() ? "online" : "offline";
  }

  // Installed once per page life and never removed: later organisation
  // changes only move the scheduler's organisation. The quiet time runs from
  // when the organisation was first taken up in this window, so a later page
  // is quiet only for what is left of it.
  function install(orgId: string, takenUpAt: number): void {
    memory.installed = true;
    const now = env.now();
    const quietEnd = takenUpAt + SYNC_SCHEDULE.startDelayMs + SYNC_SCHEDULE.quietMs;
    memory.quietUntil = quietEnd > now ? quietEnd : 0;
    env.windowEvents.addEventListener("online", () => {
      env.setConnection("online");
      void tick({ allowSync: true, forcePush: true });
    });
    env.windowEvents.addEventListener("offline", () => env.setConnection("offline"));
    env.documentEvents.addEventListener("visibilitychange", () => {
      if (env.documentVisible()) void tick({ allowSync: true, forcePush: true });
    });
    let reachable = env.serverReachable();
    env.onServerReachableChange((now) => {
      const regained = now && !reachable;
      reachable = now;
      if (regained) void tick({ allowSync: true, forcePush: true, regained: true });
    });
    // Without a network there is nothing to try: the "online" event comes first.
    watchServer();
    // The Android app's network and resume events have no counterpart in the
    // desktop shell or a browser.
    if (memory.quietUntil > 0) {
      setTimeout(() => {
        memory.quietUntil = 0;
        void tick({ allowSync: true });
      }, memory.quietUntil - now);
      if (env.isDesktopShell()) setInterval(() => void tick({ allowSync: true }), SYNC_SCHEDULE.tickIntervalMs);
      return;
    }
    // A later page: the minute ticks go on from the last one of an earlier page.
    const lastTickAt = carried(orgId).lastTickAt;
    if (!env.isDesktopShell()) {
      if (lastTickAt === 0) setTimeout(() => void tick({ allowSync: true }), SYNC_SCHEDULE.pageSettleMs);
      return;
    }
    const dueIn = Math.max(SYNC_SCHEDULE.pageSettleMs, lastTickAt + SYNC_SCHEDULE.tickIntervalMs - now);
    setTimeout(() => {
      void tick({ allowSync: true });
      setInterval(() => void tick({ allowSync: true }), SYNC_SCHEDULE.tickIntervalMs);
    }, dueIn);
  }

  /** Starts the scheduler on the organisation; changes already waiting are pushed now. */
  function takeUp(orgId: string, takenUpAt: number, counted?: Promise<unknown>): void {
    waiting = null;
    memory.orgId = orgId;
    if (!memory.installed) install(orgId, takenUpAt);
    env.setConnection(connectionNow());
    void tick({ allowSync: true, takeUp: true, counted });
  }

  return {
    memory,
    schedule(orgId) {
      // The outbox is counted at once: until it is, the sync chip says
      // "Checking" with a turning icon, and every page move in the shell is a
      // page load. Counting is local and quick; only runs wait for the delay.
      const counted = env.isSyncHub() ? env.refreshOutboxSummary(orgId).catch(() => undefined) : null;
      // So is whether the shop's data is still to come down: a new till's
      // first pull waits for the quiet time, and until then the chip would say
      // "Synced" with nothing on the device.
      if (counted !== null && env.isDesktopShell()) void catalogPullUnfinishedOrNot(env, orgId);
      if (waiting !== null) clearTimeout(waiting);
      generation += 1;
      const scheduled = generation;
      // An earlier page's take-up stands; within this page a newer call starts over.
      let takenUpAt = scheduledHere.has(orgId) ? 0 : carried(orgId).takenUpAt;
      scheduledHere.add(orgId);
      if (takenUpAt === 0) {
        takenUpAt = env.now();
        remember(orgId, { takenUpAt });
      }
      const delay = Math.max(0, takenUpAt + SYNC_SCHEDULE.startDelayMs - env.now());
      // A take-up at once (a later page) uses the count just made: the outbox
      // is counted once per page, not twice within the same moment.
      waiting = setTimeout(() => takeUp(orgId, takenUpAt, delay === 0 ? (counted ?? undefined) : undefined), delay);
      if (delay === 0 || counted === null) return;
      // Changes waiting from before (a restart, a page change) do not wait for the delay.
      void counted
        .then(() => env.pendingCount(orgId))
        .catch(() => 0)
        .then((pending) => {
          if (!(pending > 0) || scheduled !== generation || waiting === null) return;
          clearTimeout(waiting);
          takeUp(orgId, takenUpAt, counted);
        });
    },
    cancel() {
      generation += 1;
      if (waiting !== null) clearTimeout(waiting);
      waiting = null;
    },
    tick,
  };
}
