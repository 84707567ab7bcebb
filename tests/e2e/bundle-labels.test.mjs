// Bundle labels from the real program: on Bundles & labels, "Generate & print"
// of three serials sends one label job to a network label printer (a
// loopback listener), in TSPL and then in ZPL, holding three distinct serial
// barcodes and the product's name.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { listener, schedulerMissing, startCupsd, startProgramOn } from "./private-printers.mjs";
import { startStub } from "./stub-process.mjs";

const printer = listener();
let cups;
let stub;
let shell;
// The program lists the system's printers before it prints anywhere, so a
// private scheduler stands in for the machine's.
const skip = schedulerMissing;

before(async () => {
  if (skip) return;
  const port = await printer.start();
  cups = await startCupsd();
  stub = await startStub();
  shell = await startProgramOn(cups);
  await shell.run(
    "localStorage.setItem('orvane.printer.directConfig', JSON.stringify(args[0])); return true;",
    {
      receipt: { mode: "browser", connection: "windows_spooler", port: 9100, autoCut: true, openCashDrawer: false, browserWhenQr: false, matchPreview: false },
      label: { mode: "direct", language: "TSPL", connection: "network", host: "127.0.0.1", port },
    },
  );
});

after(async () => {
  await shell?.close();
  stub?.kill();
  cups?.stop();
  printer.server.close();
});

/** Sets a React-controlled field the way typing does: the native setter, then the input and change events. */
const SET_FIELD = `
  const field = document.querySelector(args[0]);
  const proto = field instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(proto, "value").set.call(field, args[1]);
  field.dispatchEvent(new Event("input", { bubbles: true }));
  field.dispatchEvent(new Event("change", { bubbles: true }));
  return true;`;

const CLICK_BUTTON = `
  const scope = args[1] ? document.querySelector(args[1]) : document;
  const button = scope && [...scope.querySelectorAll("button")].find((candidate) => candidate.textContent.trim() === args[0] && !candidate.disabled);
  if (!button) return false;
  button.click();
  return true;`;

/** Clicks the enabled button with this text (inside `scope`, when given) once it shows. */
async function clickButton(text, scope = null, timeoutMs = 20000) {
  const until = Date.now() + timeoutMs;
  while (!(await shell.run(CLICK_BUTTON, text, scope).catch(() => false))) {
    if (Date.now() > until) throw new Error(`no button "${text}"`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

async function generateAndPrint(language) {
  await shell.run("const config = JSON.parse(localStorage.getItem('orvane.printer.directConfig')); config.label.language = args[0]; localStorage.setItem('orvane.printer.directConfig', JSON.stringify(config)); return true;", language);
  await shell.navigate("warehouse/packaging/index.html");
  await shell.waitFor("return [...document.querySelectorAll('select[aria-label=Product] option')].some((option) => option.textContent === 'Brake Pad Set');", 30000);
  const productKey = await shell.run("return [...document.querySelectorAll('select[aria-label=Product] option')].find((option) => option.textContent === 'Brake Pad Set').value;");
  // The form may still take in its first loads after the products show and
  // redraw with its defaults: choose again until the button reads the choice.
  const choseBy = Date.now() + 30000;
  for (;;) {
    await shell.run(SET_FIELD, "select[aria-label=Product]", productKey);
    await shell.run(SET_FIELD, 'input[aria-label="How many labels"]', "3");
    if (await shell.run(CLICK_BUTTON, "Generate & print · 3 labels", null).catch(() => false)) break;
    if (Date.now() > choseBy) throw new Error('no button "Generate & print · 3 labels"');
    await new Promise((resolve) => setTimeout(resolve, 500));
  }
  await clickButton("Print", "[role=dialog]");
  const success = "Generated and sent 3 serial labels to print. Saved in label history.";
  const until = Date.now() + 30000;
  let notice = null;
  while (notice !== success && Date.now() < until) {
    await new Promise((resolve) => setTimeout(resolve, 250));
    notice = await shell.run("return document.querySelector('[data-testid=packaging-notice]')?.textContent ?? null;").catch(() => null);
  }
  assert.equal(notice, success);
  const jobs = await printer.waitForJobs(1);
  return Buffer.concat(jobs).toString("latin1");
}

test("Generate & print sends three serial labels in TSPL to the network label printer", { skip }, async () => {
  const bytes = await generateAndPrint("TSPL");
  const serials = [...bytes.matchAll(/^BARCODE [^\r\n]*"([^"]+)"\r?$/gm)].map((match) => match[1]);
  assert.equal(new Set(serials).size, 3, `three distinct serial barcodes: ${serials.join(", ")}`);
  assert.match(bytes, /BRAKE PAD SET/);
  assert.match(bytes, /^PRINT /m);
});

test("and in ZPL", { skip }, async () => {
  const bytes = await generateAndPrint("ZPL");
  const serials = [...bytes.matchAll(/\^B[CE]N[^^]*\^FD([^^]+)\^FS/g)].map((match) => match[1]);
  assert.equal(new Set(serials).size, 3, `three distinct serial barcodes: ${serials.join(", ")}`);
  assert.match(bytes, /BRAKE PAD SET/);
  assert.match(bytes, /\^XA/);
});
