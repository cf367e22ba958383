#!/usr/bin/env bash
# Benchmark of jury contest on a contest of 1,000 contestants: SQROOT with
# 20 tests, DETAILS with 20 tests of n = 50, and ABC.
#
# Builds jury and the checkers (Release) in their own build folder, makes the
# contest folder (most answers right; some with a wrong digit, a missing line,
# LF line ends, a wrong schedule or a rejected string) and compares, in turns
# (A B A B ...), the wall time of
#   A: jury contest CONTEST --csv --json --html --xlsx   (contest.sh)
#   B: jury judge sqroot, details and abc on the same room, one after another,
#      each with --csv                                    (judges.sh)
# both with --jobs = the cores. The sums of the totals must agree first. Then
# the standings page: its size, and the milliseconds from the start of its
# loading in headless Chromium to its scripts done (the load event's end).
#
# Target: A/B at most 1.2; the page under 5 MB and done in under 2 s.
#
# Usage: bench/jury_contest_bench.sh [PAIRS] [KEEP_FOLDER]
#   PAIRS: timed pairs (default 5). KEEP_FOLDER: make the contest and the two
#   scripts there and keep them, for a timing tool of one's own.
# Needs: cmake, a C++ compiler, Debian's chromium and /usr/bin/python3.
set -euo pipefail

pairs=${1:-5}
repository=$(cd "$(dirname "$0")/.." && pwd)
build="$repository/build-bench-contest"
contestants=1000

cmake -S "$repository" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j 6 --target jury root_solver root_checker details_checker abc_checker >/dev/null
jury="$build/bin/jury"

if [ $# -ge 2 ]; then
    work=$2
    rm -rf "$work"
    mkdir -p "$work"
else
    work=$(mktemp -d "${TMPDIR:-/tmp}/jury_contest_bench.XXXXXX")
    trap 'rm -rf "$work"' EXIT
fi
contest="$work/contest"
mkdir -p "$contest/sqroot" "$contest/details" "$contest/abc" "$contest/room" "$work/out"
printf 'title = "Олімпіада на 1000 учасників"\ndate = 2026-03-15\nabc_points = 20\n' >"$contest/contest.toml"

# SQROOT: 20 tests, answers of 30 decimals, 5 points each.
answers=()
for test in $(seq 1 20); do answers+=("$test.$(printf '%030d' "$((test * 7919))")"); done
{
    printf '20\r\n'
    for answer in "${answers[@]}"; do printf '5\r\n%s\r\n' "$answer"; done
} >"$contest/sqroot/SQROOT.ORI"

# DETAILS: 20 tests of n = 50, random times below 10000 (a row of 50 stays
# within the 255 characters the checker reads), the optimum of each the least
# time `jury solve details` finds.
awk 'BEGIN {
    srand(2026); printf "20\r\n"
    for (t = 0; t < 20; t++) {
        printf "50 0 5\r\n"
        for (m = 0; m < 50; m++) {
            for (d = 0; d < 50; d++) printf "%s%d", (d ? "," : ""), int(rand() * 10000)
            printf "\r\n"
        }
    }
}' >"$work/DETAILS.ORI"
"$jury" solve details "$work" | awk 'NR % 2 == 0 { sub(/\r$/, ""); print }' >"$work/least"
awk 'NR == FNR { least[FNR - 1] = $0; next }
     FNR > 1 && (FNR - 2) % 51 == 0 { $2 = least[(FNR - 2) / 51] }
     { print }' "$work/least" "$work/DETAILS.ORI" >"$contest/details/DETAILS.ORI"
"$jury" solve details "$contest/details" >"$work/DETAILS.SOL"
"$jury" solve abc >"$work/ABC.SOL"

