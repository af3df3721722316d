# shellcheck shell=bash
# Sourced by the release checks: what an installed or unpacked release must hold.

# expect_files ROOT WHAT FILE...: ROOT holds exactly these files (sorted).
expect_files() {
    local root=$1 what=$2
    shift 2
    local want have
    want=$(printf '%s\n' "$@" | sort)
    have=$(cd "$root" && find . -type f -printf '%P\n' | sort)
    if [ "$want" != "$have" ]; then
        echo "$what: not the files expected (< expected, > found):" >&2
        diff <(echo "$want") <(echo "$have") >&2 || true
        exit 1
    fi
    echo "$what: the $# files expected"
}

# expect_stripped PROGRAM...: `file` calls each a stripped executable.
expect_stripped() {
    local p description
    for p in "$@"; do
        description=$(file -b "$p")
        case $description in
        *", stripped"*) ;;
        *) echo "$p is not a stripped program: $description" >&2; exit 1 ;;
        esac
        [ -x "$p" ] || { echo "$p is not executable" >&2; exit 1; }
    done
    echo "stripped:" "$@"
}

# expect_users_readme FILE: the users' README, with its versions filled in, not
# the developers' one.
expect_users_readme() {
    local f=$1
    grep -q '^Reporting problems' "$f" || { echo "$f has no \"Reporting problems\"" >&2; exit 1; }
    grep -q 'Using it: scan, check, apply' "$f" || { echo "$f is not the users' README" >&2; exit 1; }
    if grep -n '@[A-Z_]*@\|make test' "$f" >&2; then
        echo "$f: a placeholder left, or the developers' README" >&2
        exit 1
    fi
    # Plain text, as Notepad shows it: no Markdown marks of code or bold.
    if grep -n '`\|\*\*' "$f" >&2; then
        echo "$f: Markdown marks left in the plain-text README" >&2
        exit 1
    fi
}

# expect_manual_pages DIR: both pages, gzipped, each naming its program.
expect_manual_pages() {
    local p
    for p in mipshift mipscan; do
        grep -q "^\.TH ${p^^} 1 " <<<"$(gzip -dc "$1/$p.1.gz")" || { echo "$1/$p.1.gz is not the manual page of $p" >&2; exit 1; }
    done
}

# expect_hardened PROGRAM...: Linux programs built with the release's hardening
# (PIE, stack protector, fortified functions, RELRO, immediate binding), as
# hardening-check reports them. Control-flow protection is not asked for: the
# C library's startup files of Debian 12 carry no CET mark, so no program
# linked there has one.
expect_hardened() {
    local p
    for p in "$@"; do
        hardening-check --quiet --nocfprotection "$p" >&2 || { echo "$p is not hardened (hardening-check above)" >&2; exit 1; }
    done
    echo "hardened:" "$@"
}

# expect_hardened_exe OBJDUMP PROGRAM.exe...: Windows programs that load at a
# random address (64-bit too) and keep data pages not executable.
expect_hardened_exe() {
    local objdump=$1 p flags flag
    shift
    for p in "$@"; do
        flags=$("$objdump" -p "$p" | sed -n '/^DllCharacteristics/,/^[^\t]/p')
        for flag in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT; do
            case $flags in
            *"$flag"*) ;;
            *) echo "$p lacks $flag: $flags" >&2; exit 1 ;;
            esac
        done
    done
    echo "hardened:" "$@"
}
