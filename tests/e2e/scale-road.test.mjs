// The main road on a shop at size: the stub holds a year of a wholesaler's
// trade (5,000 items, 2,000 customers, 20,000 bills; its /__test/scale call)
// and the program signs in on a new computer. The counter is usable while the
// shop comes down: a scanned item's line is on the bill, Save & print puts
// the receipt on the printer (a private CUPS raw queue delivering to a
// loopback listener), and the bill history opens with the new bill among its
// first rows, the year's bills behind it, and its search finds the year's
// first tax invoice. Meanwhile the whole catalogue comes
// down to this computer, the page change cutting its pull short on the way,
// and the first sync settles.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { listener, schedulerMissing, startCupsd, startProgramOn } from "./private-printers.mjs";
import { COUNT_LOCAL_ROWS } from "./local-store.mjs";
import { FIXTURE_ORG_ID, seedCounterShopAtSize, startStub } from "./stub-process.mjs";

const SIZE = "M";
// Each step's bound: generous, as the whole shop is still coming down in the background.
const STEP_MS = 150000;
const CATALOGUE_MS = 300000;


let stub;
let cups;
let shell;
let seeded;
const printer = listener({ timed: true });
const skip = schedulerMissing;

async function poll(what, fn, timeoutMs = STEP_MS) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const value = await fn().catch(() => undefined);
    if (value) return value;
    assert.ok(Date.now() < until, `timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
}

/** Seconds since the road began, for the log: how long each step takes at size. */
const began = Date.now();
const elapsed = () => `${((Date.now() - began) / 1000).toFixed(1)} s`;

before(async () => {
  if (skip) return;
  cups = await startCupsd();
  cups.addRawQueue("Counter", await printer.start());
  cups.setDefault("Counter");
  stub = await startStub();
  seeded = await seedCounterShopAtSize(SIZE);
});

after(async () => {
  await shell?.close();
  stub?.kill();
  cups?.stop();
  printer.server.close();
});

const localItems = () => shell.run(COUNT_LOCAL_ROWS, "inventory", FIXTURE_ORG_ID);
const chip = () =>
  shell.run("const chip = document.querySelector('[data-testid=sync-status-chip]'); return { label: chip?.textContent ?? '', title: chip?.getAttribute('title') ?? '' };");

const cartQty = () => shell.run("return [...document.querySelectorAll('[data-testid=cart-line-qty]')].reduce((sum, node) => sum + Number(node.textContent || 0), 0);");

test("at 5,000 items and 20,000 bills: sign in, scan, Save & print, the history's first rows and its search, and the whole catalogue down", { skip }, async () => {
  assert.deepEqual([seeded.items, seeded.bills], [5000, 20000]);
  shell = await startProgramOn(cups, { env: { VANTREL_HARDWARE_ACCELERATION: "never" } });
  console.log(`scale road: signed in at ${elapsed()}`);

  await shell.navigate("shop/b/_/invoices/new/index.html?mode=full");
  await poll("the bill editor", () => shell.run("return !!document.querySelector('[data-testid=billing-save-print]') && !!document.querySelector('input[aria-label=\"Scan barcode\"]');"));
  const [first, second] = seeded.sampleItems;
  for (const [index, item] of [first, second].entries()) {
    await shell.type('input[aria-label="Scan barcode"]', `${item.barcode}\uE007`);
    await poll(`the line of ${item.name}`, async () => (await cartQty()) === index + 1);
  }
  const names = await shell.run("return [...document.querySelectorAll('[data-testid=cart-line-name]')].map((node) => node.textContent);");
  assert.ok(names.some((name) => name.startsWith(first.productName)) && names.some((name) => name.startsWith(second.productName)), `the scanned lines: ${names.join(", ")}`);
  console.log(`scale road: two scans on the bill at ${elapsed()}`);

  await shell.run("document.querySelector('[data-testid=billing-save-print]').click(); return true;");
  const [job, ...extra] = await printer.waitForJobs(1, 1500, STEP_MS);
  assert.equal(extra.length, 0, "one print job");
  const bytes = job.bytes;
  assert.deepEqual([...bytes.subarray(0, 8)], [0x1d, 0x57, 0x30, 0x02, 0x1d, 0x4c, 0x00, 0x00], "the receipt's print-area header");
  assert.ok(bytes.indexOf(Buffer.from([0x1d, 0x76, 0x30])) > 0 && bytes.indexOf(Buffer.from([0x1d, 0x56, 0x01])) > 0, "a raster band and a cut");
  const billNumber = await poll("the saved bill's page", () =>
    shell.run("return location.href.includes('/invoices/_/') ? document.querySelector('[data-testid=bill-number]')?.textContent || undefined : undefined;"));
  console.log(`scale road: ${billNumber} printed (${bytes.length} bytes) at ${elapsed()}`);
  // The bill's push brings the catalogue down behind it: the history opens
  // while that pull is under way (its second page in), so the page change
  // cuts it short and the next page must go on with it.
  await poll("the catalogue coming down", async () => (await localItems()) >= 2000);

  await shell.navigate("shop/b/_/invoices/index.html");
  const rows = await poll("the bill history's first rows", async () => {
    const shown = await shell.run("return [...document.querySelectorAll('[data-testid=invoice-row]')].map((row) => row.getAttribute('data-bill'));");
    return shown.length >= 10 && shown.includes(billNumber) ? shown : undefined;
  });
  // More rows than the fixture's own few bills, newest first: the year's first bill is not among them.
  assert.ok(!rows.includes(seeded.oldestBillNumber), `the newest bills first: ${rows.slice(0, 12).join(", ")}`);
  console.log(`scale road: the history's first ${rows.length} rows at ${elapsed()}`);
  // Its search finds the year's first tax invoice, the last of the 20,000 in the list's order, as the only row.
  await shell.type('input[aria-label="Search invoice or customer"]', seeded.oldestTaxBillNumber);
  await poll("the year's first tax invoice found", async () => {
    const shown = await shell.run("return [...document.querySelectorAll('[data-testid=invoice-row]')].map((row) => row.getAttribute('data-bill'));");
    return shown.length === 1 && shown[0] === seeded.oldestTaxBillNumber;
  });
  console.log(`scale road: ${seeded.oldestTaxBillNumber} found by the history's search at ${elapsed()}`);

  // Meanwhile the whole catalogue has come down to this computer, and the first sync settles.
  let seen = "";
  await poll("the whole catalogue on this computer and the sync settled", async () => {
    const [count, shown] = [await localItems(), await chip()];
    seen = `${count} items, the chip ${JSON.stringify(shown)}`;
    return count >= seeded.items && shown.label.includes("Synced");
  }, CATALOGUE_MS).catch((error) => {
    throw new Error(`${error.message}; last seen: ${seen}`);
  });
  console.log(`scale road: the whole catalogue on this computer at ${elapsed()}`);
});
