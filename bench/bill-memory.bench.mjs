// The web process's memory over a day of bills in the real program: a shop
// seeded at a size (S by default), the owner signed in, the year on the
// device, then bill after bill (a new bill, two scans, Save & print to the
// printer) and the memory of the program's processes (PSS) after bills 1,
// 10, 20, 30, 40, 50 and every 50 after, with the CPU seconds a bill of the
// web process, the network process (IndexedDB) and the program's own process
// between them; then the API calls the bills made with the stub's time on
// each (the costliest first). Prints figures; passes or fails on nothing.
//
//   VANTREL_BINARY=build-test/src/lib/vantrel tests/e2e/own-network.sh \
//     xvfb-run -a node bench/bill-memory.bench.mjs [S|M|L] [bills]
//   BILL_MEMORY_PRINT=0   Save instead of Save & print (what the print keeps, told apart)
//
// The program's compiled-in export must point at VANTREL_SERVER_ORIGIN
// (default http://127.0.0.1:8787), where a relay passes to the stub: run it in
// a network namespace of its own (tests/e2e/own-network.sh) so that the port
// is this run's alone.
import { mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

import { counterShop } from "../tests/e2e/bill-page-shell.mjs";
import { listener, schedulerMissing, startCupsd } from "../tests/e2e/private-printers.mjs";
import { relay as passingRelay } from "../tests/e2e/relay.mjs";
import { COUNT_LOCAL_ROWS } from "../tests/e2e/local-store.mjs";
import { OWNER } from "../tests/e2e/stub-process.mjs";
import { ShellSession, removeScratch } from "../tests/e2e/webdriver.mjs";
import { startStub, surface } from "./bench-stub.mjs";
import { programProcesses } from "./program-processes.mjs";

const repo = join(dirname(fileURLToPath(import.meta.url)), "..");
const ORIGIN = process.env.VANTREL_SERVER_ORIGIN || "http://127.0.0.1:8787";
const BINARY = process.env.VANTREL_BINARY || join(repo, "build", "src", "lib", "vantrel");
const ORG_ID = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";
const SIZE = process.argv[2] ?? "S";
const BILLS = Number(process.argv[3] ?? 300);
const STEP_MS = 120_000;
const EDITOR = "shop/b/_/invoices/new/index.html?mode=full";
const PRINT = process.env.BILL_MEMORY_PRINT !== "0";
const SAVE_PRINT = "[data-testid=billing-save-print]";
const SAVE = PRINT ? SAVE_PRINT : "[data-testid=billing-save]";
const SCAN_FIELD = 'input[aria-label="Scan barcode"]';
const CART_QTY = "[...document.querySelectorAll('[data-testid=cart-line-qty]')].reduce((sum, node) => sum + Number(node.textContent || 0), 0)";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function until(what, fn, limitMs, everyMs = 100) {
  const end = Date.now() + limitMs;
  for (;;) {
    const value = await fn().catch(() => undefined);
    if (value) return value;
    if (Date.now() > end) throw new Error(`${what}: over ${Math.round(limitMs / 1000)} s`);
    await sleep(everyMs);
  }
}

function pssMb(pid) {
  try {
    const line = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8").split("\n").find((entry) => entry.startsWith("Pss:"));
    return line ? Number(line.split(/\s+/)[1]) / 1024 : 0;
  } catch {
    return 0;
  }
}

const cpuSeconds = (processes) => processes.reduce((sum, { fields }) => sum + Number(fields[11]) + Number(fields[12]), 0) / 100;

/** PSS (MB) of the largest web process and of all the program's processes; the CPU seconds of the web processes, the network process (IndexedDB) and the program's own. */
function measure(session) {
  const processes = programProcesses(session);
  const web = processes.filter((entry) => entry.name.startsWith("WebKitWebProces"));
  return {
    web: Math.max(0, ...web.map(({ pid }) => pssMb(pid))),
    total: processes.reduce((sum, { pid }) => sum + pssMb(pid), 0),
    webCpu: cpuSeconds(web),
    networkCpu: cpuSeconds(processes.filter((entry) => entry.name.startsWith("WebKitNetwork"))),
    ownCpu: cpuSeconds(processes.filter((entry) => !entry.name.startsWith("WebKit"))),
  };
}

/** The stub's logged calls by route (ids as ":id"): how many a bill, and the stub's time on them. */
function callsPerBill(requests, bills) {
  const byRoute = new Map();
  for (const { method, path, query, handledMs } of requests) {
    const names = [...new Set(new URLSearchParams(query ?? "").keys())].sort();
    const route = `${method} ${path.replace(/\/[^/]*\d[^/]{4,}/g, "/:id")}${names.length > 0 ? `?${names.join("&")}` : ""}`;
    byRoute.set(route, [...(byRoute.get(route) ?? []), handledMs ?? 0]);
  }
  return [...byRoute]
    .map(([route, times]) => ({ route, count: times.length, total: times.reduce((sum, ms) => sum + ms, 0), most: Math.max(...times) }))
    .sort((left, right) => right.total - left.total)
    .map(({ route, count, total, most }) => `  ${route.slice(0, 80).padEnd(80)} ${(count / bills).toFixed(1).padStart(5)} a bill, ${(total / bills).toFixed(2).padStart(8)} ms a bill, at most ${most.toFixed(1)} ms`);
}

async function main() {
  if (schedulerMissing) throw new Error(schedulerMissing);
  const printer = listener({ timed: true });
  const cups = await startCupsd();
  cups.addRawQueue("Counter", await printer.start());
  cups.setDefault("Counter");
  const stub = await startStub();
  const home = mkdtempSync(join(tmpdir(), `vantrel-bill-memory-${SIZE}-`));
  const relay = passingRelay(Number(new URL(stub.origin).port));
  let shell = null;
  try {
    await surface(stub, "POST", "/reset");
    const seeded = await surface(stub, "POST", "/scale", { size: SIZE });
    await surface(stub, "POST", "/organization", counterShop({ paperSize: "80mm" }));
    console.log(`Size ${SIZE}: ${seeded.items} items, ${seeded.bills} bills; ${BILLS} bills to make${PRINT ? "" : " without printing"} (origin ${ORIGIN})`);
    // Each bill takes one of a sample item's stock: an item sold out is passed over (a scan of it adds no line).
    const items = seeded.sampleItems.map((item) => ({ ...item, left: item.quantity }));
    let next = 0;
    const sample = () => {
      for (let tried = 0; tried < items.length; tried += 1) {
        const item = items[next++ % items.length];
        if (item.left < 1) continue;
        item.left -= 1;
        return item;
      }
      throw new Error("every sample item is sold out");
    };
    await relay.open();
    shell = await ShellSession.start({
      binary: BINARY,
      home,
      env: { CUPS_SERVER: cups.env.CUPS_SERVER, CUPS_SERVERROOT: cups.env.CUPS_SERVERROOT, VANTREL_HARDWARE_ACCELERATION: "never" },
    });
    await shell.waitFor("return !!document.querySelector('input[name=email]');", 30000);
    await shell.type("input[name=email]", OWNER.email);
    await shell.type("input[name=password]", OWNER.password);
    await shell.click("button[type=submit]");
    await shell.waitForUrl((url) => url.startsWith("vantrel://app.localhost/") && !url.includes("/login/"), STEP_MS);
    const signedIn = Date.now();
    await until("the year's bills on the device", async () => (await shell.run(COUNT_LOCAL_ROWS, "sales", ORG_ID)) >= seeded.bills, 1_800_000, 2000);
    console.log(`the year on the device ${Math.round((Date.now() - signedIn) / 1000)} s after sign-in`);
    await sleep(10_000);
    const start = measure(shell);
    console.log(`before the first bill: web ${start.web.toFixed(1)} MB, all ${start.total.toFixed(1)} MB`);
    const marks = new Set([1, 10, 20, 30, 40, 50, 100, 150, 200, 250, 300, BILLS]);
    await surface(stub, "DELETE", "/requests");
    let last = start;
    let lastBill = 0;
    for (let bill = 1; bill <= BILLS; bill += 1) {
      await shell.navigate(EDITOR);
      await until("the bill editor", () => shell.run(`return !!document.querySelector('${SAVE_PRINT}') && !!document.querySelector('${SCAN_FIELD.replace(/'/g, "\\'")}');`), STEP_MS);
      for (let line = 0; line < 2; line += 1) {
        const before = await shell.run(`return ${CART_QTY};`);
        await shell.type(SCAN_FIELD, `${sample().barcode}\uE007`);
        await until("the scanned line", async () => (await shell.run(`return ${CART_QTY};`)) > before, STEP_MS, 50).catch(async (error) => {
          const alert = await shell.run("return document.querySelector('[data-testid=billing-alert]')?.textContent ?? 'none';").catch(() => "not answering");
          throw new Error(`bill ${bill}: ${error.message} (the bill's alert: ${alert})`);
        });
      }
      await sleep(1500);
      printer.jobs.length = 0;
      await shell.run(`document.querySelector('${SAVE}').click(); return true;`);
      if (PRINT) await printer.waitForJobs(1, 0, STEP_MS);
      // Save & print goes on to the saved bill's page; Save leaves an empty bill.
      await until("the bill saved", async () => (await shell.url()).includes("/invoices/_/") || (!PRINT && (await shell.run(`return ${CART_QTY};`)) === 0), STEP_MS, 50);
      if (marks.has(bill)) {
        await sleep(3000);
        const now = measure(shell);
        const perBill = (key) => ((now[key] - last[key]) / (bill - lastBill)).toFixed(2);
        console.log(
          `after bill ${String(bill).padStart(3)}: web ${now.web.toFixed(1)} MB, all ${now.total.toFixed(1)} MB; ` +
            `CPU a bill since bill ${lastBill}: web ${perBill("webCpu")} s, network (IndexedDB) ${perBill("networkCpu")} s, the program's own (the protected copy) ${perBill("ownCpu")} s`,
        );
        last = now;
        lastBill = bill;
      }
    }
    console.log(`the API calls of the ${BILLS} bills:`);
    for (const line of callsPerBill((await surface(stub, "GET", "/requests")).requests, BILLS)) console.log(line);
  } finally {
    await shell?.quit().catch(() => shell?.close());
    await relay.close().catch(() => undefined);
    stub.kill();
    cups.stop();
    printer.server.close();
    removeScratch(home);
  }
}

await main();
