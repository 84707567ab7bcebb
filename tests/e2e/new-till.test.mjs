// A new till of a shop at size billing at once. The stub holds a year of a
// wholesaler's trade (size M: 5,000 items, 2,000 customers, 20,000 bills; its
// seeding takes a few seconds), and another computer of the shop has already
// billed TT/<year>/0001-0018, pushed through the sync route as its outbox
// pushes them. The program starts with an empty profile and signs in while
// the server holds back every catalogue pull; the bill is made at once, while
// the first pull is still under way and no page of it has reached this
// computer. Its preview and the bill Save & print puts on the printer carry
// 0019, the number after the shop's last; once the pull is let through the
// server stores the bill under that number, a search for any of the shop's
// numbers finds one bill, and the next bill is 0020.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { listener, schedulerMissing, startCupsd, startProgramOn } from "./private-printers.mjs";
import { COUNT_LOCAL_ROWS } from "./local-store.mjs";
import { asOwner, FIXTURE_ORG_ID, seedCounterShopAtSize, startStub, testSurface } from "./stub-process.mjs";
import { poll as pollFor } from "./webdriver.mjs";

const SIZE = "M";
const MAIN_BRANCH = "b1c2d3e4-0001-4000-8000-000000000001";
const OTHER_TILL_BILLS = 18;
/** Every catalogue pull waits this long at the server until the test lets them through. */
const PULL_HELD_MS = 20000;
const STEP_MS = 60000;

let stub;
let cups;
let shell;
let seeded;
const printer = listener({ timed: true });
const skip = schedulerMissing;

/** `poll` with this road's bound for a step. */
const poll = (what, read, timeoutMs = STEP_MS) => pollFor(what, read, timeoutMs);

const began = Date.now();
const elapsed = () => `${((Date.now() - began) / 1000).toFixed(1)} s`;

/** The shop's series this year as every till numbers it: the shop's name's code and the fiscal year in India (April to March). */
function series() {
  const [year, month] = new Intl.DateTimeFormat("en-CA", { timeZone: "Asia/Kolkata", year: "numeric", month: "numeric" })
    .formatToParts(new Date())
    .filter((part) => part.type === "year" || part.type === "month")
    .map((part) => Number(part.value));
  const first = month >= 4 ? year : year - 1;
  const two = (value) => String(value % 100).padStart(2, "0");
  return `TT/${two(first)}-${two(first + 1)}`;
}
const numberOf = (sequence) => `${series()}/${String(sequence).padStart(4, "0")}`;

/** The other computer's bills, pushed as its outbox pushes them. */
async function otherTillBills() {
  const items = Array.from({ length: OTHER_TILL_BILLS }, (_, index) => {
    const id = `7e57c0de-0000-4000-8000-${String(index + 1).padStart(12, "0")}`;
    return {
      id,
      kind: "sale.create",
      payload: {
        clientId: id,
        billNumber: numberOf(index + 1),
        invoiceKind: "TAX",
        branchId: MAIN_BRANCH,
        paymentMethod: "CASH",
        totalRupees: 100,
        items: [{ name: "Fan Belt", qty: 1, priceRupees: 100 }],
      },
    };
  });
  const { results } = await asOwner("POST", "/api/v1/sync/push", { items });
  assert.deepEqual(results.map((result) => result.status), Array(OTHER_TILL_BILLS).fill("applied"));
}

const serverBills = async () => (await testSurface("GET", `/sync-state?organizationId=${FIXTURE_ORG_ID}`)).sales;
const pullsAsked = async () =>
  (await testSurface("GET", "/requests")).requests.filter((request) => request.method === "GET" && request.path === "/api/v1/sync/pull").length;
const localItems = () => shell.run(COUNT_LOCAL_ROWS, "inventory", FIXTURE_ORG_ID);
const cartQty = () => shell.run("return [...document.querySelectorAll('[data-testid=cart-line-qty]')].reduce((sum, node) => sum + Number(node.textContent || 0), 0);");
const previewText = () => shell.run("return document.querySelector('[data-testid=bill-preview]')?.textContent ?? '';");

before(async () => {
  if (skip) return;
  cups = await startCupsd();
  cups.addRawQueue("Counter", await printer.start());
  cups.setDefault("Counter");
  stub = await startStub();
  seeded = await seedCounterShopAtSize(SIZE);
  await otherTillBills();
  // The catalogue comes down slowly: every pull, this computer's first among them, waits at the server.
  await testSurface("POST", "/faults", { path: "/api/v1/sync/pull", delayMs: PULL_HELD_MS });
  await testSurface("POST", "/faults", { path: "/api/v1/sync/wholesale/pull", delayMs: PULL_HELD_MS });
  await testSurface("DELETE", "/requests");
});

