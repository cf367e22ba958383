#!/bin/sh
# Runs every fuzz target of a fuzz build for the given number of seconds,
# one after the other. New inputs go to a corpus folder inside the build
# folder; the committed seeds in fuzz/corpus/ are only read. A failing input
# is kept in the build folder's fuzz-artifacts/ and the run ends with 1.
#
# Usage: sh fuzz/run.sh BUILD_DIR SECONDS
set -eu
build=$1
seconds=$2
seeds=$(dirname "$0")/corpus

mkdir -p "$build/fuzz-artifacts"
for seed_dir in "$seeds"/*/; do
    target=$(basename "$seed_dir")
    corpus=$build/fuzz-corpus/$target
    log=$build/fuzz-artifacts/$target.log
    mkdir -p "$corpus"
    # -timeout: one input that takes this long counts as a hang; an input
    # that makes the process grow past 2 GB, or asks for 128 MB at once, fails.
    if "$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -malloc_limit_mb=128 \
        -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$target-" \
        "$corpus" "$seed_dir" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "fuzz_$target: ${runs:-?} inputs in ${seconds}s, all hold"
    else
        tail -n 40 "$log" >&2
        echo "fuzz_$target: FAILED (log: $log)" >&2
        exit 1
    fi
done
