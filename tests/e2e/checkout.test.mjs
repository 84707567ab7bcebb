// A bill at the counter in the real program, cut off from the server: one
// press of Save & print (never repeated) gives the bill a local number at once and its ESC/POS receipt reaches
// the receipt printer (a private CUPS scheduler's raw queue that delivers to a
// loopback listener) once; back online, the sale is pushed once and keeps the
// number it was printed with, on the server and in the local store. A double press
// makes one bill and one print job, and the same bill posted again with its
// client id is still one bill. Online, the counter previews the number a bill
// will get, the bill reaches the server within seconds of the press with
// nobody pressing Sync (though the page moves on to the saved bill), keeps
// the number through the sync, and the history finds it by it.
// An exchange on a bill's page reads as its dialog said, before and after the
// sync. The branch's own UPI id prints as the payment QR of a bill paid by UPI
// and the bill keeps that choice; a bill split between cash and UPI prints a QR
// for the UPI part, read back from the receipt's raster, on the first print and
// its Duplicate. A logout while a bill waits to upload asks first.
// A fresh install whose first pull has not come back yet previews and numbers
// its first tax bill in the shop's one series (the shop's store code, never
// the empty "Z"), and the next bill after the pull carries on from it.
import assert from "node:assert/strict";
import { createServer } from "node:net";
import { after, before, test } from "node:test";

import { decodeRaster, readBarcode, readQr, schedulerMissing, startCupsd, startProgramOn } from "./private-printers.mjs";
import { asOwner, OWNER, SERVER_ORIGIN, startStub, testSurface as surface } from "./stub-process.mjs";
import { LOCAL_ROWS } from "./local-store.mjs";
import { clickText, poll, setField } from "./webdriver.mjs";

const ORG_ID = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";
const MAIN_BRANCH = "b1c2d3e4-0001-4000-8000-000000000001";
const ARRIVAL_MS = 30000;
/** A bill saved while the server answers is pushed within 2 s; this bound leaves room for a loaded machine. */
const ONLINE_UPLOAD_MS = 10000;
const LOCAL_NUMBER = /^[A-Z0-9]{1,4}\/\d{2}-\d{2}\/\d{4,}$/;

// ---------------------------------------------------------------------------
// The receipt printer: a loopback listener, one connection per job, with the
// time its last byte arrived.

function receiptPrinter() {
  const jobs = [];
  const waiters = [];
  const server = createServer((socket) => {
    const chunks = [];
    socket.on("data", (chunk) => chunks.push(chunk));
    socket.on("end", () => {
      jobs.push({ bytes: Buffer.concat(chunks), at: Date.now() });
      for (const wake of waiters.splice(0)) wake();
    });
  });
  return {
    server,
    async start() {
      await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
      return server.address().port;
    },
    /** The jobs that arrived, once `count` have, after a settling wait that would catch an extra one. */
    async waitForJobs(count, settleMs = 3000) {
      const until = Date.now() + ARRIVAL_MS;
      while (jobs.length < count) {
        assert.ok(Date.now() < until, `expected ${count} print jobs, got ${jobs.length}`);
        await new Promise((resolve) => {
          waiters.push(resolve);
          setTimeout(resolve, 250);
        });
      }
      await new Promise((resolve) => setTimeout(resolve, settleMs));
      return jobs.splice(0);
    },
  };
}



// ---------------------------------------------------------------------------
// The stub server and its test surface

/** A bill posted straight to the stub as the owner, with its client id as the key. */
async function postBill(payload) {
  const { accessToken } = await surface("POST", "/tokens", { email: OWNER.email });
  const response = await fetch(`${SERVER_ORIGIN}/api/v1/shop/tax-invoices`, {
    method: "POST",
    headers: {
      Authorization: `Bearer ${accessToken}`,
      "Content-Type": "application/json",
      "X-Organization-Id": ORG_ID,
      "X-Branch-Id": MAIN_BRANCH,
      "Idempotency-Key": payload.clientId,
    },
    body: JSON.stringify(payload),
  });
  return (await response.json()).data;
}

