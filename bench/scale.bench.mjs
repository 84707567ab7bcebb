// The real program against a shop at size: the stub seeded with a year of a
// wholesaler's trade (S, M or L; its /__test/scale call), the program signed
// in on a new computer, then the day's work timed. For each size it prints:
// first sign-in to a usable counter, to the whole catalogue on the device
// (time, CPU of all the program's processes, bytes the program pulled, the
// web process's peak memory) and to the year's bills on it, the device
// store's and the shell's protected copy's size, the memory of all the
// program's processes after 100 page changes, and a restart to a usable
// counter; at L (or with SCALE_OFFLINE=1) also a cold start without the
// server, bills made offline and the sync of 50 of them once it is back.
//
// The per-bill and per-page figures are then taken in rounds over all the
// sizes, so that a slow minute of a shared machine falls on every size
// alike: round k measures each size in turn (in the order given, backwards
// every other round), the program restarted on that size's profile, with the
// relay passing to that size's stub (each size keeps a seeded stub of its
// own). A round takes its share of each figure's samples: scan to line, name
// search to results (each search's time split into typing and opening, the
// request for the names and the answer to the results), Save & print to the
// last byte at the printer (80 mm, then A4 after a restart; bills of two
// lines), bill to bill (with the API calls a bill made and the stub's time on
// each), each page change (with the stub's time on each page's calls) and the
// bill history's search (each search's time split into the typing, the wait
// for its request, the request with the stub's time on it, and the answer to
// the row on screen). Each figure is the median of all its samples, each
// sample printed by round.
//
// Each size also gets, once: a day one on another new computer (bills
// scanned, Save & print pressed while the first pull runs: scan to line,
// Save & print to paper, the bill's time to reach the server, and what the
// status chip says meanwhile; SCALE_DAYONE=0 leaves it out) and the web
// process's memory over a day of bills (after 10, 100, 200 and 300 bills;
// SCALE_MEMORY_BILLS). The rounds also time the books at size: the
// customers page, the books' overview, the trial balance, a party's ledger
// and GSTR-1's preparation, each from the navigation or the click to its
// figures on screen.
//
// Scans are sent as a keyboard-wedge scanner sends them: the code's keys a
// millisecond apart and Enter, into the focused scan box (bench/wedge-scan.mjs).
// Every timed figure has the CPU seconds of the program's processes, and of
// its web processes, taken over the same span printed beside it. A figure
// taken while the machine's 1-minute load was above its core count
// (SCALE_LOAD_LIMIT to change that bound) is refused: printed as refused with
// the load, never as a figure.
//
// Then each figure side by side with the ratio of the largest size to the
// smallest. Run limited as well (BENCH_CORES, BENCH_CPU_QUOTA; bench/scale.sh
// runs both), the limited run prints each figure beside the unlimited run's
// (SCALE_UNLIMITED_RESULTS, a file the unlimited run writes and the limited one
// reads) with their ratio. Passes or fails on nothing; a figure not reached
// within its bound prints as "over N s" and the run goes on.
//
// Run with bench/scale.sh. The program's compiled-in export must point at the
// origin in VANTREL_SERVER_ORIGIN, where a relay that counts the bytes passes
// to the stub of the size being measured.
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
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
import { CORES, watchLoad } from "./machine-load.mjs";
import { tracePageChange } from "./page-trace.mjs";
import { sendAsScanner } from "./wedge-scan.mjs";
import { programProcesses } from "./program-processes.mjs";

const repo = join(dirname(fileURLToPath(import.meta.url)), "..");
const ORIGIN = process.env.VANTREL_SERVER_ORIGIN || "http://127.0.0.1:8787";
const BINARY = process.env.VANTREL_BINARY || join(repo, "build", "src", "lib", "vantrel");
const ORG_ID = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";
const SIZES = process.argv.slice(2).length > 0 ? process.argv.slice(2) : ["S"];
const seconds = (name, fallback) => Number(process.env[name] ?? fallback) * 1000;
// Bounds: a figure not reached within its bound prints as "over N s".
const LIMIT = {
  usable: seconds("SCALE_USABLE_LIMIT_S", 180),
  catalogue: seconds("SCALE_CATALOGUE_LIMIT_S", 900),
  step: seconds("SCALE_STEP_LIMIT_S", 120),
  pageChanges: seconds("SCALE_PAGE_CHANGES_LIMIT_S", 900),
  sync: seconds("SCALE_SYNC_LIMIT_S", 600),
  offlineBills: seconds("SCALE_OFFLINE_BILLS_LIMIT_S", 900),
  bills: seconds("SCALE_BILLS_LIMIT_S", 900),
  memoryBills: seconds("SCALE_MEMORY_BILLS_LIMIT_S", 3600),
};
// Rounds over the sizes that the per-bill and per-page samples are spread over.
const ROUNDS = Math.max(1, Number(process.env.SCALE_ROUNDS ?? 5));
const BILLS = Number(process.env.SCALE_BILLS ?? 20);
// Bills printed on each paper, a print's figure the median of them.
const PRINTS = Math.max(1, Number(process.env.SCALE_PRINTS ?? 5));
const PAGE_CHANGES = Number(process.env.SCALE_PAGE_CHANGES ?? 100);
const SCANS = 9;
const NAME_SEARCHES = 7;
const HISTORY_SEARCHES = Math.max(1, Number(process.env.SCALE_HISTORY_SEARCHES ?? ROUNDS));
const OFFLINE_BILLS = Number(process.env.SCALE_OFFLINE_BILLS ?? 50);
// Changes to each page its figure is the median of: a page change is a few
// hundred milliseconds, and one slow change of two moves a median of two.
const PAGE_SAMPLES = Math.max(1, Number(process.env.SCALE_PAGE_ROUNDS ?? 5));
// "pages": after the first sign-in only the bills (so the stub has seen
// writes, as in a whole run) and the page changes; "history": only the bill
// history's search; "pages,history": both.
const ONLY = new Set((process.env.SCALE_ONLY ?? "").split(",").filter((part) => part !== ""));
for (const part of ONLY) if (part !== "pages" && part !== "history") throw new Error(`SCALE_ONLY is "pages", "history", both or unset, not "${part}"`);
const everything = ONLY.size === 0;
const withPages = everything || ONLY.has("pages");
const withHistorySearch = everything || ONLY.has("history");
const withOffline = (size) => process.env.SCALE_OFFLINE === "1" || (process.env.SCALE_OFFLINE !== "0" && size === "L");
// A cashier's bill settles (its offer preview answers) before Save & print is pressed.
const SETTLE_BEFORE_PRESS_MS = 1500;
// Bills of a day whose web process memory is read after 10, 100, 200 and 300 (or these and the last).
const MEMORY_BILLS = Number(process.env.SCALE_MEMORY_BILLS ?? 300);
const memoryCheckpoints = (bills) => [...new Set([10, 100, 200, 300].filter((at) => at < bills).concat(bills > 0 ? [bills] : []))];
// Day one: bills made on a new computer while its first pull runs.
const withDayOne = everything && process.env.SCALE_DAYONE !== "0";
const DAYONE_BILLS = Math.max(1, Number(process.env.SCALE_DAYONE_BILLS ?? 5));
// A timed figure taken while the 1-minute load is above this is refused.
const LOAD_LIMIT = Number(process.env.SCALE_LOAD_LIMIT ?? CORES);
const load = watchLoad();
// Unlimited, this run writes its figures there; limited (BENCH_CORES, BENCH_CPU_QUOTA), it prints its own beside them.
const LIMITED = Boolean(process.env.BENCH_CORES || process.env.BENCH_CPU_QUOTA);
const UNLIMITED_RESULTS = process.env.SCALE_UNLIMITED_RESULTS ?? "";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => {
  const sorted = values.filter(Number.isFinite).sort((a, b) => a - b);
  if (sorted.length === 0) return NaN;
  return sorted.length % 2 ? sorted[(sorted.length - 1) / 2] : (sorted[sorted.length / 2 - 1] + sorted[sorted.length / 2]) / 2;
};
/** The median of timings ({ ms, cpu }): the median time, and the median of each CPU figure. */
const medianTimed = (timings) => ({
  ms: median(timings.map((timing) => timing.ms)),
  cpu: { all: median(timings.map((timing) => timing.cpu.all)), web: median(timings.map((timing) => timing.cpu.web)) },
});

/** Of `total` samples spread over the rounds as evenly as can be, how many round `round` takes. */
const share = (total, round) => Math.floor(((round + 1) * total) / ROUNDS) - Math.floor((round * total) / ROUNDS);
/** The sizes in the order round `round` measures them: as given, and backwards every other round, so that no size is always first. */
const roundOrder = (sizes, round) => (round % 2 === 0 ? [...sizes] : [...sizes].reverse());

class Over extends Error {
  constructor(limitMs, what) {
    super(`${what}: over ${Math.round(limitMs / 1000)} s`);
    this.limitMs = limitMs;
  }
}

/** Polls `fn` until it answers a truthy value; throws Over after `limitMs`. */
async function until(what, fn, limitMs, everyMs = 250) {
  const end = Date.now() + limitMs;
  for (;;) {
    const value = await fn().catch(() => undefined);
    if (value) return value;
    if (Date.now() > end) throw new Over(limitMs, what);
    await sleep(everyMs);
  }
}

/** `fn` raced against `limitMs`: its value, or Over. */
function bounded(what, limitMs, fn) {
  let timer;
  return Promise.race([
    fn().finally(() => clearTimeout(timer)),
    new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Over(limitMs, what)), limitMs);
    }),
  ]);
}

// ---------------------------------------------------------------------------
// The stub, behind a relay on the program's origin that counts what it sends


