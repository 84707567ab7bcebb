#!/usr/bin/env bash
# Measures page changes in the real program (see bench/page-change.bench.mjs).
#   VANTREL_BINARY  the program (default: build/src/lib/vantrel)
#   STUB_PORT       the stub server's port, the one the program's export was built for (default 8787)
#   PAGE_CHANGES    how many sidebar clicks to time (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
exec xvfb-run -a -s "-screen 0 1600x1000x24" node bench/page-change.bench.mjs
