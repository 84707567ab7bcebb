// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from "vitest";

vi.mock("@/lib/shell/native-bridge", () => ({
  shellInvoke: vi.fn(),
  isShellRuntime: vi.fn(() => true),
  isNativeShell: vi.fn(() => true),
}));

import { shellInvoke } from "@/lib/shell/native-bridge";

import {
  ORG_A,
  ORG_B,
  createBrokenDatabase,
  freshStore,
  layChangesOver,
  outboxItem,
  saleRow,
  shopMeta,
} from "./local-db-fixtures";
import type { IndexedDbShopStore } from "./local-db-idb";
import {
  LOCAL_DB_SHELL_TEXTS,
  SNAPSHOT_SAVE_DEBOUNCE_MS,
  SNAPSHOT_SAVE_MAX_WAIT_MS,
  ShellBackedShopStore,
  isBillWrite,
} from "./local-db-shell";
import { emptySnapshotKv, parseShopSnapshot, snapshotTextFromShellAnswer, snapshotToBase64 } from "./local-db-snapshot";
import { LOCAL_DB_ERROR_EVENT, getLocalDbStatus } from "./local-db-status";
import {
  LOCAL_DB_NAME,
  type LocalDbErrorDetail,
  type LocalStoreName,
  type LocalWritePlan,
  type OutboxItem,
  type ShopMeta,
  type ShopSnapshot,
} from "./local-db-types";
import { registerOfflineSessionHandoffs } from "../session/session-handoffs";

// The signed-in user belongs to the organisations in `memberOrgIds`.
const memberOrgIds = new Set<string>();
registerOfflineSessionHandoffs({ isOrganizationOfSignedInUser: (orgId) => !!orgId && memberOrgIds.has(orgId) });

/** The shell's storage commands over an in-memory folder of snapshots. */
class FakeShell {
  /** orgId -> the Base64 text the shell would answer. */
  readonly copies = new Map<string, string>();
  readonly calls: { command: string; args: Record<string, unknown> }[] = [];
  answerLoadsAsJson = false;
  loadFailure: string | null = null;
  saveOutcome: "ok" | "null" | { rejectWith: string } = "ok";

  async handle(command: string, args: Record<string, unknown> = {}): Promise<unknown> {
    this.calls.push({ command, args });
    const orgId = String(args.orgId);
    switch (command) {
      case "load_shop_db": {
        if (this.loadFailure !== null) throw this.loadFailure;
        const copy = this.copies.get(orgId);
        if (copy === undefined) return null;
        // A store that holds the copy's revision is answered no records, as the shell does.
        const revision = this.snapshotOf(orgId)?.revision ?? 0;
        if (typeof args.holdsRevision === "number" && revision > 0 && revision <= args.holdsRevision) {
          return snapshotToBase64({ ...(this.snapshotOf(orgId) as ShopSnapshot), meta: null, outbox: [], kv: emptySnapshotKv() });
        }
        return this.answerLoadsAsJson ? snapshotTextFromShellAnswer(copy) : copy;
      }
      case "append_shop_changes": {
        if (this.saveOutcome === "null") return null;
        if (typeof this.saveOutcome === "object") throw this.saveOutcome.rejectWith;
        const changes = parseShopSnapshot(snapshotTextFromShellAnswer(String(args.dataBase64)));
        if (changes === null) throw "Shop changes must be a JSON object with a text orgId";
        this.copies.set(orgId, snapshotToBase64(layChangesOver(this.snapshotOf(orgId), changes)));
        return { path: `/home/user/.local/share/Tovani/${orgId}/shop.db` };
      }
      case "list_shop_orgs":
        return [...this.copies.keys()];
      default:
        throw new Error(`unexpected command ${command}`);
    }
  }

  callsOf(command: string): Record<string, unknown>[] {
    return this.calls.filter((call) => call.command === command).map((call) => call.args);
  }

  snapshotOf(orgId: string): ShopSnapshot | null {
    const copy = this.copies.get(orgId);
    return copy === undefined ? null : parseShopSnapshot(snapshotTextFromShellAnswer(copy));
  }
}

let shell: FakeShell;
let store: IndexedDbShopStore;
let factory: IDBFactory;
let adapter: ShellBackedShopStore;

/** How long a test waits for what the store does next (IndexedDB here runs on real time, on a machine that may be loaded). */
const WAIT_LONG = { timeout: 15_000 };

function useFakeClock(): void {
  // IndexedDB (fake-indexeddb) runs on setImmediate, which stays real.
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
}

function setPageHidden(hidden: boolean): void {
  Object.defineProperty(document, "visibilityState", {
    configurable: true,
    get: () => (hidden ? "hidden" : "visible"),
  });
}

async function snapshotWith(build: (source: IndexedDbShopStore) => Promise<void>): Promise<string> {
  const { store: source } = freshStore();
  await build(source);
  return snapshotToBase64(await source.exportShopSnapshot(ORG_A));
}

function deleteDatabase(idb: IDBFactory): Promise<void> {
  return new Promise((resolve, reject) => {
    const request = idb.deleteDatabase(LOCAL_DB_NAME);
    request.onsuccess = () => resolve();
    request.onerror = () => reject(request.error);
  });
}

/** A local write of one outbox item and, when `writes` names it, one sales row. */
function billPlan(id: string, writes: LocalStoreName[]): LocalWritePlan<string> {
  return {
    reads: [{ store: "outbox", id }],
    writes,
    decide: () => ({
      rows: writes.includes("sales") ? [{ store: "sales", row: saleRow(ORG_A, id) }] : [],
      outbox: [outboxItem(ORG_A, id)],
      result: id,
    }),
  };
}

beforeEach(() => {
  window.sessionStorage.clear();
  shell = new FakeShell();
  memberOrgIds.clear();
  vi.mocked(shellInvoke).mockReset();
  vi.mocked(shellInvoke).mockImplementation(((command: string, args?: Record<string, unknown>) =>
    shell.handle(command, args)) as typeof shellInvoke);
  ({ store, factory } = freshStore());
  adapter = new ShellBackedShopStore(store);
});

afterEach(() => {
  adapter.dispose();
  vi.useRealTimers();
  setPageHidden(false);
});

