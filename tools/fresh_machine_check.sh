#!/usr/bin/env bash
# Tries the README's quick start as a new user on a new machine would: makes a
# minimal Debian 12 root with debootstrap, adds the packages that the machines
# this project targets come with (compilers, CMake, GoogleTest, clang with its
# fuzzing runtime; no stb, no libpng, no mingw-w64, no wine), clones a branch
# into it with a copy of ../shared beside the clone, and runs `make demo` then
# `make test` there as root, with no standard input and CI=true, timing each.
# Each has to install the rest of what it needs by itself.
#
# Not run by `make test`: it needs root, mount, the Debian mirror and, on two
# cores, about 35 minutes.
#
#   tools/fresh_machine_check.sh [--root DIR] [--branch NAME] [--reformat] [--keep] [--demo-only]
#
#   --root DIR     where the root is made (default /var/tmp/mipshift-fresh-root);
#                  anything there is deleted first
#   --branch NAME  the branch to clone (default: the current one)
#   --reformat     runs `make format` in the clone before entering the root, for
#                  a branch whose sources are not formatted yet
#   --keep         leaves the root in place afterwards (it is deleted otherwise)
#   --demo-only    stops after `make demo` (a few minutes: the build's own packages)
#
# The mirror is the first Debian one in the apt sources of this machine, or
# $MIRROR. The log of each step is in $ROOT.logs/.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
root=/var/tmp/mipshift-fresh-root
branch=$(git -C "$repo" rev-parse --abbrev-ref HEAD)
reformat=false
keep=false
demo_only=false
while [ $# -gt 0 ]; do
    case $1 in
    --root) root=$2; shift 2 ;;
    --branch) branch=$2; shift 2 ;;
    --reformat) reformat=true; shift ;;
    --keep) keep=true; shift ;;
    --demo-only) demo_only=true; shift ;;
    *) echo "usage: $0 [--root DIR] [--branch NAME] [--reformat] [--keep] [--demo-only]" >&2; exit 2 ;;
    esac
done

base_packages=(g++ cmake make libgtest-dev clang libclang-rt-14-dev git ca-certificates)
shared=$repo/../shared
logs=$root.logs

if [ "$(id -u)" -ne 0 ]; then
    echo "$0 must run as root (debootstrap, chroot and mount need it)" >&2
    exit 2
fi
command -v debootstrap >/dev/null || {
    echo "debootstrap is missing: apt-get install -y --no-install-recommends debootstrap" >&2
    exit 2
}
[ -d "$shared/realmaps" ] || { echo "$shared/realmaps is missing" >&2; exit 2; }

mirror=${MIRROR:-$(sed -n 's/^URIs: *\(http[^ ]*\/debian\)\/\?$/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null |
    head -n1)}
mirror=${mirror:-http://deb.debian.org/debian}

# Everything mounted below $root, deepest first.
mounts_below_root() {
    findmnt -rn -o TARGET | awk -v r="$root" 'index($0, r "/") == 1' | sort -r
}

unmount_all() {
    local m
    for m in $(mounts_below_root); do
        umount "$m" || umount -l "$m"
    done
}

# Never delete a root that still has the machine's /dev or /proc mounted in it.
remove_root() {
    unmount_all
    if [ -n "$(mounts_below_root)" ]; then
        echo "still mounted below $root; not deleting it" >&2
        return 1
    fi
    rm -rf "$root"
}

finish() {
    unmount_all
    if ! $keep; then remove_root; fi
}

# Runs one step with its output in $logs/<name>.log and its wall time shown.
step() {
    local name=$1
    shift
    local start=$SECONDS status=0
    echo "--- $name: $*"
    "$@" >"$logs/$name.log" 2>&1 </dev/null || status=$?
    echo "    $name: exit $status after $((SECONDS - start)) s (log: $logs/$name.log)"
    if [ "$status" -ne 0 ]; then
        tail -n 30 "$logs/$name.log"
        exit "$status"
    fi
}

in_root() {
    chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        LANG=C.UTF-8 TERM=dumb CI=true "$@"
}

mount_all() {
    mount -t proc proc "$root/proc"
    mount -t sysfs sysfs "$root/sys"
    # The machine's /dev with its pts and shm (the tests use pseudo-terminals,
    # wine uses shared memory); a slave, so that nothing done here reaches it.
    mount --rbind /dev "$root/dev"
    mount --make-rslave "$root/dev"
}

add_base_packages() {
    cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb ${mirror%/debian}/debian-security bookworm-security main
EOF
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    in_root apt-get update
    in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${base_packages[@]}"
    in_root apt-get clean
}

copy_project() {
    mkdir -p "$root/root/work"
    git clone --quiet --branch "$branch" --single-branch "$repo" "$root/root/work/mipshift"
    cp -r "$shared" "$root/root/work/shared"
    if $reformat; then make -C "$root/root/work/mipshift" --no-print-directory format; fi
    git -C "$root/root/work/mipshift" log -1 --format='cloned %h %s'
}

in_project() {
    in_root bash -c "cd /root/work/mipshift && $*"
}

rm -rf "$logs"
mkdir -p "$logs"
trap finish EXIT
[ -e "$root" ] && remove_root
echo "root: $root, mirror: $mirror, branch: $branch"
total=$SECONDS
step debootstrap debootstrap --variant=minbase bookworm "$root" "$mirror"
mount_all
step base-packages add_base_packages
step clone copy_project
step make-demo in_project make demo
$demo_only || step make-test in_project make test
echo "all steps passed in $((SECONDS - total)) s"
