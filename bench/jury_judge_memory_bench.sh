#!/usr/bin/env bash
# Peak memory of jury judge on large answers: how much of an answer jury
# holds while it copies it into a contestant's scratch folder.
#
# Builds jury and root_checker (Release) in their own build folder and
# measures, with GNU time's maximum resident set size, three rooms:
#   1. 15 answers of 60 MB each, --jobs 15, as submitted
#   2. the same with --line-ends crlf (each lone LF turned into CR LF)
#   3. 4 sparse answers of 1 GiB each (a line, then holes), --jobs 4,
#      --max-size 1073741824, --line-ends crlf; also the scratch disk used
#      while they are judged (the copies keep the answers' holes)
# Each figure is printed beside the one the same room took when answers were
# read whole into memory (the reference of the fault report: 781 MB, 1.46 GB
# and 4.2 GB with 4 GiB of scratch disk). A second jury binary can be given
# to measure it side by side on the same rooms.
#
# Target: at most 64 MB for rooms 1 and 2.
#
# Usage: bench/jury_judge_memory_bench.sh [other-jury-binary]
# Needs: cmake, a C++ compiler, GNU time (/usr/bin/time).
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=bench_common.sh
. "$(dirname "$0")/bench_common.sh"

build="$repository/build-bench-jury"
other=${1:-}

build_programs "$build" jury root_checker
jury="$build/bin/jury"
make_work jury_memory_bench
mkdir -p "$work/reference" "$work/tmp"
printf '2\r\n40\r\n1.414\r\n60\r\n1.732\r\n' > "$work/reference/SQROOT.ORI"

# 60 MB answers with LF line ends: the two answers, then lines of digits.
for k in $(seq 1 15); do
    mkdir -p "$work/large/c$k"
    { printf '1.414\n1.732\n'; head -c 60000000 /dev/zero | tr '\0' '7' | fold -w 100; } > "$work/large/c$k/SQROOT.SOL"
done
for k in $(seq 1 4); do
    mkdir -p "$work/sparse/s$k"
    printf '1.414\n1.732\n' > "$work/sparse/s$k/SQROOT.SOL"
    truncate -s 1073741824 "$work/sparse/s$k/SQROOT.SOL"
done

# Peak resident memory in MB of one jury judge run, and (for the sparse room)
# the most scratch disk seen in use meanwhile.
peak_megabytes() {
    local binary=$1
    shift
    echo $(( $(peak_kilobytes env TMPDIR="$work/tmp" "$binary" judge sqroot "$work/reference" "$@") / 1024 ))
}
sparse_run() {
    local binary=$1 most=0 used
    peak_kilobytes env TMPDIR="$work/tmp" "$binary" judge sqroot "$work/reference" \
        --jobs 4 --max-size 1073741824 --line-ends crlf "$work"/sparse/* >"$work/sparse_peak" &
    local run=$!
    while kill -0 "$run" 2>/dev/null; do
        used=$(du -sm "$work/tmp" 2>/dev/null | cut -f1)
        (( used > most )) && most=$used
        sleep 0.05
    done
    wait "$run" || true
    echo "$(( $(cat "$work/sparse_peak") / 1024 )) MB, scratch disk at most $most MB"
}

printf '%-52s %-26s %s\n' "room" "jury (this build)" "answers read whole"
printf '%-52s %-26s %s\n' "15 x 60 MB, --jobs 15" "$(peak_megabytes "$jury" --jobs 15 --max-size 100000000 "$work"/large/*) MB" "781 MB"
printf '%-52s %-26s %s\n' "15 x 60 MB, --jobs 15, --line-ends crlf" \
    "$(peak_megabytes "$jury" --jobs 15 --max-size 100000000 --line-ends crlf "$work"/large/*) MB" "1.46 GB"
printf '%-52s %-26s %s\n' "4 sparse x 1 GiB, --jobs 4, --line-ends crlf" "$(sparse_run "$jury")" "4.2 GB, 4 GiB of disk"
if [[ -n "$other" ]]; then
    echo "the same rooms with $other:"
    echo "  15 x 60 MB: $(peak_megabytes "$other" --jobs 15 --max-size 100000000 "$work"/large/*) MB"
    echo "  15 x 60 MB, crlf: $(peak_megabytes "$other" --jobs 15 --max-size 100000000 --line-ends crlf "$work"/large/*) MB"
    echo "  4 sparse x 1 GiB, crlf: $(sparse_run "$other")"
fi
