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
# Environment: CONTESTANTS (default 1000).
# Needs: cmake, a C++ compiler, Debian's chromium and /usr/bin/python3.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=bench_common.sh
. "$(dirname "$0")/bench_common.sh"

pairs=${1:-5}
build="$repository/build-bench-contest"
contestants=${CONTESTANTS:-1000}

build_programs "$build" jury root_solver root_checker details_checker abc_checker
jury="$build/bin/jury"

make_work jury_contest_bench "${2:-}"
contest="$work/contest"
mkdir -p "$contest/sqroot" "$contest/details" "$contest/abc" "$contest/room" "$work/out"
printf 'title = "Олімпіада на %s учасників"\ndate = 2026-03-15\nabc_points = 20\n' "$contestants" >"$contest/contest.toml"

write_sqroot_reference "$contest/sqroot/SQROOT.ORI"
write_details_reference "$jury" "$contest/details/DETAILS.ORI"
"$jury" solve details "$contest/details" >"$work/DETAILS.SOL"
"$jury" solve abc >"$work/ABC.SOL"

make_sqroot_room "$contest/room" "$contestants" mixed
for k in $(seq -w 1 "$contestants"); do
    folder="$contest/room/c$k"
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
take_turns "$pairs" "$work/times" "$work/contest.sh" "$work/judges.sh"
awk '{ printf "%.4f %.4f %.4f\n", $1, $2, $1 / $2 }' "$work/times" >"$work/pairs"
printf '%-58s %s\n' "jury contest, four outputs (median wall seconds)" "$(cut -d' ' -f1 "$work/pairs" | lower_median '%.3f')"
printf '%-58s %s\n' "jury judge sqroot, details, abc one after another" "$(cut -d' ' -f2 "$work/pairs" | lower_median '%.3f')"
printf '%-58s %s\n' "ratio, pair by pair (median)" "$(cut -d' ' -f3 "$work/pairs" | lower_median '%.3f')"

# The page: its size, and its load in headless Chromium.
page="$work/out/standings.html"
echo "standings page: $(stat -c %s "$page") bytes"
if [ -x /usr/bin/chromium ] && [ -x /usr/bin/python3 ]; then
    loads=$(for _ in 1 2 3; do page_load_ms "$page" "$work/browser"; done | lower_median '%.3f')
    printf 'page loaded, scripts done (median of 3, ms): %s\n' "$loads"
fi
