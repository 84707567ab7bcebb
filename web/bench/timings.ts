// Timing for the benchmarks: a piece of work run many times, and the median
// and 95th percentile of its times. Also bundled into probe pages, so it uses
// nothing of Node.

/** The time at `share` of the way through the sorted timings (the lower one at a tie), NaN for none. */
export function percentileOf(timings: readonly number[], share: number): number {
  const sorted = [...timings].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * share))] ?? Number.NaN;
}

export function medianOf(timings: readonly number[]): number {
  return percentileOf(timings, 0.5);
}

/** Milliseconds of each of `samples` runs, after `warmUps` runs that are not timed. */
export function timeRuns(run: () => unknown, samples: number, warmUps: number): number[] {
  for (let warmUp = 0; warmUp < warmUps; warmUp += 1) run();
  const timings: number[] = [];
  for (let sample = 0; sample < samples; sample += 1) {
    const start = performance.now();
    run();
    timings.push(performance.now() - start);
  }
  return timings;
}

/** `timeRuns` for work that answers a promise: each run is awaited. */
export async function timeAsyncRuns(run: () => unknown, samples: number, warmUps: number): Promise<number[]> {
  for (let warmUp = 0; warmUp < warmUps; warmUp += 1) await run();
  const timings: number[] = [];
  for (let sample = 0; sample < samples; sample += 1) {
    const start = performance.now();
    await run();
    timings.push(performance.now() - start);
  }
  return timings;
}

/** The median of `samples` timed runs in milliseconds, after `warmUps` untimed ones. */
export function medianMilliseconds(run: () => unknown, samples: number, warmUps: number): number {
  return medianOf(timeRuns(run, samples, warmUps));
}
