#!/usr/bin/env bash
# Sets up, builds and runs Vantrel against the local stub server.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh

STUB_PORT=8787
stub_pid=""
if [[ -f stub-server/package.json ]]; then
  (cd stub-server && npm run --silent build)
  PORT=$STUB_PORT node stub-server/dist/stub-server/src/main.js &
  stub_pid=$!
  trap '[[ -n "$stub_pid" ]] && kill "$stub_pid" 2>/dev/null || true' EXIT
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  xvfb-run -a -s "-screen 0 1600x1000x24" build/src/lib/vantrel
else
  build/src/lib/vantrel
fi