/** A request's route: the path with its record ids (anything holding a digit, past a few characters) as ":id", and the names it asked with. */
function routeOf(method, path, query) {
  const names = [...new Set([...new URLSearchParams(query ?? "").keys()])].sort();
  return `${method} ${path.replace(/\/[^/]*\d[^/]{4,}/g, "/:id")}${names.length > 0 ? `?${names.join("&")}` : ""}`;
}

/** The API calls the stub logged since its log was cleared. */
async function stubRequests(stub) {
  return (await surface(stub, "GET", "/requests")).requests;
}

/**
 * API calls the stub logged, per bill (or per `each`, such as a page
 * change): how many of each route and the stub's time on them (working out
 * and writing the answer), the costliest first.
 */
function callsPer(requests, bills, each = "bill") {
  const byRoute = new Map();
  for (const request of requests) {
    const key = routeOf(request.method, request.path, request.query);
    const times = byRoute.get(key) ?? [];
    times.push(request.handledMs ?? 0);
    byRoute.set(key, times);
  }
  const rows = [...byRoute].map(([key, times]) => ({ key, times, total: times.reduce((sum, ms) => sum + ms, 0) })).sort((a, b) => b.total - a.total);
  const lines = rows.map(({ key, times, total }) =>
    `    ${key.slice(0, 78).padEnd(78)} ${(times.length / bills).toFixed(1).padStart(5)} a ${each}, median ${median(times).toFixed(2).padStart(8)} ms, ${(total / bills).toFixed(2).padStart(8)} ms a ${each}`);
  const totalMs = rows.reduce((sum, row) => sum + row.total, 0) / bills;
  return { totalMs, count: requests.length / bills, lines };
}

// ---------------------------------------------------------------------------
// The program's processes: CPU and memory from /proc

/** CPU seconds of the program's processes, those that ended and were waited for included (the program's children times). */
function programCpuSeconds(session) {
  let ticks = 0;
  for (const { name, fields } of programProcesses(session)) {
    // utime, stime, cutime, cstime: fields 11-14 counted from the state.
    ticks += Number(fields[11]) + Number(fields[12]);
    if (!name.startsWith("WebKit")) ticks += Number(fields[13]) + Number(fields[14]);
  }
  return ticks / 100;
}

/** The same by process kind: the program's own process, its web processes and its network process (which runs IndexedDB). */
function programCpuByKind(session) {
  const ticks = { own: 0, web: 0, network: 0 };
  for (const { name, fields } of programProcesses(session)) {
    const kind = name.startsWith("WebKitWebProces") ? "web" : name.startsWith("WebKitNetwork") ? "network" : name.startsWith("WebKit") ? null : "own";
    if (kind === null) continue;
    ticks[kind] += Number(fields[11]) + Number(fields[12]);
    if (kind === "own") ticks[kind] += Number(fields[13]) + Number(fields[14]);
  }
  return { own: ticks.own / 100, web: ticks.web / 100, network: ticks.network / 100 };
}

/** Each of the program's processes' CPU ticks now (counted as programCpuSeconds counts them), and whether it is a web process. */
function cpuSnapshot(session) {
  const ticks = new Map();
  for (const { pid, name, fields } of programProcesses(session)) {
    const own = Number(fields[11]) + Number(fields[12]);
    const children = name.startsWith("WebKit") ? 0 : Number(fields[13]) + Number(fields[14]);
    ticks.set(pid, { ticks: own + children, web: name.startsWith("WebKitWebProces") });
  }
  return ticks;
}

/**
 * CPU seconds of the program's processes, and of its web processes, since
 * `before` (a cpuSnapshot): process by process, so that a web process that
 * started meanwhile counts whole and one that ended takes nothing away.
 */
function cpuSince(session, before) {
  let all = 0;
  let web = 0;
  for (const [pid, now] of cpuSnapshot(session)) {
    const spent = now.ticks - (before.get(pid)?.ticks ?? 0);
    all += spent;
    if (now.web) web += spent;
  }
  return { all: all / 100, web: web / 100 };
}

/** `fn`'s answer (ms) with the program's CPU over it. */
async function withCpu(program, fn) {
  const before = cpuSnapshot(program.shell);
  const ms = await fn();
  return { ms, cpu: cpuSince(program.shell, before) };
}

function kib(pid, file, key) {
  try {
    const line = readFileSync(`/proc/${pid}/${file}`, "utf8").split("\n").find((entry) => entry.startsWith(`${key}:`));
    return line ? Number(line.split(/\s+/)[1]) : 0;
  } catch {
    return 0;
  }
}

/** Proportional memory (MB) of the program's processes, all together and the largest web process. */
function programMemory(session) {
  const processes = programProcesses(session).map(({ pid, name }) => ({ name, pss: kib(pid, "smaps_rollup", "Pss") / 1024 }));
  const web = processes.filter((entry) => entry.name.startsWith("WebKitWebProces")).map((entry) => entry.pss);
  const own = processes.filter((entry) => !entry.name.startsWith("WebKit")).map((entry) => entry.pss);
  return {
    total: processes.reduce((sum, entry) => sum + entry.pss, 0),
    web: web.length ? Math.max(...web) : 0,
    shell: own.reduce((sum, pss) => sum + pss, 0),
  };
}

function largestWebRssMb(session) {
  const web = programProcesses(session).filter((entry) => entry.name.startsWith("WebKitWebProces"));
  return web.length ? Math.max(...web.map(({ pid }) => kib(pid, "status", "VmRSS") / 1024)) : 0;
}

function folderMb(path) {
  try {
    return Number(execFileSync("du", ["-sk", path], { stdio: ["ignore", "pipe", "ignore"] }).toString().split(/\s+/)[0]) / 1024;
  } catch {
    return NaN;
  }
}

/** Files of at least 1 MB under a folder, largest first, named from the folder. */
function largeFiles(path) {
  try {
    return execFileSync("find", [path, "-type", "f", "-size", "+1M", "-printf", "%s %P\\n"], { stdio: ["ignore", "pipe", "ignore"] })
      .toString()
      .trim()
      .split("\n")
      .filter((line) => line !== "")
      .map((line) => ({ mb: Number(line.slice(0, line.indexOf(" "))) / 1024 / 1024, name: line.slice(line.indexOf(" ") + 1) }))
      .sort((left, right) => right.mb - left.mb);
  } catch {
    return [];
  }
}

// ---------------------------------------------------------------------------
// The program's pages

const EDITOR = "shop/b/_/invoices/new/index.html?mode=full";
const SAVE_PRINT = "[data-testid=billing-save-print]";
const SCAN_FIELD = 'input[aria-label="Scan barcode"]';
const HISTORY_SEARCH = 'input[aria-label="Search invoice or customer"]';
const FAILED_PAGE = "Something went wrong";

/** Each page's content as a user waits for it. */
const PAGES = [
  ["dashboard", "dashboard/index.html", "return /[0-9]/.test(document.querySelector('[data-testid=sales-tiles] a p:nth-of-type(2)')?.textContent ?? '');"],
  ["bill editor", EDITOR, `return !!document.querySelector('${SAVE_PRINT}') && !!document.querySelector('${SCAN_FIELD.replace(/'/g, "\\'")}');`],
  ["bill history", "shop/b/_/invoices/index.html", "return document.querySelectorAll('[data-testid=invoice-row]').length > 0;"],
  ["inventory", "shop/b/_/inventory/index.html", "return document.querySelectorAll('[data-testid=product-row]').length > 0;"],
  [
    "reports",
    "shop/b/_/reports/index.html",
    "const main = document.querySelector('main'); return !!main?.querySelector('h1') && !main.querySelector('[role=status] .animate-spin') && main.innerText.length > 200;",
  ],
];

// The page-script part both in-page waits share: \`check\` runs on every
// change of the page and every 20 ms until it calls \`finish\`, or \`limitMs\`
// passes (null); \`start\` runs once the watch is on, before the first check.
const watchPage = (start) => `
    const observer = new MutationObserver(check);
    const timer = setInterval(check, 20);
    const stop = setTimeout(() => finish(null), limitMs);
    function finish(value) {
      observer.disconnect();
      clearInterval(timer);
      clearTimeout(stop);
      resolve(value);
    }
    observer.observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
    ${start}
    check();`;

// In the page: waits until `predicate` holds (checked on every change of the
// page and every 20 ms) and answers the wall-clock time it did, or null past
// `limitMs`; a page that failed answers its failure.
const WAIT_IN_PAGE = `
  const [limitMs, failedText] = args;
  const holds = () => { PREDICATE };
  return await new Promise((resolve) => {
    const check = () => {
      let value = false;
      try { value = holds(); } catch {}
      if (value) { finish({ at: Date.now() }); return; }
      if ((document.querySelector('main')?.innerText ?? '').includes(failedText)) finish({ failed: true, at: Date.now() });
    };
${watchPage("")}
  });`;

/** The wall-clock time at which `predicate` first holds in the page in front (a page load in between is waited out). */
async function whenInPage(program, what, predicate, limitMs) {
  const end = Date.now() + limitMs;
  for (;;) {
    const left = end - Date.now();
    if (left <= 0) throw new Over(limitMs, what);
    const seen = await program.shell.run(WAIT_IN_PAGE.replace("PREDICATE", predicate), Math.min(left, 50000), FAILED_PAGE).catch(() => undefined);
    if (seen?.failed) {
      program.shop.failedPages += 1;
      throw new Error(`${what}: the page says "${FAILED_PAGE}"`);
    }
    if (seen) return seen.at;
    await sleep(100);
  }
}

// SCALE_TRACE=1: each timed page change also prints where its time went (bench/page-trace.mjs).
const TRACE = process.env.SCALE_TRACE === "1";

