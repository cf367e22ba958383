#!/usr/bin/env bash
# jury judge against the floor of judging a room on this machine: 1,000
# SQROOT contestants of 20 tests, the checker started in N threads on the
# same prepared folders with nothing copied or read back
# (bench/judge_floor_bench.cpp), taken in turn with `jury judge --jobs N`.
# Prints each one's median wall seconds and the ratio jury/floor for
# N = 1, 4, 15, 30 and 60 (or the numbers given after RUNS).
#
# Targets: jury/floor at most 1.5; jury at --jobs 60 at most 10 % slower than
# at --jobs 15 on 15 cores.
#
# Usage: bench/judge_floor_bench.sh [RUNS [JOBS...]]   (default 5 runs)
# Environment: CONTESTANTS (default 1000).
# Needs: cmake, a C++ compiler.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=bench_common.sh
. "$(dirname "$0")/bench_common.sh"

runs=${1:-5}
shift || true
jobs=("$@")
((${#jobs[@]} > 0)) || jobs=(1 4 15 30 60)
build="$repository/build-bench-floor"
contestants=${CONTESTANTS:-1000}

build_programs "$build" jury root_solver root_checker judge_floor_bench
make_work judge_floor_bench

# Every contestant folder holds a right answer and, for the floor, the
# reference.
mkdir -p "$work/reference"
write_sqroot_reference "$work/reference/SQROOT.ORI"
make_sqroot_room "$work/room" "$contestants" right "$work/reference/SQROOT.ORI"

echo "cores: $(nproc)"
"$build/bin/judge_floor_bench" "$build/bin/root_checker" "$build/bin/jury" "$work/reference" "$work/room" \
    "$runs" "${jobs[@]}"
