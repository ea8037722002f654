#!/usr/bin/env bash
# Runs every harness built in BUILD for SECONDS each, at most PARALLEL at once,
# on the display already set (./x fuzz starts Xvfb). Inputs that find new
# coverage go to BUILD/corpus/NAME, logs and findings to BUILD/findings/. Ends
# with one line per harness (runs, coverage, features) and a non-zero status
# when any harness found something.
#   fuzz/run.sh SECONDS PARALLEL BUILD
set -uo pipefail
seconds=$1 parallel=$2 build=$3
src=$(cd "$(dirname "$0")" && pwd)
findings=$build/findings
mkdir -p "$findings"

for f in "$build"/fuzz/*_fuzz; do
    name=$(basename "$f" _fuzz)
    mkdir -p "$build/corpus/$name"
    rm -f "$findings/$name.status"
    (
        "$f" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 -print_final_stats=1 \
             -dict="$src/$name.dict" -artifact_prefix="$findings/$name-" \
             "$build/corpus/$name" "$src/corpus/$name" >"$findings/$name.log" 2>&1
        echo $? >"$findings/$name.status"
    ) &
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n; done
done
wait

status=0
for f in "$build"/fuzz/*_fuzz; do
    name=$(basename "$f" _fuzz)
    log=$findings/$name.log
    done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 | sed -E 's/[[:space:]]+/ /g')
    if [ "$(cat "$findings/$name.status" 2>/dev/null)" = 0 ]; then
        printf '%-15s ok     %s\n' "$name" "$done_line"
    else
        status=1
        printf '%-15s FOUND  see %s\n' "$name" "$log"
        grep -m 3 -E 'invariant|ERROR|assert' "$log" | sed 's/^/                 /'
    fi
done
exit $status
