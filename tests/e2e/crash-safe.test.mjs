// Bills survive a killed program. The real program against the stub server is
// killed (SIGKILL to its whole process group: the driver, the program and
// WebKit's helpers) while a bill is being written, at moments right after a
// bill was acknowledged, while a push is in flight, and after the server
// recorded a push whose answer had not arrived; or its window is closed right
// after a bill. It is started again with the webview's storage kept or wiped
// (then only the shell's protected copy is left). Each time, within 60 s of the restart:
// every bill acknowledged to the cashier is on the server exactly once, no
// bill on the device is left pending (every one had its outbox item), local
// bill numbers are replaced by the server's, and the device shows the
// server's stock. With bills waiting, the restarted program's first push
// reaches the server within 15 s of its start.
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { BY_ORG } from "./local-store.mjs";
import { bundleProbe, webDir } from "./page-probe.mjs";
import { OWNER, SERVER_ORIGIN, startStub } from "./stub-process.mjs";
import { ShellSession, removeScratch } from "./webdriver.mjs";

const ORG = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";
const MAIN_BRANCH = "b1c2d3e4-0001-4000-8000-000000000001";
const ENGINE_OIL = "d0000000-0000-4000-8000-000000000002";
const PUSH = "/api/v1/sync/push";
/** Everything must have settled this long after a restart. */
const SETTLE_MS = 60000;
/** With bills waiting, the restarted program pushes within this long of its start. */
const FIRST_PUSH_MS = 15000;
/** The web side's bound on an unsaved write's wait for the shell's copy, and a margin for the save itself. */
const SAVE_BOUND_MS = 5000 + 1500;

// ---------------------------------------------------------------------------
// The stub server and the probe

let stub;
let probeBundle;
let home = mkdtempSync(join(tmpdir(), "vantrel-crash-safe-"));

