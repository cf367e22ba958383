# Shared by the benchmark scripts (sourced, not run): the median wall time of
# repeated runs of a command. Needs $work, the script's scratch folder.

now() { date +%s.%N; }

# median_time COUNT COMMAND...: the median wall time of COUNT runs, seconds;
# the command's output is discarded.
median_time() {
    count=$1
    shift
    i=0
    : >"$work/times"
    while [ "$i" -lt "$count" ]; do
        start=$(now)
        "$@" >/dev/null 2>&1
        end=$(now)
        echo "$start $end" | awk '{ printf "%.6f\n", $2 - $1 }' >>"$work/times"
        i=$((i + 1))
    done
    sort -n "$work/times" | awk '{ t[NR] = $1 } END { printf "%.4f", t[int((NR + 1) / 2)] }'
}