describe("saving to the shell", () => {
  it("saves once, 2.5 s after the last of ten writes made within 2 s", async () => {
    useFakeClock();
    for (let index = 0; index < 10; index += 1) {
      await adapter.putOne("sales", saleRow(ORG_A, `bill-${index}`));
      if (index < 9) await vi.advanceTimersByTimeAsync(200);
    }

    await vi.advanceTimersByTimeAsync(SNAPSHOT_SAVE_DEBOUNCE_MS - 1);
    await adapter.whenSavesSettled();
    expect(shell.callsOf("append_shop_changes")).toHaveLength(0);

    await vi.advanceTimersByTimeAsync(1);
    await adapter.whenSavesSettled();
    expect(shell.callsOf("append_shop_changes")).toHaveLength(1);
    expect(shell.snapshotOf(ORG_A)?.kv.sales).toHaveLength(10);
  });

  it("saves every write within 5 s of it while a bill is written every second", async () => {
    useFakeClock();
    const start = Date.now();
    // [time of the bill, ms after start] for every bill; a save holds those written before it began.
    const written: Array<[string, number]> = [];
    const savedAt: number[] = [];
    for (let second = 0; second < 20; second += 1) {
      const id = `bill-${second}`;
      await adapter.putOne("sales", saleRow(ORG_A, id));
      written.push([id, Date.now() - start]);
      // The sync engine's bookkeeping of a failed push between bills must not hold the save back either.
      await adapter.enqueue(outboxItem(ORG_A, id));
      await adapter.markOutbox(id, "SYNCING");
      await adapter.markOutbox(id, "PENDING");
      for (let tick = 0; tick < 10; tick += 1) {
        const before = shell.callsOf("append_shop_changes").length;
        await vi.advanceTimersByTimeAsync(100);
        await adapter.whenSavesSettled();
        if (shell.callsOf("append_shop_changes").length > before) savedAt.push(Date.now() - start);
      }
    }
    expect(SNAPSHOT_SAVE_MAX_WAIT_MS).toBe(5000);
    expect(savedAt.length).toBeGreaterThanOrEqual(3);
    for (const [id, at] of written) {
      const firstSaveAfter = savedAt.find((saved) => saved >= at);
      if (firstSaveAfter !== undefined) expect(firstSaveAfter - at, id).toBeLessThanOrEqual(SNAPSHOT_SAVE_MAX_WAIT_MS);
    }
    // Every bill up to the last save is in the shell's copy.
    const lastSave = savedAt[savedAt.length - 1] ?? -1;
    const inCopy = new Set(shell.snapshotOf(ORG_A)?.kv.sales.map((row) => row.id));
    for (const [id, at] of written) if (at < lastSave) expect(inCopy.has(id), id).toBe(true);
  });

  it("answers a bill only once the shell's copy holds it, and saves the rest of the writes after the quiet time", async () => {
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    let appendsAsked = 0;
    vi.mocked(shellInvoke).mockImplementation((async (command: string, args?: Record<string, unknown>) => {
      if (command === "append_shop_changes") {
        appendsAsked += 1;
        await held;
      }
      return shell.handle(command, args);
    }) as typeof shellInvoke);
    const inCopy = (id: string) => shell.snapshotOf(ORG_A)?.kv.sales.some((row) => row.id === id) ?? false;
    let answered: { inCopy: boolean } | null = null;

    const bill = adapter.commitWrite(ORG_A, billPlan("bill-1", ["sales", "outbox"])).then((id) => {
      answered = { inCopy: inCopy(id) };
      return id;
    });
    await vi.waitFor(() => expect(appendsAsked).toBe(1), WAIT_LONG);
    // Ample time for an answer that does not wait for the shell.
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(answered).toBeNull();

    release();
    expect(await bill).toBe("bill-1");
    expect(answered).toEqual({ inCopy: true });
  });

  it("sends a bill ahead of a large save under way, whose later parts take none of the bill's records back", async () => {
    // The shell takes one command at a time, in arrival order; the save's first part is held there.
    let lane: Promise<unknown> = Promise.resolve();
    let releaseFirstPart!: () => void;
    const firstPartHeld = new Promise<void>((resolve) => (releaseFirstPart = resolve));
    const sent: Array<ShopSnapshot | null> = [];
    // The copy's bill counter and stock after each change set laid over it.
    const copyAfter: Array<{ billSeq: number | undefined; quantity: unknown }> = [];
    vi.mocked(shellInvoke).mockImplementation(((command: string, args?: Record<string, unknown>) => {
      if (command !== "append_shop_changes") return shell.handle(command, args);
      const first = sent.length === 0;
      sent.push(parseShopSnapshot(snapshotTextFromShellAnswer(String(args?.dataBase64))));
      const run = lane.then(async () => {
        if (first) await firstPartHeld;
        const answer = await shell.handle(command, args);
        const copy = shell.snapshotOf(ORG_A);
        const item = copy?.kv.inventory.find((row) => row.id === "item-1");
        copyAfter.push({ billSeq: copy?.meta?.billSeq, quantity: (item?.data as { quantity?: unknown } | undefined)?.quantity });
        return answer;
      });
      lane = run.catch(() => undefined);
      return run;
    }) as typeof shellInvoke);
    // A first pull's worth of writes, more than one change set carries, waiting for their save.
    await adapter.setMeta(shopMeta(ORG_A, { billSeq: 5, storeCode: "MAIN" }));
    await adapter.putAll("sales", Array.from({ length: 2100 }, (_, index) => saleRow(ORG_A, `pulled-${index + 1}`)));
    await adapter.putOne("inventory", { id: "item-1", orgId: ORG_A, data: { name: "Engine oil", quantity: 10 } });
    const save = adapter.flushPendingSaves();
    let saveDone = false;
    void save.then(() => (saveDone = true));
    await vi.waitFor(() => expect(sent).toHaveLength(1), WAIT_LONG);

    const bill = adapter.commitWrite(ORG_A, {
      reads: [
        { store: "meta", id: ORG_A },
        { store: "inventory", id: "item-1" },
      ],
      writes: ["sales", "outbox", "meta", "inventory"],
      decide: (found) => {
        const meta = found.get<ShopMeta>("meta", ORG_A) as ShopMeta;
        const item = found.get<{ name: string; quantity: number }>("inventory", "item-1") as { name: string; quantity: number };
        const billSeq = (meta.billSeq ?? 0) + 1;
        return {
          meta: { ...meta, billSeq },
          rows: [
            { store: "sales", row: saleRow(ORG_A, "bill-new", { billNumber: `MAIN/${billSeq}` }) },
            { store: "inventory", row: { id: "item-1", orgId: ORG_A, data: { ...item, quantity: item.quantity - 1 } } },
          ],
          outbox: [outboxItem(ORG_A, "bill-new")],
          result: billSeq,
        };
      },
    });
    // The bill goes to the shell at once, behind the part already there, not behind the whole save.
    await vi.waitFor(() => expect(sent).toHaveLength(2), WAIT_LONG);
    expect(sent[1]?.kv.sales.map((row) => row.id)).toEqual(["bill-new"]);
    releaseFirstPart();
    expect(await bill).toBe(6);
    expect(saveDone).toBe(false);
    await save;
    await adapter.flushPendingSaves();

    // The save's later parts held the counter and the stock as they were before the bill.
    expect(sent.length).toBeGreaterThan(3);
    expect(copyAfter.slice(1)).toEqual(copyAfter.slice(1).map(() => ({ billSeq: 6, quantity: 9 })));
    expect(shell.snapshotOf(ORG_A)?.kv.sales).toHaveLength(2101);
  });

  it.each([
    { write: "a bill with its outbox item", writes: ["sales", "customers", "inventory", "outbox", "meta"], waits: true },
    { write: "a return with its outbox item", writes: ["returns", "inventory", "outbox"], waits: true },
    { write: "a stock count", writes: ["inventory", "outbox"], waits: false },
    { write: "the server's number on a pushed bill", writes: ["sales"], waits: false },
  ] as const)("waits for the shell's copy before answering $write: $waits", ({ writes, waits }) => {
    expect(isBillWrite(writes)).toBe(waits);
  });

  it("keeps the quiet time for local writes that are not bills", async () => {
    useFakeClock();
    await adapter.commitWrite(ORG_A, billPlan("adjust-1", ["inventory", "outbox"]));
    await vi.advanceTimersByTimeAsync(SNAPSHOT_SAVE_DEBOUNCE_MS - 1);
    await adapter.whenSavesSettled();
    expect(shell.callsOf("append_shop_changes")).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    await adapter.whenSavesSettled();
    expect(shell.callsOf("append_shop_changes")).toHaveLength(1);
  });

  it("lets bookkeeping start a save but never postpone one", async () => {
    useFakeClock();
    await adapter.enqueue(outboxItem(ORG_A, "bill-1"));
    await vi.advanceTimersByTimeAsync(2000);
    await adapter.markOutbox("bill-1", "SYNCING");
    await vi.advanceTimersByTimeAsync(SNAPSHOT_SAVE_DEBOUNCE_MS - 2000);
    await adapter.whenSavesSettled();
    expect(shell.callsOf("append_shop_changes")).toHaveLength(1);

    await adapter.markOutbox("bill-1", "PENDING");
    await vi.advanceTimersByTimeAsync(SNAPSHOT_SAVE_DEBOUNCE_MS);
    await adapter.whenSavesSettled();
    expect(shell.callsOf("append_shop_changes")).toHaveLength(2);
  });

  it.each([
    {
      name: "the page is hidden",
      leave: () => (setPageHidden(true), document.dispatchEvent(new Event("visibilitychange"))),
    },
    { name: "the page unloads", leave: () => window.dispatchEvent(new Event("beforeunload")) },
  ])("saves a waiting organisation at once when $name", async ({ leave }) => {
    useFakeClock();
    await adapter.putOne("sales", saleRow(ORG_A, "bill-1"));
    await adapter.enqueue(outboxItem(ORG_B, "bill-9"));

    leave();
    await adapter.whenSavesSettled();

    expect(
      shell
        .callsOf("append_shop_changes")
        .map((args) => args.orgId)
        .sort(),
    ).toEqual([ORG_A, ORG_B]);
    await vi.advanceTimersByTimeAsync(SNAPSHOT_SAVE_DEBOUNCE_MS);
    await adapter.whenSavesSettled();
    expect(shell.callsOf("append_shop_changes")).toHaveLength(2);
  });

  it("chains saves of one organisation so the later one is written last", async () => {
    let releaseFirst: () => void = () => undefined;
    const firstSaveHeld = new Promise<void>((resolve) => (releaseFirst = resolve));
    const order: string[] = [];
    vi.mocked(shellInvoke).mockImplementation((async (command: string, args?: Record<string, unknown>) => {
      if (command === "append_shop_changes") {
        const snapshot = parseShopSnapshot(snapshotTextFromShellAnswer(String(args?.dataBase64)));
        const bills = String(snapshot?.kv.sales.map((row) => row.id));
        order.push(`start ${bills}`);
        if (bills === "bill-1") await firstSaveHeld;
        order.push(`end ${bills}`);
      }
      return shell.handle(command, args);
    }) as typeof shellInvoke);

    await adapter.putOne("sales", saleRow(ORG_A, "bill-1"));
    const first = adapter.saveOrgToShell(ORG_A);
    await vi.waitFor(() => expect(order).toEqual(["start bill-1"]));
    await adapter.putOne("sales", saleRow(ORG_A, "bill-2"));
    const second = adapter.saveOrgToShell(ORG_A);
    // Ample time for an unchained save to export and reach the shell.
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(order).toEqual(["start bill-1"]);
    releaseFirst();
    await Promise.all([first, second]);

    expect(order).toEqual(["start bill-1", "end bill-1", "start bill-2", "end bill-2"]);
    expect(shell.snapshotOf(ORG_A)?.kv.sales).toHaveLength(2);
  });

  it.each([
    { outcome: "null" as const, message: LOCAL_DB_SHELL_TEXTS.couldNotSave },
    {
      outcome: { rejectWith: "No space left on device (os error 28)" },
      message: "No space left on device (os error 28)",
    },
  ])("reports a failed save ($message) and keeps it from the writer", async ({ outcome, message }) => {
    const events: LocalDbErrorDetail[] = [];
    const listener = (event: Event) => events.push((event as CustomEvent<LocalDbErrorDetail>).detail);
    window.addEventListener(LOCAL_DB_ERROR_EVENT, listener);
    shell.saveOutcome = outcome;

    await expect(adapter.putOne("sales", saleRow(ORG_A, "bill-1"))).resolves.toBeUndefined();
    await adapter.saveOrgToShell(ORG_A);
    window.removeEventListener(LOCAL_DB_ERROR_EVENT, listener);

    expect(getLocalDbStatus()).toEqual({ ok: false, message, orgId: ORG_A });
    expect(events).toEqual([{ orgId: ORG_A, message }]);
    expect(await store.getAll("sales", ORG_A)).toHaveLength(1);
  });

  it("never sends an empty organisation over the shell's copy", async () => {
    const unreadable = snapshotToBase64({
      ...(await freshStore().store.exportShopSnapshot(ORG_A)),
      version: 2,
    } as never);
    shell.copies.set(ORG_A, unreadable);

    await adapter.saveOrgToShell(ORG_A);
    await adapter.saveOrgToShell(ORG_B);

    expect(shell.callsOf("append_shop_changes")).toEqual([]);
    expect(shell.copies.get(ORG_A)).toBe(unreadable);
  });
});

