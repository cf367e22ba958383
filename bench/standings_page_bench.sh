#!/bin/sh
# The standings page and workbook of a contest at its largest, 1,000
# contestants with SQROOT and DETAILS of 20 tests and ABC, every report as
# long as a checker writes it (bench/standings_page_bench.cpp): the size of
# each file and the time each writer takes, then the page opened in headless
# Chromium RUNS times, the milliseconds from the start of loading to its
# scripts done (the page's load event) of each run and their median. The
# page must stay under 5 MB and open in under 2 seconds.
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
"$build/bin/standings_page_bench" "$work"

times=""
run=1
while [ "$run" -le "$runs" ]; do
    ms=$(page_load_ms "$work/standings.html" "$work/browser$run" 1000 | awk '{ printf "%.0f", $1 }')
    times="$times $ms"
    run=$((run + 1))
done
echo "page opened, scripts done (ms):$times"
echo "median: $(echo "$times" | tr ' ' '\n' | sed '/^$/d' | lower_median '%s') ms (at most 2000)"