/** The sale items of every push the stub received after log entry `afterSeq`. */
async function pushedSales(afterSeq) {
  const { requests } = await surface("GET", "/requests");
  return requests
    .filter((entry) => entry.seq > afterSeq && entry.method === "POST" && entry.path === "/api/v1/sync/push")
    .flatMap((entry) => entry.body?.items ?? [])
    .filter((item) => item.kind === "sale.create");
}

async function lastLogSeq() {
  const { requests } = await surface("GET", "/requests");
  return requests.at(-1)?.seq ?? 0;
}

// ---------------------------------------------------------------------------
// The page


const printer = receiptPrinter();
let cups;
let stub;
let shell;
const skip = schedulerMissing;

before(async () => {
  if (skip) return;
  const port = await printer.start();
  cups = await startCupsd();
  cups.addRawQueue("Counter", port);
  cups.setDefault("Counter");

  stub = await startStub();
  // The shop prints its tax bills on the 80 mm counter printer.
  await surface("POST", "/organization", { settings: { shop: { brandName: "Test Traders", invoice: { paperSize: "80mm" } } } });

  // A fresh install: the first pull does not come back until the first test has billed.
  await surface("POST", "/faults", { method: "GET", path: "/api/v1/sync/pull", status: 503, code: "UNAVAILABLE", message: "down" });
  shell = await startProgramOn(cups);
});

/** The first pull, once let through, has filled the local store. */
async function firstSync() {
  await surface("DELETE", "/faults");
  let askedAt = 0;
  await poll("the sync chip to settle", async () => {
    // The pull that failed is retried later; a press of the chip now, once in a while, asks at once.
    if (Date.now() - askedAt > 5000) {
      askedAt = Date.now();
      await shell.run("document.querySelector('[data-testid=sync-status-chip]')?.click(); return true;").catch(() => undefined);
    }
    const chip = await shell.run("return document.querySelector('[data-testid=sync-status-chip]')?.textContent ?? '';");
    return chip.includes('Synced') ? true : { error: chip };
  }, 60000);
}

after(async () => {
  await shell?.close();
  stub?.kill();
  cups?.stop();
  printer.server.close();
});

async function openNewBill() {
  await shell.navigate("shop/b/_/invoices/new/index.html?mode=full");
  await poll("the bill editor", () => shell.run("return !!document.querySelector('[data-testid=billing-save-print]');"), 30000);
}

async function addManualLine(name, price) {
  await shell.type('input[aria-label="Item name"]', name);
  await shell.type('input[aria-label="Price"]', price);
  await shell.run(
    "[...document.querySelectorAll('button')].find((button) => button.textContent === 'Add item').click(); return true;",
  );
  await poll(`the line ${name}`, () =>
    shell.run("return [...document.querySelectorAll('[data-testid=cart-line-name]')].some((node) => node.textContent === args[0]);", name), 10000);
}

/**
 * Presses Save & print `times` times in one go, once: a press made while the
 * offer preview of the new cart is still out says "Checking offers…" and
 * saves when it answers, so no press is repeated. Answers the time of the press.
 */
async function pressSaveAndPrint(times) {
  const pressedAt = Date.now();
  await shell.run(
    "const button = document.querySelector('[data-testid=billing-save-print]'); for (let i = 0; i < args[0]; i += 1) button.click(); return true;",
    times,
  );
  return pressedAt;
}

function assertReceipt(job, what) {
  assert.deepEqual([...job.subarray(0, 8)], [0x1d, 0x57, 0x30, 0x02, 0x1d, 0x4c, 0x00, 0x00], `${what}: print-area header`);
  assert.ok(job.indexOf(Buffer.from([0x1d, 0x76, 0x30])) > 0, `${what}: a raster band`);
  assert.ok(job.indexOf(Buffer.from([0x1d, 0x56, 0x01])) > 0, `${what}: a cut`);
}

const previewedNumber = () =>
  poll("the preview's bill number", async () => /[A-Z0-9]{1,4}\/\d{2}-\d{2}\/\d{4,}/.exec(await shell.run("return document.querySelector('[data-testid=bill-preview]')?.textContent ?? '';"))?.[0], 30000);

