// Item labels in the real program: the label page's "Print 3" of a small label
// must reach the loopback network label printer as one job of three labels of
// the item's barcode, and a product name holding the printer language's
// command characters must arrive as data.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { listener, schedulerMissing, startCupsd, startProgramOn } from "./private-printers.mjs";
import { startStub, testSurface } from "./stub-process.mjs";

const ITEM_ID = "d1ab0000-0000-4000-8000-0000000000a1";
const MAIN_BRANCH = "b1c2d3e4-0001-4000-8000-000000000001";
const BARCODE = "8901234500097";
const NAME = "Oil ^XA~JR";

const printer = listener();
let cups;
let stub;
let shell;
// The program offers direct printing once it can list printers: a private scheduler answers that.
const skip = schedulerMissing;

async function poll(what, read, timeoutMs = 20000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    if (await read().catch(() => false)) return;
    assert.ok(Date.now() < until, `timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

/** The id as the built-in pages carry it in nativeId: its 16 bytes in base64url. */
function nativeId(uuid) {
  return Buffer.from(uuid.replace(/-/g, ""), "hex").toString("base64url");
}

before(async () => {
  if (skip) return;
  const port = await printer.start();
  cups = await startCupsd();
  stub = await startStub();
  await testSurface("POST", "/organization", { businessType: "SHOPKEEPER" });
  await testSurface("POST", "/seed", {
    items: [
      { id: ITEM_ID, branchId: MAIN_BRANCH, name: NAME, sku: "OIL-1", barcode: BARCODE, unit: "pcs", sellPaise: 45000, costPaise: 99000, quantity: 5 },
    ],
  });
  shell = await startProgramOn(cups);
  await shell.run(
    `localStorage.setItem("orvane.printer.directConfig", JSON.stringify({
       receipt: { mode: "direct", connection: "windows_spooler" },
       label: { mode: "direct", language: "ZPL", connection: "network", host: "127.0.0.1", port: args[0] },
     }));
     return true;`,
    port,
  );
});

after(async () => {
  await shell?.close();
  stub?.kill();
  cups?.stop();
  printer.server.close();
});

test('"Print 3" of a small label is one job of three labels, the name escaped', { skip }, async () => {
  await shell.navigate(`shop/b/_/inventory/label/_/index.html?nativeId=${nativeId(ITEM_ID)}&size=small&copies=3`);
  await poll("the Print 3 button", () =>
    shell.run("return document.querySelector('[data-testid=label-print]')?.textContent === 'Print 3';"), 30000);
  await shell.run("document.querySelector('[data-testid=label-print]').click(); return true;");

  // A refused print shows its reason under the buttons; say it rather than wait in vain.
  await poll("the print to finish", () =>
    shell.run("return document.querySelector('[data-testid=label-print]')?.textContent === 'Print 3';"));
  const failure = await shell.run("return document.querySelector('[data-testid=label-print-panel] [role=alert]')?.textContent ?? null;");
  assert.equal(failure, null);
  const [job, ...extra] = await printer.waitForJobs(1);
  assert.equal(extra.length, 0, "one job");
  const zpl = job.toString("latin1");
  const barcodes = zpl.match(/\^B[CE]N[^\^]*\^FD([^\^]*)\^FS/g) ?? [];
  assert.equal(barcodes.length, 3, zpl);
  for (const field of barcodes) assert.ok(field.endsWith(`^FD${BARCODE}^FS`), field);
  assert.ok(zpl.includes("^FH^FDOil _5EXA_7EJR^FS"), zpl);
  assert.ok(!zpl.includes(NAME), "the raw name never reaches the printer");
  assert.ok(!zpl.includes("990"), "the purchase cost never reaches the label");
  assert.equal((zpl.match(/\^XA/g) ?? []).length, (zpl.match(/\^XZ/g) ?? []).length);
});
