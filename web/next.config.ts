import { createHash } from "node:crypto";
import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import type { NextConfig } from "next";

const webRoot = path.dirname(fileURLToPath(import.meta.url));
// Pages import config/shell.json, which sits beside web/; the bundler resolves
// nothing outside its root.
const repoRoot = path.resolve(webRoot, "..");

// Local and test builds talk to the stub server on loopback.
const LOOPBACK_SERVER_ORIGIN = "http://127.0.0.1:8787";

// Changes with the route schemas' source: an answer a page kept as checked
// (lib/api/shared-reads) is taken unchecked only by pages of the same contract.
function contractTag(): string {
  const hash = createHash("sha256");
  for (const folder of ["lib/contract", "lib/vocabulary"]) {
    const dir = path.join(webRoot, folder);
    for (const name of readdirSync(dir).sort()) {
      if (name.endsWith(".ts") && !name.includes(".test.")) hash.update(name).update(readFileSync(path.join(dir, name)));
    }
  }
  return hash.digest("hex").slice(0, 16);
}

const nextConfig: NextConfig = {
  output: "export",
  trailingSlash: true,
  images: { unoptimized: true },
  env: {
    NEXT_PUBLIC_SERVER_ORIGIN: process.env.NEXT_PUBLIC_SERVER_ORIGIN || LOOPBACK_SERVER_ORIGIN,
    VANTREL_CONTRACT_TAG: contractTag(),
  },
  turbopack: { root: repoRoot },
  // Source maps beside the scripts, for profiling a page's start
  // (scripts/page-start-profile.mjs names modules and functions through them).
  productionBrowserSourceMaps: process.env.VANTREL_WEB_SOURCE_MAPS === "1",
  outputFileTracingRoot: repoRoot,
  agentRules: false,
  // The export type-checks what ships; tests, browser tests and benchmarks are
  // checked by `npm run typecheck`, so that the shell's build never waits on them.
  // The test command runs that whole check in a step of its own, so its build
  // skips the export's (VANTREL_WEB_TYPES_CHECKED=1); route types are still
  // generated for that check to read.
  typescript: { tsconfigPath: "tsconfig.build.json", ignoreBuildErrors: process.env.VANTREL_WEB_TYPES_CHECKED === "1" },
};

export default nextConfig;
