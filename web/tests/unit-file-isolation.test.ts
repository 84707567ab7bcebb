// The unit tests' workers run many files one after another. On two cores, as
// on eight, a file must not see the environment, globals or fake clock another
// file left, nor have another file's timers fire during its tests.
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { afterAll, describe, expect, it } from "vitest";

import type { IsolationEntry } from "./isolation-fixtures/leave-and-look";

const WEB = fileURLToPath(new URL("..", import.meta.url));
const logDir = mkdtempSync(join(tmpdir(), "unit-isolation-"));
afterAll(() => rmSync(logDir, { recursive: true, force: true }));

describe("unit-test files of one worker", () => {
  it("see nothing of the files before them, on two cores", () => {
    const log = join(logDir, "two-cores.log");
    const run = spawnSync(
      "taskset",
      ["-c", "0,1", process.execPath, "node_modules/vitest/vitest.mjs", "run", "--config", "tests/isolation-fixtures/vitest.config.ts"],
      { cwd: WEB, env: { ...process.env, ISOLATION_LOG: log, VITEST_MAX_WORKERS: "" }, encoding: "utf8", timeout: 60_000 },
    );
    expect(run.status, `${run.stdout}\n${run.stderr}`).toBe(0);
    const entries = readFileSync(log, "utf8")
      .trim()
      .split("\n")
      .map((line) => JSON.parse(line) as IsolationEntry);
    expect(entries.filter((entry) => entry.timerOf !== undefined)).toEqual([]);
    expect(entries.map((entry) => entry.file).sort()).toEqual(["file 1", "file 2", "file 3", "file 4", "file 5", "file 6"]);
    for (const entry of entries) expect(entry.seen, entry.file).toEqual({ env: null, global: null, fakeClock: false });
  });
});
