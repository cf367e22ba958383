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

repo=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$repo/build-bench}
runs=${RUNS:-5}

cmake -S "$repo" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build_dir" -j 6 --target standings_page_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build_dir/bin/standings_page_bench" "$work"

times=""
run=1
while [ "$run" -le "$runs" ]; do
    mkdir "$work/browser$run"
    ms=$(/usr/bin/python3 "$repo/jury/tests/page_in_browser.py" "$work/standings.html" "$work/browser$run" --load-only |
        /usr/bin/python3 -c 'import json, sys; report = json.load(sys.stdin); assert len(report["initial"]) == 1000; print(round(report["loadMs"]))')
    times="$times $ms"
    run=$((run + 1))
done
echo "page opened, scripts done (ms):$times"
echo "$times" | tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{ t[NR] = $1 } END { print "median: " t[int((NR + 1) / 2)] " ms (at most 2000)" }'
