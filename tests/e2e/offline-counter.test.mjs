// The counter in the real program when the server cannot be reached. The
// program talks to the stub server through a loopback relay on the build's
// origin; closing the relay refuses every connection, as a server that is
// down does, while the stub keeps its records and sessions for the return.
//
// Cold start: the shop is prepared online, the program quits, and it starts
// again with the server out of reach. The chip says "Offline" and one strip
// over the bill says what that means; two known
// barcodes are scanned, a name is searched and its product picked, an item
// is picked from the inventory into the full view's row, and the bill is
// saved and printed (the raw queue's bytes checked). Once the server is back
// the bill reaches it exactly once, its lines carrying their inventory ids,
// and the server's stock moves; the Storage page then says when they synced,
// on the shop's clock.
//
// Mid-day: the server goes away while the program runs, and the open page
// says Offline within seconds without being touched; past the catalogue's
// 30 s freshness the bill is opened again and a scan still finds its item; a
// bill saved then reaches the server on its own once the server is back.
//
// Held bills: a bill held online is still on the held-bills card after a cold
// start without the server; it resumes from its lines, Hold says holding needs
// the server, a reopened bill no longer offers it, and once the server is back
// it hears of the resume exactly once.
//
// Exchange: from a cold start without the server, a scanned barcode of a bill
// the device lacks is told so, then engine oil comes back from INV-0041
// (found by its printed barcode) in the bill editor and a set of brake pads goes out; the bill
// preview (what the receipt is drawn from) names what came back and what went
// out and the ₹719 paid (the oil back at the ₹531 it was billed at, tax
// included), the receipt prints, and each piece moves stock once
// on this device and, once the server is back, on the server.
//
// Network down: the program starts again with its network truly down. The
// test runs in a network namespace of its own (own-network.sh) whose only way
// out is a default route over the loopback; that route is taken away, so the
// program's network monitor reports no network and the pages count
// themselves offline, while the driver still reaches the program over the
// loopback itself. A known barcode is scanned, a product picked by name and
// the bill saved: the device's stock moves and the chip never says "Synced"
// while the bill waits. With the route back the bill reaches the server once.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { listener, schedulerMissing, startCupsd } from "./private-printers.mjs";
import { relay } from "./relay.mjs";
import { signInAsOwner, startStub, testSurfaceAt } from "./stub-process.mjs";
import { ShellSession, poll, removeScratch } from "./webdriver.mjs";
import { LOCAL_ROWS } from "./local-store.mjs";

const ORG_ID = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";
const MAIN_BRANCH = "b1c2d3e4-0001-4000-8000-000000000001";
const BRAKE_PADS = { id: "d0000000-0000-4000-8000-000000000001", name: "Brake Pad Set", barcode: "8901234500011", stock: 40 };
const ENGINE_OIL = { id: "d0000000-0000-4000-8000-000000000002", name: "Engine Oil 1L", barcode: "8901234500028", stock: 120 };
/** How long the bill editor keeps its catalogue fresh before asking again. */
const CATALOGUE_FRESH_MS = 30000;

// ---------------------------------------------------------------------------
// The network of this test's own namespace

/** True inside a namespace of our own: the loopback is its only interface, so its routes are ours to change. */
function inOwnNetwork() {
  try {
    const links = execFileSync("ip", ["-o", "link", "show"], { encoding: "utf8" }).trim().split("\n");
    return links.length === 1 && /^\d+: lo:/.test(links[0] ?? "");
  } catch {
    return false;
  }
}

/** Takes the namespace's one way out away (down) or gives it back (up), as a cable pulled and plugged in. */
function network(state) {
  const args = state === "down" ? ["route", "del", "default"] : ["route", "replace", "default", "dev", "lo"];
  execFileSync("ip", args, { stdio: "inherit" });
}

// ---------------------------------------------------------------------------
// The stub, asked directly on its own port

let stub;

function surface(method, path, body) {
  return testSurfaceAt(stub.origin, method, path, body);
}

async function serverStock() {
  const { items } = await surface("GET", `/sync-state?organizationId=${ORG_ID}`);
  return Object.fromEntries(items.map((item) => [item.id, item.quantity]));
}

async function pushedSales() {
  const { requests } = await surface("GET", "/requests");
  return requests
    .filter((entry) => entry.method === "POST" && entry.path === "/api/v1/sync/push")
    .flatMap((entry) => entry.body?.items ?? [])
    .filter((item) => item.kind === "sale.create");
}

