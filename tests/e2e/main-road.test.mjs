// The main road in the real program against the stub server: start, sign in,
// land inside the application, quit, start again and still be signed in with
// the shop's local store restored from the shell's protected snapshot.
//
// Then the day's moves between pages, each a new page of its own: dashboard,
// counter bill, save, bill history. The new bill is in the history on arrival
// and in the dashboard's today total; no page change reads one endpoint
// twice; a second visit to a page within a minute reads nothing that the
// pages before it carried. What one page carries to the next, planted
// malformed, breaks no page: the entries of the wrong shape are dropped, and
// a page that an answer of the right shape still breaks offers "Try again",
// which drops the carry and shows the page. Last, the program starts with the
// server out of reach: the pages show this computer's data and say so.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { FIXTURE_ORG_ID, OWNER, startStub, testSurface } from "./stub-process.mjs";
import { ShellSession, poll, removeScratch } from "./webdriver.mjs";
import { COUNT_LOCAL_ROWS, LOCAL_ROWS } from "./local-store.mjs";

let stub;
const home = mkdtempSync(join(tmpdir(), "vantrel-main-road-"));

before(async () => {
  // On the origin the program was built with (VANTREL_SERVER_ORIGIN).
  stub = await startStub();
});
after(() => {
  stub?.kill();
  removeScratch(home);
});

const signedInPage = (url) => url.startsWith("vantrel://app.localhost/") && !url.includes("/login/");

/** The write revision of the page's store for `orgId` (0 before any write), as `shell.run(WRITE_REVISION, orgId)`. */
const WRITE_REVISION = `
  const [orgId] = args;
  return await new Promise((resolve) => {
    const open = indexedDB.open("tovani-local-shop");
    open.onerror = () => resolve(0);
    open.onsuccess = () => {
      const db = open.result;
      const request = db.transaction("meta").objectStore("meta").get([orgId, "write-clock"]);
      request.onsuccess = () => { db.close(); resolve(request.result?.revision ?? 0); };
      request.onerror = () => { db.close(); resolve(0); };
    };
  });`;

test("sign in, land in the frame, restart signed in, and get the shop back from the shell", async () => {
  const first = await ShellSession.start({ binary: process.env.VANTREL_BINARY, home });
  let landed;
  let orgId;
  try {
    await first.waitFor("return !!document.querySelector('input[name=email]');", 20000);
    await first.type("input[name=email]", OWNER.email);
    await first.type("input[name=password]", OWNER.password);
    await first.click("button[type=submit]");
    landed = await first.waitForUrl(signedInPage, 20000);
    // Inside the application frame, whose sync chip settles on "Synced".
    await poll("the sync chip to settle", () =>
      first.run("return document.querySelector('[data-testid=sync-status-chip]')?.textContent?.includes('Synced');"), 40000);
    // The tokens are in the shell's protected file.
    const tokens = await first.invoke("load_native_tokens", {});
    assert.equal(typeof tokens.value, "string", JSON.stringify(tokens));
    // The first sync writes the shop's local store, which reaches the shell as a snapshot.
    const orgs = await poll("a shop snapshot in the shell", async () => {
      const listed = await first.invoke("list_shop_orgs", {});
      return Array.isArray(listed.value) && listed.value.length > 0 ? listed.value : undefined;
    }, 60000);
    orgId = orgs[0];
  } finally {
    await first.close();
  }

  // Started again with its storage kept: the shell tells a store that holds
  // its copy's revision that it lacks nothing, rather than sending the shop.
  const kept = await ShellSession.start({ binary: process.env.VANTREL_BINARY, home });
  try {
    await kept.waitForUrl(signedInPage, 20000);
    // Read while the page may still be saving a write: asked again until the store and the copy stand still.
    const answer = await poll("the shell's answer to a store that holds its copy", async () => {
      const revision = await kept.run(WRITE_REVISION, orgId);
      if (!(revision > 0)) return undefined;
      const loaded = await kept.invoke("load_shop_db", { orgId, holdsRevision: revision });
      const copy = JSON.parse(Buffer.from(String(loaded.value), "base64").toString("utf8"));
      return copy.revision <= revision && Object.keys(copy.kv).length === 0 ? copy : undefined;
    }, 30000);
    assert.deepEqual({ orgId: answer.orgId, meta: answer.meta, outbox: answer.outbox }, { orgId, meta: null, outbox: [] });
    assert.ok((await kept.run(COUNT_LOCAL_ROWS, "meta", orgId)) > 0);
  } finally {
    await kept.close();
  }

  // Lose the webview's own storage: the shop must come back from the shell's copy.
  rmSync(join(home, "data", "com.tovani.shop"), { recursive: true, force: true });

  const second = await ShellSession.start({ binary: process.env.VANTREL_BINARY, home });
  try {
    const again = await second.waitForUrl(signedInPage, 20000);
    assert.equal(new URL(again).pathname, new URL(landed).pathname);
    await poll("the local store restored from the shell", async () =>
      (await second.run(COUNT_LOCAL_ROWS, "meta", orgId)) > 0, 30000);
  } finally {
    await second.close();
  }
});

