// A damaged shop copy gives back every bill that can be read. The real
// program bills five times while the server refuses pushes, so the bills
// live only on the device; it is closed and one part of the shell's copy is
// damaged (VANTREL_DAMAGE_CASE: a change set cut short, one byte flipped or
// replaced by text, the snapshot row cut short, shop.sqlite no database, or
// only a plain shop.db of two bytes left).
// Started with the webview's storage wiped, the device gets back every bill
// whose part can be read, shows the user's words for the rest (never
// SQLite's), and those bills reach the server. Started again with the storage
// as it was before the damage (so the store holds the copy's revision), the
// damage is named again and every bill of the store reaches the server once:
// a damaged copy never keeps the store's own bills from the sync.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { randomUUID } from "node:crypto";
import { cpSync, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before, test } from "node:test";

import { BY_ORG, COUNT_LOCAL_ROWS } from "./local-store.mjs";
import { bundleProbe, webDir } from "./page-probe.mjs";
import { OWNER, startStub, testSurface } from "./stub-process.mjs";
import { ShellSession, removeScratch } from "./webdriver.mjs";

const ORG = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";
const MAIN_BRANCH = "b1c2d3e4-0001-4000-8000-000000000001";
const ENGINE_OIL = "d0000000-0000-4000-8000-000000000002";
const PUSH = "/api/v1/sync/push";
/** The words the shell gives for a copy it could not read whole (its "modified or corrupted" text). */
const DAMAGE_WORDS = "Shop data on this PC was modified or corrupted.";
/** SQLite's own words, which the user never sees. */
const SQLITE_WORDS = /malformed|not a database|no such table|SQLITE/i;

let stub;
let probeBundle;
let home = mkdtempSync(join(tmpdir(), "vantrel-damaged-copy-"));
let shell;

const serverBills = async () => new Set((await testSurface("GET", `/sync-state?organizationId=${ORG}`)).sales.map((sale) => sale.id));
const refusePushes = () =>
  testSurface("POST", "/faults", { method: "POST", path: PUSH, status: 503, code: "SERVICE_UNAVAILABLE", message: "Down for the test" });
const clearFaults = () => testSurface("DELETE", "/faults");

