import { describe, expect, it } from "vitest";

import {
  bannerForSession,
  deviceCopyNoteView,
  frameBannerView,
  isCutOffFromServer,
  localDataBannerView,
  offlineReadinessView,
  syncBannerView,
  syncChipView,
  type SyncChipFacts,
} from "./sync-status-display";

const SETTLED: SyncChipFacts = {
  sessionBlocked: false,
  connection: "online",
  deadCount: 0,
  stuckCount: 0,
  pending: 0,
  errorCount: 0,
  lastError: null,
};

describe("the sync chip", () => {
  it.each([
    { case: "a blocked session while offline", facts: { sessionBlocked: true, connection: "offline" }, label: "Verify session", tone: "warning", spins: false },
    { case: "offline with changes waiting", facts: { connection: "offline", pending: 4 }, label: "Offline", tone: "warning", spins: false },
    { case: "a server that did not answer, nothing waiting", facts: { serverReachable: false }, label: "Offline", tone: "warning", spins: false },
    { case: "a server that did not answer a run", facts: { serverReachable: false, connection: "syncing", pending: 2 }, label: "Offline", tone: "warning", spins: false },
    { case: "a run going with failures", facts: { connection: "syncing", deadCount: 2 }, label: "Syncing", tone: "neutral", spins: true },
    { case: "dead changes beside waiting ones", facts: { deadCount: 1, pending: 3 }, label: "Sync failed", tone: "danger", spins: false },
    { case: "stuck changes", facts: { stuckCount: 1, pending: 3 }, label: "Sync stuck", tone: "danger", spins: false },
    { case: "a failed run", facts: { connection: "error", pending: 3 }, label: "Sync failed", tone: "danger", spins: false },
    { case: "three changes waiting", facts: { pending: 3 }, label: "3 waiting", tone: "neutral", spins: false },
    { case: "two changes retrying", facts: { errorCount: 2 }, label: "2 retrying", tone: "neutral", spins: false },
    { case: "nothing outstanding", facts: {}, label: "Synced", tone: "ok", spins: false },
    { case: "a run with changes waiting", facts: { connection: "syncing", pending: 3 }, label: "Syncing", tone: "neutral", spins: true },
    // The whole shop coming down says how far it has come, and what waits meanwhile, never "Synced".
    {
      case: "the first pull under way",
      facts: { connection: "syncing", shopDataPull: { done: 6000, total: 125000 } },
      label: "Getting this shop's data: 6,000 of 1,25,000",
      tone: "neutral",
      spins: true,
    },
    {
      case: "the first pull with a bill waiting",
      facts: { connection: "syncing", pending: 1, shopDataPull: { done: 0, total: 25000 } },
      label: "Getting this shop's data: 0 of 25,000 · 1 waiting",
      tone: "neutral",
      spins: true,
    },
    { case: "the first pull before its first answer", facts: { connection: "syncing", shopDataPull: { done: 0, total: null } }, label: "Getting this shop's data…", tone: "neutral", spins: true },
    {
      case: "a page whose run has not yet gone on with the pull",
      facts: { shopDataPull: { done: 3000, total: 25000 } },
      label: "Getting this shop's data: 3,000 of 25,000",
      tone: "neutral",
      spins: false,
    },
    { case: "a first pull that failed", facts: { connection: "error", shopDataPull: { done: 3000, total: 25000 } }, label: "Sync failed", tone: "danger", spins: false },
    { case: "a first pull cut off from the server", facts: { serverReachable: false, shopDataPull: { done: 3000, total: 25000 } }, label: "Offline", tone: "warning", spins: false },
  ] as const)("$case reads $label (icon turning: $spins)", ({ facts, label, tone, spins }) => {
    const view = syncChipView({ ...SETTLED, ...facts });
    expect(view.label).toBe(label);
    expect(view.tone).toBe(tone);
    expect(view.title).toBe(label);
    expect(view.spins).toBe(spins);
  });

  // A turning icon repaints the window several times a second: changes that
  // only wait for the next run, and the outbox's first count, show it still.
  it("shows the sync icon still while changes wait and while the outbox is first counted", () => {
    const waiting = syncChipView({ ...SETTLED, pending: 2 }, "org-a");
    const checking = syncChipView({ ...SETTLED, outboxCountedFor: null }, "org-a");
    expect([waiting.label, waiting.icon, waiting.spins]).toEqual(["2 waiting", "spinning", false]);
    expect([checking.label, checking.icon, checking.spins]).toEqual(["Checking", "spinning", false]);
  });

  it("puts the last error in the title", () => {
    expect(syncChipView({ ...SETTLED, connection: "error", lastError: " Push failed " }).title).toBe("Push failed");
  });
});

