// A page's own print call in the real program: the payslip's "Print" opens
// the system print dialog for the page (accepted here on the printer it
// preselects, the system's default), and the page reaches that printer's
// CUPS queue as a document holding the payslip.
import assert from "node:assert/strict";
import { dirname, join } from "node:path";
import { after, before, test } from "node:test";
import { pathToFileURL } from "node:url";

import { webRequire } from "./page-probe.mjs";
import { listener, schedulerMissing, startCupsd, startProgramOn } from "./private-printers.mjs";
import { OWNER, SERVER_ORIGIN, startStub, testSurface } from "./stub-process.mjs";

const ORG_ID = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";

async function asOwner(method, path, body) {
  const { accessToken } = await testSurface("POST", "/tokens", { email: OWNER.email });
  const response = await fetch(`${SERVER_ORIGIN}${path}`, {
    method,
    headers: { Authorization: `Bearer ${accessToken}`, "Content-Type": "application/json", "X-Organization-Id": ORG_ID },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const envelope = await response.json();
  assert.ok(response.ok, `${method} ${path}: ${JSON.stringify(envelope)}`);
  return envelope.data;
}

async function pdfText(bytes) {
  const pdfjs = await import(pathToFileURL(webRequire.resolve("pdfjs-dist/legacy/build/pdf.mjs")).href);
  const standardFontDataUrl = `${join(dirname(webRequire.resolve("pdfjs-dist/package.json")), "standard_fonts")}/`;
  const pdf = await pdfjs.getDocument({ data: new Uint8Array(bytes), isEvalSupported: false, standardFontDataUrl }).promise;
  let text = "";
  for (let page = 1; page <= pdf.numPages; page += 1) {
    text += `${(await (await pdf.getPage(page)).getTextContent()).items.map((item) => item.str).join(" ")}\n`;
  }
  await pdf.destroy();
  return text;
}

const office = listener();
const other = listener();
let cups;
let stub;
let shell;
const skip = schedulerMissing;

before(async () => {
  if (skip) return;
  const [officePort, otherPort] = await Promise.all([office.start(), other.start()]);
  cups = await startCupsd();
  cups.addRawQueue("Other", otherPort);
  cups.addRawQueue("Office", officePort);
  cups.setDefault("Office");
  stub = await startStub();
  shell = await startProgramOn(cups, { env: { VANTREL_TEST_PRINT_DIALOG: "accept" } });
});

after(async () => {
  await shell?.close();
  stub?.kill();
  cups?.stop();
  for (const printer of [office, other]) printer.server.close();
});

test("the payslip's Print sends the payslip to the printer chosen in the print dialog", { skip }, async () => {
  const now = new Date();
  const entries = await asOwner("POST", "/api/v1/staff/payroll", { year: now.getFullYear(), month: now.getMonth() + 1 });
  assert.ok(entries.length > 0, "no payroll entry to print");
  const entry = entries[0];

  await shell.invoke("navigate_bundled_path", { path: `staff/payslip/_/index.html?nativeId=${encodeURIComponent(entry.id)}` });
  await shell.waitFor("return !!document.querySelector('[data-testid=payslip-print]') && !!document.querySelector('[data-testid=payslip]');", 30000);
  await shell.click("[data-testid=payslip-print]");

  const [job] = await office.waitForJobs(1);
  assert.equal(other.jobs.length, 0, "a job went to the printer not chosen");
  assert.equal(job.subarray(0, 5).toString("latin1"), "%PDF-", "the queue got no PDF document");
  const text = await pdfText(job);
  assert.ok(text.includes(entry.staff.name), `the printed page does not name ${entry.staff.name}: ${text.slice(0, 300)}`);
  // The toolbar is for the screen only.
  assert.ok(!text.includes("Print"), "the on-screen toolbar was printed");

  // The page stays usable after the dialog: a second Print prints again.
  await shell.click("[data-testid=payslip-print]");
  await office.waitForJobs(1);
});
