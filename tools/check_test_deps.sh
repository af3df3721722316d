#!/usr/bin/env bash
# The Debian packages that each make target needs, in one list, and the check
# (and, as root, the install) of those a target lacks, before it builds
# anything. Run as root on a machine with apt-get, it installs the missing
# packages (`apt-get update`, then `apt-get install -y --no-install-recommends`);
# otherwise it names each missing piece, its package and the command that
# installs it, and fails.
#
#   tools/check_test_deps.sh [--no-install] [GROUP ...]
#   tools/check_test_deps.sh --list PURPOSE        the packages of a purpose, on one line
#   tools/check_test_deps.sh --check-readme FILE   fails unless FILE's lists match
#
# Each group belongs to one of three purposes:
#   build    what `make`, `make demo` and `make install` need: the group build
#   test     what `make test` needs besides (it also tries the release): tests,
#            format, fuzz, tidy, windows, wine, package, lintian
#   release  what `make dist` and `make test-dist` need besides: windows, wine,
#            package, lintian
# Without a group: everything that `make test` needs, i.e. every group.
set -uo pipefail

# The one list: group, Debian package, the check that tells it is there, and
# what it is for (in the message that names a missing one). A package that
# several groups need stands in each of them.
read -r -d '' package_table <<'LIST'
build   | g++                        | have g++                | the C++ compiler g++
build   | cmake                      | have cmake              | CMake
build   | make                       | have make               | make
build   | libstb-dev                 | has_stb                 | stb's headers (the Windows build's PNG pictures, the tests' decoder)
build   | libpng-dev                 | have libpng-config      | libpng (the indexed PNG pictures of mipscan --html)
build   | nlohmann-json3-dev         | has_json                | nlohmann-json (mipscan --json)
tests   | libgtest-dev               | has_gtest               | GoogleTest
tests   | strace                     | have strace             | strace (fault tests)
tests   | chromium                   | have chromium           | Chromium (the page test renders mipscan --html)
tests   | tidy                       | have tidy               | tidy (the page test checks the HTML)
format  | clang-format               | have clang-format       | clang-format
fuzz    | clang                      | have clang++            | clang (fuzz targets)
fuzz    | libclang-rt-CLANG-dev      | has_fuzzing_runtime     | clang's fuzzing runtime (libFuzzer)
tidy    | clang-tidy                 | have clang-tidy         | clang-tidy
tidy    | clang-tidy                 | have run-clang-tidy     | run-clang-tidy (make tidy)
windows | g++-mingw-w64-x86-64-posix | has_mingw               | the mingw-w64 cross compiler for 64-bit Windows
wine    | wine                       | have wine               | wine (Windows checks)
wine    | wine64                     | has_wine64              | wine64 (Windows checks)
package | dpkg-dev                   | have dpkg-shlibdeps     | dpkg-shlibdeps (Debian package)
package | file                       | have file               | file (Debian package)
package | python3                    | have python3            | python3 (release archives)
lintian | lintian                    | have lintian            | lintian (Debian package check)
lintian | devscripts                 | have hardening-check    | hardening-check (make test-dist)
LIST

purpose_groups() {
    case $1 in
    build) echo build ;;
    test) echo tests format fuzz tidy windows wine package lintian ;;
    release) echo windows wine package lintian ;;
    *) return 1 ;;
    esac
}
all_groups="build tests format fuzz tidy windows wine package lintian"

usage() {
    echo "usage: $0 [--no-install] [${all_groups// /|} ...] | --list build|test|release | --check-readme FILE" >&2
    exit 2
}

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

has_header() {
    local prefix
    for prefix in /usr /usr/local; do
        [ -f "$prefix/include/$1" ] || continue
        return 0
    done
    return 1
}

has_gtest() { has_header gtest/gtest.h; }

has_json() { has_header nlohmann/json.hpp; }

# stb_image_write.h (mipscan's PNG encoder) and stb_image.h (the page test's decoder).
has_stb() { has_header stb/stb_image_write.h && has_header stb/stb_image.h; }

has_mingw() {
    have x86_64-w64-mingw32-g++-posix || have x86_64-w64-mingw32-g++-win32 || have x86_64-w64-mingw32-g++
}

