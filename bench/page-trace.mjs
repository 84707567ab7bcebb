// Where a page change's wall time goes in the real program (the scale
// benchmark's SCALE_TRACE=1): the change made as ShellSession.navigate makes
// it, noting when the page in front ran the move (a page still busy with its
// own work holds the move until its thread is free), then the new document's
// own steps read back from the page (its response, the page's marks of its
// start work, its calls to the server and their times, the size of the
// window's session and local storage), and what the program's processes did
// meanwhile: CPU by kind, the network process's file I/O (IndexedDB's
// SQLite), whether the device store's database files were open before and
// after, the size of its write-ahead log, and, per 50 ms of the change, each
// thread's time on a CPU and waiting for one (from /proc's schedstat).
//
// Prints; decides nothing. The figure it answers is the same wall time the
// benchmark's plain page change measures.
import { execFileSync } from "node:child_process";
import { readFileSync, readdirSync, readlinkSync } from "node:fs";
import { join } from "node:path";

// ShellSession.navigate's move, answering the wall-clock time the page in
// front ran it and that page's calls to the server of its last 2 s (ms
// before the move that each started and ended; still open: no end yet).
const NAVIGATE_NOTING_WHEN = `window.__leavingForNavigation = true;
  const at = Date.now();
  const now = performance.now();
  const recent = performance.getEntriesByType("resource")
    .filter((entry) => entry.name.startsWith("http") && (entry.responseEnd === 0 || entry.responseEnd > now - 2000))
    .map((entry) => new URL(entry.name).pathname.replace(/^\\/api(\\/v1)?/, "") + " -" + Math.round(now - entry.startTime) + (entry.responseEnd > 0 ? "..-" + Math.round(now - entry.responseEnd) : "..open"));
  window.__VANTREL__.core.invoke("navigate_bundled_path", { path: args[0] }).catch(() => undefined);
  return { at, recent: recent.join(", ") };`;

// The new document's steps, relative to its start (performance.timeOrigin).
const PAGE_TIMING = `
  const nav = performance.getEntriesByType("navigation")[0];
  const at = (value) => Math.round(value);
  const marks = performance.getEntriesByType("mark").filter((mark) => mark.name.startsWith("page:")).map((mark) => mark.name.slice(5) + " " + at(mark.startTime));
  const calls = performance.getEntriesByType("resource").filter((entry) => entry.name.startsWith("http"))
    .map((entry) => new URL(entry.name).pathname.replace(/^\\/api(\\/v1)?/, "") + " " + at(entry.startTime) + "-" + at(entry.responseEnd));
  const stored = (storage) => {
    const sizes = [];
    for (let index = 0; index < storage.length; index += 1) {
      const key = storage.key(index);
      sizes.push([key, (storage.getItem(key) ?? "").length]);
    }
    const total = sizes.reduce((sum, [, size]) => sum + size, 0);
    const largest = sizes.sort((a, b) => b[1] - a[1]).slice(0, 3).map(([key, size]) => key + " " + Math.round(size / 1024) + " KB");
    return Math.round(total / 1024) + " KB (" + largest.join(", ") + ")";
  };
  return {
    origin: performance.timeOrigin,
    nav: nav ? "response " + at(nav.responseEnd) + ", interactive " + at(nav.domInteractive) + ", loaded " + at(nav.domContentLoadedEventEnd) : "-",
    storage: "session " + stored(sessionStorage) + "; local " + stored(localStorage),
    marks: marks.join(", "),
    calls: calls.join(", "),
  };`;

