// What a bill's papers say about the money, read back from the bytes the real
// program sends to the printer. The shop prints tax bills on A4: a silent PDF
// to the counter's raw queue, whose picture holds the payment QR and whose
// text layer states the total. A bill split between cash and UPI asks its QR
// for the UPI part, on the first print and on its Duplicate; an exchange
// started by scanning the old bill's barcode states what was paid after the
// goods that came back, or what went back; the history search finds a bill by
// its barcode; a bill of one rate whose lines each carry an odd paisa of tax
// prints the taxable value, CGST and SGST the server holds for it, its halves
// a paisa apart at most; Save & print pressed while the typed mobile is still
// looked up prints and saves that customer, their GSTIN and IGST; a return
// made on a bill's page is confirmed with its number and prints its credit
// note; and half A4, once saved as the shop's paper, prints silently too.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { DUPLICATE_BUTTON, openBillInProgram, skipReason } from "./bill-page-shell.mjs";
import { readPdfPage, readQr } from "./private-printers.mjs";
import { asOwner, testSurface } from "./stub-process.mjs";
import { clickText, poll, setField } from "./webdriver.mjs";

const MAIN_BRANCH = "b1c2d3e4-0001-4000-8000-000000000001";
// INV-0042 of the fixture: its receipt barcode, tax series "10" and the number's digits.
const INV_0042_BARCODE = "100000000042";
const ENTER = "\uE007";

const skip = skipReason;
let program;
let shell;

const textOf = (css) => shell.run("return document.querySelector(args[0])?.textContent ?? '';", css);

async function openNewBill() {
  await shell.navigate("shop/b/_/invoices/new/index.html?mode=full");
  await poll("the bill editor", () => shell.run("return !!document.querySelector('[data-testid=billing-save-print]');"));
}

/** Save & print once; a press while the offers are still checked saves by itself when they answer. */
async function saveAndPrint() {
  await shell.run("document.querySelector('[data-testid=billing-save-print]').click(); return true;");
}

/** The one PDF job of a print, read back. */
async function printedPdf(what) {
  const [job, ...extra] = await program.counter.waitForJobs(1);
  assert.equal(extra.length, 0, `${what}: one job`);
  assert.equal(job.bytes.subarray(0, 5).toString(), "%PDF-", `${what}: a PDF`);
  return readPdfPage(job.bytes);
}

before(async () => {
  if (skip) return;
  // A shop registered in Maharashtra: a buyer registered in Karnataka is an inter-state sale.
  program = await openBillInProgram({ paperSize: "A4", gstin: "27AAPFU0939F1ZV" });
  shell = program.shell;
  await asOwner("PATCH", `/api/v1/shop/branches/${MAIN_BRANCH}`, { defaultUpiVpa: "testtraders@okaxis" });
  await asOwner("PATCH", `/api/v1/shop/branches/${MAIN_BRANCH}`, { defaultShowUpiQrOnInvoice: true });
});

after(async () => {
  await program?.close();
});

let splitBill = null;

test("a bill split between cash and UPI asks its QR for the UPI part, printed and duplicated", { skip }, async () => {
  await openNewBill();
  await shell.type('input[aria-label="Item name"]', "Split Pads");
  await shell.type('input[aria-label="Price"]', "1250");
  await clickText(shell, "Add item");
  await poll("the line", async () => (await textOf("[data-testid=cart-line-name]")) === "Split Pads");
  await shell.run(
    "[...document.querySelectorAll('label')].find((node) => node.textContent.trim() === 'Split cash + UPI').querySelector('input').click(); return true;",
  );
  await poll("the split", () => shell.run("return !!document.querySelector('input[aria-label=\"UPI part\"]');"));
  await setField(shell, 'input[aria-label="Cash part"]', "999.45");
  await setField(shell, 'input[aria-label="UPI part"]', "250.55");
  await poll("the split typed", () =>
    shell.run("return document.querySelector('input[aria-label=\"UPI part\"]').value === '250.55' && document.querySelector('input[aria-label=\"Cash part\"]').value === '999.45' || undefined;"));
  await saveAndPrint();
  const first = await printedPdf("the split bill");
  splitBill = first.title;
  const pay = new URL(readQr(first.picture));
  assert.equal(pay.protocol, "upi:");
  assert.deepEqual(
    [pay.searchParams.get("pa"), pay.searchParams.get("am"), pay.searchParams.get("tn")],
    ["testtraders@okaxis", "250.55", splitBill],
  );
  assert.match(first.text, /Total Rs\. 1,250\.00/);

  // The full view opens the saved bill; its Duplicate prints the same QR.
  await poll("the bill page", async () => ((await textOf("[data-testid=bill-number]")) === splitBill ? true : undefined));
  await shell.click(DUPLICATE_BUTTON);
  const copy = await printedPdf("the duplicate");
  assert.equal(readQr(copy.picture), pay.href);
});

