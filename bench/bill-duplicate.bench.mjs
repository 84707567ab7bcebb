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

// RECEIPT_MATCH_PREVIEW=0: the receipt drawn from its layout rather than captured from the preview.
const matchPreview = process.env.RECEIPT_MATCH_PREVIEW !== "0";
const program = await openBillInProgram({ matchPreview });
// The page's side: from the click to the print command leaving the page.
await program.shell.run(`
  const button = document.querySelector(args[0]);
  window.__duplicateTimes = [];
  button.addEventListener("click", () => window.__duplicateTimes.push({ clicked: performance.now() }), true);
  const bridge = window.__VANTREL__.core;
  const invoke = bridge.invoke.bind(bridge);
  bridge.invoke = (command, payload) => {
    const last = window.__duplicateTimes.at(-1);
    if (command === "print_raw_spooler" && last) last.sent = performance.now();
    return invoke(command, payload);
  };
`, DUPLICATE_BUTTON);
const times = [];
let pageSide = [];
try {
  for (let run = 0; run < RUNS; run += 1) {
    await new Promise((resolve) => setTimeout(resolve, DEDUPE_GAP_MS));
    const clickedAt = performance.now();
    await program.shell.click(DUPLICATE_BUTTON);
    const [job] = await program.counter.waitForJobs(1, 0);
    times.push(job.endedAt - clickedAt);
  }
} finally {
  pageSide = await program.shell.run("return window.__duplicateTimes;").catch(() => []);
  await program.close();
}
const pageTimes = (await Promise.resolve(pageSide)).map((entry) => entry.sent - entry.clicked).filter(Number.isFinite);
const sorted = [...times].sort((left, right) => left - right);
const median = sorted.length % 2 ? sorted[(sorted.length - 1) / 2] : (sorted[sorted.length / 2 - 1] + sorted[sorted.length / 2]) / 2;
console.log(`Duplicate click to the last byte at the queue (${RUNS} runs, receipt ${matchPreview ? "captured from the preview" : "drawn from its layout"})`);
console.log(`  median ${median.toFixed(0)} ms, min ${sorted[0].toFixed(0)} ms, max ${sorted.at(-1).toFixed(0)} ms`);
const middle = (values) => [...values].sort((left, right) => left - right)[Math.floor(values.length / 2)] ?? NaN;
console.log(`  of which in the page (click to the print command): median ${middle(pageTimes).toFixed(0)} ms; the rest is the shell, CUPS and its socket backend`);
console.log(`  runs: ${times.map((time) => time.toFixed(0)).join(", ")} ms`);