// ---------------------------------------------------------------------------
// Page changes

/** The stub's log of API calls (the test surface's own left out). */
async function apiCalls() {
  const { requests } = await testSurface("GET", "/requests");
  return requests.filter((entry) => !entry.path.startsWith("/__test"));
}

const chipSays = (shell, text) =>
  shell.run("return document.querySelector('[data-testid=sync-status-chip]')?.textContent?.includes(args[0]) || undefined;", text);

/** Background reads a change may still make after its content shows are counted with it. */
const SETTLE_MS = 1500;

/**
 * Moves to `path` as a sidebar link does (a new page), waits for `ready` (a
 * script answering a truthy value) and a settling pause; answers that value
 * and the API calls the change made. No endpoint may be read twice in one change.
 */
async function change(shell, path, ready, what) {
  const before = (await apiCalls()).length;
  await shell.navigate(path);
  const value = await poll(what, () => shell.run(ready), 30000).catch(async (error) => {
    const page = await shell.run("return location.href + ' | ' + (document.querySelector('main')?.innerText ?? '(no main)').slice(0, 600);");
    throw new Error(`${error.message}; the page: ${page}`);
  });
  await new Promise((r) => setTimeout(r, SETTLE_MS));
  const calls = (await apiCalls()).slice(before).map((entry) => `${entry.method} ${entry.path}`);
  const reads = calls.filter((call) => call.startsWith("GET "));
  const twice = reads.filter((call, index) => reads.indexOf(call) !== index);
  assert.deepEqual(twice, [], `${what}: endpoints read twice in one change (${calls.join(", ")})`);
  return { value, calls };
}

// The dashboard's today sales (the first tile), in paise, once counted.
const TODAY_SALES = `
  const value = document.querySelector('[data-testid=sales-tiles] a p:nth-of-type(2)')?.textContent ?? '';
  if (!/[0-9]/.test(value)) return undefined;
  return { paise: Math.round(Number(value.replace(/[^0-9.-]/g, '')) * 100), text: value };`;

const HISTORY_ROWS = `
  const rows = [...document.querySelectorAll('[data-testid=invoice-row]')].map((row) => row.getAttribute('data-bill'));
  return rows.length > 0 ? rows : undefined;`;

/** Where a page keeps the write marks that decide which carried answers are current. */
const CARRY_STATE = "vantrel.page-carry.v1.state";

const BILL_EDITOR = "return !!document.querySelector('[data-testid=billing-save]') || undefined;";

/** The frame's polls and the pages' reads that a second visit within a minute must take from what was carried. */
const CARRIED_READS = [
  "GET /api/v1/shop/dashboard",
  "GET /api/v1/books/status",
  "GET /api/v1/app/version",
  "GET /api/v1/notifications",
  "GET /api/v1/notifications/unread-count",
];