test("the history search finds a bill by its barcode", { skip }, async () => {
  assert.ok(splitBill, "the split bill was printed");
  const digits = splitBill.replace(/\D/g, "");
  const barcode = `10${digits.slice(-10).padStart(10, "0")}`;
  await shell.navigate("shop/b/_/invoices/index.html");
  await poll("the history's search", () => shell.run("return !!document.querySelector('input[aria-label=\"Search invoice or customer\"]') || undefined;"));
  await shell.type('input[aria-label="Search invoice or customer"]', barcode);
  const found = await poll("the bill found by its barcode", async () => {
    const bills = await shell.run("return [...document.querySelectorAll('[data-testid=invoice-row]')].map((row) => row.getAttribute('data-bill'));");
    // While the code is typed, the answer to a part of it can show for a moment;
    // the list must settle on the whole code's one bill.
    return bills.length === 1 && bills[0] === splitBill ? bills : { error: `rows shown: ${bills.join(", ") || "none"}` };
  });
  assert.deepEqual(found, [splitBill]);
});

/** An amount as the A4 form prints it: grouped the Indian way, with paise. */
const plain = (rupees) => rupees.toLocaleString("en-IN", { minimumFractionDigits: 2, maximumFractionDigits: 2 });

test("a bill of one rate prints the taxable value and the CGST and SGST halves the server holds for it", { skip }, async () => {
  await openNewBill();
  await setField(shell, 'input[aria-label="Tax rate % (fallback)"]', "18");
  // Each line's tax has an odd paisa: added line by line, CGST would run paise above SGST.
  for (const [name, price] of [["Air Filter A", "147.72"], ["Air Filter B", "147.72"], ["Air Filter C", "147.81"]]) {
    await shell.type('input[aria-label="Item name"]', name);
    await shell.type('input[aria-label="Price"]', price);
    await clickText(shell, "Add item");
    await poll(`the line ${name}`, () => shell.run("return [...document.querySelectorAll('[data-testid=cart-line-name]')].some((node) => node.textContent === args[0]) || undefined;", name));
  }
  await saveAndPrint();
  const paper = await printedPdf("the bill of one rate");
  // The bill reaches the server through the outbox, a moment after its print.
  const row = await poll("the bill on the server", async () =>
    (await asOwner("GET", `/api/v1/shop/tax-invoices?q=${encodeURIComponent(paper.title)}`)).items[0]);
  const { sale } = await asOwner("GET", `/api/v1/shop/tax-invoices/${row.id}`);
  const record = sale.pricingJson;
  assert.ok(record.cgstRupees > 0, "a tax bill");
  assert.ok(Math.abs(record.cgstRupees - record.sgstRupees) <= 0.011, `the record's halves ${record.cgstRupees} and ${record.sgstRupees}`);
  assert.match(paper.text, new RegExp(`Total Rs\\. ${plain(Number(sale.totalPaise) / 100).replace(/[.,]/g, "\\$&")}\\b`));

  // The bill page shows the A4 form its Duplicate prints: the same heads as the record.
  await poll("the bill's page", async () => ((await textOf("[data-testid=bill-number]")) === paper.title ? true : undefined));
  const form = await poll("the bill's A4 form", () =>
    shell.run(
      `const root = document.querySelector(".gst-a4-invoice-root");
       if (!root || !root.textContent.includes("Grand Total")) return undefined;
       const amount = (row) => row.querySelector(".c-amt").textContent;
       return {
         taxable: amount(root.querySelector(".subtotal-row")),
         tax: [...root.querySelectorAll(".tax-row")].map((row) => [row.querySelector("em").textContent, amount(row)]),
       };`,
    ),
  );
  assert.deepEqual(form, {
    taxable: plain(record.taxableRupees),
    tax: [["Add : CGST", plain(record.cgstRupees)], ["Add : SGST", plain(record.sgstRupees)]],
  });
});

