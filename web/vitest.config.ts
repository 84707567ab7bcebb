// Dates are checked against the organisation's default zone, whatever the
// machine's zone; test workers inherit this from the process that loads the
// config.
process.env.TZ = "Asia/Kolkata";

import { fileURLToPath } from "node:url";

import { defineConfig } from "vitest/config";

import { directBarrelImports } from "./vitest-direct-imports";

export default defineConfig({
  plugins: [directBarrelImports()],
  resolve: {
    alias: {
      "@": fileURLToPath(new URL(".", import.meta.url)),
    },
  },
  test: {
    // A file that needs a DOM asks for it with `// @vitest-environment jsdom`.
    environment: "node",
    include: ["**/*.test.ts", "**/*.test.tsx"],
    exclude: ["**/node_modules/**", "e2e/**", ".next/**", "out/**"],
    env: { TZ: "Asia/Kolkata" },
    // Many files re-import fresh module graphs per test (vi.resetModules), and
    // the first import pays the transform: on a loaded two-core CI machine that
    // alone passes vitest's 5 s default without anything being wrong.
    testTimeout: 20_000,
    // Each file still gets a fresh module graph; worker threads start and
    // hand over faster than child processes, and no test needs a process of
    // its own (none changes directory or exits).
    pool: "threads",
  },
});
