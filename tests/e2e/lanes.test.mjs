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
  // Takes the connection and never reads from it. Reading the job's 32 MB
  // takes the program a while, so the job may connect late: a connection that
  // comes once the road is over is cut at once, as the others are then.
  const sockets = [];
  let hungUp = false;
  let connected;
  const jobConnected = new Promise((resolve) => (connected = resolve));
  const printer = createServer({ pauseOnConnect: true }, (socket) => {
    if (hungUp) {
      socket.resetAndDestroy();
      return;
    }
    sockets.push(socket);
    connected();
  });
  await new Promise((r) => printer.listen(0, "127.0.0.1", r));
  try {
    await step("making the job's data", shell.run(MAKE_DATA, 32 * 1024 * 1024));
    await step("sending the job", shell.run(
      `window.__lanesPrintDone = false;
       window.__lanesPrint = window.__VANTREL__.core.invoke("print_raw_tcp", { host: "127.0.0.1", port: args[0], dataBase64: window.__lanesData })
         .then(() => "printed", (e) => e).finally(() => { window.__lanesPrintDone = true; });
       return true;`,
      printer.address().port,
    ));
    // The save is timed once the printer holds the job, so that it runs
    // beside a job that is truly stuck, not one still on its way.
    await step("the job reaching the printer", Promise.race([
      jobConnected,
      new Promise((_, reject) => setTimeout(() => reject(new Error("the printer saw no connection in 60 s")), 60000).unref()),
    ]));
    const outcome = await step("the save beside the waiting job", shell.run(
      `const t0 = performance.now();
       const saved = await window.__VANTREL__.core.invoke("save_shop_db", { orgId: "lanes", dataBase64: "eyJhIjoxfQ==" });
       return { saveMs: performance.now() - t0, printDoneFirst: window.__lanesPrintDone, path: saved.path };`,
    ));
    assert.equal(outcome.printDoneFirst, false, "the job should still be waiting on the printer");
    // Before the lanes the save waited for the job's whole deadline (minutes
    // for this job); the bound leaves room for a loaded two-core machine.
    assert.ok(outcome.saveMs < 10000, `the save took ${outcome.saveMs} ms`);
    assert.equal(outcome.path, `${shell.scratch}/data/Tovani/lanes/shop.db`);
  } finally {
    hungUp = true;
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
