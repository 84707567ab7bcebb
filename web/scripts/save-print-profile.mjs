// Where Save & print's CPU goes, in Chromium against the web export: the
// owner signed in through the fake shell bridge on a shop that prints its
// receipts straight to a spooler queue, a new three-line bill at the counter's
// full view, and the renderer traced from the press of "Save & print" until
// some seconds after the saved bill's page has its content (the push and what
// follows it included). Prints the main thread's time split at the page's
// steps (the press to the page leaving, the saved bill's page to its frame,
// to the sync run's start, to its last answer, and after), each by our
// nearest function and by function, and every API call the run made. Build
// the export with VANTREL_WEB_SOURCE_MAPS=1 to name the functions.
//
//   node scripts/save-print-profile.mjs [--port PORT] [--slowdown 4] [--rounds 3] [--top 20] [--tail MS] [--export DIR]
//
// The stub server (stub-server/dist) is started on the port the export was
// built for (web/out/server-origin.txt) unless --port says otherwise.
import path from "node:path";

import { chromium } from "playwright-core";

import {
  OWNER,
  REPO_ROOT as repoRoot,
  SHELL_USER_AGENT,
  TRACE_CATEGORIES,
  WEB_ROOT as webRoot,
  addTo,
  option,
  profileSamples,
  profiledExport,
  sourceMapFrameNamer,
  startStubServer,
} from "./profile-support.mjs";

const { exportDir, exportOrigin, port: PORT } = profiledExport();
const SLOWDOWN = Number(option("slowdown", "4"));
const ROUNDS = Number(option("rounds", "3"));
const TOP = Number(option("top", "20"));
const TAIL_MS = Number(option("tail", "5000"));
const stubOrigin = `http://127.0.0.1:${PORT}`;


const PROBE = `(() => {
  performance.mark("probe:doc-start");
  addEventListener("pagehide", () => performance.mark("probe:left"), { once: true });
  const ready = () => !!document.querySelector("[data-testid=bill-number]");
  const observer = new MutationObserver(() => {
    if (ready()) { observer.disconnect(); performance.mark("probe:content"); }
  });
  observer.observe(document, { subtree: true, childList: true, attributes: true });
})();`;



async function postToStub(route, body) {
  const response = await fetch(`${stubOrigin}${route}`, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body ?? {}) });
  if (response.status !== 200) throw new Error(`${route}: ${await response.text()}`);
  return response.json();
}

async function stubRequests() {
  const response = await fetch(`${stubOrigin}/__test/requests`);
  const { requests } = (await response.json()).data;
  return requests.filter((entry) => !entry.path.startsWith("/__test")).map((entry) => `${entry.method} ${entry.path.split("?")[0]}`);
}

const frameName = sourceMapFrameNamer(exportDir);

function marks(events, name) {
  return events.filter((e) => e.name === name && e.cat?.includes("blink.user_timing")).sort((a, b) => a.ts - b.ts);
}


/** Main-thread busy time (top-level tasks) of the renderers within [from, to]. */
function busy(events, from, to) {
  let us = 0;
  for (const e of events) {
    if (e.ph !== "X" || e.name !== "RunTask" || typeof e.dur !== "number") continue;
    if (e.tid !== mainTids.get(e.pid)) continue;
    us += Math.max(0, Math.min(e.ts + e.dur, to) - Math.max(e.ts, from));
  }
  return us;
}
const mainTids = new Map();


function printTable(title, map, top = TOP) {
  console.log(`  ${title}`);
  for (const [key, us] of [...map.entries()].sort((a, b) => b[1] - a[1]).slice(0, top)) {
    console.log(`    ${(us / 1000 / ROUNDS).toFixed(1).padStart(7)}  ${key}`);
  }
}

const ours = (named) => /^web\/(components|app|hooks|lib)\//.test(named.module);

async function newThreeLineBill(page) {
  await page.evaluate((href) => location.assign(href), `${exportOrigin}/shop/b/_/invoices/new/index.html?mode=full`);
  await page.waitForSelector("[data-testid=billing-save-print]", { timeout: 60000 });
  await page.waitForTimeout(1500);
  for (const [name, price] of [
    ["Cotton Shirt", "650"],
    ["Denim Jeans", "1299"],
    ["Leather Belt", "349"],
  ]) {
    await page.fill('input[aria-label="Item name"]', name);
    await page.fill('input[aria-label="Price"]', price);
    await page.evaluate(() => [...document.querySelectorAll("button")].find((button) => button.textContent === "Add item").click());
    await page.waitForFunction((wanted) => [...document.querySelectorAll("[data-testid=cart-line-name]")].some((node) => node.textContent === wanted), name);
  }
  await page.waitForTimeout(1500);
}

