// Page changes in the real program: signs in as the fixture owner, then clicks
// through the sidebar and measures, for each change, the time from the click
// to the next page's main content, the API calls the change made, and where
// the time went. Prints figures; passes or fails on nothing.
//
// The goals are ratios of figures from the same run, so that they hold on any
// machine: click to content against the page's own load event, the web
// process's CPU per change against its start and sign-in, "Sign in" to content
// against another build of the program (VANTREL_COMPARE_BINARY) run under the
// same limits. Each program is run on all cores, pinned to 2 (PAGE_BENCH_CORES)
// and, with BENCH_CPU_QUOTA, under a CPU quota (see bench/cpu-limit.mjs).
//
// Run with bench/page-change.sh (builds the stub server, starts Xvfb). The
// program's compiled-in export must point at the stub's port (STUB_PORT).
import { mkdtempSync } from "node:fs";
import { cpus, tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

import { startStub } from "../tests/e2e/stub-process.mjs";
import { ShellSession, removeScratch } from "../tests/e2e/webdriver.mjs";
import { checkedLimit, describeLimit, limitedProgram } from "./cpu-limit.mjs";
import { SIDEBAR_CLICK } from "./sidebar-click.mjs";
import { webProcessCpuSeconds } from "./web-process-cpu.mjs";

const repo = join(dirname(fileURLToPath(import.meta.url)), "..");
const STUB_PORT = process.env.STUB_PORT ?? "8787";
const STUB_ORIGIN = `http://127.0.0.1:${STUB_PORT}`;
const BINARY = process.env.VANTREL_BINARY ?? join(repo, "build", "src", "lib", "vantrel");
const CHANGES = Number(process.env.PAGE_CHANGES ?? 20);
const OWNER = { email: "owner@testtraders.test", password: "stub-password-1" };
// Calls made after the content showed still belong to the change (background
// refreshes); the next click waits this long so that they are counted.
const SETTLE_MS = Number(process.env.SETTLE_MS ?? 1500);
// Web-process CPU is read over this long after a page change: long enough for
// what a page does on its own after it shows (its first sync, its icons).
const CPU_WINDOW_MS = Number(process.env.CPU_WINDOW_MS ?? 10000);
const CPU_CHANGES = Number(process.env.CPU_CHANGES ?? 5);
// The window's last part, read on its own: the page sitting still after its
// content (what repaints or runs with no input costs in every window).
const IDLE_WINDOW_MS = Math.min(CPU_WINDOW_MS, Number(process.env.IDLE_WINDOW_MS ?? 5000));
const COMPARE_BINARY = process.env.VANTREL_COMPARE_BINARY || null;
// "Sign in" to content is timed this many times, each but the first in a program started afresh.
const SIGN_INS = Number(process.env.SIGN_INS ?? 3);
// The cores each program runs on, in turn ("all" or a count), and a quota on top of one of them.
const CORE_COUNTS = (process.env.PAGE_BENCH_CORES ?? "all,2").split(",").filter(Boolean);
const QUOTA_PERCENT = process.env.BENCH_CPU_QUOTA ? Number(String(process.env.BENCH_CPU_QUOTA).replace(/%$/, "")) : undefined;
const QUOTA_CORES = Number(process.env.BENCH_CORES ?? 2);
// The page's own marks of its start work ("page:…"), read back after the content showed.
const PAGE_MARK_PREFIX = "page:";
// Goals, as ratios of figures of one run.
const GOAL_CONTENT_PER_LOAD = 1.5;
const GOAL_CHANGE_CPU_SHARE = 0.06;

const signedInPage = (url) => url.startsWith("vantrel://app.localhost/") && !url.includes("/login/");

async function stubRequests() {
  const r = await fetch(`${STUB_ORIGIN}/__test/requests`);
  const body = await r.json();
  return body.data.requests.filter((entry) => !entry.path.startsWith("/__test"));
}


// In the page: once this is the new document, waits for the page's own main
// content (a heading in the frame's main, no loading status there) and reports
// the times of the document, its scripts and its API calls.
const CONTENT = `
  const [clickAt, apiOrigin] = args;
  if (performance.timeOrigin < clickAt - 5) return null;
  const ready = () => {
    const main = document.querySelector("main");
    return !!main && !!main.querySelector("h1") && !main.querySelector("[role=status] .animate-spin");
  };
  const shownAt = await new Promise((resolve) => {
    if (ready()) return resolve(performance.now());
    const observer = new MutationObserver(() => {
      if (ready()) { observer.disconnect(); resolve(performance.now()); }
    });
    observer.observe(document, { subtree: true, childList: true, attributes: true });
    setTimeout(() => { observer.disconnect(); resolve(-1); }, 15000);
  });
  // The page's scripts are async: the load event waits until all of them
  // are fetched and run. (WebKit keeps no resource timing for the program's
  // own scheme, so the served files cannot be timed one by one here.)
  if (document.readyState !== "complete") await new Promise((r) => addEventListener("load", r, { once: true }));
  await new Promise((r) => setTimeout(r, 0));
  const nav = performance.getEntriesByType("navigation")[0];
  return {
    navigationStart: performance.timeOrigin,
    shownAt,
    htmlEnd: nav ? nav.responseEnd : 0,
    domContentLoaded: nav ? nav.domContentLoadedEventEnd : 0,
    loaded: nav ? nav.loadEventEnd : 0,
    marks: Object.fromEntries(
      performance.getEntriesByType("mark").filter((m) => m.name.startsWith("page:")).map((m) => [m.name, m.startTime]),
    ),
  };`;

const MARKS = `
  return Object.fromEntries(
    performance.getEntriesByType("mark").filter((m) => m.name.startsWith("${PAGE_MARK_PREFIX}")).map((m) => [m.name, m.startTime]),
  );`;

function quantile(sorted, q) {
  if (sorted.length === 0) return NaN;
  const at = Math.min(sorted.length - 1, Math.max(0, Math.ceil(q * sorted.length) - 1));
  return sorted[at];
}

const fmt = (ms) => (ms < 0 || Number.isNaN(ms) ? "   -" : `${Math.round(ms)}`.padStart(4));


async function stopStub(stub) {
  if (stub.exitCode !== null) return;
  const gone = new Promise((resolve) => stub.once("exit", resolve));
  stub.kill();
  await gone;
}

// From `since` (wall clock, as the page's) to the signed-in landing page's main content.
async function signedInContentAfter(session, since) {
  const until = Date.now() + 30000;
  for (;;) {
    if (signedInPage(await session.url().catch(() => ""))) {
      const timing = await session.run(CONTENT, since, STUB_ORIGIN).catch(() => null);
      if (timing && timing.shownAt >= 0) return { ms: timing.navigationStart + timing.shownAt - since, timing };
    }
    if (Date.now() > until) throw new Error("the landing page's content did not show");
    await new Promise((r) => setTimeout(r, 20));
  }
}

/** Signs the owner in on a program's sign-in page: "Sign in" to the landing page's content. */
async function signInOnce(session) {
  await session.waitFor("return !!document.querySelector('input[name=email]');", 30000);
  await session.type("input[name=email]", OWNER.email);
  await session.type("input[name=password]", OWNER.password);
  const at = Date.now();
  await session.click("button[type=submit]");
  return { at, ...(await signedInContentAfter(session, at)) };
}

/** One program under one limit: prints its table and returns its figures. */
async function measure(label, binary) {
  console.log(`\n=== ${label} ===`);
  const stub = await startStub(STUB_PORT);
  const home = mkdtempSync(join(tmpdir(), "vantrel-page-bench-"));
  let session = await ShellSession.start({ binary, home });
  try {
    const signIn = await signInOnce(session);
    await session.waitFor("return !!document.querySelector('aside nav a[data-nav-key]') && !!document.querySelector('main h1');", 30000);
    // The first sync and the landing page's own calls are not page changes.
    await new Promise((r) => setTimeout(r, 4000));
    const signInMarks = { ...((await session.run(MARKS).catch(() => null)) ?? {}), ...(signIn.timing.marks ?? {}) };
    const group = session.driver.pid;
    const signInCpu = webProcessCpuSeconds(group);

    const linksOnPage = () =>
      session.run(`return [...new Set([...document.querySelectorAll("aside nav a[data-nav-key]")].map((a) => a.getAttribute("href")))];`);
    let current = new URL(await session.url()).pathname;
    const rows = [];
    const perEndpoint = new Map();
    let index = 0;
    while (rows.length < CHANGES) {
      // The sidebar differs between areas: the next link is taken from the page in front.
      const hrefs = (await linksOnPage()) ?? [];
      // The warehouse and cashier screens have frames of their own, without the sidebar.
      const choices = hrefs.filter((h) => !current.startsWith(h.replace(/\/$/, "")) && !/^\/(warehouse|cashier)/.test(h));
      if (choices.length === 0) throw new Error(`no sidebar link to follow from ${current}`);
      const href = choices[index++ % choices.length];
      const before = (await stubRequests()).length;
      const clickAt = await session.run(SIDEBAR_CLICK, href);
      if (clickAt === null) throw new Error(`no sidebar link to ${href}`);
      let timing = null;
      const until = Date.now() + 20000;
      while (!timing && Date.now() < until) {
        timing = await session.run(CONTENT, clickAt, STUB_ORIGIN).catch(() => null);
        if (!timing) await new Promise((r) => setTimeout(r, 10));
      }
      if (!timing || timing.shownAt < 0) {
        const seen = await session.run(`return location.href + " | " + (document.querySelector("main")?.innerText ?? "(no main)").slice(0, 300);`);
        throw new Error(`the content of ${href} did not show; the page: ${seen}`);
      }
      await new Promise((r) => setTimeout(r, SETTLE_MS));
      // Marks made after the content showed (reads the page put off) are read once the change has settled.
      const laterMarks = (await session.run(MARKS).catch(() => null)) ?? {};
      // Every page reads the session's tokens from the shell before its first
      // API call; timed here on its own, after the change has settled.
      const tokenLoad = await session.run(`
        const started = performance.now();
        await window.__VANTREL__.core.invoke("load_native_tokens", {});
        return performance.now() - started;`);
      const calls = (await stubRequests()).slice(before);
      // The stub logs each call's arrival on the same clock as the page.
      const arrivals = calls.map((c) => Date.parse(c.at) - timing.navigationStart).filter((t) => t < timing.shownAt);
      const counts = new Map();
      for (const call of calls) {
        const key = `${call.method} ${call.path}`;
        counts.set(key, (counts.get(key) ?? 0) + 1);
        perEndpoint.set(key, (perEndpoint.get(key) ?? 0) + 1);
      }
      const unload = timing.navigationStart - clickAt;
      rows.push({
        href,
        total: unload + timing.shownAt,
        unload,
        html: timing.htmlEnd,
        dcl: timing.domContentLoaded,
        loaded: timing.loaded,
        apiStart: arrivals.length ? Math.min(...arrivals) : -1,
        apiEnd: arrivals.length ? Math.max(...arrivals) : -1,
        apiBefore: arrivals.length,
        tokenLoad,
        shown: timing.shownAt,
        calls: calls.length,
        repeats: [...counts.values()].reduce((s, n) => s + (n > 1 ? n - 1 : 0), 0),
        marks: { ...laterMarks, ...(timing.marks ?? {}) },
      });
      current = new URL(await session.url()).pathname;
    }

    console.log(`Page changes in the program (${rows.length}), ms from the click; times after "unload" are from the new page's start`);
    console.log("page                                  total unload  html  dcl load hydrated frame firstApi lastApi(n) shown calls repeats");
    for (const r of rows) {
      console.log(
        `${r.href.padEnd(36)} ${fmt(r.total)}   ${fmt(r.unload)} ${fmt(r.html)} ${fmt(r.dcl)} ${fmt(r.loaded)}     ${fmt(r.marks[`${PAGE_MARK_PREFIX}hydrated`] ?? -1)}  ${fmt(r.marks[`${PAGE_MARK_PREFIX}frame-shown`] ?? -1)}     ${fmt(r.apiStart)}    ${fmt(r.apiEnd)}(${r.apiBefore})  ${fmt(r.shown)}   ${String(r.calls).padStart(3)}     ${String(r.repeats).padStart(3)}`,
      );
    }
    const totals = rows.map((r) => r.total).sort((a, b) => a - b);
    const med = (key) => quantile(rows.map((r) => r[key]).sort((a, b) => a - b), 0.5);
    console.log("");
    console.log(`page change: median ${Math.round(quantile(totals, 0.5))} ms, p95 ${Math.round(quantile(totals, 0.95))} ms`);
    console.log(
      `medians (ms from the new page's start): html served ${Math.round(med("html"))}, DOMContentLoaded ${Math.round(med("dcl"))}, ` +
        `scripts fetched and run (load event) ${Math.round(med("loaded"))}, first API call ${Math.round(med("apiStart"))}, ` +
        `last API call before the content ${Math.round(med("apiEnd"))}, content shown ${Math.round(med("shown"))}; ` +
        `before the page's start (old page unloading, the shell's navigation) ${Math.round(med("unload"))}; ` +
        `the shell's token load alone ${Math.round(med("tokenLoad"))}`,
    );
    const callCounts = rows.map((r) => r.calls);
    console.log(
      `API calls per change: median ${quantile([...callCounts].sort((a, b) => a - b), 0.5)}, total ${callCounts.reduce((s, n) => s + n, 0)}, ` +
        `repeated calls to one endpoint within a change: ${rows.reduce((s, r) => s + r.repeats, 0)}`,
    );
    console.log("calls by endpoint over all changes:");
    for (const [key, n] of [...perEndpoint].sort((a, b) => b[1] - a[1])) console.log(`  ${String(n).padStart(4)}  ${key}`);
    printMarks("the page's start work after a page change", rows.map((r) => r.marks));
    printMarks('the landing page after "Sign in"', [signInMarks]);

    // Web-process CPU: start and sign-in (to 4 s after the landing page
    // showed), then a few page changes each with the time after it.
    const changeCpu = [];
    const idleCpu = [];
    const cpuPages = [];
    for (let change = 0; change < CPU_CHANGES; change += 1) {
      const hrefs = (await linksOnPage()) ?? [];
      const choices = hrefs.filter((h) => !current.startsWith(h.replace(/\/$/, "")) && !/^\/(warehouse|cashier)/.test(h));
      if (choices.length === 0) break;
      const before = webProcessCpuSeconds(group);
      const href = choices[change % choices.length];
      await session.run(SIDEBAR_CLICK, href);
      cpuPages.push(href);
      await new Promise((r) => setTimeout(r, CPU_WINDOW_MS - IDLE_WINDOW_MS));
      const idleFrom = webProcessCpuSeconds(group);
      await new Promise((r) => setTimeout(r, IDLE_WINDOW_MS));
      const after = webProcessCpuSeconds(group);
      changeCpu.push(after - before);
      idleCpu.push(after - idleFrom);
      current = new URL(await session.url()).pathname;
    }
    console.log(
      `web process CPU: start and sign-in ${signInCpu.toFixed(2)} s; a page change and the ${CPU_WINDOW_MS / 1000} s after it: ` +
        `median ${quantile([...changeCpu].sort((a, b) => a - b), 0.5).toFixed(2)} s (${changeCpu.map((c, index) => `${cpuPages[index]} ${c.toFixed(2)}`).join(", ")})`,
    );
    console.log(
      `  of it the window's last ${IDLE_WINDOW_MS / 1000} s, the page sitting still: ` +
        `median ${quantile([...idleCpu].sort((a, b) => a - b), 0.5).toFixed(2)} s (${idleCpu.map((c, index) => `${cpuPages[index]} ${c.toFixed(2)}`).join(", ")})`,
    );

    // The program started again, still signed in: from its start to the landing page's content.
    await session.close();
    const relaunchAt = Date.now();
    session = await ShellSession.start({ binary, home });
    const relaunchMs = (await signedInContentAfter(session, relaunchAt)).ms;
    // More sign-ins, each in a program started afresh: one sign-in is too few to compare.
    const signIns = [signIn];
    while (signIns.length < SIGN_INS) {
      const freshHome = mkdtempSync(join(tmpdir(), "vantrel-page-bench-"));
      const fresh = await ShellSession.start({ binary, home: freshHome });
      try {
        signIns.push(await signInOnce(fresh));
      } finally {
        await fresh.close();
        removeScratch(freshHome);
      }
    }
    const signInMed = (key) => quantile(signIns.map(key).sort((a, b) => a - b), 0.5);
    const signInMs = signInMed((s) => s.ms);
    console.log(
      `"Sign in" to the landing page's content: median ${Math.round(signInMs)} ms of ${signIns.length} (${signIns.map((s) => Math.round(s.ms)).join(", ")}; ` +
        `medians: the sign-in page until the landing page's start ${Math.round(signInMed((s) => s.timing.navigationStart - s.at))} ms, ` +
        `then its load event ${Math.round(signInMed((s) => s.timing.loaded))} ms, its content ${Math.round(signInMed((s) => s.timing.shownAt))} ms); ` +
        `program start (signed in) to it: ${Math.round(relaunchMs)} ms`,
    );
    return {
      label,
      median: quantile(totals, 0.5),
      p95: quantile(totals, 0.95),
      loaded: med("loaded"),
      shown: med("shown"),
      unload: med("unload"),
      changeCpu: quantile([...changeCpu].sort((a, b) => a - b), 0.5),
      idleCpu: quantile([...idleCpu].sort((a, b) => a - b), 0.5),
      signInCpu,
      signInMs,
      relaunchMs,
    };
  } finally {
    await session.close();
    await stopStub(stub);
    removeScratch(home);
  }
}

/** Medians of the page's own marks, in ms from the page's start, in the order they came. */
function printMarks(what, markSets) {
  const names = new Map();
  for (const marks of markSets) for (const [name, at] of Object.entries(marks)) names.set(name, [...(names.get(name) ?? []), at]);
  if (names.size === 0) return;
  const medians = [...names].map(([name, ats]) => [name, quantile([...ats].sort((a, b) => a - b), 0.5), ats.length]);
  medians.sort((a, b) => a[1] - b[1]);
  console.log(`${what}, the page's marks (median ms from the page's start, pages that made the mark):`);
  for (const [name, at, n] of medians) console.log(`  ${fmt(at)}  ${name.slice(PAGE_MARK_PREFIX.length)} (${n})`);
}

const ratio = (value, goal) => `${value.toFixed(2)}x ${value <= goal ? "(met)" : "(NOT met)"}`;
const percent = (value, goal) => `${(value * 100).toFixed(1)} % ${value <= goal ? "(met)" : "(NOT met)"}`;

/** The goals for each limit, as ratios of the run's own figures. */
function printGoals(runs) {
  console.log("\n=== Goals (ratios of figures from the same run) ===");
  for (const { limit, ours, compare } of runs) {
    console.log(`${limit}:`);
    console.log(
      `  click to content, median ${Math.round(ours.median)} ms (p95 ${Math.round(ours.p95)}) / the page's load event ${Math.round(ours.loaded)} ms` +
        ` (+ ${Math.round(ours.unload)} ms before the page's start) = ${ratio(ours.median / ours.loaded, GOAL_CONTENT_PER_LOAD)}, goal <= ${GOAL_CONTENT_PER_LOAD}x`,
    );
    console.log(
      `  web-process CPU per page change ${ours.changeCpu.toFixed(2)} s / start and sign-in ${ours.signInCpu.toFixed(2)} s = ` +
        `${percent(ours.changeCpu / ours.signInCpu, GOAL_CHANGE_CPU_SHARE)}, goal <= ${GOAL_CHANGE_CPU_SHARE * 100} %` +
        ` (of it the page sitting still for its last ${IDLE_WINDOW_MS / 1000} s: ${ours.idleCpu.toFixed(2)} s)`,
    );
    if (compare) {
      console.log(
        `  "Sign in" to content ${Math.round(ours.signInMs)} ms; the compared build ${Math.round(compare.signInMs)} ms = ` +
          `${ratio(ours.signInMs / compare.signInMs, 1)}, goal <= 1x (program start signed in: ${Math.round(ours.relaunchMs)} / ${Math.round(compare.relaunchMs)} ms)`,
      );
      console.log(
        `  the compared build: click to content ${Math.round(compare.median)} ms (p95 ${Math.round(compare.p95)}), load event ${Math.round(compare.loaded)} ms, ` +
          `CPU per change ${compare.changeCpu.toFixed(2)} s (sitting still ${compare.idleCpu.toFixed(2)} s), start and sign-in ${compare.signInCpu.toFixed(2)} s` +
          ` = ${(100 * compare.changeCpu / compare.signInCpu).toFixed(1)} %`,
      );
    } else {
      console.log(`  "Sign in" to content ${Math.round(ours.signInMs)} ms (no build to compare: set VANTREL_COMPARE_BINARY)`);
    }
  }
}

async function main() {
  const limits = CORE_COUNTS.map((count) => checkedLimit({ cores: count === "all" ? cpus().length : Number(count) }));
  if (QUOTA_PERCENT !== undefined) limits.push(checkedLimit({ cores: QUOTA_CORES, quotaPercent: QUOTA_PERCENT }));
  const runs = [];
  for (const limit of limits) {
    const run = { limit: describeLimit(limit) };
    for (const [key, binary] of [["ours", BINARY], ["compare", COMPARE_BINARY]]) {
      if (!binary) continue;
      const limited = limitedProgram(binary, limit);
      try {
        run[key] = await measure(`${key === "ours" ? binary : `compared: ${binary}`}; ${run.limit} (${limited.how})`, limited.binary);
      } finally {
        limited.remove();
      }
    }
    runs.push(run);
  }
  printGoals(runs);
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