describe("the sync banner", () => {
  const base = { connection: "online" as const, pending: 0, errorCount: 0, deadCount: 0, lastError: null };
  it.each([
    { case: "nothing to say", facts: {}, online: true, text: null },
    { case: "a run with changes", facts: { connection: "syncing", pending: 2 }, online: true, text: "Syncing 2 change(s) with the server…" },
    { case: "a pull-only run", facts: { connection: "syncing" }, online: true, text: "Syncing shop data with the server…" },
    { case: "failed uploads", facts: { errorCount: 1, deadCount: 2 }, online: true, text: "3 upload(s) need attention." },
    {
      case: "offline",
      facts: { connection: "offline", pending: 5 },
      online: false,
      text: "No internet — bills, returns and stock still work on this device. 5 change(s) will upload when Wi\u2011Fi returns.",
    },
    {
      case: "a server that did not answer while the machine is online",
      facts: { serverReachable: false, connection: "error", lastError: "Push failed", pending: 1 },
      online: true,
      text: "The server can't be reached — bills, returns and stock still work on this device. 1 change(s) will upload when it answers again.",
    },
    {
      case: "a sync run that found the server away while the machine is online",
      facts: { connection: "offline", pending: 2 },
      online: true,
      text: "The server can't be reached — bills, returns and stock still work on this device. 2 change(s) will upload when it answers again.",
    },
    {
      case: "an error while online",
      facts: { connection: "error", lastError: "Push failed" },
      online: true,
      text: "Push failed Counter billing still works from the copy on this device.",
    },
    {
      case: "a broken local copy while offline",
      facts: { connection: "error", lastError: "Failed to execute 'transaction' on 'IDBDatabase'" },
      online: false,
      text: "Local shop copy was outdated and is being repaired — tap Sync on Settings → Storage, or refresh the page.",
    },
    {
      case: "another error while offline",
      facts: { connection: "error", lastError: "Push failed" },
      online: false,
      text: "Shop sync failed: Push failed. Counter billing still works from the copy on this device.",
    },
    {
      case: "a cloud storage refusal while offline",
      facts: { connection: "error", lastError: "Cloud storage is full" },
      online: false,
      text: "Could not sync shop data with the server. Counter billing still works from the copy on this device.",
    },
  ] as const)("$case", ({ facts, online, text }) => {
    expect(syncBannerView({ ...base, ...facts }, online)?.text ?? null).toBe(text);
  });
});

describe("a session the server no longer knows", () => {
  const base = { connection: "error" as const, pending: 1, errorCount: 0, deadCount: 0 };
  it.each([
    { lastError: "Please sign in to continue.", action: { kind: "signIn", label: "Sign in" } },
    { lastError: "Your session expired. Please sign in again.", action: { kind: "signIn", label: "Sign in" } },
    { lastError: "Push failed", action: undefined },
  ])("$lastError offers a sign-in only when signing in mends it", ({ lastError, action }) => {
    const view = syncBannerView({ ...base, lastError }, true);
    expect(view?.text).toBe(`${lastError} Counter billing still works from the copy on this device.`);
    expect(view?.action).toEqual(action);
  });
});