// ---------------------------------------------------------------------------
// The page


const home = mkdtempSync(join(tmpdir(), "vantrel-offline-counter-"));
const printer = listener();
const skip = schedulerMissing;
let server;
let cups;
let shell;

async function startProgram() {
  delete process.env.LPDEST;
  delete process.env.PRINTER;
  shell = await ShellSession.start({
    binary: process.env.VANTREL_BINARY,
    home,
    // The computer's clock in another zone than the shop's (India), so a
    // time shown on the computer's clock instead of the shop's is caught.
    env: { CUPS_SERVER: cups.env.CUPS_SERVER, CUPS_SERVERROOT: cups.env.CUPS_SERVERROOT, TZ: "UTC" },
  });
}

const chipText = () => shell.run("return document.querySelector('[data-testid=sync-status-chip]')?.textContent ?? '';");

/** Starts the program and waits for a signed-in page (not the sign-in page). */
async function startSignedIn() {
  await startProgram();
  await shell.waitForUrl((url) => url.startsWith("vantrel://app.localhost/") && !url.includes("/login/"), 30000);
}

async function untilChipSaysOffline() {
  await poll("the chip to say offline", async () => ((await chipText()).includes("Offline") ? true : undefined), 30000);
}

/** Closes the program and the server, starts the program again and opens the bill editor offline. */
async function restartWithoutServer() {
  await shell.close();
  shell = null;
  await server.close();
  await startSignedIn();
  await openBill();
  await untilChipSaysOffline();
}

async function openBill(mode = "full") {
  await shell.navigate(`shop/b/_/invoices/new/index.html?mode=${mode}`);
  // On a time-out, the page's address and opening text say where it stopped.
  await poll("the bill editor", async () =>
    (await shell.run("return !!document.querySelector('[data-testid=billing-save-print]');")) ||
    { error: await shell.run("return location.href + ' | ' + (document.body?.innerText ?? '').replace(/\\s+/g, ' ').slice(0, 300);") },
  30000);
}

const cartLines = () =>
  shell.run(`return [...document.querySelectorAll('[data-testid=cart-line]')].map((line) => ({
    name: line.querySelector('[data-testid=cart-line-name]')?.textContent ?? '',
    qty: Number(line.querySelector('[data-testid=cart-line-qty]')?.textContent ?? 0),
  }));`);

const qtyOf = (lines, name) => lines.filter((line) => line.name.startsWith(name)).reduce((sum, line) => sum + line.qty, 0);

/** What the bill editor shows, for a failure's message. */
const editorState = () =>
  shell.run(`return {
    alert: document.querySelector('[data-testid=billing-alert]')?.textContent ?? null,
    inventoryError: document.querySelector('[data-testid=billing-inventory-error]')?.textContent ?? null,
    lines: [...document.querySelectorAll('[data-testid=cart-line-name]')].map((node) => node.textContent),
    chip: document.querySelector('[data-testid=sync-status-chip]')?.textContent ?? null,
    url: location.href,
  };`);

async function waitForQty(name, qty) {
  await poll(`${qty} × ${name} on the bill`, async () => {
    if (qtyOf(await cartLines(), name) === qty) return true;
    const items = await shell.run(LOCAL_ROWS, "inventory", ORG_ID);
    const storage = await shell.run("return Object.fromEntries(Object.keys(localStorage).filter((key) => /branch/i.test(key)).map((key) => [key, localStorage.getItem(key).slice(0, 200)]));");
    return { error: JSON.stringify({ ...(await editorState()), items: items.map((item) => [item.id.slice(-2), item.branchId]), storage }) };
  }, 15000);
}

/** Types the code into the scan field as a scanner does, Enter at its end. */
async function scan(code) {
  await shell.type('input[aria-label="Scan barcode"]', `${code}\uE007`);
}

async function clickOption(container, name) {
  await poll(`the option ${name}`, async () =>
    (await shell.run(
      `const option = [...document.querySelectorAll(args[0] + ' [role=option]')].find((node) => node.textContent.startsWith(args[1]));
       if (!option) return undefined;
       option.click();
       return true;`,
      container,
      name,
    )) ||
    // On a time-out: what the list and the scan field held, and the editor's state.
    { error: JSON.stringify({
      list: await shell.run("return document.querySelector(args[0])?.textContent?.slice(0, 300) ?? null;", container),
      scanField: await shell.run("return document.querySelector('input[aria-label=\"Scan barcode\"]')?.value ?? null;"),
      ...(await editorState()),
    }) },
  15000);
}

