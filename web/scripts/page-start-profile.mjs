// Where a page change's start work goes, in Chromium against the web export:
// signs the owner in through the fake shell bridge, then, for each page asked
// for, changes to it from another (a whole document load, as every page change
// in the desktop shell is) under a CPU slow-down, traces the renderer from the new
// document's start to its main content, and prints the main thread's time by
// kind (script parsing and compiling, running scripts, style, layout, paint)
// and the JavaScript's own time by source module and by function. Build the
// export with VANTREL_WEB_SOURCE_MAPS=1 to name the modules and functions.
//
//   node scripts/page-start-profile.mjs [--port 8855] [--slowdown 4] [--rounds 3] [--top 25] [--renders] [--settle MS] [--after MS] [--export DIR] [path ...]
//
// --after MS goes on tracing for MS after the content and prints that stretch
// as a step of its own: what a page does once it is up (its background reads,
// the sync scheduler's start, late renders) is paid on every page change too.
//
// --settle MS (with --renders) goes on counting renders for MS after the
// content: what the page renders again once its content is up costs a page
// change as much.
//
// The stub server (stub-server/dist, `node stub-server/scripts/build-if-stale.mjs`)
// is started on the port the export was built for (web/out/server-origin.txt).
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

// Another build's export (e.g. of the main branch, built the same way) may be profiled with --export DIR.
const { exportDir, exportOrigin, port: PORT } = profiledExport();
const FLAGS = new Set(["--renders"]);
const positional = process.argv
  .slice(2)
  .filter((arg, i, all) => !arg.startsWith("--") && !(all[i - 1]?.startsWith("--") && !FLAGS.has(all[i - 1])));
const SLOWDOWN = Number(option("slowdown", "4"));
const RENDERS = process.argv.includes("--renders");
const SETTLE_MS = Number(option("settle", "0"));
const AFTER_MS = Number(option("after", "0"));
const ROUNDS = Number(option("rounds", "3"));
const TOP = Number(option("top", "25"));
const PAGES = positional.length
  ? positional
  : ["/dashboard/", "/shop/b/_/invoices/new/?mode=full", "/shop/b/_/invoices/", "/shop/b/_/inventory/", "/shop/b/_/reports/"];


// In every document: a mark at its start, at its load event and when the
// frame's main shows the page's own content (as bench/page-change.sh decides it).
const PROBE = `(() => {
  performance.mark("probe:doc-start");
  addEventListener("load", () => performance.mark("probe:load"), { once: true });
  const ready = () => {
    const main = document.querySelector("main");
    return !!main && !!main.querySelector("h1") && !main.querySelector("[role=status] .animate-spin");
  };
  const observer = new MutationObserver(() => {
    if (ready()) { observer.disconnect(); performance.mark("probe:content"); }
  });
  observer.observe(document, { subtree: true, childList: true, attributes: true });
})();`;

// With --renders, in every document: React's developer-tools hook, which the
// production build also calls at each commit, notes every component that
// rendered in each commit up to the content (mounted or rendered again), the
// way the developer tools tell a render from a bail-out.
const RENDER_CENSUS = (settleMs) => `(() => {
  const fns = [];
  const index = new Map();
  const log = [];
  let commits = 0;
  const times = [];
  let contentAt = null;
  const TYPED = new Set([0, 1, 11, 14, 15]);
  const note = (fiber, kind) => {
    if (!TYPED.has(fiber.tag)) return;
    let type = fiber.type;
    if (fiber.tag === 11) type = type.render;
    if (fiber.tag === 14) return;
    if (typeof type !== "function") return;
    if (!index.has(type)) { index.set(type, fns.length); fns.push(type); }
    log.push([commits, index.get(type), kind]);
  };
  const mount = (fiber) => {
    for (let f = fiber; f; f = f.sibling) { note(f, "mount"); mount(f.child); }
  };
  // "origin": rendered again while no component above it in this commit did (where an update began).
  const update = (next, above) => {
    const prev = next.alternate;
    if (!prev) { note(next, "mount"); mount(next.child); return; }
    let rendered = above;
    if (next.flags & 1 && TYPED.has(next.tag)) { note(next, above ? "again" : "origin"); rendered = true; }
    if (next.child === prev.child) return;
    for (let child = next.child; child; child = child.sibling) update(child, rendered);
  };
  window.__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
    supportsFiber: true, isDisabled: false, renderers: new Map(),
    inject() { return 1; }, checkDCE() {}, onCommitFiberUnmount() {}, onPostCommitFiberRoot() {}, onScheduleFiberRoot() {},
    onCommitFiberRoot(id, root) {
      const content = performance.getEntriesByName("probe:content")[0];
      if (content && performance.now() > content.startTime + ${settleMs}) return;
      if (content && contentAt === null) contentAt = commits;
      commits += 1;
      times.push(Math.round(performance.now()));
      const current = root.current;
      if (current.alternate) update(current, false); else { mount(current.child); }
    },
  };
  window.__renderCensus = { fns, log, commits: () => commits, times, contentAt: () => contentAt };
})();`;



