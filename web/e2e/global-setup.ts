// Before the browser tests: make sure the web export exists for the stub's
// origin, build the stub server, and start it serving the export beside the
// API. The export has the server origin compiled in, so the stub listens on
// the port the export was built for: E2E_PORT, default 8787 (the default of
// `npm run build`). An export built for another origin (its build records the
// origin in out/server-origin.txt), or E2E_REBUILD=1, is rebuilt first.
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

const DEFAULT_PORT = 8787;
const READY_LINE = "Stub server listening on ";
const START_TIMEOUT_MS = 20_000;

declare module "vitest" {
  export interface ProvidedContext {
    stubOrigin: string;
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

function startStub(port: number): Promise<ChildProcess> {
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
      if (output.includes(READY_LINE)) {
        clearTimeout(timer);
        resolve(child);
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
  run("npm", ["run", "build"], stubRoot);

  const child = await startStub(port);
  project.provide("stubOrigin", origin);
  return () => stop(child);
}
