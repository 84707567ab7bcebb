// Printing from a page of the real program: bills, label batches and a staff
// card printed through the application's own print entries (a probe bundled
// from the web app's modules and loaded by the driver) must reach a private
// CUPS scheduler's raw queues and a loopback network printer byte for byte.
import assert from "node:assert/strict";
import { dirname, join } from "node:path";
import { after, before, test } from "node:test";
import { pathToFileURL } from "node:url";

import { bundleProbe, webRequire } from "./page-probe.mjs";
import { decodeRaster, listener, readBarcode, schedulerMissing, startCupsd, startProgramOn } from "./private-printers.mjs";
import { startStub } from "./stub-process.mjs";


// ---------------------------------------------------------------------------
// What the printers received, read back

async function readPdf(bytes) {
  const pdfjs = await import(pathToFileURL(webRequire.resolve("pdfjs-dist/legacy/build/pdf.mjs")).href);
  const standardFontDataUrl = `${join(dirname(webRequire.resolve("pdfjs-dist/package.json")), "standard_fonts")}/`;
  const pdf = await pdfjs.getDocument({ data: new Uint8Array(bytes), isEvalSupported: false, standardFontDataUrl }).promise;
  const { info } = await pdf.getMetadata();
  const page = await pdf.getPage(1);
  const text = (await page.getTextContent()).items.map((item) => item.str).join(" ");
  const pages = pdf.numPages;
  // The page in points, and the size of the first picture drawn on it.
  const size = page.view.map((value) => Math.round(value));
  const operators = await page.getOperatorList();
  const at = operators.fnArray.indexOf(pdfjs.OPS.paintImageXObject);
  const picture = at < 0 ? null : await new Promise((resolve) => page.objs.get(operators.argsArray[at][0], resolve));
  await pdf.destroy();
  return { title: info.Title, pages, text, size, picture: picture && { width: picture.width, height: picture.height } };
}

/** The print probe as one classic script, built from the web app's own modules. */
const buildProbe = () => bundleProbe("e2e/shell-print-probe.ts", "shellPrintProbe");

// ---------------------------------------------------------------------------

const counter = listener();
const labels = listener();
const network = listener();
let cups;
let stub;
let shell;
let probeBundle;
const skip = schedulerMissing;

before(async () => {
  if (skip) return;
  const [counterPort, labelsPort] = await Promise.all([counter.start(), labels.start(), network.start()]);
  cups = await startCupsd();
  cups.addRawQueue("Counter", counterPort);
  cups.addRawQueue("Labels", labelsPort);
  cups.setDefault("Counter");

  let bundle;
  [stub, bundle] = await Promise.all([startStub(), buildProbe()]);
  probeBundle = bundle;

  shell = await startProgramOn(cups);
  await loadProbe();
});

after(async () => {
  await shell?.close();
  stub?.kill();
  cups?.stop();
  for (const printer of [counter, labels, network]) printer.server.close();
});

async function loadProbe() {
  await shell.run(`${probeBundle}\nreturn typeof window.__shellPrintProbe;`);
}

/** Calls the probe in the page; a page move since the last call reloads it first. */
async function probe(name, ...args) {
  if (!(await shell.run("return !!window.__shellPrintProbe;"))) await loadProbe();
  return shell.run(`return await window.__shellPrintProbe[args[0]](...args.slice(1));`, name, ...args);
}

