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

repo=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$repo/build-bench}
runs=${RUNS:-5}

cmake -S "$repo" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build_dir" -j 8 --target jury root_solver root_checker details_checker least_time_bench >/dev/null
bin=$build_dir/bin

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/folder" "$work/solver"
folder=$work/folder

awk 'BEGIN { printf "20\r\n"; for (t = 0; t < 20; t++) printf "65535\r\n10918\r\n" }' >"$folder/SQROOT.DAT"
cp "$folder/SQROOT.DAT" "$work/solver/"
(cd "$work/solver" && "$bin/root_solver")
awk 'BEGIN { printf "20\r\n" } { sub(/\r$/, ""); printf "5\r\n%s\r\n", $0 }' "$work/solver/SQROOT.SOL" >"$folder/SQROOT.ORI"

# Times below 10000 keep a row of 50 within the 255 characters the checker
# reads. The optimum stays 0 until jury solve gives the least time of each.
awk 'BEGIN {
    srand(2026); printf "20\r\n"
    for (t = 0; t < 20; t++) {
        printf "50 0 5\r\n"
        for (m = 0; m < 50; m++) {
            for (d = 0; d < 50; d++) printf "%s%d", (d ? "," : ""), int(rand() * 10000)
            printf "\r\n"
        }
    }
}' >"$work/solver/DETAILS.ORI"
"$bin/jury" solve details "$work/solver" | awk 'NR % 2 == 0 { sub(/\r$/, ""); print }' >"$work/least"
awk 'NR == FNR { least[FNR - 1] = $0; next }
     FNR > 1 && (FNR - 2) % 51 == 0 { $2 = least[(FNR - 2) / 51] }
     { print }' "$work/least" "$work/solver/DETAILS.ORI" >"$folder/DETAILS.ORI"

"$bin/jury" check "$folder" || { echo "the benchmark folder does not pass jury check" >&2; exit 1; }

. "$repo/bench/median_time.sh"

run_solver() { (cd "$work/solver" && "$bin/root_solver"); }
ratio() { echo "$1 $2" | awk '{ if ($2 > 0) printf "%.2f", $1 / $2; else print "-" }'; }

solver_time=$(median_time "$runs" run_solver)
check_time=$(median_time "$runs" "$bin/jury" check "$folder")

echo "jury check benchmark (median wall seconds of $runs runs)"
printf '%-52s %10s %10s\n' "command" "seconds" "ratio"
printf '%-52s %10s %10s\n' "root_solver on SQROOT.DAT (20 x N=65535 D=10918)" "$solver_time" "1.00"
printf '%-52s %10s %10s\n' "jury check (SQROOT.DAT, SQROOT.ORI, DETAILS.ORI)" "$check_time" "$(ratio "$check_time" "$solver_time")"

echo
"$bin/least_time_bench"
