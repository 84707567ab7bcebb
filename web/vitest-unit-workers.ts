// How the unit tests' workers run their files, shared by the suite's config and
// by the check that files cannot see what other files left behind.
import { availableParallelism } from "node:os";
import { fileURLToPath } from "node:url";

export const unitWorkerSettings = {
  // Gives back each file's stubbed environment and clears its pending timers
  // when it ends: the files of one worker share its process.
  setupFiles: [fileURLToPath(new URL("./tests/support/file-isolation.ts", import.meta.url))],
  // Never a single worker, whatever the cores: with one, vitest hands all the
  // VM-context files to one context, and they would share their globals, fake
  // clocks and page storage. Otherwise vitest's own default.
  maxWorkers: Math.max(2, availableParallelism() - 1),
};
