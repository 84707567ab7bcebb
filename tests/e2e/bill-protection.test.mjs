// A bill reaches the shell's protected copy within a second, and closing the
// window ends the program. The real program against the stub server, offline
// (the server refuses pushes): bills made a second apart, the program killed
// (SIGKILL to its whole process group) and started again with the webview's
// storage wiped, so that only the protected copy is left; then the window
// closed through WebDriver, as a user closes it.
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { mkdtempSync, readFileSync, readlinkSync, realpathSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { bundleProbe, webDir } from "./page-probe.mjs";
import { signInAsOwner, startStub, testSurface } from "./stub-process.mjs";
import { ShellSession, removeScratch } from "./webdriver.mjs";

const ORG = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";
const MAIN_BRANCH = "b1c2d3e4-0001-4000-8000-000000000001";
const ENGINE_OIL = "d0000000-0000-4000-8000-000000000002";
const PUSH = "/api/v1/sync/push";
/** A bill acknowledged this long before a kill must be in the protected copy. */
const PROTECTED_WITHIN_MS = 1000;

let stub;
let probeBundle;
let shell;
const home = mkdtempSync(join(tmpdir(), "vantrel-bill-protection-"));
const binary = process.env.VANTREL_BINARY;

before(async () => {
  [stub, probeBundle] = await Promise.all([
    startStub(),
    // The offline modules as one classic script; this copy never syncs on its own.
    bundleProbe("e2e/shell-offline-probe.ts", "shellOfflineProbe", [
      { find: /^((\.\.\/)+shell|@\/lib\/shell)\/browser-online$/, replacement: join(webDir, "e2e/shell-offline-probe-network.ts") },
    ]),
  ]);
});

after(async () => {
  await shell?.close();
  stub?.kill();
  removeScratch(home);
});

async function poll(what, fn, timeoutMs) {
  const until = Date.now() + timeoutMs;
  let last;
  for (;;) {
    last = await fn().catch((error) => ({ error: String(error) }));
    if (last === true) return;
    assert.ok(Date.now() < until, `timed out waiting for ${what}; last: ${JSON.stringify(last)}`);
    await new Promise((r) => setTimeout(r, 250));
  }
}

async function start({ wipeWebview = false } = {}) {
  if (wipeWebview) rmSync(join(home, "data", "com.tovani.shop"), { recursive: true, force: true });
  shell = await ShellSession.start({ binary, home });
}

/** The program's own process among those the driver started. */
function programPid(session) {
  const wanted = realpathSync(binary);
  const isProgram = (pid) => {
    try {
      return readlinkSync(`/proc/${pid}/exe`) === wanted;
    } catch {
      return false; // gone meanwhile, or not ours to read
    }
  };
  return session.programProcesses().find(isProgram) ?? null;
}

/** Whether a process (or, for a negative number, a process group) is still there; a zombie is gone. */
const alive = (pid) => {
  try {
    process.kill(pid, 0);
  } catch {
    return false;
  }
  if (pid < 0) return true;
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat.slice(stat.lastIndexOf(")") + 2, stat.lastIndexOf(")") + 3) !== "Z";
  } catch {
    return false;
  }
};

/** SIGKILL to the program's whole process group: no page handler, no save, no clean exit. */
async function kill() {
  const session = shell;
  shell = null;
  try {
    process.kill(-session.driver.pid, "SIGKILL");
  } catch {
    /* already gone */
  }
  await poll("the killed program to be gone", async () => !alive(-session.driver.pid), 5000);
}

/** The engine oil's quantity in the device's local store, read straight from IndexedDB. */
const deviceQuantity = () =>
  shell.run(
    `return await new Promise((resolve) => {
      const open = indexedDB.open("tovani-local-shop");
      open.onerror = () => resolve(null);
      open.onsuccess = () => {
        const db = open.result;
        if (!db.objectStoreNames.contains("inventory")) { db.close(); resolve(null); return; }
        const request = db.transaction("inventory").objectStore("inventory").get(args[0]);
        request.onsuccess = () => { db.close(); resolve(request.result ? request.result.data.quantity : null); };
        request.onerror = () => { db.close(); resolve(null); };
      };
    });`,
    ENGINE_OIL,
  );

async function probe(name, ...args) {
  if (!(await shell.run("return !!window.__shellOfflineProbe;"))) {
    await shell.run(`${probeBundle}\nreturn typeof window.__shellOfflineProbe;`);
  }
  return shell.run(`return await window.__shellOfflineProbe[args[0]](...args.slice(1));`, name, ...args);
}