// ---- source maps ----
const frameName = sourceMapFrameNamer(exportDir);

// ---- trace reading ----
function markTime(events, name, before = Infinity) {
  const found = events.filter((e) => e.name === name && e.cat?.includes("blink.user_timing") && e.ts <= before);
  return found.length ? found[found.length - 1] : null;
}

/** Self time by event name on one thread, within [from, to]. */
function selfTimes(events, pid, tid, from, to) {
  const spans = events
    .filter((e) => e.pid === pid && e.tid === tid && e.ph === "X" && typeof e.dur === "number" && e.ts < to && e.ts + e.dur > from)
    .sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const totals = new Map();
  const stack = [];
  const clip = (start, end) => Math.max(0, Math.min(end, to) - Math.max(start, from));
  const add = (name, us) => totals.set(name, (totals.get(name) ?? 0) + us);
  for (const span of spans) {
    while (stack.length && stack[stack.length - 1].ts + stack[stack.length - 1].dur <= span.ts) stack.pop();
    const parent = stack[stack.length - 1];
    add(span.name, clip(span.ts, span.ts + span.dur));
    if (parent) add(parent.name, -clip(span.ts, span.ts + span.dur));
    stack.push(span);
  }
  return totals;
}



function printTable(title, map, rounds, top = TOP) {
  console.log(`\n${title} (ms per change, slowed ${SLOWDOWN}x)`);
  for (const [key, us] of [...map.entries()].sort((a, b) => b[1] - a[1]).slice(0, top)) {
    console.log(`  ${(us / 1000 / rounds).toFixed(1).padStart(7)}  ${key}`);
  }
}

