#!/usr/bin/env bash
# Benchmark of the sandbox's cost in jury run: 1,000 SQROOT contestants,
# each with the same ready program (a static executable that only writes
# its answer; nothing to compile), judged by jury run.
#
# Builds jury, limited_run, root_solver (the reference check jury run makes
# first runs it) and root_checker (Release) in their own build folder and
# times, in pairs taken in turn (A B A B ...) so that a drift of the
# machine's speed moves both alike:
#   A: jury run --jobs 1               (each program in bubblewrap, and in a
#                                       cgroup of its own made and removed
#                                       per run where the machine has them)
#   B: jury run --jobs 1 --no-sandbox  (the same program run directly, with
#                                       JURY_CGROUPS=off: no cgroup either)
#   C: jury run                        (in bubblewrap, --jobs = the cores)
# and prints the median wall seconds of each, the sandbox's cost per run
# ((A - B) / 1,000, at the median of the pairs) and C/A.
#
# Targets: at most 15 ms more per run in the sandbox; C/A at most 0.25.
#
# Usage: bench/jury_run_bench.sh [pairs]   (default 3)
# Environment: CONTESTANTS (default 1000).
# Needs: cmake, a C++ compiler, gcc with static libc, bubblewrap.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=bench_common.sh
. "$(dirname "$0")/bench_common.sh"

pairs=${1:-3}
build="$repository/build-bench-run"
contestants=${CONTESTANTS:-1000}

build_programs "$build" jury limited_run root_solver root_checker
jury="$build/bin/jury"
make_work jury_run_bench

mkdir -p "$work/reference"
printf '1\r\n2\r\n3\r\n' >"$work/reference/SQROOT.DAT"
printf '1\r\n10\r\n1.414\r\n' >"$work/reference/SQROOT.ORI"
cat >"$work/answer.c" <<'PROGRAM'
#include <stdio.h>
int main(void) {
    FILE *answer = fopen("SQROOT.SOL", "wb");
    return answer == NULL || fputs("1.414\r\n", answer) < 0 || fclose(answer) != 0;
}
PROGRAM
gcc -O2 -static -o "$work/sqroot" "$work/answer.c"
for k in $(seq -w 1 "$contestants"); do
    mkdir -p "$work/room/c$k"
    cp "$work/sqroot" "$work/room/c$k/sqroot"
done

# Every run must give every contestant the full 10 points.
"$jury" run sqroot "$work/reference" "$work"/room/* --csv "$work/check.csv" >/dev/null
# The usage column found by its name: the CSV gains columns after it.
usage=$(awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "usage") column = i }
                 NR == 2 { print $column }' "$work/check.csv")
total=$(tail -n +2 "$work/check.csv" | awk -F, '{ s += $3 } END { print s }')
[ "$total" = "$((10 * contestants))" ] || { echo "totals: $total, not $((10 * contestants))" >&2; exit 1; }

# The median of the pairs; for an even count, the mean of the middle two.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

room=("$work"/room/*)
sandboxed() { "$jury" run sqroot "$work/reference" "${room[@]}" --jobs 1; }
direct() { JURY_CGROUPS=off "$jury" run sqroot "$work/reference" "${room[@]}" --jobs 1 --no-sandbox; }
every_core() { "$jury" run sqroot "$work/reference" "${room[@]}"; }
for figure in a b c cost ratio; do : >"$work/$figure"; done
for pair in $(seq 1 "$pairs"); do
    take_turns 1 "$work/turns" sandboxed direct every_core
    read -r a b c < <(awk '{ printf "%.3f %.3f %.3f\n", $1, $2, $3 }' "$work/turns")
    echo "pair $pair: sandboxed $a s, direct $b s, sandboxed with every core $c s"
    echo "$a" >>"$work/a"
    echo "$b" >>"$work/b"
    echo "$c" >>"$work/c"
    echo "scale=3; ($a - $b) * 1000 / $contestants" | bc >>"$work/cost"
    echo "scale=3; $c / $a" | bc >>"$work/ratio"
done
echo "cores: $(nproc); usage measured: $usage (box: a cgroup per run; per process: no cgroups here)"
echo "median wall seconds: sandboxed $(median <"$work/a"), direct $(median <"$work/b"), sandboxed with --jobs $(nproc) $(median <"$work/c")"
echo "the sandbox's cost per run, median of the pairs: $(median <"$work/cost") ms"
echo "every core against one, median of the pairs: $(median <"$work/ratio")"
