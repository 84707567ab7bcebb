// Printing a bill in the real program, on an 80 mm receipt and on A4 (a
// silent PDF): the time from the press to the last byte of the job at the
// receipt queue's listener (a private CUPS raw queue handing the job to a
// loopback socket), for "Duplicate" on a saved bill's page and for "Save &
// print" of a new three-line bill at the counter; and the CPU seconds the
// page's web process spent on each print and on starting and signing in.
// Save & print's CPU is also split where its page went (it opens the saved
// bill's page once the print is handed over), and beside it what that page
// change costs on its own (the editor to a saved bill's page, nothing saved),
// below which Save & print's share over Duplicate cannot go. Prints the
// figures; passes or fails on nothing.
//
// The goal is a ratio of two figures of the same run, so that it holds on any
// machine: Save & print's web-process CPU at most 1.5 times Duplicate's.
//
// Run with bench/bill-duplicate.sh. The program's compiled-in export must point
// at the stub's origin (VANTREL_SERVER_ORIGIN, default http://127.0.0.1:8787).
import { BILL_URL, DUPLICATE_BUTTON, openBillInProgram } from "../tests/e2e/bill-page-shell.mjs";
import { testSurface } from "../tests/e2e/stub-process.mjs";
import { webProcessCpuSeconds } from "./web-process-cpu.mjs";

const RUNS = Number(process.env.DUPLICATE_RUNS ?? 5);
const PAPERS = (process.env.BENCH_PAPERS ?? "80mm,A4").split(",").filter(Boolean);
// The print runtime prints one bill once within 4 s (a double click is one
// print); each Duplicate waits that out first.
const DEDUPE_GAP_MS = 4500;
// CPU is counted from the press until this long after the last byte: work the
// print leaves behind (compositing, repaints) is part of its cost.
const CPU_TAIL_MS = 1500;
const SAVE_PRINT_BUTTON = "[data-testid=billing-save-print]";
// How long a new bill is left after its last line before Save & print is pressed.
const SETTLE_BEFORE_PRESS_MS = 1500;
const GOAL_SAVE_PRINT_PER_DUPLICATE = 1.5;

// RECEIPT_MATCH_PREVIEW=0: the receipt drawn from its layout rather than captured from the preview.
const matchPreview = process.env.RECEIPT_MATCH_PREVIEW !== "0";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function median(values) {
  const sorted = [...values].sort((left, right) => left - right);
  if (sorted.length === 0) return NaN;
  return sorted.length % 2 ? sorted[(sorted.length - 1) / 2] : (sorted[sorted.length / 2 - 1] + sorted[sorted.length / 2]) / 2;
}

async function poll(what, fn, timeoutMs) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const value = await fn().catch(() => undefined);
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await sleep(150);
  }
}

// The page's side of a print: the press (a click in the capture phase), the
// print's own steps (the page's performance marks named "print:…") and the
// print command leaving the page, in the page's clock. Installed again on
// every print, as Save & print starts on a freshly loaded page; what it saw is
// kept in the session's storage, as Save & print leaves for the saved bill's
// page (a page load) as soon as the print is handed over.
const PAGE_CLOCK = `
  if (!window.__printTimes) {
    window.__printTimes = [];
    document.addEventListener("click", () => window.__printTimes.push({ pressed: performance.now() }), true);
    const bridge = window.__VANTREL__.core;
    const invoke = bridge.invoke.bind(bridge);
    bridge.invoke = (command, payload) => {
      const last = window.__printTimes.at(-1);
      if ((command === "print_raw_spooler" || command === "print_pdf_silent") && last && last.sent === undefined) {
        last.sent = performance.now();
        last.origin = performance.timeOrigin;
        last.steps = {};
        for (const mark of performance.getEntriesByType("mark")) {
          if (mark.name.startsWith("print:") && mark.startTime >= last.pressed) last.steps[mark.name.slice(6)] ??= mark.startTime - last.pressed;
        }
        try {
          sessionStorage.setItem("benchPrintTimes", JSON.stringify(window.__printTimes));
        } catch {}
      }
      return invoke(command, payload);
    };
  }
  window.__printTimes.length = 0;
  try {
    sessionStorage.removeItem("benchPrintTimes");
    sessionStorage.removeItem("benchPageLeft");
  } catch {}
  // When this page went (Save & print opens the saved bill's page), on the system clock.
  window.addEventListener("pagehide", () => {
    try {
      sessionStorage.setItem("benchPageLeft", String(Date.now()));
    } catch {}
  }, { once: true });
  return true;
`;
const PAGE_TIMES = `
  let times = window.__printTimes ?? [];
  try {
    times = JSON.parse(sessionStorage.getItem("benchPrintTimes") ?? "null") ?? times;
  } catch {}
  return times.filter((entry) => entry.sent !== undefined).map((entry) => ({ ms: entry.sent - entry.pressed, steps: entry.steps ?? {}, pressedAt: entry.origin + entry.pressed }));
`;