test("80 mm receipts reach the counter by name, as the default printer, and over TCP", { skip }, async () => {
  const cases = [
    { bill: "TT/E2E/0001", receipt: { printerName: "Counter" }, printer: counter, renderer: "thermal_preview" },
    { bill: "TT/E2E/0002", receipt: { matchPreview: false }, printer: counter, renderer: "thermal_canvas" },
    {
      bill: "TT/E2E/0003",
      receipt: { connection: "network", host: "127.0.0.1", port: network.server.address().port, matchPreview: false },
      printer: network,
      renderer: "thermal_canvas",
    },
  ];
  for (const { bill, receipt, printer, renderer } of cases) {
    const { result, fallbacks } = await probe("receipt", bill, "80mm", receipt);
    assert.deepEqual(fallbacks, [], bill);
    assert.deepEqual(result, { ok: true, channel: "direct", copies: 1, renderer }, bill);
    const [job, ...extra] = await printer.waitForJobs(1);
    assert.equal(extra.length, 0, `${bill}: one job`);
    assert.deepEqual([...job.subarray(0, 8)], [0x1d, 0x57, 0x30, 0x02, 0x1d, 0x4c, 0x00, 0x00], `${bill}: print-area header`);
    const gsv0 = job.indexOf(Buffer.from([0x1d, 0x76, 0x30]));
    assert.ok(gsv0 > 0, `${bill}: a raster band`);
    assert.deepEqual([job[gsv0 + 4], job[gsv0 + 5]], [70, 0], `${bill}: 70 bytes across`);
    const raster = decodeRaster(job);
    assert.equal(raster.width, 560);
    assert.equal(readBarcode(raster), await probe("barcodeOf", bill), `${bill}: the bill barcode reads back`);
  }
});

test("the same bill asked for twice at once prints once", { skip }, async () => {
  const renderers = await probe("receiptTwice", "TT/E2E/0004", { printerName: "Counter", matchPreview: false });
  assert.deepEqual(renderers.sort(), ["deduped_in_flight", "thermal_canvas"]);
  assert.equal((await counter.waitForJobs(1, 3000)).length, 1);
});

test("a TSPL batch of 3 x 3 reaches the label queue as three jobs of 4, 4 and 1 labels", { skip }, async () => {
  const { result, sends } = await probe("labelBatch", { printerName: "Labels", language: "TSPL" });
  assert.deepEqual(result, { ok: true, channel: "direct", copies: 9, renderer: "tspl" });
  const jobs = await labels.waitForJobs(3);
  assert.deepEqual(jobs.map((job) => job.toString("base64")), sends);
});

test("a ZPL batch goes over TCP to the network label printer", { skip }, async () => {
  const { result, sends } = await probe("labelBatch", {
    language: "ZPL",
    connection: "network",
    host: "127.0.0.1",
    port: network.server.address().port,
  });
  assert.equal(result.renderer, "zpl");
  const jobs = await network.waitForJobs(3);
  assert.deepEqual(jobs.map((job) => job.toString("base64")), sends);
});

test("an A4 bill is one silent PDF of that bill on the counter printer", { skip }, async () => {
  const { result } = await probe("receipt", "TT/E2E/A4/0005", "A4", { printerName: "Counter" });
  assert.equal(result.renderer, "a4_pdf_silent");
  const [job, ...extra] = await counter.waitForJobs(1);
  assert.equal(extra.length, 0);
  assert.equal(job.subarray(0, 5).toString(), "%PDF-");
  const pdf = await readPdf(job);
  assert.equal(pdf.pages, 1);
  assert.equal(pdf.title, "TT/E2E/A4/0005");
  assert.match(pdf.text, /TT\/E2E\/A4\/0005/);
  // An A4 sheet (595 x 842 points) holding the bill captured at 203 dots per inch (210 mm: 1,678 dots).
  assert.deepEqual(pdf.size, [0, 0, 595, 842]);
  assert.ok(pdf.picture && Math.abs(pdf.picture.width - 1678) <= 2, `the picture is ${JSON.stringify(pdf.picture)}`);
});

test("a staff card goes once, holding both copies, to the card printer and never to the default one", { skip }, async () => {
  const refused = await probe("card", null);
  assert.match(refused.error ?? "", /^Card printer not configured/);
  const printed = await probe("card", "Labels");
  assert.equal(printed.error, null);
  assert.deepEqual(printed.result, { ok: true, channel: "direct", copies: 2, renderer: "fargo" });
  const [job, ...extra] = await labels.waitForJobs(1);
  assert.equal(extra.length, 0);
  assert.equal(job.toString("base64"), printed.bytes);
  assert.equal((await counter.waitForJobs(0, 500)).length, 0);
});
