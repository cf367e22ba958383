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
# Environment: CONTESTANTS (default 1000).
# Needs: cmake, a C++ compiler, setsid, farm-bench.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=bench_common.sh
. "$(dirname "$0")/bench_common.sh"

runs=${1:-5}
build="$repository/build-bench-jury"
contestants=${CONTESTANTS:-1000}

build_programs "$build" jury root_solver root_checker
jury="$build/bin/jury"
checker="$build/bin/root_checker"
make_work jury_judge_bench

mkdir -p "$work/reference"
write_sqroot_reference "$work/reference/SQROOT.ORI"
# The loop runs in the contestants' folders, so they get the reference too;
# jury only ever copies answers out of them.
make_sqroot_room "$work/room" "$contestants" mixed "$work/reference/SQROOT.ORI"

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