# Debian's wine64 puts its loader under /usr/lib/wine; other builds put it on PATH.
has_wine64() {
    have wine64 || [ -x /usr/lib/wine/wine64 ]
}

trim() {
    local text=$1
    text=${text#"${text%%[![:space:]]*}"}
    echo "${text%"${text##*[![:space:]]}"}"
}

# Calls `$1 group package check what` for each line of the table whose group
# is one of the rest of the arguments.
each_package() {
    local action=$1 group package check what wanted
    shift
    while IFS='|' read -r group package check what; do
        group=$(trim "$group")
        [ -n "$group" ] || continue
        package=$(trim "$package")
        # Asked of clang only where the table names its version: once per line would cost seconds.
        [[ $package == *CLANG* ]] && package=${package/CLANG/$(clang_major)}
        for wanted in "$@"; do
            [ "$wanted" = "$group" ] && "$action" "$group" "$package" "$(trim "$check")" "$(trim "$what")"
        done
    done <<<"$package_table"
}

listed=()
list_one() {
    case " ${listed[*]:-} " in *" $2 "*) ;; *) listed+=("$2") ;; esac
}

# The packages of a purpose, each once, in the table's order.
packages_of() {
    local groups
    groups=$(purpose_groups "$1") || usage
    listed=()
    # shellcheck disable=SC2086  # one word per group
    each_package list_one $groups
    echo "${listed[*]}"
}

# The README names the packages of each purpose on a line of its own:
# "apt-get install <packages>   # <purpose>". Each must match the table.
check_readme() {
    local file=$1 purpose want got status=0
    for purpose in build test release; do
        want=$(packages_of "$purpose")
        got=$(sed -n "s/^ *\(sudo \)\{0,1\}apt-get install \(.*[^ ]\) *# $purpose\$/\2/p" "$file")
        if [ "$got" != "$want" ]; then
            echo "$file: the $purpose packages read \"$got\"; tools/check_test_deps.sh lists \"$want\"" >&2
            status=1
        fi
    done
    return $status
}

install=true
groups=()
while [ $# -gt 0 ]; do
    case $1 in
    --no-install) install=false ;;
    --list) [ $# -eq 2 ] || usage; packages_of "$2"; exit 0 ;;
    --check-readme) [ $# -eq 2 ] || usage; check_readme "$2"; exit ;;
    *)
        case " $all_groups " in *" $1 "*) groups+=("$1") ;; *) usage ;; esac
        ;;
    esac
    shift
done
# shellcheck disable=SC2206  # one word per group
[ "${#groups[@]}" -gt 0 ] || groups=($all_groups)

missing_what=()
missing_pkg=()
need() {
    local package=$2 check=$3 what=$4
    # shellcheck disable=SC2086  # the check is a command and its argument
    $check || { missing_what+=("$what"); missing_pkg+=("$package"); }
}

check_all() {
    missing_what=()
    missing_pkg=()
    each_package need "${groups[@]}"
}

check_all
[ "${#missing_pkg[@]}" -eq 0 ] && exit 0

# Each package once, in the order found.
packages=
for pkg in "${missing_pkg[@]}"; do
    case " $packages " in *" $pkg "*) ;; *) packages+=${packages:+ }$pkg ;; esac
done

if $install && [ "$EUID" -eq 0 ] && have apt-get; then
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

# Root installs as it is; another user through sudo where the system has
# it, else as root ("su -c" asks for root's password).
sudo=
wrap=
if [ "$EUID" -ne 0 ]; then
    if have sudo; then
        sudo="sudo "
    else
        sudo="su -c '" wrap="'"
    fi
fi
for i in "${!missing_pkg[@]}"; do
    if have apt-get; then
        echo "missing ${missing_what[$i]}: ${sudo}apt-get install ${missing_pkg[$i]}$wrap" >&2
    else
        echo "missing ${missing_what[$i]}: install the Debian package ${missing_pkg[$i]} or its equivalent" >&2
    fi
done
if have apt-get && [ "${#missing_pkg[@]}" -gt 1 ]; then
    echo "all at once: ${sudo}apt-get install $packages$wrap" >&2
fi
exit 1
