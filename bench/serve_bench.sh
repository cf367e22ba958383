#!/bin/sh
# jury serve under the last minute of a contest: CONTESTANTS contestants
# (500) on 127.0.0.1, each submitting three answer files at random moments
# within WINDOW seconds (60), every upload fsynced and committed with
# synchronous = FULL before its receipt. Prints requests per second, the
# median and 99th percentile time to a receipt beside the goal of 100 ms,
# the server's peak memory, and how many receipts were lost (must be 0).
#
# Usage: bench/serve_bench.sh [BUILD_DIR]   (default: build-bench)
# Environment: CONTESTANTS (500), WINDOW (60), FILES (3), PORT (18573).
set -eu
# shellcheck source-path=SCRIPTDIR source=bench_common.sh
. "$(dirname "$0")/bench_common.sh"

build=${1:-$repository/build-bench}
contestants=${CONTESTANTS:-500}
window=${WINDOW:-60}
files=${FILES:-3}
port=${PORT:-18573}

build_programs "$build" jury
make_work serve_bench
jury=$build/bin/jury
contest=$work/contest
mkdir -p "$contest/sqroot" "$contest/details" "$contest/abc"
printf 'title = "Serve bench"\nid = "c"\n' >"$contest/contest.toml"
names=$(awk -v n="$contestants" 'BEGIN { for (k = 1; k <= n; k++) printf "c%03d ", k }')
# shellcheck disable=SC2086
"$jury" accounts "$contest" add $names --csv "$work/passwords.csv" >/dev/null

"$jury" serve "$contest" --listen "127.0.0.1:$port" >"$work/serve.out" 2>"$work/serve.err" &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
until grep -q 127.0.0.1 "$work/serve.out" 2>/dev/null; do sleep 0.1; done

status=0
/usr/bin/python3 "$repository/bench/serve_bench_client.py" "$port" "$contest" "$work/passwords.csv" \
    "$window" "$files" || status=$?
peak=$(awk '/^VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$server/status")
echo "server's peak memory: $peak MiB"
kill -TERM "$server"
wait "$server" || true
exit "$status"
