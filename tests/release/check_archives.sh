#!/usr/bin/env bash
# Checks the release archives of `make dist`: the .zip and the .tar.gz hold the
# same files, the ones expected; the Linux programs of the .tar.gz, and the
# Windows programs of the .zip under wine ($WINE, default wine), play the demo
# sample and the sample configuration.
#   check_archives.sh DIST_PATH_WITHOUT_EXTENSION MAKE_DEMO
set -euo pipefail
base=$(realpath -m "$1") make_demo=$2
name=$(basename "$base")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/release/sample_runs.sh
source "$here/sample_runs.sh"
# shellcheck source=tests/release/package_files.sh
source "$here/package_files.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for kind in zip tar.gz; do
    mkdir "$work/$kind"
    (cd "$work/$kind" && cmake -E tar xf "$base.$kind")
    expect_files "$work/$kind" "$name.$kind" \
        "$name/LICENSE.txt" "$name/README.txt" "$name/glfix-sample.ini" \
        "$name/linux-x86_64/mipscan" "$name/linux-x86_64/mipshift" \
        "$name/man/mipscan.1" "$name/man/mipshift.1" \
        "$name/windows-x86_64/mipscan.exe" "$name/windows-x86_64/mipshift.exe"
done
diff -r "$work/zip" "$work/tar.gz" >&2 || { echo "$name.zip and $name.tar.gz differ" >&2; exit 1; }

unpacked=$work/zip/$name
expect_users_readme "$unpacked/README.txt"
expect_stripped "$unpacked/linux-x86_64/mipshift" "$unpacked/linux-x86_64/mipscan"
cmp "$here/../../LICENSE" "$unpacked/LICENSE.txt"

mkdir "$work/linux" "$work/windows"
play_sample "$work/linux" "$make_demo" "$unpacked/linux-x86_64/mipscan" "$unpacked/linux-x86_64/mipshift" \
    "$unpacked/glfix-sample.ini"
LAUNCHER=${WINE:-wine}
play_sample "$work/windows" "$make_demo" "$unpacked/windows-x86_64/mipscan.exe" \
    "$unpacked/windows-x86_64/mipshift.exe" "$unpacked/glfix-sample.ini"