// INV-0042 sold one brake pad set (₹1,250) and two oils (₹450 each); one oil came back before.
const EXCHANGES = [
  { name: "oil back, brake pads out: ₹800 paid", back: "Engine Oil 1L", out: "8901234500011", shown: "billing-amount-due", paper: /Total Rs\. 800\.00/, words: "Rupees Eight Hundred Only" },
  { name: "brake pads back, oil out: ₹800 refunded", back: "Brake Pad Set", out: "8901234500028", shown: "billing-refund", paper: /Refund Rs\. 800\.00/, words: null },
];

for (const exchange of EXCHANGES) {
  test(`an exchange started from the old bill's scanned barcode states what was paid or refunded (${exchange.name})`, { skip }, async () => {
    await openNewBill();
    await clickText(shell, "Exchange");
    await poll("the exchange dialog", () => shell.run("return !!document.querySelector('[data-testid=exchange-dialog] input[aria-label=\"Bill prefix\"]') || undefined;"));
    // A scanner types into the field that has the cursor: the prefix, which starts filled.
    await shell.type('[data-testid=exchange-dialog] input[aria-label="Bill prefix"]', `${INV_0042_BARCODE}${ENTER}`);
    await poll("the returnable lines of INV-0042", async () => ((await textOf("[data-testid=exchange-dialog]")).includes("INV-0042") ? true : undefined));
    await shell.type(`input[aria-label="Qty back ${exchange.back}"]`, "1");
    await clickText(shell, "Add to invoice", { within: "[data-testid=exchange-dialog]" });
    await shell.type('input[aria-label="Scan barcode"]', `${exchange.out}${ENTER}`);
    // The editor shows the balance: ₹800 due, or ₹800 to give back.
    await poll(`₹800.00 in ${exchange.shown}`, async () => ((await textOf(`[data-testid=${exchange.shown}]`)) === "₹800.00" ? true : undefined));
    await saveAndPrint();
    const paper = await printedPdf("the exchange bill");
    assert.match(paper.text, exchange.paper);
    assert.doesNotMatch(paper.text, /1,250|450/);
    if (!exchange.words) return;
    await poll("the exchange bill's page", async () => ((await textOf("[data-testid=bill-number]")) === paper.title ? true : undefined));
    const form = await poll("the bill's A4 form", async () => {
      const text = await textOf(".gst-a4-invoice-root");
      return text.includes("Grand Total") ? text : undefined;
    });
    assert.ok(form.includes(exchange.words), "the words state what was paid");
    assert.ok(form.includes("Less : Returned goods"), "the returned goods are shown");
  });
}

test("Save & print while the typed mobile is still looked up prints and saves its customer, their GSTIN and IGST", { skip }, async () => {
  // Kiran Rao is registered in Karnataka; the lookup answers 3 s late.
  await testSurface("POST", "/faults", { method: "GET", path: "/api/v1/shop/customers/lookup", delayMs: 3000, times: 1 });
  await openNewBill();
  await setField(shell, 'input[aria-label="Tax rate % (fallback)"]', "18");
  await shell.type('input[aria-label="Item name"]', "IGST Pads");
  await shell.type('input[aria-label="Price"]', "1250");
  await clickText(shell, "Add item");
  await poll("the line", async () => (await textOf("[data-testid=cart-line-name]")) === "IGST Pads");
  await shell.type('input[aria-label="Mobile number"]', "9123456780");
  await saveAndPrint();
  const paper = await printedPdf("the bill of the looked-up customer");
  const row = await poll("the bill on the server", async () =>
    (await asOwner("GET", `/api/v1/shop/tax-invoices?q=${encodeURIComponent(paper.title)}`)).items[0]);
  const { sale } = await asOwner("GET", `/api/v1/shop/tax-invoices/${row.id}`);
  assert.equal(sale.customerName, "Kiran Rao");
  assert.equal(sale.customerGstin, "29ABCDE1234F1Z5");
  assert.equal(sale.pricingJson.placeOfSupply, "29");
  assert.ok(sale.pricingJson.igstRupees > 0, "IGST");
  assert.equal(sale.pricingJson.igstRupees, sale.pricingJson.gstRupees);
  assert.equal(sale.pricingJson.cgstRupees, 0);
  assert.match(paper.text, new RegExp(`Total Rs\\. ${plain(Number(sale.totalPaise) / 100).replace(/[.,]/g, "\\$&")}\\b`));
  // The saved bill's page shows the A4 form its copies print: the same customer, state and IGST.
  await poll("the bill's page", async () => ((await textOf("[data-testid=bill-number]")) === paper.title ? true : undefined));
  const form = await poll("the bill's A4 form", async () => {
    const text = await textOf(".gst-a4-invoice-root");
    return text.includes("Grand Total") ? text : undefined;
  });
  for (const words of ["Kiran Rao", "29ABCDE1234F1Z5", "State (29) — Karnataka", "Add : IGST"]) assert.ok(form.includes(words), `the form says ${words}`);
  assert.ok(!form.includes("Walk-in Customer"), "not a walk-in");
});