async function stubCall(method, path, body) {
  const response = await fetch(`${SERVER_ORIGIN}/__test${path}`, {
    method,
    headers: { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = await response.json();
  assert.ok(response.ok, `${method} ${path}: ${JSON.stringify(json)}`);
  return json.data;
}

const serverState = () => stubCall("GET", `/sync-state?organizationId=${ORG}`);
const addFault = (fault) => stubCall("POST", "/faults", fault);
const clearFaults = () => stubCall("DELETE", "/faults");

/** The offline probe as one classic script, built from the web app's own modules. */
const buildProbe = () =>
  bundleProbe("e2e/shell-offline-probe.ts", "shellOfflineProbe", [
    // This copy of the offline modules never syncs on its own (see the probe).
    { find: /^((\.\.\/)+shell|@\/lib\/shell)\/browser-online$/, replacement: join(webDir, "e2e/shell-offline-probe-network.ts") },
  ]);

before(async () => {
  let bundle;
  [stub, bundle] = await Promise.all([startStub(), buildProbe()]);
  probeBundle = bundle;
});

after(async () => {
  await shell?.close();
  stub?.kill();
  removeScratch(home);
});

// ---------------------------------------------------------------------------
// The program

let shell;

async function poll(what, fn, timeoutMs) {
  const until = Date.now() + timeoutMs;
  let last;
  for (;;) {
    last = await fn().catch((error) => ({ error: String(error) }));
    if (last === true) return;
    assert.ok(Date.now() < until, `timed out waiting for ${what}; last: ${JSON.stringify(last)}`);
    await new Promise((r) => setTimeout(r, 500));
  }
}

const signedInPage = (url) => url.startsWith("vantrel://app.localhost/") && !url.includes("/login/");

async function start({ wipeWebview = false } = {}) {
  if (wipeWebview) rmSync(join(home, "data", "com.tovani.shop"), { recursive: true, force: true });
  const startedAt = Date.now();
  shell = await ShellSession.start({ binary: process.env.VANTREL_BINARY, home });
  return startedAt;
}

/** SIGKILL to the program's whole process group: no page handler, no save, no clean exit. */
async function kill() {
  const session = shell;
  shell = null;
  try {
    process.kill(-session.driver.pid, "SIGKILL");
  } catch {
    /* already gone */
  }
  for (let i = 0; i < 50; i += 1) {
    try {
      process.kill(-session.driver.pid, 0);
    } catch {
      return;
    }
    await new Promise((r) => setTimeout(r, 100));
  }
}

async function probe(name, ...args) {
  if (!(await shell.run("return !!window.__shellOfflineProbe;"))) {
    await shell.run(`${probeBundle}\nreturn typeof window.__shellOfflineProbe;`);
  }
  return shell.run(`return await window.__shellOfflineProbe[args[0]](...args.slice(1));`, name, ...args);
}

/** Acknowledged bills, by id: what the cashier was told is saved. */
const acknowledged = new Map();

async function makeBill() {
  const clientId = randomUUID();
  const answer = await probe("bill", { orgId: ORG, branchId: MAIN_BRANCH, clientId, inventoryItemId: ENGINE_OIL, qty: 1 });
  acknowledged.set(clientId, { at: Date.now(), billNumber: answer.billNumber });
  return clientId;
}

/** Starts a bill and kills the program a few milliseconds later, while the write may be half done. */
async function killDuringBill(delayMs) {
  const clientId = randomUUID();
  const pending = probe("bill", { orgId: ORG, branchId: MAIN_BRANCH, clientId, inventoryItemId: ENGINE_OIL, qty: 1 }).catch(() => null);
  await new Promise((r) => setTimeout(r, delayMs));
  await kill();
  await pending;
}

/** The application's scheduler pushes at once when the connection comes back. */
const nudgeSync = () => shell.run("window.dispatchEvent(new Event('online')); return true;");

const pushCount = async () => (await stubCall("GET", "/requests")).requests.filter((request) => request.path === PUSH).length;

/**
 * Starts the program again; when acknowledged bills are not on the server
 * yet, its first push reaches the server within 15 s of the start, without
 * the start delay and quiet time of a program with nothing to send.
 */
async function restartWithBillsWaiting(mustReach, options) {
  const onServer = new Set((await serverState()).sales.map((sale) => sale.id));
  const waiting = mustReach.filter((id) => !onServer.has(id)).length;
  const before = await pushCount();
  const startedAt = await start(options);
  if (waiting > 0) {
    await poll(`the first push of ${waiting} waiting bill(s) after the restart`, async () => (await pushCount()) > before,
      FIRST_PUSH_MS - (Date.now() - startedAt));
    console.log(`the first push after the restart reached the server ${((Date.now() - startedAt) / 1000).toFixed(1)} s after the start`);
  }
  return startedAt;
}

const waitingItems = async () => (await deviceState())?.outbox.filter((entry) => entry.status !== "DONE").length ?? 0;

/** Nudges the application to push and waits until its push has reached the server. */
async function pushNow() {
  const before = await pushCount();
  await nudgeSync();
  await poll("a push to reach the server", async () => (await pushCount()) > before, 20000);
}

// The device's local store, read straight from IndexedDB.
const READ_DEVICE = `${BY_ORG}
  const [orgId, itemId] = args;
  return await new Promise((resolve) => {
    const open = indexedDB.open("tovani-local-shop");
    open.onerror = () => resolve(null);
    open.onsuccess = () => {
      const db = open.result;
      const stores = ["sales", "outbox", "inventory"];
      if (stores.some((store) => !db.objectStoreNames.contains(store))) { db.close(); resolve(null); return; }
      const tx = db.transaction(stores);
      const all = (store) => new Promise((done) => {
        const [index, query] = byOrg(tx.objectStore(store), orgId);
        const request = index.getAll(query);
        request.onsuccess = () => done(request.result);
        request.onerror = () => done([]);
      });
      Promise.all(stores.map(all)).then(([sales, outbox, inventory]) => {
        db.close();
        const item = inventory.find((row) => row.id === itemId);
        resolve({
          sales: sales.map((row) => ({ id: row.id, billNumber: row.data.billNumber, pending: row.data._pendingSync === true })),
          outbox: outbox.filter((row) => Array.isArray(row.id) === false).map((row) => ({ id: row.id, status: row.status })),
          quantity: item ? item.data.quantity : null,
        });
      });
    };
  });`;

/** The shell's protected copy, read through its load command from the page (null when it holds none). */
async function protectedCopy() {
  const answer = await shell.invoke("load_shop_db", { orgId: ORG });
  if (typeof answer.value !== "string") return null;
  const text = answer.value.trim().startsWith("{") ? answer.value : Buffer.from(answer.value, "base64").toString("utf8");
  return JSON.parse(text);
}

/** The bills in the shell's protected copy. */
async function billsInProtectedCopy() {
  return ((await protectedCopy())?.kv.sales ?? []).map((row) => row.id);
}

/** A restarted program's page, once it has settled on a signed-in page of the program (no page change for a while). */
async function pageSettled() {
  await shell.waitForUrl(signedInPage, 30000);
  let last = null;
  let sameSince = Date.now();
  await poll("the page to settle", async () => {
    const now = await shell.run("return document.readyState === 'complete' && !!window.__VANTREL__ ? location.href : null;");
    if (now === null || now !== last) {
      last = now;
      sameSince = Date.now();
      return "changing";
    }
    return Date.now() - sameSince >= 1500 ? true : "not long enough";
  }, 30000);
}

async function deviceState() {
  return shell.run(READ_DEVICE, ORG, ENGINE_OIL);
}

/**
 * Waits until device and server agree: `mustReach` bills are on the server
 * once each, no bill on the device is pending, each pending bill seen had its
 * outbox item, local numbers are replaced, and the stock matches.
 */
async function assertSettled(startedAt, mustReach, label) {
  const initialServerQuantity = 120;
  let lastProblem = "";
  await poll(`${label}: device and server to agree`, async () => {
    const [device, server] = await Promise.all([deviceState(), serverState()]);
    if (!device) return (lastProblem = "no local store yet");
    const serverIds = server.sales.map((sale) => sale.id);
    assert.equal(new Set(serverIds).size, serverIds.length, `${label}: a bill twice on the server`);
    const item = server.items.find((row) => row.id === ENGINE_OIL);
    // Every bill on the server moved its stock exactly once.
    assert.equal(item.quantity, initialServerQuantity - serverIds.length, `${label}: server stock against its bills`);
    const queued = new Set(device.outbox.map((entry) => entry.id));
    for (const sale of device.sales) {
      if (sale.pending) assert.ok(queued.has(sale.id), `${label}: pending bill ${sale.billNumber} has no outbox item`);
    }
    const missing = mustReach.filter((id) => !serverIds.includes(id));
    if (missing.length > 0) return (lastProblem = `not on the server yet: ${missing.length}`);
    const pending = device.sales.filter((sale) => sale.pending);
    if (pending.length > 0) return (lastProblem = `pending on the device: ${pending.length}`);
    const serverNumbers = new Map(server.sales.map((sale) => [sale.id, sale.billNumber]));
    for (const sale of device.sales) {
      if (serverNumbers.has(sale.id) && sale.billNumber !== serverNumbers.get(sale.id)) {
        return (lastProblem = `local number ${sale.billNumber} not replaced yet`);
      }
    }
    if (device.quantity !== item.quantity) return (lastProblem = `device stock ${device.quantity}, server ${item.quantity}`);
    return true;
  }, SETTLE_MS - (Date.now() - startedAt));
  void lastProblem;
}

/** The acknowledged bills that must have survived a kill at `killedAt`. */
function mustSurvive(killedAt, { wiped }) {
  return [...acknowledged]
    .filter(([, bill]) => !wiped || killedAt - bill.at >= SAVE_BOUND_MS)
    .map(([id]) => id);
}

// ---------------------------------------------------------------------------
// The scenarios. Each starts from a fresh device and the stub's fixture, so
// they can run one per process side by side (CTest runs each in a network of
// its own: see tests/e2e/CMakeLists.txt); VANTREL_CRASH_SCENARIO names the one
// to run, and without it all run one after another.

/** A fresh program, signed in, with the shop's stock pulled to the device. */
async function freshSignedIn() {
  await shell?.close();
  shell = null;
  acknowledged.clear();
  // A new device: the program's whole home, the shell's own copy among it.
  removeScratch(home);
  home = mkdtempSync(join(tmpdir(), "vantrel-crash-safe-"));
  await stubCall("POST", "/reset");
  await clearFaults();
  await start();
  await shell.waitFor("return !!document.querySelector('input[name=email]');", 20000);
  await shell.type("input[name=email]", OWNER.email);
  await shell.type("input[name=password]", OWNER.password);
  await shell.click("button[type=submit]");
  await shell.waitForUrl(signedInPage, 20000);
  // The first pull brings the shop's stock to the device.
  await poll("the catalogue on the device", async () => (await deviceState())?.quantity === 120, 60000);
}

const scenarios = [
  {
    id: "bill-kept",
    name: "a program killed while a bill is being written, storage kept, loses no acknowledged bill",
    async run() {
      for (let i = 0; i < 3; i += 1) await makeBill();
      await killDuringBill(5 + Math.floor(Math.random() * 20));
      const startedAt = await restartWithBillsWaiting(mustSurvive(Date.now(), { wiped: false }));
      await assertSettled(startedAt, mustSurvive(Date.now(), { wiped: false }), "kill during a bill, storage kept");
    },
  },
  {
    id: "push-kept",
    name: "a program killed with a push in flight, storage kept, loses no acknowledged bill",
    async run() {
      // The server has not taken the push when the program dies.
      await addFault({ method: "POST", path: PUSH, delayMs: 15000, times: 1 });
      for (let i = 0; i < 2; i += 1) await makeBill();
      await pushNow();
      await kill();
      await clearFaults();
      const startedAt = await start();
      await assertSettled(startedAt, mustSurvive(Date.now(), { wiped: false }), "push in flight, storage kept");
    },
  },
  {
    id: "push-wiped",
    name: "a program killed with a push in flight keeps its bills in the shell's copy when the webview's storage is wiped",
    async run() {
      await addFault({ method: "POST", path: PUSH, delayMs: 15000, times: 1 });
      for (let i = 0; i < 2; i += 1) await makeBill();
      await new Promise((r) => setTimeout(r, SAVE_BOUND_MS));
      await pushNow();
      const killedAt = Date.now();
      await kill();
      await clearFaults();
      const startedAt = await start({ wipeWebview: true });
      await assertSettled(startedAt, mustSurvive(killedAt, { wiped: true }), "push in flight, storage wiped");
    },
  },
  {
    id: "answer-lost",
    name: "a program killed after the server recorded its push, before the answer arrived, doubles no bill",
    async run() {
      await addFault({ method: "POST", path: PUSH, afterHandling: true, delayMs: 20000, times: 1 });
      const recorded = [await makeBill(), await makeBill()];
      await nudgeSync();
      await poll("the server to record the push", async () => {
        const ids = (await serverState()).sales.map((sale) => sale.id);
        return recorded.every((id) => ids.includes(id));
      }, 20000);
      await kill();
      await clearFaults();
      const startedAt = await start();
      await assertSettled(startedAt, mustSurvive(Date.now(), { wiped: false }), "push recorded, answer lost, storage kept");
    },
  },
  {
    id: "store-deleted",
    name: "a store deleted under the live page never overwrites the shell's copy: the next bill lands on the shop and every bill reaches the server once",
    async run() {
      await addFault({ method: "POST", path: PUSH, status: 503, code: "SERVICE_UNAVAILABLE", message: "Down for the test" });
      await nudgeSync();
      const earlier = [await makeBill(), await makeBill(), await makeBill()];
      await poll("the three bills in the shell's copy", async () => {
        const inCopy = await billsInProtectedCopy();
        return earlier.every((id) => inCopy.includes(id)) ? true : "not yet";
      }, 10000);
      // The page deletes its own store while it is open (the engine evicting
      // it looks the same to the page).
      const deleted = await shell.run(`
        return await new Promise((resolve) => {
          const request = indexedDB.deleteDatabase("tovani-local-shop");
          request.onsuccess = () => resolve("deleted");
          request.onerror = () => resolve(String(request.error));
        });`);
      assert.equal(deleted, "deleted");
      const last = await makeBill();

      const numbers = [...acknowledged.values()].map((bill) => bill.billNumber);
      assert.equal(new Set(numbers).size, 4, `four distinct bill numbers: ${numbers}`);
      for (const number of numbers) assert.ok(!number.startsWith("Z/"), `bill numbered from the shop's counter: ${number}`);
      await poll("all four bills in the shell's copy", async () => {
        const inCopy = await billsInProtectedCopy();
        return [...earlier, last].every((id) => inCopy.includes(id)) ? true : "not yet";
      }, 10000);

      await clearFaults();
      await assertSettled(Date.now(), [...earlier, last], "store deleted under the page, then the server back");
      const onServer = (await serverState()).sales.filter((sale) => acknowledged.has(sale.id));
      assert.equal(onServer.length, 4);
      for (const sale of onServer) assert.ok(!String(sale.billNumber).startsWith("Z/"), `not renumbered: ${sale.billNumber}`);
    },
  },
  {
    id: "offline-wiped",
    name: "a program killed mid-bill with the server out of reach and its storage wiped keeps every bill older than the save bound",
    async run() {
      // Bills every second, and only the shell's copy left after the kill.
      await addFault({ method: "POST", path: PUSH, status: 503, code: "SERVICE_UNAVAILABLE", message: "Down for the test" });
      await nudgeSync();
      for (let i = 0; i < 8; i += 1) {
        await makeBill();
        await new Promise((r) => setTimeout(r, 1000));
      }
      const killedAt = Date.now();
      await killDuringBill(5 + Math.floor(Math.random() * 20));
      await clearFaults();
      const startedAt = await restartWithBillsWaiting(mustSurvive(killedAt, { wiped: true }), { wipeWebview: true });
      const survivors = mustSurvive(killedAt, { wiped: true });
      assert.ok(survivors.length >= acknowledged.size - 6, "most of the last run's bills are older than the save bound");
      await assertSettled(startedAt, survivors, "kill during a bill, server out of reach, storage wiped");
    },
  },
  {
    id: "ack-kill-wiped",
    name: "a program killed at any moment after a bill was acknowledged (a large save under way), its storage then wiped, loses no acknowledged bill",
    async run() {
      // Offline: the shell's copy is the only place a bill outlives the wipe.
      await addFault({ method: "POST", path: PUSH, status: 503, code: "SERVICE_UNAVAILABLE", message: "Down for the test" });
      await nudgeSync();
      // Milliseconds between the acknowledgement and the kill (the first: as soon as the test hears it).
      for (const [round, delayMs] of [0, 10, 40, 150].entries()) {
        // A page of a pull just stored: its save to the shell is large and
        // under way when the bill comes.
        await probe("pulledCustomers", { orgId: ORG, prefix: `pulled-${round}`, count: 4000 });
        await makeBill();
        if (delayMs > 0) await new Promise((r) => setTimeout(r, delayMs));
        await kill();
        await start({ wipeWebview: true });
        await pageSettled();
        const inCopy = await billsInProtectedCopy();
        const lost = [...acknowledged.keys()].filter((id) => !inCopy.includes(id));
        assert.deepEqual(lost, [], `acknowledged bills missing from the shell's copy after a kill ${delayMs} ms after the last`);
      }
      const numbers = [...acknowledged.values()].map((bill) => bill.billNumber);
      assert.equal(new Set(numbers).size, numbers.length, `no bill number given twice: ${numbers}`);
      await clearFaults();
      await assertSettled(Date.now(), [...acknowledged.keys()], "killed right after acknowledgements, storage wiped");
    },
  },
  {
    id: "close-wiped",
    name: "a window closed right after a bill (a save under way), its storage then wiped, keeps the bill and what was written after it",
    async run() {
      await addFault({ method: "POST", path: PUSH, status: 503, code: "SERVICE_UNAVAILABLE", message: "Down for the test" });
      await nudgeSync();
      // A page of a pull just stored (its save large and under way), a bill,
      // a customer added after it (a write that waits for the store's quiet
      // time), and the window closed at once, as a user closes it.
      // (A page of a size the close's wait takes in its stride on a loaded machine.)
      await probe("pulledCustomers", { orgId: ORG, prefix: "pulled", count: 500 });
      const billId = await makeBill();
      const customerId = randomUUID();
      await probe("customer", { orgId: ORG, clientId: customerId, name: "Closing Time Motors", phone: "9876500011" });
      const closed = shell;
      shell = null;
      await closed.quit();
      await clearFaults();

      await start({ wipeWebview: true });
      await pageSettled();
      const copy = await protectedCopy();
      assert.ok(copy?.kv.sales.some((row) => row.id === billId), "the bill is in the shell's copy after the window closed");
      assert.ok(copy.kv.customers.some((row) => row.id === customerId), "the customer added after it is in the shell's copy");
      assert.ok(copy.outbox.some((item) => item.id === customerId), "and so is its way to the server");
      await assertSettled(Date.now(), [billId], "window closed right after a bill, storage wiped");
    },
  },
];

const only = process.env.VANTREL_CRASH_SCENARIO?.trim();
if (only && !scenarios.some((scenario) => scenario.id === only)) {
  throw new Error(`VANTREL_CRASH_SCENARIO names no scenario: "${only}" (${scenarios.map((scenario) => scenario.id).join(", ")})`);
}
for (const scenario of scenarios) {
  if (only && scenario.id !== only) continue;
  test(scenario.name, async () => {
    await freshSignedIn();
    await scenario.run();
  });
}
