# shellcheck shell=bash
# Sourced by the release checks: plays the README's three steps (scan, check,
# apply; undo) with an installed or unpacked mipscan and mipshift on the demo
# sample, then the shipped sample configuration on a map of the user's own.
# Each run must end with its documented status, and every map must be byte
# for byte what it was after the undo.
#
#   play_sample WORK_DIR MAKE_DEMO MIPSCAN MIPSHIFT SAMPLE_CONFIG
#
# The sample is made in WORK_DIR/sample (which must not exist).
# $LAUNCHER (e.g. wine) runs the programs, if set.

# Runs one program in the current folder with no input; ends the check unless
# it exits with the status wanted. Its output is in $run_log and $run_err.
expect_status() {
    local want=$1
    shift
    local status=0
    # shellcheck disable=SC2086  # the launcher may be several words
    ${LAUNCHER:-} "$@" >"$run_log" 2>"$run_err" </dev/null || status=$?
    if [ "$status" -ne "$want" ]; then
        echo "$(basename "$1") ${*:2}: exit status $status, expected $want" >&2
        cat "$run_log" "$run_err" >&2
        exit 1
    fi
}

same_file() {
    cmp "$1" "$2" >&2 || { echo "$1 is not what it was before: $3" >&2; exit 1; }
}

play_sample() {
    # Absolute, since the runs are made in the sample folder.
    local work=$1 make_demo mipscan mipshift sample_config
    make_demo=$(realpath "$2") mipscan=$(realpath "$3") mipshift=$(realpath "$4") sample_config=$(realpath "$5")
    run_log=$work/run.out
    run_err=$work/run.err
    "$make_demo" "$work/sample" >/dev/null
    (
        set -e
        cd "$work/sample"
        expect_status 1 "$mipscan" -w clashes.ini pak0.pak maps
        expect_status 0 "$mipscan" -c clashes.ini pak0.pak maps
        expect_status 0 "$mipshift" -c clashes.ini -t -y
        same_file pak0.pak originals/pak0.pak "after mipshift -t"
        expect_status 0 "$mipshift" -c clashes.ini -y
        grep -q 'Renaming' "$run_log" || { echo "mipshift -y renamed nothing" >&2; exit 1; }
        expect_status 0 "$mipscan" pak0.pak maps
        expect_status 0 "$mipshift" -c clashes.ini -u -y
        same_file pak0.pak originals/pak0.pak "after mipshift -u"
        same_file maps/custom.bsp originals/maps/custom.bsp "after mipshift -u"

        # The sample configuration, as a user copies it: glfix.ini beside maps/mymap.bsp.
        cp maps/custom.bsp maps/mymap.bsp
        cp "$sample_config" glfix.ini
        expect_status 0 "$mipscan" -c glfix.ini
        expect_status 0 "$mipshift" -y
        renamed=$(grep -c '^- Renaming' "$run_log" || true)
        [ "$renamed" -eq 4 ] || {
            echo "the sample configuration renamed $renamed textures, not its 4" >&2
            cat "$run_log" >&2
            exit 1
        }
        cmp -s maps/mymap.bsp maps/custom.bsp && { echo "the sample configuration changed nothing" >&2; exit 1; }
        expect_status 0 "$mipshift" -u -y
        same_file maps/mymap.bsp maps/custom.bsp "after the sample configuration and its undo"
    ) || exit 1
    echo "scan, check, apply and undo, and the sample configuration: as documented (${LAUNCHER:+$LAUNCHER }$mipshift)"
}
