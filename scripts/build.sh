#!/usr/bin/env bash
# Builds the shell (with the web export compiled in) and its tests; with
# VANTREL_BUILD_TARGET set, that target only (and what it needs).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${VANTREL_BUILD_DIR:-build}"
# Ninja starts an object as soon as what it includes exists, where Make waits
# for every target a target depends on; a folder made before keeps its own.
generator=()
if [[ ! -f "$BUILD_DIR/CMakeCache.txt" ]] && command -v ninja >/dev/null; then generator=(-G Ninja); fi
cmake -S . -B "$BUILD_DIR" "${generator[@]}" -DCMAKE_BUILD_TYPE="${VANTREL_BUILD_TYPE:-Release}" "$@" >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)" ${VANTREL_BUILD_TARGET:+--target "$VANTREL_BUILD_TARGET"}
