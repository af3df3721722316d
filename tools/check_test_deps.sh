#!/usr/bin/env bash
# Checks the tools and libraries that a make target needs, before it builds
# anything. Run as root on a machine with apt-get, it installs the Debian
# packages that are missing (`make test` relies on that on a fresh machine);
# otherwise it names each missing piece, its package and the command that
# installs it, and fails.
#
#   tools/check_test_deps.sh [--no-install] [GROUP ...]
#
# Groups: build (compiler, CMake, make, stb's headers, libpng, nlohmann-json), tests (GoogleTest,
# strace, Chromium and tidy for the page test), format
# (clang-format), fuzz (clang and its fuzzing runtime), windows (the mingw-w64
# cross compiler), wine (wine and wine64), package (what `make dist` needs for
# the Debian package: dpkg-dev, file), lintian (`make test-dist` checks the
# package with it), tidy (clang-tidy and its parallel runner). Without a
# group: everything that `make test` needs, i.e. all of them.
set -uo pipefail

install=true
groups=()
for arg in "$@"; do
    case $arg in
    --no-install) install=false ;;
    build | tests | format | fuzz | windows | wine | package | lintian | tidy) groups+=("$arg") ;;
    *) echo "usage: $0 [--no-install] [build|tests|format|fuzz|windows|wine|package|lintian|tidy ...]" >&2; exit 2 ;;
    esac
done
[ "${#groups[@]}" -gt 0 ] || groups=(build tests format fuzz windows wine package lintian tidy)

have() { command -v "$1" >/dev/null 2>&1; }

# clang's own version picks the package of its runtime libraries; clang 14 is
# the one of Debian 12.
clang_major() {
    local version
    version=$(clang++ -dumpversion 2>/dev/null) || version=14
    echo "${version%%.*}"
}

has_fuzzing_runtime() {
    have clang++ || return 1
    local dir
    dir=$(clang++ -print-runtime-dir 2>/dev/null) || return 1
    [ -f "$dir/libclang_rt.fuzzer-$(uname -m).a" ]
}

has_gtest() {
    local prefix
    for prefix in /usr /usr/local; do
        [ -f "$prefix/include/gtest/gtest.h" ] && return 0
    done
    return 1
}

# stb_image_write.h (mipscan's PNG encoder) and stb_image.h (the page test's decoder).
has_json() { [ -f /usr/include/nlohmann/json.hpp ] || [ -f /usr/local/include/nlohmann/json.hpp ]; }
has_stb() {
    local prefix
    for prefix in /usr /usr/local; do
        [ -f "$prefix/include/stb/stb_image_write.h" ] && [ -f "$prefix/include/stb/stb_image.h" ] && return 0
    done
    return 1
}

has_mingw() {
    have x86_64-w64-mingw32-g++-posix || have x86_64-w64-mingw32-g++-win32 || have x86_64-w64-mingw32-g++
}

# Debian's wine64 puts its loader under /usr/lib/wine; other builds put it on PATH.
has_wine64() {
    have wine64 || [ -x /usr/lib/wine/wine64 ]
}

missing_what=()
missing_pkg=()
need() {
    local what=$1 pkg=$2
    shift 2
    "$@" || { missing_what+=("$what"); missing_pkg+=("$pkg"); }
}

check_group() {
    case $1 in
    build)
        need "the C++ compiler g++" g++ have g++
        need "CMake" cmake have cmake
        need "make" make have make
        need "stb's headers (PNG pictures of mipscan --html)" libstb-dev has_stb
        need "libpng (the indexed PNG pictures of mipscan --html)" libpng-dev have libpng-config
        need "nlohmann-json (mipscan --json)" nlohmann-json3-dev has_json
        ;;
    tests)
        need "GoogleTest" libgtest-dev has_gtest
        need "strace (fault tests)" strace have strace
        need "Chromium (the page test renders mipscan --html)" chromium have chromium
        need "tidy (the page test checks the HTML)" tidy have tidy
        ;;
    format) need "clang-format" clang-format have clang-format ;;
    fuzz)
        need "clang (fuzz targets)" clang have clang++
        need "clang's fuzzing runtime (libFuzzer)" "libclang-rt-$(clang_major)-dev" has_fuzzing_runtime
        ;;
    windows) need "the mingw-w64 cross compiler for 64-bit Windows" g++-mingw-w64-x86-64-posix has_mingw ;;
    wine)
        need "wine (Windows checks)" wine have wine
        need "wine64 (Windows checks)" wine64 has_wine64
        ;;
    package)
        # cpack calls dpkg-shlibdeps for the dependencies and file to find the
        # programs; dpkg-parsechangelog dates the package.
        need "dpkg-shlibdeps (Debian package)" dpkg-dev have dpkg-shlibdeps
        need "file (Debian package)" file have file
        ;;
    lintian) need "lintian (Debian package check)" lintian have lintian ;;
    tidy)
        need "clang-tidy" clang-tidy have clang-tidy
        need "run-clang-tidy (make tidy)" clang-tidy have run-clang-tidy
        ;;
    esac
}

check_all() {
    missing_what=()
    missing_pkg=()
    local group
    for group in "${groups[@]}"; do check_group "$group"; done
}

check_all
[ "${#missing_pkg[@]}" -eq 0 ] && exit 0

# Each package once, in the order found.
packages=
for pkg in "${missing_pkg[@]}"; do
    case " $packages " in *" $pkg "*) ;; *) packages+=${packages:+ }$pkg ;; esac
done

if $install && [ "$(id -u)" -eq 0 ] && have apt-get; then
    echo "Installing the missing Debian packages: $packages"
    export DEBIAN_FRONTEND=noninteractive
    # shellcheck disable=SC2086  # one word per package
    apt-get -q update && apt-get -q install -y --no-install-recommends $packages || {
        echo "apt-get could not install: $packages" >&2
        exit 1
    }
    check_all
    [ "${#missing_pkg[@]}" -eq 0 ] && exit 0
    echo "still missing after the install:" >&2
fi

sudo=
[ "$(id -u)" -eq 0 ] || sudo="sudo "
for i in "${!missing_pkg[@]}"; do
    if have apt-get; then
        echo "missing ${missing_what[$i]}: ${sudo}apt-get install ${missing_pkg[$i]}" >&2
    else
        echo "missing ${missing_what[$i]}: install the Debian package ${missing_pkg[$i]} or its equivalent" >&2
    fi
done
if have apt-get && [ "${#missing_pkg[@]}" -gt 1 ]; then
    echo "all at once: ${sudo}apt-get install $packages" >&2
fi
exit 1
