// Browser tests: Chromium (through playwright-core) against the web export,
// served with the API by the stub server that e2e/global-setup.ts starts.
process.env.TZ = "Asia/Kolkata";

import { fileURLToPath } from "node:url";

import { defineConfig } from "vitest/config";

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
    // One browser and one server port: files run one after another.
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 60_000,
    env: { TZ: "Asia/Kolkata" },
  },
});