/** A timed page change; with SCALE_TRACE, where its time went. */
async function tracedChange(program, page) {
  if (!TRACE) return changePage(program, page);
  const [name, path, ready] = page;
  return tracePageChange(program.shell, program.shop.home, `${program.shop.size} ${name}`, path, (started) =>
    whenInPage(program, `the ${name}`, ready, LIMIT.step - (Date.now() - started)),
  );
}

async function changePage(program, [name, path, ready]) {
  const started = Date.now();
  await bounded(`to the ${name}`, LIMIT.step, () => program.shell.navigate(path));
  return (await whenInPage(program, `the ${name}`, ready, LIMIT.step - (Date.now() - started))) - started;
}

const CART_QTY = "[...document.querySelectorAll('[data-testid=cart-line-qty]')].reduce((sum, node) => sum + Number(node.textContent || 0), 0)";

// In the page: the scan box focused, as the counter leaves it after a scan; the bill's quantity.
const FOCUS_SCAN_BOX = `const box = document.querySelector(${JSON.stringify(SCAN_FIELD)}); if (box && document.activeElement !== box) box.focus(); return ${CART_QTY};`;

/** Scans `code` as a wedge scanner sends it into the focused scan box; the time from its first key to its line on the bill, with the program's CPU over it. */
async function scan(program, code) {
  const before = await program.shell.run(FOCUS_SCAN_BOX);
  const cpuBefore = cpuSnapshot(program.shell);
  const started = Date.now();
  await sendAsScanner(program.shell, code);
  const ms = (await whenInPage(program, `the line of ${code}`, `return ${CART_QTY} > ${before};`, LIMIT.step)) - started;
  return { ms, cpu: cpuSince(program.shell, cpuBefore) };
}

// In the page: picks the listed product named args[0], else (a product with
// variants asks for one) the first variant listed; true once the bill grew.
const PICK_LISTED = `
  const [name, before] = args;
  const qty = ${CART_QTY};
  if (qty > before) return true;
  const options = [...document.querySelectorAll('[data-testid=billing-name-search] [role=option]')];
  (options.find((node) => node.textContent.startsWith(name)) ?? options[0])?.click();
  return false;`;

/**
 * Types a product's name into the scan field, as a cashier does; the time
 * until the name search lists it (or, its only match, bills it). Then the
 * product is picked (and its first variant, when it asks for one), which
 * empties the field for the next search.
 */
async function nameSearch(program, name) {
  const before = await program.shell.run(`return ${CART_QTY};`);
  const cpuBefore = cpuSnapshot(program.shell);
  const started = Date.now();
  await program.shell.type(SCAN_FIELD, `${name}\uE007`);
  // Listed, or (the one product of that name) put on the bill at once.
  const option = `return [...document.querySelectorAll('[data-testid=billing-name-search] [role=option]')].some((node) => node.textContent.startsWith(${JSON.stringify(name)})) || ${CART_QTY} > ${before};`;
  const listedAt = await whenInPage(program, `the results for ${name}`, option, LIMIT.step);
  const cpu = cpuSince(program.shell, cpuBefore);
  const request = await program.shell.run(NAMES_REQUEST, started).catch(() => null);
  await until(`${name} picked`, () => program.shell.run(PICK_LISTED, name, before), LIMIT.step, 300);
  return { ms: listedAt - started, cpu, request: request && { ...request, listedAt, started } };
}

// In the page: the first request for the names asked since args[0] (wall-clock
// ms), when it left and when its answer was in; null when none was asked (the
// names were found in the page).
const NAMES_REQUEST = `
  const [since] = args;
  const entry = performance.getEntriesByType('resource')
    .filter((item) => item.name.includes('/api/v1/shop/picker/products') && performance.timeOrigin + item.startTime >= since)[0];
  return entry ? { sentAt: performance.timeOrigin + entry.startTime, answeredAt: performance.timeOrigin + entry.responseEnd } : null;`;

/** Where a name search's time went: typed and opened, the request out and back, the answer to the results on screen. */
function nameSearchParts({ request }) {
  if (!request) return "found in the page, no request";
  const { started, sentAt, answeredAt, listedAt } = request;
  return `typed and opened ${Math.round(sentAt - started)} ms, the request ${Math.round(answeredAt - sentAt)} ms, answer to results ${Math.round(listedAt - answeredAt)} ms`;
}

/**
 * Presses Save & print once the bill has settled; the time from the press to
 * the job's last byte at the printer, with the program's CPU over it, and
 * when it was pressed (wall clock).
 */
async function saveAndPrint(program) {
  await sleep(SETTLE_BEFORE_PRESS_MS);
  program.printer.jobs.length = 0;
  const cpuBefore = cpuSnapshot(program.shell);
  const pressedAt = Date.now();
  const pressed = performance.now();
  await program.shell.run(`document.querySelector('${SAVE_PRINT}').click(); return true;`);
  const [job] = await program.printer.waitForJobs(1, 0, LIMIT.step).catch(() => {
    throw new Over(LIMIT.step, "the print");
  });
  const cpu = cpuSince(program.shell, cpuBefore);
  // The print handed over, the counter leaves for the saved bill's page: the next bill starts from there.
  await until("the saved bill's page", async () => (await program.shell.url()).includes("/invoices/_/"), LIMIT.step, 50);
  return { ms: job.endedAt - pressed, cpu, pressedAt };
}

async function openEditor(program) {
  return changePage(program, PAGES[1]);
}

/** The time from `startedAt` to a usable counter: the bill editor open and a scan on the bill. */
async function usableCounter(program, startedAt, code) {
  await bounded("a signed-in page", LIMIT.usable, () => program.shell.waitForUrl((url) => url.startsWith("vantrel://app.localhost/") && !url.includes("/login/"), LIMIT.usable));
  await bounded("the counter", LIMIT.usable, async () => {
    await openEditor(program);
    await scan(program, code);
  });
  return Date.now() - startedAt;
}


// ---------------------------------------------------------------------------
// One size: its seeded stub, its program profile and its figures

/**
 * The shop's organisation, printing on `paperSize`, keeping books as the
 * seeded wholesaler does (the accounts module on, the GST registration it
 * had, `taxInvoice`), so that its books can be timed at size.
 */
const organization = (paperSize, taxInvoice) => {
  const shop = counterShop({ paperSize });
  return {
    ...shop,
    enabledModules: { ...shop.enabledModules, accounts: true },
    settings: { ...shop.settings, shop: { ...shop.settings.shop, ...(taxInvoice ? { taxInvoice } : {}) } },
  };
};

/**
 * A size's shop: a stub of its own seeded at that size (printing 80 mm), a
 * relay to it that is open while this size is measured, a program profile
 * kept from its first sign-in to the last round, and what is gathered.
 */
async function seedShop(size, stub) {
  await surface(stub, "POST", "/reset");
  const seeded = await surface(stub, "POST", "/scale", { size });
  // The registration the seeded shop bills under, kept through the organisation's changes.
  const { taxInvoice } = (await surface(stub, "POST", "/organization", {})).organization.settings?.shop ?? {};
  await surface(stub, "POST", "/organization", organization("80mm", taxInvoice));
  console.log(`\nSize ${size}: ${seeded.items} items, ${seeded.customers} customers, ${seeded.bills} bills (seed ${seeded.seed})`);
  const items = seeded.sampleItems;
  let next = 0;
  return {
    size,
    stub,
    seeded,
    taxInvoice,
    relay: passingRelay(Number(new URL(stub.origin).port)),
    home: mkdtempSync(join(tmpdir(), `vantrel-scale-${size}-`)),
    sample: () => items[next++ % items.length],
    failedPages: 0,
    // Per size: the first sign-in and the stores; then memory, restart and offline; day one; memory over a day's bills.
    signIn: new Map(),
    later: new Map(),
    dayOne: new Map(),
    memory: new Map(),
    // Per round: each figure's samples by round, and the stub's calls behind the bills and each page.
    samples: new Map(),
    bills: { requests: [], made: 0 },
    pageCalls: new Map(),
  };
}

/** The relay at the program's origin passing to `shop`'s stub: the last size's relay closed (its connections cut), this one's opened. */
async function serve(context, shop) {
  if (context.serving === shop) return;
  await context.serving?.relay.close();
  context.serving = null;
  await shop.relay.open();
  context.serving = shop;
}

/** The program started on `shop`'s profile (or another computer's, at `home`). */
async function startProgram(context, shop, home = shop.home) {
  const shell = await ShellSession.start({
    binary: BINARY,
    home,
    env: { CUPS_SERVER: context.cups.env.CUPS_SERVER, CUPS_SERVERROOT: context.cups.env.CUPS_SERVERROOT, VANTREL_HARDWARE_ACCELERATION: "never" },
  });
  const program = { shell, printer: context.printer, shop };
  context.program = program;
  return program;
}

async function endProgram(program) {
  try {
    await bounded("the program's end", 30000, () => program.shell.quit());
  } catch {
    await program.shell.close();
  }
}

const PAGE_STATE = `return location.href.replace(/^vantrel:\\/\\/app\\.localhost/, "") + " | alert: " +
  (document.querySelector('[data-testid=billing-alert]')?.textContent ?? "none") + " | " +
  (document.querySelector('main')?.innerText ?? "").replace(/\\s+/g, " ").slice(0, 160);`;

/** A step that did not give its figure, as the figure: over its bound, a page that did not answer, or what failed. */
function failedFigure(error, unit) {
  // A WebDriver call that timed out: the page did not answer at all (its web process busy).
  const silent = error?.name === "TimeoutError" || error?.name === "AbortError";
  return error instanceof Over ? { over: Math.round(error.limitMs / 1000), unit } : silent ? { silent: true, unit } : { failed: String(error?.message ?? error).slice(0, 160), unit };
}