describe("loading from the shell", () => {
  it("imports the same organisation from a Base64 answer and from a plain JSON answer", async () => {
    const copy = await snapshotWith(async (source) => {
      await source.setMeta(shopMeta(ORG_A, { billSeq: 12 }));
      await source.enqueue(outboxItem(ORG_A, "bill-12", { status: "DONE" }));
      await source.putAll("sales", [
        saleRow(ORG_A, "bill-11"),
        saleRow(ORG_A, "bill-12", { customerName: "Śrī Gaṇeśa" }),
      ]);
    });
    shell.copies.set(ORG_A, copy);
    const { store: jsonStore } = freshStore();
    const jsonAdapter = new ShellBackedShopStore(jsonStore);
    const loaded: Omit<ShopSnapshot, "exportedAt">[] = [];

    for (const [target, viaJson] of [
      [adapter, false],
      [jsonAdapter, true],
    ] as const) {
      shell.answerLoadsAsJson = viaJson;
      expect(await target.getMeta(ORG_A)).toMatchObject({ billSeq: 12 });
      const { exportedAt: _exportedAt, ...content } = await (target === adapter ? store : jsonStore).exportShopSnapshot(
        ORG_A,
      );
      loaded.push(content);
    }
    jsonAdapter.dispose();

    expect(loaded[1]).toEqual(loaded[0]);
    expect(loaded[0]?.kv.sales).toHaveLength(2);
  });

  it("loads an organisation once, and again after a failed load", async () => {
    const events: LocalDbErrorDetail[] = [];
    const listener = (event: Event) => events.push((event as CustomEvent<LocalDbErrorDetail>).detail);
    window.addEventListener(LOCAL_DB_ERROR_EVENT, listener);
    shell.loadFailure = "Shop data on this PC was modified or corrupted.";

    await expect(adapter.getAll("sales", ORG_A)).rejects.toThrow("Shop data on this PC was modified or corrupted.");
    expect(events).toEqual([{ orgId: ORG_A, message: "Shop data on this PC was modified or corrupted." }]);

    shell.loadFailure = null;
    await Promise.all([adapter.getMeta(ORG_A), adapter.getAll("sales", ORG_A), adapter.pendingCount(ORG_A)]);
    await adapter.getMeta(ORG_A);
    window.removeEventListener(LOCAL_DB_ERROR_EVENT, listener);

    expect(shell.callsOf("load_shop_db")).toEqual([{ orgId: ORG_A }, { orgId: ORG_A }]);
  });

  it("still takes writes when the shell's copy cannot be read, but leaves that copy alone", async () => {
    shell.copies.set(ORG_A, "c2VhbGVkIGJ5IGFub3RoZXIga2V5");
    shell.loadFailure = "Shop data on this PC was modified or corrupted.";

    await adapter.putOne("inventory", { id: "item-1", orgId: ORG_A, data: { name: "Clutch plate" } });
    await adapter.flushPendingSaves();

    expect(await store.getAll("inventory", ORG_A)).toEqual([{ name: "Clutch plate" }]);
    expect(shell.callsOf("append_shop_changes")).toEqual([]);
    expect(shell.copies.get(ORG_A)).toBe("c2VhbGVkIGJ5IGFub3RoZXIga2V5");
    expect(getLocalDbStatus().message).toBe("Shop data on this PC was modified or corrupted.");
  });

  it("imports every part of a damaged copy that could be read and tells the user what could not, in the shell's words", async () => {
    const note =
      "Shop data on this PC was modified or corrupted. Sign in online and use Repair full catalog from cloud. (1 of 5 saved changes could not be read; everything else was recovered)";
    const salvaged = parseShopSnapshot(
      snapshotTextFromShellAnswer(await snapshotWith((source) => source.putAll("sales", [saleRow(ORG_A, "bill-1")]))),
    ) as ShopSnapshot;
    // The shell puts its note first, as the snapshot's opening member.
    shell.copies.set(ORG_A, btoa(JSON.stringify({ unreadable: note, ...salvaged })));
    const events: LocalDbErrorDetail[] = [];
    const listener = (event: Event) => events.push((event as CustomEvent<LocalDbErrorDetail>).detail);
    window.addEventListener(LOCAL_DB_ERROR_EVENT, listener);

    const sales = await adapter.getAll("sales", ORG_A);
    window.removeEventListener(LOCAL_DB_ERROR_EVENT, listener);

    expect(sales).toHaveLength(1);
    expect(events).toEqual([{ orgId: ORG_A, message: note }]);
    expect(getLocalDbStatus()).toMatchObject({ ok: false, message: note });
  });

  it("never keeps the store's own bills from the sync when the shell's copy cannot be loaded", async () => {
    memberOrgIds.add(ORG_A);
    shell.copies.set(ORG_A, "c2VhbGVkIGJ5IGFub3RoZXIga2V5");
    await store.enqueue(outboxItem(ORG_A, "bill-1"));
    shell.loadFailure = "Could not load encrypted shop data from this PC. Billing may be unavailable until you sign in online.";

    expect((await adapter.pendingOutbox(ORG_A)).map((item) => item.id)).toEqual(["bill-1"]);
    expect(await adapter.pendingCount(ORG_A)).toBe(1);
    await store.setMeta(shopMeta(ORG_A, { deviceId: "device-1" }));
    expect(await adapter.getMeta(ORG_A)).toMatchObject({ deviceId: "device-1" });
    await adapter.markOutbox("bill-1", "SYNCING");
    await adapter.markOutbox("bill-1", "DONE");

    expect(await store.getById<OutboxItem>("outbox", "bill-1")).toMatchObject({ status: "DONE" });
    // Every use tried the load again, and the copy was never written over.
    expect(shell.callsOf("load_shop_db").length).toBeGreaterThan(1);
    expect(shell.copies.get(ORG_A)).toBe("c2VhbGVkIGJ5IGFub3RoZXIga2V5");
  });

  it("finds an outbox item of an organisation not loaded yet before marking it", async () => {
    memberOrgIds.add(ORG_A);
    shell.copies.set(ORG_A, await snapshotWith((source) => source.enqueue(outboxItem(ORG_A, "bill-1"))));

    await adapter.markOutbox("bill-1", "DONE");
    await adapter.flushPendingSaves();

    expect(shell.callsOf("list_shop_orgs")).toHaveLength(1);
    expect(shell.snapshotOf(ORG_A)?.outbox).toEqual([expect.objectContaining({ id: "bill-1", status: "DONE" })]);
  });

  it("never loads the shop of an organisation the signed-in user does not belong to", async () => {
    memberOrgIds.add(ORG_A);
    shell.copies.set(ORG_A, await snapshotWith((source) => source.enqueue(outboxItem(ORG_A, "bill-1"))));
    shell.copies.set(ORG_B, await snapshotWith((source) => source.enqueue(outboxItem(ORG_B, "bill-2"))));

    await adapter.markOutbox("bill-2", "DONE");

    expect(shell.callsOf("load_shop_db").map((args) => args.orgId)).toEqual([ORG_A]);
    expect(await store.listOutbox(ORG_B)).toEqual([]);
  });

  it.each(["", ".", "..", "../other-user", "org/../../etc", "org\\evil", "C:evil", "org\u0000"])(
    "refuses the organisation id %j before any shell command",
    async (orgId) => {
      await expect(adapter.getAll("sales", orgId)).rejects.toThrow(LOCAL_DB_SHELL_TEXTS.invalidOrgId);
      await store.putOne("sales", saleRow(orgId, "bill-1"));
      await adapter.saveOrgToShell(orgId);

      expect(shell.calls).toEqual([]);
      expect(getLocalDbStatus()).toEqual({ ok: false, message: LOCAL_DB_SHELL_TEXTS.invalidOrgId, orgId });
    },
  );
});

