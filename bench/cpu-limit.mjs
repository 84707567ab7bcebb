// Runs the program as a slower PC would: pinned to a few cores (taskset) and,
// when asked, under a CPU quota of the kernel's scheduler (a cgroup of our own
// with a quota per period: cgroup v2's cpu.max, or cgroup v1's
// cpu.cfs_quota_us where the cpu controller is mounted the old way). Only the
// program is limited (its UI, web and network processes, which inherit the
// cgroup and the affinity); the stub, the WebDriver and the X server are not,
// as on a shop's PC the server is elsewhere.
//
// Used by the benchmarks that drive the real program:
//   BENCH_CORES        pin the program to the first N cores (taskset -c 0..N-1)
//   BENCH_CPU_QUOTA    a quota in percent of those cores' time, e.g. 40 (with
//                      BENCH_CORES=2: 0.8 of one core's time, 80 ms per 100 ms)
// As a command, `node bench/cpu-limit.mjs COMMAND...` runs COMMAND with
// VANTREL_BINARY pointing at the limited program, and removes the cgroup after.
import { spawn, spawnSync } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmdirSync, rmSync, writeFileSync } from "node:fs";
import { cpus, tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

const PERIOD_US = 100000;
const CGROUP_ROOT = "/sys/fs/cgroup";

/** A limit from BENCH_CORES and BENCH_CPU_QUOTA, or null when neither is set. */
export function limitFromEnv(env = process.env) {
  const cores = env.BENCH_CORES ? Number(env.BENCH_CORES) : undefined;
  const quotaPercent = env.BENCH_CPU_QUOTA ? Number(String(env.BENCH_CPU_QUOTA).replace(/%$/, "")) : undefined;
  if (cores === undefined && quotaPercent === undefined) return null;
  return checkedLimit({ cores, quotaPercent });
}

/** A limit with its figures checked; cores default to all of them. */
export function checkedLimit({ cores, quotaPercent }) {
  const all = cpus().length;
  const pinned = cores ?? all;
  if (!Number.isInteger(pinned) || pinned < 1 || pinned > all) throw new Error(`cores must be a whole number from 1 to ${all}, not "${cores}"`);
  if (quotaPercent !== undefined && !(quotaPercent > 0 && quotaPercent <= 100))
    throw new Error(`the CPU quota is a percentage above 0 and at most 100, not "${quotaPercent}"`);
  return { cores: pinned, quotaPercent };
}

/** What the limit is, in words, e.g. "2 cores, quota 40 % of them". */
export function describeLimit(limit) {
  if (!limit) return "unlimited";
  const cores = `${limit.cores} core${limit.cores === 1 ? "" : "s"}`;
  return limit.quotaPercent === undefined ? cores : `${cores}, quota ${limit.quotaPercent} % of them`;
}

/**
 * Where a quota can be set on this machine: cgroup v2 with the cpu controller
 * (cpu.max), or cgroup v1's cpu controller (cpu.cfs_quota_us), as a folder we
 * may make a cgroup in; otherwise why not, in words.
 */
export function quotaMechanism() {
  const v2Controllers = join(CGROUP_ROOT, "cgroup.controllers");
  if (existsSync(v2Controllers) && readFileSync(v2Controllers, "utf8").split(/\s+/).includes("cpu")) {
    const subtree = readFileSync(join(CGROUP_ROOT, "cgroup.subtree_control"), "utf8");
    if (!subtree.split(/\s+/).includes("cpu")) {
      try {
        writeFileSync(join(CGROUP_ROOT, "cgroup.subtree_control"), "+cpu");
      } catch (error) {
        return { error: `cgroup v2 is mounted but the cpu controller cannot be given to child groups (${error.message})` };
      }
    }
    return { kind: "cgroup v2 cpu.max", parent: CGROUP_ROOT };
  }
  const v1 = join(CGROUP_ROOT, "cpu");
  if (existsSync(join(v1, "cpu.cfs_quota_us"))) return { kind: "cgroup v1 cpu.cfs_quota_us", parent: v1 };
  return { error: `no cgroup with the cpu controller is mounted under ${CGROUP_ROOT}` };
}

/**
 * Gives the cgroup `cgroup` (made under `mechanism.parent`) `quotaUs` of CPU
 * time per period. WebKit runs a few threads at real-time priority, which a
 * cgroup v1 group takes only with a real-time budget of its own: the same
 * share of its period, within what the machine's root group lets out (95 %).
 */
export function setQuota(mechanism, cgroup, quotaUs) {
  if (mechanism.kind.startsWith("cgroup v2")) {
    writeFileSync(join(cgroup, "cpu.max"), `${quotaUs} ${PERIOD_US}`);
    return;
  }
  writeFileSync(join(cgroup, "cpu.cfs_period_us"), String(PERIOD_US));
  writeFileSync(join(cgroup, "cpu.cfs_quota_us"), String(quotaUs));
  const rtPeriod = 1000000;
  writeFileSync(join(cgroup, "cpu.rt_period_us"), String(rtPeriod));
  writeFileSync(join(cgroup, "cpu.rt_runtime_us"), String(Math.min(Math.round((quotaUs / PERIOD_US) * rtPeriod), 900000)));
}

/**
 * Makes the program's limited form: a launcher that joins a fresh cgroup
 * holding the quota and runs the program pinned. Returns the launcher's path,
 * the way the limit was set, and a function that removes both (call it once
 * the program has ended).
 */
export function limitedProgram(binary, limit) {
  const folder = mkdtempSync(join(tmpdir(), "vantrel-cpu-limit-"));
  let cgroup = null;
  let how = `taskset -c 0-${limit.cores - 1}`;
  if (limit.quotaPercent !== undefined) {
    const mechanism = quotaMechanism();
    if (mechanism.error) {
      rmSync(folder, { recursive: true, force: true });
      throw new Error(`a CPU quota cannot be set here: ${mechanism.error}`);
    }
    const quotaUs = Math.round((limit.quotaPercent / 100) * limit.cores * PERIOD_US);
    cgroup = join(mechanism.parent, `vantrel-bench-${process.pid}-${folder.slice(-6)}`);
    mkdirSync(cgroup);
    setQuota(mechanism, cgroup, quotaUs);
    how += `, ${mechanism.kind} ${quotaUs} us per ${PERIOD_US} us`;
  }
  const launcher = join(folder, "vantrel");
  const enter = cgroup ? `echo $$ > '${join(cgroup, "cgroup.procs")}' || exit 1\n` : "";
  writeFileSync(launcher, `#!/bin/sh\n${enter}exec taskset -c 0-${limit.cores - 1} '${binary}' "$@"\n`);
  chmodSync(launcher, 0o755);
  const remove = () => {
    if (cgroup) {
      // The cgroup goes once its last process has; a helper process may take a moment to end.
      for (let attempt = 0; attempt < 50; attempt += 1) {
        try {
          rmdirSync(cgroup);
          break;
        } catch {
          spawnSync("sleep", ["0.1"]);
        }
      }
    }
    rmSync(folder, { recursive: true, force: true });
  };
  return { binary: launcher, how, remove };
}

async function runCommand(argv) {
  const limit = limitFromEnv();
  const binary = process.env.VANTREL_BINARY;
  if (!limit) {
    console.log("program: unlimited");
  } else if (!binary) throw new Error("VANTREL_BINARY must name the program to limit");
  const limited = limit ? limitedProgram(binary, limit) : null;
  if (limited) console.log(`program: ${describeLimit(limit)} (${limited.how})`);
  try {
    const child = spawn(argv[0], argv.slice(1), {
      stdio: "inherit",
      env: limited ? { ...process.env, VANTREL_BINARY: limited.binary } : process.env,
    });
    const code = await new Promise((resolve) => child.on("exit", (status, signal) => resolve(status ?? (signal ? 1 : 0))));
    return code;
  } finally {
    limited?.remove();
  }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  runCommand(process.argv.slice(2)).then(
    (code) => {
      process.exitCode = code;
    },
    (error) => {
      console.error(`cpu-limit: ${error.message}`);
      process.exitCode = 1;
    },
  );
}