/** Says what failed or what it waited for, and where the page stood. */
async function tellFailure(error, program) {
  const page = program ? await bounded("the page's state", 5000, () => program.shell.run(PAGE_STATE)).catch(() => "not answering") : "";
  console.log(`    (${String(error?.message ?? error)}; the page: ${page})`);
}

// A timed figure's CPU row sits under it: the CPU seconds of the program's
// processes and of its web processes over the same span.
const CPU_ROW = " \u00b7 CPU";
const cpuRow = (name) => `${name}${CPU_ROW}`;
const cpuText = (cpu) => `${cpu.all.toFixed(2)} | ${cpu.web.toFixed(2)}`;
const isTimed = (unit) => unit === "ms" || unit === "s";

/** The load seen since `since` (ms) if it is above the bound: the figure taken then is refused. */
function loadRefusal(since) {
  const seen = load.highest(since);
  return seen > LOAD_LIMIT ? seen : null;
}

/** A timed figure of `value` taken since `since`, or its refusal if the load was above the bound meanwhile. */
function timedFigure(value, unit, since) {
  const refused = isTimed(unit) ? loadRefusal(since) : null;
  return refused === null ? { value, unit } : { refused, unit, value };
}

/**
 * Runs `fn` and files its answer (ms, or a figure) under `name`, with the
 * program's CPU over it (from `from`, a start time and a cpuSnapshot, when
 * the figure counts from earlier than the call); an Over or a failure is
 * filed as such, with what it waited for and where the page stood, and the
 * run goes on. A figure taken above the load bound is filed as refused.
 */
async function figure(figures, name, unit, fn, program, from = null) {
  const since = from?.at ?? Date.now();
  const cpuBefore = from?.cpu ?? (unit === "ms" && program ? cpuSnapshot(program.shell) : null);
  try {
    // A figure that is a median of its own timings answers { ms, cpu }, the CPU its median of theirs.
    const answer = await fn();
    const ownCpu = typeof answer === "object" && answer !== null && "ms" in answer;
    figures.set(name, timedFigure(ownCpu ? answer.ms : answer, unit, since));
    if ((ownCpu && answer.cpu) || (cpuBefore && program)) {
      const cpu = ownCpu ? answer.cpu : cpuSince(program.shell, cpuBefore);
      figures.set(cpuRow(name), figures.get(name).refused !== undefined ? { refused: figures.get(name).refused, unit: "cpu", cpu } : { cpu, unit: "cpu" });
    }
  } catch (error) {
    figures.set(name, failedFigure(error, unit));
    await tellFailure(error, program);
  }
  const cpu = figures.get(cpuRow(name))?.cpu;
  console.log(`  ${name}: ${told(figures.get(name))}${cpu ? ` (CPU s, program | web process: ${cpuText(cpu)})` : ""}`);
}

/**
 * Runs `fn`, which adds round `round`'s samples of `name` as it takes them
 * (ms, or { ms, cpu }); a sample taken above the load bound is refused (told,
 * never counted); a failure is kept (and told) beside the samples taken
 * before it, and the round goes on.
 */
async function takeSamples(shop, round, name, unit, fn, program) {
  const entry = shop.samples.get(name) ?? { unit, rounds: [], cpu: [], refused: [], failures: [] };
  shop.samples.set(name, entry);
  const values = [];
  const cpus = [];
  entry.rounds[round] = values;
  entry.cpu[round] = cpus;
  const told = [];
  let since = Date.now();
  try {
    await fn((sample) => {
      const { ms, cpu } = typeof sample === "number" ? { ms: sample } : sample;
      const refused = loadRefusal(since);
      since = Date.now();
      const text = `${show({ value: ms, unit })}${cpu ? ` (CPU ${cpuText(cpu)})` : ""}`;
      if (refused !== null) {
        entry.refused.push(refused);
        told.push(`${text} refused (load ${refused.toFixed(1)} > ${LOAD_LIMIT})`);
        return;
      }
      values.push(ms);
      if (cpu) cpus.push(cpu);
      told.push(text);
    });
  } catch (error) {
    entry.failures.push(failedFigure(error, unit));
    await tellFailure(error, program);
  }
  console.log(`  ${name}: ${told.join(", ") || "no sample"}`);
}

/** A figure as the run's log tells it: a refused one with what was taken at that load (never a figure in the table). */
const told = (entry) => (entry?.refused !== undefined && typeof entry.value === "number" ? `${show(entry)} (taken at that load: ${show({ value: entry.value, unit: entry.unit })})` : show(entry));

function show(entry) {
  if (!entry) return "-";
  if (entry.refused !== undefined) return `refused ${entry.refused.toFixed(1)}`;
  if (entry.over !== undefined) return `over ${entry.over} s`;
  if (entry.silent) return "no answer";
  if (entry.failed !== undefined) return `failed (${entry.failed})`;
  if (entry.unit === "cpu") return cpuText(entry.cpu);
  const { value, unit } = entry;
  if (typeof value !== "number") return `${value}`;
  if (unit === "ms") return value >= 10000 ? `${(value / 1000).toFixed(1)} s` : `${Math.round(value)} ms`;
  if (unit === "s") return `${value.toFixed(1)} s`;
  if (unit === "MB") return `${value.toFixed(1)} MB`;
  return `${value}`;
}

