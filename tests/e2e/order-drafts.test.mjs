// Party-order drafts in the real program: an edit typed just before the
// program quits reaches the server after the next start, the slip stays one
// draft, and the status line says "saved" only once the server has it; a
// floor draft opens the packing board on its own slip; an edit the server
// never got comes back on a start without the server, says it is unsent, and
// reaches the server by "Save draft to account" once it answers again. The
// program reaches the stub through a relay on the build's origin (relay.mjs),
// closed while the server is to be away.
import assert from "node:assert/strict";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { relay } from "./relay.mjs";
import { OWNER, signInAsOwner, startStub, testSurfaceAt } from "./stub-process.mjs";
import { clickText, poll, removeScratch, startProgram, typeField } from "./webdriver.mjs";

const ORG = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";
const SAVED = "Saved to account — safe if you close this tab.";
const COULD_NOT_SAVE = "Could not save — still retrying.";
const PARTY = "Restart Traders";
const AWAY_PARTY = "Away Traders";

let stub;
let server;
const home = mkdtempSync(join(tmpdir(), "vantrel-order-drafts-"));

before(async () => {
  stub = await startStub("0");
  server = relay(Number(new URL(stub.origin).port));
  await server.open();
});
after(async () => {
  await server?.close();
  stub?.kill();
  removeScratch(home);
});

/** The stub's test surface, asked directly: it answers while the program's way to the server is closed. */
function surface(method, path, body) {
  return testSurfaceAt(stub.origin, method, path, body);
}

async function serverOrders() {
  const { accessToken } = await surface("POST", "/tokens", { email: OWNER.email });
  const response = await fetch(`${stub.origin}/api/v1/wholesale/orders`, {
    headers: { Authorization: `Bearer ${accessToken}`, "X-Organization-Id": ORG },
  });
  const envelope = await response.json();
  assert.ok(response.ok, JSON.stringify(envelope));
  return envelope.data.orders;
}

/** The office's buttons are clicked by their whole label ("Add" is not "Add new order"). */
const EXACT = { match: "exact", timeoutMs: 20000 };

/** The order writes the stub has logged, one line each, for a failure's message. */
async function orderWrites() {
  const { requests } = await surface("GET", "/requests");
  return requests
    .filter((request) => request.path.includes("/wholesale/orders") && request.method !== "GET")
    .map((request) => `${request.at} ${request.method} ${request.path} ${JSON.stringify(request.body?.lines?.map((line) => line.requiredQtyPcs) ?? null)}`);
}

/** A page of the application past the sign-in. */
const IN_APP = (url) => url.startsWith("vantrel://app.localhost/") && !url.includes("/login/");

const DIALOG_TEXT = "return document.querySelector('[role=dialog]')?.textContent ?? '';";

async function openOrders(shell) {
  await shell.navigate("wholesale/orders/index.html");
  await poll("the party orders page", () => shell.run("return document.body.textContent.includes('Party orders');"), 30000);
}

/** A new slip for `party` with 20 pieces of brake pads, saved to the account while the user types. */
async function startSlip(shell, party) {
  await clickText(shell, "Add new order", EXACT);
  await typeField(shell, "#order-party-name", party);
  const brake = await poll("the catalogue", () =>
    shell.run("return [...document.querySelectorAll('select[aria-label=Product] option')].find((option) => option.textContent.startsWith('Brake Pad Set'))?.value;"), 30000);
  await typeField(shell, "select[aria-label=Product]", brake);
  await typeField(shell, "input[aria-label=Pcs]", "20");
  await clickText(shell, "Add", { ...EXACT, within: "[role=dialog]" });
  await poll("the first save", async () => {
    const dialog = await shell.run(DIALOG_TEXT);
    if (dialog.includes(SAVED)) return true;
    // On a time-out: what the dialog said, the party it holds (a field's text
    // is not in the dialog's) and which order writes reached the server.
    const holds = await shell.run("return document.querySelector('#order-party-name')?.value ?? null;");
    return { error: JSON.stringify({ dialog: dialog.slice(0, 400), party: holds, writes: await orderWrites() }) };
  }, 30000);
  await poll("the draft on the server", async () => (await serverOrders()).some((order) => order.partyName === party && order.lines[0]?.requiredQtyPcs === 20), 30000);
}

