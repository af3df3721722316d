#!/usr/bin/env bash
# Runs each fuzz target for a set time and prints, per target, the
# executions, the coverage reached and any finding. Exits 1 on a finding.
# Usage: run_fuzz.sh <fuzz build folder> <seconds per target> <target>...
# New inputs are kept in <build>/fuzz-corpus/<target>, so repeated runs build
# on each other; the checked-in seeds of fuzz/corpus/<target> are read too.
set -uo pipefail
build=$1
seconds=$2
shift 2
here="$(cd "$(dirname "$0")" && pwd)"
# Every map file is small; a damaged length must never make an input slow.
flags=(-max_len=4096 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1)

failed=0
summary=""
for target in "$@"; do
    corpus="$build/fuzz-corpus/$target"
    findings="$build/fuzz-findings"
    log="$build/fuzz-$target.log"
    mkdir -p "$corpus" "$findings"
    echo "=== fuzz_$target for ${seconds}s"
    "$build/fuzz/fuzz_$target" "${flags[@]}" -max_total_time="$seconds" -artifact_prefix="$findings/$target-" \
        "$corpus" "$here/corpus/$target" >"$log" 2>&1
    status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    # The instrumented edges of the program's library and the target together.
    edges=$(sed -n 's/.*(\([0-9]*\) inline 8-bit counters).*/\1/p' "$log" | head -1)
    undo=$(sed -n 's/^undo checked on \([0-9]*\) changed files$/\1/p' "$log" | tail -1)
    line="fuzz_$target: ${runs:-?} executions, coverage ${cov:-?} of ${edges:-?} edges, ${ft:-?} features,"
    line+=" undo checked on ${undo:-0} changed files"
    if [ "$status" -ne 0 ]; then
        line="$line, FINDING (status $status, log $log)"
        grep -E 'ERROR|broken promise|SUMMARY' "$log" | head -5
        failed=1
    fi
    echo "$line"
    summary+="$line"$'\n'
done
echo
echo "=== fuzzing summary"
printf '%s' "$summary"
exit $failed
