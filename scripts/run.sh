#!/usr/bin/env bash
# Sets up, builds and runs Vantrel against the local stub server.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# The program only: the tests and benchmarks are built by scripts/test.sh.
VANTREL_BUILD_TARGET=vantrel scripts/build.sh

STUB_PORT=8787
stub_pid=""
# Recompiled only when a source of it is newer than its last build: the
# server's own files, its package and compiler settings, and the web modules
# it shares (the contract and a few pure modules of web/lib).
stub_is_stale() {
  local built=stub-server/dist/stub-server/src/main.js
  [[ -f "$built" ]] || return 0
  [[ -n "$(find stub-server/src web/lib stub-server/package.json stub-server/package-lock.json \
    stub-server/tsconfig.json -newer "$built" \( -name '*.ts' -o -name '*.json' \) \
    ! -name '*.test.ts' -print -quit)" ]]
}

if [[ -f stub-server/package.json ]]; then
  if stub_is_stale; then
    (cd stub-server && npm run --silent build)
  fi
  PORT=$STUB_PORT node stub-server/dist/stub-server/src/main.js &
  stub_pid=$!
  trap '[[ -n "$stub_pid" ]] && kill "$stub_pid" 2>/dev/null || true' EXIT
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  xvfb-run -a -s "-screen 0 1600x1000x24" build/src/lib/vantrel
else
  build/src/lib/vantrel
fi