async function clickButton(text, within = "body") {
  await shell.run(
    "const button = [...document.querySelector(args[0]).querySelectorAll('button')].find((node) => node.textContent === args[1]); button.click(); return true;",
    within,
    text,
  );
}

/**
 * Presses a checkout button. Until the offer preview of the cart has
 * answered, checkout only says "Checking offers…", so the press is repeated
 * until it did more.
 */
async function pressCheckout(testId) {
  const until = Date.now() + 30000;
  for (;;) {
    await shell.run("document.querySelector(`[data-testid=${args[0]}]`).click(); return true;", testId);
    await new Promise((resolve) => setTimeout(resolve, 300));
    if ((await alertText()) !== "Checking offers…") return;
    assert.ok(Date.now() < until, "the offer preview never answered");
    await new Promise((resolve) => setTimeout(resolve, 700));
  }
}

const alertText = () => shell.run("return document.querySelector('[data-testid=billing-alert]')?.textContent ?? null;");

function assertReceipt(job, what) {
  assert.deepEqual([...job.subarray(0, 8)], [0x1d, 0x57, 0x30, 0x02, 0x1d, 0x4c, 0x00, 0x00], `${what}: print-area header`);
  assert.ok(job.indexOf(Buffer.from([0x1d, 0x76, 0x30])) > 0, `${what}: a raster band`);
  assert.ok(job.indexOf(Buffer.from([0x1d, 0x56, 0x01])) > 0, `${what}: a cut`);
}

before(async () => {
  if (skip) return;
  cups = await startCupsd();
  cups.addRawQueue("Counter", await printer.start());
  cups.setDefault("Counter");
  stub = await startStub("0");
  server = relay(Number(new URL(stub.origin).port));
  await server.open();
  await surface("POST", "/organization", {
    businessType: "SHOPKEEPER",
    enabledModules: { shop_sales: true, shop_inventory: true, staff: true },
    settings: { shop: { brandName: "Test Traders", invoice: { paperSize: "80mm" } } },
  });
});

after(async () => {
  if (inOwnNetwork()) network("up");
  await shell?.close();
  await server?.close();
  stub?.kill();
  cups?.stop();
  printer.server.close();
  removeScratch(home);
});

