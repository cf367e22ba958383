# shellcheck shell=sh
# The pieces every benchmark script under bench/ shares (sourced, not run, by
# both the sh and the bash scripts, so plain POSIX sh): building the programs,
# the scratch folder, the SQROOT and DETAILS reference files and rooms of
# SQROOT contestants, and the timing plumbing (wall seconds, medians, runs
# taken in turns, peak memory, the standings page's load in Chromium).
#
# Sourcing it sets $repository, the checkout the script belongs to.

repository=$(cd "$(dirname "$0")/.." && pwd)

# build_programs BUILD_DIR TARGET...: configures BUILD_DIR as a Release build
# and builds the targets (6 parallel jobs: the machine is shared). Tests stay
# out unless bench_build_testing=ON (a target defined only with them).
build_programs() {
    bench_build_dir=$1
    shift
    cmake -S "$repository" -B "$bench_build_dir" -DCMAKE_BUILD_TYPE=Release \
        -DBUILD_TESTING="${bench_build_testing:-OFF}" >/dev/null
    cmake --build "$bench_build_dir" -j 6 --target "$@" >/dev/null
}

# make_work NAME [KEEP_FOLDER]: sets $work to a new scratch folder removed on
# exit, or to KEEP_FOLDER, emptied and kept.
make_work() {
    if [ -n "${2:-}" ]; then
        work=$2
        rm -rf "$work"
        mkdir -p "$work"
    else
        work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
        trap 'rm -rf "$work"' EXIT
    fi
}

# The SQROOT reference of the room benchmarks: 20 tests, answers of 30
# decimals, 5 points each. sqroot_answers prints the answers, one a line.
sqroot_answers() {
    awk 'BEGIN { for (test = 1; test <= 20; test++) printf "%d.%030d\n", test, test * 7919 }'
}

# write_sqroot_reference FILE: the SQROOT.ORI of those answers.
write_sqroot_reference() {
    { printf '20\r\n'; sqroot_answers | awk '{ printf "5\r\n%s\r\n", $0 }'; } >"$1"
}

# make_sqroot_room ROOM COUNT right|mixed [FILE]: COUNT contestant folders
# ROOM/c0001 ... each with a SQROOT.SOL (and a copy of FILE, if given: a
# checker run in the folder itself needs the reference beside the answer).
# "right": every answer right; "mixed": by the contestant's number modulo 10,
# 7 hands in only the first 12 lines, 8 LF line ends, 9 a wrong digit in
# test 5, the rest right answers.
make_sqroot_room() {
    bench_room=$1
    bench_answers="$work/sqroot_answers"
    mkdir -p "$bench_answers" "$bench_room"
    sqroot_answers | awk '{ printf "%s\r\n", $0 }' >"$bench_answers/right"
    head -n 12 "$bench_answers/right" >"$bench_answers/short"
    sqroot_answers >"$bench_answers/lf"
    sed '5s/0/9/' "$bench_answers/right" >"$bench_answers/wrong_digit"
    for bench_k in $(seq -w 1 "$2"); do
        bench_kind=right
        if [ "$3" = mixed ]; then
            case $(( ${bench_k#"${bench_k%%[!0]*}"} % 10 )) in
                7) bench_kind=short ;;
                8) bench_kind=lf ;;
                9) bench_kind=wrong_digit ;;
            esac
        fi
        mkdir -p "$bench_room/c$bench_k"
        cp "$bench_answers/$bench_kind" "$bench_room/c$bench_k/SQROOT.SOL"
        if [ -n "${4:-}" ]; then cp "$4" "$bench_room/c$bench_k/"; fi
    done
}