test("a fresh install's first bill, made before its first pull, is previewed and numbered in the shop's series", { skip }, async () => {
  try {
    await openNewBill();
    // "Test Traders": the shop's store code is TT, as the server's pull would say.
    const previewed = await previewedNumber();
    assert.match(previewed, /^TT\/\d{2}-\d{2}\/0001$/, `the first bill's preview: ${previewed}`);
    await addManualLine("First Belt", "99");
    await pressSaveAndPrint(1);
    await printer.waitForJobs(1);
    const sale = await poll("the first local sale", async () =>
      (await shell.run(LOCAL_ROWS, "sales", ORG_ID)).find((row) => (row.items ?? []).some((line) => line.name === "First Belt")), 20000);
    assert.equal(sale.billNumber, previewed, "the first bill has the previewed number");
  } finally {
    await firstSync();
  }
  // The first bill reaches the server under the number it was printed with.
  let askedAt = Date.now();
  const synced = await poll("the first bill synced", async () => {
    if (Date.now() - askedAt > 5000) {
      askedAt = Date.now();
      await syncNow();
    }
    const row = (await shell.run(LOCAL_ROWS, "sales", ORG_ID)).find((entry) => (entry.items ?? []).some((line) => line.name === "First Belt"));
    return row && row._pendingSync !== true ? row : undefined;
  }, 60000).catch(async (error) => {
    const row = (await shell.run(LOCAL_ROWS, "sales", ORG_ID)).find((entry) => (entry.items ?? []).some((line) => line.name === "First Belt"));
    const outbox = await shell.run(LOCAL_ROWS, "outbox", ORG_ID).catch(() => null);
    throw new Error(`${error.message}: ${JSON.stringify({ row, outbox })}`);
  });
  assert.match(synced.billNumber, /^TT\/\d{2}-\d{2}\/0001$/);
  // After the pull the series carries on under the same code.
  await openNewBill();
  const next = await previewedNumber();
  assert.match(next, /^TT\/\d{2}-\d{2}\/\d{4,}$/, `the next bill's preview: ${next}`);
  assert.notEqual(next.slice(-4), "0001", "the series carries on");
});

test("a bill made while cut off prints once, gets a local number, and keeps it after sync", { skip }, async () => {
  await openNewBill();
  // Cut off: every call to the server's API drops its connection.
  await surface("POST", "/faults", { path: "/api/*", drop: true });

  await addManualLine("Offline Belt", "250");
  const pressedAt = await pressSaveAndPrint(1);
  const [receipt, ...extra] = await printer.waitForJobs(1);
  assert.equal(extra.length, 0, "one print job");
  assertReceipt(receipt.bytes, "offline bill");
  console.log(`checkout: press to last receipt byte ${receipt.at - pressedAt} ms (offline, 80 mm, CUPS raw queue)`);

  const sales = await poll("the local sale", async () => {
    const rows = await shell.run(LOCAL_ROWS, "sales", ORG_ID);
    const mine = rows.filter((row) => (row.items ?? []).some((line) => line.name === "Offline Belt"));
    return mine.length > 0 ? mine : undefined;
  }, 20000);
  assert.equal(sales.length, 1, "one local sale");
  const [sale] = sales;
  assert.match(sale.billNumber, LOCAL_NUMBER);
  assert.equal(sale._pendingSync, true);
  assert.ok(!JSON.stringify(sale).includes("retailUnlockCode"));

  // Back online: the sale is pushed once and keeps its printed number.
  await surface("DELETE", "/faults");
  const since = await lastLogSeq();
  await poll("the synced sale in the local store", async () => {
    await shell.run("document.querySelector('[data-testid=sync-status-chip]')?.click(); return true;").catch(() => undefined);
    const rows = await shell.run(LOCAL_ROWS, "sales", ORG_ID);
    const synced = rows.find((row) => row.id === sale.id);
    return synced && synced._pendingSync !== true ? synced : undefined;
  }, 90000);
  const kept = (await shell.run(LOCAL_ROWS, "sales", ORG_ID)).find((row) => row.id === sale.id);
  assert.equal(kept.billNumber, sale.billNumber, "the printed number stays");
  await new Promise((resolve) => setTimeout(resolve, 2000));
  const pushes = (await pushedSales(since)).filter((item) => item.id === sale.id || item.payload?.clientId === sale.id);
  assert.equal(pushes.length, 1, "pushed exactly once");

  // The same bill posted again under its client id is the same bill.
  const again = await postBill({ ...pushes[0].payload, clientId: sale.id, idempotencyKey: sale.id });
  const synced = (await shell.run(LOCAL_ROWS, "sales", ORG_ID)).find((row) => row.id === sale.id);
  assert.equal(again.id, sale.id);
  assert.equal(again.billNumber, synced.billNumber);
});