function processName(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/stat`, "utf8");
    return { name: text.slice(text.indexOf("(") + 1, text.lastIndexOf(")")), fields: text.slice(text.lastIndexOf(")") + 2).split(" ") };
  } catch {
    return null;
  }
}

/** Per kind of process: CPU ticks and, for the network process, its file I/O and the device store's open database files. */
function processCounters(shell) {
  const counters = { own: 0, web: 0, net: 0, io: {}, dbFiles: 0 };
  for (const pid of shell.programProcesses()) {
    const process = processName(pid);
    if (!process) continue;
    const ticks = Number(process.fields[11]) + Number(process.fields[12]);
    if (process.name.startsWith("WebKitWebProces")) counters.web += ticks;
    else if (process.name.startsWith("WebKitNetwork")) {
      counters.net += ticks;
      try {
        for (const line of readFileSync(`/proc/${pid}/io`, "utf8").trim().split("\n")) {
          const [key, value] = line.split(": ");
          counters.io[key] = Number(value);
        }
        for (const fd of readdirSync(`/proc/${pid}/fd`)) {
          try {
            if (/IndexedDB.*\.sqlite3/.test(readlinkSync(`/proc/${pid}/fd/${fd}`))) counters.dbFiles += 1;
          } catch {
            // The file closed meanwhile.
          }
        }
      } catch {
        // The process ended meanwhile.
      }
    } else if (!process.name.startsWith("WebKit")) counters.own += ticks;
  }
  return counters;
}

/** The sizes of the profile's SQLite write-ahead logs. */
function walSizes(home) {
  try {
    const found = execFileSync("find", [join(home, "data"), "-name", "*.sqlite3-wal", "-printf", "%s\\n"], { stdio: ["ignore", "pipe", "ignore"] });
    const sizes = found.toString().trim().split("\n").filter(Boolean);
    return sizes.map((size) => `${Math.round(Number(size) / 1024)} KB`).join("+") || "none";
  } catch {
    return "?";
  }
}

/** Each thread of the program's processes: its label and its time on a CPU and waiting for one (ns). */
function threadTimes(shell) {
  const threads = new Map();
  for (const pid of shell.programProcesses()) {
    const process = processName(pid);
    if (!process) continue;
    let tids = [];
    try {
      tids = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const tid of tids) {
      try {
        const [run, wait] = readFileSync(`/proc/${pid}/task/${tid}/schedstat`, "utf8").split(" ").map(Number);
        const thread = readFileSync(`/proc/${pid}/task/${tid}/comm`, "utf8").trim();
        threads.set(`${pid}/${tid}`, { label: `${process.name.slice(0, 15)}:${thread}`, run, wait });
      } catch {
        // The thread ended meanwhile.
      }
    }
  }
  return threads;
}

/** Samples the threads every 10 ms until stopped; then, per 50 ms, the threads that ran (ms on a CPU / ms waiting for one). */
function threadTimeline(shell) {
  const started = Date.now();
  let last = threadTimes(shell);
  const slots = [];
  const timer = setInterval(() => {
    const now = threadTimes(shell);
    const slot = (slots[Math.floor((Date.now() - started) / 50)] ??= new Map());
    for (const [key, thread] of now) {
      const before = last.get(key) ?? { run: 0, wait: 0 };
      const entry = slot.get(thread.label) ?? { run: 0, wait: 0 };
      entry.run += (thread.run - before.run) / 1e6;
      entry.wait += (thread.wait - before.wait) / 1e6;
      slot.set(thread.label, entry);
    }
    last = now;
  }, 10);
  return () => {
    clearInterval(timer);
    const lines = [];
    slots.forEach((slot, index) => {
      const busy = [...slot].filter(([, entry]) => entry.run + entry.wait >= 3).sort((a, b) => b[1].run + b[1].wait - (a[1].run + a[1].wait));
      if (busy.length > 0) lines.push(`${index * 50}: ${busy.map(([label, entry]) => `${label} ${Math.round(entry.run)}/${Math.round(entry.wait)}`).join(", ")}`);
    });
    return lines.join("\n        ");
  };
}

/**
 * Changes `shell`'s page to `path` as ShellSession.navigate does and waits
 * with `whenContent(started)` (the wall-clock time the content showed);
 * prints where the time went under `label` and answers the change's time.
 */
export async function tracePageChange(shell, home, label, path, whenContent) {
  const before = processCounters(shell);
  const walBefore = walSizes(home);
  const timeline = threadTimeline(shell);
  const started = Date.now();
  const moved = await shell.run(NAVIGATE_NOTING_WHEN, path);
  const movedAt = moved.at;
  await shell.waitFor("return window.__leavingForNavigation !== true;", 30000);
  const ms = (await whenContent(started)) - started;
  const threads = timeline();
  const after = processCounters(shell);
  const page = await shell.run(PAGE_TIMING).catch((error) => ({ origin: NaN, nav: String(error) }));
  const kb = (key) => Math.round(((after.io[key] ?? 0) - (before.io[key] ?? 0)) / 1024);
  const calls = (key) => (after.io[key] ?? 0) - (before.io[key] ?? 0);
  console.log(
    [
      `    trace ${label}: ${Math.round(ms)} ms; the page in front moved +${movedAt - started}, document started +${Math.round(page.origin - started)}, content at ${Math.round(started + ms - page.origin)}; ${page.nav}`,
      `      the page in front's calls of its last 2 s (ms before the move): ${moved.recent}`,
      `      storage: ${page.storage}`,
      `      marks: ${page.marks}`,
      `      calls: ${page.calls}`,
      `      cpu ms: net ${(after.net - before.net) * 10}, own ${(after.own - before.own) * 10}, web ${(after.web - before.web) * 10}` +
        `; net io: read ${kb("rchar")} KB in ${calls("syscr")} calls (disk ${kb("read_bytes")} KB), wrote ${kb("wchar")} KB in ${calls("syscw")} calls (disk ${kb("write_bytes")} KB)` +
        `; store files open ${before.dbFiles} -> ${after.dbFiles}; wal ${walBefore} -> ${walSizes(home)}`,
      `      threads by 50 ms (ms on a CPU / waiting for one):\n        ${threads}`,
    ].join("\n"),
  );
  return ms;
}
