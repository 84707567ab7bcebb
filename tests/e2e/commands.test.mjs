// Native commands called from a real page in the real window: the embedded
// pages with their script hashes, moving between pages, the protected shop
// snapshot and tokens, a raw print job to a network printer, and every
// print command, a page's own print included, held to the print
// scheduler's deadline.
import assert from "node:assert/strict";
import { mkdtempSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { stallingScheduler } from "./private-printers.mjs";
import { ShellSession, removeScratch } from "./webdriver.mjs";

let shell;
// The program's print scheduler answers the first request of each of the
// three commands below and then stalls: a look-up on a connection of
// libcups's own, which would wait a minute and more, is never answered.
const scheduler = stallingScheduler({ queue: "q1", connections: 3 });
// No lpoptions of this machine's user may name a default printer.
const home = mkdtempSync(join(tmpdir(), "vantrel-commands-home-"));

before(async () => {
  delete process.env.LPDEST;
  delete process.env.PRINTER;
  const server = await scheduler.start();
  // A page's print goes straight to the printer, as in every automated run.
  shell = await ShellSession.start({
    binary: process.env.VANTREL_BINARY,
    env: { CUPS_SERVER: server, HOME: home, VANTREL_TEST_PRINT_WITHOUT_DIALOG: "1" },
  });
});
after(async () => {
  await shell?.close();
  scheduler.stop();
  removeScratch(home);
});

test("the login page comes from the compiled-in export with its hashed inline scripts", async () => {
  assert.equal(await shell.url(), "vantrel://app.localhost/login/index.html");
  const page = await shell.run(`return {
    heading: document.querySelector("h1")?.textContent ?? "",
    themeScript: !!document.getElementById("tv-theme-init"),
    pageDataQueue: Array.isArray(self.__next_f),
  };`);
  assert.equal(page.themeScript, true);
  assert.equal(page.pageDataQueue, true, "the page's hashed page-data scripts must run");
  assert.match(page.heading, /Sign in/);
});

test("an inline script that is not in the page's hash set does not run", async () => {
  const ran = await shell.run(`
    window.__injectedRan = false;
    const s = document.createElement("script");
    s.textContent = "window.__injectedRan = true;";
    document.body.appendChild(s);
    await new Promise((r) => setTimeout(r, 100));
    return window.__injectedRan;`);
  assert.equal(ran, false);
});

test("the shop snapshot and the session tokens survive a round trip from the page", async () => {
  const snapshot = Buffer.from(JSON.stringify({ version: 1, orgId: "org-1" })).toString("base64");
  const saved = await shell.invoke("save_shop_db", { orgId: "org-1", dataBase64: snapshot });
  assert.deepEqual(saved, { value: { path: `${shell.scratch}/data/Tovani/org-1/shop.db` } });
  assert.deepEqual(await shell.invoke("load_shop_db", { orgId: "org-1" }), { value: snapshot });
  assert.deepEqual(await shell.invoke("list_shop_orgs", {}), { value: ["org-1"] });

  assert.deepEqual(await shell.invoke("save_native_tokens", { payload: '{"a":1}' }), { value: null });
  assert.deepEqual(await shell.invoke("load_native_tokens", {}), { value: '{"a":1}' });
  assert.deepEqual(await shell.invoke("clear_native_tokens", {}), { value: null });
  assert.deepEqual(await shell.invoke("load_native_tokens", {}), { value: null });

  const refused = await shell.invoke("save_shop_db", { orgId: "../x", dataBase64: snapshot });
  assert.equal(refused.type, "string");
  assert.match(refused.error, /^Invalid organisation id/);
});

test("a raw job reaches a network printer byte for byte", async () => {
  const received = [];
  const printer = createServer((socket) => socket.on("data", (d) => received.push(d)));
  await new Promise((r) => printer.listen(0, "127.0.0.1", r));
  try {
    const { port } = printer.address();
    const reply = await shell.invoke("print_raw_tcp", { host: "127.0.0.1", port, dataBase64: "G0BIZWxsbwo=" });
    assert.deepEqual(reply, { value: null });
    await new Promise((r) => setTimeout(r, 200));
    assert.deepEqual(Buffer.concat(received), Buffer.from("G0BIZWxsbwo=", "base64"));
    const bad = await shell.invoke("print_raw_tcp", { host: "127.0.0.1", port: 65536, dataBase64: "" });
    assert.equal(bad.error.startsWith("invalid args `port` for command `print_raw_tcp`"), true);
  } finally {
    printer.close();
  }
});

test("a scheduler that answers once and then stalls holds no print or list command past its 15 s", async () => {
  const late = "the print scheduler did not answer within 15 s";
  // All at once from the page, as the window's printing calls them: each
  // printer and the list have lanes of their own, so none waits behind another.
  const answers = await shell.run(`
    const started = performance.now();
    const call = (command, args) =>
      window.__VANTREL__.core.invoke(command, args).then(
        (value) => ({ value, seconds: (performance.now() - started) / 1000 }),
        (error) => ({ error, seconds: (performance.now() - started) / 1000 }));
    return Promise.all([
      call("print_raw_spooler", { printerName: "q1", dataBase64: "QQ==" }),
      call("print_pdf_silent", { pdfBase64: "JVBERi0x" }),
      call("list_printers", {}),
    ]);`);
  const expected = [`StartDocPrinter failed: ${late}`, `PDF print failed: ${late}`, `Failed to list printers: ${late}`];
  answers.forEach((answer, i) => {
    assert.equal(answer.error, expected[i]);
    assert.ok(answer.seconds >= 15 && answer.seconds < 17, `${expected[i]} after ${answer.seconds} s`);
  });
});

test("a page's print under a scheduler that stops answering ends at the same 15 s, in the same words", async () => {
  // The scheduler answers the command's first question, then nothing: the
  // window's print waits in the toolkit's look-up of its printer, and the
  // payslip's Print (the window's own page) awaits this call.
  scheduler.answerNext(1);
  const answer = await shell.run(`
    const started = performance.now();
    return window.__VANTREL__.core.invoke("print_page", {}).then(
      (value) => ({ value, seconds: (performance.now() - started) / 1000 }),
      (error) => ({ error, seconds: (performance.now() - started) / 1000 }));`);
  assert.equal(answer.error, "Page print failed: the print scheduler did not answer within 15 s");
  assert.ok(answer.seconds >= 15 && answer.seconds < 18, `answered after ${answer.seconds} s`);
  // The window goes on answering.
  assert.equal((await shell.invoke("local_data_dir", {})).value, `${shell.scratch}/data/Tovani`);
});

test("navigate_bundled_path moves the window to an embedded page with its query, and never off-site", async () => {
  const refused = await shell.invoke("navigate_bundled_path", { path: "https://example.com/" });
  assert.equal(refused.type, "string");
  assert.equal(await shell.url(), "vantrel://app.localhost/login/index.html");

  await shell.invoke("navigate_bundled_path", { path: "dashboard/index.html?tab=1" });
  const until = Date.now() + 10000;
  while ((await shell.url()) !== "vantrel://app.localhost/dashboard/index.html?tab=1") {
    assert.ok(Date.now() < until, `still at ${await shell.url()}`);
    await new Promise((r) => setTimeout(r, 100));
  }
  await shell.waitFor("return document.readyState === 'complete' && !!window.__VANTREL__;");
  const dir = await shell.invoke("local_data_dir", {});
  assert.equal(dir.value, `${shell.scratch}/data/Tovani`);
});
