#!/usr/bin/env bash
# Sets up, builds and runs every test: the shell's unit and end-to-end tests
# (CTest), then the web app's and the stub server's tests. Each step runs as
# many things at once as the cores this process may use (`nproc` honours
# taskset); the last line gives each step's seconds.
#
# After set-up the work runs in two lanes side by side, since neither keeps
# every core busy on its own (the shell's end-to-end tests mostly wait on
# windows and timers; the type check and the benchmarks use one core):
#   shell lane: build (which makes the run's one web export), stub build,
#               web type check, shell tests, web benchmarks
#   web lane:   web unit tests, then, once the export and the stub are built,
#               web browser tests
# The type check waits for the build because it also reads the types the
# web build writes (.next/types).
# Each step's output is printed in one piece when the step ends.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${VANTREL_BUILD_DIR:-build-test}"
JOBS="$(nproc)"
STEPS=("setup" "build" "stub build" "shell tests" "web type check" "web unit tests" "web benchmarks" "web browser tests")

work="$(mktemp -d "${TMPDIR:-/tmp}/vantrel-test.XXXXXX")"
trap 'rm -rf "$work"' EXIT
started_at=$SECONDS

file_of() { printf '%s/%s' "$work" "${1// /-}"; }

# Runs one step with its output kept aside, then prints it whole; records the
# step's seconds and, when it fails, its name. Answers the step's success.
run_step() {
  local name="$1"
  shift
  local step_start=$SECONDS status=0
  "$@" >"$(file_of "$name").log" 2>&1 || status=$?
  echo "$((SECONDS - step_start))" >"$(file_of "$name").seconds"
  ((status == 0)) || echo "$name" >>"$work/failures"
  {
    flock 9
    echo "==> $name ($([[ $status == 0 ]] && echo passed || echo "FAILED, exit $status"), $((SECONDS - step_start)) s)"
    cat "$(file_of "$name").log"
  } 9>"$work/print.lock"
  return "$status"
}

summary() {
  local line="" name
  for name in "${STEPS[@]}"; do
    [[ -f "$(file_of "$name").seconds" ]] && line+="$name $(cat "$(file_of "$name").seconds")s, "
  done
  echo "Timing (s, $JOBS cores): ${line}total $((SECONDS - started_at))s"
}

finish() {
  if [[ -s "$work/failures" ]]; then
    echo "FAILED: $(paste -sd ' ' "$work/failures")"
    summary
    exit 1
  fi
  echo "All tests passed."
  summary
}

run_step "setup" scripts/setup.sh || finish

shell_lane() {
  # The shell's build makes the one web export of the run (for the build's
  # origin, which the browser tests' default port matches); the stub server is
  # built once here, and the tests that start it find it up to date.
  if run_step "build" env VANTREL_BUILD_TYPE="${VANTREL_BUILD_TYPE:-Debug}" VANTREL_BUILD_DIR="$BUILD_DIR" scripts/build.sh &&
    run_step "stub build" node stub-server/scripts/build-if-stale.mjs; then
    touch "$work/built"
  else
    touch "$work/build-failed"
    return 0
  fi
  [[ -f web/package.json ]] && { run_step "web type check" bash -c "cd web && npm run --silent typecheck" || true; }
  run_step "shell tests" ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$JOBS" || true
  # Benchmarks print their figures; they fail only when one cannot run.
  [[ -f web/package.json ]] && { run_step "web benchmarks" bash -c "cd web && npm run --silent bench:ci" || true; }
  return 0
}

web_lane() {
  [[ -f web/package.json ]] || return 0
  run_step "web unit tests" bash -c "cd web && npm test --silent" || true
  grep -q '"test:e2e"' web/package.json || return 0
  # The browser tests are served the export the shell's build makes.
  while [[ ! -f "$work/built" && ! -f "$work/build-failed" ]]; do sleep 1; done
  [[ -f "$work/built" ]] || return 0
  run_step "web browser tests" bash -c "cd web && npm run --silent test:e2e" || true
  if [[ -f stub-server/package.json ]] && grep -q '"test"' stub-server/package.json; then
    run_step "stub server tests" bash -c "cd stub-server && npm test --silent" || true
  fi
  return 0
}

shell_lane &
shell_pid=$!
web_lane &
web_pid=$!
wait "$shell_pid" "$web_pid"
finish
