// A keyboard-wedge scanner at the counter of the real program: a 13-digit
// code sent as keys and Enter the way a wedge scanner types them (each key
// pressed and released, 1 ms apart, through WebDriver's key actions rather
// than a typed string's), into the scan field with the cursor in it and with
// nothing focused, in turns so that a slow moment of a shared machine falls
// on both alike. Per scan: the first key to the line on screen, the Enter to
// the line, the keys' spread as the page got them, and the web process's CPU
// seconds (from the first key until a moment after the line). Then scans at
// a steady pace (one a second, one every 2 s) into the focused field with the
// web process held to a share of one core (a cgroup CPU quota of its own,
// 40 % unless told): each line's time from its scan's first key, to show
// whether the lines keep up or fall behind.
//
// A figure is printed only when the machine's load stayed at most its core
// count while it was taken; otherwise the run says so instead. Passes or
// fails on nothing.
//
// Run with bench/scan-wedge.sh. The stub runs on a port of its own, seeded at
// the size asked for, and a relay at the origin the program's export was
// built for (VANTREL_SERVER_ORIGIN, default http://127.0.0.1:8787) passes to it.
//   VANTREL_BINARY   the program (default: build/src/lib/vantrel)
//   SCAN_SIZE        the seeded shop (S, M or L; default S)
//   SCAN_COUNT       scans of each kind, focused and unfocused (default 15)
//   SCAN_PACED       scans at each steady pace (default 16)
//   SCAN_PACES_MS    the paces, comma-separated ms (default 1000,2000)
//   SCAN_WEB_QUOTA   the web process's quota in percent of one core (default 40; 0: no paced runs)
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmdirSync, writeFileSync } from "node:fs";
import { cpus, loadavg, tmpdir } from "node:os";
import { join } from "node:path";

import { counterShop } from "../tests/e2e/bill-page-shell.mjs";
import { COUNT_LOCAL_ROWS } from "../tests/e2e/local-store.mjs";
import { relay } from "../tests/e2e/relay.mjs";
import { OWNER } from "../tests/e2e/stub-process.mjs";
import { ShellSession, removeScratch, runningProcesses } from "../tests/e2e/webdriver.mjs";
import { startStub, surface } from "./bench-stub.mjs";
import { quotaMechanism, setQuota } from "./cpu-limit.mjs";
import { webProcessCpuSeconds } from "./web-process-cpu.mjs";
import { SCANNER_GAP_MS, scannerActions } from "./wedge-scan.mjs";

const BINARY = process.env.VANTREL_BINARY;
const SIZE = process.env.SCAN_SIZE ?? "S";
const SCANS = Math.max(1, Number(process.env.SCAN_COUNT ?? 15));
const PACED = Math.max(1, Number(process.env.SCAN_PACED ?? 16));
const PACES_MS = (process.env.SCAN_PACES_MS ?? "1000,2000").split(",").map(Number).filter((ms) => ms > 0);
const WEB_QUOTA = Number(process.env.SCAN_WEB_QUOTA ?? 40);
const ORG_ID = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";
const CORES = cpus().length;
const EDITOR = "shop/b/_/invoices/new/index.html?mode=counter";
const SCAN_FIELD = 'input[aria-label="Scan barcode"]';
// The wedge's key gap, and the quiet moment before each scan and after its line (counted in its CPU).
const QUIET_MS = 400;
const LINE_LIMIT_MS = 60000;
const PACED_GOAL_MS = 300;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function median(values) {
  const sorted = values.filter(Number.isFinite).sort((a, b) => a - b);
  if (sorted.length === 0) return NaN;
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}
const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.max(0, Math.min(values.length - 1, Math.ceil((p / 100) * values.length) - 1))];

// In the page, once: the keys as the page got them (on the system clock), and
// the moment each unit added to the cart was on screen (the frame after the
// change drawn), in their order.
const PROBE = `
  const qty = () => [...document.querySelectorAll('[data-testid=cart-line-qty]')].reduce((sum, node) => sum + Number(node.textContent || 0), 0);
  if (!window.__scanProbe) {
    const probe = (window.__scanProbe = { keys: [], lines: [], qty: qty() });
    window.addEventListener("keydown", (event) => probe.keys.push({ key: event.key, at: Date.now() }), true);
    let queued = false;
    new MutationObserver(() => {
      if (queued) return;
      queued = true;
      requestAnimationFrame(() => {
        queued = false;
        // The task after the frame's callbacks runs once it is drawn.
        setTimeout(() => {
          const now = qty();
          for (let unit = probe.qty + 1; unit <= now; unit += 1) probe.lines.push(Date.now());
          probe.qty = Math.max(probe.qty, now);
        }, 0);
      });
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
  }
  window.__scanProbe.qty = qty();
  window.__scanProbe.keys.length = 0;
  return window.__scanProbe.lines.length;`;

