#!/usr/bin/env bash
# Checks every `#include "..."` under src/ against the layer table of
# docs/ARCHITECTURE.md, read from the document itself so that the two cannot
# drift apart. A row of the table names its layer in the first column, the
# files it holds as path patterns in backticks in the second (a file belongs
# to the first row that matches it; `*` stands for any characters), and the
# layers and path patterns it may include in backticks in the third. Prints
# every breach and fails on any.
#
#   tools/check_includes.sh [ROOT]     (ROOT: the source tree, default: this one)
set -uo pipefail

root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2
doc=docs/ARCHITECTURE.md

# One line per file ("F path") and per include ("I path:line:included").
listing() {
    local files
    mapfile -t files < <(find src -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
    printf 'F %s\n' "${files[@]}"
    grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "${files[@]}" |
        sed 's/^\([^:]*:[0-9]*\):[^"]*"\([^"]*\)".*/I \1:\2/'
}

listing | awk -v doc="$doc" '
# The names in backticks of one table cell, into `out` (1-based); their number.
function ticked(cell, out,    n) {
    n = 0
    while (match(cell, /`[^`]*`/)) {
        out[++n] = substr(cell, RSTART + 1, RLENGTH - 2)
        cell = substr(cell, RSTART + RLENGTH)
    }
    return n
}
# A path pattern as an anchored regular expression: `*` is any characters.
function as_regex(pattern) {
    gsub(/[.+?()[\]{}^$|\\]/, "\\\\&", pattern)
    gsub(/\*/, ".*", pattern)
    return "^" pattern "$"
}
# The row that holds `path`, 0 for none.
function row_of(path,    r, k) {
    for (r = 1; r <= rows; ++r)
        for (k = 1; k <= nholds[r]; ++k)
            if (path ~ holds[r, k])
                return r
    return 0
}
function fail(text) {
    print text > "/dev/stderr"
    ++failures
}
BEGIN {
    while ((getline line < doc) > 0) {
        if (line ~ /^## Layers/) { on = 1; continue }
        if (on && line ~ /^## /) break
        if (!on || line !~ /^\| `/) continue
        split(line, cell, "|")
        ++rows
        ticked(cell[2], name)
        layer[rows] = name[1]
        is_layer[name[1]] = 1
        nholds[rows] = ticked(cell[3], pattern)
        for (k = 1; k <= nholds[rows]; ++k)
            holds[rows, k] = as_regex(pattern[k])
        nallowed[rows] = ticked(cell[4], token)
        for (k = 1; k <= nallowed[rows]; ++k)
            allowed[rows, k] = token[k]
    }
    if (rows == 0) {
        print doc ": no layer table under \"## Layers\"" > "/dev/stderr"
        exit 2
    }
    # A name in the last column is a layer or a path; anything else is a
    # slip of the pen that would silently allow nothing.
    for (r = 1; r <= rows; ++r)
        for (k = 1; k <= nallowed[r]; ++k)
            if (!(allowed[r, k] in is_layer) && allowed[r, k] !~ /\/|\.h$/)
                fail(doc ": layer \"" layer[r] "\" may include \"" allowed[r, k] "\", neither a layer nor a path")
}
$1 == "F" {
    exists[$2] = 1
    if (!row_of($2))
        fail($2 ": in no layer of " doc)
    next
}
$1 == "I" {
    split($2, part, ":")
    file = part[1]; at = part[2]; included = part[3]
    own = row_of(file)
    if (!own)
        next
    # Includes name files from src/; a name found nowhere there is a
    # generated header, matched as written.
    target = ("src/" included) in exists ? "src/" included : included
    into = row_of(target)
    if (!into) {
        fail(file ":" at ": includes \"" included "\", which is in no layer of " doc)
        next
    }
    ok = 0
    for (k = 1; k <= nallowed[own] && !ok; ++k)
        ok = allowed[own, k] == layer[into] || target ~ as_regex(allowed[own, k])
    if (!ok)
        fail(file ":" at ": " layer[own] " includes \"" included "\" (" layer[into] ")")
}
END {
    if (rows == 0)
        exit 2
    if (failures) {
        print failures " breach(es) of the layer table of " doc > "/dev/stderr"
        exit 1
    }
    print "every include under src/ keeps the layer table of " doc
}'
