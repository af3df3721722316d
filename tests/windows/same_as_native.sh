#!/usr/bin/env bash
# Runs a native program and its Windows build (through $WINE, default wine) on
# two copies of one sample folder, with output redirected, and checks that
# both give the same bytes: standard output, the error stream, the exit
# status and every file left in the folder.
# Usage: same_as_native.sh SAMPLE_DIR NATIVE_PROGRAM WINDOWS_PROGRAM [ARG...]
# With WINDOWS_TEXT=1 (mipscan) the Windows program is expected to show paths
# with "\" and to write its .ini files with CRLF line ends, every line; both
# are turned back before the comparison.
set -euo pipefail
sample=$1 native=$2 windows=$3
shift 3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs one build in its copy; the status goes into $work/NAME.status.
run() {
    local name=$1
    shift
    cp -r "$sample" "$work/$name"
    local status=0
    (cd "$work/$name" && "$@" >"$work/$name.out" 2>"$work/$name.err" </dev/null) || status=$?
    echo "$status" >"$work/$name.status"
}

run native "$native" "$@"
run windows ${WINE:-wine} "$windows" "$@"

if [ -n "${WINDOWS_TEXT:-}" ]; then
    for part in out err; do
        tr '\\' / <"$work/windows.$part" >"$work/windows.$part.slashed"
        mv "$work/windows.$part.slashed" "$work/windows.$part"
    done
    while IFS= read -r -d '' ini; do
        # A file of the sample that the run left as it was keeps its own line ends.
        cmp -s "$ini" "$sample/${ini#"$work/windows/"}" && continue
        if grep -q -v $'\r$' "$ini" || [ -n "$(tail -c1 "$ini" | tr -d '\n')" ]; then
            echo "$(basename "$windows") $*: ${ini#"$work/windows/"} has a line without CRLF" >&2
            cat -A "$ini" | head -20 >&2
            exit 1
        fi
        sed -i 's/\r$//' "$ini"
    done < <(find "$work/windows" -name '*.ini' -print0)
fi

same=true
for part in out err status; do
    if ! cmp -s "$work/native.$part" "$work/windows.$part"; then
        echo "$(basename "$windows") $*: the $part differs from the native program's" >&2
        diff "$work/native.$part" "$work/windows.$part" | head -20 | cat -A >&2 || true
        same=false
    fi
done
if ! diff -r "$work/native" "$work/windows" >&2; then
    echo "$(basename "$windows") $*: the files left in the folder differ" >&2
    same=false
fi
$same || exit 1
echo "same bytes as native: $(basename "$windows") $* (status $(cat "$work/native.status"))"
