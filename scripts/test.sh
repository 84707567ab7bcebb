#!/usr/bin/env bash
# Sets up, builds and runs every test: the shell's unit and end-to-end tests
# (CTest), then the web app's and the stub server's tests. Each step runs as
# many things at once as the cores this process may use (`nproc` honours
# taskset); the last line gives each step's seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${VANTREL_BUILD_DIR:-build-test}"
JOBS="$(nproc)"

failures=()
timings=()
started_at=$SECONDS
run_step() {
  local name="$1"
  shift
  local step_start=$SECONDS
  echo "==> $name"
  if ! "$@"; then failures+=("$name"); fi
  timings+=("$name $((SECONDS - step_start))s")
}
summary() {
  local line
  line="$(printf '%s, ' "${timings[@]}")"
  echo "Timing (s, $JOBS cores): ${line}total $((SECONDS - started_at))s"
}

run_step "setup" scripts/setup.sh
# The shell's build makes the one web export of the run (for the build's
# origin, which the browser tests' default port matches); the stub server is
# built once here, and the tests that start it find it up to date.
run_step "build" env VANTREL_BUILD_TYPE="${VANTREL_BUILD_TYPE:-Debug}" VANTREL_BUILD_DIR="$BUILD_DIR" scripts/build.sh
run_step "stub build" node stub-server/scripts/build-if-stale.mjs
if ((${#failures[@]})); then
  echo "FAILED: ${failures[*]}"
  summary
  exit 1
fi

run_step "shell tests" ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$JOBS"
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
  summary
  exit 1
fi
echo "All tests passed."
summary
