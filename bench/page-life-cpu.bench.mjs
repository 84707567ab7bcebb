// Where one page change's web-process CPU goes: samples the web process's
// threads from /proc every few milliseconds across each change, and prints
// the CPU per stretch of the page's life (before its start, to its load
// event, to its frame, the first 1.5 s, the rest of the window) and per kind
// of thread (the page's main thread, the script compilers, the collector,
// drawing, the rest), beside the page's own marks. Nothing polls the page
// while a window is measured: the marks are read once it has ended.
// Prints figures; passes or fails on nothing.
//
// Run with bench/page-life-cpu.sh (builds the stub server, starts Xvfb). The
// program's compiled-in export must point at the stub's port (STUB_PORT).
//   VANTREL_BINARY  the program (default: build/src/lib/vantrel)
//   PAGE_CHANGES    how many sidebar clicks to sample (default 6)
//   CPU_WINDOW_MS   how long after each click (default 10000)
//   SAMPLE_MS       the sampling step (default 25)
//   BENCH_CORES / BENCH_CPU_QUOTA  as for bench/cpu-limit.mjs
//   PERF_OUT        a folder: each change's window is also recorded by `perf record`
//                   (the web processes only), one file per change, for `perf report --sort dso,sym`;
//                   with PERF_CALL_GRAPH=1, with call chains (the kernel's are whole)
import { spawn } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

import { startStub } from "../tests/e2e/stub-process.mjs";
import { ShellSession, removeScratch } from "../tests/e2e/webdriver.mjs";
import { limitFromEnv, limitedProgram } from "./cpu-limit.mjs";
import { SIDEBAR_CLICK } from "./sidebar-click.mjs";

const repo = join(dirname(fileURLToPath(import.meta.url)), "..");
const STUB_PORT = process.env.STUB_PORT ?? "8787";
const BINARY = process.env.VANTREL_BINARY ?? join(repo, "build", "src", "lib", "vantrel");
const CHANGES = Number(process.env.PAGE_CHANGES ?? 6);
const WINDOW_MS = Number(process.env.CPU_WINDOW_MS ?? 10000);
const SAMPLE_MS = Number(process.env.SAMPLE_MS ?? 25);
const OWNER = { email: "owner@testtraders.test", password: "stub-password-1" };
const CLOCK_TICKS = 100;

// Thread kinds by the names WebKit and JavaScriptCore give their threads
// (cut to 15 characters by the kernel). The main thread has the process's id.
const KINDS = [
  ["compile", /JIT|Worklist|Compil/i],
  ["collect", /Heap|GC|Collector|Marking/i],
  ["draw", /Scroll|Composit|Paint|Image|Canvas|Display|Render|Tile/i],
];
const kindOf = (name, main) => (main ? "main" : (KINDS.find(([, re]) => re.test(name))?.[0] ?? "other"));
const KIND_NAMES = ["main", "compile", "collect", "draw", "other"];

function statFields(text) {
  const name = text.slice(text.indexOf("(") + 1, text.lastIndexOf(")"));
  const fields = text.slice(text.lastIndexOf(")") + 2).split(" ");
  return { name, pgrp: Number(fields[2]), ticks: Number(fields[11]) + Number(fields[12]) };
}

function webProcesses(group) {
  const found = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const { name, pgrp } = statFields(readFileSync(`/proc/${entry}/stat`, "utf8"));
      if (name.startsWith("WebKitWebProces") && pgrp === group) found.push(Number(entry));
    } catch {
      /* gone meanwhile */
    }
  }
  return found;
}

/** Ticks per thread kind of the group's web processes, right now. */
function threadTicks(group) {
  const byKind = Object.fromEntries(KIND_NAMES.map((k) => [k, 0]));
  const byName = new Map();
  for (const pid of webProcesses(group)) {
    let tasks = [];
    try {
      tasks = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const tid of tasks) {
      try {
        const { name, ticks } = statFields(readFileSync(`/proc/${pid}/task/${tid}/stat`, "utf8"));
        const kind = kindOf(name, Number(tid) === pid);
        byKind[kind] += ticks;
        const key = Number(tid) === pid ? "(main)" : name;
        byName.set(key, (byName.get(key) ?? 0) + ticks);
      } catch {
        /* the thread ended */
      }
    }
  }
  return { at: Date.now(), byKind, byName };
}


// Read once the window has ended: the page's start, load event and every mark.
const PAGE_TIMES = `
  const nav = performance.getEntriesByType("navigation")[0];
  return {
    start: performance.timeOrigin,
    loaded: nav ? nav.loadEventEnd : -1,
    marks: Object.fromEntries(performance.getEntriesByType("mark").map((m) => [m.name, m.startTime])),
    fetches: performance.getEntriesByType("resource").map((r) => [r.name.replace(/^https?:\\/\\/[^/]+/, ""), Math.round(r.startTime), Math.round(r.duration)]),
    nodes: document.getElementsByTagName("*").length,
    styleSheets: document.styleSheets.length,
  };`;

const fmt = (s) => s.toFixed(3).padStart(7);