describe("the shell's copy against the local store", () => {
  it("keeps bills written after the last save when the page closed inside the save delay", async () => {
    useFakeClock();
    await adapter.setMeta(shopMeta(ORG_A, { billSeq: 1 }));
    await adapter.putOne("sales", saleRow(ORG_A, "bill-1"));
    await vi.advanceTimersByTimeAsync(SNAPSHOT_SAVE_DEBOUNCE_MS);
    await adapter.whenSavesSettled();
    expect(shell.snapshotOf(ORG_A)?.meta?.billSeq).toBe(1);

    await adapter.setMeta(shopMeta(ORG_A, { billSeq: 2 }));
    await adapter.putOne("sales", saleRow(ORG_A, "bill-2"));
    adapter.dispose();

    const reloaded = new ShellBackedShopStore(store);
    try {
      expect(await reloaded.getMeta(ORG_A)).toMatchObject({ billSeq: 2 });
      expect(await reloaded.getAll("sales", ORG_A)).toHaveLength(2);
      // The shell's copy catches up without waiting for another write.
      await vi.advanceTimersByTimeAsync(SNAPSHOT_SAVE_DEBOUNCE_MS);
      await reloaded.whenSavesSettled();
      expect(shell.snapshotOf(ORG_A)?.meta?.billSeq).toBe(2);
    } finally {
      reloaded.dispose();
    }
  });

  // Every page change in the shell is a new document with a new store over
  // the same IndexedDB; the window remembers what the shell's copy holds.
  describe("a later page of the same window", () => {
    async function firstPageSaved(): Promise<void> {
      useFakeClock();
      await adapter.setMeta(shopMeta(ORG_A, { billSeq: 1 }));
      await adapter.putOne("sales", saleRow(ORG_A, "bill-1"));
      await vi.advanceTimersByTimeAsync(SNAPSHOT_SAVE_DEBOUNCE_MS);
      await adapter.whenSavesSettled();
      adapter.dispose();
    }

    it("reads the store without loading the shell's copy again", async () => {
      shell.copies.set(ORG_A, await snapshotWith(async (source) => source.putOne("inventory", { id: "item-1", orgId: ORG_A, data: { name: "Clutch plate" } })));
      expect(await adapter.getAll("inventory", ORG_A)).toHaveLength(1);
      adapter.dispose();

      const nextPage = new ShellBackedShopStore(store);
      try {
        expect(await nextPage.getAll("inventory", ORG_A)).toEqual([{ name: "Clutch plate" }]);
        expect(shell.callsOf("load_shop_db")).toHaveLength(1);
      } finally {
        nextPage.dispose();
      }
    });

    it("neither loads nor saves after a save that the store still holds", async () => {
      await firstPageSaved();
      const [loads, saves] = [shell.callsOf("load_shop_db").length, shell.callsOf("append_shop_changes").length];

      const nextPage = new ShellBackedShopStore(store);
      try {
        expect(await nextPage.getMeta(ORG_A)).toMatchObject({ billSeq: 1 });
        await vi.advanceTimersByTimeAsync(SNAPSHOT_SAVE_MAX_WAIT_MS);
        await nextPage.whenSavesSettled();
        expect(shell.callsOf("load_shop_db")).toHaveLength(loads);
        expect(shell.callsOf("append_shop_changes")).toHaveLength(saves);
      } finally {
        nextPage.dispose();
      }
    });

    // The program started again: a new window, its session's marks gone.
    it.each([
      { name: "a store that holds the copy is sent no records", lostWrites: false },
      { name: "a store that lost writes the copy holds gets the copy", lostWrites: true },
    ])("after a restart, $name", async ({ lostWrites }) => {
      await firstPageSaved();
      await adapter.whenSavesSettled();
      if (lostWrites) {
        // The webview's last writes never reached its disk; the shell's copy has them.
        const copy = shell.snapshotOf(ORG_A) as ShopSnapshot;
        shell.copies.set(ORG_A, snapshotToBase64({ ...copy, revision: (copy.revision ?? 0) + 5, kv: { ...copy.kv, sales: [...copy.kv.sales, saleRow(ORG_A, "bill-lost")] } }));
      }
      window.sessionStorage.clear();
      const loads = shell.callsOf("load_shop_db").length;
      const { revision } = await store.writeClock(ORG_A);

      const restarted = new ShellBackedShopStore(store);
      try {
        const sales = (await restarted.getAll<{ id?: string }>("sales", ORG_A)).length;
        expect(shell.callsOf("load_shop_db").slice(loads)).toEqual([{ orgId: ORG_A, holdsRevision: revision }]);
        expect(sales).toBe(lostWrites ? 2 : 1);
        const loadAt = vi.mocked(shellInvoke).mock.calls.findLastIndex(([command]) => command === "load_shop_db");
        const answered = parseShopSnapshot(snapshotTextFromShellAnswer(String(await vi.mocked(shellInvoke).mock.results[loadAt]?.value)));
        expect(answered?.kv.sales.length).toBe(lostWrites ? 2 : 0);
        // Either way the window now knows the store holds the copy: the next page asks nothing.
        restarted.dispose();
        const nextPage = new ShellBackedShopStore(store);
        await nextPage.getMeta(ORG_A);
        nextPage.dispose();
        expect(shell.callsOf("load_shop_db")).toHaveLength(loads + 1);
      } finally {
        restarted.dispose();
      }
    });

    it("loads the shell's copy again into a store emptied behind the program's back", async () => {
      await firstPageSaved();
      const loads = shell.callsOf("load_shop_db").length;
      // A new, empty database stands for the one the webview lost.
      ({ store } = freshStore());

      const nextPage = new ShellBackedShopStore(store);
      try {
        expect(await nextPage.getAll("sales", ORG_A)).toHaveLength(1);
        expect(shell.callsOf("load_shop_db")).toHaveLength(loads + 1);
      } finally {
        nextPage.dispose();
      }
    });
  });

  it("restores the shell's copy into a cleared store", async () => {
    shell.copies.set(
      ORG_A,
      await snapshotWith(async (source) => {
        await source.setMeta(shopMeta(ORG_A, { billSeq: 30 }));
        await source.putOne("inventory", { id: "item-1", orgId: ORG_A, data: { name: "Clutch plate" } });
      }),
    );

    expect(await adapter.getMeta(ORG_A)).toMatchObject({ billSeq: 30 });
    expect(await adapter.getAll("inventory", ORG_A)).toEqual([{ name: "Clutch plate" }]);
  });

  it("puts a first write on top of the shell's copy, not under it", async () => {
    shell.copies.set(
      ORG_A,
      await snapshotWith(async (source) => {
        await source.putOne("sales", saleRow(ORG_A, "bill-2", { billNumber: "MAIN/25-26/0002", _pendingSync: true }));
        await source.putOne("sales", saleRow(ORG_A, "bill-3"));
      }),
    );

    // The server confirmed the bill before anything had read the store.
    await adapter.putOne("sales", saleRow(ORG_A, "bill-2", { billNumber: "SRV-000912" }));

    expect(await adapter.getById("sales", "bill-2")).toMatchObject({ billNumber: "SRV-000912" });
    expect(await adapter.getAll("sales", ORG_A)).toHaveLength(2);
  });

  it.each([
    { when: "before the first use", loadFirst: false },
    { when: "after the shell's copy was loaded", loadFirst: true },
  ])(
    "rebuilds a store broken $when with its unsynced work and the shell's copy, and saves the union",
    async ({ loadFirst }) => {
      shell.copies.set(
        ORG_A,
        await snapshotWith(async (source) => {
          await source.setMeta(shopMeta(ORG_A, { billSeq: 2 }));
          await source.enqueue(outboxItem(ORG_A, "bill-1", { status: "DONE" }));
          await source.putAll("sales", [saleRow(ORG_A, "bill-1"), saleRow(ORG_A, "bill-2")]);
        }),
      );
      if (loadFirst) {
        expect(await adapter.getMeta(ORG_A)).toMatchObject({ billSeq: 2 });
        await deleteDatabase(factory);
      }
      // The webview's database lost its sales store; its outbox still holds a
      // bill the shell has never seen.
      await createBrokenDatabase(factory, "sales", { outbox: [outboxItem(ORG_A, "bill-3")] });

      expect((await adapter.getAll("sales", ORG_A)).length).toBe(2);
      expect((await adapter.pendingOutbox(ORG_A)).map((item: OutboxItem) => item.id)).toEqual(["bill-3"]);

      await adapter.putOne("sales", saleRow(ORG_A, "bill-3"));
      await adapter.flushPendingSaves();
      const saved = shell.snapshotOf(ORG_A);
      expect(saved?.kv.sales.map((row) => row.id).sort()).toEqual(["bill-1", "bill-2", "bill-3"]);
      expect(saved?.outbox.map((item) => item.id).sort()).toEqual(["bill-1", "bill-3"]);
      expect(saved?.meta?.billSeq).toBe(2);
    },
  );
});

