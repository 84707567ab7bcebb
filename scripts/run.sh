#!/usr/bin/env bash
# Sets up, builds and runs Vantrel against the local stub server.
#
#   scripts/run.sh [--no-build]
#     --no-build  runs what was built last, without setting up or building
#
# The program and the stub end together: closing the window ends the stub,
# and stopping this script (Ctrl+C, or a signal such as kill's) ends both.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${VANTREL_BUILD_DIR:-build}"

build=1
case "${1:-}" in
  "") ;;
  --no-build) build=0 ;;
  *)
    echo "usage: $0 [--no-build]" >&2
    exit 2
    ;;
esac

if ((build)); then
  scripts/setup.sh
  # The program only: the tests and benchmarks are built by scripts/test.sh.
  VANTREL_BUILD_TARGET=vantrel scripts/build.sh
fi

# The stub listens where the build's pages and shell look for the server: the
# port of the origin the build was configured with (a build for another port,
# as tests running side by side make, would otherwise find no server at all).
stub_port() {
  local origin
  origin="$(sed -n 's/^VANTREL_SERVER_ORIGIN:[A-Z]*=//p' "$BUILD_DIR/CMakeCache.txt" 2>/dev/null || true)"
  if [[ "$origin" =~ ^http://(127\.0\.0\.1|localhost)(:([0-9]+))?/?$ ]]; then
    echo "${BASH_REMATCH[3]:-80}"
  else
    echo 8787
  fi
}
STUB_PORT="$(stub_port)"
stub_pid=""
program_pid=""

# Each runs in a process group of its own (job control below), so that ending
# one also ends what it started: xvfb-run's display, WebKit's helpers.
end_all() {
  local pid
  for pid in $program_pid $stub_pid; do
    kill -TERM -- "-$pid" 2>/dev/null || true
  done
}
trap end_all EXIT
# A signal ends the script, and with it (the EXIT trap) the stub and the program.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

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

set -m
if [[ -f stub-server/package.json ]]; then
  if stub_is_stale; then
    (cd stub-server && npm run --silent build)
  fi
  PORT=$STUB_PORT node stub-server/dist/stub-server/src/main.js &
  stub_pid=$!
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  xvfb-run -a -s "-screen 0 1600x1000x24" "$BUILD_DIR/src/lib/vantrel" &
else
  "$BUILD_DIR/src/lib/vantrel" &
fi
program_pid=$!
set +m

# Waiting in the background lets a signal reach its trap at once, rather than
# after the program has ended.
status=0
wait "$program_pid" || status=$?
program_pid=""
exit "$status"
