#!/usr/bin/env bash
# Benchmark of jury judge on a room of 1,000 SQROOT contestants with 20 tests.
#
# Builds jury and root_checker (Release) in their own build folder, makes a
# room of 1,000 contestant folders (most answers right, some with a wrong
# digit, a missing line or LF line ends) and times, with farm-bench, side by
# side in one call:
#   A: jury judge sqroot REFERENCE room/*  (parallel, --jobs = the cores)
#   B: a plain sequential shell loop that runs root_checker without a
#      terminal (setsid, stdin from /dev/null) in each contestant folder,
#      which holds a copy of SQROOT.ORI beside the answer (made beforehand,
#      outside the timing).
# Prints farm-bench's report: A's and B's wall seconds and the ratio A/B.
#
# Target: A/B at most 0.25 on a machine with 4 or more cores.
#
# Usage: bench/jury_judge_bench.sh [runs]   (default 5 runs per command)
# Needs: cmake, a C++ compiler, setsid, farm-bench.
set -euo pipefail

runs=${1:-5}
repository=$(cd "$(dirname "$0")/.." && pwd)
build="$repository/build-bench-jury"
contestants=1000

cmake -S "$repository" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j8 --target jury root_checker >/dev/null
jury="$build/bin/jury"
checker="$build/bin/root_checker"

work=$(mktemp -d "${TMPDIR:-/tmp}/jury_judge_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The reference: 20 tests, answers of 30 decimals, 5 points each.
mkdir -p "$work/reference"
answers=()
for test in $(seq 1 20); do
    answers+=("$test.$(printf '%030d' "$((test * 7919))")")
done
{
    printf '20\r\n'
    for answer in "${answers[@]}"; do printf '5\r\n%s\r\n' "$answer"; done
} >"$work/reference/SQROOT.ORI"

right=$(for answer in "${answers[@]}"; do printf '%s\r\n' "$answer"; done)
for k in $(seq -w 1 "$contestants"); do
    folder="$work/room/c$k"
    mkdir -p "$folder"
    case $((10#$k % 10)) in
        7) printf '%s\r\n' "${answers[@]:0:12}" >"$folder/SQROOT.SOL" ;;
        8) printf '%s\n' "${answers[@]}" >"$folder/SQROOT.SOL" ;;
        9) printf '%s\r\n' "${answers[@]}" | sed '5s/0/9/' >"$folder/SQROOT.SOL" ;;
        *) printf '%s\r\n' "${answers[@]}" >"$folder/SQROOT.SOL" ;;
    esac
done
# The loop runs in the contestants' folders, so they get the reference too;
# jury only ever copies answers out of them.
for folder in "$work"/room/*; do cp "$work/reference/SQROOT.ORI" "$folder/"; done

cat >"$work/loop.sh" <<LOOP
#!/bin/sh
for folder in "$work"/room/*; do
    (cd "\$folder" && setsid "$checker" </dev/null >/dev/null 2>&1)
done
LOOP
chmod +x "$work/loop.sh"

# Both must give the same totals; the loop's are read from the console text.
"$jury" judge sqroot "$work/reference" "$work"/room/* --csv "$work/jury.csv" >/dev/null
jury_sum=$(tail -n +2 "$work/jury.csv" | awk -F, '{ s += $22 } END { print s }')
loop_sum=$(for folder in "$work"/room/*; do
    (cd "$folder" && setsid "$checker" </dev/null 2>&1 >/dev/null | tr -d '\r' | sed -n 's/^Загальна сума: \([0-9-]*\) балів$/\1/p')
done | awk '{ s += $1 } END { print s }')
echo "sum of the totals: jury $jury_sum, loop $loop_sum"
[ "$jury_sum" = "$loop_sum" ] || { echo "the totals differ" >&2; exit 1; }

echo "cores: $(nproc)"
farm-bench -n "$runs" --timeout 600 --vs "$work/loop.sh" -- \
    sh -c "exec '$jury' judge sqroot '$work/reference' '$work'/room/* >/dev/null"
