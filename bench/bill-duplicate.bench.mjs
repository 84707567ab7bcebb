// "Duplicate" on the bill page of the real program: the time from the click
// to the last byte of the receipt job at the receipt queue's listener (a
// private CUPS raw queue handing the job to a loopback socket). Prints the
// figures; passes or fails on nothing.
//
// Run with bench/bill-duplicate.sh. The program's compiled-in export must point
// at the stub's origin (VANTREL_SERVER_ORIGIN, default http://127.0.0.1:8787).
import { DUPLICATE_BUTTON, openBillInProgram } from "../tests/e2e/bill-page-shell.mjs";

const RUNS = Number(process.env.DUPLICATE_RUNS ?? 10);
// The print runtime prints one bill once within 4 s (a double click is one
// print); each run waits that out first.
const DEDUPE_GAP_MS = 4500;

const program = await openBillInProgram();
const times = [];
try {
  for (let run = 0; run < RUNS; run += 1) {
    await new Promise((resolve) => setTimeout(resolve, DEDUPE_GAP_MS));
    const clickedAt = performance.now();
    await program.shell.click(DUPLICATE_BUTTON);
    const [job] = await program.counter.waitForJobs(1, 0);
    times.push(job.endedAt - clickedAt);
  }
} finally {
  await program.close();
}
const sorted = [...times].sort((left, right) => left - right);
const median = sorted.length % 2 ? sorted[(sorted.length - 1) / 2] : (sorted[sorted.length / 2 - 1] + sorted[sorted.length / 2]) / 2;
console.log(`Duplicate click to the last byte at the queue (${RUNS} runs)`);
console.log(`  median ${median.toFixed(0)} ms, min ${sorted[0].toFixed(0)} ms, max ${sorted.at(-1).toFixed(0)} ms`);
console.log(`  runs: ${times.map((time) => time.toFixed(0)).join(", ")} ms`);
