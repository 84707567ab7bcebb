// What the profiling scripts (page-start-profile.mjs, save-print-profile.mjs)
// share: the export profiled and the origin it was built for, the stub server
// started on its port, the trace categories that give the renderer's samples
// and the page's marks, the samples of a trace cut to a stretch of time, and
// call frames named through the export's source maps (build it with
// VANTREL_WEB_SOURCE_MAPS=1).
import { spawn } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

import { SourceMapConsumer } from "source-map-js";

export const WEB_ROOT = fileURLToPath(new URL("..", import.meta.url));
export const REPO_ROOT = path.resolve(WEB_ROOT, "..");

/** The value after `--name` on the command line, else `fallback`. */
export function option(name, fallback) {
  const at = process.argv.indexOf(`--${name}`);
  return at < 0 ? fallback : process.argv[at + 1];
}

/**
 * The web export profiled (`--export DIR`, another build's export built the
 * same way; else this tree's), the origin it was built for, and the port the
 * stub server listens on (`--port`, else that origin's).
 */
export function profiledExport() {
  const dir = path.resolve(option("export", path.join(WEB_ROOT, "out")));
  const origin = readFileSync(path.join(dir, "server-origin.txt"), "utf8").trim();
  return { exportDir: dir, exportOrigin: origin, port: option("port", new URL(origin).port) };
}

export const OWNER = { email: "owner@testtraders.test", password: "stub-password-1" };
export const SHELL_USER_AGENT =
  "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36 WholesaleVantrelNative/Windows";

export const TRACE_CATEGORIES = [
  "devtools.timeline",
  "disabled-by-default-devtools.timeline",
  "v8.execute",
  "v8",
  "disabled-by-default-v8.cpu_profiler",
  "blink.user_timing",
  "loading",
  "toplevel",
];

/** The stub server (stub-server/dist) serving the export on `port`; resolves once it listens. */
export async function startStubServer({ repoRoot, port, exportDir }) {
  const stub = spawn(process.execPath, [path.join(repoRoot, "stub-server/dist/stub-server/src/main.js")], {
    env: { ...process.env, PORT: String(port), HOST: "127.0.0.1", STATIC_DIR: exportDir },
    stdio: ["ignore", "pipe", "inherit"],
  });
  await new Promise((resolve, reject) => {
    stub.on("exit", (code) => reject(new Error(`stub server exited with ${code} (is port ${port} free?)`)));
    createInterface({ input: stub.stdout }).on("line", (line) => {
      if (line.startsWith("Stub server listening")) resolve();
    });
  });
  return stub;
}

/**
 * A namer of call frames: "function" and "module" (and the source line) through
 * the export's source maps where a script has one, else the script's file name.
 */
export function sourceMapFrameNamer(exportDir) {
  const consumers = new Map();
  function consumerFor(url) {
    if (consumers.has(url)) return consumers.get(url);
    let consumer = null;
    try {
      if (!url.startsWith("http")) return null;
      const file = path.join(exportDir, new URL(url).pathname);
      // The map's name is in the script's last line, not the script's own name with ".map".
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
  /** A call frame as "function (source file)", through the export's source map where there is one. */
  return function frameName(callFrame) {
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
  };
}

/**
 * The renderers' CPU samples within [from, to] (trace microseconds): each
 * sample's stack (leaf first) and the time it stands for. `pid` keeps one
 * renderer's; `skipIdle` leaves out the samples of an idle thread.
 */
export function profileSamples(events, from, to, { pid = null, skipIdle = false } = {}) {
  const profiles = new Map();
  for (const e of events) {
    if (e.ph !== "P" || (pid !== null && e.pid !== pid)) continue;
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
      if (skipIdle && stack.length === 1 && stack[0].functionName === "(idle)") continue;
      result.push({ stack, us: next - t });
    }
  }
  return result;
}

export function addTo(map, key, us) {
  map.set(key, (map.get(key) ?? 0) + us);
}
