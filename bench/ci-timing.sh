#!/usr/bin/env bash
# Times the test command as CI runs it: `.ci/run` in a fresh clone of this
# repository's checked-out commit, then prints the total and each step's
# seconds (from the test command's own timing line).
#
#   bench/ci-timing.sh [--cores N] [--keep]
#     --cores N   pin the run to the first N cores (taskset -c 0..N-1); the test
#                 command takes its parallelism from the cores it may use
#     --keep      keep the clone (its path is printed)
#   CI_TIMING_LOG  where the run's output goes (default: beside the clone)
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
cores=""
keep=0
while (($#)); do
  case "$1" in
    --cores)
      cores="${2:?--cores needs a number}"
      shift 2
      ;;
    --keep)
      keep=1
      shift
      ;;
    *)
      echo "usage: $0 [--cores N] [--keep]" >&2
      exit 2
      ;;
  esac
done

work="$(mktemp -d "${TMPDIR:-/tmp}/vantrel-ci-timing.XXXXXX")"
cleanup() { if ((keep == 0)); then rm -rf "$work"; else echo "clone kept in $work/clone"; fi; }
trap cleanup EXIT
log="${CI_TIMING_LOG:-$work/run.log}"

git clone --quiet --no-hardlinks "$repo" "$work/clone"
git -C "$work/clone" checkout --quiet "$(git -C "$repo" rev-parse HEAD)"

pin=()
if [[ -n "$cores" ]]; then
  if ! [[ "$cores" =~ ^[1-9][0-9]*$ ]]; then
    echo "--cores needs a whole number above 0, not \"$cores\"" >&2
    exit 2
  fi
  pin=(taskset -c "0-$((cores - 1))")
fi

echo "ci-timing: $(git -C "$repo" rev-parse --short HEAD), cores: ${cores:-all ($(nproc))}, log: $log"
start=$(date +%s.%N)
status=0
"${pin[@]}" "$work/clone/.ci/run" >"$log" 2>&1 || status=$?
end=$(date +%s.%N)

total=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.0f", b - a }')
echo "ci-timing: .ci/run exited $status after ${total} s ($(awk -v t="$total" 'BEGIN { printf "%.1f", t / 60 }') min)"
steps="$(grep '^Timing ' "$log" | tail -1 || true)"
if [[ -n "$steps" ]]; then
  echo "ci-timing: ${steps}"
else
  echo "ci-timing: the run printed no timing line; its last lines:"
  tail -20 "$log"
fi
exit "$status"
