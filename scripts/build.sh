#!/usr/bin/env bash
# Builds the shell (with the web export compiled in) and its tests; with
# VANTREL_BUILD_TARGET set, that target only (and what it needs).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${VANTREL_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="${VANTREL_BUILD_TYPE:-Release}" "$@" >/dev/null
# The web export (the web app's packages, then `next build`) is the longest
# single step of a fresh build, and make reaches it only when most of the
# compile is done: it starts first, beside the rest. Its steps take a lock and
# look again, so the main build waits for it or finds it done.
export_pid=""
if [[ -z "${VANTREL_BUILD_TARGET:-}" || "$VANTREL_BUILD_TARGET" == vantrel ]] &&
  cmake --build "$BUILD_DIR" --target help | grep -qx '\.\.\. vantrel_web_export'; then
  cmake --build "$BUILD_DIR" --target vantrel_web_export &
  export_pid=$!
fi
status=0
cmake --build "$BUILD_DIR" -j"$(nproc)" ${VANTREL_BUILD_TARGET:+--target "$VANTREL_BUILD_TARGET"} || status=$?
if [[ -n "$export_pid" ]]; then wait "$export_pid" || status=$?; fi
exit "$status"
