#!/usr/bin/env bash
# Samples the web process's CPU by thread across page changes in the real
# program (see bench/page-life-cpu.bench.mjs for its settings).
set -euo pipefail
cd "$(dirname "$0")/.."
exec xvfb-run -a -s "-screen 0 1600x1000x24" node bench/page-life-cpu.bench.mjs