/** First sign-in on a new computer and the stores; with everything, then memory after the page changes, a restart, and at L offline. */
async function firstSignIn(context, shop) {
  const { stub, seeded, sample, relay } = shop;
  await serve(context, shop);
  let program = await startProgram(context, shop);
  let fromSignIn = null;
  const track = (name, unit, fn) => figure(shop.signIn, name, unit, fn, program, fromSignIn);
  const figures = shop.signIn;
  try {
    // First sign-in on a new computer.
    await fillSignIn(program);
    const cpuBefore = programCpuSeconds(program.shell);
    const cpuByKindBefore = programCpuByKind(program.shell);
    let peakWebMb = 0;
    const sampler = setInterval(() => {
      peakWebMb = Math.max(peakWebMb, largestWebRssMb(program.shell));
    }, 1000);
    relay.received = 0;
    const signInAt = Date.now();
    fromSignIn = { at: signInAt, cpu: cpuSnapshot(program.shell) };
    // Waits for what sign-in brings down, within the catalogue's bound counted from the sign-in (at least one step's).
    const sinceSignIn = async (what, fn) => {
      try {
        await until(what, fn, Math.max(LIMIT.step, LIMIT.catalogue - (Date.now() - signInAt)), 1000);
      } catch (error) {
        throw error instanceof Over ? new Over(Date.now() - signInAt, `${what} from sign-in`) : error;
      }
    };
    await program.shell.click("button[type=submit]");
    await track("first sign-in: usable counter", "ms", () => usableCounter(program, signInAt, sample().barcode));
    await track("first sign-in: whole catalogue", "ms", async () => {
      await sinceSignIn("the whole catalogue", async () => (await program.shell.run(COUNT_LOCAL_ROWS, "inventory", ORG_ID)) >= seeded.items);
      return Date.now() - signInAt;
    });
    figures.set("first sign-in: CPU of the program", timedFigure(programCpuSeconds(program.shell) - cpuBefore, "s", signInAt));
    figures.set("first sign-in: bytes pulled", { value: relay.received / 1024 / 1024, unit: "MB" });
    figures.set("first sign-in: web process peak RSS", { value: peakWebMb, unit: "MB" });
    for (const name of ["first sign-in: CPU of the program", "first sign-in: bytes pulled", "first sign-in: web process peak RSS"]) console.log(`  ${name}: ${told(figures.get(name))}`);
    // The year's bills come down after the catalogue, page by page, while the
    // counter is usable; the counter's figures (in the rounds) are taken once
    // they are in, so that they measure a bill, not a bill beside the first pull.
    await track("first sign-in: the year's bills on the device", "ms", async () => {
      await sinceSignIn("the year's bills", async () => (await program.shell.run(COUNT_LOCAL_ROWS, "sales", ORG_ID)) >= seeded.bills);
      return Date.now() - signInAt;
    });

    // The stores, once the shell's copy holds the shop and has settled (no change over 10 s).
    const protectedCopy = join(shop.home, "data", "Tovani");
    await track("protected copy holds the shop, from sign-in", "ms", async () => {
      await sinceSignIn("the shop in the protected copy", async () => {
        const listed = await program.shell.invoke("list_shop_orgs", {});
        return Array.isArray(listed?.value) && listed.value.includes(ORG_ID);
      });
      return Date.now() - signInAt;
    });
    let last = -1;
    await until("the protected copy to settle", async () => {
      const now = folderMb(protectedCopy);
      const settled = now === last && now > 0;
      last = now;
      return settled;
    }, LIMIT.step, 10000).catch(() => undefined);
    clearInterval(sampler);
    // The whole first pull, the year's bills and their protection included, by process.
    const cpuByKind = programCpuByKind(program.shell);
    const cpuNames = {
      own: "  of it the program's own process (the protected copy)",
      web: "  of it the web processes",
      network: "  of it the network process (IndexedDB)",
    };
    figures.set("first sign-in to the year's bills protected: CPU", timedFigure(programCpuSeconds(program.shell) - cpuBefore, "s", signInAt));
    for (const [kind, name] of Object.entries(cpuNames)) figures.set(name, timedFigure(cpuByKind[kind] - cpuByKindBefore[kind], "s", signInAt));
    figures.set("first sign-in to the year's bills: web process peak RSS", { value: peakWebMb, unit: "MB" });
    // Everything the first pull brought, weighed against the shop's own records written as JSON.
    const pulledMb = relay.received / 1024 / 1024;
    const ownMb = seeded.ownDataBytes / 1024 / 1024;
    figures.set("first sign-in to the year's bills: bytes pulled", { value: pulledMb, unit: "MB" });
    figures.set("  the shop's own data (its records as JSON)", { value: ownMb, unit: "MB" });
    figures.set("  bytes pulled / the shop's own data", { value: Number((pulledMb / ownMb).toFixed(2)), unit: "" });
    const pullNames = ["first sign-in to the year's bills: bytes pulled", "  the shop's own data (its records as JSON)", "  bytes pulled / the shop's own data"];
    for (const name of ["first sign-in to the year's bills protected: CPU", ...Object.values(cpuNames), "first sign-in to the year's bills: web process peak RSS", ...pullNames]) {
      console.log(`  ${name}: ${told(figures.get(name))}`);
    }
    figures.set("device store (webview storage)", { value: folderMb(join(shop.home, "data", "com.tovani.shop")), unit: "MB" });
    figures.set("protected copy", { value: folderMb(protectedCopy), unit: "MB" });
    for (const name of ["device store (webview storage)", "protected copy"]) console.log(`  ${name}: ${told(figures.get(name))}`);
    // Where the device store's bytes are: its database, the database's write-ahead log, the rest.
    for (const file of largeFiles(join(shop.home, "data", "com.tovani.shop"))) console.log(`    ${file.name}: ${file.mb.toFixed(1)} MB`);

    if (!everything) return;
    const later = (name, unit, fn) => figure(shop.later, name, unit, fn, program);
    // Memory after 100 page changes (as many as the bound allows).
    let memory = null;
    let changes = 0;
    await later(`memory after ${PAGE_CHANGES} page changes (all processes, PSS)`, "MB", async () => {
      const end = Date.now() + LIMIT.pageChanges;
      while (changes < PAGE_CHANGES && Date.now() < end) {
        // A page past its bound or failed is still a page change; the failures are counted.
        await changePage(program, PAGES[changes % PAGES.length]).catch(() => undefined);
        changes += 1;
      }
      memory = programMemory(program.shell);
      return memory.total;
    });
    if (memory) await later("  of it the largest web process", "MB", async () => memory.web);
    if (memory) await later("  of it the program's own process", "MB", async () => memory.shell);
    if (changes < PAGE_CHANGES) await later("  page changes within the bound", "", async () => `${changes} of ${PAGE_CHANGES} in ${LIMIT.pageChanges / 1000} s`);

    // A restart to a usable counter.
    await endProgram(program);
    program = await startProgram(context, shop);
    const restartedAt = Date.now();
    await figure(shop.later, "restart to a usable counter", "ms", () => usableCounter(program, restartedAt, sample().barcode), program, { at: restartedAt, cpu: cpuSnapshot(program.shell) });

    if (withOffline(shop.size)) {
      await endProgram(program);
      await relay.close();
      program = await startProgram(context, shop);
      const coldAt = Date.now();
      await figure(shop.later, "cold start without the server to a usable counter", "ms", () => usableCounter(program, coldAt, sample().barcode), program, { at: coldAt, cpu: cpuSnapshot(program.shell) });
      const pushedBefore = (await surface(stub, "GET", `/sync-state?organizationId=${ORG_ID}`)).sales.length;
      let savedOffline = 0;
      await later(`offline bill, Save & print to last byte (median of ${OFFLINE_BILLS})`, "ms", async () => {
        const prints = [];
        const end = Date.now() + LIMIT.offlineBills;
        for (let index = 0; index < OFFLINE_BILLS && Date.now() < end; index += 1) {
          if (index > 0) await openEditor(program);
          if (index > 0) await scan(program, sample().barcode);
          prints.push(await saveAndPrint(program));
          savedOffline += 1;
        }
        return medianTimed(prints);
      });
      await relay.open();
      const backAt = Date.now();
      if (savedOffline < OFFLINE_BILLS) await later("  offline bills within the bound", "", async () => `${savedOffline} of ${OFFLINE_BILLS} in ${LIMIT.offlineBills / 1000} s`);
      await later(`sync of the offline bills once the server is back`, "ms", async () => {
        if (savedOffline === 0) throw new Error("no offline bill was made");
        await until(
          "the offline bills on the server",
          async () => (await surface(stub, "GET", `/sync-state?organizationId=${ORG_ID}`)).sales.length >= pushedBefore + savedOffline,
          LIMIT.sync,
          1000,
        );
        return Date.now() - backAt;
      });
    }
  } finally {
    await endProgram(program);
    await relay.open().catch(() => undefined);
  }
}

/**
 * The web process's memory over a day of bills on the computer that holds
 * the shop: its PSS after 10, 100, 200 and 300 bills (SCALE_MEMORY_BILLS
 * bills in all), and how much it grew from the 10th bill to the last.
 */
async function memoryOverBills(context, shop) {
  if (MEMORY_BILLS <= 0) return;
  await serve(context, shop);
  console.log(`\nSize ${shop.size}: the web process's memory over ${MEMORY_BILLS} bills`);
  const checkpoints = memoryCheckpoints(MEMORY_BILLS);
  const pss = new Map();
  const program = await startProgram(context, shop);
  let made = 0;
  try {
    await counterReady(program, shop);
    const end = Date.now() + LIMIT.memoryBills;
    while (made < MEMORY_BILLS && Date.now() < end) {
      // The counter's check left one line on the first bill.
      await billOfTwo(program, shop, made === 0 ? 1 : 0);
      await saveAndPrint(program);
      made += 1;
      if (!checkpoints.includes(made)) continue;
      pss.set(made, programMemory(program.shell).web);
      console.log(`  web process PSS after ${made} bills: ${pss.get(made).toFixed(1)} MB`);
    }
    if (made < MEMORY_BILLS) console.log(`  (${made} of ${MEMORY_BILLS} bills within ${LIMIT.memoryBills / 1000} s)`);
  } catch (error) {
    console.log(`  the bills stopped after ${made}:`);
    await tellFailure(error, program);
  } finally {
    await endProgram(program);
  }
  for (const at of checkpoints) shop.memory.set(`web process PSS after ${at} bills`, pss.has(at) ? { value: pss.get(at), unit: "MB" } : { failed: `${made} bills made`, unit: "MB" });
  const reached = [...pss.keys()];
  if (reached.length > 1) shop.memory.set(`  grown from the ${reached[0]}th bill to the last reached`, { value: pss.get(reached.at(-1)) - pss.get(reached[0]), unit: "MB" });
}

// In the page: the status chip's words.
const CHIP_TEXT = "return (document.querySelector('[data-testid=sync-status-chip]')?.textContent ?? '(no chip)').replace(/\\s+/g, ' ').trim();";

/** The bills the stub holds for the shop (pushed and seeded). */
async function serverSales(stub) {
  return (await surface(stub, "GET", `/sync-state?organizationId=${ORG_ID}`)).sales.length;
}

/**
 * Watches the stub for bills beyond the `before` it held, every second while
 * a bill saved (`saved()` as each is about to be) is not yet seen there, so that the
 * looks (tens of milliseconds of the stub's time at L, its items listed too)
 * stay off the first pull otherwise: `arrived(k)` answers when the k-th such
 * bill was first seen there (or undefined), `stop()` ends the watch. A bill's
 * time to reach the server is read to within the second and the look.
 */
function watchServerBills(stub, before) {
  const seenAt = [];
  let made = 0;
  let stopped = false;
  const watching = (async () => {
    while (!stopped) {
      if (seenAt.length < made) {
        const count = await serverSales(stub).catch(() => before);
        while (seenAt.length < count - before) seenAt.push(Date.now());
      }
      await sleep(1000);
    }
  })();
  return {
    saved: () => {
      made += 1;
    },
    arrived: (k) => seenAt[k - 1],
    stop: async () => {
      stopped = true;
      await watching;
    },
  };
}

/**
 * Day one at the size: another new computer signs in, and while its first
 * pull runs (the year's bills not yet all on it) the counter bills: each
 * bill's scans (first key to line), Save & print (press to the last byte at
 * the printer), its time from the press to the server holding it (read from
 * the stub), and what the status chip said as it was saved. A bill whose
 * span saw the load above the bound is told and left out of the figures.
 */