describe("the readiness and local data banners", () => {
  it.each([
    { case: "an unprepared PC", facts: { offlinePrepared: false, sessionVerified: true, ticketDaysLeft: 3 }, text: "Prepare this PC for offline billing in Settings → Storage." },
    { case: "one day left", facts: { offlinePrepared: true, sessionVerified: true, ticketDaysLeft: 1 }, text: "Offline access expires in 1 day. Sign in online to renew your 90-day device session." },
    { case: "seven days left", facts: { offlinePrepared: true, sessionVerified: false, ticketDaysLeft: 7 }, text: "Offline access expires in 7 days. Sign in online to renew your 90-day device session." },
    { case: "eight days left", facts: { offlinePrepared: true, sessionVerified: true, ticketDaysLeft: 8 }, text: null },
    { case: "no ticket", facts: { offlinePrepared: true, sessionVerified: true, ticketDaysLeft: null }, text: null },
  ])("$case", ({ facts, text }) => {
    expect(offlineReadinessView({ ...facts, ticketDays: 90 })?.text ?? null).toBe(text);
  });

  it.each([
    { case: "a 7-day ticket just renewed by an online sign-in", ticketDaysLeft: 7, ticketDays: 7, ticketLengthDays: null, text: null },
    { case: "a 7-day warehouse ticket on a device now out of warehouse mode", ticketDaysLeft: 7, ticketDays: 90, ticketLengthDays: 7, text: null },
    {
      case: "a 7-day ticket a day older",
      ticketDaysLeft: 6,
      ticketDays: 7,
      ticketLengthDays: 7,
      text: "Offline access expires in 6 days. Sign in online to renew your 7-day device session.",
    },
    {
      // The storage page states the held ticket's 7 days too, not the 90 of a sign-in outside warehouse mode.
      case: "a 7-day warehouse ticket a day older on a device now out of warehouse mode",
      ticketDaysLeft: 6,
      ticketDays: 90,
      ticketLengthDays: 7,
      text: "Offline access expires in 6 days. Sign in online to renew your 7-day device session.",
    },
    {
      case: "a 90-day ticket in its last five days",
      ticketDaysLeft: 5,
      ticketDays: 90,
      ticketLengthDays: 90,
      text: "Offline access expires in 5 days. Sign in online to renew your 90-day device session.",
    },
  ])("warns of $case only once it has aged", ({ ticketDaysLeft, ticketDays, ticketLengthDays, text }) => {
    const view = offlineReadinessView({ offlinePrepared: true, sessionVerified: true, ticketDaysLeft, ticketDays, ticketLengthDays });
    expect(view?.text ?? null).toBe(text);
  });

  it.each([
    { case: "a stock conflict", facts: { stockConflict: true, localStoreOk: false, localStoreMessage: "x" }, text: /^Stock on this PC does not match/ },
    { case: "a store error with a message", facts: { stockConflict: false, localStoreOk: false, localStoreMessage: "Disk full" }, text: /^Disk full$/ },
    { case: "a store error without one", facts: { stockConflict: false, localStoreOk: false, localStoreMessage: null }, text: /^Local shop data could not be read\./ },
  ])("$case", ({ facts, text }) => {
    const view = localDataBannerView(facts);
    expect(view?.text).toMatch(text);
    expect(view?.link).toEqual({ href: "/settings/storage", label: "Settings → Storage → Repair full catalog from cloud" });
  });

  it("says nothing about a healthy store", () => {
    expect(localDataBannerView({ stockConflict: false, localStoreOk: true, localStoreMessage: null })).toBeNull();
  });
});

describe("the sync chip after sign-in", () => {
  it.each([
    { case: "before the outbox is counted", counted: null, pending: 0, label: "Checking" },
    { case: "with another organisation's counts", counted: "org-b", pending: 0, label: "Checking" },
    { case: "once the counts show a waiting bill", counted: "org-a", pending: 1, label: "1 waiting" },
    { case: "once the counts show nothing waiting", counted: "org-a", pending: 0, label: "Synced" },
  ])("$case reads $label", ({ counted, pending, label }) => {
    expect(syncChipView({ ...SETTLED, pending, outboxCountedFor: counted }, "org-a").label).toBe(label);
  });
});

describe("banners as a session may act on them", () => {
  const storageClosed = (path: string) => !path.startsWith("/settings/storage");
  it.each([
    { case: "the offline preparation, for a session kept out of Storage", view: offlineReadinessView({ offlinePrepared: false, sessionVerified: true, ticketDaysLeft: null, ticketDays: 90 }), mayOpen: storageClosed, expected: null },
    { case: "the offline preparation, for one that may open Storage", view: offlineReadinessView({ offlinePrepared: false, sessionVerified: true, ticketDaysLeft: null, ticketDays: 90 }), mayOpen: () => true, expected: { text: "Prepare this PC for offline billing in Settings → Storage.", href: "/settings/storage", tone: "info" } },
    { case: "a repair link the session cannot follow", view: localDataBannerView({ stockConflict: false, localStoreOk: false, localStoreMessage: "Disk full" }), mayOpen: storageClosed, expected: { text: "Disk full", tone: "danger" } },
    { case: "a banner with nothing to follow", view: syncBannerView({ connection: "offline", pending: 2, errorCount: 0, deadCount: 0, lastError: null }, false), mayOpen: storageClosed, expected: { text: "No internet — bills, returns and stock still work on this device. 2 change(s) will upload when Wi\u2011Fi returns.", tone: "warning" } },
    { case: "no banner at all", view: null, mayOpen: () => true, expected: null },
  ])("$case", ({ view, mayOpen, expected }) => {
    expect(bannerForSession(view, mayOpen)).toEqual(expected);
  });
});

