#!/usr/bin/env bash
# Shows the whole job on generated sample files: test mode, normal mode, undo,
# then proves the files are byte for byte what they were before; then lets
# mipscan find the clashes and write the configuration, checks it, renames
# with it, scans again (no clashes left) and undoes that too.
# Usage: demo.sh [BUILD [SAMPLE_FOLDER]] (default build, and BUILD/demo).
set -euo pipefail
build=${1:-build}
demo=${2:-$build/demo}
mipshift="$(cd "$build" && pwd)/mipshift"
mipscan="$(cd "$build" && pwd)/mipscan"

rm -rf "$demo"
"$build/make_demo" "$demo"
echo
echo "=== The configuration written by hand ($demo/byhand.ini) ==="
cat "$demo/byhand.ini"

run() {
    echo
    echo "=== mipshift $* ==="
    if [ -t 1 ]; then
        (cd "$demo" && "$mipshift" "$@")
    else
        # With output redirected the program echoes its messages on the error
        # stream as well; one copy is enough here.
        (cd "$demo" && "$mipshift" "$@" 2>/dev/null)
    fi
}

run -c byhand.ini -t -y
cmp -s "$demo/pak0.pak" "$demo/originals/pak0.pak" && echo "(test mode: pak0.pak unchanged)"
run -c byhand.ini -y
cmp -s "$demo/pak0.pak" "$demo/originals/pak0.pak" || echo "(normal mode: pak0.pak now differs from the original)"
run -c byhand.ini -u -y

# Every map file must be byte for byte what it was before.
check_originals() {
    echo
    echo "=== After the undo ==="
    for f in pak0.pak maps/custom.bsp; do
        if cmp "$demo/$f" "$demo/originals/$f"; then
            echo "$f: byte-identical to the original"
        else
            echo "$f: DIFFERS from the original" >&2
            exit 1
        fi
    done
}

check_originals

# Runs mipscan in the sample folder; ends the demo unless it exits with $1.
scan() {
    local want=$1
    shift
    echo
    echo "=== mipscan $* ==="
    local status=0
    (cd "$demo" && "$mipscan" "$@") || status=$?
    if [ "$status" -ne "$want" ]; then
        echo "mipscan ended with status $status, expected $want" >&2
        exit 1
    fi
}

# Finding the clashes instead of writing the configuration by hand, each
# step the one that mipscan names as the next. The untouched copies under
# originals/ are left out of the scan.
scan 1 pak0.pak maps
scan 1 -w glfix.ini pak0.pak maps
echo
echo "=== The configuration mipscan wrote ($demo/glfix.ini) ==="
cat "$demo/glfix.ini"
scan 0 -c glfix.ini pak0.pak maps
run -c glfix.ini -y
scan 0 pak0.pak maps
run -c glfix.ini -u -y
check_originals