after(async () => {
  await shell?.close();
  stub?.kill();
  cups?.stop();
  printer.server.close();
});

/** Scans an item onto a new bill, waits for its preview to show `number`, and presses Save & print (with `print`, waiting for its one job) or Save; resolves with the saved bill's number. */
async function billWith(item, number, { print }) {
  await shell.navigate("shop/b/_/invoices/new/index.html?mode=full");
  await poll("the bill editor", async () =>
    (await shell.run("return !!document.querySelector('[data-testid=billing-save-print]') && !!document.querySelector('input[aria-label=\"Scan barcode\"]');")) || undefined);
  await shell.type('input[aria-label="Scan barcode"]', `${item.barcode}\uE007`);
  await poll(`the line of ${item.name}`, async () => ((await cartQty()) === 1 ? true : undefined));
  await poll(`the preview showing ${number}`, async () => ((await previewText()).includes(number) ? true : undefined)).catch(async (error) => {
    throw new Error(`${error.message}; the preview: ${await previewText()}`);
  });
  await shell.run(`document.querySelector('[data-testid=${print ? "billing-save-print" : "billing-save"}]').click(); return true;`);
  const saying = async (error) => {
    const said = await shell
      .run("return [location.href, ...['billing-alert', 'billing-notice'].map((id) => document.querySelector(`[data-testid=${id}]`)?.textContent ?? null)];")
      .catch(() => null);
    throw new Error(`${error.message}; the page and what it says: ${JSON.stringify(said)}`);
  };
  if (print) {
    const printed = await printer.waitForJobs(1, 1500, STEP_MS).catch(saying);
    assert.equal(printed.length, 1, "one print job");
  }
  return poll("the saved bill", async () =>
    // The saved bill's page, or the editor's word that it saved it.
    shell.run(`
      if (location.href.includes('/invoices/_/')) return document.querySelector('[data-testid=bill-number]')?.textContent || undefined;
      return /^Invoice (.+) saved$/.exec(document.querySelector('[data-testid=billing-notice]')?.textContent ?? '')?.[1];`),
  ).catch(saying);
}

test("a new till at size bills at once while its first pull is held, and numbers the bill after the shop's last", { skip }, async () => {
  assert.deepEqual([seeded.items, seeded.bills], [5000, 20000]);
  shell = await startProgramOn(cups, { env: { VANTREL_HARDWARE_ACCELERATION: "never" } });
  console.log(`new till: signed in at ${elapsed()}`);

  const [item, nextItem] = seeded.sampleItems;
  const expected = numberOf(OTHER_TILL_BILLS + 1);
  const first = await billWith(item, expected, { print: true });
  // The bill came while the first pull was under way: asked, and none of its pages here yet.
  assert.ok((await pullsAsked()) >= 1, "the first pull was asked before the bill");
  assert.equal(await localItems(), 0, "no page of the first pull had reached this computer");
  assert.equal(first, expected, "the saved (and printed) bill's number");
  console.log(`new till: ${first} printed during the first pull at ${elapsed()}`);

  // The pulls go through again; the bill reaches the server under its number.
  await testSurface("DELETE", "/faults");
  const bills = await poll("the bill on the server", async () => {
    const stored = await serverBills();
    return stored.length === OTHER_TILL_BILLS + 1 ? stored : undefined;
  }, 90000);
  const mine = bills.find((bill) => bill.localBillNumber === expected);
  assert.equal(mine?.billNumber, expected, `the server keeps the printed number: ${JSON.stringify(mine)}`);
  const numbers = bills.map((bill) => bill.billNumber);
  assert.equal(new Set(numbers).size, numbers.length, `no two bills share a number: ${numbers.join(", ")}`);
  console.log(`new till: the server holds ${expected} at ${elapsed()}`);

  // The next bill (saved without printing) carries on after it, whatever the pull, still coming down, says.
  const second = await billWith(nextItem, numberOf(OTHER_TILL_BILLS + 2), { print: false });
  assert.equal(second, numberOf(OTHER_TILL_BILLS + 2), "the next bill's number");
  await poll("the next bill on the server", async () => ((await serverBills()).length === OTHER_TILL_BILLS + 2 ? true : undefined), 90000);

  // A search for each number of the shop's series finds that one bill alone.
  for (let sequence = 1; sequence <= OTHER_TILL_BILLS + 2; sequence += 1) {
    const number = numberOf(sequence);
    const found = await asOwner("GET", `/api/v1/shop/tax-invoices?q=${encodeURIComponent(number)}`);
    assert.deepEqual(found.items.map((bill) => bill.billNumber), [number], `the search for ${number}`);
  }
  console.log(`new till: done at ${elapsed()}`);
});