test("a double press makes one bill and one print job", { skip }, async () => {
  await openNewBill();
  await addManualLine("Double Chain", "120");
  await pressSaveAndPrint(2);
  const jobs = await printer.waitForJobs(1, 5000);
  assert.equal(jobs.length, 1, "one print job");
  assertReceipt(jobs[0].bytes, "double press");
  const rows = await shell.run(LOCAL_ROWS, "sales", ORG_ID);
  assert.equal(rows.filter((row) => (row.items ?? []).some((line) => line.name === "Double Chain")).length, 1, "one bill");
});

// ---------------------------------------------------------------------------
// Online bills, exchanges and the logout

const RECENT_TAX_BILL = "e0000000-0000-4000-8000-000000000042";

/** What the road clicks by its text: buttons, and the options of a list. */
const PICKABLE = { selector: "button, [role=option]", timeoutMs: 20000 };

const textOf = (css) => shell.run("return document.querySelector(args[0])?.textContent ?? '';", css);

async function syncNow() {
  await shell.run("document.querySelector('[data-testid=sync-status-chip]')?.click(); return true;").catch(() => undefined);
}

test("a bill printed online carries the number the counter previewed, keeps it through the sync, and the history finds it by it", { skip }, async () => {
  await openNewBill();
  const previewed = await poll("the preview's bill number", async () => /[A-Z0-9]{1,4}\/\d{2}-\d{2}\/\d{4,}/.exec(await textOf("[data-testid=bill-preview]"))?.[0], 30000);
  await addManualLine("Online Gasket", "180");
  const pressedAt = await pressSaveAndPrint(1);
  const saved = await poll("the saved bill on this device", async () =>
    (await shell.run(LOCAL_ROWS, "sales", ORG_ID)).find((row) => (row.items ?? []).some((line) => line.name === "Online Gasket")), ONLINE_UPLOAD_MS);
  await poll("the bill on the server, with nobody pressing Sync", async () => {
    const { sales } = await surface("GET", `/sync-state?organizationId=${ORG_ID}`);
    return sales.some((row) => row.id === saved.id) || undefined;
  }, ONLINE_UPLOAD_MS - (Date.now() - pressedAt));
  console.log(`checkout: the online bill reached the server ${((Date.now() - pressedAt) / 1000).toFixed(1)} s after the press`);
  const [receipt, ...extra] = await printer.waitForJobs(1);
  assert.equal(extra.length, 0, "one print job");
  assertReceipt(receipt.bytes, "online bill");

  const sale = await poll("the synced sale", async () => {
    const rows = await shell.run(LOCAL_ROWS, "sales", ORG_ID);
    const mine = rows.find((row) => row.id === saved.id);
    return mine && mine._pendingSync !== true ? mine : undefined;
  }, 30000);
  assert.equal(sale.billNumber, previewed, "the bill got the previewed number");
  const { sales } = await surface("GET", `/sync-state?organizationId=${ORG_ID}`);
  assert.equal(sales.find((row) => row.id === sale.id)?.billNumber, previewed, "the server keeps the printed number");

  await shell.navigate("shop/b/_/invoices/index.html");
  await poll("the history's search", () => shell.run("return !!document.querySelector('input[aria-label=\"Search invoice or customer\"]') || undefined;"), 30000);
  await shell.type('input[aria-label="Search invoice or customer"]', previewed);
  const found = await poll("the bill found by its number", async () => {
    const bills = await shell.run("return [...document.querySelectorAll('[data-testid=invoice-row]')].map((row) => row.getAttribute('data-bill'));");
    return bills.length === 1 && bills[0] === previewed ? bills : undefined;
  }, 30000);
  assert.deepEqual(found, [previewed]);
});

