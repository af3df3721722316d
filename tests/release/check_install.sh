#!/usr/bin/env bash
# Checks what `make install` left under a prefix: the stripped programs, the
# gzipped manual pages, the users' README, the license and the sample
# configuration, nothing else; then runs the installed programs on the demo
# sample.
#   check_install.sh PREFIX_DIR MAKE_DEMO
set -euo pipefail
prefix=$1 make_demo=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/release/sample_runs.sh
source "$here/sample_runs.sh"
# shellcheck source=tests/release/package_files.sh
source "$here/package_files.sh"

expect_files "$prefix" "make install" \
    bin/mipscan bin/mipshift \
    share/doc/mipshift/LICENSE share/doc/mipshift/README share/doc/mipshift/examples/glfix.ini \
    share/man/man1/mipscan.1.gz share/man/man1/mipshift.1.gz
expect_stripped "$prefix"/bin/mipshift "$prefix"/bin/mipscan
expect_hardened "$prefix"/bin/mipshift "$prefix"/bin/mipscan
expect_users_readme "$prefix/share/doc/mipshift/README"
expect_manual_pages "$prefix/share/man/man1"
cmp "$here/../../LICENSE" "$prefix/share/doc/mipshift/LICENSE"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
play_sample "$work" "$make_demo" "$prefix/bin/mipscan" "$prefix/bin/mipshift" \
    "$prefix/share/doc/mipshift/examples/glfix.ini"
