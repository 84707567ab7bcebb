# Sourced by the benchmarks that drive the real program: runs a benchmark
# command as given and, when BENCH_CPU_QUOTA or BENCH_CORES is set, once more
# with the program limited (bench/cpu-limit.mjs), so the figures print both ways.
#   BENCH_CORES       pin the program to the first N cores
#   BENCH_CPU_QUOTA   a CPU quota in percent of those cores (e.g. 40), set through a cgroup
run_unlimited_and_limited() {
  local status=0
  if [[ -z "${BENCH_CPU_QUOTA:-}" && -z "${BENCH_CORES:-}" ]]; then
    "$@"
    return
  fi
  echo "=== the program unlimited ==="
  env -u BENCH_CPU_QUOTA -u BENCH_CORES "$@" || status=$?
  echo
  echo "=== the program limited ==="
  node bench/cpu-limit.mjs "$@" || status=$?
  return "$status"
}