test("an exchange on a bill's page reads as its dialog said, before and after the sync", { skip }, async () => {
  await shell.navigate(`shop/b/_/invoices/_/index.html?nativeId=${RECENT_TAX_BILL}`);
  await poll("the bill page", async () => ((await textOf("[data-testid=bill-number]")) === "INV-0042" ? true : undefined), 30000);
  await clickText(shell, "Return", { ...PICKABLE, within: "main" });
  await poll("the returnable lines", () => shell.run("return !!document.querySelector('input[aria-label=\"Qty Engine Oil 1L\"]') || undefined;"), 30000);
  await shell.type('input[aria-label="Qty Engine Oil 1L"]', "1");
  await clickText(shell, "Continue", { ...PICKABLE, within: "[data-testid=return-dialog]" });
  await clickText(shell, "Exchange", { ...PICKABLE, within: "[data-testid=return-dialog]" });
  await clickText(shell, "Continue", { ...PICKABLE, within: "[data-testid=return-dialog]" });
  // The replacement: the brake pad set, picked from stock.
  await clickText(shell, "Search products", { ...PICKABLE, within: "[data-testid=return-dialog]" });
  await clickText(shell, "Brake Pad Set", { ...PICKABLE, within: "[data-testid=return-dialog] [role=listbox]" });
  // A product's only variant is taken as it is picked; else the variant is chosen.
  await poll("the replacement line", () =>
    shell.run(`if (document.querySelectorAll('[data-testid=replacement-line]').length === 1) return true;
      const select = document.querySelector('[data-testid=return-dialog] select');
      if (select && !select.disabled && select.options.length > 1 && select.value === '') {
        Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(select, select.options[1].value);
        select.dispatchEvent(new Event('change', { bubbles: true }));
      }
      return undefined;`), 20000);
  await clickText(shell, "Continue", { ...PICKABLE, within: "[data-testid=return-dialog]" });
  await poll("the balance", async () => ((await textOf("[data-testid=settlement]")) === "Customer pays: ₹800" ? true : undefined), 20000);
  await clickText(shell, "Create exchange receipt", { ...PICKABLE, within: "[data-testid=return-dialog]" });

  const rowLines = () =>
    shell.run(`const row = [...document.querySelectorAll('[data-testid=returns-panel] li')].find((node) => node.textContent.includes('Replacement:'));
      return row ? [...row.querySelectorAll('p')].map((node) => node.textContent) : null;`);
  // The oil taken back is credited with its tax: 18 % out of ₹450.
  const asTheDialogSaid = ["Returned: Engine Oil 1L × 1", "Replacement: Brake Pad Set × 1", "Customer paid ₹800", "Taxable value ₹381.36 · CGST ₹34.32 · SGST ₹34.32"];
  const rowLinesRead = async () => {
    const lines = await rowLines();
    // The credit note's number is the one the dialog gave the exchange.
    return lines?.map((line) => line.replace(/^Credit note EX-\S+ · /, ""));
  };
  // (Once the server's receipt is here, which may already be, a line naming the replacement's bill follows.)
  const before = await poll("the exchange on the bill", async () => {
    const lines = await rowLinesRead();
    return lines && lines.length >= 4 ? lines.slice(0, 4) : undefined;
  }, 30000);
  assert.deepEqual(before, asTheDialogSaid, "before the sync");
  const local = await poll("the synced exchange in the local store", async () => {
    await syncNow();
    const rows = await shell.run(LOCAL_ROWS, "returns", ORG_ID);
    const exchange = rows.find((row) => row.type === "EXCHANGE" && row.shopSaleId === RECENT_TAX_BILL);
    return exchange && exchange._pendingSync !== true ? exchange : undefined;
  }, 90000);
  assert.deepEqual(
    [local.additionalPaidPaise, local.lines.map((line) => [line.productName, line.returnQty, line.isExchangeIn])],
    ["80000", [["Engine Oil 1L", 1, false], ["Brake Pad Set", 1, true]]],
  );
  await shell.navigate(`shop/b/_/invoices/_/index.html?nativeId=${RECENT_TAX_BILL}`);
  const after = await poll("the exchange on the reopened bill", async () => {
    const lines = await rowLinesRead();
    return lines && lines.length === 5 ? lines : undefined;
  }, 30000);
  assert.deepEqual(after.slice(0, 4), asTheDialogSaid, "after the sync");
  // The server sold the brake pads on a bill of its own: the row names it and the tax it charged them.
  assert.match(after[4], /^Replacement sold on bill \S+ · Taxable value ₹[\d,]+(\.\d\d)? · (CGST ₹[\d,]+(\.\d\d)? · SGST|IGST) ₹[\d,]+(\.\d\d)?$/, "after the sync");
});