// In the page: waits until args[0] lines have shown (or args[1] ms passed); answers the probe.
const WAIT_LINES = `
  const [count, limitMs] = args;
  const probe = window.__scanProbe;
  const end = Date.now() + limitMs;
  while (probe.lines.length < count && Date.now() < end) await new Promise((resolve) => setTimeout(resolve, 10));
  return { lines: probe.lines.slice(), keys: probe.keys.slice() };`;

function sendKeys(shell, body) {
  return shell.request("POST", `/session/${shell.id}/actions`, body, LINE_LIMIT_MS);
}

/** A scan's keys sent; a refusal of the driver (a starved page may time its actions out) is told, and the scan counts as one whose line never showed. */
async function sendScan(shell, code) {
  try {
    await sendKeys(shell, { actions: [{ type: "key", id: "wedge", actions: scannerActions(code) }] });
    return true;
  } catch (error) {
    console.log(`  (the keys of ${code} were not all sent: ${String(error?.message ?? error).slice(0, 160)})`);
    await shell.request("DELETE", `/session/${shell.id}/actions`).catch(() => undefined);
    return false;
  }
}

/** The load stayed within the cores from `before` to now; else why not, in words. */
function loadRefusal(before) {
  const worst = Math.max(before, loadavg()[0]);
  return worst > CORES ? `not taken as a figure: the machine's load (${worst.toFixed(1)}) was above its ${CORES} cores` : null;
}

/** The load from `before` to now, as a figure's note. */
const loadNote = (before) => `the machine's load ${before.toFixed(1)} to ${loadavg()[0].toFixed(1)} on ${CORES} cores`;

function limitGroup(mechanism, cgroup, percent, pids) {
  setQuota(mechanism, cgroup, Math.round((percent / 100) * 100000));
  for (const pid of pids) writeFileSync(join(cgroup, "cgroup.procs"), String(pid));
}

/** The web process held to `percent` of one core by a cgroup of its own; `release()` gives it back. */
function holdWebProcess(group, percent) {
  const mechanism = quotaMechanism();
  if (mechanism.error) throw new Error(`the web process cannot be held to a quota here: ${mechanism.error}`);
  const pids = runningProcesses().filter(({ name, pgrp }) => name.startsWith("WebKitWebProces") && pgrp === group).map(({ pid }) => pid);
  if (pids.length === 0) throw new Error("no web process to hold");
  const cgroup = join(mechanism.parent, `vantrel-scan-${process.pid}`);
  mkdirSync(cgroup);
  const release = () => {
    for (const pid of pids) {
      try {
        writeFileSync(join(mechanism.parent, "cgroup.procs"), String(pid));
      } catch {
        /* gone, or never moved */
      }
    }
    for (let attempt = 0; attempt < 50; attempt += 1) {
      try {
        rmdirSync(cgroup);
        return;
      } catch {
        execFileSync("sleep", ["0.1"]);
      }
    }
  };
  try {
    limitGroup(mechanism, cgroup, percent, pids);
  } catch (error) {
    release();
    throw error;
  }
  return { how: `${mechanism.kind} ${Math.round((percent / 100) * PERIOD_US)} us per ${PERIOD_US} us, web process ${pids.join(", ")}`, release };
}

/** Empties the bill (F4, the cursor out of the fields) and settles. */
async function clearBill(shell) {
  await shell.run("document.activeElement?.blur(); return true;");
  await sendKeys(shell, { actions: [{ type: "key", id: "clear", actions: [{ type: "keyDown", value: "\uE034" }, { type: "keyUp", value: "\uE034" }] }] });
  await shell.waitFor("return [...document.querySelectorAll('[data-testid=cart-line-qty]')].length === 0;", 10000).catch(() => undefined);
  await sleep(QUIET_MS);
}

