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
# Needs: cmake, a C++ compiler.
set -euo pipefail

runs=${1:-5}
shift || true
jobs=("$@")
((${#jobs[@]} > 0)) || jobs=(1 4 15 30 60)
repository=$(cd "$(dirname "$0")/.." && pwd)
build="$repository/build-bench-floor"
contestants=1000

cmake -S "$repository" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j 6 --target jury root_checker judge_floor_bench >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/judge_floor_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The reference: 20 tests, answers of 30 decimals, 5 points each; every
# contestant folder holds a right answer and, for the floor, the reference.
mkdir -p "$work/reference"
answers=()
for test in $(seq 1 20); do
    answers+=("$test.$(printf '%030d' "$((test * 7919))")")
done
{
    printf '20\r\n'
    for answer in "${answers[@]}"; do printf '5\r\n%s\r\n' "$answer"; done
} >"$work/reference/SQROOT.ORI"
for k in $(seq -w 1 "$contestants"); do
    folder="$work/room/c$k"
    mkdir -p "$folder"
    printf '%s\r\n' "${answers[@]}" >"$folder/SQROOT.SOL"
    cp "$work/reference/SQROOT.ORI" "$folder/"
done

echo "cores: $(nproc)"
"$build/bin/judge_floor_bench" "$build/bin/root_checker" "$build/bin/jury" "$work/reference" "$work/room" \
    "$runs" "${jobs[@]}"
