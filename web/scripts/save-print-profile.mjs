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
import { spawn } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

import { chromium } from "playwright-core";
import { SourceMapConsumer } from "source-map-js";

const webRoot = fileURLToPath(new URL("..", import.meta.url));
const repoRoot = path.resolve(webRoot, "..");
function option(name, fallback) {
  const at = process.argv.indexOf(`--${name}`);
  return at < 0 ? fallback : process.argv[at + 1];
}
const exportDir = path.resolve(option("export", path.join(webRoot, "out")));
const SLOWDOWN = Number(option("slowdown", "4"));
const ROUNDS = Number(option("rounds", "3"));
const TOP = Number(option("top", "20"));
const TAIL_MS = Number(option("tail", "5000"));
const exportOrigin = readFileSync(path.join(exportDir, "server-origin.txt"), "utf8").trim();
const PORT = option("port", new URL(exportOrigin).port);
const stubOrigin = `http://127.0.0.1:${PORT}`;

const OWNER = { email: "owner@testtraders.test", password: "stub-password-1" };
const SHELL_USER_AGENT =
  "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36 WholesaleVantrelNative/Windows";

const PROBE = `(() => {
  performance.mark("probe:doc-start");
  addEventListener("pagehide", () => performance.mark("probe:left"), { once: true });
  const ready = () => !!document.querySelector("[data-testid=bill-number]");
  const observer = new MutationObserver(() => {
    if (ready()) { observer.disconnect(); performance.mark("probe:content"); }
  });
  observer.observe(document, { subtree: true, childList: true, attributes: true });
})();`;

const CATEGORIES = [
  "devtools.timeline",
  "disabled-by-default-devtools.timeline",
  "v8.execute",
  "v8",
  "disabled-by-default-v8.cpu_profiler",
  "blink.user_timing",
  "loading",
  "toplevel",
];

async function startStub() {
  const stub = spawn(process.execPath, [path.join(repoRoot, "stub-server/dist/stub-server/src/main.js")], {
    env: { ...process.env, PORT, HOST: "127.0.0.1", STATIC_DIR: exportDir },
    stdio: ["ignore", "pipe", "inherit"],
  });
  await new Promise((resolve, reject) => {
    stub.on("exit", (code) => reject(new Error(`stub server exited with ${code} (is port ${PORT} free?)`)));
    createInterface({ input: stub.stdout }).on("line", (line) => {
      if (line.startsWith("Stub server listening")) resolve();
    });
  });
  return stub;
}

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

const consumers = new Map();
function consumerFor(url) {
  if (consumers.has(url)) return consumers.get(url);
  let consumer = null;
  try {
    if (!url.startsWith("http")) return null;
    const file = path.join(exportDir, new URL(url).pathname);
    const mapName = /\/\/# sourceMappingURL=(\S+)\s*$/.exec(readFileSync(file, "utf8"))?.[1];
    const mapFile = mapName ? path.join(path.dirname(file), mapName) : "";
    if (mapFile && existsSync(mapFile)) consumer = new SourceMapConsumer(JSON.parse(readFileSync(mapFile, "utf8")));
  } catch {
    consumer = null;
  }
  consumers.set(url, consumer);
  return consumer;
}

const frameNames = new Map();
function frameName(callFrame) {
  const { functionName, url, lineNumber, columnNumber } = callFrame;
  const key = `${functionName}|${url}|${lineNumber}|${columnNumber}`;
  if (frameNames.has(key)) return frameNames.get(key);
  let name = { fn: functionName || "(anonymous)", module: url ? path.basename(url.split("?")[0]) : functionName || "(native)" };
  const consumer = url ? consumerFor(url) : null;
  if (consumer && lineNumber >= 0) {
    const original = consumer.originalPositionFor({ line: lineNumber + 1, column: columnNumber });
    if (original.source) {
      const source = original.source.replace(/^turbopack:\/\/\/\[project\]\//, "").replace(/^web\/node_modules\//, "node_modules/");
      name = { fn: original.name || functionName || "(anonymous)", module: source, line: original.line };
    }
  }
  frameNames.set(key, name);
  return name;
}

function marks(events, name) {
  return events.filter((e) => e.name === name && e.cat?.includes("blink.user_timing")).sort((a, b) => a.ts - b.ts);
}

/** The renderers' samples within [from, to]: each sample's stack (leaf first) and its time. */
function samples(events, from, to) {
  const profiles = new Map();
  for (const e of events) {
    if (e.ph !== "P") continue;
    const id = `${e.pid}:${e.id}`;
    if (e.name === "Profile") profiles.set(id, { time: e.args.data.startTime, nodes: new Map(), out: [] });
    if (e.name === "ProfileChunk") {
      const profile = profiles.get(id);
      if (!profile) continue;
      const data = e.args.data;
      for (const node of data.cpuProfile?.nodes ?? []) profile.nodes.set(node.id, node);
      const ids = data.cpuProfile?.samples ?? [];
      const deltas = data.timeDeltas ?? [];
      for (let i = 0; i < ids.length; i++) {
        profile.time += deltas[i] ?? 0;
        profile.out.push([ids[i], profile.time]);
      }
    }
  }
  const result = [];
  for (const profile of profiles.values()) {
    const inWindow = profile.out.filter(([, t]) => t >= from && t <= to);
    for (let i = 0; i < inWindow.length; i++) {
      const [id, t] = inWindow[i];
      const next = inWindow[i + 1]?.[1] ?? Math.min(to, t + 100);
      const stack = [];
      for (let node = profile.nodes.get(id); node; node = profile.nodes.get(node.parent)) stack.push(node.callFrame);
      if (stack.length === 1 && stack[0].functionName === "(idle)") continue;
      result.push({ stack, us: next - t });
    }
  }
  return result;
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

function addTo(map, key, us) {
  map.set(key, (map.get(key) ?? 0) + us);
}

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
  const stub = await startStub();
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
      await browser.startTracing(page, { categories: CATEGORIES });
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
        for (const { stack, us } of samples(events, from, to)) {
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