/** Each component's renders up to the content, by commit, named through the source maps. */
async function printRenderCensus(cdp, target) {
  const scripts = new Map();
  cdp.on("Debugger.scriptParsed", (event) => scripts.set(event.scriptId, event.url));
  await cdp.send("Debugger.enable");
  const { result: census } = await cdp.send("Runtime.evaluate", { expression: "window.__renderCensus" });
  const read = async (expression) =>
    (await cdp.send("Runtime.callFunctionOn", { objectId: census.objectId, functionDeclaration: expression, returnByValue: true })).result.value;
  const log = await read("function () { return this.log; }");
  const commits = await read("function () { return this.commits(); }");
  const times = await read("function () { return this.times; }");
  const contentAt = await read("function () { return this.contentAt(); }");
  const { result: fnArray } = await cdp.send("Runtime.callFunctionOn", { objectId: census.objectId, functionDeclaration: "function () { return this.fns; }" });
  const { result: items } = await cdp.send("Runtime.getProperties", { objectId: fnArray.objectId, ownProperties: true });
  const names = [];
  for (const item of items) {
    if (!/^\d+$/.test(item.name)) continue;
    const { internalProperties = [] } = await cdp.send("Runtime.getProperties", { objectId: item.value.objectId, ownProperties: true });
    const location = internalProperties.find((p) => p.name === "[[FunctionLocation]]")?.value?.value;
    const url = location ? scripts.get(location.scriptId) : "";
    const named = location && url ? frameName({ functionName: "", url, lineNumber: location.lineNumber, columnNumber: location.columnNumber }) : { fn: "?", module: "?" };
    names[Number(item.name)] = `${named.fn} [${named.module.replace(/^node_modules\//, "")}:${named.line ?? "?"}]`;
  }
  await cdp.send("Debugger.disable");
  const perCommit = new Map();
  const perComponent = new Map();
  for (const [commit, fn, kind] of log) {
    const row = perCommit.get(commit) ?? { mount: 0, again: 0, origin: 0, origins: [] };
    row[kind] += 1;
    if (kind === "origin") row.origins.push(names[fn]);
    perCommit.set(commit, row);
    const key = names[fn];
    const counts = perComponent.get(key) ?? { mount: 0, again: 0, commits: new Set() };
    counts[kind === "mount" ? "mount" : "again"] += 1;
    counts.commits.add(commit);
    perComponent.set(key, counts);
  }
  const upTo = SETTLE_MS > 0 ? `the content and ${SETTLE_MS} ms after it (commits from #${(contentAt ?? commits) + 1} after the content)` : "the content";
  console.log(`\n----- renders up to ${upTo} of ${target}: ${commits} commits, at ${times.join(", ")} ms from the document's start`);
  console.log(`  per commit (mounted / rendered again): ${[...perCommit.entries()].map(([c, r]) => `#${c} ${r.mount}/${r.again + r.origin}`).join(", ")}`);
  for (const [c, r] of perCommit) if (r.origins.length) console.log(`  commit #${c} began at: ${r.origins.join("; ")}`);
  const twice = [...perComponent.entries()].filter(([, c]) => c.again > 0).sort((a, b) => b[1].again - a[1].again);
  console.log(`  components rendered again (${twice.length}):`);
  for (const [name, c] of twice.slice(0, 60)) console.log(`    ${String(c.mount).padStart(4)} mounts ${String(c.again).padStart(4)} again  in commits ${[...c.commits].join(",")}  ${name}`);
  const most = [...perComponent.entries()].sort((a, b) => b[1].mount + b[1].again - (a[1].mount + a[1].again));
  console.log(`  most rendered (${perComponent.size} components):`);
  for (const [name, c] of most.slice(0, Math.max(40, TOP))) console.log(`    ${String(c.mount).padStart(4)} mounts ${String(c.again).padStart(4)} again  ${name}`);
}

async function main() {
  const stub = await startStubServer({ repoRoot, port: PORT, exportDir });
  const browser = await chromium.launch({
    executablePath: "/usr/bin/chromium-headless-shell",
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  try {
    const context = await browser.newContext({ userAgent: SHELL_USER_AGENT, viewport: { width: 1366, height: 850 } });
    await context.addInitScript({ path: path.join(webRoot, "e2e/fake-bridge.js") });
    await context.addInitScript(PROBE);
    if (RENDERS) await context.addInitScript(RENDER_CENSUS(SETTLE_MS));
    const page = await context.newPage();
    await page.goto(`${exportOrigin}/login/`);
    await page.fill('input[name="email"]', OWNER.email);
    await page.fill('input[name="password"]', OWNER.password);
    await Promise.all([page.waitForURL(/\/dashboard\//), page.click('button[type="submit"]')]);
    await page.waitForSelector("aside nav a[data-nav-key]");
    await page.waitForTimeout(3000);

    const byKindAll = new Map();
    const byModuleAll = new Map();
    let changes = 0;
    for (const target of PAGES) {
      const byKind = new Map();
      const byModule = new Map();
      const byFunction = new Map();
      const inclusive = new Map();
      const phases = [];
      const byPhase = new Map();
      for (let round = 0; round < ROUNDS; round++) {
        // Start each change from another page.
        const from = [...PAGES, "/dashboard/", "/shop/b/_/reports/"].find((p) => p !== target);
        await page.evaluate((href) => location.assign(href), from);
        await page.waitForURL((url) => `${url.pathname}${url.search}`.startsWith(from.split("?")[0]));
        await page.waitForFunction(() => performance.getEntriesByName("probe:content").length > 0, null, { timeout: 30000 });
        await page.waitForTimeout(1500);
        const cdp = await context.newCDPSession(page);
        await cdp.send("Emulation.setCPUThrottlingRate", { rate: SLOWDOWN });
        await browser.startTracing(page, { categories: TRACE_CATEGORIES });
        await page.evaluate((href) => location.assign(href), target);
        await page.waitForURL((url) => url.pathname.startsWith(target.split("?")[0]));
        await page.waitForFunction(() => performance.getEntriesByName("probe:content").length > 0, null, { timeout: 60000 });
        if (AFTER_MS > 0) await page.waitForTimeout(AFTER_MS);
        const events = JSON.parse((await browser.stopTracing()).toString("utf8")).traceEvents;
        if (RENDERS && round === 0) {
          if (SETTLE_MS > 0) await page.waitForTimeout(SETTLE_MS);
          await printRenderCensus(cdp, target);
        }
        await cdp.send("Emulation.setCPUThrottlingRate", { rate: 1 });
        await cdp.detach().catch(() => {});

        const content = markTime(events, "probe:content");
        const start = markTime(events, "probe:doc-start", content.ts);
        const load = markTime(events, "probe:load", Infinity);
        const hydrated = markTime(events, "page:hydrated", Infinity);
        const frame = markTime(events, "page:frame-shown", Infinity);
        const rel = (e) => (e && e.ts >= start.ts ? Math.round((e.ts - start.ts) / 1000) : -1);
        phases.push({ load: rel(load), hydrated: rel(hydrated), frame: rel(frame), content: rel(content) });
        for (const [name, us] of selfTimes(events, content.pid, content.tid, start.ts, content.ts)) addTo(byKind, name, us);
        // The same split by the steps of the page's start: what each step waited on.
        const steps = [
          ["to the load event", load],
          ["to hydrated", hydrated],
          ["to the frame shown", frame],
          ["to the content", content],
        ].filter(([, mark]) => mark && mark.ts > start.ts && mark.ts <= content.ts).sort((a, b) => a[1].ts - b[1].ts);
        if (AFTER_MS > 0) steps.push([`the ${AFTER_MS} ms after the content`, { ts: content.ts + AFTER_MS * 1000 }]);
        let stepFrom = start.ts;
        for (const [stepName, mark] of steps) {
          const phase = byPhase.get(stepName) ?? { us: 0, modules: new Map(), kinds: new Map(), functions: new Map(), ours: new Map() };
          phase.us += mark.ts - stepFrom;
          for (const [name, us] of selfTimes(events, content.pid, content.tid, stepFrom, mark.ts)) addTo(phase.kinds, name, us);
          for (const { stack, us } of profileSamples(events, stepFrom, mark.ts, { pid: content.pid })) {
            const leaf = stack[0] ? frameName(stack[0]) : { fn: "(none)", module: "(none)" };
            addTo(phase.modules, leaf.module.replace(/^node_modules\/((@[^/]+\/)?[^/]+).*$/, "$1 (package)"), us);
            addTo(phase.functions, `${leaf.fn}  [${leaf.module}]`, us);
            // The nearest of our own frames under the leaf, so a library's time is put to what asked for it.
            const ours = stack.map(frameName).find((named) => /^web\/(components|app|hooks|lib)\//.test(named.module));
            if (ours) addTo(phase.ours, `${ours.fn}  [${ours.module}]`, us);
          }
          byPhase.set(stepName, phase);
          stepFrom = mark.ts;
        }
        for (const { stack, us } of profileSamples(events, start.ts, content.ts, { pid: content.pid })) {
          const leaf = stack[0] ? frameName(stack[0]) : { fn: "(none)", module: "(none)" };
          addTo(byModule, leaf.module, us);
          addTo(byFunction, `${leaf.fn}  [${leaf.module}]`, us);
          const seen = new Set();
          for (const callFrame of stack) {
            const named = frameName(callFrame);
            if (!/^web\/(components|app|hooks|lib)\//.test(named.module)) continue;
            const key = `${named.fn}  [${named.module}]`;
            if (seen.has(key)) continue;
            seen.add(key);
            addTo(inclusive, key, us);
          }
        }
        changes++;
        await page.waitForTimeout(1500);
      }
      const med = (k) => phases.map((p) => p[k]).sort((a, b) => a - b)[Math.floor(phases.length / 2)];
      console.log(`\n===== ${target}: ${ROUNDS} changes; median ms from the document's start: load event ${med("load")}, hydrated ${med("hydrated")}, frame shown ${med("frame")}, content ${med("content")}`);
      console.log(`  each: ${phases.map((p) => `${p.load}/${p.content}`).join(", ")} (load/content)`);
      for (const [stepName, phase] of byPhase) {
        printTable(`${stepName}: ${(phase.us / 1000 / ROUNDS).toFixed(0)} ms; main thread by kind`, phase.kinds, ROUNDS, 8);
        printTable(`${stepName}: JavaScript self time by package or module`, phase.modules, ROUNDS, 12);
        printTable(`${stepName}: JavaScript self time by function`, phase.functions, ROUNDS, 12);
        printTable(`${stepName}: JavaScript time by our nearest function`, phase.ours, ROUNDS, 15);
      }
      printTable("main thread, self time by kind", byKind, ROUNDS, 14);
      printTable("JavaScript self time by module", byModule, ROUNDS);
      printTable("JavaScript self time by function", byFunction, ROUNDS, 15);
      printTable("our functions, time with what they call", inclusive, ROUNDS);
      for (const [k, v] of byKind) addTo(byKindAll, k, v);
      for (const [k, v] of byModule) addTo(byModuleAll, k, v);
    }
    console.log(`\n===== all pages (${changes} changes)`);
    printTable("main thread, self time by kind", byKindAll, changes, 14);
    printTable("JavaScript self time by module", byModuleAll, changes, 40);
  } finally {
    await browser.close();
    stub.kill();
  }
}

await main();
