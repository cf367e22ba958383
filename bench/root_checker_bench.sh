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
# Needs: cmake, a C++ compiler, GNU cmp, /usr/bin/time, setsid; about 600 MB
# free under $TMPDIR (or /tmp).
set -euo pipefail

# The checker waits for a key at the end unless it has no controlling
# terminal, so everything runs in a new session.
if [[ -z "${ROOT_CHECKER_BENCH_IN_SESSION:-}" ]]; then
    ROOT_CHECKER_BENCH_IN_SESSION=1 exec setsid -w "$0" "$@"
fi

runs=${1:-5}
repository=$(cd "$(dirname "$0")/.." && pwd)
build="$repository/build-bench-checker"
long_line_bytes=200000000
short_line_bytes=1000000

cmake -S "$repository" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j8 --target root_checker >/dev/null
checker="$build/bin/root_checker"

work=$(mktemp -d "${TMPDIR:-/tmp}/root_checker_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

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
    local times=() i start end
    "$@" </dev/null >/dev/null 2>&1 || true
    for ((i = 0; i < runs; ++i)); do
        start=$(date +%s%N)
        "$@" </dev/null >/dev/null 2>&1 || true
        end=$(date +%s%N)
        times+=($((end - start)))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk -v n="${#times[@]}" 'NR == int((n + 1) / 2) { printf "%.3f", $1 / 1e9 }'
}

peak_kilobytes() {
    (cd "$1" && /usr/bin/time -f %M -o "$work/peak" "$checker" </dev/null >/dev/null 2>&1) || true
    cat "$work/peak"
}

echo "root_checker on a 200 MB answer line, median of $runs runs (wall seconds)"
printf '%-28s %12s %12s %8s\n' "reference" "root_checker" "cmp -i" "ratio"
for case in equal differ; do
    cd "$work/$case"
    checker_time=$(median_seconds "$checker")
    cmp_time=$(median_seconds cmp -i "$skip:0" SQROOT.ORI SQROOT.SOL)
    label=$([[ $case == equal ]] && echo "equal" || echo "differs in its last byte")
    printf '%-28s %12s %12s %8s\n' "$label" "$checker_time" "$cmp_time" \
        "$(awk -v a="$checker_time" -v b="$cmp_time" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"
done

echo
echo "root_checker peak memory (maximum resident set, KB)"
short_peak=$(peak_kilobytes "$work/short")
long_peak=$(peak_kilobytes "$work/equal")
printf '%-28s %12s\n' "1 MB line" "$short_peak" "200 MB line" "$long_peak"
printf '%-28s %12s\n' "difference" "$((long_peak - short_peak))"
