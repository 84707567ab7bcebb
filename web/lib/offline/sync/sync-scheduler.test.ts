import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { CarriedSyncMemory } from "../../api/page-carry";
import { countShowsNothingToSend, createSyncScheduler, shouldScheduleSync, SYNC_SCHEDULE, type SyncRunRequest, type SyncSchedulerEnv } from "./sync-scheduler";

const ORG = "org-1";

interface Harness {
  env: SyncSchedulerEnv;
  runs: Array<{ at: number; request: SyncRunRequest | undefined }>;
  /** Times the server was asked whether it is there. */
  probes: number[];
  connections: string[];
  blocked: boolean[];
  /** The scheduler's memory carried by the window: survives a page load. */
  session: Map<string, CarriedSyncMemory>;
  state: {
    pending: number;
    online: boolean;
    shell: boolean;
    needsVerification: boolean;
    visible: boolean;
    /** The server answers requests (a run then empties the outbox). */
    serverUp: boolean;
    reachable: boolean;
    lastRunFailed: boolean;
    /** Changes the server refused for good wait in the outbox. */
    dead: boolean;
    /** The catalogue has not come down whole yet. */
    catalogueUnfinished: boolean;
  };
  /** Tells the scheduler what the last request found, as the API client does. */
  answered(reachable: boolean): void;
  /** When the server last answered a request of the page. */
  lastAnswerAt: number;
  windowEvents: EventTarget;
  documentEvents: EventTarget;
}

/** A page: the scheduler's world, with a session storage that may be shared with an earlier page. */
function page(options: { shell: boolean; session?: Map<string, CarriedSyncMemory> }): Harness {
  const session = options.session ?? new Map<string, CarriedSyncMemory>();
  const state = {
    pending: 0,
    online: true,
    shell: options.shell,
    needsVerification: false,
    visible: true,
    serverUp: true,
    reachable: true,
    lastRunFailed: false,
    dead: false,
    catalogueUnfinished: false,
  };
  const listeners: Array<(reachable: boolean) => void> = [];
  const harness: Harness = {
    lastAnswerAt: 0,
    answered: (reachable) => {
      if (reachable) harness.lastAnswerAt = Date.now();
      if (state.reachable === reachable) return;
      state.reachable = reachable;
      for (const listener of listeners) listener(reachable);
    },
    runs: [],
    probes: [],
    connections: [],
    blocked: [],
    session,
    state,
    windowEvents: new EventTarget(),
    documentEvents: new EventTarget(),
    env: undefined as unknown as SyncSchedulerEnv,
  };
  harness.env = {
    isSyncHub: () => true,
    // The page's count: what waits, what is to be tried again, and none left SYNCING by a page that went.
    refreshOutboxSummary: async () => ({ pending: state.pending, error: 0, dead: 0, stuck: 0, syncing: 0 }),
    pendingCount: async () => state.pending,
    runSync: async (_orgId, request) => {
      harness.runs.push({ at: Date.now(), request });
      // A run's requests tell whether the server is there; one that gets through empties the outbox.
      if (state.serverUp) {
        state.pending = 0;
        state.lastRunFailed = false;
      } else {
        state.lastRunFailed = true;
      }
      harness.answered(state.serverUp);
    },
    browserOnline: () => state.online,
    needsSessionVerification: () => state.needsVerification,
    startSessionVerification: () => undefined,
    setSessionBlocked: (blocked) => void harness.blocked.push(blocked),
    setConnection: (connection) => void harness.connections.push(connection),
    isDesktopShell: () => state.shell,
    now: () => Date.now(),
    readMemory: (orgId) => session.get(orgId) ?? { takenUpAt: 0, lastTickAt: 0, lastPullOnlyAt: 0 },
    writeMemory: (orgId, changes) =>
      void session.set(orgId, { takenUpAt: 0, lastTickAt: 0, lastPullOnlyAt: 0, ...session.get(orgId), ...changes }),
    serverReachable: () => state.reachable,
    lastServerAnswerAt: () => harness.lastAnswerAt,
    probeServer: async () => {
      harness.probes.push(Date.now());
      harness.answered(state.serverUp);
    },
    onServerReachableChange: (callback) => void listeners.push(callback),
    lastRunFailed: () => state.lastRunFailed,
    deadChangesWaiting: () => state.dead,
    catalogPullUnfinished: async () => state.catalogueUnfinished,
    windowEvents: harness.windowEvents,
    documentEvents: harness.documentEvents,
    documentVisible: () => state.visible,
  };
  return harness;
}