test("the branch's UPI id prints as the bill's payment QR when the cashier has none, and the bill keeps the choice", { skip }, async () => {
  await asOwner("PATCH", `/api/v1/shop/branches/${MAIN_BRANCH}`, { defaultUpiVpa: "testtraders@okaxis" });
  await asOwner("PATCH", `/api/v1/shop/branches/${MAIN_BRANCH}`, { defaultShowUpiQrOnInvoice: true });
  await openNewBill();
  await addManualLine("UPI Wiper", "300");
  await clickText(shell, "UPI", { ...PICKABLE, within: "[role=group][aria-label='Payment method']" });
  await poll("the payment QR on the bill", () =>
    shell.run("return !!document.querySelector('[data-testid=bill-preview] [data-receipt-upi] svg') || undefined;"), 30000);
  const since = await lastLogSeq();
  await pressSaveAndPrint(1);
  const [receipt, ...extra] = await printer.waitForJobs(1);
  assert.equal(extra.length, 0, "one print job");
  assertReceipt(receipt.bytes, "UPI bill");
  const sent = await poll("the bill on the server", async () => {
    await syncNow();
    const { requests } = await surface("GET", "/requests");
    const bodies = requests
      .filter((entry) => entry.seq > since && entry.method === "POST")
      .flatMap((entry) =>
        entry.path === "/api/v1/sync/push"
          ? (entry.body?.items ?? []).filter((item) => item.kind === "sale.create").map((item) => item.payload)
          : entry.path === "/api/v1/shop/tax-invoices" ? [entry.body] : [],
      )
      .filter((body) => (body?.items ?? []).some((line) => line.name === "UPI Wiper"));
    return bodies.length > 0 ? bodies : undefined;
  }, 90000);
  // A push still on its way when the app moves to the bill's page is sent
  // again from there (the server answers it as a duplicate): one bill, whose
  // every send carries the choice.
  const billIds = [...new Set(sent.map((body) => body.clientId))];
  assert.equal(billIds.length, 1, "one bill");
  assert.deepEqual([...new Set(sent.map((body) => body.showUpiQrOnInvoice))], [true]);
  const { sales } = await surface("GET", `/sync-state?organizationId=${ORG_ID}`);
  assert.equal(sales.filter((row) => row.id === billIds[0]).length, 1, "one bill on the server");
});