/** One wedge scan of `code`, the field focused or not: its times and CPU. */
async function scanOnce(shell, group, code, focused) {
  await shell.run(focused ? `document.querySelector('${SCAN_FIELD}').focus(); return true;` : "document.activeElement?.blur(); return true;");
  await sleep(QUIET_MS);
  const shown = await shell.run(PROBE);
  const cpuBefore = webProcessCpuSeconds(group);
  const sentAt = Date.now();
  const sent = await sendScan(shell, code);
  const seen = await shell.run(WAIT_LINES, shown + 1, sent ? LINE_LIMIT_MS : QUIET_MS);
  const lineAt = seen.lines[shown];
  if (lineAt === undefined) {
    console.log(`  (the line of ${code} did not show within ${LINE_LIMIT_MS / 1000} s)`);
    return { firstKeyToLine: NaN, enterToLine: NaN, keysSpread: NaN, cpu: webProcessCpuSeconds(group) - cpuBefore };
  }
  const waitAfter = Math.max(0, lineAt + QUIET_MS - Date.now());
  await sleep(waitAfter);
  const cpu = webProcessCpuSeconds(group) - cpuBefore;
  const keys = seen.keys.filter((key) => key.key !== "Enter");
  const enter = seen.keys.find((key) => key.key === "Enter");
  return {
    firstKeyToLine: lineAt - sentAt,
    enterToLine: enter ? lineAt - enter.at : NaN,
    keysSpread: keys.length > 1 ? keys.at(-1).at - keys[0].at : 0,
    cpu,
  };
}

/**
 * Scans at a steady pace into the focused field; each line's time from when
 * its scan was due. WebDriver runs one action at a time, so a scan due while
 * the last one's keys are still going in waits for them, as a wedge's keys
 * wait behind a busy page: a page that falls behind shows it in these times.
 */
async function pacedScans(shell, codes, paceMs) {
  await shell.run(`document.querySelector('${SCAN_FIELD}').focus(); return true;`);
  await sleep(QUIET_MS);
  const shown = await shell.run(PROBE);
  const start = Date.now() + 200;
  const due = codes.map((_, index) => start + index * paceMs);
  for (let index = 0; index < codes.length; index += 1) {
    await sleep(Math.max(0, due[index] - Date.now()));
    await sendScan(shell, codes[index]);
  }
  const seen = await shell.run(WAIT_LINES, shown + codes.length, LINE_LIMIT_MS);
  return due.map((at, index) => (seen.lines[shown + index] === undefined ? NaN : seen.lines[shown + index] - at));
}

const ms = (value) => (Number.isFinite(value) ? `${Math.round(value)} ms` : "none");
const cpuText = (value) => `${value.toFixed(3)} CPU-s`;

function printKind(label, runs) {
  const pick = (name) => runs.map((run) => run[name]);
  console.log(`  ${label} (${runs.length} scans, medians): first key to line ${ms(median(pick("firstKeyToLine")))}, Enter to line ${ms(median(pick("enterToLine")))}, keys spread over ${ms(median(pick("keysSpread")))}, web process ${cpuText(median(pick("cpu")))} a scan`);
  console.log(`    first key to line: ${pick("firstKeyToLine").map(ms).join(", ")}`);
  console.log(`    web process CPU-s: ${pick("cpu").map((value) => value.toFixed(3)).join(", ")}`);
  const missing = runs.filter((run) => !Number.isFinite(run.firstKeyToLine)).length;
  if (missing > 0) console.log(`    ${missing} of the ${runs.length} lines did not show within ${LINE_LIMIT_MS / 1000} s`);
}