const T0 = Date.UTC(2025, 3, 1, 4, 30);

/** The page goes: its timers die with it (the clock goes on). */
function leavePage(): void {
  const now = Date.now();
  vi.clearAllTimers();
  vi.setSystemTime(now);
}
const seconds = (harness: Harness) => harness.runs.map((run) => ({ s: (run.at - T0) / 1000, request: run.request }));

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(T0);
});
afterEach(() => {
  vi.useRealTimers();
});

/** A shell page past its quiet time whose last run failed because the server went away. */
async function afterQuietTimeServerGone() {
  const shell = page({ shell: true });
  createSyncScheduler(shell.env).schedule(ORG);
  await vi.advanceTimersByTimeAsync(16_000);
  shell.runs.length = 0;
  // The heartbeats of the first 16 s are not the asking of an absent server.
  shell.probes.length = 0;
  shell.state.serverUp = false;
  shell.answered(false);
  shell.state.lastRunFailed = true;
  return shell;
}

describe("the sync scheduler in the desktop shell", () => {
  it("runs the first pull-only sync 16 s after the organisation becomes active, and the next at the 548 s tick", async () => {
    const shell = page({ shell: true });
    const counted = vi.spyOn(shell.env, "refreshOutboxSummary");
    createSyncScheduler(shell.env).schedule(ORG);
    // The outbox is counted for the sync chip at once; nothing is sent yet.
    expect(counted).toHaveBeenCalledWith(ORG);

    await vi.advanceTimersByTimeAsync(15_999);
    expect(shell.runs).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(seconds(shell)).toEqual([{ s: 16, request: { pullOnly: true } }]);

    // Ticks at 68, 128, ..., 488 s are within 8 minutes of the last pull.
    await vi.advanceTimersByTimeAsync(548_000 - 16_000 - 1);
    expect(shell.runs).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(seconds(shell)).toEqual([
      { s: 16, request: { pullOnly: true } },
      { s: 548, request: { pullOnly: true } },
    ]);
  });

  it("counts the outbox once on a later page, whose take-up is at once; the first page's take-up, seconds later, counts again", async () => {
    const first = page({ shell: true });
    const firstCounts = vi.spyOn(first.env, "refreshOutboxSummary");
    createSyncScheduler(first.env).schedule(ORG);
    await vi.advanceTimersByTimeAsync(SYNC_SCHEDULE.startDelayMs);
    expect(firstCounts).toHaveBeenCalledTimes(2);

    await vi.advanceTimersByTimeAsync(30_000);
    leavePage();
    const later = page({ shell: true, session: first.session });
    later.state.pending = 2;
    const laterCounts = vi.spyOn(later.env, "refreshOutboxSummary");
    const pendingAsked = vi.spyOn(later.env, "pendingCount");
    createSyncScheduler(later.env).schedule(ORG);
    await vi.advanceTimersByTimeAsync(0);
    expect(laterCounts).toHaveBeenCalledTimes(1);
    // What waits is still read afresh, and pushed at once.
    expect(pendingAsked).toHaveBeenCalled();
    expect(later.runs).toHaveLength(1);
  });

  it("a later page 2 s after a finished run, with nothing waiting, reads the outbox once and runs nothing until its minute; with a bill waiting it pushes at once", async () => {
    const first = page({ shell: true });
    createSyncScheduler(first.env).schedule(ORG);
    await vi.advanceTimersByTimeAsync(16_000);
    expect(seconds(first)).toEqual([{ s: 16, request: { pullOnly: true } }]);

    await vi.advanceTimersByTimeAsync(2_000);
    leavePage();
    const idle = page({ shell: true, session: first.session });
    const idleCounts = vi.spyOn(idle.env, "refreshOutboxSummary");
    const idlePending = vi.spyOn(idle.env, "pendingCount");
    createSyncScheduler(idle.env).schedule(ORG);
    await vi.advanceTimersByTimeAsync(SYNC_SCHEDULE.tickIntervalMs - 2_000 - 1);
    expect(idle.runs).toEqual([]);
    // The count made at the page's start is the take-up's: it shows nothing to send.
    expect(idleCounts).toHaveBeenCalledTimes(1);
    expect(idlePending).not.toHaveBeenCalled();

    leavePage();
    const waiting = page({ shell: true, session: first.session });
    waiting.state.pending = 1;
    createSyncScheduler(waiting.env).schedule(ORG);
    await vi.advanceTimersByTimeAsync(0);
    expect(waiting.runs).toEqual([{ at: Date.now(), request: undefined }]);
  });

  it("keeps pull-only runs 480 s apart across page loads of the same window", async () => {
    const first = page({ shell: true });
    createSyncScheduler(first.env).schedule(ORG);
    await vi.advanceTimersByTimeAsync(16_000);
    expect(first.runs).toHaveLength(1);

    // A page move 30 s later: a new page life with the window's carried memory.
    await vi.advanceTimersByTimeAsync(14_000);
    leavePage();
    const second = page({ shell: true, session: first.session });
    createSyncScheduler(second.env).schedule(ORG);
    await vi.advanceTimersByTimeAsync(16_000 + 4 * SYNC_SCHEDULE.tickIntervalMs);
    expect(second.runs).toEqual([]);

    // 16 + 480 = 496 s is the first moment allowed; the second page takes
    // the organisation up at once and ticks on the first page's minute
    // (16 + 60n s), so the pull runs at 496 s.
    await vi.advanceTimersByTimeAsync(SYNC_SCHEDULE.pullOnlyEveryMs);
    expect(seconds(second)).toEqual([{ s: 496, request: { pullOnly: true } }]);
  });

  // Until it is asked, the chip of a new till says "Synced" through the quiet time with nothing on the device.
  it.each([
    { host: "a shell page", shell: true, asked: 1 },
    { host: "a browser page", shell: false, asked: 0 },
  ])("asks whether the shop's data is still to come as $host starts, before the quiet time", async ({ shell, asked }) => {
    const harness = page({ shell });
    harness.state.catalogueUnfinished = true;
    let asks = 0;
    const scheduler = createSyncScheduler({ ...harness.env, catalogPullUnfinished: async () => ((asks += 1), true) });
    scheduler.schedule(ORG);
    await vi.advanceTimersByTimeAsync(0);
    expect([asks, harness.runs.length]).toEqual([asked, 0]);
  });

  it("goes on with a catalogue pull the last page left unfinished as soon as the next page takes the organisation up, not 8 minutes on", async () => {
    const first = page({ shell: true });
    first.state.catalogueUnfinished = true;
    createSyncScheduler(first.env).schedule(ORG);
    await vi.advanceTimersByTimeAsync(16_000);
    expect(seconds(first)).toEqual([{ s: 16, request: { pullOnly: true } }]);

    // The page moves on at 20 s, its pull not done.
    await vi.advanceTimersByTimeAsync(4_000);
    leavePage();
    const second = page({ shell: true, session: first.session });
    second.state.catalogueUnfinished = true;
    createSyncScheduler(second.env).schedule(ORG);
    await vi.advanceTimersByTimeAsync(0);
    expect(seconds(second)).toEqual([{ s: 20, request: { pullOnly: true } }]);

    // Once it is whole, the pull-only runs keep their 8 minutes again.
    second.state.catalogueUnfinished = false;
    await vi.advanceTimersByTimeAsync(4 * SYNC_SCHEDULE.tickIntervalMs);
    expect(second.runs).toHaveLength(1);
  });

  it("is quiet for the first 16 s of the window, not of every page: pages 5 s apart with nothing to send pull once, at 16 s", async () => {
    const memory = new Map<string, CarriedSyncMemory>();
    const pages: Harness[] = [];
    for (let at = 0; at < 40_000; at += 5_000) {
      const next = page({ shell: true, session: memory });
      createSyncScheduler(next.env).schedule(ORG);
      pages.push(next);
      await vi.advanceTimersByTimeAsync(5_000);
      leavePage();
    }
    // The quiet time ends 16 s after the organisation was first taken up; the
    // page then in front pulls at that moment; later pages wait for the minute.
    expect(pages.flatMap((shown) => seconds(shown))).toEqual([{ s: 16, request: { pullOnly: true } }]);
  });

  it("pushes changes waiting at the start at once, not after the start delay and quiet time, on the first page and on later ones", async () => {
    // A restart with bills in the outbox: the first push goes when the organisation is taken up.
    const restarted = page({ shell: true });
    restarted.state.pending = 3;
    createSyncScheduler(restarted.env).schedule(ORG);
    await vi.advanceTimersByTimeAsync(0);
    expect(seconds(restarted)).toEqual([{ s: 0, request: undefined }]);
    // With the outbox empty, the quiet time still holds the pull back to 16 s.
    await vi.advanceTimersByTimeAsync(15_999);
    expect(restarted.runs).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(restarted.runs.at(-1)?.request).toEqual({ pullOnly: true });

    // A bill saved just before a page change: the next page pushes it at once,
    // not at the window's next minute tick (up to a minute later).
    await vi.advanceTimersByTimeAsync(20_000);
    leavePage();
    const next = page({ shell: true, session: restarted.session });
    next.state.pending = 1;
    createSyncScheduler(next.env).schedule(ORG);
    await vi.advanceTimersByTimeAsync(0);
    expect(seconds(next)).toEqual([{ s: 36, request: undefined }]);
  });

  it("pushes changes waiting at the start only once the server answers, found by the probe within a second", async () => {
    const shell = page({ shell: true });
    shell.state.pending = 2;
    shell.state.serverUp = false;
    shell.state.reachable = false;
    createSyncScheduler(shell.env).schedule(ORG);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(shell.runs).toEqual([]);
    expect(shell.probes.length).toBeGreaterThanOrEqual(4);

    shell.state.serverUp = true;
    await vi.advanceTimersByTimeAsync(SYNC_SCHEDULE.probeEveryMs);
    expect(seconds(shell)).toEqual([{ s: 6, request: { force: true } }]);
    expect(shell.state.pending).toBe(0);
  });

  it("pushes a bill made during an outage within 2 s of the server's return, asking the server meanwhile instead of pushing", async () => {
    // The server goes away; the bill's own push fails and says so; the bill waits.
    const shell = await afterQuietTimeServerGone();
    shell.state.pending = 1;
    await vi.advanceTimersByTimeAsync(20_000);
    expect(shell.probes.length).toBeGreaterThanOrEqual(15);
    expect(shell.runs).toEqual([]);

    shell.state.serverUp = true;
    const backAt = Date.now();
    await vi.advanceTimersByTimeAsync(SYNC_SCHEDULE.probeEveryMs);
    expect(shell.state.pending).toBe(0);
    expect(shell.runs.map((run) => run.request)).toEqual([{ force: true }]);
    expect((shell.runs[0]?.at ?? Infinity) - backAt).toBeLessThanOrEqual(2_000);
    // Once the server answers, the asking slows to the heartbeat's pace.
    const probesNow = shell.probes.length;
    await vi.advanceTimersByTimeAsync(30_000);
    expect(shell.probes.length - probesNow).toBe(30_000 / SYNC_SCHEDULE.heartbeatEveryMs);
  });

  it("finds a server gone while the page asks nothing else within the heartbeat, and asks nothing of it while the page is hidden", async () => {
    const shell = page({ shell: true });
    createSyncScheduler(shell.env).schedule(ORG);
    await vi.advanceTimersByTimeAsync(16_000);
    shell.state.serverUp = false;
    const goneAt = Date.now();
    await vi.advanceTimersByTimeAsync(SYNC_SCHEDULE.heartbeatEveryMs + SYNC_SCHEDULE.probeEveryMs);
    expect(shell.state.reachable).toBe(false);
    expect((shell.probes.find((at) => at > goneAt) ?? Infinity) - goneAt).toBeLessThanOrEqual(SYNC_SCHEDULE.heartbeatEveryMs + SYNC_SCHEDULE.probeEveryMs);

    shell.state.serverUp = true;
    await vi.advanceTimersByTimeAsync(SYNC_SCHEDULE.probeEveryMs);
    expect(shell.state.reachable).toBe(true);
    shell.state.visible = false;
    const asked = shell.probes.length;
    await vi.advanceTimersByTimeAsync(60_000);
    expect(shell.probes.length).toBe(asked);

    // A page that hears from the server through its own requests asks nothing more.
    shell.state.visible = true;
    const quietFrom = shell.probes.length;
    for (let second = 0; second < 30; second += 1) {
      shell.answered(true);
      await vi.advanceTimersByTimeAsync(1_000);
    }
    expect(shell.probes.length).toBe(quietFrom);
  });

  it("asks a server that does not answer one question at a time", async () => {
    const shell = await afterQuietTimeServerGone();
    let answer: () => void = () => undefined;
    shell.env.probeServer = () => {
      shell.probes.push(Date.now());
      return new Promise<void>((resolve) => {
        answer = resolve;
      });
    };
    await vi.advanceTimersByTimeAsync(10 * SYNC_SCHEDULE.probeEveryMs);
    expect(shell.probes).toHaveLength(1);
    answer();
    await vi.advanceTimersByTimeAsync(SYNC_SCHEDULE.probeEveryMs);
    expect(shell.probes).toHaveLength(2);
  });

  it("on the server's first answer after a failed run, runs at once with nothing waiting; without a failure it waits for the minute", async () => {
    const shell = await afterQuietTimeServerGone();
    await vi.advanceTimersByTimeAsync(SYNC_SCHEDULE.probeEveryMs);
    expect(shell.runs).toEqual([]);

    // Another request of the page finds the server back: "Sync failed" does
    // not stand until the next tick.
    shell.state.serverUp = true;
    shell.answered(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(seconds(shell)).toEqual([{ s: 17, request: { force: true } }]);

    shell.answered(false);
    shell.answered(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(shell.runs).toHaveLength(1);
  });

  it("tries a run that failed while the server answered again at the next minute, push then pull, until one succeeds; dead changes alone wait for the user", async () => {
    const shell = page({ shell: true });
    createSyncScheduler(shell.env).schedule(ORG);
    await vi.advanceTimersByTimeAsync(16_000);
    expect(seconds(shell)).toEqual([{ s: 16, request: { pullOnly: true } }]);
    // That pull was refused (the server answered): "Sync failed", nothing waiting.
    shell.state.lastRunFailed = true;
    const tries = [{ force: true }, { force: true, pullOnly: true }];
    await vi.advanceTimersByTimeAsync(SYNC_SCHEDULE.tickIntervalMs);
    // The minute ticks run from the take-up at 8 s.
    expect(seconds(shell).slice(1)).toEqual(tries.map((request) => ({ s: 68, request })));
    // Once a run went through, the minute ticks are quiet again.
    await vi.advanceTimersByTimeAsync(3 * SYNC_SCHEDULE.tickIntervalMs);
    expect(shell.runs).toHaveLength(3);

    shell.state.lastRunFailed = true;
    shell.state.dead = true;
    await vi.advanceTimersByTimeAsync(3 * SYNC_SCHEDULE.tickIntervalMs);
    expect(shell.runs).toHaveLength(3);
  });

  it("asks nothing while the system has no network", async () => {
    const shell = page({ shell: true });
    createSyncScheduler(shell.env).schedule(ORG);
    await vi.advanceTimersByTimeAsync(16_000);
    shell.state.online = false;
    shell.answered(false);
    shell.probes.length = 0;
    await vi.advanceTimersByTimeAsync(30_000);
    expect(shell.probes).toEqual([]);
  });

  it("holds every sync while the session needs verification, and says so", async () => {
    const shell = page({ shell: true });
    shell.state.pending = 1;
    shell.state.needsVerification = true;
    createSyncScheduler(shell.env).schedule(ORG);
    await vi.advanceTimersByTimeAsync(16_000 + 3 * SYNC_SCHEDULE.tickIntervalMs);
    expect(shell.runs).toEqual([]);
    expect(shell.blocked.at(-1)).toBe(true);
  });
});

describe("the sync scheduler in a browser", () => {
  it("never runs a pull-only sync: no minute ticks, and nothing to pull after start, visibility or reconnection", async () => {
    const browser = page({ shell: false });
    createSyncScheduler(browser.env).schedule(ORG);
    await vi.advanceTimersByTimeAsync(16_000 + 20 * SYNC_SCHEDULE.tickIntervalMs);
    browser.documentEvents.dispatchEvent(new Event("visibilitychange"));
    browser.windowEvents.dispatchEvent(new Event("online"));
    await vi.advanceTimersByTimeAsync(SYNC_SCHEDULE.pullOnlyEveryMs);
    expect(browser.runs).toEqual([]);
  });

  it("starts offline without a sync, then forces a push at once when the connection returns with changes waiting", async () => {
    const browser = page({ shell: false });
    browser.state.online = false;
    browser.state.pending = 3;
    createSyncScheduler(browser.env).schedule(ORG);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(browser.connections).toEqual(["offline"]);
    expect(browser.runs).toEqual([]);

    browser.state.online = true;
    browser.windowEvents.dispatchEvent(new Event("online"));
    await vi.advanceTimersByTimeAsync(0);
    expect(browser.connections.at(-1)).toBe("online");
    expect(seconds(browser)).toEqual([{ s: 60, request: { force: true } }]);
  });

  it("with nothing to send, does nothing within the quiet time after installation, whatever the events", async () => {
    const browser = page({ shell: false });
    createSyncScheduler(browser.env).schedule(ORG);
    await vi.advanceTimersByTimeAsync(SYNC_SCHEDULE.startDelayMs + 1_000);
    browser.windowEvents.dispatchEvent(new Event("online"));
    await vi.advanceTimersByTimeAsync(0);
    expect(browser.runs).toEqual([]);
  });

  it("drops a start that is replaced or cancelled before its 8 s run out", async () => {
    const browser = page({ shell: false });
    const scheduler = createSyncScheduler(browser.env);
    scheduler.schedule("org-old");
    await vi.advanceTimersByTimeAsync(5_000);
    expect(scheduler.memory.installed).toBe(false);
    browser.state.pending = 1;
    scheduler.schedule(ORG);
    await vi.advanceTimersByTimeAsync(0);
    expect(scheduler.memory.orgId).toBe(ORG);
    expect(browser.runs).toHaveLength(1);

    scheduler.cancel();
    const cancelled = page({ shell: false });
    const other = createSyncScheduler(cancelled.env);
    other.schedule(ORG);
    other.cancel();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(other.memory.installed).toBe(false);
  });
});

describe("shouldScheduleSync", () => {
  const ready = { activeOrganizationId: ORG, syncHub: true, initialized: true, status: "authenticated", needsSessionVerification: false };
  it.each([
    { case: "a ready hub session", change: {}, expected: true },
    { case: "no organisation", change: { activeOrganizationId: null }, expected: false },
    { case: "not the sync hub", change: { syncHub: false }, expected: false },
    { case: "not initialized", change: { initialized: false }, expected: false },
    { case: "still loading", change: { status: "loading" }, expected: false },
    { case: "a session to verify", change: { needsSessionVerification: true }, expected: false },
  ])("$case: $expected", ({ change, expected }) => {
    expect(shouldScheduleSync({ ...ready, ...change })).toBe(expected);
  });
});

describe("countShowsNothingToSend", () => {
  const count = { pending: 0, error: 0, dead: 0, stuck: 0, syncing: 0 };
  it.each([
    { case: "nothing waiting", value: count, expected: true },
    // Failed for good: they wait for the user, not for a push.
    { case: "dead changes only", value: { ...count, dead: 2 }, expected: true },
    { case: "a change waiting", value: { ...count, pending: 1 }, expected: false },
    { case: "one a page that went left SYNCING", value: { ...count, stuck: 1 }, expected: false },
    { case: "no count (it failed)", value: undefined, expected: false },
    { case: "a count of another shape", value: { pending: "0", stuck: 0 }, expected: false },
  ])("$case: $expected", ({ value, expected }) => {
    expect(countShowsNothingToSend(value)).toBe(expected);
  });
});
