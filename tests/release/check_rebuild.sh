#!/usr/bin/env bash
# Makes the release again, as `make dist` made it in DIST_DIR, but from a copy
# of the sources in another folder, with other build folders, later, in another
# time zone and under another umask; the tar.gz, the zip and the Debian package
# must come out the same, byte for byte. Only the programs and what dist packs
# are built (Linux and Windows), none of the tests.
#   check_rebuild.sh SOURCE_DIR DIST_DIR WORK_DIR
# SOURCE_DATE_EPOCH must be the first build's: the copy has no git history to
# find it in.
set -euo pipefail
src=$(realpath "$1") dist=$(realpath "$2") work=$(realpath -m "$3")
[ -n "${SOURCE_DATE_EPOCH:-}" ] || { echo "$0: SOURCE_DATE_EPOCH is not set" >&2; exit 2; }

rm -rf "$work"
sources=$work/sources-again
mkdir -p "$sources"
# The sources as they are, changes not yet committed included; no build folder
# (nor this one, should it lie in the sources).
tar -C "$src" --exclude=./.git --exclude=./build --exclude='./build-*' --exclude="./${work#"$src"/}" -cf - . |
    tar -C "$sources" -xf -

echo "building the release again in $work (Linux and Windows programs)"
start=$(date +%s)
(
    cd "$sources"
    umask 077
    export TZ=Pacific/Kiritimati SOURCE_DATE_EPOCH
    make --no-print-directory dist BUILD="$work/build" WIN_BUILD="$work/build-windows" DIST_DIR="$work/dist" \
        PROGRAM_TARGETS="mipshift mipscan gzipped_docs" WIN_CHECK_TARGETS= >"$work/build.log" 2>&1
) || { cat "$work/build.log" >&2; echo "the second build of the release failed (above)" >&2; exit 1; }
echo "built again in $(($(date +%s) - start)) s"

# What differs, to start from: the members of the two archives or packages.
show_difference() {
    local first=$1 second=$2 side
    for side in first second; do
        mkdir -p "$work/unpacked/$side"
        case $first in
        *.deb)
            dpkg-deb -R "${!side}" "$work/unpacked/$side"
            dpkg-deb -c "${!side}" >"$work/unpacked/$side.list"
            ;;
        *) (cd "$work/unpacked/$side" && cmake -E tar xvf "${!side}") >"$work/unpacked/$side.list" 2>&1 ;;
        esac
    done
    diff "$work/unpacked/first.list" "$work/unpacked/second.list" >&2 || true
    diff -rq "$work/unpacked/first" "$work/unpacked/second" >&2 || true
    rm -rf "$work/unpacked"
}

status=0
for first in "$dist"/*.tar.gz "$dist"/*.zip "$dist"/*.deb; do
    second=$work/dist/$(basename "$first")
    if [ ! -f "$second" ]; then
        echo "the second build made no $(basename "$first")" >&2
        status=1
    elif cmp -s "$first" "$second"; then
        echo "the same bytes: $(basename "$first")"
    else
        echo "$(basename "$first") differs from the second build's $second:" >&2
        show_difference "$first" "$second"
        status=1
    fi
done
if [ "$status" -ne 0 ]; then
    echo "the second build is kept in $work" >&2
    exit 1
fi
echo "the second build's SHA256SUMS:"
cat "$work/dist/SHA256SUMS"
rm -rf "$work"