# write_details_reference JURY FILE: a DETAILS.ORI of 20 tests of n = 50,
# random times below 10000 (a row of 50 stays within the 255 characters the
# checker reads), the optimum of each the least time `jury solve details`
# finds.
write_details_reference() {
    bench_unsolved="$work/details_unsolved"
    mkdir -p "$bench_unsolved"
    awk 'BEGIN {
        srand(2026); printf "20\r\n"
        for (t = 0; t < 20; t++) {
            printf "50 0 5\r\n"
            for (m = 0; m < 50; m++) {
                for (d = 0; d < 50; d++) printf "%s%d", (d ? "," : ""), int(rand() * 10000)
                printf "\r\n"
            }
        }
    }' >"$bench_unsolved/DETAILS.ORI"
    "$1" solve details "$bench_unsolved" | awk 'NR % 2 == 0 { sub(/\r$/, ""); print }' >"$bench_unsolved/least"
    awk 'NR == FNR { least[FNR - 1] = $0; next }
         FNR > 1 && (FNR - 2) % 51 == 0 { $2 = least[(FNR - 2) / 51] }
         { print }' "$bench_unsolved/least" "$bench_unsolved/DETAILS.ORI" >"$2"
}

now() { date +%s.%N; }

# wall_seconds COMMAND...: runs the command, its output discarded, and prints
# its wall time in seconds (nine decimals); the command's exit status is kept.
wall_seconds() {
    bench_start=$(date +%s%N)
    bench_status=0
    "$@" >/dev/null 2>&1 || bench_status=$?
    bench_end=$(date +%s%N)
    bench_elapsed=$((bench_end - bench_start))
    printf '%d.%09d\n' $((bench_elapsed / 1000000000)) $((bench_elapsed % 1000000000))
    return "$bench_status"
}

# lower_median FORMAT: the median of the numbers on standard input, one a line
# (the lower of the middle two for an even count), printed with FORMAT.
lower_median() {
    sort -n | awk -v format="$1" '{ v[NR] = $1 } END { printf format, v[int((NR + 1) / 2)] }'
}

# median_time COUNT COMMAND...: the median wall time of COUNT runs, seconds;
# the command's output is discarded.
median_time() {
    bench_count=$1
    shift
    : >"$work/times"
    while [ "$bench_count" -gt 0 ]; do
        wall_seconds "$@" >>"$work/times"
        bench_count=$((bench_count - 1))
    done
    lower_median '%.4f' <"$work/times"
}

# take_turns ROUNDS FILE COMMAND...: runs the commands (one word each: a
# script or a function) one after another ROUNDS times, so that a drift of
# the machine's speed moves them all alike; each round adds to FILE a line of
# their wall seconds, in the commands' order.
take_turns() {
    bench_rounds=$1
    bench_turns=$2
    shift 2
    : >"$bench_turns"
    while [ "$bench_rounds" -gt 0 ]; do
        bench_line=""
        for bench_command in "$@"; do
            bench_line="$bench_line${bench_line:+ }$(wall_seconds "$bench_command")"
        done
        echo "$bench_line" >>"$bench_turns"
        bench_rounds=$((bench_rounds - 1))
    done
}

# ratio FORMAT A B: A / B printed with FORMAT, or "-" when B is 0.
ratio() {
    awk -v format="$1" -v a="$2" -v b="$3" 'BEGIN { if (b > 0) printf format, a / b; else print "-" }'
}

# peak_kilobytes COMMAND...: runs the command under GNU time, standard input
# from /dev/null and its output discarded, and prints its maximum resident set
# in KB, whatever its exit status.
peak_kilobytes() {
    /usr/bin/time -f %M -o "$work/peak.$$" "$@" </dev/null >/dev/null 2>&1 || true
    cat "$work/peak.$$"
}

# page_load_ms PAGE FOLDER [ROWS]: opens PAGE in headless Chromium with a
# fresh profile in FOLDER and prints the milliseconds from the start of its
# loading to its scripts done (the load event's end); with ROWS, the page
# must first show that many rows.
page_load_ms() {
    mkdir -p "$2"
    rm -rf "$2/profile"
    /usr/bin/python3 "$repository/jury/tests/page_in_browser.py" "$1" "$2" --load-only |
        /usr/bin/python3 -c 'import json, sys
report = json.load(sys.stdin)
assert len(sys.argv) < 2 or len(report["initial"]) == int(sys.argv[1])
print(report["loadMs"])' ${3:+"$3"}
}
