// scripts/run.sh as a user runs it: the stub and the program come up
// together, and stopping the script with a signal ends both.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

import { ensureStubBuilt } from "../../stub-server/scripts/build-if-stale.mjs";
import { SERVER_ORIGIN } from "./stub-process.mjs";
import { isRunning, removeScratch, runningProcesses } from "./webdriver.mjs";

const repo = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..");
// The program is <build>/src/lib/vantrel.
const buildDir = resolve(dirname(process.env.VANTREL_BINARY), "..", "..");

/** The running processes whose parent is `pid`, with their command names. */
const childrenOf = (pid) => runningProcesses().filter((p) => p.ppid === pid);

async function until(what, check, timeoutMs) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    assert.ok(Date.now() < end, `timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

test("stopping scripts/run.sh with a signal ends the stub and the program", async () => {
  ensureStubBuilt();
  const scratch = mkdtempSync(join(tmpdir(), "vantrel-run-"));
  const script = spawn("bash", [join(repo, "scripts/run.sh"), "--no-build"], {
    env: {
      ...process.env,
      VANTREL_BUILD_DIR: buildDir,
      XDG_DATA_HOME: join(scratch, "data"),
      XDG_CACHE_HOME: join(scratch, "cache"),
      XDG_STATE_HOME: join(scratch, "state"),
      XDG_CONFIG_HOME: join(scratch, "config"),
      NO_AT_BRIDGE: "1",
    },
    stdio: ["ignore", "inherit", "inherit"],
  });
  const exited = new Promise((done) => script.on("exit", (code, signal) => done({ code, signal })));
  try {
    const [stub, program] = await until(
      "the stub and the program to start",
      async () => {
        const started = childrenOf(script.pid);
        const stub = started.find((p) => p.name === "node");
        const program = started.find((p) => p.name === "vantrel");
        if (!stub || !program) return null;
        const answers = await fetch(`${SERVER_ORIGIN}/`).then(
          () => true,
          () => false,
        );
        // The program is up once WebKit's page process runs for its window.
        return answers && childrenOf(program.pid).length > 0 ? [stub, program] : null;
      },
      30000,
    );
    const helpers = childrenOf(program.pid);

    script.kill("SIGTERM");
    assert.deepEqual(await exited, { code: 143, signal: null });
    await until("the stub, the program and its helpers to end", () => ![stub, program, ...helpers].some((p) => isRunning(p.pid)), 10000);
  } finally {
    // A failed step leaves the script running: its own trap ends the stub and
    // the program (a SIGKILL to the script alone would leave both running, and
    // the test would hang until its time-out instead of failing at the step).
    if (script.exitCode === null && script.signalCode === null) {
      script.kill("SIGTERM");
      await Promise.race([exited, new Promise((r) => setTimeout(r, 10000))]);
    }
    script.kill("SIGKILL");
    removeScratch(scratch);
  }
});