test("a cold start without the server bills by scan, name and picker, prints, and syncs once", { skip }, async () => {
  // Prepared online: signed in and one bill made, after which the device
  // holds the whole catalogue.
  await startProgram();
  await signInAsOwner(shell);
  await poll("the first sync", async () => ((await chipText()).includes("Synced") ? true : undefined), 60000);
  await openBill();
  await scan(BRAKE_PADS.barcode);
  await waitForQty(BRAKE_PADS.name, 1);
  await pressCheckout("billing-save");
  await poll("the catalogue on the device", async () => {
    const items = await shell.run(LOCAL_ROWS, "inventory", ORG_ID);
    return items.some((item) => item.id === ENGINE_OIL.id) ? true : undefined;
  }, 60000);
  await poll("the online bill on the server", async () => ((await serverStock())[BRAKE_PADS.id] === BRAKE_PADS.stock - 1 ? true : undefined), 60000);
  await restartWithoutServer();
  // What the frame has to say without the server is one strip over the bill, not a stack.
  const strips = await shell.run(
    "return [...document.querySelectorAll('main [role=status]')].filter((node) => /server|Wi.Fi|branch settings|this computer/i.test(node.textContent ?? '') && !node.parentElement?.closest('[data-testid=frame-banner]')).map((node) => node.getAttribute('data-testid'));",
  );
  assert.deepEqual(strips, ["frame-banner"]);

  // Two known barcodes.
  await scan(BRAKE_PADS.barcode);
  await waitForQty(BRAKE_PADS.name, 1);
  await scan(ENGINE_OIL.barcode);
  await waitForQty(ENGINE_OIL.name, 1);
  assert.equal(await alertText(), null);

  // A name, then its product.
  await scan("Brake");
  await clickOption("[data-testid=billing-name-search]", BRAKE_PADS.name);
  await waitForQty(BRAKE_PADS.name, 2);

  // Picked from the inventory into the full view's row.
  await clickButton("Pick from inventory", "[data-testid=billing-manual-picker]");
  await shell.type("[data-testid=billing-manual-picker] input[aria-label=\"Search products by name\"]", "engine");
  await clickOption("[data-testid=billing-manual-picker]", ENGINE_OIL.name);
  await poll("the picked item's name in the row", () =>
    shell.run("return document.querySelector('input[aria-label=\"Item name\"]')?.value === args[0] || undefined;", ENGINE_OIL.name), 10000);
  await clickButton("Add item");
  await waitForQty(ENGINE_OIL.name, 2);
  assert.equal(await alertText(), null);

  await pressCheckout("billing-save-print");
  const [receipt, ...extra] = await printer.waitForJobs(1);
  assert.equal(extra.length, 0, "one print job");
  assertReceipt(receipt, "offline bill");

  const sale = await poll("the local sale", async () => {
    const rows = await shell.run(LOCAL_ROWS, "sales", ORG_ID);
    // The pull also hands the shop's stored bills, and the online bill before
    // had the brake pads alone: this one still waits for the server.
    return rows.find((row) => row._pendingSync === true && (row.items ?? []).some((line) => line.inventoryItemId === ENGINE_OIL.id)) ?? undefined;
  }, 20000);
  const soldIds = sale.items.map((line) => line.inventoryItemId).sort();
  assert.deepEqual([...new Set(soldIds)], [BRAKE_PADS.id, ENGINE_OIL.id].sort());

  // The server again: the bill reaches it once, with its inventory ids, and the stock moves.
  await server.open();
  await poll("the bill on the server", async () => {
    await shell.run("document.querySelector('[data-testid=sync-status-chip]')?.click(); return true;").catch(() => undefined);
    const { sales } = await surface("GET", `/sync-state?organizationId=${ORG_ID}`);
    return sales.some((row) => row.id === sale.id) ? true : undefined;
  }, 90000);
  await poll("the chip to leave offline", async () => (!(await chipText()).includes("Offline") ? true : undefined), 30000);
  await new Promise((resolve) => setTimeout(resolve, 2000));
  const pushes = (await pushedSales()).filter((item) => item.payload?.clientId === sale.id || item.id === sale.id);
  assert.equal((await surface("GET", `/sync-state?organizationId=${ORG_ID}`)).sales.filter((row) => row.id === sale.id).length, 1, "one bill on the server");
  assert.equal(pushes.length, 1, "pushed exactly once");
  const pushedIds = pushes[0].payload.items.map((line) => line.inventoryItemId).sort();
  assert.deepEqual(pushedIds, soldIds);
  const stock = await serverStock();
  // The online bill took one set of brake pads before.
  assert.deepEqual([stock[BRAKE_PADS.id], stock[ENGINE_OIL.id]], [BRAKE_PADS.stock - 3, ENGINE_OIL.stock - 2]);

  // The Storage page (a page life of its own) says when the bills synced, on the shop's clock.
  await shell.navigate("settings/storage/index.html");
  const shown = await poll("the last sync on the Storage page", async () => {
    const text = await shell.run("return [...document.querySelectorAll('p')].find((line) => line.textContent.startsWith('Last sync:'))?.textContent ?? null;");
    return text && text !== "Last sync: Never" ? text : { error: String(text) };
  }, 30000);
  const clock = /^Last sync: (\d{1,2}) ([A-Z][a-z]{2}) (\d{4}), (\d{2}):(\d{2}) (AM|PM)$/.exec(shown);
  assert.ok(clock, shown);
  const [, day, month, year, hour, minute, half] = clock;
  const hours24 = (Number(hour) % 12) + (half === "PM" ? 12 : 0);
  const monthIndex = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"].indexOf(month);
  // India is 5 h 30 min ahead of UTC: the wall clock shown, read back as an instant.
  const instant = Date.UTC(Number(year), monthIndex, Number(day), hours24, Number(minute)) - 330 * 60 * 1000;
  assert.ok(Math.abs(Date.now() - instant) < 10 * 60 * 1000, `${shown} is not within ten minutes of now on the shop's clock`);
});

