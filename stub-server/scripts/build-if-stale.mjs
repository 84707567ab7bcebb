// Builds the stub server unless its build is newer than every source it is
// built from. Tests that start the stub call this, often several at once: the
// build runs under a file lock, and whoever gets the lock after a build finds
// it fresh and leaves it be.
//
//   node stub-server/scripts/build-if-stale.mjs   (or import { ensureStubBuilt })
import { execFileSync } from "node:child_process";
import { closeSync, openSync, readdirSync, statSync, utimesSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const thisFile = fileURLToPath(import.meta.url);
export const stubDir = join(dirname(thisFile), "..");
const repoRoot = join(stubDir, "..");
// Touched by this script after each build it makes (a build by hand leaves it
// alone, and the next test builds once more).
const stamp = join(stubDir, "dist", ".built-from-sources");
const lockFile = join(stubDir, "dist.lock");
// The stub compiles its own sources and the shared contract under web/lib.
const sourceDirs = [join(stubDir, "src"), join(repoRoot, "web", "lib")];
const sourceFiles = [join(stubDir, "tsconfig.json"), join(stubDir, "package-lock.json")];

function mtime(path) {
  try {
    return statSync(path).mtimeMs;
  } catch {
    return null;
  }
}

function newestSource() {
  let newest = Math.max(...sourceFiles.map((file) => mtime(file) ?? 0));
  for (const dir of sourceDirs) {
    for (const name of readdirSync(dir, { recursive: true, encoding: "utf8" })) {
      if (!name.endsWith(".ts") || name.includes("node_modules")) continue;
      newest = Math.max(newest, mtime(join(dir, name)) ?? 0);
    }
  }
  return newest;
}

export function stubBuildIsFresh() {
  const built = mtime(stamp);
  return built !== null && built >= newestSource();
}

/** Builds the stub server when a source changed since its last build. */
export function ensureStubBuilt() {
  if (stubBuildIsFresh()) return;
  execFileSync("flock", [lockFile, process.execPath, thisFile, "--locked"], { stdio: "inherit" });
}

if (process.argv[1] === thisFile) {
  if (process.argv[2] === "--locked") {
    if (!stubBuildIsFresh()) {
      const startedAt = new Date();
      execFileSync("npm", ["run", "--silent", "build"], { cwd: stubDir, stdio: "inherit" });
      // Sources changed while tsc ran are newer than the stamp: built again next time.
      closeSync(openSync(stamp, "a"));
      utimesSync(stamp, startedAt, startedAt);
    }
  } else {
    ensureStubBuilt();
  }
}
