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
# Each step's output is kept, so that a failed step's failing tests can be
# named again at the end: a long run's log is often read from its tail only.
logs_dir="$(mktemp -d)"
trap 'rm -rf "$logs_dir"' EXIT
failed_lines=()
note_failed_lines() {
  local name="$1" log="$2" line
  # Vitest marks a failed file or test with FAIL, × or ✗, and names the file
  # an error outside any test came from; CTest lists its failed tests after
  # "The following tests FAILED:"; the type checker's errors say "error TS".
  while IFS= read -r line; do
    failed_lines+=("  $name: ${line#"${line%%[![:space:]]*}"}")
  done < <(sed -e 's/\x1b\[[0-9;]*m//g' "$log" |
    grep -E '^[[:space:]]*(FAIL |×|✗)|Unhandled (Error|Rejection)|originated in|\[vitest-(pool|worker)\]|error TS[0-9]+|^[[:space:]]*[0-9]+ - .*\((Failed|Timeout|Not Run|SEGFAULT|Subprocess aborted|Exception)\)' |
    awk '!seen[$0]++' | head -n 40)
}
# The slowest tests and files of each step, named again at the end, so that a
# run that grew says where: CTest gives each test's seconds, Vitest each file's
# milliseconds.
slowest_lines=()
note_slowest() {
  local name="$1" log="$2" line
  while IFS= read -r line; do
    slowest_lines+=("  $name: $line")
  done < <(sed -e 's/\x1b\[[0-9;]*m//g' "$log" | awk '
    match($0, /Test +#[0-9]+: [^ ]+/) {
      split(substr($0, RSTART, RLENGTH), test, ": ")
      if (match($0, /[0-9.]+ sec$/)) printf "%.1f s %s\n", substr($0, RSTART, RLENGTH - 4), test[2]
      next
    }
    /\([0-9]+ tests?[^)]*\) [0-9.]+ms$/ {
      for (i = 1; i <= NF; i++) if ($i ~ /\.(test|e2e)\.tsx?$/) file = $i
      ms = $NF; sub(/ms$/, "", ms)
      printf "%.1f s %s\n", ms / 1000, file
    }' | sort -rn | head -n 5)
}
run_step() {
  local name="$1"
  shift
  local step_start=$SECONDS log status=0
  log="$logs_dir/$(printf '%s' "$name" | tr -c 'a-zA-Z0-9' '_').log"
  echo "==> $name"
  "$@" 2>&1 | tee "$log" || status=$?
  if ((status != 0)); then
    failures+=("$name")
    note_failed_lines "$name" "$log"
  fi
  note_slowest "$name" "$log"
  timings+=("$name $((SECONDS - step_start))s")
}
# A step that keeps few cores busy (the type check is one compiler thread,
# npm's installs mostly wait on the disk) runs beside the next one: its output
# is shown, and its seconds counted, when it has ended.
beside_name=""
beside_pid=""
beside_dir=""
start_beside() {
  beside_name="$1"
  shift
  beside_dir="$(mktemp -d)"
  (
    step_start=$SECONDS
    status=0
    "$@" >"$beside_dir/output" 2>&1 || status=$?
    echo "$((SECONDS - step_start))" >"$beside_dir/seconds"
    exit "$status"
  ) &
  beside_pid=$!
}
finish_beside() {
  local status=0
  wait "$beside_pid" || status=$?
  echo "==> $beside_name (ran beside the step before)"
  cat "$beside_dir/output"
  if ((status != 0)); then
    failures+=("$beside_name")
    note_failed_lines "$beside_name" "$beside_dir/output"
  fi
  timings+=("$beside_name $(cat "$beside_dir/seconds" 2>/dev/null || echo "?")s (beside)")
  rm -rf "$beside_dir"
}
summary() {
  local line
  if ((${#slowest_lines[@]})); then
    echo "Slowest tests and files of each step:"
    printf '%s\n' "${slowest_lines[@]}"
  fi
  if ((${#failed_lines[@]})); then
    echo "Failed tests:"
    printf '%s\n' "${failed_lines[@]}"
  fi
  line="$(printf '%s, ' "${timings[@]}")"
  echo "Timing (s, $JOBS cores): ${line}total $((SECONDS - started_at))s"
}

run_step "setup" scripts/setup.sh --system
# The npm packages go in beside the build: compiling the shell needs none of
# them, and the build's web export waits on this lock until they are in. The
# lock is taken here, before the build starts; the install keeps it (an
# inherited descriptor) until it ends.
exec {install_lock}>web/.npm-install.lock
flock --exclusive "$install_lock"
start_beside "npm packages" scripts/setup.sh --npm
exec {install_lock}>&-
# The shell's build makes the one web export of the run (for the build's
# origin, which the browser tests' default port matches); the stub server is
# built once here, and the tests that start it find it up to date.
# Line tables are debug information enough for a failing test's backtrace,
# and build in two thirds of the time of full debug information.
# The web export waits for the npm packages and then builds while the shell
# compiles; the build ends when the export is in. So the compiler runs at a
# lower priority than the installs and the export, and fills the cores they
# leave. The export skips its own type check: the web type check step below
# checks the whole web app, the export's modules among it.
run_step "build" env VANTREL_BUILD_TYPE="${VANTREL_BUILD_TYPE:-Debug}" VANTREL_BUILD_DIR="$BUILD_DIR" \
  VANTREL_WEB_TYPES_CHECKED=1 \
  scripts/build.sh -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
  "-DCMAKE_CXX_COMPILER_LAUNCHER=nice;-n;10" "-DCMAKE_C_COMPILER_LAUNCHER=nice;-n;10"
finish_beside
run_step "stub build" node stub-server/scripts/build-if-stale.mjs
if ((${#failures[@]})); then
  echo "FAILED: ${failures[*]}"
  summary
  exit 1
fi

if [[ -f web/package.json ]]; then
  start_beside "web type check" bash -c "cd web && npm run --silent typecheck"
fi
run_step "shell tests" ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$JOBS"
if [[ -f web/package.json ]]; then
  finish_beside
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
