// Dates are checked against the organisation's default zone, whatever the
// machine's zone; test workers inherit this from the process that loads the
// config.
process.env.TZ = "Asia/Kolkata";

import { fileURLToPath } from "node:url";

import { defineConfig } from "vitest/config";

import { directBarrelImports } from "./vitest-direct-imports";
import { unitWorkerSettings } from "./vitest-unit-workers";

const UNIT_FILES = ["**/*.test.ts", "**/*.test.tsx"];
const EXCLUDE = ["**/node_modules/**", "e2e/**", ".next/**", "out/**"];

// Files that need a realm and module system of their own: they fetch from a
// stub server (Node's fetch fails with the host's TypeError, which a VM
// context's `instanceof TypeError` does not match), load CommonJS packages
// that ship ES module files, or time key events with the host's clock.
const OWN_REALM_FILES = [
  "components/billing/scanner-hooks.test.tsx",
  "components/ui/app-link.test.tsx",
  "components/inventory/item-labels/item-label-page.test.tsx",
  "lib/api/api-client.test.ts",
  "lib/invoices/invoice-spreadsheet.test.ts",
  "lib/offline/sync/sync-engine.test.ts",
  "lib/session/account-flows.test.ts",
  "tests/spreadsheet-escaping.test.ts",
  "tests/stub-books-gst.test.ts",
  "tests/stub-books.test.ts",
];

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
    env: { TZ: "Asia/Kolkata" },
    ...unitWorkerSettings,
    // Many files re-import fresh module graphs per test (vi.resetModules), and
    // the first import pays the transform: on a loaded two-core CI machine that
    // alone passes vitest's 5 s default without anything being wrong.
    testTimeout: 20_000,
    projects: [
      {
        extends: true,
        test: {
          name: "unit",
          include: UNIT_FILES,
          exclude: [...EXCLUDE, ...OWN_REALM_FILES],
          // Benchmarks run once, in the threads project, as before.
          benchmark: { include: [] },
          // Each file runs in a fresh VM context, so it still gets a fresh
          // module graph and a fresh DOM, while the worker keeps what it has
          // loaded of node_modules and jsdom: a thread per file spent two
          // thirds of the suite's CPU loading them again.
          pool: "vmThreads",
        },
      },
      {
        extends: true,
        test: {
          name: "threads",
          include: OWN_REALM_FILES,
          // Worker threads start and hand over faster than child processes,
          // and no test needs a process of its own (none changes directory
          // or exits).
          pool: "threads",
        },
      },
    ],
  },
});
