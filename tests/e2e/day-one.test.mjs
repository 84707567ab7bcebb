// A new till's first day at size M: the stub holds a year of a wholesaler's
// trade (5,000 items, 2,000 customers, 20,000 bills), the program starts with
// an empty profile and the owner signs in. While the first pull brings the
// shop down (each of its pages held a moment at the server, so that it lasts
// on any machine), the status chip says how far it has come, an item is
// scanned onto a bill and the bill saved; the bill reaches the server while
// the pull goes on, within the ten seconds a counter may wait for it. The
// Storage page, opened meanwhile, says how far the pull has come too; its
// page change cuts the pull short and the new page goes on with it, no
// longer held, until every item and bill is on this computer and the chip
// says "Synced".
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { COUNT_LOCAL_ROWS } from "./local-store.mjs";
import { FIXTURE_ORG_ID, seedCounterShopAtSize, signInAsOwner, startStub, testSurface } from "./stub-process.mjs";
import { poll, startProgram } from "./webdriver.mjs";

const SIZE = "M";
/** Every page of a pull waits this long at the server until the bill is up: the first pull lasts while the bill is made, however fast this machine writes. */
const PAGE_HELD_MS = 1000;
/** A bill saved during the first pull is on the server within 10 s; the bound allows a loaded machine as much again. */
const BILL_UP_MS = 20000;
const STEP_MS = 60000;
/** The whole year on this computer: five inventory pages and about twenty of bills and customers, each held and written. */
const WHOLE_MS = 240000;
const PROGRESS = /^Getting this shop's data: ([\d,]+) of ([\d,]+)/;

let stub;
let shell;
let seeded;

const began = Date.now();
const elapsed = () => `${((Date.now() - began) / 1000).toFixed(1)} s`;

const chipLabel = () => shell.run("return document.querySelector('[data-testid=sync-status-chip]')?.getAttribute('aria-label') ?? '';");
const localCount = (store) => shell.run(COUNT_LOCAL_ROWS, store, FIXTURE_ORG_ID);
const cartQty = () => shell.run("return [...document.querySelectorAll('[data-testid=cart-line-qty]')].reduce((sum, node) => sum + Number(node.textContent || 0), 0);");
const serverState = () => testSurface("GET", `/sync-state?organizationId=${FIXTURE_ORG_ID}`);
const counted = (text) => Number(text.replaceAll(",", ""));

before(async () => {
  stub = await startStub();
  seeded = await seedCounterShopAtSize(SIZE);
  await testSurface("POST", "/faults", { path: "/api/v1/sync/pull", delayMs: PAGE_HELD_MS });
});

after(async () => {
  await shell?.close();
  stub?.kill();
});

test("a new till at size M bills during its first pull: the bill reaches the server while the pull goes on, and the chip and Storage page say how far it has come", async () => {
  assert.deepEqual([seeded.items, seeded.bills], [5000, 20000]);
  shell = await startProgram({ env: { VANTREL_HARDWARE_ACCELERATION: "never" } });
  await signInAsOwner(shell);
  console.log(`day one: signed in at ${elapsed()}`);

  await shell.navigate("shop/b/_/invoices/new/index.html?mode=full");
  await poll("the bill editor", async () =>
    (await shell.run("return !!document.querySelector('[data-testid=billing-save]') && !!document.querySelector('input[aria-label=\"Scan barcode\"]');")) || undefined, STEP_MS);
  // The first pull under way, some of it here: the chip counts it of the total the server announced.
  const [, doneAtSave, total] = await poll("the chip counting the first pull", async () => {
    const label = await chipLabel();
    const progress = PROGRESS.exec(label);
    return progress && counted(progress[1]) > 0 ? progress : { error: `the chip: ${label}` };
  }, STEP_MS);
  assert.ok(counted(total) >= seeded.items + seeded.bills, `the announced total ${total}`);
  console.log(`day one: the chip says ${doneAtSave} of ${total} at ${elapsed()}`);

  const [item] = seeded.sampleItems;
  await shell.type('input[aria-label="Scan barcode"]', `${item.barcode}\uE007`);
  await poll(`the line of ${item.name}`, async () => ((await cartQty()) === 1 ? true : undefined), STEP_MS);
  const before = (await serverState()).sales.length;
  await shell.run("document.querySelector('[data-testid=billing-save]').click(); return true;");
  const savedAt = Date.now();
  await poll("the bill on the server", async () => ((await serverState()).sales.length === before + 1 ? true : undefined), BILL_UP_MS, 100);
  const upIn = Date.now() - savedAt;
  console.log(`day one: the bill reached the server ${(upIn / 1000).toFixed(1)} s after Save, at ${elapsed()}`);
  const stillComing = PROGRESS.exec(await chipLabel());
  assert.ok(stillComing, "the first pull still under way once the bill is up");

  // The Storage page says it too; its page change cuts the pull, which the new page goes on with.
  await shell.navigate("settings/storage/index.html");
  const line = await poll("the Storage page's word on the pull", async () =>
    (await shell.run("return document.querySelector('[data-testid=shop-data-pull]')?.textContent ?? '';")) || undefined, STEP_MS);
  assert.match(line, PROGRESS);
  console.log(`day one: the Storage page says "${line}" at ${elapsed()}`);
  // The rest of the year comes as fast as this computer writes it.
  await testSurface("DELETE", "/faults");

  let seen = "";
  await poll("the whole year on this computer and the chip saying Synced", async () => {
    const [items, bills, label] = [await localCount("inventory"), await localCount("sales"), await chipLabel()];
    seen = `${items} items, ${bills} bills, the chip "${label}"`;
    return items >= seeded.items && bills >= seeded.bills + 1 && label === "Synced" ? true : { error: seen };
  }, WHOLE_MS);
  const server = await serverState();
  assert.equal(await localCount("inventory"), server.items.length, "every item of the shop on this computer");
  console.log(`day one: ${seen} at ${elapsed()}`);

});
