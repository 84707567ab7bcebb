#!/usr/bin/env bash
# Times printing a bill in the real program: Duplicate and Save & print, on an 80 mm
# receipt and on A4, press to last byte at a raw queue, and the web process's CPU
# seconds (see bench/bill-duplicate.bench.mjs).
#   VANTREL_BINARY          the program (default: build/src/lib/vantrel)
#   VANTREL_SERVER_ORIGIN   the stub's origin, the one the program's export was built for (default http://127.0.0.1:8787)
#   DUPLICATE_RUNS          how many prints of each kind to time (default 5)
#   BENCH_PAPERS            the papers to print on, comma-separated (default 80mm,A4)
#   RECEIPT_MATCH_PREVIEW   0: the receipt drawn from its layout instead of captured from the preview
set -euo pipefail
cd "$(dirname "$0")/.."
export VANTREL_BINARY="${VANTREL_BINARY:-$PWD/build/src/lib/vantrel}"
exec xvfb-run -a -s "-screen 0 1600x1000x24" node bench/bill-duplicate.bench.mjs
