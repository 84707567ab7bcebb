// The stub server as the benchmarks start it: its own process on a free
// port (with room for a year's data), and its /__test surface.
import { spawn } from "node:child_process";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

import { ensureStubBuilt } from "../stub-server/scripts/build-if-stale.mjs";

const repo = join(dirname(fileURLToPath(import.meta.url)), "..");

export async function startStub() {
  ensureStubBuilt();
  const stub = spawn(process.execPath, ["--max-old-space-size=8192", join(repo, "stub-server/dist/stub-server/src/main.js")], {
    env: { ...process.env, PORT: "0", HOST: "127.0.0.1", STATIC_DIR: "" },
    stdio: ["ignore", "pipe", "inherit"],
  });
  await new Promise((resolve, reject) => {
    stub.on("exit", (code) => reject(new Error(`stub server exited with ${code}`)));
    createInterface({ input: stub.stdout }).on("line", (line) => {
      if (!line.startsWith("Stub server listening")) return;
      stub.origin = line.slice(line.lastIndexOf(" ") + 1);
      resolve();
    });
  });
  return stub;
}

export async function surface(stub, method, path, body) {
  const response = await fetch(`${stub.origin}/__test${path}`, {
    method,
    headers: body === undefined ? undefined : { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const envelope = await response.json();
  if (!response.ok) throw new Error(`${method} /__test${path}: ${JSON.stringify(envelope)}`);
  return envelope.data;
}