test("a saved bill is in the history and the dashboard on arrival; a second visit reads nothing carried", async () => {
  const shell = await ShellSession.start({ binary: process.env.VANTREL_BINARY, home, env: { VANTREL_HARDWARE_ACCELERATION: "never" } });
  try {
    await shell.waitForUrl(signedInPage, 20000);
    await poll("the sync chip to settle", () => chipSays(shell, "Synced"), 60000);
    const { value: before } = await change(shell, "dashboard/index.html", TODAY_SALES, "the dashboard's today sales");

    await change(shell, "shop/b/_/invoices/new/index.html?mode=full", BILL_EDITOR, "the counter bill");
    await shell.type('input[aria-label="Item name"]', "Carry Gasket");
    await shell.type('input[aria-label="Price"]', "180");
    await shell.run("[...document.querySelectorAll('button')].find((button) => button.textContent === 'Add item').click(); return true;");
    await poll("the line on the bill", () =>
      shell.run("return [...document.querySelectorAll('[data-testid=cart-line-name]')].some((node) => node.textContent === 'Carry Gasket') || undefined;"), 10000);
    // One press, as the cashier makes it: a press while the offers are checked saves once they answer.
    await shell.click("[data-testid=billing-save]");
    const sale = await poll("the saved bill", async () => {
      const rows = await shell.run(LOCAL_ROWS, "sales", FIXTURE_ORG_ID);
      return rows.find((row) => (row.items ?? []).some((line) => line.name === "Carry Gasket"));
    }, 30000);

    // The bill goes to the server from the page it was saved on (a page
    // change first would have the next page push it, and then ask again
    // what the push changed, as it should, but twice in one change).
    await poll("the bill on the server", async () => {
      const { sales } = await testSurface("GET", `/sync-state?organizationId=${FIXTURE_ORG_ID}`);
      return sales.some((row) => row.id === sale.id) || undefined;
    }, 30000);
    await poll("the sync run to finish", () => chipSays(shell, "Synced"), 60000);

    // The history on arrival: its first rows already hold the bill.
    const { value: rows } = await change(shell, "shop/b/_/invoices/index.html", HISTORY_ROWS, "the bill history");
    assert.ok(rows.includes(sale.billNumber), `the new bill ${sale.billNumber} in the history's first rows: ${rows.join(", ")}`);
    const { value: after } = await change(shell, "dashboard/index.html", TODAY_SALES, "the dashboard after the bill");
    assert.equal(after.paise, before.paise + 18000, `today's sales ${before.text} -> ${after.text}`);

    // Second visits within the minute: what the pages carried is not read
    // again, unless a write or pull marked it changed meanwhile (the
    // scheduler's next run may pull the server's copy of the bill back, later
    // on a loaded machine): then the visits are made once more, with the
    // answers read since.
    const carryMarks = () => shell.run(`return JSON.stringify(JSON.parse(sessionStorage.getItem("${CARRY_STATE}") ?? "{}").marks ?? {});`);
    let marked = await carryMarks();
    for (let visit = 1; ; visit += 1) {
      await change(shell, "shop/b/_/invoices/index.html", HISTORY_ROWS, "the bill history again");
      const { calls } = await change(shell, "dashboard/index.html", TODAY_SALES, "the dashboard again");
      const markedSince = await carryMarks();
      if (markedSince === marked || visit === 3) {
        assert.deepEqual(calls.filter((call) => CARRIED_READS.includes(call)), [], `the second visit read ${calls.join(", ")} (marks ${marked} -> ${markedSince})`);
        break;
      }
      marked = markedSince;
    }

    // A malformed carry, planted as the page goes (after its own save): the
    // next page drops what is of the wrong shape and shows.
    const CARRY = "vantrel.page-carry.v1.queries";
    // Answered as the page goes: no write or pull marked since can drop them for their age.
    const plantOnLeave = (planted) =>
      shell.run(
        `window.addEventListener('pagehide', () => {
           const planted = JSON.parse(args[1]);
           for (const entry of planted.queries) if (entry && typeof entry.dataUpdatedAt === 'number') entry.dataUpdatedAt = Date.now();
           sessionStorage.setItem(args[0], JSON.stringify(planted));
         });
         return true;`,
        CARRY,
        JSON.stringify(planted),
      );
    const carried = JSON.parse(await shell.run("return sessionStorage.getItem(args[0]);", CARRY));
    const entryOf = (word) => carried.queries.find((entry) => JSON.stringify(entry.queryKey).includes(word));
    const [history, dashboard] = [entryOf('"invoices"'), entryOf('"dashboard"')];
    assert.ok(history && dashboard, `the history and the dashboard were carried: ${carried.queries.map((entry) => JSON.stringify(entry.queryKey)).join(", ")}`);
    await plantOnLeave({
      ...carried,
      queries: [null, {}, { ...history, queryKey: { org: FIXTURE_ORG_ID } }, { ...dashboard, data: "Something" }, ...carried.queries.filter((entry) => entry !== dashboard)],
    });
    const { value: planted } = await change(shell, "dashboard/index.html", TODAY_SALES, "the dashboard after a malformed carry");
    assert.equal(planted.paise, after.paise);

    // An answer of the right JSON kind but not the history's shape (a page
    // without its items): checked against the list's own shape, it is read
    // afresh, and the history shows its bills with no error view.
    await plantOnLeave({ ...carried, queries: [{ ...history, data: { pages: [{}], pageParams: [null] } }] });
    await shell.navigate("shop/b/_/invoices/index.html");
    const shown = await poll("the bill history after a carry of the wrong shape", () => shell.run(HISTORY_ROWS), 30000);
    assert.ok(shown.includes(sale.billNumber), `the history: ${shown.join(", ")}`);
    assert.equal(
      await shell.run("return [...document.querySelectorAll('main button')].some((button) => button.textContent === 'Try again');"),
      false,
      "no error view",
    );

    // Drawn without compositing, a page taller than the window has a classic
    // scrollbar (it takes its width) rather than the overlay kind, whose fade
    // repaints the page after every load.
    const scrollbarWidth = await shell.run(`
      document.body.append(Object.assign(document.createElement("div"), { style: "height: 5000px" }));
      return window.innerWidth - document.documentElement.clientWidth;`);
    assert.ok(scrollbarWidth > 0, `the scrollbar takes ${scrollbarWidth} px of the page's width`);
  } finally {
    await shell.close();
  }
});

