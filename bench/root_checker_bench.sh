#!/usr/bin/env bash
# Benchmark of root_checker on very long answer lines.
#
# Builds root_checker (Release) in its own build folder, makes a SQROOT.SOL
# whose answer line is 200 MB long, and judges it against an equal
# SQROOT.ORI and against one whose answer differs in its last byte. Prints
# the median wall time of root_checker beside `cmp` on the same answer lines
# (`cmp -i` past the reference's count and points lines), and the peak
# memory of root_checker for a 1 MB and a 200 MB line.
#
# Targets: at most 3 times the time of cmp; the same peak memory for both
# line lengths (within 1 MB).
#
# Usage: bench/root_checker_bench.sh [runs]   (default 5 runs per figure)
# Environment: LONG_LINE_BYTES, the long line's length (default 200000000).
# Needs: cmake, a C++ compiler, GNU cmp, /usr/bin/time, setsid; about 600 MB
# free under $TMPDIR (or /tmp).
set -euo pipefail

# The checker waits for a key at the end unless it has no controlling
# terminal, so everything runs in a new session.
if [[ -z "${ROOT_CHECKER_BENCH_IN_SESSION:-}" ]]; then
    ROOT_CHECKER_BENCH_IN_SESSION=1 exec setsid -w "$0" "$@"
fi

# shellcheck source-path=SCRIPTDIR source=bench_common.sh
. "$(dirname "$0")/bench_common.sh"

runs=${1:-5}
build="$repository/build-bench-checker"
long_line_bytes=${LONG_LINE_BYTES:-200000000}
short_line_bytes=1000000
long_line_label="$((long_line_bytes / 1000000)) MB"

build_programs "$build" root_checker
checker="$build/bin/root_checker"
make_work root_checker_bench

# One test worth 10 points; the reference's count and points lines come
# before the answer, so cmp skips them in the reference.
header=$'1\r\n10\r\n'
skip=${#header}

# make_case FOLDER LINE_BYTES LAST_BYTE: SQROOT.SOL holds a line of
# LINE_BYTES bytes ("1." and digits), SQROOT.ORI the same line with its last
# byte replaced by LAST_BYTE.
make_case() {
    local folder=$1 bytes=$2 last=$3
    mkdir -p "$folder"
    { printf '1.'; head -c $((bytes - 3)) /dev/zero | tr '\0' '4'; printf '2\r\n'; } >"$folder/SQROOT.SOL"
    { printf '%s' "$header"; head -c $((bytes - 1)) "$folder/SQROOT.SOL"; printf '%s\r\n' "$last"; } \
        >"$folder/SQROOT.ORI"
}

make_case "$work/equal" "$long_line_bytes" 2
make_case "$work/differ" "$long_line_bytes" 3
make_case "$work/short" "$short_line_bytes" 2

# The verdicts, once, to be sure each case judges what it claims to.
check_verdict() {
    local folder=$1 expected=$2 console
    console=$(cd "$folder" && "$checker" 2>&1 </dev/null >/dev/null)
    if ! grep -q -- "$expected" <<<"$console"; then
        echo "root_checker in $folder did not say: $expected" >&2
        exit 1
    fi
}
check_verdict "$work/equal" "Тест 1 виконано вірно"
check_verdict "$work/differ" "Не вірний символ в тесті 1"
check_verdict "$work/short" "Тест 1 виконано вірно"

# median_seconds COMMAND...: the median wall time of runs of the command in
# the current folder, after one run that warms the page cache.
median_seconds() {
    local i
    "$@" </dev/null >/dev/null 2>&1 || true
    for ((i = 0; i < runs; ++i)); do
        wall_seconds "$@" </dev/null || true
    done | lower_median '%.3f'
}

echo "root_checker on a $long_line_label answer line, median of $runs runs (wall seconds)"
printf '%-28s %12s %12s %8s\n' "reference" "root_checker" "cmp -i" "ratio"
for case in equal differ; do
    cd "$work/$case"
    checker_time=$(median_seconds "$checker")
    cmp_time=$(median_seconds cmp -i "$skip:0" SQROOT.ORI SQROOT.SOL)
    label=$([[ $case == equal ]] && echo "equal" || echo "differs in its last byte")
    printf '%-28s %12s %12s %8s\n' "$label" "$checker_time" "$cmp_time" \
        "$(ratio '%.2f' "$checker_time" "$cmp_time")"
done

echo
echo "root_checker peak memory (maximum resident set, KB)"
short_peak=$(cd "$work/short" && peak_kilobytes "$checker")
long_peak=$(cd "$work/equal" && peak_kilobytes "$checker")
printf '%-28s %12s\n' "1 MB line" "$short_peak" "$long_line_label line" "$long_peak"
printf '%-28s %12s\n' "difference" "$((long_peak - short_peak))"
