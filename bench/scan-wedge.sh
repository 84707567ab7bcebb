#!/usr/bin/env bash
# A keyboard-wedge scanner at the counter of the real program: scans into the
# focused scan field and with nothing focused (first key to line, Enter to
# line, web process CPU seconds, and their ratio), then a steady pace of scans
# with the web process held to 40 % of a core (see bench/scan-wedge.bench.mjs
# for its settings). Runs in a network namespace of its own, so the stub may
# take the program's compiled-in port beside other runs.
#   VANTREL_BINARY   the program (default: build/src/lib/vantrel)
set -euo pipefail
cd "$(dirname "$0")/.."
export VANTREL_BINARY="${VANTREL_BINARY:-$PWD/build/src/lib/vantrel}"
exec tests/e2e/own-network.sh xvfb-run -a -s "-screen 0 1600x1000x24" node bench/scan-wedge.bench.mjs
