#!/usr/bin/env bash
# Measures page changes in the real program (see bench/page-change.bench.mjs).
#   VANTREL_BINARY  the program (default: build/src/lib/vantrel)
#   STUB_PORT       the stub server's port, the one the program's export was built for (default 8787)
#   PAGE_CHANGES    how many sidebar clicks to time (default 20)
#   VANTREL_COMPARE_BINARY  another build of the program, run the same way; its "Sign in" to content prints beside ours
#                   (build it in a worktree of its own, in Release, for the same STUB_PORT)
#   PAGE_BENCH_CORES  the cores each program runs on, in turn: "all" or a count (default all,2)
#   BENCH_CPU_QUOTA   also run pinned to BENCH_CORES (default 2) cores under a CPU quota in percent
#                   of them, e.g. 40 (a cgroup of our own; see bench/cpu-limit.mjs)
#   CPU_WINDOW_MS / IDLE_WINDOW_MS  the web-process CPU window after each change (default 10000 ms) and its
#                   last part, the page sitting still, printed on its own (default 5000 ms)
# Prints each run's table and then the goals, as ratios of figures from the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
exec xvfb-run -a -s "-screen 0 1600x1000x24" node bench/page-change.bench.mjs