const PAGE_LEFT = `return Number(sessionStorage.getItem("benchPageLeft") ?? NaN);`;

// The page's moments on the system clock (ms): its document's start, its load
// event (its scripts fetched and run) and its own start marks ("page:…").
const PAGE_MOMENTS = `
  const at = (ms) => (ms > 0 ? performance.timeOrigin + ms : NaN);
  const nav = performance.getEntriesByType("navigation")[0];
  const moments = { start: performance.timeOrigin, loaded: at(nav ? nav.loadEventEnd : 0) };
  for (const mark of performance.getEntriesByType("mark")) {
    if (mark.name.startsWith("page:")) moments[mark.name.slice(5)] ??= at(mark.startTime);
  }
  // The last answer of the server the page had by then (the sync run's last, after a Save & print).
  const answers = performance.getEntriesByType("resource").filter((entry) => entry.name.includes("/api/"));
  moments["last-answer"] = at(Math.max(0, ...answers.map((entry) => entry.responseEnd)));
  return moments;
`;
// The next page's steps Save & print's CPU is split at, in their order.
const NEXT_PAGE_STEPS = [
  ["loaded", "to its load event"],
  ["frame-shown", "to the frame shown"],
  ["sync-started", "to the sync run's start (the push)"],
  ["last-answer", "to the page's last answer from the server"],
];

/** The web processes' CPU seconds every 20 ms, to split a print's CPU at the page change. */
function cpuSampler(group) {
  const samples = [[Date.now(), webProcessCpuSeconds(group)]];
  const timer = setInterval(() => samples.push([Date.now(), webProcessCpuSeconds(group)]), 20);
  return {
    startedAt: samples[0][0],
    first: samples[0][1],
    stop: () => clearInterval(timer),
    /** The CPU seconds from the start to `at` (system clock ms), as last sampled by then. */
    cpuUntil(at) {
      let cpu = samples[0][1];
      for (const [time, value] of samples) {
        if (time > at) break;
        cpu = value;
      }
      return cpu - samples[0][1];
    },
  };
}

/**
 * One print: `press` at time zero, its job's last byte, the page's share, the
 * web process's CPU over it and, when the page changed meanwhile, the part of
 * that CPU spent before the page went.
 */
/** The API calls the stub has answered so far (its own test surface's left out). */
async function apiCalls() {
  const { requests } = await testSurface("GET", "/requests");
  return requests.filter((entry) => !entry.path.startsWith("/__test")).map((entry) => `${entry.method} ${entry.path.split("?")[0]}`);
}