test("an edit typed just before quitting reaches the server after a restart, as the same one draft", async () => {
  const first = await startProgram({ home });
  try {
    await signInAsOwner(first);
    await openOrders(first);
    await startSlip(first, PARTY);

    // The edit, and the program quits at once: no autosave timer runs out.
    await typeField(first, "table input[type=number]", "25");
    await typeField(first, "#order-party-site", "Plot 7, Transport Nagar");
    await first.quit();
  } finally {
    await first.close();
  }
  const before = (await serverOrders()).filter((order) => order.partyName === PARTY);
  assert.equal(before.length, 1);

  const second = await startProgram({ home });
  try {
    await second.waitForUrl(IN_APP, 20000);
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
    await clickText(second, "Add new order", EXACT);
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
  const shell = await startProgram({ home });
  try {
    await shell.waitForUrl(IN_APP, 20000);
    await shell.run("localStorage.setItem('orvane.warehouse.language', 'en'); return true;");
    await openOrders(shell);
    await clickText(shell, "Add new order", EXACT);
    await clickText(shell, "Floor draft", { ...EXACT, within: "[role=dialog]" });
    await typeField(shell, "#order-party-name", "Floor Slip Co");
    await clickText(shell, "Start slip & open Warehouse", { ...EXACT, within: "[role=dialog]" });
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

test("an edit made while the server is away waits through a start without it, and reaches it by Save draft to account", async () => {
  const slipPcs = (shell) => shell.run("return document.querySelector('table input[type=number]')?.value ?? null;");

  // A slip saved to the account; then the server goes away while it is
  // edited, so the edit cannot reach it.
  const first = await startProgram({ home });
  try {
    await first.waitForUrl(IN_APP, 20000);
    await openOrders(first);
    await startSlip(first, AWAY_PARTY);
    await server.close();
    await typeField(first, "table input[type=number]", "30");
    await typeField(first, "#order-party-site", "Shed 4, Grain Market");
    await poll("the failed save", async () => {
      const dialog = await first.run(DIALOG_TEXT);
      return dialog.includes(COULD_NOT_SAVE) || { error: dialog.slice(0, 400) };
    }, 30000);
    await first.quit();
  } finally {
    await first.close();
  }
  const kept = (await serverOrders()).filter((order) => order.partyName === AWAY_PARTY);
  assert.equal(kept[0]?.lines[0]?.requiredQtyPcs, 20, "the server never saw the edit");

  // The next start has no server from its first moment: the slip comes back
  // from the device, still unsent, and says so.
  const second = await startProgram({ home });
  try {
    await second.waitForUrl(IN_APP, 30000);
    await openOrders(second);
    await clickText(second, "Add new order", EXACT);
    await poll("the restored edit", async () => (await slipPcs(second)) === "30" || { error: `pieces: ${await slipPcs(second)}` }, 20000);
    await poll("the unsent status", async () => {
      const dialog = await second.run(DIALOG_TEXT);
      return dialog.includes(COULD_NOT_SAVE) || { error: dialog.slice(0, 400) };
    }, 30000);
    assert.equal((await serverOrders()).find((order) => order.partyName === AWAY_PARTY)?.lines[0]?.requiredQtyPcs, 20);

    // The server is back: the user saves the slip to the account.
    await server.open();
    await clickText(second, "Save draft to account", { ...EXACT, within: "[role=dialog]" });
    const saved = await poll("the edit on the server", async () => {
      const drafts = (await serverOrders()).filter((order) => order.partyName === AWAY_PARTY);
      if (drafts[0]?.lines[0]?.requiredQtyPcs === 30) return drafts;
      return { error: JSON.stringify({ server: drafts.map((order) => order.lines[0]?.requiredQtyPcs), dialog: (await second.run(DIALOG_TEXT)).slice(0, 400), writes: await orderWrites() }) };
    }, 30000);
    assert.equal(saved.length, 1, "one slip is one draft");
    assert.equal(saved[0].partySiteAddress, "Shed 4, Grain Market");
    await poll("the status line", async () => (await second.run(DIALOG_TEXT)).includes(SAVED), 20000);
  } finally {
    await second.close();
  }
});

test("after a start without the server, the waiting edit is counted and its row opens it; the next start online sends it at once", async () => {
  const party = "Offline Start Traders";
  const slipPcs = (shell) => shell.run("return document.querySelector('table input[type=number]')?.value ?? null;");
  const bodyText = (shell) => shell.run("return document.body.textContent;");

  // A device of its own, whose form holds no slip of the roads above.
  const device = mkdtempSync(join(tmpdir(), "vantrel-order-drafts-start-"));
  after(() => removeScratch(device));
  const first = await startProgram({ home: device });
  try {
    await signInAsOwner(first);
    await openOrders(first);
    await startSlip(first, party);
    await server.close();
    await typeField(first, "table input[type=number]", "35");
    await poll("the failed save", async () => (await first.run(DIALOG_TEXT)).includes(COULD_NOT_SAVE) || { error: "not yet" }, 30000);
    await first.quit();
  } finally {
    await first.close();
  }

  // A start without the server: the frame counts the edit among the changes
  // to upload, and the draft's row opens the slip as it was left.
  const second = await startProgram({ home: device });
  try {
    await second.waitForUrl(IN_APP, 30000);
    await poll("the banner counting the edit", async () => (await bodyText(second)).includes("1 change(s) will upload") || { error: (await bodyText(second)).slice(0, 300) }, 30000);
    await openOrders(second);
    await poll("the draft's row", () => second.run(
      "const row = [...document.querySelectorAll('tbody tr')].find((candidate) => candidate.textContent.includes(args[0])); if (!row) return false; row.click(); return true;", party), 30000);
    await poll("the restored edit", async () => (await slipPcs(second)) === "35" || { error: `pieces: ${await slipPcs(second)}; page: ${(await bodyText(second)).slice(0, 300)}` }, 20000);
    const text = await bodyText(second);
    assert.ok(!text.includes("Order not found") && !text.includes("Could not load order"), text.slice(0, 300));
    await second.quit();
  } finally {
    await second.close();
  }
  assert.equal((await serverOrders()).find((order) => order.partyName === party)?.lines[0]?.requiredQtyPcs, 20);

  // The server is back: the next start sends the edit on its own, on the
  // page it starts on, without Party orders being opened.
  await server.open();
  const third = await startProgram({ home: device });
  try {
    await third.waitForUrl(IN_APP, 30000);
    await poll("the edit on the server", async () => {
      const drafts = (await serverOrders()).filter((order) => order.partyName === party);
      return drafts[0]?.lines[0]?.requiredQtyPcs === 35 ? drafts : { error: JSON.stringify(drafts.map((order) => order.lines[0]?.requiredQtyPcs)) };
    }, 15000);
    assert.ok(!(await third.url()).includes("/wholesale/orders"), "sent without opening Party orders");
    assert.equal((await serverOrders()).filter((order) => order.partyName === party).length, 1, "one slip is one draft");
  } finally {
    await third.close();
  }
});