async function dayOne(context, shop) {
  const { stub, seeded, sample } = shop;
  await serve(context, shop);
  console.log(`\nSize ${shop.size}: day one, bills on a new computer while its first pull runs`);
  const home = mkdtempSync(join(tmpdir(), `vantrel-scale-${shop.size}-day-one-`));
  const figures = shop.dayOne;
  const kept = { scans: [], prints: [], toServer: [], refused: [] };
  const chips = [];
  const before = await serverSales(stub);
  const server = watchServerBills(stub, before);
  const bills = [];
  let program = null;
  try {
    program = await startProgram(context, shop, home);
    await fillSignIn(program);
    const signInAt = Date.now();
    await program.shell.click("button[type=submit]");
    await usableCounter(program, signInAt, sample().barcode);
    console.log(`  usable counter ${Date.now() - signInAt} ms after sign-in`);
    for (let index = 0; index < DAYONE_BILLS; index += 1) {
      const down = await program.shell.run(COUNT_LOCAL_ROWS, "sales", ORG_ID);
      if (down >= seeded.bills) {
        console.log(`  the year's bills were all on the device after ${index} bills`);
        break;
      }
      const started = Date.now();
      if (index > 0) await openEditor(program);
      // The counter's check left one line on the first bill.
      const scans = [];
      for (let line = index === 0 ? 1 : 0; line < 2; line += 1) scans.push(await scan(program, sample().barcode));
      const chip = await program.shell.run(CHIP_TEXT);
      // Watched from before the press (its settling), so that a bill quicker to the server than to paper is seen when it lands.
      server.saved();
      const print = await saveAndPrint(program);
      const refused = loadRefusal(started);
      bills.push({ print, refused });
      chips.push(chip);
      const told = [...scans.map((one) => `scan ${show({ value: one.ms, unit: "ms" })} (CPU ${cpuText(one.cpu)})`), `Save & print ${show({ value: print.ms, unit: "ms" })} (CPU ${cpuText(print.cpu)})`];
      console.log(`  bill ${index + 1}, ${down} of ${seeded.bills} bills on the device: ${told.join(", ")}; the chip: "${chip}"${refused !== null ? `; refused (load ${refused.toFixed(1)} > ${LOAD_LIMIT})` : ""}`);
      if (refused !== null) continue;
      kept.scans.push(...scans);
      kept.prints.push(print);
    }
    // Each bill on the server, or its bound.
    const made = bills.length;
    await until("the day's bills on the server", async () => server.arrived(made) !== undefined, LIMIT.sync, 500).catch((error) => tellFailure(error, program));
    bills.forEach((bill, index) => {
      const at = server.arrived(index + 1);
      const line = at === undefined ? "not on the server" : `on the server ${show({ value: at - bill.print.pressedAt, unit: "ms" })} after the press`;
      console.log(`  bill ${index + 1}: ${line}`);
      if (at !== undefined && bill.refused === null) kept.toServer.push({ ms: at - bill.print.pressedAt, cpu: { all: NaN, web: NaN } });
      if (bill.refused !== null) kept.refused.push(bill.refused);
    });
    if (kept.toServer.length < bills.filter((bill) => bill.refused === null).length) figures.set("day one: bills not on the server", { value: `${made - kept.toServer.length} of ${made}`, unit: "" });
  } catch (error) {
    console.log("  day one stopped here:");
    await tellFailure(error, program);
  } finally {
    await server.stop();
    if (program) await endProgram(program);
    removeScratch(home);
  }
  const refusedAt = kept.refused.length > 0 ? Math.max(...kept.refused) : null;
  const fileTimed = (name, timings, withCpu = true) => {
    const entry = timings.length > 0 ? medianTimed(timings) : null;
    figures.set(name, entry ? { value: entry.ms, unit: "ms" } : refusedAt !== null ? { refused: refusedAt, unit: "ms" } : { failed: "none made", unit: "ms" });
    if (withCpu) figures.set(cpuRow(name), entry ? { cpu: entry.cpu, unit: "cpu" } : refusedAt !== null ? { refused: refusedAt, unit: "cpu" } : { failed: "none made", unit: "cpu" });
  };
  // A bill's way to the server has no CPU of its own beside it: the first pull's fills that span.
  fileTimed(`day one: scan to line (median)`, kept.scans);
  fileTimed(`day one: Save & print 80 mm to last byte (median)`, kept.prints);
  fileTimed(`day one: bill to the server from the press (median)`, kept.toServer, false);
  figures.set("day one: bills made while the first pull ran", { value: bills.length, unit: "" });
  figures.set("day one: the chip said", { value: [...new Set(chips)].join(" / ") || "-", unit: "" });
}

// ---------------------------------------------------------------------------
// The books at size: each view from its navigation, or for a party's ledger
// and GSTR-1's preparation from the click, to its figures on screen; the
// period is the seeded year's last whole month.

/** The month before this one as the books' period (MMYYYY). */
function lastWholeMonth(now = new Date()) {
  const month = new Date(Date.UTC(now.getUTCFullYear(), now.getUTCMonth() - 1, 15));
  return `${String(month.getUTCMonth() + 1).padStart(2, "0")}${month.getUTCFullYear()}`;
}
const BOOKS_PERIOD = lastWholeMonth();
const books = (area, section) => `books/index.html?area=${area}${section ? `&section=${section}` : ""}&period=${BOOKS_PERIOD}`;
const GSTR1_BUTTONS = "[...document.querySelectorAll('[data-testid^=prep-][data-testid$=-GSTR1]')].filter((node) => node.tagName === 'BUTTON')";

const BOOK_VIEWS = [
  { name: "customers page", path: "shop/b/_/customers/index.html", ready: "return document.querySelectorAll('[data-testid=customer-row]').length > 0;" },
  {
    name: "books: overview",
    path: books("overview"),
    // The profit's figure in, and the GST tile's count of the period's documents.
    ready: "const profit = document.querySelector('[data-testid=tile-net-profit]')?.textContent ?? ''; const gst = document.querySelector('[data-testid=tile-gst]')?.textContent ?? ''; return /[0-9]/.test(profit) && !profit.includes('\u2026') && /[0-9]/.test(gst);",
  },
  {
    name: "books: trial balance",
    path: books("accounts", "trial-balance"),
    ready: "return /[0-9]/.test(document.querySelector('[data-testid=trial-balance-total-debit]')?.textContent ?? '') || !!document.querySelector('[data-testid=trial-balance-empty]');",
    empty: "[data-testid=trial-balance-empty]",
  },
  {
    name: "books: a customer's ledger (from the click)",
    path: books("accounts", "parties"),
    // The parties open on the suppliers: the customers' list asked for (the second role button), untimed.
    listed: "return document.querySelectorAll('[data-testid=books-parties] button[aria-pressed]').length > 1;",
    choose: "document.querySelectorAll('[data-testid=books-parties] button[aria-pressed]')[1].click(); return true;",
    chosen: "return !!document.querySelector('[data-testid=party-row] button') || !!document.querySelector('[data-testid=parties-empty]');",
    nothing: "[data-testid=parties-empty]",
    click: "[data-testid=party-row] button",
    ready: "return !!document.querySelector('[data-testid=ledger-sheet-totals]');",
  },
  {
    name: "books: GSTR-1 prepared (Draft, from the click)",
    path: books("gst", "return-prep"),
    listed: "return !!document.querySelector('[data-testid=prep-draft-GSTR1]:not([disabled])');",
    click: "[data-testid=prep-draft-GSTR1]",
    // The preparation runs with its row's buttons disabled; done once they are back and the row says its status.
    busy: `return ${GSTR1_BUTTONS}.some((node) => node.disabled);`,
    ready: `return ${GSTR1_BUTTONS}.every((node) => !node.disabled) && !!document.querySelector('[data-testid=prep-status-GSTR1]');`,
  },
];
const BOOKS_GATE = "the accounts module off, or no right to view the accounts";
const bookFigure = (view) => `${view.name} (median of ${PAGE_SAMPLES})`;

// In the page: clicks args[0] and waits (on every change of the page and
// every 20 ms) until READY holds, after BUSY has held once when there is a
// BUSY; answers when it clicked and when it was ready (wall clock), null past
// args[1] ms, or the page's failure.
const CLICK_AND_WAIT = `
  const [css, limitMs, failedText] = args;
  const busy = () => { BUSY };
  const ready = () => { READY };
  const target = document.querySelector(css);
  if (!target) return { missing: true };
  let wasBusy = BUSY_NEEDED ? false : true;
  const clickedAt = Date.now();
  return await new Promise((resolve) => {
    const check = () => {
      try {
        if (!wasBusy && busy()) wasBusy = true;
        if (wasBusy && ready()) return finish({ clickedAt, at: Date.now() });
      } catch {}
      if ((document.querySelector('main')?.innerText ?? '').includes(failedText)) finish({ failed: true });
    };
${watchPage("target.click();")}
  });`;

/**
 * One view of the books timed, with the program's CPU over the same span:
 * the navigation to its figures, or, with a click, the click to its figures
 * (the navigation to what is clicked untimed).
 */
async function bookView(program, view) {
  // The books' gate (the module off, no right) answers at once instead of waiting out the bound.
  const orGate = (predicate) => `if (document.querySelector('[data-testid=books-gate]')) return true; ${predicate}`;
  const gated = async () => {
    if (await program.shell.run("return !!document.querySelector('[data-testid=books-gate]');")) throw new Error(`books closed: ${BOOKS_GATE}`);
  };
  if (!view.click) {
    const timed = await withCpu(program, () => changePage(program, [view.name, view.path, orGate(view.ready)]));
    await gated();
    if (view.empty && (await program.shell.run(`return !!document.querySelector(${JSON.stringify(view.empty)});`))) console.log(`    (${view.name}: empty for the period)`);
    return timed;
  }
  await changePage(program, [view.name, view.path, orGate(view.listed)]);
  await gated();
  if (view.choose) {
    await program.shell.run(view.choose);
    await whenInPage(program, `${view.name}: the list`, view.chosen, LIMIT.step);
  }
  if (view.nothing && (await program.shell.run(`return !!document.querySelector(${JSON.stringify(view.nothing)});`))) throw new Error("no parties in the books");
  const cpuBefore = cpuSnapshot(program.shell);
  const script = CLICK_AND_WAIT.replace("BUSY_NEEDED", view.busy ? "true" : "false").replace("{ BUSY }", `{ ${view.busy ?? "return false;"} }`).replace("{ READY }", `{ ${view.ready} }`);
  // Within one call's wait (the driver's own bound on a script).
  const limitMs = Math.min(LIMIT.step, 50000);
  const seen = await program.shell.run(script, view.click, limitMs, FAILED_PAGE);
  if (seen?.missing) throw new Error(`nothing at ${view.click}`);
  if (seen?.failed) {
    program.shop.failedPages += 1;
    throw new Error(`${view.name}: the page says "${FAILED_PAGE}"`);
  }
  if (!seen) throw new Over(limitMs, view.name);
  return { ms: seen.at - seen.clickedAt, cpu: cpuSince(program.shell, cpuBefore) };
}