async function timePrint(program, group, press) {
  await program.shell.run(PAGE_CLOCK);
  const callsBefore = (await apiCalls()).length;
  const sampler = cpuSampler(group);
  const pressedAt = await press();
  const [job] = await program.counter.waitForJobs(1, 0, 60000).catch(async (error) => {
    const said = await program.shell.run("return document.querySelector('[data-testid=billing-alert]')?.textContent ?? null;").catch(() => null);
    throw new Error(`${error.message}; the page says: ${said}`);
  });
  await sleep(CPU_TAIL_MS);
  sampler.stop();
  const cpu = webProcessCpuSeconds(group) - sampler.first;
  const leftAt = await program.shell.run(PAGE_LEFT).catch(() => NaN);
  const beforeLeaving = Number.isFinite(leftAt) ? sampler.cpuUntil(leftAt) : NaN;
  // The next page's CPU split at its own steps: the CPU from the press until each.
  const nextPage = {};
  if (Number.isFinite(leftAt)) {
    const moments = await program.shell.run(PAGE_MOMENTS).catch(() => null);
    // The next page's document starts before the pressed one hides (its time
    // origin is the navigation's start): it is the next page's when it began
    // after the press.
    if (moments && moments.start >= sampler.startedAt) {
      for (const [step] of NEXT_PAGE_STEPS) if (Number.isFinite(moments[step])) nextPage[step] = sampler.cpuUntil(moments[step]);
    }
  }
  const page = (await program.shell.run(PAGE_TIMES).catch(() => [])).at(-1);
  // The pressed page's CPU until the print's job began (a save's own work) and until the print command left.
  const pressedPage = {};
  if (page && Number.isFinite(page.pressedAt)) {
    if (Number.isFinite(page.steps.job)) pressedPage.job = sampler.cpuUntil(page.pressedAt + page.steps.job);
    pressedPage.sent = sampler.cpuUntil(page.pressedAt + page.ms);
  }
  const calls = (await apiCalls()).slice(callsBefore);
  return { ms: job.endedAt - pressedAt, pageMs: page?.ms ?? NaN, steps: page?.steps ?? {}, cpu, beforeLeaving, nextPage, pressedPage, calls, bytes: job.bytes.length };
}

async function duplicateRuns(program, group) {
  const runs = [];
  for (let run = 0; run < RUNS; run += 1) {
    await sleep(DEDUPE_GAP_MS);
    runs.push(
      await timePrint(program, group, async () => {
        const at = performance.now();
        await program.shell.click(DUPLICATE_BUTTON);
        return at;
      }),
    );
  }
  return runs;
}

/**
 * A new bill at the counter with three priced lines, ready for Save & print;
 * the web process's CPU seconds for the page change to the bill editor (until
 * CPU_TAIL_MS after its Save & print button shows).
 */
async function newThreeLineBill(shell, group) {
  const cpuBefore = webProcessCpuSeconds(group);
  await shell.navigate("shop/b/_/invoices/new/index.html?mode=full");
  await poll("the bill editor", () => shell.run("return !!document.querySelector(args[0]);", SAVE_PRINT_BUTTON), 30000);
  await sleep(CPU_TAIL_MS);
  const pageChangeCpu = webProcessCpuSeconds(group) - cpuBefore;
  for (const [name, price] of [
    ["Cotton Shirt", "650"],
    ["Denim Jeans", "1299"],
    ["Leather Belt", "349"],
  ]) {
    await shell.type('input[aria-label="Item name"]', name);
    await shell.type('input[aria-label="Price"]', price);
    await shell.run("[...document.querySelectorAll('button')].find((button) => button.textContent === 'Add item').click(); return true;");
    await poll(`the line ${name}`, () =>
      shell.run("return [...document.querySelectorAll('[data-testid=cart-line-name]')].some((node) => node.textContent === args[0]);", name), 10000);
  }
  return pageChangeCpu;
}

/**
 * Presses Save & print once. A press that still lands while the offers are
 * being checked says "Checking offers…" and goes through by itself once they
 * answer, so it is never pressed again (a second press would find the saved
 * bill's page).
 */
async function pressSaveAndPrint(shell) {
  const at = performance.now();
  await shell.click(SAVE_PRINT_BUTTON);
  return at;
}

