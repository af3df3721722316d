#!/usr/bin/env bash
# Checks the release archives of `make dist`: the .zip and the .tar.gz hold the
# same files, the ones expected, but for the line ends of the text files (CRLF
# in the zip, LF in the tar.gz); the programs are hardened; the Linux programs
# of the .tar.gz, and the Windows programs of the .zip under wine ($WINE,
# default wine), play the demo sample and the sample configuration.
#   check_archives.sh DIST_PATH_WITHOUT_EXTENSION MAKE_DEMO
# $OBJDUMP is the mingw objdump that reads the Windows programs' headers.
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

# Notepad before Windows 10 1809 shows a text with LF ends as one long line.
cp -r "$work/zip" "$work/zip-lf"
for text in README.txt LICENSE.txt glfix-sample.ini; do
    if grep -q $'\r' "$work/tar.gz/$name/$text"; then
        echo "$name.tar.gz: $text has a CR; only the zip's text files have CRLF line ends" >&2
        exit 1
    fi
    if grep -qv $'\r$' "$work/zip/$name/$text"; then
        echo "$name.zip: $text has lines without CRLF line ends" >&2
        exit 1
    fi
    sed -i 's/\r$//' "$work/zip-lf/$name/$text"
done
diff -r "$work/zip-lf" "$work/tar.gz" >&2 || { echo "$name.zip and $name.tar.gz differ" >&2; exit 1; }
echo "$name.zip and $name.tar.gz: the same files, the text files with CRLF in the zip"

linux=$work/tar.gz/$name windows=$work/zip/$name
expect_users_readme "$linux/README.txt"
expect_stripped "$linux/linux-x86_64/mipshift" "$linux/linux-x86_64/mipscan"
expect_hardened "$linux/linux-x86_64/mipshift" "$linux/linux-x86_64/mipscan"
expect_hardened_exe "${OBJDUMP:-x86_64-w64-mingw32-objdump}" "$windows/windows-x86_64/mipshift.exe" \
    "$windows/windows-x86_64/mipscan.exe"
cmp "$here/../../LICENSE" "$linux/LICENSE.txt"

mkdir "$work/linux" "$work/windows"
play_sample "$work/linux" "$make_demo" "$linux/linux-x86_64/mipscan" "$linux/linux-x86_64/mipshift" \
    "$linux/glfix-sample.ini"
LAUNCHER=${WINE:-wine}
play_sample "$work/windows" "$make_demo" "$windows/windows-x86_64/mipscan.exe" \
    "$windows/windows-x86_64/mipshift.exe" "$windows/glfix-sample.ini"
