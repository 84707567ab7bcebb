// "Print" of a page in the real program: the payslip's Print, and a document
// printed the way the app prints sheets in print mode "browser", go through
// the program's print operation (the system print dialog for the user; an
// automated run skips the dialog with a test-only switch) and reach the
// default printer's CUPS queue, the printer the dialog preselects. The
// payslip prints alone, on one page, without the app's frame; and the pay it
// shows follows the unmarked-day rule both settings pages state.
import assert from "node:assert/strict";
import { dirname, join } from "node:path";
import { createServer } from "node:net";
import { after, before, test } from "node:test";
import { pathToFileURL } from "node:url";

import { webRequire } from "./page-probe.mjs";
import { listener, schedulerMissing, startCupsd, startProgramOn } from "./private-printers.mjs";
import { asOwner, startStub, testSurface } from "./stub-process.mjs";

async function pdfPages(bytes) {
  assert.equal(bytes.subarray(0, 5).toString("latin1"), "%PDF-", "the queue got no PDF document");
  const pdfjs = await import(pathToFileURL(webRequire.resolve("pdfjs-dist/legacy/build/pdf.mjs")).href);
  const standardFontDataUrl = `${join(dirname(webRequire.resolve("pdfjs-dist/package.json")), "standard_fonts")}/`;
  const pdf = await pdfjs.getDocument({ data: new Uint8Array(bytes), isEvalSupported: false, standardFontDataUrl }).promise;
  const pages = [];
  for (let page = 1; page <= pdf.numPages; page += 1) {
    pages.push((await (await pdf.getPage(page)).getTextContent()).items.map((item) => item.str).join(" "));
  }
  await pdf.destroy();
  return pages;
}

async function pdfText(bytes) {
  return (await pdfPages(bytes)).join("\n");
}

/** The page's visible text once `wanted` shows in it. */
async function pageTextWith(wanted) {
  const probe = `return document.body.innerText.includes(${JSON.stringify(wanted)});`;
  await shell.waitFor(probe, 30000).catch(async (error) => {
    throw new Error(`${error.message}; the page said: ${(await shell.run("return document.body.innerText;")).slice(0, 600)}`);
  });
  return shell.run("return document.body.innerText;");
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
  shell = await startProgramOn(cups, { env: { VANTREL_TEST_PRINT_WITHOUT_DIALOG: "1" } });
});

after(async () => {
  await shell?.close();
  stub?.kill();
  cups?.stop();
  for (const printer of [office, other]) printer.server.close();
});

test("payroll pays by the unmarked-day rule both settings pages state, and the payslip prints alone on one page", { skip }, async () => {
  // This month, Ravi (Rs 18,000 a month) is marked present, half a day and absent once; nobody marked the other days.
  const now = new Date();
  const [year, month] = [now.getFullYear(), now.getMonth() + 1];
  const days = new Date(Date.UTC(year, month, 0)).getUTCDate();
  const day = (n) => `${year}-${String(month).padStart(2, "0")}-0${n}`;
  const ravi = "f0000000-0000-4000-8000-000000000001";
  await testSurface("POST", "/seed", {
    attendance: [
      ["1", "PRESENT"],
      ["2", "HALF_DAY"],
      ["3", "ABSENT"],
    ].map(([n, status]) => ({ id: `page-print-${n}`, staffId: ravi, date: day(n), status })),
  });

  await shell.navigate("settings/organization/index.html");
  assert.match(await pageTextWith("Unmarked days: Working"), /Unmarked days: Working/);
  await shell.navigate("settings/staff/index.html");
  await pageTextWith("Unmarked days: Working (full month for monthly salary)");

  const entries = await asOwner("POST", "/api/v1/staff/payroll", { year, month });
  const entry = entries.find((candidate) => candidate.staff.id === ravi);
  assert.ok(entry, "no payroll entry for Ravi");
  // The unmarked days are not deducted: only the absence and the half day are.
  const paidDays = days - 1.5;
  assert.equal(entry.basePaise, String((1_800_000n * BigInt(paidDays * 2)) / BigInt(days * 2)));
  await shell.navigate("staff/index.html?tab=payroll");
  await pageTextWith(`Base salary (${paidDays} of ${days} days)`);

  await shell.navigate(`staff/payslip/_/index.html?nativeId=${encodeURIComponent(entry.id)}`);
  await shell.waitFor("return !!document.querySelector('[data-testid=payslip-print]') && !!document.querySelector('[data-testid=payslip]');", 30000);
  await shell.click("[data-testid=payslip-print]");

  const [job] = await office.waitForJobs(1);
  assert.equal(other.jobs.length, 0, "a job went to a printer that was not chosen");
  const pages = await pdfPages(job);
  const text = pages.join("\n");
  assert.equal(pages.length, 1, `the payslip took ${pages.length} pages: ${text.slice(0, 300)}`);
  assert.ok(text.includes(entry.staff.name), `the printed page does not name ${entry.staff.name}: ${text.slice(0, 300)}`);
  assert.ok(text.includes("Net pay"), `the printed page has no net pay: ${text.slice(0, 300)}`);
  // The toolbar and the app's frame (sidebar, top bar) are for the screen only.
  for (const frame of ["Print", "Back", "Dashboard", "Settings", "Search", "Synced"]) assert.ok(!text.includes(frame), `"${frame}" of the screen was printed: ${text.slice(0, 300)}`);

  // The page stays usable: a second Print prints again.
  await shell.click("[data-testid=payslip-print]");
  await office.waitForJobs(1);
});

test("a document printed from a page prints as given, its scripts never run", { skip }, async () => {
  const html =
    "<!doctype html><html><body><p>Badge for Meera Iyer</p>" +
    "<script>document.body.textContent = 'SCRIPT RAN';</script></body></html>";
  const answer = await shell.invoke("print_page", { html });
  assert.deepEqual(answer, { value: { printed: true } });
  const [job] = await office.waitForJobs(1);
  const text = await pdfText(job);
  assert.ok(text.includes("Badge for Meera Iyer"), `the printed document lost its text: ${text.slice(0, 300)}`);
  assert.ok(!text.includes("SCRIPT RAN"), "a script of the document ran");
});

test("a document printed from a page loads nothing from the network and follows no refresh", { skip }, async () => {
  // Anything the print view asks for from the network lands here.
  const asked = [];
  const network = createServer((socket) => {
    asked.push(socket.remoteAddress);
    socket.destroy();
  });
  await new Promise((resolve) => network.listen(0, "127.0.0.1", resolve));
  const origin = `http://127.0.0.1:${network.address().port}`;
  const dot = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=";
  const html =
    "<!doctype html><html><head>" +
    `<meta http-equiv="refresh" content="0;url=${origin}/refresh.html">` +
    `<link rel="stylesheet" href="${origin}/sheet.css">` +
    `<style>@import url("${origin}/imported.css"); body { background: url("${origin}/background.png"); }</style>` +
    "</head><body><p>Shelf label for Ravi Menon</p>" +
    `<img src="${origin}/picture.png"><img src="${dot}" alt="carried">` +
    `<iframe src="${origin}/frame.html"></iframe><object data="${origin}/object.svg" type="image/svg+xml"></object>` +
    "</body></html>";
  try {
    const answer = await shell.invoke("print_page", { html });
    assert.deepEqual(answer, { value: { printed: true } });
    const [job] = await office.waitForJobs(1, 3000);
    assert.deepEqual(asked, [], "the print view asked the network for something");
    const text = await pdfText(job);
    assert.ok(text.includes("Shelf label for Ravi Menon"), `the printed document lost its text: ${text.slice(0, 300)}`);
  } finally {
    network.close();
  }
});