async function saveAndPrintRuns(program, group) {
  const runs = [];
  const pageChanges = [];
  for (let run = 0; run < RUNS; run += 1) {
    pageChanges.push(await newThreeLineBill(program.shell, group));
    // The bill is left to settle first (its offer preview asks the server a
    // moment after the last line), as a cashier's bill has by the time they
    // press. The wait is not the print's: its CPU counts from the press.
    await sleep(SETTLE_BEFORE_PRESS_MS);
    runs.push(await timePrint(program, group, () => pressSaveAndPrint(program.shell)));
  }
  return { runs, pageChangeCpu: median(pageChanges) };
}

/**
 * The saved bill's page opened from the bill editor with no bill saved: the
 * page change Save & print ends with, without the print before it or the sync
 * after it. What Save & print costs over Duplicate cannot be less than this.
 */
async function billPageChanges(shell, group) {
  const cpus = [];
  for (let run = 0; run < RUNS; run += 1) {
    await shell.navigate("shop/b/_/invoices/new/index.html?mode=full");
    await poll("the bill editor", () => shell.run("return !!document.querySelector(args[0]);", SAVE_PRINT_BUTTON), 30000);
    await sleep(CPU_TAIL_MS);
    const sampler = cpuSampler(group);
    const leftAt = Date.now();
    await shell.run("window.location.assign(args[0]); return true;", BILL_URL);
    await poll("the bill's page", () => shell.run("return !!document.querySelector('[data-testid=bill-number]');"), 30000);
    await sleep(CPU_TAIL_MS);
    sampler.stop();
    const cpu = webProcessCpuSeconds(group) - sampler.first;
    const nextPage = {};
    const moments = await shell.run(PAGE_MOMENTS).catch(() => null);
    if (moments) for (const [step] of NEXT_PAGE_STEPS) if (Number.isFinite(moments[step])) nextPage[step] = sampler.cpuUntil(moments[step]);
    cpus.push({ cpu, beforeLeaving: sampler.cpuUntil(leftAt), nextPage });
  }
  return cpus;
}

/** The next page's CPU by its steps (each from the one before, medians), or null when no step was seen. */
function nextPageSplit(runs) {
  const parts = [];
  let from = (run) => run.beforeLeaving;
  for (const [step, what] of NEXT_PAGE_STEPS) {
    const seen = runs.filter((run) => Number.isFinite(run.nextPage[step]) && Number.isFinite(from(run)));
    if (seen.length === 0) continue;
    const before = from;
    parts.push(`${what} ${median(seen.map((run) => run.nextPage[step] - before(run))).toFixed(2)} s`);
    from = (run) => (Number.isFinite(run.nextPage[step]) ? run.nextPage[step] : before(run));
  }
  if (parts.length === 0) return null;
  parts.push(`the rest ${median(runs.map((run) => run.cpu - from(run)).filter(Number.isFinite)).toFixed(2)} s`);
  return parts.join("; ");
}

function pageShare(runs) {
  const times = runs.map((run) => run.pageMs).filter(Number.isFinite);
  return times.length > 0 ? `median ${median(times).toFixed(0)} ms` : "not seen";
}

// The print's steps in their order, each the median time from the press at which it ended.
const STEP_ORDER = ["job", "mounted", "ready", "cloned", "svg", "image", "drawn", "pixels", "deflated", "pdf", "raster"];

function stepShares(runs) {
  const seen = STEP_ORDER.filter((step) => runs.some((run) => Number.isFinite(run.steps[step])));
  if (seen.length === 0) return null;
  return seen.map((step) => `${step} ${median(runs.map((run) => run.steps[step]).filter(Number.isFinite)).toFixed(0)}`).join(", ");
}