for k in $(seq -w 1 "$contestants"); do
    folder="$contest/room/c$k"
    mkdir -p "$folder"
    case $((10#$k % 10)) in
        7) printf '%s\r\n' "${answers[@]:0:12}" >"$folder/SQROOT.SOL" ;;
        8) printf '%s\n' "${answers[@]}" >"$folder/SQROOT.SOL" ;;
        9) printf '%s\r\n' "${answers[@]}" | sed '5s/0/9/' >"$folder/SQROOT.SOL" ;;
        *) printf '%s\r\n' "${answers[@]}" >"$folder/SQROOT.SOL" ;;
    esac
    case $((10#$k % 7)) in
        3) head -c 400 "$work/DETAILS.SOL" >"$folder/DETAILS.SOL" ;;
        5) ;;  # no DETAILS.SOL
        *) cp "$work/DETAILS.SOL" "$folder/DETAILS.SOL" ;;
    esac
    case $((10#$k % 3)) in
        0) printf 'abcabc\r\n' >"$folder/ABC.SOL" ;;
        *) cp "$work/ABC.SOL" "$folder/ABC.SOL" ;;
    esac
done
"$jury" check "$contest/sqroot" >/dev/null 2>&1 && "$jury" check "$contest/details" >/dev/null 2>&1 ||
    { echo "the contest's reference files do not pass jury check" >&2; exit 1; }

cat >"$work/contest.sh" <<SCRIPT
#!/bin/sh
exec "$jury" contest "$contest" --csv "$work/out/s.csv" --json "$work/out/s.json" \\
    --html "$work/out/standings.html" --xlsx "$work/out/s.xlsx" >/dev/null
SCRIPT
cat >"$work/judges.sh" <<SCRIPT
#!/bin/sh
for task in sqroot details abc; do
    "$jury" judge "\$task" "$contest/\$task" "$contest"/room/* --csv "$work/out/\$task.csv" >/dev/null || exit \$?
done
SCRIPT
chmod +x "$work/contest.sh" "$work/judges.sh"

# Both give the same sum of all totals (ABC in points on both sides).
"$work/judges.sh"
"$work/contest.sh"
judged=$(for task in sqroot details abc; do
    tail -n +2 "$work/out/$task.csv" | awk -F, -v task=$task '{ s += (task == "abc" ? 20 * $(NF - 1) : $(NF - 1)) } END { print s }'
done | awk '{ s += $1 } END { print s }')
ranked=$(tail -n +2 "$work/out/s.csv" | awk -F, '{ s += $6 } END { print s }')
echo "sum of all totals: jury judge x3 $judged, jury contest $ranked"
[ "$judged" = "$ranked" ] || { echo "the sums differ" >&2; exit 1; }

if [ $# -ge 2 ]; then
    echo "kept: $work (contest.sh, judges.sh)"
fi

echo "cores: $(nproc)"
now() { date +%s.%N; }
: >"$work/times"
for pair in $(seq 1 "$pairs"); do
    start=$(now); "$work/contest.sh"; middle=$(now); "$work/judges.sh"; end=$(now)
    echo "$start $middle $end" | awk '{ printf "%.4f %.4f %.4f\n", $2 - $1, $3 - $2, ($2 - $1) / ($3 - $2) }' >>"$work/times"
done
median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.3f", v[int((NR + 1) / 2)] }'; }
printf '%-58s %s\n' "jury contest, four outputs (median wall seconds)" "$(cut -d' ' -f1 "$work/times" | median)"
printf '%-58s %s\n' "jury judge sqroot, details, abc one after another" "$(cut -d' ' -f2 "$work/times" | median)"
printf '%-58s %s\n' "ratio, pair by pair (median)" "$(cut -d' ' -f3 "$work/times" | median)"

# The page: its size, and its load in headless Chromium.
page="$work/out/standings.html"
echo "standings page: $(stat -c %s "$page") bytes"
if [ -x /usr/bin/chromium ] && [ -x /usr/bin/python3 ]; then
    mkdir -p "$work/browser"
    for run in 1 2 3; do
        rm -rf "$work/browser/profile"
        /usr/bin/python3 "$repository/jury/tests/page_in_browser.py" "$page" "$work/browser" --load-only |
            /usr/bin/python3 -c 'import json, sys; print(json.load(sys.stdin)["loadMs"])'
    done | median | xargs printf 'page loaded, scripts done (median of 3, ms): %s\n'
fi
