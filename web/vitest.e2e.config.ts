// Browser tests: Chromium (through playwright-core) against the web export,
// served with the API by the stub server that e2e/global-setup.ts starts.
process.env.TZ = "Asia/Kolkata";

import { availableParallelism } from "node:os";
import { fileURLToPath } from "node:url";

import { defineConfig } from "vitest/config";

// Files run side by side, one per worker, each worker with its own stub server
// and Chromium: three workers for every four cores this process may use
// (taskset narrows them), at least two, since a worker's page, browser and
// stub together keep more than one core busy and an overloaded machine turns
// a scanner's 5 ms keystrokes into time-outs; E2E_WORKERS sets the number.
function workerCount(): number {
  const text = process.env.E2E_WORKERS?.trim();
  if (text) {
    const count = Number(text);
    if (!Number.isInteger(count) || count < 1) throw new Error(`E2E_WORKERS must be a whole number above 0, not "${text}"`);
    return count;
  }
  return Math.max(2, Math.ceil((availableParallelism() * 3) / 4));
}

export default defineConfig({
  resolve: {
    alias: {
      "@": fileURLToPath(new URL(".", import.meta.url)),
    },
  },
  test: {
    environment: "node",
    include: ["e2e/**/*.e2e.ts"],
    globalSetup: ["e2e/global-setup.ts"],
    setupFiles: ["e2e/worker-stub.ts"],
    pool: "forks",
    // A worker imports Playwright, the bundler and the helpers once for all
    // its files, and its files share one Chromium (each file closes the
    // contexts it opened and resets its stub); importing them afresh for each
    // file cost about 200 s of worker time a run.
    isolate: false,
    maxWorkers: workerCount(),
    // A road of 25 s on a quiet machine may take twice that beside five other
    // files on a shared one; a real fault still fails at the step that waits.
    testTimeout: 120_000,
    // Closing a context or resetting the stub waits on the same loaded machine.
    hookTimeout: 120_000,
    env: { TZ: "Asia/Kolkata" },
  },
});
