#!/usr/bin/env bash
# Times printing a bill in the real program: Duplicate and Save & print, on an 80 mm
# receipt and on A4, press to last byte at a raw queue, and the web process's CPU
# seconds (see bench/bill-duplicate.bench.mjs).
#   VANTREL_BINARY          the program (default: build/src/lib/vantrel)
#   VANTREL_SERVER_ORIGIN   the stub's origin, the one the program's export was built for (default http://127.0.0.1:8787)
#   DUPLICATE_RUNS          how many prints of each kind to time (default 5)
#   BENCH_PAPERS            the papers to print on, comma-separated (default 80mm,A4)
#   RECEIPT_MATCH_PREVIEW   0: the receipt drawn from its layout instead of captured from the preview
#   BENCH_CORES, BENCH_CPU_QUOTA   run again with the program pinned to N cores and under a CPU quota
#                           in percent of them (see bench/cpu-limit.mjs), e.g. BENCH_CORES=2 BENCH_CPU_QUOTA=40
set -euo pipefail
cd "$(dirname "$0")/.."
export VANTREL_BINARY="${VANTREL_BINARY:-$PWD/build/src/lib/vantrel}"
source bench/limits.sh
run_unlimited_and_limited xvfb-run -a -s "-screen 0 1600x1000x24" node bench/bill-duplicate.bench.mjs