describe("protecting each bill", () => {
  /** A bill numbered from the shop's counter, as the counter's write does. */
  function numberedBill(id: string): LocalWritePlan<string> {
    return {
      reads: [{ store: "meta", id: ORG_A }],
      writes: ["sales", "outbox", "meta"],
      decide: (found) => {
        const meta = found.get<ShopMeta>("meta", ORG_A) ?? shopMeta(ORG_A, { billSeq: 0, storeCode: "Z" });
        const billSeq = (meta.billSeq ?? 0) + 1;
        const billNumber = `${meta.storeCode ?? "Z"}/${billSeq}`;
        return {
          meta: { ...meta, billSeq },
          rows: [{ store: "sales", row: saleRow(ORG_A, id, { billNumber }) }],
          outbox: [outboxItem(ORG_A, id)],
          result: billNumber,
        };
      },
    };
  }
  const sentChangeSets = () =>
    shell.callsOf("append_shop_changes").map((args) => parseShopSnapshot(snapshotTextFromShellAnswer(String(args.dataBase64))));

  async function copyOfShop(bills: number): Promise<void> {
    shell.copies.set(
      ORG_A,
      await snapshotWith(async (source) => {
        await source.setMeta(shopMeta(ORG_A, { billSeq: bills, storeCode: "MAIN" }));
        const rows = Array.from({ length: bills }, (_, index) => saleRow(ORG_A, `old-${index + 1}`));
        await source.putAll("sales", rows);
        for (const row of rows.slice(-3)) await source.enqueue(outboxItem(ORG_A, row.id));
      }),
    );
  }

  it.each([10, 2000])("sends a bill's own records to the shell, whatever the shop's size (%i bills)", async (bills) => {
    await copyOfShop(bills);
    expect(await adapter.commitWrite(ORG_A, numberedBill("bill-new"))).toBe(`MAIN/${bills + 1}`);
    await adapter.whenSavesSettled();

    const [sent, ...more] = sentChangeSets();
    expect(more).toEqual([]);
    expect(sent?.kv.sales.map((row) => row.id)).toEqual(["bill-new"]);
    // The store's read-index keys stay in the store: the copy holds the records as written.
    expect(sent?.kv.sales.map((row) => Object.keys(row).sort())).toEqual([["data", "id", "orgId"]]);
    expect(sent?.outbox.map((item) => item.id)).toEqual(["bill-new"]);
    expect(sent?.meta?.billSeq).toBe(bills + 1);
    expect(shell.snapshotOf(ORG_A)?.kv.sales).toHaveLength(bills + 1);
  });

  it("puts the shell's copy back into a store deleted under the live page before the next bill, and drops nothing", async () => {
    const reported: LocalDbErrorDetail[] = [];
    const listener = (event: Event) => reported.push((event as CustomEvent<LocalDbErrorDetail>).detail);
    window.addEventListener(LOCAL_DB_ERROR_EVENT, listener);
    onTestFinished(() => window.removeEventListener(LOCAL_DB_ERROR_EVENT, listener));
    await copyOfShop(3);
    expect(await adapter.pendingCount(ORG_A)).toBe(3);
    // The page itself (or the engine) deletes the database while it is open.
    await deleteDatabase(factory);

    expect(await adapter.commitWrite(ORG_A, numberedBill("bill-4"))).toBe("MAIN/4");
    await adapter.whenSavesSettled();

    expect((await adapter.pendingOutbox(ORG_A)).map((item) => item.id).sort()).toEqual(["bill-4", "old-1", "old-2", "old-3"]);
    expect(shell.snapshotOf(ORG_A)?.kv.sales.map((row) => row.id).sort()).toEqual(["bill-4", "old-1", "old-2", "old-3"]);
    // Every save only added to the copy.
    for (const sent of sentChangeSets()) expect(sent?.kv.sales.map((row) => row.id)).toEqual(["bill-4"]);
    expect(shell.callsOf("load_shop_db")).toHaveLength(2);
    expect(reported).toEqual([]);
  });

  it("numbers a bill from the shell's copy when another call found the store deleted while the bill was on its way", async () => {
    await copyOfShop(3);
    expect(await adapter.pendingCount(ORG_A)).toBe(3);
    await deleteDatabase(factory);
    // The bill has loaded the organisation and waits for its transaction; a
    // read then finds the store created again, and its load of the copy is
    // slow: the bill's transaction reaches the empty store before the copy.
    let releaseBill!: () => void;
    const billMayGo = new Promise<void>((resolve) => (releaseBill = resolve));
    onTestFinished(store.onRecreated(() => setTimeout(releaseBill, 0)));
    const commit = store.commitWrite.bind(store);
    // Held in an object: a promise resolved with a promise would take on its outcome.
    let attempted!: (first: { attempt: Promise<unknown> }) => void;
    const firstAttempt = new Promise<{ attempt: Promise<unknown> }>((resolve) => (attempted = resolve));
    vi.spyOn(store, "commitWrite").mockImplementationOnce(async (orgId, plan) => {
      await billMayGo;
      const attempt = commit(orgId, plan);
      attempted({ attempt });
      return attempt;
    });
    let releaseCopy!: () => void;
    const copyMayGo = new Promise<void>((resolve) => (releaseCopy = resolve));
    vi.mocked(shellInvoke).mockImplementation((async (command: string, args?: Record<string, unknown>) => {
      if (command === "load_shop_db") await copyMayGo;
      return shell.handle(command, args);
    }) as typeof shellInvoke);

    // As a bill made on this device: a client id already stored answers that bill.
    const plan = numberedBill("bill-4");
    const bill = adapter.commitWrite(ORG_A, {
      ...plan,
      reads: [...plan.reads, { store: "sales", id: "bill-4" }],
      decide: (found) => {
        const stored = found.get<{ billNumber: string }>("sales", "bill-4");
        return stored ? { result: stored.billNumber } : plan.decide(found);
      },
    });
    const read = adapter.pendingCount(ORG_A);
    await (await firstAttempt).attempt.catch(() => undefined);
    releaseCopy();

    const number = await bill;
    await read;
    await adapter.whenSavesSettled();
    expect(number).toBe("MAIN/4");
    expect(await adapter.pendingCount(ORG_A)).toBe(4);
    expect(shell.snapshotOf(ORG_A)?.meta?.billSeq).toBe(4);
  });

  it.each([
    {
      name: "a store kept by an older build (writes, no list of what the shell lacks)",
      prepare: async () => {
        await store.putOne("sales", saleRow(ORG_A, "before-upgrade"));
        await deleteShellChangesList(ORG_A);
      },
      firstSent: ["before-upgrade", "bill-1"],
    },
    {
      name: "a shell that lost its copy, found by the next window",
      prepare: async () => {
        await adapter.commitWrite(ORG_A, numberedBill("before-loss"));
        await adapter.flushPendingSaves();
        shell.copies.delete(ORG_A);
        shell.calls.length = 0;
        adapter.dispose();
        window.sessionStorage.clear();
        adapter = new ShellBackedShopStore(store);
      },
      firstSent: ["before-loss", "bill-1"],
    },
    {
      name: "a store rebuilt from rescued rows",
      prepare: async () => {
        await createBrokenDatabase(factory, "customers", { sales: [saleRow(ORG_A, "rescued")] });
      },
      firstSent: ["bill-1", "rescued"],
    },
  ])("sends the whole organisation once for $name, then only changes", async ({ prepare, firstSent }) => {
    await prepare();
    await adapter.commitWrite(ORG_A, numberedBill("bill-1"));
    await adapter.flushPendingSaves();
    await adapter.commitWrite(ORG_A, numberedBill("bill-2"));
    await adapter.flushPendingSaves();

    // Each bill goes on its own at once (naming no revision); the saves after
    // the quiet time bring the copy up to the store's revision.
    const named = shell
      .callsOf("append_shop_changes")
      .map((args) => JSON.parse(snapshotTextFromShellAnswer(String(args.dataBase64)) ?? "{}") as ShopSnapshot);
    const sales = (changes: ShopSnapshot) => changes.kv.sales.map((row) => row.id).sort();
    const saves = named.filter((changes) => changes.revision !== undefined);
    const bills = named.filter((changes) => changes.revision === undefined);
    expect(bills.map(sales)).toEqual([["bill-1"], ["bill-2"]]);
    expect(saves.map(sales)).toEqual([firstSent, ["bill-2"]]);
  });

  it("sends a bill again when the shell's answer never came (the page closed or the shell failed)", async () => {
    shell.saveOutcome = { rejectWith: "database is locked" };
    await expect(adapter.commitWrite(ORG_A, numberedBill("bill-1"))).rejects.toThrow(
      LOCAL_DB_SHELL_TEXTS.billNotInCopy("database is locked"),
    );
    await adapter.whenSavesSettled();
    shell.saveOutcome = "ok";
    adapter.dispose();

    // The next page finds the bill still on the list and sends it without another write.
    useFakeClock();
    const nextPage = new ShellBackedShopStore(store);
    try {
      await nextPage.getMeta(ORG_A);
      await vi.advanceTimersByTimeAsync(SNAPSHOT_SAVE_MAX_WAIT_MS);
      await nextPage.whenSavesSettled();
      expect(shell.snapshotOf(ORG_A)?.kv.sales.map((row) => row.id)).toEqual(["bill-1"]);
    } finally {
      nextPage.dispose();
    }
  });

  it.each([
    {
      name: "the shell refuses the bill's change set",
      breakShell: () => (shell.saveOutcome = { rejectWith: "No space left on device (os error 28)" }),
      reason: "No space left on device (os error 28)",
    },
    { name: "the shell answers nothing", breakShell: () => (shell.saveOutcome = "null"), reason: LOCAL_DB_SHELL_TEXTS.couldNotSave },
    {
      name: "the shell's copy cannot be loaded",
      breakShell: () => (shell.loadFailure = "Shop data on this PC was modified or corrupted."),
      reason: "Shop data on this PC was modified or corrupted.",
    },
  ])("fails a bill's save plainly when $name; the bill stays, and saving it again answers it once the copy takes it", async ({ breakShell, reason }) => {
    // As a bill made on this device: a client id already stored answers that bill.
    const plan = numberedBill("bill-1");
    const sameBill: LocalWritePlan<string> = {
      ...plan,
      reads: [...plan.reads, { store: "sales", id: "bill-1" }],
      decide: (found) => {
        const stored = found.get<{ billNumber: string }>("sales", "bill-1");
        return stored ? { result: stored.billNumber } : plan.decide(found);
      },
    };
    breakShell();

    await expect(adapter.commitWrite(ORG_A, sameBill)).rejects.toThrow(LOCAL_DB_SHELL_TEXTS.billNotInCopy(reason));
    expect(getLocalDbStatus()).toEqual({ ok: false, message: reason, orgId: ORG_A });
    expect((await store.getAll<{ billNumber: string }>("sales", ORG_A)).map((sale) => sale.billNumber)).toEqual(["Z/1"]);
    expect(shell.snapshotOf(ORG_A)?.kv.sales ?? []).toEqual([]);

    shell.saveOutcome = "ok";
    shell.loadFailure = null;
    expect(await adapter.commitWrite(ORG_A, sameBill)).toBe("Z/1");
    expect(shell.snapshotOf(ORG_A)?.kv.sales.map((row) => row.id)).toEqual(["bill-1"]);
    expect(shell.snapshotOf(ORG_A)?.meta?.billSeq).toBe(1);
  });

  it("lets the window close only once every write under way is in the shell's copy", async () => {
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    vi.mocked(shellInvoke).mockImplementation((async (command: string, args?: Record<string, unknown>) => {
      if (command === "append_shop_changes") await held;
      return shell.handle(command, args);
    }) as typeof shellInvoke);
    // A stock count waiting for its quiet time, and a bill on its way to the shell.
    await adapter.putOne("inventory", { id: "item-1", orgId: ORG_A, data: { name: "Clutch plate", quantity: 4 } });
    const bill = adapter.commitWrite(ORG_A, numberedBill("bill-1"));
    let settled = false;
    const closing = adapter.settleBeforeClose().then(() => (settled = true));
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(settled).toBe(false);

    release();
    await closing;
    expect(await bill).toBe("Z/1");
    const copy = shell.snapshotOf(ORG_A);
    expect(copy?.kv.sales.map((row) => row.id)).toEqual(["bill-1"]);
    expect(copy?.kv.inventory.map((row) => row.id)).toEqual(["item-1"]);
  });
});

/** Removes the store's list of what the shell lacks, as a store of an older build has none. */
function deleteShellChangesList(orgId: string): Promise<void> {
  return new Promise((resolve, reject) => {
    const open = factory.open(LOCAL_DB_NAME);
    open.onsuccess = () => {
      const db = open.result;
      const tx = db.transaction("meta", "readwrite");
      tx.objectStore("meta").delete([orgId, "shell-changes"]);
      tx.oncomplete = () => (db.close(), resolve());
      tx.onerror = () => (db.close(), reject(tx.error));
    };
    open.onerror = () => reject(open.error);
  });
}