test("a bill split between cash and UPI prints a QR for the UPI part, on the receipt and its Duplicate", { skip }, async () => {
  // The branch's UPI id is on from the test before.
  await openNewBill();
  await addManualLine("Split Clutch", "1250");
  await shell.run(
    "[...document.querySelectorAll('label')].find((node) => node.textContent.trim() === 'Split cash + UPI').querySelector('input').click(); return true;",
  );
  await poll("the split", () => shell.run("return !!document.querySelector('input[aria-label=\"UPI part\"]') || undefined;"), 20000);
  await setField(shell, 'input[aria-label="Cash part"]', "999.45");
  await setField(shell, 'input[aria-label="UPI part"]', "250.55");
  await poll("the receipt's payment row", async () =>
    ((await textOf("[data-testid=bill-preview]")).includes("CASH ₹999.45 + UPI ₹250.55") ? true : undefined), 20000);
  await pressSaveAndPrint(1);
  const [receipt, ...extra] = await printer.waitForJobs(1).catch(async (error) => {
    throw new Error(`${error.message}; the editor says: ${JSON.stringify(await textOf("[data-testid=billing-alert]").catch(() => null))}, on ${await shell.url()}`);
  });
  assert.equal(extra.length, 0, "one print job");
  const raster = decodeRaster(receipt.bytes);
  const pay = new URL(readQr(raster));
  assert.deepEqual([pay.searchParams.get("pa"), pay.searchParams.get("am")], ["testtraders@okaxis", "250.55"]);
  const bill = pay.searchParams.get("tn");
  assert.equal(readBarcode(raster), `10${bill.replace(/\D/g, "").slice(-10).padStart(10, "0")}`, "the bill barcode");

  // The full view opens the saved bill: it reads the split, and its Duplicate prints the same QR.
  await poll("the saved bill's page", async () => ((await textOf("[data-testid=bill-number]")) === bill ? true : undefined), 30000);
  await poll("the page's payment row", async () => ((await textOf("main")).includes("CASH ₹999.45 + UPI ₹250.55") ? true : undefined), 20000);
  await clickText(shell, "Duplicate", { ...PICKABLE, within: "[data-testid=bill-actions]" });
  const [copy] = await printer.waitForJobs(1);
  assert.equal(readQr(decodeRaster(copy.bytes)), pay.href);

  // Synced, the device's copy of the bill still keeps the split and the UPI id it printed.
  const synced = await poll("the synced split bill", async () => {
    await syncNow();
    const rows = await shell.run(LOCAL_ROWS, "sales", ORG_ID);
    const mine = rows.find((row) => row.billNumber === bill);
    return mine && mine._pendingSync !== true ? mine : undefined;
  }, 90000);
  const kept = typeof synced.pricingJson === "string" ? JSON.parse(synced.pricingJson) : synced.pricingJson;
  assert.deepEqual(
    [kept?.splitPayments, kept?.upiVpa],
    [[{ method: "CASH", amountRupees: 999.45 }, { method: "UPI", amountRupees: 250.55 }], "testtraders@okaxis"],
  );
});

test("a logout while a bill waits to upload asks first, with the count, and the bill stays", { skip }, async () => {
  // The server takes no pushes: the bill waits on this device.
  await surface("POST", "/faults", { path: "/api/v1/sync/push", drop: true });
  await openNewBill();
  await addManualLine("Waiting Hose", "90");
  await pressSaveAndPrint(1);
  await printer.waitForJobs(1);
  const sale = await poll("the waiting sale", async () => {
    const rows = await shell.run(LOCAL_ROWS, "sales", ORG_ID);
    return rows.find((row) => (row.items ?? []).some((line) => line.name === "Waiting Hose"));
  }, 20000);
  assert.equal(sale._pendingSync, true);

  await shell.navigate("settings/profile/index.html");
  // A press while the page is still settling can be lost with the component
  // it went to: pressed again while the page shows neither the question nor
  // the sign-in page.
  let seen = null;
  let pressedAt = 0;
  const question = await poll("the question", async () => {
    seen = await shell.run("return { url: location.href, dialog: document.querySelector('[data-testid=confirm-dialog]')?.textContent ?? null };");
    if (!seen.dialog && seen.url.includes("/settings/profile") && Date.now() - pressedAt > 5000) {
      await clickText(shell, "Logout", { ...PICKABLE, within: "[data-testid=profile-page]" });
      pressedAt = Date.now();
    }
    return seen.dialog || undefined;
  }, 30000).catch((error) => {
    throw new Error(`${error.message}; last: ${JSON.stringify(seen)}`);
  });
  assert.ok(
    question.includes("1 bill has not synced yet. It stays on this device and uploads after you sign in again. Log out now?"),
    question,
  );
  await clickText(shell, "Log out", { ...PICKABLE, within: "[data-testid=confirm-dialog]" });
  await shell.waitForUrl((url) => url.includes("/login"), 30000);
  const kept = (await shell.run(LOCAL_ROWS, "sales", ORG_ID)).find((row) => row.id === sale.id);
  assert.equal(kept?._pendingSync, true, "the bill stays on the device");
  await surface("DELETE", "/faults");
});
