#!/usr/bin/env bash
# Checks the Debian package of `make dist`: lintian finds no error, no
# warning, and none of its hints about hardening or unneeded sections; its
# programs pass hardening-check; its fields (dependencies from dpkg-shlibdeps among them) and its
# files are the ones expected; unpacked into a scratch root, its programs
# play the demo sample and its sample configuration.
#   check_deb.sh PACKAGE.deb MAKE_DEMO
set -euo pipefail
deb=$1 make_demo=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/release/sample_runs.sh
source "$here/sample_runs.sh"
# shellcheck source=tests/release/package_files.sh
source "$here/package_files.sh"

fail() {
    echo "$deb: $*" >&2
    exit 1
}

# As root, lintian says so on every run; nothing it checks depends on it.
echo "lintian $(basename "$deb"):"
tags=$(lintian --fail-on error,warning --display-info "$deb" 2> >(grep -v 'root privileges' >&2)) ||
    { echo "$tags" >&2; fail "lintian reports the lines above"; }
[ -z "$tags" ] || echo "$tags"
if grep -E ': (hardening-[a-z-]+|binary-has-unneeded-section)( |$)' <<<"$tags" >&2; then
    fail "lintian finds the programs built without the release's flags (above)"
fi

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = mipshift ] || fail "Package: $(field Package)"
version=$(field Version)
case $(basename "$deb") in
"mipshift_${version}_$(field Architecture).deb") ;;
*) fail "the file name does not carry version $version" ;;
esac
depends=$(field Depends)
for lib in libc6 libstdc++6 libgcc-s1; do
    case ", $depends" in
    *", $lib "*) ;;
    *) fail "Depends has no $lib: $depends" ;;
    esac
done
# Not piped into grep -q: grep's early exit would fail the pipe (pipefail).
grep -q 'cache mismatch' <<<"$(field Description)" || fail "the description does not say what the programs are for"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
dpkg-deb -x "$deb" "$root"
expect_files "$root" "the package" \
    usr/bin/mipscan usr/bin/mipshift \
    usr/share/doc/mipshift/README usr/share/doc/mipshift/changelog.Debian.gz usr/share/doc/mipshift/copyright \
    usr/share/doc/mipshift/examples/glfix.ini usr/share/lintian/overrides/mipshift \
    usr/share/man/man1/mipscan.1.gz usr/share/man/man1/mipshift.1.gz
expect_stripped "$root"/usr/bin/mipshift "$root"/usr/bin/mipscan
expect_hardened "$root"/usr/bin/mipshift "$root"/usr/bin/mipscan
expect_users_readme "$root/usr/share/doc/mipshift/README"
expect_manual_pages "$root/usr/share/man/man1"
[[ $(gzip -dc "$root/usr/share/doc/mipshift/changelog.Debian.gz" | head -n1) == "mipshift ($version) "* ]] ||
    fail "the changelog's latest entry is not for $version"

play_sample "$work" "$make_demo" "$root/usr/bin/mipscan" "$root/usr/bin/mipshift" \
    "$root/usr/share/doc/mipshift/examples/glfix.ini"
