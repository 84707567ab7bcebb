// The machine's load while a benchmark takes its figures: a timing taken
// while more is runnable than there are cores measures the queue for a core,
// not the program, so the benchmarks refuse it as a figure.
import { readFileSync } from "node:fs";
import { cpus } from "node:os";

export const CORES = cpus().length;

/** The 1-minute load average (/proc/loadavg). */
export function loadAverage() {
  return Number(readFileSync("/proc/loadavg", "utf8").split(" ")[0]);
}

/**
 * Reads the load every `everyMs` from now on, so that a figure taken over
 * several minutes is judged by the highest load seen while it was taken.
 * `highest(since)`: the highest load read since `since` (ms), now's included.
 */
export function watchLoad(everyMs = 5000) {
  const readings = [];
  const read = () => {
    const at = Date.now();
    readings.push({ at, load: loadAverage() });
    // An hour of readings is more than any one figure takes.
    while (readings.length > 0 && readings[0].at < at - 3600000) readings.shift();
  };
  read();
  const timer = setInterval(read, everyMs);
  timer.unref();
  return {
    highest(since) {
      read();
      return Math.max(...readings.filter((reading) => reading.at >= since).map((reading) => reading.load));
    },
    stop: () => clearInterval(timer),
  };
}
