#!/usr/bin/env bash
# The real program against a shop at size (see bench/scale.bench.mjs): the stub
# seeded at S, M or L, and the program's sign-in, counter, prints, pages and
# memory timed; several sizes in one run print side by side with the ratio of
# the last size to the first. Each size's first sign-in, memory, restart and
# offline figures are taken once, size after size; the per-bill and per-page
# figures then in rounds that measure every size in turn (in the order given,
# backwards every other round), so that each size's samples fall in the same
# minutes. Each size keeps a seeded stub and a program profile of its own.
#   bench/scale.sh [S|M|L]...        (default S)
#   VANTREL_BINARY          the program (default: build/src/lib/vantrel)
#   VANTREL_SERVER_ORIGIN   the origin the program's export was built for (default http://127.0.0.1:8787);
#                           a relay there counts the bytes and passes to the stub of the size being measured
#   SCALE_OFFLINE           1: also the cold start without the server and the offline bills at every size; 0: never (default: at L)
#   SCALE_ROUNDS            rounds over the sizes that each per-bill and per-page figure's samples are spread over
#                           (default 5); a round restarts the program on each size's profile
#   SCALE_BILLS, SCALE_PAGE_CHANGES, SCALE_OFFLINE_BILLS   how many (default 20, 100, 50)
#   SCALE_PRINTS            bills printed on each paper (80 mm, A4), a print's figure the median of them (default 5)
#   SCALE_PAGE_ROUNDS       changes to each page, a page change's figure the median of them (default 5)
#   SCALE_TRACE=1           each timed page change also prints where its time went (the document's steps and calls,
#                           the network process's CPU and file I/O, the device store's database files and log)
#   SCALE_ONLY=pages        after the first sign-in only the bills and the page changes (with the stub's
#                           time on each page's calls), in rounds; SCALE_BILLS=0 leaves the bills out too
#   SCALE_ONLY=history      after the first sign-in only the bill history's search, in rounds, each search's time
#                           split into the typing, the wait for its request, the request (the stub's time on it)
#                           and the answer to the row on screen; SCALE_ONLY=pages,history both
#   SCALE_HISTORY_SEARCHES  history searches over the rounds, the figure the median of them (default SCALE_ROUNDS)
#   SCALE_DAYONE=0          leave out day one (bills on another new computer while its first pull runs)
#   SCALE_DAYONE_BILLS      day one's bills, at most (default 5; fewer if the first pull ends before)
#   SCALE_MEMORY_BILLS      bills over which the web process's memory is read, after 10, 100, 200, 300 and
#                           the last (default 300; 0 leaves it out); SCALE_MEMORY_BILLS_LIMIT_S their bound (3600)
#   SCALE_LOAD_LIMIT        a timed figure taken while the 1-minute load is above this is refused, printed as
#                           "refused" with the load (default: the machine's core count)
#   SCALE_USABLE_LIMIT_S, SCALE_CATALOGUE_LIMIT_S, SCALE_STEP_LIMIT_S, SCALE_BILLS_LIMIT_S, SCALE_PAGE_CHANGES_LIMIT_S,
#   SCALE_OFFLINE_BILLS_LIMIT_S, SCALE_SYNC_LIMIT_S
#                           the bounds after which a figure prints as "over N s", or a series stops and says how far it got
#                           (default 180, 900, 120, 900, 900, 900, 600; the bills' bound is shared out over the rounds)
#   BENCH_CORES, BENCH_CPU_QUOTA   run again with the program pinned to N cores and under a CPU quota
#                           in percent of them (see bench/cpu-limit.mjs), e.g. BENCH_CORES=2 BENCH_CPU_QUOTA=40;
#                           the limited run prints each figure beside the unlimited run's, with their ratio
# Scans are sent as a wedge scanner sends them (keys 1 ms apart and Enter); every timed figure has the CPU
# seconds of the program's processes and of its web processes beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
for size in "$@"; do
  case "$size" in S | M | L) ;; *) echo "scale.sh: sizes are S, M and L, not \"$size\"" >&2; exit 2 ;; esac
done
export VANTREL_BINARY="${VANTREL_BINARY:-$PWD/build/src/lib/vantrel}"
source bench/limits.sh
# The unlimited run's figures, for the limited run to print its own beside.
SCALE_UNLIMITED_RESULTS="$(mktemp -t vantrel-scale-unlimited-XXXXXX.json)"
export SCALE_UNLIMITED_RESULTS
trap 'rm -f "$SCALE_UNLIMITED_RESULTS"' EXIT
run_unlimited_and_limited xvfb-run -a -s "-screen 0 1600x1000x24" node bench/scale.bench.mjs "$@"
