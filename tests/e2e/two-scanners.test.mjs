// Two people packing one slip at once, each in a program of their own (two
// instances of the real program side by side, each with its own data folder):
// the owner and the godown supervisor scan bundles of different products in
// turn. Each scan goes into the scanning user's own pack for its product, so
// none is refused, even right after the other user opened a new pack that
// this screen has already seen empty; every line ends fully packed, one
// product per pack.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { asOwner, OWNER, signInAs, startStub } from "./stub-process.mjs";
import { clickText, poll, SET_FIELD, startProgram } from "./webdriver.mjs";

const SUPERVISOR = "supervisor@testtraders.test";
const PARTY = "Two Scanner Traders";
const ITEMS = {
  brake: { id: "d0000000-0000-4000-8000-000000000001", name: "Brake Pad Set", pcs: 10 },
  oil: { id: "d0000000-0000-4000-8000-000000000002", name: "Engine Oil 1L", pcs: 6 },
  spark: { id: "d0000000-0000-4000-8000-000000000003", name: "Spark Plug", pcs: 20 },
};
const SCAN_FIELD = "input[placeholder='Scan bundle barcode']";
/** The two screens are read often: each step follows the other screen's. */
const QUICK_MS = 150;

let stub;
let owner;
let supervisor;

before(async () => {
  stub = await startStub();
  // Both programs start side by side; each keeps its own data folder.
  [owner, supervisor] = await Promise.all([startProgram(), startProgram()]);
});

after(async () => {
  await Promise.all([owner?.close(), supervisor?.close()]);
  stub?.kill();
});

const BOARD = `
  const status = document.querySelector("section[aria-label='Add scan'] [role=status]");
  return {
    field: document.querySelector("input[placeholder='Scan bundle barcode']")?.value ?? null,
    status: status?.textContent ?? "",
    tone: status?.dataset.tone ?? "",
    scans: document.querySelector("[data-testid=pack-scans]")?.textContent ?? "",
    busy: [...document.querySelectorAll("button")].some((button) => button.textContent.trim() === "Wait…"),
    text: document.body.textContent,
  };`;

/** Scans one bundle on a screen and waits until it sits in that screen's active pack; a refusal fails at once. */
async function scan(shell, who, code) {
  await poll("the scan field", () => shell.run(SET_FIELD, SCAN_FIELD, code), 20000, QUICK_MS);
  await clickText(shell, "Add scan", { match: "includes", timeoutMs: 20000, intervalMs: QUICK_MS });
  const board = await poll(`${code} scanned by ${who}`, async () => {
    const seen = await shell.run(BOARD);
    if (seen.tone === "error") return seen;
    return !seen.busy && seen.scans.includes(code) ? seen : { error: JSON.stringify({ status: seen.status, scans: seen.scans, field: seen.field, busy: seen.busy }) };
  }, 20000, QUICK_MS);
  assert.notEqual(board.tone, "error", `${who}'s scan of ${code} was refused: ${board.status}`);
}

async function openSlip(shell, email) {
  await signInAs(shell, email);
  await shell.run("localStorage.setItem('orvane.warehouse.language', 'en'); return true;");
  await shell.navigate("warehouse/index.html");
  await clickText(shell, PARTY, { selector: "[data-testid=slip-card] button", match: "includes", timeoutMs: 20000, intervalMs: QUICK_MS });
  await poll("the pack view", () => shell.run("return !!document.querySelector(args[0]);", SCAN_FIELD), 20000, QUICK_MS);
}

test("two programs pack one slip at once and every scan is accepted", async () => {
  const created = await asOwner("POST", "/api/v1/wholesale/orders", {
    partyName: PARTY,
    lines: Object.values(ITEMS).map((item) => ({ inventoryItemId: item.id, productName: item.name, requiredQtyPcs: item.pcs })),
  });
  const slipId = created.order.id;
  await Promise.all([openSlip(owner, OWNER.email), openSlip(supervisor, SUPERVISOR)]);

  await scan(owner, "owner", "PB-BRK-0001");
  // The supervisor opens a new pack; the owner's next scan reads the slip
  // again, so the owner's screen holds that pack, still empty.
  await clickText(supervisor, "+ New pack", { match: "includes", timeoutMs: 20000, intervalMs: QUICK_MS });
  await poll("the supervisor's new pack", async () => (await supervisor.run(BOARD)).status.includes("New pack opened") || { error: "not yet" }, 20000, QUICK_MS);
  await scan(owner, "owner", "PB-BRK-0002");
  await poll("the supervisor's pack on the owner's screen", async () => (await owner.run(BOARD)).text.includes("1 empty pack(s) hidden") || { error: "not yet" }, 20000, QUICK_MS);
  // The supervisor fills that pack with spark plugs; the owner's screen has
  // not read the slip since, and the owner now scans oil.
  await scan(supervisor, "supervisor", "PB-SPK-0001");
  await scan(owner, "owner", "PB-OIL-0001");

  // The rest in turn, each user on their own products.
  await scan(supervisor, "supervisor", "PB-SPK-0002");
  await scan(owner, "owner", "PB-OIL-0002");

  const orders = await asOwner("GET", "/api/v1/wholesale/warehouse/orders");
  const slip = orders.orders.find((order) => order.id === slipId);
  assert.ok(slip, "the slip is on the board");
  for (const item of Object.values(ITEMS)) {
    const line = slip.lines.find((entry) => entry.inventoryItemId === item.id);
    assert.equal(line?.packedQtyPcs, item.pcs, `${item.name} packed`);
  }
  const filled = slip.cartons.filter((carton) => carton.items.length > 0);
  for (const carton of filled) {
    const products = new Set(carton.items.map((entry) => entry.bundle.inventoryItemId));
    assert.equal(products.size, 1, `${carton.code} holds one product`);
  }
  // Each user filled packs of their own: none holds a bundle from both screens.
  assert.equal(new Set(filled.map((carton) => carton.openedByUserId)).size, 2);
});
