// The real program under Xvfb: window "main", its page and the IPC channel.
import { execFileSync } from "node:child_process";
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { ShellSession } from "./webdriver.mjs";

const binary = process.env.VANTREL_BINARY;
let shell;

before(async () => {
  shell = await ShellSession.start({ binary });
});
after(async () => {
  await shell?.close();
});

function windowTitleBytes() {
  // The toplevel's _NET_WM_NAME as raw UTF-8, read from the X server itself.
  const tree = execFileSync("xwininfo", ["-root", "-tree"], { encoding: "utf8" });
  const line = tree.split("\n").find((l) => l.includes("Vantrel"));
  assert.ok(line, `no Vantrel window in:\n${tree}`);
  const id = line.trim().split(/\s+/)[0];
  const prop = execFileSync("xprop", ["-id", id, "-notype", "_NET_WM_NAME"]);
  const text = prop.toString("utf8");
  return Buffer.from(text.slice(text.indexOf('"') + 1, text.lastIndexOf('"')), "utf8");
}

test("opens the embedded login page first, with the configured user agent", async () => {
  assert.equal(await shell.url(), "vantrel://app.localhost/login/index.html");
  const ua = await shell.run("return navigator.userAgent;");
  assert.ok(ua.endsWith("WholesaleVantrelNative/Windows"), ua);
});

test("window title keeps its middle dot as UTF-8", () => {
  const bytes = windowTitleBytes();
  assert.deepEqual(bytes, Buffer.from("Vantrel \u00b7 Orvane", "utf8"));
  assert.ok(bytes.includes(Buffer.from([0xc2, 0xb7])));
});

test("window is 1280 x 800 and cannot shrink below 1024 x 680", async () => {
  const rect = await shell.windowRect();
  assert.deepEqual([rect.width, rect.height], [1280, 800]);
  const shrunk = await shell.setWindowRect({ width: 600, height: 400 });
  assert.deepEqual([shrunk.width, shrunk.height], [1024, 680]);
  await shell.setWindowRect({ width: 1280, height: 800 });
});

test("a page call round-trips and a refusal arrives as a plain string", async () => {
  const dir = await shell.invoke("local_data_dir", {});
  assert.equal(dir.value, `${shell.scratch}/data/Tovani`);
  const refused = await shell.invoke("no_such_command", {});
  assert.deepEqual(refused, { error: "Command no_such_command not allowed by ACL", type: "string" });
});

test("the page API exists under both global names and the plugin scripts extend it", async () => {
  const shape = await shell.run(`return {
    both: typeof window.__VANTREL__.core.invoke === "function" && typeof window.__VANTREL_INTERNALS__.invoke === "function",
    process: typeof window.__VANTREL__.process?.exit,
    updater: typeof window.__VANTREL__.updater?.check,
    notification: typeof window.__VANTREL__.notification?.sendNotification,
  };`);
  assert.deepEqual(shape, { both: true, process: "function", updater: "function", notification: "function" });
});

test("a message posted without the page API's secret is refused", async () => {
  // The shell's answer is the text of the post's rejection.
  const answer = await shell.run(`
    const reply = await window.webkit.messageHandlers.vantrelIpc.postMessage(
      JSON.stringify({ t: "guess", cmd: "local_data_dir", args: {} })).then(() => "{}", (e) => e.message);
    return JSON.parse(reply);`);
  assert.deepEqual(answer, { ok: false, error: "IPC message refused: unknown sender" });
});

// Every move between the built-in pages is a full page load; a page that is
// left must end there. One frozen in the back/forward cache would keep what it
// had under way (an IndexedDB transaction started while unloading blocks every
// later write of the local store), so going back loads the page afresh.
test("a page that is left is torn down, not kept in the back/forward cache", async () => {
  const start = await shell.url();
  await shell.run("window.__leftPageMarker = 'still here'; return true;");
  await shell.run("location.href = location.pathname + '?moved=1'; return true;");
  await shell.waitForUrl((url) => url.includes("moved=1"));
  await shell.run("history.back(); return true;");
  await shell.waitForUrl((url) => url === start);
  await shell.waitFor("return document.readyState === 'complete';");
  assert.deepEqual(
    await shell.run("return { marker: window.__leftPageMarker ?? null, how: performance.getEntriesByType('navigation')[0]?.type };"),
    { marker: null, how: "back_forward" },
  );
});

test("the device store takes writes past WebKit's default 1 GiB quota", async () => {
  // A wholesaler's year with its indexes is about 1.2 GB; were the origin's
  // quota WebKit's default, every write of the store past it would fail.
  // Written a few hundred MiB per script, so that a busy disk slows the test
  // but never runs one script past the driver's time-out.
  await shell.run(`
    const open = indexedDB.open("quota-probe", 1);
    open.onupgradeneeded = () => open.result.createObjectStore("blocks");
    window.__quotaProbe = { db: await new Promise((resolve, reject) => { open.onsuccess = () => resolve(open.result); open.onerror = () => reject(open.error); }), mib: 0, failed: null };
    return true;
  `);
  const WRITE_BATCHES = `
    const probe = window.__quotaProbe;
    const block = new Uint8Array(1024 * 1024);
    for (let i = 0; i < block.length; i += 4096) block[i] = (i * 2654435761) >>> 24;
    for (let batch = 0; batch < args[0] && probe.failed === null; batch += 1) {
      try {
        const tx = probe.db.transaction("blocks", "readwrite");
        for (let n = 0; n < 50; n += 1) tx.objectStore("blocks").put(block, probe.mib + n);
        await new Promise((resolve, reject) => { tx.oncomplete = resolve; tx.onabort = () => reject(tx.error); tx.onerror = () => reject(tx.error); });
        probe.mib += 50;
      } catch (error) {
        probe.failed = probe.mib + " MiB, then " + String(error);
      }
    }
    return probe.failed ?? probe.mib;`;
  let written = 0;
  try {
    // 23 batches of 50 MiB: 1150 MiB.
    for (const batches of [5, 5, 5, 5, 3]) written = await shell.run(WRITE_BATCHES, batches);
  } finally {
    await shell.run(`
      window.__quotaProbe?.db.close();
      await new Promise((resolve) => { const gone = indexedDB.deleteDatabase("quota-probe"); gone.onsuccess = gone.onerror = gone.onblocked = resolve; });
      return true;
    `);
  }
  assert.equal(written, 1150);
});
