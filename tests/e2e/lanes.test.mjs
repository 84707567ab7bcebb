// Commands from a page of the real window run on separate lanes: a printer
// that never reads holds up no save, and short commands keep answering while
// a large shop snapshot is saved.
import assert from "node:assert/strict";
import { createServer } from "node:net";
import { after, before, test } from "node:test";

import { ShellSession } from "./webdriver.mjs";

let shell;

before(async () => {
  shell = await ShellSession.start({ binary: process.env.VANTREL_BINARY });
  await shell.waitFor("return document.readyState === 'complete' && !!window.__VANTREL__;");
});
after(async () => {
  await shell?.close();
});

/** Awaits one step of a road; a failure (a time-out among them) names the step. */
async function step(what, pending) {
  try {
    return await pending;
  } catch (error) {
    throw new Error(`${what}: ${error?.name ?? "Error"}: ${error?.message ?? String(error)}`, { cause: error });
  }
}

// A Base64 text of `size` characters, made in the page.
const MAKE_DATA = `window.__lanesData = "QUJD".repeat(args[0] / 4); return window.__lanesData.length;`;

test("a save answers while a raw job waits on a printer that never reads", async () => {
  const sockets = [];
  // Takes the connection and never reads from it.
  const printer = createServer({ pauseOnConnect: true }, (socket) => sockets.push(socket));
  await new Promise((r) => printer.listen(0, "127.0.0.1", r));
  try {
    await step("making the job's data", shell.run(MAKE_DATA, 32 * 1024 * 1024));
    const outcome = await step("the save beside the waiting job", shell.run(
      `const invoke = window.__VANTREL__.core.invoke;
       let printDone = false;
       window.__lanesPrint = invoke("print_raw_tcp", { host: "127.0.0.1", port: args[0], dataBase64: window.__lanesData })
         .then(() => "printed", (e) => e).finally(() => { printDone = true; });
       await new Promise((r) => setTimeout(r, 500));
       const t0 = performance.now();
       const saved = await invoke("save_shop_db", { orgId: "lanes", dataBase64: "eyJhIjoxfQ==" });
       return { saveMs: performance.now() - t0, printDoneFirst: printDone, path: saved.path };`,
      printer.address().port,
    ));
    assert.equal(outcome.printDoneFirst, false, "the job should still be waiting on the printer");
    // Before the lanes the save waited for the job's whole deadline (minutes
    // for this job); the bound leaves room for a loaded two-core machine.
    assert.ok(outcome.saveMs < 10000, `the save took ${outcome.saveMs} ms`);
    assert.equal(outcome.path, `${shell.scratch}/data/Tovani/lanes/shop.db`);
  } finally {
    for (const socket of sockets) socket.resetAndDestroy();
    printer.close();
  }
  const printed = await step("the job's end once the printer hung up", shell.run("return await window.__lanesPrint;"));
  assert.notEqual(printed, "printed", "a job the printer never took is no success");
});

test("short commands answer while a large snapshot is saved", async () => {
  await shell.run(MAKE_DATA, 24 * 1024 * 1024);
  const outcome = await shell.run(
    `const invoke = window.__VANTREL__.core.invoke;
     let saved = false;
     const saving = invoke("save_shop_db", { orgId: "big", dataBase64: window.__lanesData }).then(() => { saved = true; });
     let answeredDuring = 0;
     let dir = null;
     while (!saved) {
       dir = await invoke("local_data_dir", {});
       if (!saved) answeredDuring++;
       await new Promise((r) => setTimeout(r, 5));
     }
     await saving;
     const loaded = await invoke("load_shop_db", { orgId: "big" });
     return { answeredDuring, dir, sameSnapshot: loaded === window.__lanesData };`,
  );
  assert.ok(outcome.answeredDuring > 0, "no short command answered before the save");
  assert.equal(outcome.dir, `${shell.scratch}/data/Tovani`);
  assert.equal(outcome.sameSnapshot, true);
});