function report(title, runs) {
  const ms = runs.map((run) => run.ms);
  console.log(`  ${title}: median ${median(ms).toFixed(0)} ms (min ${Math.min(...ms).toFixed(0)}, max ${Math.max(...ms).toFixed(0)}); ` +
    `in the page (press to the print command) ${pageShare(runs)}; ` +
    `web process CPU median ${median(runs.map((run) => run.cpu)).toFixed(2)} s; job ${Math.round(median(runs.map((run) => run.bytes)) / 1024)} KiB`);
  console.log(`    runs: ${ms.map((time) => time.toFixed(0)).join(", ")} ms`);
  const calls = runs.at(-1).calls;
  console.log(`    API calls from the press until the CPU's end, median ${median(runs.map((run) => run.calls.length))}; the last run's: ${calls.join(", ") || "none"}`);
  const steps = stepShares(runs);
  if (steps) console.log(`    in the page, each step's end from the press (medians): ${steps} ms`);
  const pressed = runs.filter((run) => Number.isFinite(run.pressedPage.job) && Number.isFinite(run.pressedPage.sent));
  if (pressed.length > 0) {
    console.log(
      `    web process CPU from the press to the print's job (the save, if any) median ${median(pressed.map((run) => run.pressedPage.job)).toFixed(2)} s; ` +
        `the job to its print command median ${median(pressed.map((run) => run.pressedPage.sent - run.pressedPage.job)).toFixed(2)} s`,
    );
  }
  const split = runs.filter((run) => Number.isFinite(run.beforeLeaving));
  if (split.length > 0) {
    console.log(
      `    web process CPU on the page pressed until it went, median ${median(split.map((run) => run.beforeLeaving)).toFixed(2)} s; ` +
        `from then on (the next page), median ${median(split.map((run) => run.cpu - run.beforeLeaving)).toFixed(2)} s`,
    );
    const steps = nextPageSplit(split);
    if (steps) console.log(`    the next page's CPU by its steps (each from the one before), medians: ${steps}`);
  }
  return median(runs.map((run) => run.cpu));
}

console.log(`Press to the last byte at the raw queue (${RUNS} runs each; receipt ${matchPreview ? "captured from the preview" : "drawn from its layout"}; CPU until ${CPU_TAIL_MS} ms after the last byte)`);
for (const paper of PAPERS) {
  const program = await openBillInProgram({ matchPreview, paperSize: paper });
  try {
    const group = program.shell.driver.pid;
    console.log(`${paper === "A4" ? "A4 (silent PDF)" : `${paper} receipt`}:`);
    console.log(`  start, sign-in and the bill page: web process CPU ${webProcessCpuSeconds(group).toFixed(2)} s`);
    const duplicateCpu = report("Duplicate", await duplicateRuns(program, group));
    const saved = await saveAndPrintRuns(program, group);
    const saveCpu = report("Save & print (new 3-line bill)", saved.runs);
    console.log(`  page change to the bill editor: web process CPU median ${saved.pageChangeCpu.toFixed(2)} s (until ${CPU_TAIL_MS} ms after it shows)`);
    const billPageRuns = await billPageChanges(program.shell, group);
    const billPageCpu = median(billPageRuns.map((run) => run.cpu));
    console.log(
      `  page change from the bill editor to a saved bill's page, nothing saved or printed: web process CPU median ${billPageCpu.toFixed(2)} s ` +
        `(until ${CPU_TAIL_MS} ms after it shows); with Duplicate's, ${((duplicateCpu + billPageCpu) / duplicateCpu).toFixed(2)}x Duplicate's`,
    );
    const plainSteps = nextPageSplit(billPageRuns);
    if (plainSteps) console.log(`    its CPU by the page's steps (each from the one before), medians: ${plainSteps}`);
    const share = saveCpu / duplicateCpu;
    console.log(
      `  goal: Save & print's web-process CPU ${saveCpu.toFixed(2)} s / Duplicate's ${duplicateCpu.toFixed(2)} s = ${share.toFixed(2)}x ` +
        `${share <= GOAL_SAVE_PRINT_PER_DUPLICATE ? "(met)" : "(NOT met)"}, goal <= ${GOAL_SAVE_PRINT_PER_DUPLICATE}x`,
    );
  } finally {
    await program.close();
  }
}
