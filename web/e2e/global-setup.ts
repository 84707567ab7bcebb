// Before the browser tests: make sure the web export exists for the stub's
// origin, build the stub server, and start one stub per test worker, each
// serving the export beside the API with state of its own. The export has the
// server origin compiled in: the first stub listens on the port the export was
// built for (E2E_PORT, default 8787, the default of `npm run build`), the
// others on free ports; each worker reaches its own stub at the compiled-in
// origin (see e2e/worker-stub.ts). An export built for
// another origin (its build records the origin in out/server-origin.txt), or
// E2E_REBUILD=1, is rebuilt first.
import { spawn, spawnSync, type ChildProcess } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import type { TestProject } from "vitest/node";

const webRoot = fileURLToPath(new URL("..", import.meta.url));
const repoRoot = path.resolve(webRoot, "..");
const stubRoot = path.join(repoRoot, "stub-server");
const exportDir = path.join(webRoot, "out");
const stubEntry = path.join(stubRoot, "dist", "stub-server", "src", "main.js");
const stubBuildScript = path.join(stubRoot, "scripts", "build-if-stale.mjs");

const DEFAULT_PORT = 8787;
const READY_LINE = "Stub server listening on ";
const START_TIMEOUT_MS = 20_000;

declare module "vitest" {
  export interface ProvidedContext {
    /** The origin pages and tests use: the export's; each worker reaches its own stub there (e2e/worker-stub.ts). */
    stubOrigin: string;
    /** Every worker's stub, by worker (VITEST_POOL_ID - 1). */
    stubOrigins: string[];
    /** The server origin compiled into the export. */
    exportOrigin: string;
  }
}

function run(command: string, args: string[], cwd: string, env: NodeJS.ProcessEnv = process.env): void {
  const result = spawnSync(command, args, { cwd, env, stdio: "inherit" });
  if (result.status !== 0) throw new Error(`${command} ${args.join(" ")} failed in ${cwd}`);
}

function e2ePort(): number {
  const text = process.env.E2E_PORT?.trim();
  if (!text) return DEFAULT_PORT;
  const port = Number(text);
  if (!Number.isInteger(port) || port < 1 || port > 65535) throw new Error(`E2E_PORT must be a port number, not "${text}"`);
  return port;
}

interface RunningStub {
  child: ChildProcess;
  origin: string;
}

function startStub(port: number): Promise<RunningStub> {
  const child = spawn(process.execPath, [stubEntry], {
    cwd: repoRoot,
    env: { ...process.env, PORT: String(port), HOST: "127.0.0.1", STATIC_DIR: exportDir },
    stdio: ["ignore", "pipe", "pipe"],
  });
  return new Promise((resolve, reject) => {
    let output = "";
    const timer = setTimeout(() => {
      child.kill("SIGTERM");
      reject(new Error(`the stub server did not start within ${START_TIMEOUT_MS} ms:\n${output}`));
    }, START_TIMEOUT_MS);
    const onData = (chunk: Buffer) => {
      output += chunk.toString();
      const ready = output.indexOf(READY_LINE);
      const lineEnd = ready < 0 ? -1 : output.indexOf("\n", ready);
      if (lineEnd >= 0) {
        clearTimeout(timer);
        resolve({ child, origin: output.slice(ready + READY_LINE.length, lineEnd).trim() });
      }
    };
    child.stdout?.on("data", onData);
    child.stderr?.on("data", onData);
    child.once("exit", (code) => {
      clearTimeout(timer);
      const hint = output.includes("EADDRINUSE") ? ` (port ${port} is taken: stop what listens there or set E2E_PORT)` : "";
      reject(new Error(`the stub server exited with ${code}${hint}:\n${output}`));
    });
  });
}

function stop(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    child.once("exit", () => resolve());
    child.kill("SIGTERM");
  });
}

/** The server origin the export was built to call (written by its build), or null. */
function exportOrigin(): string | null {
  try {
    return readFileSync(path.join(exportDir, "server-origin.txt"), "utf8").trim();
  } catch {
    return null;
  }
}

export default async function setup(project: TestProject): Promise<() => Promise<void>> {
  const port = e2ePort();
  const origin = `http://127.0.0.1:${port}`;

  const rebuild = process.env.E2E_REBUILD === "1" || !existsSync(path.join(exportDir, "index.html")) || exportOrigin() !== origin;
  if (rebuild) run("npm", ["run", "build"], webRoot, { ...process.env, NEXT_PUBLIC_SERVER_ORIGIN: origin });

  if (!existsSync(path.join(stubRoot, "node_modules"))) {
    throw new Error(`the stub server's packages are missing: run "npm ci" in ${stubRoot}`);
  }
  run(process.execPath, [stubBuildScript], repoRoot);

  const workers = Math.max(1, project.vitest.config.maxWorkers);
  const started = await Promise.allSettled([startStub(port), ...Array.from({ length: workers - 1 }, () => startStub(0))]);
  const stubs = started.flatMap((result) => (result.status === "fulfilled" ? [result.value] : []));
  const failed = started.find((result) => result.status === "rejected");
  if (failed) {
    await Promise.all(stubs.map((stub) => stop(stub.child)));
    throw failed.reason;
  }
  project.provide("stubOrigin", origin);
  project.provide("stubOrigins", stubs.map((stub) => stub.origin));
  project.provide("exportOrigin", origin);
  return async () => {
    await Promise.all(stubs.map((stub) => stop(stub.child)));
  };
}