/** Acknowledged bills: id -> when the cashier was told it is saved. */
const acknowledged = new Map();

async function makeBill() {
  const clientId = randomUUID();
  await probe("bill", { orgId: ORG, branchId: MAIN_BRANCH, clientId, inventoryItemId: ENGINE_OIL, qty: 1 });
  acknowledged.set(clientId, Date.now());
  return clientId;
}

const serverBills = async () => (await testSurface("GET", `/sync-state?organizationId=${ORG}`)).sales.map((sale) => sale.id);
const nudgeSync = () => shell.run("window.dispatchEvent(new Event('online')); return true;");

/** Waits until each of `ids` is on the server, and checks that none is there twice. */
async function assertOnServerOnce(ids, label) {
  await poll(`${label}: the bills on the server`, async () => {
    await nudgeSync();
    const onServer = await serverBills();
    assert.equal(new Set(onServer).size, onServer.length, `${label}: a bill twice on the server`);
    const missing = ids.filter((id) => !onServer.includes(id));
    return missing.length === 0 ? true : `missing ${missing.length} of ${ids.length}`;
  }, 60000);
}

/** The bills in the protected copy on disk, read through the shell's load command from the page. */
async function billsInProtectedCopy() {
  const answer = await shell.invoke("load_shop_db", { orgId: ORG });
  assert.ok(typeof answer.value === "string", `load_shop_db: ${JSON.stringify(answer)}`);
  const text = answer.value.trim().startsWith("{") ? answer.value : Buffer.from(answer.value, "base64").toString("utf8");
  return JSON.parse(text).kv.sales.map((row) => row.id);
}

test("every bill acknowledged a second before a kill survives a wiped webview; closing the window ends the program", async () => {
  await start();
  await signInAsOwner(shell);
  await poll("the catalogue on the device", async () => (await deviceQuantity()) === 120, 60000);

  // Offline: the server refuses every push, so the bills live only on the device.
  await testSurface("POST", "/faults", { method: "POST", path: PUSH, status: 503, code: "SERVICE_UNAVAILABLE", message: "Down for the test" });
  for (let i = 0; i < 6; i += 1) {
    await makeBill();
    await new Promise((r) => setTimeout(r, 1000));
  }
  await makeBill();
  // Killed a moment after the last bill, whose copy may still be on its way.
  await new Promise((r) => setTimeout(r, 200 + Math.floor(Math.random() * 300)));
  const killedAt = Date.now();
  await kill();
  await testSurface("DELETE", "/faults");

  await start({ wipeWebview: true });
  const mustSurvive = [...acknowledged].filter(([, at]) => killedAt - at > PROTECTED_WITHIN_MS).map(([id]) => id);
  assert.ok(mustSurvive.length >= 6, `the bills a second apart are all old enough (${mustSurvive.length})`);
  await assertOnServerOnce(mustSurvive, "after the kill");

  // Two more bills, offline again; then the window is closed as a user closes it.
  await testSurface("POST", "/faults", { method: "POST", path: PUSH, status: 503, code: "SERVICE_UNAVAILABLE", message: "Down for the test" });
  const last = [await makeBill(), await makeBill()];
  await poll("the last bills in the protected copy", async () => {
    const saved = await billsInProtectedCopy();
    return last.every((id) => saved.includes(id)) ? true : "not yet";
  }, 2 * PROTECTED_WITHIN_MS);
  const pid = programPid(shell);
  assert.ok(pid !== null, "the program's process is found");
  const closedAt = Date.now();
  await shell.quit();
  assert.ok(!alive(pid), "the program ended after its window closed");
  assert.ok(Date.now() - closedAt < 5000, "gone within a few seconds");
  shell = null;
  await testSurface("DELETE", "/faults");

  // The last save loads: with the webview wiped again, only the protected copy has them.
  await start({ wipeWebview: true });
  await poll("the page to reach the shell", async () => (await shell.run("return !!window.__VANTREL__;")) === true, 20000);
  const saved = await billsInProtectedCopy();
  for (const id of last) assert.ok(saved.includes(id), `bill ${id} in the copy loaded after the window closed`);
  // The last bill before the kill was acknowledged less than a second before
  // it, so its copy may have been cut off: only the bills the copy had to
  // hold are owed to the server.
  await assertOnServerOnce([...mustSurvive, ...last], "after closing the window");
});
