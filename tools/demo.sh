#!/usr/bin/env bash
# Shows the whole job on generated sample files: test mode, normal mode, undo,
# then proves the files are byte for byte what they were before.
set -euo pipefail
build=${1:-build}
demo="$build/demo"
mipshift="$(cd "$build" && pwd)/mipshift"

rm -rf "$demo"
"$build/make_demo" "$demo"
echo
echo "=== The configuration ($demo/glfix.ini) ==="
cat "$demo/glfix.ini"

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

run -t -y
cmp -s "$demo/pak0.pak" "$demo/originals/pak0.pak" && echo "(test mode: pak0.pak unchanged)"
run -y
cmp -s "$demo/pak0.pak" "$demo/originals/pak0.pak" || echo "(normal mode: pak0.pak now differs from the original)"
run -u -y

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