/** The sign-in page of a new computer filled in with the owner's email and password, not yet sent. */
async function fillSignIn(program) {
  await program.shell.waitFor("return !!document.querySelector('input[name=email]');", 30000);
  await program.shell.type("input[name=email]", OWNER.email);
  await program.shell.type("input[name=password]", OWNER.password);
}

/** Waits until the program has had nothing from the server for `quietMs` (its start's calls done), at most `limitMs`; the time that took. */
async function serverQuiet(relay, quietMs = 1000, limitMs = 20000) {
  const started = Date.now();
  let seen = relay.received;
  let since = started;
  while (Date.now() - since < quietMs && Date.now() - started < limitMs) {
    await sleep(100);
    if (relay.received !== seen) {
      seen = relay.received;
      since = Date.now();
    }
  }
  return Date.now() - started;
}

/** A program just started: the counter usable (the bill editor open, one scan on the bill), then its start's calls to the server done. */
async function counterReady(program, shop) {
  const startedAt = Date.now();
  await usableCounter(program, startedAt, shop.sample().barcode);
  const usableMs = Date.now() - startedAt;
  console.log(`  (usable counter ${usableMs} ms, the server quiet ${await serverQuiet(shop.relay)} ms later)`);
}

/** A new bill of two scanned lines, or `onBill` lines already on the bill in front and the rest scanned. */
async function billOfTwo(program, shop, onBill = 0) {
  if (onBill === 0) await openEditor(program);
  for (let line = onBill; line < 2; line += 1) await scan(program, shop.sample().barcode);
}

/**
 * The history's search for the year's first tax invoice: typed to that bill
 * alone in the list; with when the typing was done and the search's request
 * (sent, answered) and the stub's time on it.
 */
async function historySearch(program, shop) {
  const number = shop.seeded.oldestTaxBillNumber;
  // Each search of a size typed in a case of its own (the search ignores case):
  // a search typed as an earlier one was would find that one's answer in the
  // page's carried cache and ask the server nothing.
  shop.historySearches = (shop.historySearches ?? 0) + 1;
  const typed = inCase(number, shop.historySearches - 1);
  await changePage(program, PAGES[2]);
  await surface(shop.stub, "DELETE", "/requests");
  const cpuBefore = cpuSnapshot(program.shell);
  const started = Date.now();
  await program.shell.type(HISTORY_SEARCH, typed);
  const typedAt = Date.now();
  const only = `const rows = [...document.querySelectorAll('[data-testid=invoice-row]')].map((row) => row.getAttribute('data-bill')); return rows.length === 1 && rows[0] === ${JSON.stringify(number)};`;
  const listedAt = await whenInPage(program, "the bill found", only, LIMIT.step);
  const cpu = cpuSince(program.shell, cpuBefore);
  const request = await program.shell.run(HISTORY_REQUEST, started).catch(() => null);
  const stubMs = (await stubRequests(shop.stub)).filter((entry) => entry.path.endsWith("-invoices") && /[?&]q=/.test(entry.query ?? "")).map((entry) => entry.handledMs ?? 0);
  return { ms: listedAt - started, cpu, started, typedAt, listedAt, request, stubMs };
}

/** `text` with its letters' case turned where the bits of `variant` say (0: as it is). */
function inCase(text, variant) {
  let bit = 0;
  return text.replace(/[a-z]/gi, (letter) => {
    const turned = (variant >> bit) & 1;
    bit += 1;
    return turned ? (letter === letter.toUpperCase() ? letter.toLowerCase() : letter.toUpperCase()) : letter;
  });
}

// In the page: the searches of the bill history asked since args[0] (wall-clock ms), each when it left and when its answer was in.
const HISTORY_REQUEST = `
  const [since] = args;
  return performance.getEntriesByType('resource')
    .filter((item) => ['tax', 'retail'].some((kind) => item.name.includes('/api/v1/shop/' + kind + '-invoices?')) && /[?&]q=/.test(item.name) && performance.timeOrigin + item.startTime >= since)
    .map((item) => ({ sentAt: performance.timeOrigin + item.startTime, answeredAt: performance.timeOrigin + item.responseEnd }));`;

/** Where a history search's time went: the typing, typed to the request out, the request, its answer to the one row on screen. */
function historySearchParts({ started, typedAt, listedAt, request, stubMs }) {
  const typed = `typed ${Math.round(typedAt - started)} ms`;
  const last = request?.at(-1);
  if (!last) return `${typed}, no request (an answer the page had)`;
  const stub = stubMs.length > 0 ? ` (stub ${stubMs.map((ms) => Math.round(ms)).join(" + ")} ms)` : "";
  return `${typed}, to the request ${Math.round(last.sentAt - typedAt)} ms, the request ${Math.round(last.answeredAt - last.sentAt)} ms${stub}, answer to the row ${Math.round(listedAt - last.answeredAt)} ms${request.length > 1 ? `; ${request.length} requests` : ""}`;
}

const HISTORY_SEARCH_FIGURE = `bill history search (first tax invoice, median of ${HISTORY_SEARCHES})`;
const BILLS_FIGURE = `bill to bill (median of ${BILLS})`;
const pageFigure = (page) => `page change: ${page[0]} (median of ${PAGE_SAMPLES})`;

/**
 * Round `round` at `shop`'s size: the program started on its profile, with
 * the relay passing to its stub, takes the round's share of each per-bill and
 * per-page figure's samples. Bills start empty: the counter's check and the
 * scans leave lines on the bill in front, which is saved untimed (a bill left
 * unsaved comes back as the next bill's draft).
 */
async function measureRound(context, shop, round) {
  const { stub, sample } = shop;
  await serve(context, shop);
  console.log(`\nRound ${round + 1} of ${ROUNDS}, size ${shop.size}`);
  const roundStarted = Date.now();
  let program = await startProgram(context, shop);
  const take = (name, unit, fn) => takeSamples(shop, round, name, unit, fn, program);
  try {
    await counterReady(program, shop);
    if (everything) {
      // Enough of each over the rounds that one slow key press does not move the figure.
      await take(`scan to line (median of ${SCANS})`, "ms", async (add) => {
        for (let index = 0; index < share(SCANS, round); index += 1) add(await scan(program, sample().barcode));
      });
      await take(`name search to results (median of ${NAME_SEARCHES})`, "ms", async (add) => {
        for (let index = 0; index < share(NAME_SEARCHES, round); index += 1) {
          const search = await nameSearch(program, sample().productName);
          console.log(`    (${Math.round(search.ms)} ms: ${nameSearchParts(search)})`);
          add(search);
        }
      });
    }
    if (everything || (withPages && share(BILLS, round) > 0)) await saveAndPrint(program);
    if (everything) await take(`Save & print 80 mm to last byte (median of ${PRINTS})`, "ms", async (add) => {
      for (let index = 0; index < share(PRINTS, round); index += 1) {
        await billOfTwo(program, shop);
        add(await saveAndPrint(program));
      }
    });

    // Bill to bill: a new bill, two scans, Save & print, until the receipt is out.
    const bills = withPages ? share(BILLS, round) : 0;
    if (bills > 0) {
      await surface(stub, "DELETE", "/requests");
      await take(BILLS_FIGURE, "ms", async (add) => {
        const end = Date.now() + LIMIT.bills / ROUNDS;
        let made = 0;
        for (; made < bills && Date.now() < end; made += 1) {
          const cpuBefore = cpuSnapshot(program.shell);
          const started = Date.now();
          await billOfTwo(program, shop);
          await saveAndPrint(program);
          add({ ms: Date.now() - started - SETTLE_BEFORE_PRESS_MS, cpu: cpuSince(program.shell, cpuBefore) });
          shop.bills.made += 1;
        }
        if (made < bills) console.log(`    (${made} of ${bills} bills within ${Math.round(LIMIT.bills / ROUNDS / 1000)} s)`);
      });
      shop.bills.requests.push(...(await stubRequests(stub)));
    }

    // Page changes, with the stub's answers to each page's calls; then the history's search.
    for (const page of PAGES) {
      const changes = withPages ? share(PAGE_SAMPLES, round) : 0;
      if (changes === 0) continue;
      const calls = shop.pageCalls.get(page[0]) ?? { requests: [], changes: 0 };
      shop.pageCalls.set(page[0], calls);
      await surface(stub, "DELETE", "/requests");
      await take(pageFigure(page), "ms", async (add) => {
        for (let index = 0; index < changes; index += 1) {
          add(await withCpu(program, () => tracedChange(program, page)));
          calls.changes += 1;
        }
      });
      calls.requests.push(...(await stubRequests(stub)));
    }
    // The books at size, from the navigation or click to the figures.
    for (const view of BOOK_VIEWS) {
      const views = withPages ? share(PAGE_SAMPLES, round) : 0;
      if (views === 0) continue;
      await take(bookFigure(view), "ms", async (add) => {
        for (let index = 0; index < views; index += 1) add(await bookView(program, view));
      });
    }
    if (withHistorySearch) await take(HISTORY_SEARCH_FIGURE, "ms", async (add) => {
      for (let index = 0; index < share(HISTORY_SEARCHES, round); index += 1) {
        const search = await historySearch(program, shop);
        console.log(`    (${Math.round(search.ms)} ms: ${historySearchParts(search)})`);
        add(search);
      }
    });

    // Save & print on A4: the shop's paper changed, which a restart brings in.
    if (everything && share(PRINTS, round) > 0) {
      await surface(stub, "POST", "/organization", organization("A4", shop.taxInvoice));
      try {
        await endProgram(program);
        program = await startProgram(context, shop);
        await counterReady(program, shop);
        await take(`Save & print A4 to last byte (median of ${PRINTS})`, "ms", async (add) => {
          for (let index = 0; index < share(PRINTS, round); index += 1) {
            // The counter's check left one line on the first bill.
            await billOfTwo(program, shop, index === 0 ? 1 : 0);
            add(await saveAndPrint(program));
          }
        });
      } finally {
        await surface(stub, "POST", "/organization", organization("80mm", shop.taxInvoice));
      }
    }
  } catch (error) {
    console.log(`  round ${round + 1} at ${shop.size} stopped here:`);
    await tellFailure(error, program);
  } finally {
    await endProgram(program);
  }
  console.log(`  (round ${round + 1} at ${shop.size} in ${Math.round((Date.now() - roundStarted) / 1000)} s)`);
}

