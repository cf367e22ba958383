#!/bin/sh
# Times `jury check` side by side with root_solver's own run on the same
# SQROOT.DAT, in one run. The folder holds what a jury checks before a
# contest at its largest:
#   SQROOT.DAT   20 tests of N = 65535, D = 10918, the largest that completes;
#   SQROOT.ORI   made from it (root_solver's lines, 5 points each);
#   DETAILS.ORI  20 tests of n = 50, random times, the optimum filled in by
#                `jury solve details`.
# jury check runs root_solver once, so its time is root_solver's plus its own
# reading, the comparison and the two dry runs; the ratio is to stay at most
# 1.5. Each time is the median of RUNS whole-process runs (wall clock); the
# folder must pass `jury check` (exit 0) first. Last, the least possible time
# of single n = 50 tables (bench/least_time_bench.cpp).
#
# Usage: bench/jury_check_bench.sh [BUILD_DIR]   (default: build-bench)
# Environment: RUNS (default 5).
set -eu
# shellcheck source-path=SCRIPTDIR source=bench_common.sh
. "$(dirname "$0")/bench_common.sh"

build=${1:-$repository/build-bench}
runs=${RUNS:-5}

build_programs "$build" jury root_solver root_checker details_checker least_time_bench
bin=$build/bin

make_work jury_check_bench
mkdir "$work/folder" "$work/solver"
folder=$work/folder

awk 'BEGIN { printf "20\r\n"; for (t = 0; t < 20; t++) printf "65535\r\n10918\r\n" }' >"$folder/SQROOT.DAT"
cp "$folder/SQROOT.DAT" "$work/solver/"
(cd "$work/solver" && "$bin/root_solver")
awk 'BEGIN { printf "20\r\n" } { sub(/\r$/, ""); printf "5\r\n%s\r\n", $0 }' "$work/solver/SQROOT.SOL" >"$folder/SQROOT.ORI"
write_details_reference "$bin/jury" "$folder/DETAILS.ORI"

"$bin/jury" check "$folder" || { echo "the benchmark folder does not pass jury check" >&2; exit 1; }

run_solver() { (cd "$work/solver" && "$bin/root_solver"); }

solver_time=$(median_time "$runs" run_solver)
check_time=$(median_time "$runs" "$bin/jury" check "$folder")

echo "jury check benchmark (median wall seconds of $runs runs)"
printf '%-52s %10s %10s\n' "command" "seconds" "ratio"
printf '%-52s %10s %10s\n' "root_solver on SQROOT.DAT (20 x N=65535 D=10918)" "$solver_time" "1.00"
printf '%-52s %10s %10s\n' "jury check (SQROOT.DAT, SQROOT.ORI, DETAILS.ORI)" "$check_time" "$(ratio '%.2f' "$check_time" "$solver_time")"

echo
"$bin/least_time_bench"
