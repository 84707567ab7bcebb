// The invoice settings page's printers card in the real program: "Refresh"
// lists the private CUPS scheduler's queues with the default marked, and the
// test receipt and test label reach those queues' listeners byte for byte.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { bundleProbe } from "./page-probe.mjs";
import { listener, schedulerMissing, startCupsd, startProgramOn } from "./private-printers.mjs";
import { startStub } from "./stub-process.mjs";

const SETTINGS_PAGE = "/shop/b/_/invoices/settings/index.html";

const counter = listener();
const labels = listener();
let cups;
let stub;
let shell;
const skip = schedulerMissing;

const buildProbe = () => bundleProbe("e2e/printer-test-probe.ts", "printerTestProbe");

/** Clicks the first element matching `css` whose text is `text`. */
function clickText(css, text) {
  return shell.run(
    `const found = [...document.querySelectorAll(args[0])].find((element) => element.textContent.trim() === args[1]);
     if (!found) throw new Error("no " + args[0] + " reads " + args[1]);
     found.click();`,
    css,
    text,
  );
}

/** The expected test receipt on 80 mm paper: 48 columns behind the print-area header. */
function expectedReceipt(shopName) {
  const line = (left, right) => left + " ".repeat(48 - left.length - right.length) + right;
  const dashes = "-".repeat(48);
  const text =
    "\x1b@\x1ba\x01\x1bE\x01" + `${shopName}\n` + "\x1bE\x00TEST RECEIPT\n\x1ba\x00" +
    `${dashes}\n${line("Item A", "Rs.10.00")}\n${line("Item B", "Rs.25.00")}\n${dashes}\n` +
    "\x1bE\x01" + `${line("TOTAL", "Rs.35.00")}\n` + "\x1bE\x00\n\x1dV\x01";
  return Buffer.concat([Buffer.from([0x1d, 0x57, 0x30, 0x02, 0x1d, 0x4c, 0x00, 0x00]), Buffer.from(text, "latin1")]);
}

before(async () => {
  if (skip) return;
  const [counterPort, labelsPort] = await Promise.all([counter.start(), labels.start()]);
  cups = await startCupsd();
  cups.addRawQueue("Counter", counterPort);
  cups.addRawQueue("Labels", labelsPort);
  cups.setDefault("Counter");

  stub = await startStub();

  shell = await startProgramOn(cups);
});

after(async () => {
  await shell?.close();
  stub?.kill();
  cups?.stop();
  for (const printer of [counter, labels]) printer.server.close();
});

test("Refresh lists the queues with the default marked; the test receipt and label reach them byte for byte", { skip }, async () => {
  // The label printer is named on this device; the receipt goes to the default queue.
  await shell.run(`localStorage.setItem("orvane.print.devicePrinterIds", JSON.stringify({ label: "Labels" }));
    location.assign(args[0]);`, SETTINGS_PAGE);
  await shell.waitFor("return [...document.querySelectorAll('h1')].some((h) => h.textContent === 'Tax invoice settings');", 20000);
  await shell.click(`button[role=tab][title="Printing"]`);
  await clickText("button", "Refresh");
  await shell.waitFor(
    `const select = [...document.querySelectorAll("label")].find((l) => l.textContent === "Printer (this device)");
     const options = select ? [...document.getElementById(select.htmlFor).options].map((o) => o.textContent) : [];
     return JSON.stringify(options) === JSON.stringify(["System default (automatic)", "Counter (default)", "Labels"]);`,
    20000,
  );

  await clickText("button", "Test receipt");
  const [receipt, ...extraReceipts] = await counter.waitForJobs(1);
  assert.equal(extraReceipts.length, 0);
  assert.deepEqual([...receipt], [...expectedReceipt("Test Traders")]);

  await clickText("button", "Test label");
  const [label, ...extraLabels] = await labels.waitForJobs(1);
  assert.equal(extraLabels.length, 0);
  await shell.run(`${await buildProbe()}\nreturn typeof window.__printerTestProbe;`);
  const expectedLabel = await shell.run("return window.__printerTestProbe.label('TSPL', 'Test Traders');");
  assert.equal(label.toString("base64"), expectedLabel);
  assert.equal((await counter.waitForJobs(0, 500)).length, 0, "nothing more reached the receipt queue");
});
