#!/usr/bin/env bash
# Checks the list of process-wide values in docs/ARCHITECTURE.md against the
# built objects of src/: every writable data object (the symbols of .data and
# .bss, which nm shows as B, D, b, d, u or V) that the objects of
# mipshift_core and mipscan_core define must be a row of the table under "## Process-wide
# values", and every row must be such a symbol of its file (rows of a file
# that this build does not compile, such as the Windows twins, and rows that
# say "may be optimised away" are not looked for). The built mipscan, when
# there is one, must hold none of the rows that the table gives to mipshift
# (those whose third column begins with "mipshift"). Left out: what the compiler adds (guard variables, vtables,
# typeinfo, exception references, a sanitizer's twins) and what the
# standard library's headers instantiate. A function's static variable is named `function()::name`, a
# name in an anonymous namespace without the namespace. Prints the symbols
# found, each breach, and fails on any.
#
#   tools/check_globals.sh BUILD [ROOT]   (BUILD: a build folder of ROOT, default: this tree)
set -uo pipefail

build=${1:?usage: check_globals.sh BUILD [ROOT]}
root=${2:-$(cd "$(dirname "$0")/.." && pwd)}
doc=$root/docs/ARCHITECTURE.md
build=$(cd "$build" && pwd) || exit 2

mapfile -t objects < <(find "$build/CMakeFiles/mipshift_core.dir" "$build/CMakeFiles/mipscan_core.dir" \
    -name '*.o' 2>/dev/null | sort)
if [ "${#objects[@]}" -eq 0 ]; then
    echo "check_globals: no objects of mipshift_core or mipscan_core in $build: build it first" >&2
    exit 2
fi

# "file<TAB>name" per writable data object of the program's own: in .data,
# .bss or their thread-local twins, not in .data.rel.ro (constants that hold
# addresses, read-only once the loader has placed them).
found=$(for object in "${objects[@]}"; do
    file=${object#"$build"/CMakeFiles/*.dir/}
    file=${file%.o}
    objdump -t -C "$object" | awk -v file="$file" '
        /^[0-9a-fA-F]+ / {
            flags = substr($0, index($0, " ") + 1, 7)
            rest = substr($0, index($0, " ") + 9)
            tab = index(rest, "\t")
            if (tab == 0 || substr(flags, 7, 1) != "O")
                next
            section = substr(rest, 1, tab - 1)
            name = substr(rest, tab + 1)
            sub(/^[0-9a-fA-F]+ +/, "", name)
            sub(/^\.hidden /, "", name)
            if (section !~ /^\.(data|bss|tdata|tbss)(\.|$)/ || section ~ /^\.data\.rel\.ro/)
                next
            if (name ~ /^(guard variable for |vtable for |VTT for |typeinfo for |typeinfo name for |DW\.ref\.)/)
                next
            if (name ~ /^(std|__gnu_cxx|__cxxabiv1)::/ || name ~ /^__odr_asan[.]/)
                next
            print file "\t" name
        }'
done | sed -E 's/\(anonymous namespace\):://g; :a; s/\([^()]*\)/@/; ta; s/@+/()/g' | sort -u)

# "file<TAB>name<TAB>optional" per row of the table: the name, then the file,
# each in backticks; optional (1) when the row says the compiler may drop it.
rows=$(awk '
    /^## / { inside = ($0 == "## Process-wide values") ; next }
    inside && /^\| `/ {
        split($0, cells, "|")
        name = cells[2]; file = cells[3]
        gsub(/^[ `]+|[ `]+$/, "", name)
        gsub(/^[ `]+|[ `]+$/, "", file)
        print file "\t" name "\t" (cells[4] ~ /may be optimised away/ ? 1 : 0)
    }' "$doc" | sort -u)
listed=$(cut -f1,2 <<<"$rows")

if [ -z "$listed" ]; then
    echo "check_globals: no table under \"## Process-wide values\" in $doc" >&2
    exit 2
fi

echo "Process-wide values in the objects of src/ (file, name):"
printf '%s\n' "$found" | sed 's/^/  /'

status=0
while IFS=$'\t' read -r file name; do
    [ -n "$file" ] || continue
    if ! grep -qxF "$file"$'\t'"$name" <<<"$listed"; then
        echo "$file: \"$name\" is a process-wide value that docs/ARCHITECTURE.md does not list"
        status=1
    fi
done <<<"$found"
while IFS=$'\t' read -r file name optional; do
    [ -n "$file" ] && [ "$optional" = 0 ] || continue
    # A file this build does not compile (another system's) is not looked for.
    built=0
    for object in "${objects[@]}"; do
        [[ $object == */"$file".o ]] && built=1
    done
    if [ "$built" -eq 1 ] && ! grep -qxF "$file"$'\t'"$name" <<<"$found"; then
        echo "$file: docs/ARCHITECTURE.md lists \"$name\", which the objects do not hold"
        status=1
    fi
done <<<"$rows"
# mipshift's run state is mipshift's alone: mipscan links none of it.
mipshift_rows=$(awk '
    /^## / { inside = ($0 == "## Process-wide values") ; next }
    inside && /^\| `/ {
        split($0, cells, "|")
        name = cells[2]
        gsub(/^[ `]+|[ `]+$/, "", name)
        if (cells[4] ~ /^ *mipshift/)
            print name
    }' "$doc")
if [ -x "$build/mipscan" ]; then
    linked=$(nm -C "$build/mipscan" | awk '$2 ~ /^[bBdDuV]$/ { $1 = ""; $2 = ""; sub(/^ +/, ""); print }')
    while IFS= read -r name; do
        [ -n "$name" ] || continue
        if grep -qxF "$name" <<<"$linked"; then
            echo "mipscan: links mipshift's \"$name\""
            status=1
        fi
    done <<<"$mipshift_rows"
fi
[ "$status" -eq 0 ] && echo "check_globals: every process-wide value is listed"
exit "$status"