async function main() {
  if (!BINARY) throw new Error("VANTREL_BINARY must name the program");
  // The stub on a port of its own (with room for a year at L), reached through a relay at the program's origin.
  const stub = await startStub();
  const passing = relay(Number(new URL(stub.origin).port));
  await passing.open();
  const home = mkdtempSync(join(tmpdir(), "vantrel-scan-wedge-"));
  let shell = null;
  try {
    await surface(stub, "POST", "/reset");
    const seeded = await surface(stub, "POST", "/scale", { size: SIZE });
    await surface(stub, "POST", "/organization", counterShop());
    const items = seeded.sampleItems;
    let next = 0;
    const code = () => items[next++ % items.length].barcode;
    console.log(`Shop ${SIZE}: ${seeded.items} items, ${seeded.bills} bills; ${CORES} cores; program ${BINARY}`);

    shell = await ShellSession.start({ binary: BINARY, home, env: { VANTREL_HARDWARE_ACCELERATION: "never" } });
    const group = shell.driver.pid;
    // A line may take longer than WebDriver's usual 30 s for a page script to answer.
    await shell.request("POST", `/session/${shell.id}/timeouts`, { script: LINE_LIMIT_MS + 10000 });
    await shell.waitFor("return !!document.querySelector('input[name=email]');", 30000);
    await shell.type("input[name=email]", OWNER.email);
    await shell.type("input[name=password]", OWNER.password);
    await shell.click("button[type=submit]");
    await shell.waitForUrl((url) => url.startsWith("vantrel://app.localhost/") && !url.includes("/login/"), 60000);
    // The shop on the device first: the scans measure a counter, not one beside the first pull.
    const pulled = async (store, count) => (await shell.run(COUNT_LOCAL_ROWS, store, ORG_ID).catch(() => -1)) >= count;
    const end = Date.now() + 900000;
    while (!((await pulled("inventory", seeded.items)) && (await pulled("sales", seeded.bills)))) {
      if (Date.now() > end) throw new Error("the shop did not reach the device within 15 minutes");
      await sleep(2000);
    }
    await shell.navigate(EDITOR);
    await shell.waitFor(`return !!document.querySelector('${SCAN_FIELD}');`, 60000);
    await sleep(3000);
    // One scan of each kind first, untimed: the first scan's code paths warm up.
    await scanOnce(shell, group, code(), true);
    await scanOnce(shell, group, code(), false);
    await clearBill(shell);

    console.log(`\nWedge scans, ${SCANS} of each kind in turns (13-digit code + Enter, keys ${SCANNER_GAP_MS} ms apart):`);
    const loadBefore = loadavg()[0];
    const focused = [];
    const unfocused = [];
    for (let index = 0; index < SCANS; index += 1) {
      unfocused.push(await scanOnce(shell, group, code(), false));
      focused.push(await scanOnce(shell, group, code(), true));
    }
    const refused = loadRefusal(loadBefore);
    if (refused) console.log(`  ${refused}`);
    else {
      console.log(`  (${loadNote(loadBefore)})`);
      printKind("scan field focused", focused);
      printKind("nothing focused", unfocused);
      const ratio = (name) => median(focused.map((run) => run[name])) / median(unfocused.map((run) => run[name]));
      console.log(`  focused / unfocused: first key to line ${ratio("firstKeyToLine").toFixed(2)}x, web process CPU ${ratio("cpu").toFixed(2)}x (goal: at most 1.5x each)`);
    }

    if (WEB_QUOTA > 0) {
      for (const paceMs of PACES_MS) {
        await clearBill(shell);
        const held = holdWebProcess(group, WEB_QUOTA);
        let times;
        const pacedLoad = loadavg()[0];
        try {
          await sleep(1000);
          times = await pacedScans(shell, Array.from({ length: PACED }, code), paceMs);
        } finally {
          held.release();
        }
        console.log(`\nOne scan every ${paceMs / 1000} s into the focused field, the web process held to ${WEB_QUOTA} % of a core (${held.how}):`);
        const pacedRefusal = loadRefusal(pacedLoad);
        if (pacedRefusal) {
          console.log(`  ${pacedRefusal}`);
          continue;
        }
        console.log(`  (${loadNote(pacedLoad)})`);
        const shownTimes = times.filter(Number.isFinite);
        console.log(`  each line from its scan's first key: ${times.map(ms).join(", ")}`);
        const half = Math.floor(times.length / 2);
        const early = median(times.slice(0, half));
        const late = median(times.slice(half));
        console.log(`  median ${ms(median(shownTimes))}, p90 ${ms(percentile(shownTimes, 90))}, worst ${ms(Math.max(...shownTimes))}; first half ${ms(early)}, second half ${ms(late)} (${shownTimes.length < times.length || (late > early * 1.5 && late - early > 100) ? "falling behind" : "keeping up"}); lines within ${PACED_GOAL_MS} ms: ${shownTimes.filter((time) => time <= PACED_GOAL_MS).length} of ${times.length}`);
      }
    }
  } finally {
    await shell?.close();
    await passing.close();
    stub.kill();
    removeScratch(home);
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