describe("the note over a page read from this device's copy", () => {
  const cutOff = { connection: "online", serverReachable: false, keepsLocalCopy: true } as const;
  it.each([
    { case: "the dashboard, server not answering", facts: { ...cutOff, pagePath: "/dashboard" }, shown: true },
    { case: "the dashboard, device offline", facts: { ...cutOff, connection: "offline", serverReachable: true, pagePath: "/dashboard/" }, shown: true },
    { case: "a branch's invoice history", facts: { ...cutOff, pagePath: "/shop/b/main/invoices?q=1" }, shown: true },
    { case: "the staff board", facts: { ...cutOff, pagePath: "/staff/today" }, shown: true },
    { case: "a settings page", facts: { ...cutOff, pagePath: "/settings/storage" }, shown: false },
    { case: "a page that only starts like a served one", facts: { ...cutOff, pagePath: "/dashboards" }, shown: false },
    { case: "the dashboard with the server answering", facts: { ...cutOff, serverReachable: true, pagePath: "/dashboard" }, shown: false },
    { case: "the dashboard mid-sync", facts: { ...cutOff, connection: "syncing", serverReachable: true, pagePath: "/dashboard" }, shown: false },
    { case: "a device without a local copy", facts: { ...cutOff, keepsLocalCopy: false, pagePath: "/dashboard" }, shown: false },
  ] as const)("$case: shown $shown", ({ facts, shown }) => {
    const view = deviceCopyNoteView(facts);
    expect(view?.text ?? null).toBe(shown ? "Showing this computer's data — the server can't be reached. Figures from other devices appear once it answers again." : null);
  });
});

// The shop's "saved branch settings are in use" banner reads the same state as
// the chip: shown while cut off, gone once the chip can say Synced.
describe("cut off from the server", () => {
  it.each([
    [{ connection: "offline" as const }, true],
    [{ connection: "online" as const, serverReachable: false }, true],
    [{ connection: "error" as const, serverReachable: false }, true],
    [{ connection: "online" as const, serverReachable: true }, false],
    [{ connection: "syncing" as const }, false],
  ])("%o: %s", (status, cutOff) => {
    expect(isCutOffFromServer(status)).toBe(cutOff);
    expect(syncChipView({ ...SETTLED, ...status }).label === "Offline").toBe(cutOff);
  });
});

describe("the frame's one strip", () => {
  const offlineFacts = { connection: "offline", pending: 0, errorCount: 0, deadCount: 0, lastError: null } as const;
  const cutOffSync = syncBannerView(offlineFacts, false);
  const deviceCopy = deviceCopyNoteView({ connection: "offline", serverReachable: true, keepsLocalCopy: true, pagePath: "/shop/b/main/invoices/new" });
  const savedBranch = { text: "Offline — saved branch settings are in use. Bills and stock work on this device; cloud sync when you are back online.", tone: "warning" } as const;
  const none = { sync: null, deviceCopy: null, savedBranchSettings: null, readiness: null, cloudOnly: null, localData: null };

  it("says everything of an offline cold start on the bill in one strip, the cut-off sentence first and no sentence twice", () => {
    const view = frameBannerView({ ...none, sync: cutOffSync, deviceCopy, savedBranchSettings: savedBranch });
    expect(view?.tone).toBe("warning");
    expect(view?.parts.map((part) => part.text)).toEqual([
      "No internet — bills, returns and stock still work on this device. 0 change(s) will upload when Wi\u2011Fi returns.",
      "Saved branch settings are in use.",
      "Pages show this computer's data; figures from other devices appear once the server answers again.",
    ]);
  });

  it.each([
    ["nothing to say", none, null, []],
    ["a note alone keeps its own sentence", { ...none, savedBranchSettings: savedBranch }, "warning", [savedBranch.text]],
    [
      "the strongest tone wins, every part kept with its link",
      { ...none, sync: cutOffSync, readiness: offlineReadinessView({ offlinePrepared: false, sessionVerified: true, ticketDaysLeft: null, ticketDays: 90 }), localData: localDataBannerView({ stockConflict: true, localStoreOk: true, localStoreMessage: null }) },
      "danger",
      [cutOffSync?.text, "Prepare this PC for offline billing in Settings → Storage.", localDataBannerView({ stockConflict: true, localStoreOk: true, localStoreMessage: null })?.text],
    ],
  ] as const)("%s", (_case, facts, tone, texts) => {
    const view = frameBannerView(facts);
    expect(view?.tone ?? null).toBe(tone);
    expect(view?.parts.map((part) => part.text) ?? []).toEqual(texts);
  });
});