test("mid-day, past the catalogue's freshness without the server, a reopened bill still scans", { skip }, async () => {
  assert.ok(shell, "the program of the first road is running");
  await openBill("counter");
  await poll("the catalogue", () => shell.run("return document.querySelectorAll('[data-testid=billing-catalog-item]').length > 0 || undefined;"), 30000);
  const cutAt = Date.now();
  await server.close();
  // Nobody touches the open page: the frame's own question to the server,
  // asked every few seconds, fails and turns the chip (within 5 s; the bound
  // leaves room for a loaded machine); the catalogue then goes stale on its
  // own clock.
  await poll("the chip to say offline while the page stands open", async () => ((await chipText()).includes("Offline") ? true : undefined), 10000);
  await new Promise((resolve) => setTimeout(resolve, Math.max(0, cutAt + CATALOGUE_FRESH_MS + 1000 - Date.now())));

  await openBill("counter");
  const before = qtyOf(await cartLines(), ENGINE_OIL.name);
  await scan(ENGINE_OIL.barcode);
  await waitForQty(ENGINE_OIL.name, before + 1);
  assert.equal(await alertText(), null);

  // A bill saved while the server is away reaches it on its own, with no one
  // pressing Sync, soon after the server answers again; the chip then stops
  // saying the server is away or that sync failed.
  const salesBefore = new Set((await shell.run(LOCAL_ROWS, "sales", ORG_ID)).map((row) => row.id));
  await openBill();
  await scan(ENGINE_OIL.barcode);
  await poll("the item on the full bill", async () => (qtyOf(await cartLines(), ENGINE_OIL.name) > 0 ? true : undefined), 15000);
  await pressCheckout("billing-save");
  const sale = await poll("the mid-day bill on this device", async () =>
    (await shell.run(LOCAL_ROWS, "sales", ORG_ID)).find((row) => !salesBefore.has(row.id)), 20000);
  await server.open();
  const backAt = Date.now();
  // Within 2 s of the server's return; the bound leaves room for a loaded machine.
  await poll("the mid-day bill on the server", async () => {
    const { sales } = await surface("GET", `/sync-state?organizationId=${ORG_ID}`);
    return sales.some((row) => row.id === sale.id) ? true : undefined;
  }, 5000);
  console.log(`the mid-day bill reached the server ${((Date.now() - backAt) / 1000).toFixed(1)} s after it answered again`);
  await poll("the chip to leave offline and failure", async () => {
    const chip = await chipText();
    return !chip.includes("Offline") && !chip.includes("Sync failed") ? true : undefined;
  }, 15000);
});

/** Sets an input's value as typing does, for fields that start with text of their own. */
async function setField(css, value) {
  await poll(`the field ${css}`, () =>
    shell.run(
      `const input = document.querySelector(args[0]);
       if (!input) return undefined;
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, args[1]);
       input.dispatchEvent(new Event('input', { bubbles: true }));
       return true;`,
      css,
      value,
    ), 15000);
}

async function deviceStock() {
  const items = await shell.run(LOCAL_ROWS, "inventory", ORG_ID);
  return [BRAKE_PADS.id, ENGINE_OIL.id].map((id) => items.find((item) => item.id === id)?.quantity);
}