test("with the server out of reach from the start, pages show this computer's data and say so", async () => {
  stub.kill();
  await new Promise((resolve) => stub.once("exit", resolve));
  const shell = await ShellSession.start({ binary: process.env.VANTREL_BINARY, home });
  try {
    await shell.waitForUrl(signedInPage, 20000);
    // Said in the frame's one strip, after the words that the server is away.
    const deviceNote = "Pages show this computer's data";
    await shell.navigate("dashboard/index.html");
    const OFFLINE_PAGE = `
      const text = document.querySelector('main')?.innerText ?? '';
      const chip = document.querySelector('[data-testid=sync-status-chip]')?.textContent ?? '';
      const sales = document.querySelector('[data-testid=sales-tiles] a p:nth-of-type(2)')?.textContent ?? '';
      return { text, chip, sales, ok: text.includes(args[0]) && chip.includes('Offline') && /[0-9]/.test(sales) };`;
    let seen;
    const dashboard = await poll("the dashboard from this computer, said so", async () => {
      seen = await shell.run(OFFLINE_PAGE, deviceNote);
      return seen.ok ? seen.text : undefined;
    }, 45000).catch((error) => {
      throw new Error(`${error.message}: ${JSON.stringify({ ...seen, text: seen?.text.slice(0, 400) })}`);
    });
    assert.ok(dashboard.includes(deviceNote));
    // The history lists the bill made on this computer, under the same note.
    await shell.navigate("shop/b/_/invoices/index.html");
    const history = await poll("the history from this computer", () =>
      shell.run(
        `const rows = [...document.querySelectorAll('[data-testid=invoice-row]')].map((row) => row.getAttribute('data-bill'));
         return rows.length > 0 && (document.querySelector('main')?.innerText ?? '').includes(args[0]) ? rows : undefined;`,
        deviceNote,
      ), 30000);
    const local = await shell.run(LOCAL_ROWS, "sales", FIXTURE_ORG_ID);
    const made = local.find((row) => (row.items ?? []).some((line) => line.name === "Carry Gasket"));
    assert.ok(made && history.includes(made.billNumber), `the bill made here in the history: ${history.join(", ")}`);
    assert.ok(await chipSays(shell, "Offline"), "the chip says the server is away");
  } finally {
    await shell.close();
  }
});