async function main() {
  const limit = limitFromEnv();
  const limited = limit ? limitedProgram(BINARY, limit) : { binary: BINARY, remove: () => undefined, how: "no limit" };
  const stub = await startStub(STUB_PORT);
  const home = mkdtempSync(join(tmpdir(), "vantrel-page-life-"));
  const session = await ShellSession.start({ binary: limited.binary, home });
  try {
    await session.waitFor("return !!document.querySelector('input[name=email]');", 30000);
    await session.type("input[name=email]", OWNER.email);
    await session.type("input[name=password]", OWNER.password);
    await session.click("button[type=submit]");
    await session.waitFor("return !!document.querySelector('aside nav a[data-nav-key]') && !!document.querySelector('main h1');", 30000);
    await new Promise((r) => setTimeout(r, 4000));
    const group = session.driver.pid;
    const totals = new Map(); // stretch -> kind -> seconds
    const names = new Map();
    let current = new URL(await session.url()).pathname;
    console.log(`${limited.how}; ${CHANGES} changes, ${WINDOW_MS} ms after each, sampled every ${SAMPLE_MS} ms`);
    for (let change = 0; change < CHANGES; change += 1) {
      const hrefs = await session.run(`return [...new Set([...document.querySelectorAll("aside nav a[data-nav-key]")].map((a) => a.getAttribute("href")))];`);
      const choices = hrefs.filter((h) => !current.startsWith(h.replace(/\/$/, "")) && !/^\/(warehouse|cashier)/.test(h));
      const href = choices[change % choices.length];
      const perf = process.env.PERF_OUT
        ? spawn("perf", ["record", "-q", ...(process.env.PERF_CALL_GRAPH ? ["-g"] : []), "-F", "1999", "-o", join(process.env.PERF_OUT, `change-${change + 1}.data`), "-p", webProcesses(group).join(",")], { stdio: "ignore" })
        : null;
      const samples = [threadTicks(group)];
      const timer = setInterval(() => samples.push(threadTicks(group)), SAMPLE_MS);
      const clickAt = await session.run(SIDEBAR_CLICK, href);
      await new Promise((r) => setTimeout(r, WINDOW_MS));
      clearInterval(timer);
      samples.push(threadTicks(group));
      // perf ends by itself when a process it follows ends.
      if (perf && perf.exitCode === null && perf.signalCode === null) {
        const ended = new Promise((r) => perf.once("exit", r));
        perf.kill("SIGINT");
        await ended;
      }
      const page = await session.run(PAGE_TIMES);
      current = new URL(await session.url()).pathname;
      // Stretches on the page's clock (ms from its start); before it, the old page and the shell.
      const frame = page.marks["page:frame-shown"] ?? page.loaded;
      const edges = [
        ["before start", -Infinity, 0],
        ["to load event", 0, page.loaded],
        ["load to frame", page.loaded, frame],
        ["frame to 1.5 s", frame, 1500],
        ["1.5-3 s", 1500, 3000],
        ["3 s to end", 3000, Infinity],
      ];
      const rows = edges.map(([label]) => [label, Object.fromEntries(KIND_NAMES.map((k) => [k, 0]))]);
      const timeline = [];
      for (let i = 1; i < samples.length; i += 1) {
        const at = (samples[i - 1].at + samples[i].at) / 2 - page.start;
        const index = edges.findIndex(([, from, to]) => at >= from && at < to);
        let sum = 0;
        for (const kind of KIND_NAMES) {
          const d = (samples[i].byKind[kind] - samples[i - 1].byKind[kind]) / CLOCK_TICKS;
          if (index >= 0) rows[index][1][kind] += d;
          sum += d;
        }
        if (sum > 0) timeline.push(`${Math.round(at)}:${Math.round(sum * 1000)}`);
      }
      const first = samples[0].byName;
      const last = samples[samples.length - 1].byName;
      for (const [name, ticks] of last) names.set(name, (names.get(name) ?? 0) + (ticks - (first.get(name) ?? 0)) / CLOCK_TICKS);
      const sumAll = rows.reduce((s, [, k]) => s + Object.values(k).reduce((a, b) => a + b, 0), 0);
      console.log(`\n${href} (start ${Math.round(page.start - clickAt)} ms after the click; load ${Math.round(page.loaded)}, frame ${Math.round(frame)}; ${page.nodes} elements, ${page.styleSheets} style sheets): ${sumAll.toFixed(2)} s`);
      console.log(`  stretch            ${KIND_NAMES.map((k) => k.padStart(7)).join(" ")}`);
      for (const [label, kinds] of rows) {
        console.log(`  ${label.padEnd(18)} ${KIND_NAMES.map((k) => fmt(kinds[k])).join(" ")}`);
        const total = totals.get(label) ?? Object.fromEntries(KIND_NAMES.map((k) => [k, 0]));
        for (const k of KIND_NAMES) total[k] += kinds[k];
        totals.set(label, total);
      }
      console.log(`  marks: ${Object.entries(page.marks).sort((a, b) => a[1] - b[1]).map(([n, t]) => `${n.replace(/^page:/, "")} ${Math.round(t)}`).join(", ")}`);
      console.log(`  fetches: ${page.fetches.map(([n, s, d]) => `${n} @${s}+${d}`).join(", ") || "none"}`);
      console.log(`  CPU ms per sample (ms from the page's start : ms): ${timeline.join(" ")}`);
    }
    console.log(`\nMean per change (s):`);
    console.log(`  stretch            ${KIND_NAMES.map((k) => k.padStart(7)).join(" ")}`);
    for (const [label, kinds] of totals) console.log(`  ${label.padEnd(18)} ${KIND_NAMES.map((k) => fmt(kinds[k] / CHANGES)).join(" ")}`);
    console.log(`Per thread name, mean per change (s):`);
    for (const [name, s] of [...names].sort((a, b) => b[1] - a[1]).filter(([, s]) => s > 0)) console.log(`  ${fmt(s / CHANGES)}  ${name}`);
  } finally {
    await session.close();
    stub.kill();
    removeScratch(home);
    limited.remove();
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
