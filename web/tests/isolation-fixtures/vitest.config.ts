// The unit tests' worker settings on files made to leak into one another; run
// by tests/unit-file-isolation.test.ts, never by the suite itself.
import { defineConfig } from "vitest/config";

import { unitWorkerSettings } from "../../vitest-unit-workers";

export default defineConfig({
  // Apart from the suite's own cache, which the suite writes while this runs.
  cacheDir: "node_modules/.vite-isolation-check",
  test: {
    include: ["tests/isolation-fixtures/*.check.ts"],
    environment: "node",
    pool: "vmThreads",
    ...unitWorkerSettings,
  },
});