before(async () => {
  [stub, probeBundle] = await Promise.all([
    startStub(),
    bundleProbe("e2e/shell-offline-probe.ts", "shellOfflineProbe", [
      // This copy of the offline modules never syncs on its own (see the probe).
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
    await new Promise((r) => setTimeout(r, 500));
  }
}

const webviewStorage = () => join(home, "data", "com.tovani.shop");
const shopSqlite = () => join(home, "data", "Tovani", ORG, "shop.sqlite");

async function start() {
  shell = await ShellSession.start({ binary: process.env.VANTREL_BINARY, home });
}

async function close() {
  await shell.close();
  shell = null;
}

async function probe(name, ...args) {
  if (!(await shell.run("return !!window.__shellOfflineProbe;"))) {
    await shell.run(`${probeBundle}\nreturn typeof window.__shellOfflineProbe;`);
  }
  return shell.run(`return await window.__shellOfflineProbe[args[0]](...args.slice(1));`, name, ...args);
}

async function makeBill() {
  const clientId = randomUUID();
  await probe("bill", { orgId: ORG, branchId: MAIN_BRANCH, clientId, inventoryItemId: ENGINE_OIL, qty: 1 });
  return clientId;
}

/** The copy's answer to a load, read from the page: the bills it holds. */
async function billsInProtectedCopy() {
  const answer = await shell.invoke("load_shop_db", { orgId: ORG });
  if (typeof answer.value !== "string") return [];
  const text = answer.value.trim().startsWith("{") ? answer.value : Buffer.from(answer.value, "base64").toString("utf8");
  return (JSON.parse(text).kv?.sales ?? []).map((row) => row.id);
}

const inCopy = (ids) => async () => {
  const held = await billsInProtectedCopy();
  return ids.every((id) => held.includes(id)) ? true : `${ids.filter((id) => held.includes(id)).length} of ${ids.length}`;
};

const damageTool = (...args) => execFileSync(process.env.VANTREL_DAMAGE_COPY, [shopSqlite(), ...args], { encoding: "utf8" });
const changeSets = () => Number(damageTool("count-changes").trim());

const READ_BILLS = `${BY_ORG}
  const [orgId] = args;
  return await new Promise((resolve) => {
    const open = indexedDB.open("tovani-local-shop");
    open.onerror = () => resolve(null);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains("sales")) { db.close(); resolve(null); return; }
      const [index, query] = byOrg(db.transaction("sales").objectStore("sales"), orgId);
      const request = index.getAll(query);
      request.onsuccess = () => { db.close(); resolve(request.result.map((row) => row.id)); };
      request.onerror = () => { db.close(); resolve(null); };
    };
  });`;

/** The words the page shows about its local data, if any. */
const shownWords = () => shell.run(`return document.querySelector('[data-testid="local-data-banner"]')?.textContent ?? null;`);

async function expectDamageNamed(label) {
  await poll(`${label}: the damage named in the user's words`, async () => {
    const words = await shownWords();
    if (words === null) return "no word shown";
    assert.doesNotMatch(words, SQLITE_WORDS, `${label}: SQLite's own words shown`);
    return words.includes(DAMAGE_WORDS) ? true : words;
  }, 60000);
}

/** A fresh device signed in, the stock pulled, and pushes refused from now on. */
async function freshSignedIn() {
  removeScratch(home);
  home = mkdtempSync(join(tmpdir(), "vantrel-damaged-copy-"));
  await testSurface("POST", "/reset");
  await clearFaults();
  await start();
  await shell.waitFor("return !!document.querySelector('input[name=email]');", 20000);
  await shell.type("input[name=email]", OWNER.email);
  await shell.type("input[name=password]", OWNER.password);
  await shell.click("button[type=submit]");
  await shell.waitForUrl((url) => url.startsWith("vantrel://app.localhost/") && !url.includes("/login/"), 20000);
  await poll("the catalogue on the device and in the shell's copy", async () =>
    (await shell.run(COUNT_LOCAL_ROWS, "inventory", ORG)) > 0 && existsSync(shopSqlite()) ? true : "not yet", 60000);
  await refusePushes();
}

/**
 * Bills `count` times, each bill in the shell's copy before the next; answers
 * the ids and, per bill, the change sets the journal held before it.
 */
async function billInTurn(count) {
  const bills = [];
  for (let i = 0; i < count; i += 1) {
    const journalBefore = changeSets();
    const id = await makeBill();
    await poll(`bill ${i + 1} in the shell's copy`, inCopy([id]), 15000);
    bills.push({ id, journalBefore });
  }
  return bills;
}

const cases = {
  // The third bill's change set (the first one appended after the second
  // bill's) is damaged; the bills before and after it come back.
  "cut-change": { damage: (bills) => damageTool("cut-change", String(bills[2].journalBefore + 1)), lost: [2] },
  "flip-change": { damage: (bills) => damageTool("flip-change", String(bills[2].journalBefore + 1)), lost: [2] },
  "text-change": { damage: (bills) => damageTool("text-change", String(bills[2].journalBefore + 1)), lost: [2] },
  // The snapshot row (made by a whole save of the first three bills) is cut;
  // shop.db stands in for it and the journal's two bills are laid over it.
  "cut-snapshot": { wholeSaveAfter: 3, damage: () => damageTool("cut-snapshot"), lost: [] },
  // Nothing in shop.sqlite can be read, and a copy kept by appends alone has
  // no shop.db: nothing comes back, but the words do, and the kept store's
  // bills still reach the server.
  "not-a-database": { damage: () => damageTool("not-a-database"), lost: [0, 1, 2, 3, 4] },
  // Only a plain (unprotected) shop.db of two bytes is left: it holds no shop
  // and is no damage, so there is nothing to name, but the program must load
  // it and go on (it used to abort).
  "tiny-plain-shop-db": {
    damage: () => {
      for (const suffix of ["", "-wal", "-shm"]) rmSync(shopSqlite() + suffix, { force: true });
      writeFileSync(join(dirname(shopSqlite()), "shop.db"), "{}");
    },
    lost: [0, 1, 2, 3, 4],
    named: false,
  },
};

/** The road of a bill taken after the database turned out unreadable (see its test). */
const NEW_BILL_ROAD = "not-a-database-new-bill";

const only = process.env.VANTREL_DAMAGE_CASE?.trim();
if (only && !(only in cases) && only !== NEW_BILL_ROAD) {
  throw new Error(`VANTREL_DAMAGE_CASE names no case: "${only}" (${[...Object.keys(cases), NEW_BILL_ROAD].join(", ")})`);
}

/** The unreadable databases the shell set aside in the organisation's folder, by name. */
const setAside = () =>
  readdirSync(dirname(shopSqlite())).filter((name) => name.startsWith("shop.sqlite.unreadable-") && !/-(wal|shm|journal)$/.test(name));

// A shop.sqlite that is no database would refuse every later bill: the shell
// sets it aside (kept as it was) and takes the bill in a new one, so a bill
// made after the damage survives the webview's storage being lost.
if (!only || only === NEW_BILL_ROAD) {
  test("a bill made after shop.sqlite turned out no database reaches the shell's copy and comes back with the storage wiped", async () => {
    await freshSignedIn();
    await billInTurn(2);
    await close();
    damageTool("not-a-database");
    const damagedBytes = readFileSync(shopSqlite());

    // The webview's storage kept: the page holds the earlier bills and bills again.
    await start();
    await expectDamageNamed("storage kept");
    const later = await makeBill();
    await poll("the new bill in the shell's copy", inCopy([later]), 30000);
    const kept = setAside();
    assert.equal(kept.length, 1, `one database set aside: ${kept}`);
    assert.ok(readFileSync(join(dirname(shopSqlite()), kept[0])).equals(damagedBytes), "the unreadable database kept as it was");
    await close();

    // The storage wiped: the new bill comes back from the shell's copy, and
    // the unreadable database is still named.
    rmSync(webviewStorage(), { recursive: true, force: true });
    await start();
    await poll("the new bill back on the device", async () => {
      const onDevice = (await shell.run(READ_BILLS, ORG)) ?? [];
      return onDevice.includes(later) ? true : `${onDevice.length} bills on the device`;
    }, 60000);
    await expectDamageNamed("storage wiped");
    assert.equal(setAside().length, 1, "nothing more set aside");
    await close();
  });
}

for (const [name, damageCase] of Object.entries(cases)) {
  if (only && name !== only) continue;
  test(`a copy with ${name} gives back every bill that can be read, names the rest, and never holds back the store's own bills`, async () => {
    await freshSignedIn();
    let bills;
    if (damageCase.wholeSaveAfter) {
      bills = await billInTurn(damageCase.wholeSaveAfter);
      // The copy becomes one snapshot row (and shop.db), as a fold or a whole save leaves it.
      const loaded = await shell.invoke("load_shop_db", { orgId: ORG });
      assert.equal(typeof loaded.value, "string", JSON.stringify(loaded));
      const saved = await shell.invoke("save_shop_db", { orgId: ORG, dataBase64: loaded.value });
      assert.ok(saved.value?.path, JSON.stringify(saved));
      bills = bills.concat(await billInTurn(5 - damageCase.wholeSaveAfter));
    } else {
      bills = await billInTurn(5);
    }
    const ids = bills.map((bill) => bill.id);
    await close();
    damageCase.damage(bills);
    const keptStore = mkdtempSync(join(tmpdir(), "vantrel-kept-store-"));
    try {
      cpSync(webviewStorage(), keptStore, { recursive: true });
      const intact = ids.filter((_id, index) => !damageCase.lost.includes(index));

      // The webview's storage wiped: only the shell's copy is left.
      rmSync(webviewStorage(), { recursive: true, force: true });
      await start();
      await poll("the intact bills back on the device", async () => {
        const onDevice = (await shell.run(READ_BILLS, ORG)) ?? [];
        return intact.every((id) => onDevice.includes(id)) ? true : `${intact.filter((id) => onDevice.includes(id)).length} of ${intact.length}`;
      }, 60000);
      if (damageCase.named !== false) await expectDamageNamed("storage wiped");
      await clearFaults();
      await shell.run("window.dispatchEvent(new Event('online')); return true;");
      await poll("the intact bills on the server", async () => {
        const onServer = await serverBills();
        return intact.every((id) => onServer.has(id)) ? true : `${intact.filter((id) => onServer.has(id)).length} of ${intact.length}`;
      }, 60000);
      await close();

      // The storage as it was before the damage: the store holds every bill
      // and the copy's revision; the damage is found all the same.
      rmSync(webviewStorage(), { recursive: true, force: true });
      cpSync(keptStore, webviewStorage(), { recursive: true });
      await start();
      if (damageCase.named !== false) await expectDamageNamed("storage kept");
      await shell.run("window.dispatchEvent(new Event('online')); return true;");
      await poll("every bill of the kept store on the server", async () => {
        const onServer = await serverBills();
        return ids.every((id) => onServer.has(id)) ? true : `${ids.filter((id) => onServer.has(id)).length} of ${ids.length}`;
      }, 60000);
      const state = await testSurface("GET", `/sync-state?organizationId=${ORG}`);
      const counted = state.sales.filter((sale) => ids.includes(sale.id)).length;
      assert.equal(counted, ids.length, "each bill on the server once");
      if (damageCase.named !== false) assert.ok(existsSync(shopSqlite()), "the damaged copy is kept, not replaced");
    } finally {
      rmSync(keptStore, { recursive: true, force: true });
    }
  });
}
