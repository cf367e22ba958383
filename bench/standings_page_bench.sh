#!/bin/sh
# The standings page and workbook of a contest at its largest, 1,000
# contestants with SQROOT and DETAILS of 20 tests and ABC, every report as
# long as a checker writes it (bench/standings_page_bench.cpp): the size of
# each file and the time each writer takes, then the page opened in headless
# Chromium RUNS times, the milliseconds from the start of loading to its
# scripts done (the page's load event) of each run and their median; then
# the same for the contest of programs (each protocol with its runs, one
# compile log in ten). Each page must stay under 5 MB and open in under 2
# seconds.
#
# Usage: bench/standings_page_bench.sh [BUILD_DIR]   (default: build-bench)
# Environment: RUNS (default 5).
set -eu
# shellcheck source-path=SCRIPTDIR source=bench_common.sh
. "$(dirname "$0")/bench_common.sh"

build=${1:-$repository/build-bench}
runs=${RUNS:-5}

build_programs "$build" standings_page_bench
make_work standings_page_bench

# The page in FOLDER opened RUNS times.
open_page() {
    times=""
    run=1
    while [ "$run" -le "$runs" ]; do
        ms=$(page_load_ms "$1/standings.html" "$1/browser$run" 1000 | awk '{ printf "%.0f", $1 }')
        times="$times $ms"
        run=$((run + 1))
    done
    echo "page opened, scripts done (ms):$times"
    echo "median: $(echo "$times" | tr ' ' '\n' | sed '/^$/d' | lower_median '%s') ms (at most 2000)"
}

echo "== answers =="
"$build/bin/standings_page_bench" "$work"
open_page "$work"
echo "== programs =="
mkdir "$work/programs"
"$build/bin/standings_page_bench" "$work/programs" programs
open_page "$work/programs"
