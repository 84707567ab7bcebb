#!/usr/bin/env bash
# Sets up, builds and runs every test: the shell's unit and end-to-end tests
# (CTest), then the web app's and the stub server's tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
VANTREL_BUILD_TYPE="${VANTREL_BUILD_TYPE:-Debug}" VANTREL_BUILD_DIR="${VANTREL_BUILD_DIR:-build-test}" scripts/build.sh
BUILD_DIR="${VANTREL_BUILD_DIR:-build-test}"

failures=()
run_step() {
  local name="$1"
  shift
  echo "==> $name"
  if ! "$@"; then failures+=("$name"); fi
}

run_step "shell tests" ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)"
if [[ -f web/package.json ]]; then
  run_step "web type check" bash -c "cd web && npm run --silent typecheck"
  run_step "web unit tests" bash -c "cd web && npm test --silent"
  # Benchmarks print their figures; they fail only when one cannot run.
  run_step "web benchmarks" bash -c "cd web && npm run --silent bench:ci"
  if grep -q '"test:e2e"' web/package.json; then
    run_step "web browser tests" bash -c "cd web && npm run --silent test:e2e"
  fi
fi
if [[ -f stub-server/package.json ]] && grep -q '"test"' stub-server/package.json; then
  run_step "stub server tests" bash -c "cd stub-server && npm test --silent"
fi

if ((${#failures[@]})); then
  echo "FAILED: ${failures[*]}"
  exit 1
fi
echo "All tests passed."
