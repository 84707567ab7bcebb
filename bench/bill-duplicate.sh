#!/usr/bin/env bash
# Times "Duplicate" on the bill page of the real program (see bench/bill-duplicate.bench.mjs).
#   VANTREL_BINARY          the program (default: build/src/lib/vantrel)
#   VANTREL_SERVER_ORIGIN   the stub's origin, the one the program's export was built for (default http://127.0.0.1:8787)
#   DUPLICATE_RUNS          how many reprints to time (default 10)
#   RECEIPT_MATCH_PREVIEW   0: the receipt drawn from its layout instead of captured from the preview
set -euo pipefail
cd "$(dirname "$0")/.."
export VANTREL_BINARY="${VANTREL_BINARY:-$PWD/build/src/lib/vantrel}"
exec xvfb-run -a -s "-screen 0 1600x1000x24" node bench/bill-duplicate.bench.mjs