/** The sampled figures of `shop`: each the median of its samples over the rounds (none taken: its first failure), with the stub's calls behind the bills. */
function roundFigures(shop) {
  const figures = new Map();
  for (const [name, { unit, rounds, cpu, refused, failures }] of shop.samples) {
    const all = rounds.flat();
    const refusedAt = refused.length > 0 ? Math.max(...refused) : null;
    figures.set(name, all.length > 0 ? { value: median(all), unit } : refusedAt !== null ? { refused: refusedAt, unit } : failures[0] ?? { failed: "no sample taken", unit });
    const cpus = cpu.flat();
    if (all.length > 0 && cpus.length > 0) figures.set(cpuRow(name), { cpu: medianTimed(cpus.map((one) => ({ ms: 0, cpu: one }))).cpu, unit: "cpu" });
    else if (all.length === 0 && refusedAt !== null) figures.set(cpuRow(name), { refused: refusedAt, unit: "cpu" });
    if (name === BILLS_FIGURE && shop.bills.made > 0) {
      const calls = callsPer(shop.bills.requests, shop.bills.made);
      figures.set("  of it the stub's answers per bill", { value: calls.totalMs, unit: "ms" });
      figures.set("  API calls per bill", { value: Number(calls.count.toFixed(1)), unit: "" });
    }
  }
  return figures;
}

/** Each sampled figure of `shop` with its samples round by round, and the stub's calls behind the bills and each page. */
function tellSamples(shop, figures) {
  console.log(`\nSize ${shop.size}: the per-bill and per-page figures, each the median of its samples (round by round)`);
  for (const [name, { unit, rounds, refused, failures }] of shop.samples) {
    const byRound = Array.from({ length: ROUNDS }, (_, round) => (rounds[round] ?? []).map((value) => Math.round(value)).join(", ") || "-").join(" | ");
    const cpu = figures.get(cpuRow(name))?.cpu;
    const notes = [failures.length > 0 ? `${failures.length} failed` : "", refused.length > 0 ? `${refused.length} refused above load ${LOAD_LIMIT}` : ""].filter(Boolean).join("; ");
    console.log(`  ${name}: ${show(figures.get(name))}${cpu ? `, CPU s program | web process ${cpuText(cpu)}` : ""}  (${byRound} ${unit}${notes ? `; ${notes}` : ""})`);
    if (name === BILLS_FIGURE && shop.bills.made > 0) console.log(callsPer(shop.bills.requests, shop.bills.made).lines.join("\n"));
    const page = PAGES.find((candidate) => pageFigure(candidate) === name);
    const calls = page && shop.pageCalls.get(page[0]);
    if (calls?.changes > 0) console.log(callsPer(calls.requests, calls.changes, "change").lines.join("\n"));
  }
}

/** Each size's figures in the table's order: the first sign-in and the stores, the rounds' figures, then memory, restart and offline. */
function resultsOf(shops, rounds) {
  return new Map(
    shops.map((shop, index) => [
      shop.size,
      new Map([
        ...shop.signIn,
        ...shop.dayOne,
        ...rounds[index],
        ...shop.later,
        ...shop.memory,
        ["pages that said \"Something went wrong\"", { value: shop.failedPages, unit: "" }],
      ]),
    ]),
  );
}

// ---------------------------------------------------------------------------

/** A figure's number for a ratio: its value, or a CPU row's program CPU. */
const numberOf = (entry) => (entry?.unit === "cpu" ? entry.cpu?.all : entry?.value);

function ratio(first, last) {
  const from = numberOf(first);
  if (!first || !last || first.refused !== undefined || typeof from !== "number" || from <= 0) return "-";
  if (last.refused !== undefined) return "-";
  if (last.over !== undefined) return `> ${(last.over * (last.unit === "ms" ? 1000 : 1) / from).toFixed(1)}x`;
  const to = numberOf(last);
  if (typeof to !== "number") return "-";
  return `${(to / from).toFixed(2)}x`;
}

/** The results as JSON (each size's figures by name), for the limited run to print beside its own. */
function resultsJson(results) {
  return Object.fromEntries([...results].map(([size, figures]) => [size, Object.fromEntries(figures)]));
}

/** The unlimited run's figures, written by it before the limited run starts; null when there are none. */
function unlimitedResults() {
  if (!LIMITED || UNLIMITED_RESULTS === "" || !existsSync(UNLIMITED_RESULTS)) return null;
  try {
    return JSON.parse(readFileSync(UNLIMITED_RESULTS, "utf8"));
  } catch {
    return null;
  }
}

async function main() {
  if (schedulerMissing) throw new Error(schedulerMissing);
  const printer = listener({ timed: true });
  const cups = await startCupsd();
  cups.addRawQueue("Counter", await printer.start());
  cups.setDefault("Counter");
  const context = { cups, printer, serving: null, program: null };
  const stubs = [];
  const shops = [];
  const rounds = [];
  const endAll = async () => {
    await context.serving?.relay.close();
    for (const stub of stubs) stub.kill();
    cups.stop();
    printer.server.close();
    for (const shop of shops) removeScratch(shop.home);
  };
  // Stopped (Ctrl+C, a signal): what was gathered is printed, and everything started is ended.
  let stopping = false;
  const stop = async (signal) => {
    if (stopping) return;
    stopping = true;
    console.log(`\nStopped by ${signal}: the figures so far`);
    printTable(resultsOf(shops, shops.map((shop, index) => rounds[index] ?? roundFigures(shop))), unlimitedResults());
    await bounded("the program's end", 10000, () => context.program?.shell.close() ?? Promise.resolve()).catch(() => undefined);
    await endAll();
    process.exit(130);
  };
  process.once("SIGINT", () => void stop("SIGINT"));
  process.once("SIGTERM", () => void stop("SIGTERM"));
  try {
    // Each size's first sign-in and what is measured once per size, one size after the other.
    for (const size of SIZES) {
      const stub = await startStub();
      stubs.push(stub);
      const shop = await seedShop(size, stub);
      shops.push(shop);
      await firstSignIn(context, shop);
      if (everything) await memoryOverBills(context, shop);
      if (withDayOne) await dayOne(context, shop);
    }
    // Then the per-bill and per-page samples, round by round over the sizes.
    for (let round = 0; round < ROUNDS; round += 1) {
      for (const shop of roundOrder(shops, round)) await measureRound(context, shop, round);
    }
    for (const shop of shops) {
      rounds.push(roundFigures(shop));
      tellSamples(shop, rounds.at(-1));
    }
  } finally {
    if (!stopping) await endAll();
  }
  const results = resultsOf(shops, rounds);
  printTable(results, unlimitedResults());
  if (!LIMITED && UNLIMITED_RESULTS !== "") writeFileSync(UNLIMITED_RESULTS, JSON.stringify(resultsJson(results)));
}

/**
 * The figures side by side with the ratio of the last size to the first,
 * each timed figure's CPU row under it; limited, each size's figure also
 * beside the unlimited run's, with the ratio of this run's to that.
 */
function printTable(results, unlimited = null) {
  const all = [...new Set([...results.values()].flatMap((figures) => [...figures.keys()]))];
  const names = all.filter((name) => !name.endsWith(CPU_ROW)).flatMap((name) => (all.includes(cpuRow(name)) ? [name, cpuRow(name)] : [name]));
  const sizes = [...results.keys()];
  const first = sizes[0];
  const last = sizes.at(-1);
  const label = (name) => (name.endsWith(CPU_ROW) ? "  CPU s: the program | its web process" : name);
  const beside = unlimited ? sizes.filter((size) => unlimited[size]) : [];
  console.log(`\nThe shop at size, side by side (${sizes.join(", ")}); ratio ${last}/${first}${beside.length > 0 ? `; beside each, unlimited and this run / unlimited` : ""}`);
  console.log(`  ("refused N": taken while the 1-minute load was N, above ${LOAD_LIMIT}; the machine has ${CORES} cores)`);
  const besideHead = beside.map((size) => `${`${size} unlim.`.padStart(14)}${"/unlim.".padStart(9)}`).join("");
  console.log(`${"figure".padEnd(62)}${sizes.map((size) => size.padStart(14)).join("")}${"ratio".padStart(10)}${besideHead}`);
  for (const name of names) {
    const row = sizes.map((size) => show(results.get(size).get(name)).slice(0, 13).padStart(14)).join("");
    const cells = beside.map((size) => {
      const theirs = unlimited[size][name];
      return `${show(theirs).slice(0, 13).padStart(14)}${ratio(theirs, results.get(size).get(name)).padStart(9)}`;
    });
    console.log(`${label(name).padEnd(62)}${row}${(sizes.length > 1 ? ratio(results.get(first).get(name), results.get(last).get(name)) : "").padStart(10)}${cells.join("")}`);
  }
}

main().then(
  () => process.exit(0),
  (error) => {
    console.error(error);
    process.exit(1);
  },
);
