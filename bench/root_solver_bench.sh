#!/bin/sh
# Times root_solver side by side with bc and with the plain transcription of
# its arithmetic (root_solver_plain), in one run:
#   1. N = 65535, D = 10918, the largest test that completes, against
#      echo "scale=10918; sqrt(65535)" | BC_LINE_LENGTH=0 bc
#   2. a SQROOT.DAT of 65535 tests, N = 1 .. 65535, each with D = 20,
#      against bc computing the same roots at scale 20 in one process.
# Each time is the median of RUNS whole-process runs (wall clock); every
# output is checked against bc's digits or the plain solver's bytes first.
#
# Usage: bench/root_solver_bench.sh [BUILD_DIR]   (default: build-bench)
# Environment: RUNS (default 5), PLAIN_RUNS (default 3).
set -eu
# shellcheck source-path=SCRIPTDIR source=bench_common.sh
. "$(dirname "$0")/bench_common.sh"

build=${1:-$repository/build-bench}
runs=${RUNS:-5}
plain_runs=${PLAIN_RUNS:-3}

command -v bc >/dev/null || { echo "bc is needed for the comparison" >&2; exit 1; }

# root_solver_plain is built with the tests.
bench_build_testing=ON build_programs "$build" root_solver root_solver_plain
solver=$build/bin/root_solver
plain=$build/bin/root_solver_plain

make_work root_solver_bench
mkdir "$work/largest" "$work/many"
printf '1\r\n65535\r\n10918\r\n' >"$work/largest/SQROOT.DAT"
awk 'BEGIN { printf "65535\r\n"; for (n = 1; n <= 65535; n++) printf "%d\r\n20\r\n", n }' \
    >"$work/many/SQROOT.DAT"

run_in() { (cd "$1" && shift && "$@"); }
bc_root() { echo "scale=10918; sqrt(65535)" | BC_LINE_LENGTH=0 bc; }
bc_many() { echo "scale=20; for (n = 1; n <= 65535; n++) sqrt(n)" | BC_LINE_LENGTH=0 bc; }

# The outputs first: the same digits as bc, the same bytes as the plain solver.
run_in "$work/largest" "$solver"
bc_root | tr -d '\n' >"$work/bc_digits"
tr -d '\r\n' <"$work/largest/SQROOT.SOL" | cmp -s - "$work/bc_digits" ||
    { echo "root_solver and bc differ on N = 65535, D = 10918" >&2; exit 1; }
run_in "$work/many" "$solver"
cp "$work/many/SQROOT.SOL" "$work/many_fast.SOL"
run_in "$work/many" "$plain"
cmp -s "$work/many/SQROOT.SOL" "$work/many_fast.SOL" ||
    { echo "root_solver and root_solver_plain differ on the 65535 tests" >&2; exit 1; }

bc_largest=$(median_time "$runs" bc_root)
solver_largest=$(median_time "$runs" run_in "$work/largest" "$solver")
plain_largest=$(median_time "$plain_runs" run_in "$work/largest" "$plain")
bc_many_time=$(median_time "$runs" bc_many)
solver_many=$(median_time "$runs" run_in "$work/many" "$solver")
plain_many=$(median_time "$plain_runs" run_in "$work/many" "$plain")

echo "root_solver benchmark (median wall seconds; runs: $runs, plain: $plain_runs)"
printf '%-44s %10s %12s\n' "input / program" "seconds" "bc / this"
printf '%-44s %10s %12s\n' "N=65535 D=10918: bc" "$bc_largest" "1.0"
printf '%-44s %10s %12s\n' "N=65535 D=10918: root_solver" "$solver_largest" "$(ratio %.1f "$bc_largest" "$solver_largest")"
printf '%-44s %10s %12s\n' "N=65535 D=10918: root_solver_plain" "$plain_largest" "$(ratio %.1f "$bc_largest" "$plain_largest")"
printf '%-44s %10s %12s\n' "65535 tests D=20: bc" "$bc_many_time" "1.0"
printf '%-44s %10s %12s\n' "65535 tests D=20: root_solver" "$solver_many" "$(ratio %.1f "$bc_many_time" "$solver_many")"
printf '%-44s %10s %12s\n' "65535 tests D=20: root_solver_plain" "$plain_many" "$(ratio %.1f "$bc_many_time" "$plain_many")"
echo "plain / root_solver: largest $(ratio %.1f "$plain_largest" "$solver_largest"), 65535 tests $(ratio %.1f "$plain_many" "$solver_many")"
