// Party-order drafts in the real program: an edit typed just before the
// program quits reaches the server after the next start, the slip stays one
// draft, and the status line says "saved" only once the server has it; a
// floor draft opens the packing board on its own slip.
import assert from "node:assert/strict";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { OWNER, SERVER_ORIGIN, signInAsOwner, startStub, testSurface } from "./stub-process.mjs";
import { ShellSession, removeScratch } from "./webdriver.mjs";

const ORG = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";
const SAVED = "Saved to account — safe if you close this tab.";
const PARTY = "Restart Traders";

let stub;
const home = mkdtempSync(join(tmpdir(), "vantrel-order-drafts-"));

before(async () => {
  stub = await startStub();
});
after(() => {
  stub?.kill();
  removeScratch(home);
});

async function serverOrders() {
  const { accessToken } = await testSurface("POST", "/tokens", { email: OWNER.email });
  const response = await fetch(`${SERVER_ORIGIN}/api/v1/wholesale/orders`, {
    headers: { Authorization: `Bearer ${accessToken}`, "X-Organization-Id": ORG },
  });
  const envelope = await response.json();
  assert.ok(response.ok, JSON.stringify(envelope));
  return envelope.data.orders;
}

async function poll(what, fn, timeoutMs) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    // A reading may answer { error } to say, on a time-out, what it saw last.
    const value = await fn().catch((error) => ({ error: String(error) }));
    if (value && !value.error) return value;
    assert.ok(Date.now() < until, `timed out waiting for ${what}${value?.error ? `; last: ${value.error}` : ""}`);
    await new Promise((r) => setTimeout(r, 250));
  }
}

/** Sets a React-controlled field the way typing does. */
const SET_FIELD = `
  const field = document.querySelector(args[0]);
  if (!field) return false;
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

async function clickButton(shell, text, scope = null) {
  await poll(`the button "${text}"`, () => shell.run(CLICK_BUTTON, text, scope), 20000);
}

async function setField(shell, css, value) {
  await poll(`the field ${css}`, () => shell.run(SET_FIELD, css, value), 20000);
}

/** The order writes the stub has logged, one line each, for a failure's message. */
async function orderWrites() {
  const { requests } = await testSurface("GET", "/requests");
  return requests
    .filter((request) => request.path.includes("/wholesale/orders") && request.method !== "GET")
    .map((request) => `${request.at} ${request.method} ${request.path} ${JSON.stringify(request.body?.lines?.map((line) => line.requiredQtyPcs) ?? null)}`);
}

const DIALOG_TEXT = "return document.querySelector('[role=dialog]')?.textContent ?? '';";

async function openOrders(shell) {
  await shell.invoke("navigate_bundled_path", { path: "wholesale/orders/index.html" });
  await poll("the party orders page", () => shell.run("return document.body.textContent.includes('Party orders');"), 30000);
}

test("an edit typed just before quitting reaches the server after a restart, as the same one draft", async () => {
  const first = await ShellSession.start({ binary: process.env.VANTREL_BINARY, home });
  try {
    await signInAsOwner(first);
    await openOrders(first);
    await clickButton(first, "Add new order");
    await setField(first, "#order-party-name", PARTY);
    const brake = await poll("the catalogue", () =>
      first.run("return [...document.querySelectorAll('select[aria-label=Product] option')].find((option) => option.textContent.startsWith('Brake Pad Set'))?.value;"), 30000);
    await setField(first, "select[aria-label=Product]", brake);
    await setField(first, "input[aria-label=Pcs]", "20");
    await clickButton(first, "Add", "[role=dialog]");
    await poll("the first save", async () => {
      const dialog = await first.run(DIALOG_TEXT);
      if (dialog.includes(SAVED)) return true;
      // On a time-out: what the dialog said and which order writes reached the server.
      return { error: JSON.stringify({ dialog: dialog.slice(0, 400), writes: await orderWrites() }) };
    }, 30000);
    await poll("the draft on the server", async () => (await serverOrders()).some((order) => order.partyName === PARTY && order.lines[0]?.requiredQtyPcs === 20), 30000);

    // The edit, and the program quits at once: no autosave timer runs out.
    await setField(first, "table input[type=number]", "25");
    await setField(first, "#order-party-site", "Plot 7, Transport Nagar");
    await first.quit();
  } finally {
    await first.close();
  }
  const before = (await serverOrders()).filter((order) => order.partyName === PARTY);
  assert.equal(before.length, 1);

  const second = await ShellSession.start({ binary: process.env.VANTREL_BINARY, home });
  try {
    await second.waitForUrl((url) => url.startsWith("vantrel://app.localhost/") && !url.includes("/login/"), 20000);
    await openOrders(second);
    const edited = await poll("the edit on the server", async () => {
      const drafts = (await serverOrders()).filter((order) => order.partyName === PARTY);
      const draft = drafts[0];
      if (draft?.lines[0]?.requiredQtyPcs === 25 && draft.partySiteAddress === "Plot 7, Transport Nagar") return drafts;
      // On a time-out: what the server holds, and the copy of the slip the device kept.
      const kept = await second.run("return Object.entries(localStorage).filter(([key]) => key.includes('order-entry')).map(([, value]) => value);");
      return { error: JSON.stringify({ server: drafts.map((order) => [order.lines[0]?.requiredQtyPcs, order.partySiteAddress]), kept, writes: await orderWrites() }) };
    }, 30000);
    assert.equal(edited.length, 1, "one slip is one draft");
    assert.equal(edited[0].status, "DRAFT");

    // Reopening the slip goes on with the same draft, and says "saved" for what the server holds.
    await clickButton(second, "Add new order");
    await poll("the restored edit", () => second.run("return document.querySelector('table input[type=number]')?.value === '25';"), 20000);
    await poll("the status line", async () => (await second.run(DIALOG_TEXT)).includes(SAVED), 30000);
    await new Promise((r) => setTimeout(r, 2500));
    const after = (await serverOrders()).filter((order) => order.partyName === PARTY);
    assert.equal(after.length, 1, "still one draft after the dialog reopened");
    assert.equal(after[0].lines[0].requiredQtyPcs, 25);
  } finally {
    await second.close();
  }
});

test("a floor draft opens the packing board on its own slip", async () => {
  const shell = await ShellSession.start({ binary: process.env.VANTREL_BINARY, home });
  try {
    await shell.waitForUrl((url) => url.startsWith("vantrel://app.localhost/") && !url.includes("/login/"), 20000);
    await shell.run("localStorage.setItem('orvane.warehouse.language', 'en'); return true;");
    await openOrders(shell);
    await clickButton(shell, "Add new order");
    await clickButton(shell, "Floor draft", "[role=dialog]");
    await setField(shell, "#order-party-name", "Floor Slip Co");
    await clickButton(shell, "Start slip & open Warehouse", "[role=dialog]");
    await shell.waitForUrl((url) => url.includes("/warehouse"), 30000);
    await poll("the slip on the board", () =>
      shell.run("return document.body.textContent.includes('Floor Slip Co') && !document.body.textContent.includes('Slip not found') && !document.body.textContent.includes('Slip nahi mili');"), 30000);
    const slip = (await serverOrders()).filter((order) => order.partyName === "Floor Slip Co");
    assert.equal(slip.length, 1);
    assert.ok(new URL(await shell.url()).search.includes(encodeURIComponent(slip[0].id)) || (await shell.url()).includes(slip[0].id));
  } finally {
    await shell.close();
  }
});
