// window_storage_bench: the whole road of a shop snapshot, from a page of the
// real program (driven through WebKitWebDriver, under Xvfb) over the IPC
// channel to the disk and back, at 1, 12 and 50 MB. For each size it prints
// the save and load times, the UI process's peak memory during each, how long
// a short command (`local_data_dir`) waits for its answer when sent right
// behind the save's message (it cannot overtake that message on the way to
// the shell) and when sent while the save runs, and the ratio to `dd bs=1M conv=fsync` of the same bytes measured
// in the same run. Prints figures only.
//
//   xvfb-run -a node bench/window_storage_bench.mjs PROGRAM [SIZES_MB...]
//
// With VANTREL_BENCH_PERF_DIR set, the first save and load of the largest
// size are recorded with `perf record -g` of the UI process into that folder
// (save-<MB>.data, load-<MB>.data), for `perf report`.
import { execFileSync, spawn } from "node:child_process";
import { existsSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { ShellSession } from "../tests/e2e/webdriver.mjs";

const binary = process.argv[2] ?? process.env.VANTREL_BINARY;
if (!binary) {
  console.error("usage: window_storage_bench.mjs PROGRAM [SIZES_MB...]");
  process.exit(2);
}
if (!existsSync(binary)) {
  console.error(`no program at ${binary}`);
  process.exit(2);
}
const sizes = process.argv.length > 3 ? process.argv.slice(3).map(Number) : [1, 12, 50];
const RUNS = 3;

// The same bytes in the page and here: a small xorshift stream.
const GENERATOR = `function snapshotBytes(size) {
  const bytes = new Uint8Array(size);
  let x = 0x9e3779b9 ^ size;
  for (let i = 0; i < size; i += 4) {
    x ^= x << 13; x >>>= 0; x ^= x >>> 17; x ^= x << 5; x >>>= 0;
    bytes[i] = x & 255; bytes[i + 1] = (x >>> 8) & 255; bytes[i + 2] = (x >>> 16) & 255; bytes[i + 3] = x >>> 24;
  }
  return bytes;
}`;
const snapshotBytes = new Function(`${GENERATOR}; return snapshotBytes;`)();

function uiProcess(driverPid) {
  // The program is the driver's child; WebKit's helpers are the program's.
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (ppid === driverPid) return Number(entry);
    } catch {
      /* gone */
    }
  }
  throw new Error("the program's process was not found");
}

function resetPeak(pid) {
  writeFileSync(`/proc/${pid}/clear_refs`, "5");
}
function peakMiB(pid) {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  return Number(/VmHWM:\s+(\d+) kB/.exec(status)[1]) / 1024;
}

function ddSeconds(file, out) {
  const start = process.hrtime.bigint();
  execFileSync("dd", [`if=${file}`, `of=${out}`, "bs=1M", "conv=fsync"], { stdio: "ignore" });
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  rmSync(out, { force: true });
  return seconds;
}

const perfDir = process.env.VANTREL_BENCH_PERF_DIR;

// Runs `work` while perf records the process `pid` into `file`.
async function profiled(pid, file, work) {
  if (!file) return work();
  // VANTREL_BENCH_PERF_CALLGRAPH=dwarf gives call chains through code built
  // without frame pointers.
  const callGraph = process.env.VANTREL_BENCH_PERF_CALLGRAPH ?? "fp";
  const perf = spawn("perf", ["record", "-q", `--call-graph=${callGraph}`, "-p", String(pid), "-o", file], {
    stdio: "ignore",
  });
  await new Promise((r) => setTimeout(r, 500));
  try {
    return await work();
  } finally {
    const exited = new Promise((r) => perf.once("exit", r));
    perf.kill("SIGINT");
    await exited;
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const fmt = (n, digits = 3) => n.toFixed(digits);

const shell = await ShellSession.start({ binary });
try {
  const pid = uiProcess(shell.driver.pid);
  await shell.run(`window.__bench = {}; ${GENERATOR}; window.__bench.snapshotBytes = snapshotBytes;`);
  console.log(`program: ${binary}`);
  console.log(
    "size_MB  save_s  load_s  dd_s    save/dd  load/dd  peak_save_MiB  peak_load_MiB  short_first_ms short_during_ms",
  );
  for (const mb of sizes) {
    const size = mb * 1024 * 1024;
    const file = join(shell.scratch, `bench-${mb}.bin`);
    writeFileSync(file, snapshotBytes(size));
    // The Base64 text is made in the page, outside the timed calls.
    await shell.run(
      `const bytes = window.__bench.snapshotBytes(args[0]);
       let text = "";
       for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
       window.__bench.data = btoa(text);
       return window.__bench.data.length;`,
      size,
    );
    const saves = [];
    const loads = [];
    const firstShorts = [];
    const duringShorts = [];
    const floors = [];
    let peakSave = 0;
    let peakLoad = 0;
    for (let run = 0; run < RUNS; run++) {
      const record = perfDir && run === 0 && mb === Math.max(...sizes);
      floors.push(ddSeconds(file, join(shell.scratch, "dd.out")));
      resetPeak(pid);
      const save = await profiled(pid, record && join(perfDir, `save-${mb}.data`), () => shell.run(
        `const invoke = window.__VANTREL__.core.invoke;
         const t0 = performance.now();
         let saved = false;
         const saving = invoke("save_shop_db", { orgId: "bench", dataBase64: window.__bench.data })
           .then(() => { saved = true; return performance.now() - t0; });
         // One short command right behind the save's message, then one every
         // 20 ms while the save runs.
         const shortMs = [];
         do {
           const t1 = performance.now();
           await invoke("local_data_dir", {});
           shortMs.push(performance.now() - t1);
           await new Promise((r) => setTimeout(r, 20));
         } while (!saved);
         return { saveMs: await saving, shortMs };`,
      ));
      peakSave = Math.max(peakSave, peakMiB(pid));
      resetPeak(pid);
      const load = await profiled(pid, record && join(perfDir, `load-${mb}.data`), () => shell.run(
        `const t0 = performance.now();
         const text = await window.__VANTREL__.core.invoke("load_shop_db", { orgId: "bench" });
         const ms = performance.now() - t0;
         return { ms, same: text === window.__bench.data };`,
      ));
      peakLoad = Math.max(peakLoad, peakMiB(pid));
      if (!load.same) throw new Error("the loaded snapshot differs from the saved one");
      saves.push(save.saveMs / 1000);
      firstShorts.push(save.shortMs[0]);
      if (save.shortMs.length > 1) duringShorts.push(...save.shortMs.slice(1));
      loads.push(load.ms / 1000);
    }
    rmSync(file, { force: true });
    await shell.run("window.__bench.data = null; return true;");
    const floor = median(floors);
    console.log(
      [
        String(mb).padEnd(7),
        fmt(median(saves)).padEnd(7),
        fmt(median(loads)).padEnd(7),
        fmt(floor).padEnd(7),
        `${fmt(median(saves) / floor, 1)}x`.padEnd(8),
        `${fmt(median(loads) / floor, 1)}x`.padEnd(8),
        fmt(peakSave, 0).padEnd(14),
        fmt(peakLoad, 0).padEnd(14),
        fmt(median(firstShorts), 1).padEnd(13),
        duringShorts.length ? `${fmt(median(duringShorts), 1)} (max ${fmt(Math.max(...duringShorts), 1)})` : "-",
      ].join(" "),
    );
  }
} finally {
  await shell.close();
}