test("held bills while the server is away: the holds last read are served, one resumes, Hold says it needs the server, the server hears once", { skip }, async () => {
  assert.ok(shell, "the program of the first road is running");
  await openBill();
  await scan(BRAKE_PADS.barcode);
  await poll("a line on the bill", async () => ((await cartLines()).length > 0 ? true : undefined), 15000);
  await setField('input[aria-label="Customer name"]', "Midday Hold");
  const heldLines = (await cartLines()).map((line) => line.name).sort();
  await clickButton("Hold");
  const notice = await poll("the hold", async () => {
    const text = await shell.run("return document.querySelector('[data-testid=billing-notice]')?.textContent ?? '';");
    return /^Hold #\d+/.test(text) ? text : { error: JSON.stringify({ text, alert: await alertText() }) };
  }, 20000);
  const holdNumber = Number(/^Hold #(\d+)/.exec(notice)?.[1]);
  const card = `[data-testid=held-bill][data-hold-number="${holdNumber}"]`;

  await restartWithoutServer();
  await poll("the hold on the card", () => shell.run("return !!document.querySelector(args[0]) || undefined;", card), 30000);

  await shell.run("document.querySelector(args[0]).click(); return true;", `${card} button[aria-label="Resume Hold #${holdNumber}"]`);
  await poll("the held lines back on the bill", async () => {
    const lines = (await cartLines()).map((line) => line.name).sort();
    return JSON.stringify(lines) === JSON.stringify(heldLines) ? true : { error: JSON.stringify(lines) };
  }, 20000);
  assert.equal(await shell.run("return document.querySelector('input[aria-label=\"Customer name\"]')?.value;"), "Midday Hold");
  await clickButton("Hold");
  await poll("why the bill cannot be held", async () =>
    (await alertText()) === "Holding a bill needs the server, which cannot be reached right now. Save the bill instead, or hold it once the server is back." ||
    { error: await alertText() }, 20000);
  await openBill();
  await new Promise((resolve) => setTimeout(resolve, 2000));
  assert.equal(await shell.run("return !!document.querySelector(args[0]);", card), false, "a resumed hold is not offered again");

  const { requests } = await surface("GET", "/requests");
  const since = Math.max(0, ...requests.map((entry) => entry.seq));
  await server.open();
  const resumes = async () =>
    (await surface("GET", "/requests")).requests.filter((entry) => entry.seq > since && entry.method === "PATCH" && entry.body?.action === "resume").length;
  await poll("the server to hear of the resume", async () => {
    await openBill();
    return (await resumes()) > 0 ? true : undefined;
  }, 90000);
  await new Promise((resolve) => setTimeout(resolve, 3000));
  assert.equal(await resumes(), 1, "told once");
  // The resumed bill is saved, leaving the editor empty for the next road.
  await pressCheckout("billing-save");
  await poll("the saved bill", async () => ((await cartLines()).length === 0 ? true : undefined), 30000);
  // It reaches the server before the next road reads the server's stock.
  await poll("the saved bill on the server", async () => {
    await shell.run("document.querySelector('[data-testid=sync-status-chip]')?.click(); return true;").catch(() => undefined);
    const rows = await shell.run(LOCAL_ROWS, "sales", ORG_ID);
    return rows.some((row) => row._pendingSync === true) ? undefined : true;
  }, 90000);
});

test("an exchange made in the editor without the server prints what came back and moves each piece once, here and on the server", { skip }, async () => {
  assert.ok(shell, "the program of the first road is running");
  const serverBefore = await serverStock();
  await restartWithoutServer();
  const [brakeHere, oilHere] = await deviceStock();

  await clickButton("Exchange");
  // A printed bill's barcode scanned into the number field: one of a bill
  // this device does not hold is told so (read through the bills' barcode
  // index, never a walk of every bill), then INV-0041's own is found.
  const numberField = '[data-testid=exchange-dialog] input[aria-label="Bill number"]';
  await setField(numberField, "100000009999");
  await clickButton("Find bill", "[data-testid=exchange-dialog]");
  await poll("the unknown bill barcode told", async () => {
    const text = await shell.run("return document.querySelector('[data-testid=exchange-dialog]')?.textContent ?? '';");
    return text.includes("Could not find that bill") ? true : { error: text.slice(0, 300) };
  }, 20000);
  await setField(numberField, "100000000041");
  await clickButton("Find bill", "[data-testid=exchange-dialog]");
  await setField('[data-testid=exchange-dialog] input[aria-label="Qty back Engine Oil 1L"]', "1");
  await clickButton("Add to invoice", "[data-testid=exchange-dialog]");
  await waitForQty(ENGINE_OIL.name, 1);
  await scan(BRAKE_PADS.barcode);
  await waitForQty(BRAKE_PADS.name, 1);
  const preview = await poll("the exchange preview", async () => {
    const text = await shell.run("return (document.querySelector('[data-testid=bill-preview]')?.textContent ?? '').replace(/\\s+/g, ' ');");
    return /Exchange Invoice/.test(text) && /Total\s*₹719\.00/.test(text) ? text : { error: text.slice(0, 400) };
  }, 20000);
  // The oil comes back at what INV-0041 charged for it: ₹450 and 18 % GST.
  assert.match(preview, /Brake Pad Set.*Return.*Engine Oil 1L.*Return value\s*₹531\.00\s*Items total\s*₹1,250\.00\s*Total\s*₹719\.00/);

  // Save & print in the full view opens the saved bill once printed: the
  // returned goods must be linked by then.
  await pressCheckout("billing-save-print");
  const [receipt, ...extra] = await printer.waitForJobs(1);
  assert.equal(extra.length, 0, "one print job");
  assertReceipt(receipt, "exchange bill");
  await poll("the stock moved once here", async () => {
    const now = await deviceStock();
    if (now[0] === brakeHere - 1 && now[1] === oilHere + 1) return true;
    const returns = (await shell.run(LOCAL_ROWS, "returns", ORG_ID)).map((row) => [row.type, row.shopSaleId, row.linkedExchangeSaleId, (row.lines ?? []).map((line) => [line.productName, line.returnQty, line.inventoryItemId])]);
    return { error: JSON.stringify({ before: [brakeHere, oilHere], now, alert: await alertText(), returns }) };
  }, 30000);

  await server.open();
  const once = [serverBefore[BRAKE_PADS.id] - 1, serverBefore[ENGINE_OIL.id] + 1];
  await poll("the stock moved once on the server", async () => {
    await shell.run("document.querySelector('[data-testid=sync-status-chip]')?.click(); return true;").catch(() => undefined);
    const stock = await serverStock();
    return stock[BRAKE_PADS.id] === once[0] && stock[ENGINE_OIL.id] === once[1] ? true : { error: JSON.stringify(stock) };
  }, 90000);
  await new Promise((resolve) => setTimeout(resolve, 3000));
  const settled = await serverStock();
  assert.deepEqual([settled[BRAKE_PADS.id], settled[ENGINE_OIL.id]], once, "each piece moved once on the server");
  assert.deepEqual(await deviceStock(), [brakeHere - 1, oilHere + 1], "and once here");
});

test(
  "with the network down from the start, the counter scans, picks by name and bills from the device's own catalogue",
  { skip: skip || (!inOwnNetwork() && "needs a network namespace of its own (own-network.sh)") },
  async () => {
    assert.ok(shell, "the program of the first roads is running");
    await shell.close();
    shell = null;
    await server.close();
    network("down");
    await startSignedIn();
    assert.equal(await shell.run("return navigator.onLine;"), false, "the program sees no network");
    await openBill();
    await untilChipSaysOffline();

    const stockOf = async () =>
      Object.fromEntries((await shell.run(LOCAL_ROWS, "inventory", ORG_ID)).map((item) => [item.id, item.quantity]));
    const before = await stockOf();
    const salesBefore = new Set((await shell.run(LOCAL_ROWS, "sales", ORG_ID)).map((row) => row.id));

    await scan(BRAKE_PADS.barcode);
    await waitForQty(BRAKE_PADS.name, 1);
    await scan("Engine");
    await clickOption("[data-testid=billing-name-search]", ENGINE_OIL.name);
    await waitForQty(ENGINE_OIL.name, 1);
    assert.equal(await alertText(), null);
    await pressCheckout("billing-save");

    const sale = await poll("the local sale", async () => {
      const rows = await shell.run(LOCAL_ROWS, "sales", ORG_ID);
      return rows.find((row) => !salesBefore.has(row.id)) ?? undefined;
    }, 20000);
    assert.equal(sale._pendingSync, true);
    assert.deepEqual([...new Set(sale.items.map((line) => line.inventoryItemId))].sort(), [BRAKE_PADS.id, ENGINE_OIL.id].sort());
    const after = await poll("the device's stock to move", async () => {
      const stock = await stockOf();
      return stock[BRAKE_PADS.id] === before[BRAKE_PADS.id] - 1 && stock[ENGINE_OIL.id] === before[ENGINE_OIL.id] - 1 ? stock : undefined;
    }, 10000);
    assert.ok(after);
    // The bill waits for the server: the chip must not claim all is sent.
    for (let look = 0; look < 4; look += 1) {
      const chip = await chipText();
      assert.ok(!chip.includes("Synced"), `the chip says "${chip}" while the bill waits`);
      await new Promise((resolve) => setTimeout(resolve, 500));
    }

    // The network and the server back: the bill reaches the server once.
    network("up");
    await server.open();
    await poll("the bill on the server", async () => {
      await shell.run("document.querySelector('[data-testid=sync-status-chip]')?.click(); return true;").catch(() => undefined);
      const { sales } = await surface("GET", `/sync-state?organizationId=${ORG_ID}`);
      return sales.some((row) => row.id === sale.id) ? true : undefined;
    }, 90000);
    await new Promise((resolve) => setTimeout(resolve, 2000));
    assert.equal((await pushedSales()).filter((item) => item.payload?.clientId === sale.id || item.id === sale.id).length, 1, "pushed exactly once");
  },
);