async function main() {
  const stub = await startStubServer({ repoRoot, port: PORT, exportDir });
  await postToStub("/__test/organization", {
    businessType: "SHOPKEEPER",
    enabledModules: { shop_sales: true, shop_inventory: true, staff: true },
    settings: {
      shop: {
        brandName: "Test Traders",
        invoice: { paperSize: "80mm" },
        printers: { receipt: { mode: "direct", connection: "windows_spooler", printerName: "Counter Receipt", matchPreview: true } },
      },
    },
  });
  const browser = await chromium.launch({
    executablePath: "/usr/bin/chromium-headless-shell",
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  const phases = new Map();
  const phaseMs = new Map();
  try {
    const context = await browser.newContext({ userAgent: SHELL_USER_AGENT, viewport: { width: 1366, height: 850 } });
    await context.addInitScript({ path: path.join(webRoot, "e2e/fake-bridge.js") });
    await context.addInitScript(PROBE);
    const page = await context.newPage();
    await page.goto(`${exportOrigin}/login/`);
    await page.fill('input[name="email"]', OWNER.email);
    await page.fill('input[name="password"]', OWNER.password);
    await Promise.all([page.waitForURL((url) => !url.pathname.startsWith("/login"), { timeout: 60000 }), page.click('button[type="submit"]')]);
    await page.waitForSelector("aside nav a[data-nav-key]", { timeout: 60000 });
    // Past the start's quiet time, as a counter that has been open a while.
    await page.waitForTimeout(20000);
    for (let round = 0; round < ROUNDS; round++) {
      await newThreeLineBill(page);
      const before = (await stubRequests()).length;
      const cdp = await context.newCDPSession(page);
      await cdp.send("Emulation.setCPUThrottlingRate", { rate: SLOWDOWN });
      await browser.startTracing(page, { categories: TRACE_CATEGORIES });
      await page.evaluate(() => performance.mark("probe:press"));
      await page.click("[data-testid=billing-save-print]");
      await page.waitForURL((url) => !url.pathname.includes("/invoices/new"), { timeout: 60000 });
      await page.waitForFunction(() => performance.getEntriesByName("probe:content").length > 0, null, { timeout: 60000 });
      await page.waitForTimeout(TAIL_MS);
      const events = JSON.parse((await browser.stopTracing()).toString("utf8")).traceEvents;
      await cdp.send("Emulation.setCPUThrottlingRate", { rate: 1 }).catch(() => {});
      await cdp.detach().catch(() => {});
      for (const e of events) if (e.name === "thread_name" && e.args?.name === "CrRendererMain") mainTids.set(e.pid, e.tid);
      const calls = (await stubRequests()).slice(before);
      console.log(`round ${round + 1}: ${calls.length} API calls: ${calls.join(", ")}`);
      const press = marks(events, "probe:press")[0];
      const left = marks(events, "probe:left").find((m) => m.ts > press.ts);
      const docStart = marks(events, "probe:doc-start").find((m) => m.ts > press.ts);
      const after = (name) => marks(events, name).find((m) => m.ts > (docStart?.ts ?? press.ts));
      const frame = after("page:frame-shown");
      const content = after("probe:content");
      const synced = after("page:sync-started");
      const end = Math.max(...events.filter((e) => typeof e.ts === "number" && e.ts > 0).map((e) => e.ts + (e.dur ?? 0)));
      const cuts = [
        ["press to the page leaving", press?.ts],
        ["to the saved bill's page frame", left?.ts],
        ["frame to content", frame?.ts],
        ["content to the sync run's start", content?.ts],
        ["the sync run and after", synced?.ts],
      ].filter(([, ts]) => typeof ts === "number");
      cuts.sort((a, b) => a[1] - b[1]);
      const rel = (ts) => ((ts - press.ts) / 1000).toFixed(0);
      console.log(`  marks (ms from the press): left ${left ? rel(left.ts) : "-"}, frame ${frame ? rel(frame.ts) : "-"}, content ${content ? rel(content.ts) : "-"}, sync ${synced ? rel(synced.ts) : "-"}, end ${rel(end)}`);
      for (let i = 0; i < cuts.length; i++) {
        const [name, from] = cuts[i];
        const to = cuts[i + 1]?.[1] ?? end;
        const phase = phases.get(name) ?? { ours: new Map(), fns: new Map(), inclusive: new Map() };
        addTo(phaseMs, name, busy(events, from, to));
        for (const { stack, us } of profileSamples(events, from, to, { skipIdle: true })) {
          const leaf = stack[0] ? frameName(stack[0]) : { fn: "(none)", module: "(none)" };
          addTo(phase.fns, `${leaf.fn}  [${leaf.module}:${leaf.line ?? "?"}]`, us);
          const nearest = stack.map(frameName).find(ours);
          addTo(phase.ours, nearest ? `${nearest.fn}  [${nearest.module}:${nearest.line ?? "?"}]` : `(none: ${leaf.fn})`, us);
          const seen = new Set();
          for (const callFrame of stack) {
            const named = frameName(callFrame);
            if (!ours(named)) continue;
            const key = `${named.fn}  [${named.module}:${named.line ?? "?"}]`;
            if (seen.has(key)) continue;
            seen.add(key);
            addTo(phase.inclusive, key, us);
          }
        }
        phases.set(name, phase);
      }
      await page.waitForTimeout(1000);
    }
    console.log(`\n===== per Save & print (means of ${ROUNDS} rounds), slowed ${SLOWDOWN}x`);
    for (const [name, phase] of phases) {
      console.log(`\n--- ${name}: main thread busy ${((phaseMs.get(name) ?? 0) / 1000 / ROUNDS).toFixed(0)} ms`);
      printTable("by our nearest function", phase.ours);
      printTable("by function", phase.fns, 12);
      printTable("our functions with what they call", phase.inclusive, 25);
    }
  } finally {
    await browser.close();
    stub.kill();
  }
}

await main();