test("a return on a bill's page is confirmed with its number and prints its credit note", { skip }, async () => {
  // INV-0043 sold one bottle of oil at ₹450, tax included at 18 %.
  await shell.navigate("shop/b/_/invoices/_/index.html?nativeId=e0000000-0000-4000-8000-000000000043");
  await poll("INV-0043's page", async () => ((await textOf("[data-testid=bill-number]")) === "INV-0043" ? true : undefined));
  await clickText(shell, "Return", { match: "exact" });
  await setField(shell, '[data-testid=return-dialog] input[aria-label="Qty Engine Oil 1L"]', "1");
  await clickText(shell, "Continue", { within: "[data-testid=return-dialog]" });
  await clickText(shell, "Return only", { within: "[data-testid=return-dialog]" });
  await clickText(shell, "Continue", { within: "[data-testid=return-dialog]" });
  await clickText(shell, "Create return receipt", { within: "[data-testid=return-dialog]" });
  const made = await poll("the return's number", async () => {
    const text = await textOf("[data-testid=return-made-number]");
    return /^Receipt RET-\S+$/.test(text) ? text : undefined;
  });
  const returnNumber = made.replace(/^Receipt /, "");
  await clickText(shell, "Print credit note", { within: "[data-testid=return-dialog]" });
  const paper = await printedPdf("the credit note");
  assert.equal(paper.title, returnNumber);
  assert.match(paper.text, new RegExp(`Credit Note ${returnNumber}`));
  assert.match(paper.text, /Refund Rs\. 450\.00/);
  await clickText(shell, "Done", { within: "[data-testid=return-dialog]" });
  const tax = await poll("the refund's tax on the bill", async () => (await textOf("[data-testid=return-tax]")) || undefined);
  assert.equal(tax, `Credit note ${returnNumber} · Taxable value ₹381.36 · CGST ₹34.32 · SGST ₹34.32`);
});

test("half A4, chosen and saved on the invoice settings page, prints silently as A4 does", { skip }, async () => {
  await shell.navigate("shop/b/_/invoices/settings/index.html");
  // The shop has its GSTIN (opened so above), so its tax invoice's settings
  // are saved from the printing tab straight away.
  await clickText(shell, "Printing", { selector: "[role=tab]" });
  await poll("the paper choice", () =>
    shell.run(
      `const paper = [...document.querySelectorAll("select")].find((select) => [...select.options].some((option) => option.value === "A4_HALF"));
       if (!paper) return false;
       Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(paper, "A4_HALF");
       paper.dispatchEvent(new Event("change", { bubbles: true }));
       return paper.value === "A4_HALF";`,
    ));
  await clickText(shell, "Save settings");
  await poll("half A4 saved", async () => {
    const { settings } = await asOwner("GET", "/api/v1/organizations");
    return settings?.shop?.taxInvoice?.paperSize === "A4_HALF" || { error: JSON.stringify(settings?.shop?.taxInvoice ?? null).slice(0, 300) };
  });

  await openNewBill();
  await shell.type('input[aria-label="Item name"]', "Half Sheet Pads");
  await shell.type('input[aria-label="Price"]', "640");
  await clickText(shell, "Add item");
  await poll("the line", async () => (await textOf("[data-testid=cart-line-name]")) === "Half Sheet Pads");
  await saveAndPrint();
  // One silent PDF job at the counter's queue; the system's print dialog would send none.
  const page = await printedPdf("the half A4 bill");
  assert.match(page.text, /Total Rs\. 640\.00/);
});
