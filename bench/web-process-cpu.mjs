// CPU seconds of the program's WebKit web processes, read from /proc, for the
// benchmarks that drive the real program.
import { readdirSync, readFileSync } from "node:fs";

const CLOCK_TICKS = 100;

/** CPU seconds (user + system) of WebKit's web processes in the program's process group. */
export function webProcessCpuSeconds(group) {
  let ticks = 0;
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${entry}/stat`, "utf8");
    } catch {
      continue; // gone meanwhile
    }
    const name = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    // After the name: state, ppid, pgrp, ..., utime (11), stime (12), counted from state = 0.
    if (!name.startsWith("WebKitWebProces") || Number(fields[2]) !== group) continue;
    ticks += Number(fields[11]) + Number(fields[12]);
  }
  return ticks / CLOCK_TICKS;
}
