#!/bin/sh
# The layer check: every #include "folder/..." under src/ and tools/ must name a folder
# that src/folders.txt lets the including folder use (the same list the build links the
# folders' libraries by). A room of sim/ (sim/engine, sim/scsi, ...) is a folder of its
# own; a folder missing from the list is refused until it is given its line there, and
# the list must not go round in a circle. Prints FILE:LINE for each include that is not
# allowed; exit 1 then.
#
# Usage: sh tools/check_layers.sh [SOURCE_ROOT]   (default: the folder above tools/)
set -eu

root=${1:-$(dirname "$0")/..}
cd "$root"

if ! { cat src/folders.txt; echo "--sources--"; find src tools -type f \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort; } |
    awk '
# A folder, or a room of sim/, which is a folder of its own.
function folder_of(path,    parts, n) {
    n = split(path, parts, "/")
    if (parts[1] != "src") return parts[1]
    return parts[2] == "sim" && n > 3 ? parts[2] "/" parts[3] : parts[2]
}
function uses_list(from,    k, s) {
    s = ""
    for (k = 1; k <= count[from]; ++k) s = s " " use[from, k]
    return s == "" ? " (none)" : s
}
# Depth first: 1 while a folder is being walked, 2 once it is done.
function circle_from(f,    k, t) {
    state[f] = 1
    for (k = 1; k <= count[f]; ++k) {
        t = use[f, k]
        if (state[t] == 1) { printf "src/folders.txt: %s and %s use each other (a circle)\n", f, t; return 1 }
        if (state[t] == 0 && circle_from(t)) return 1
    }
    state[f] = 2
    return 0
}
!listed && /^--sources--$/ { listed = 1; next }
!listed {
    if ($0 ~ /^#/ || $0 !~ /:/) next
    from = $0; sub(/:.*/, "", from)
    known[from] = 1
    rest = $0; sub(/^[^:]*:/, "", rest)
    count[from] = split(rest, names, " ")
    for (k = 1; k <= count[from]; ++k) { use[from, k] = names[k]; allowed[from, names[k]] = 1 }
    next
}
{ files[++file_count] = $0 }
END {
    faults = 0
    for (f in known) if (state[f] == 0 && circle_from(f)) ++faults
    for (f in allowed) {
        split(f, pair, SUBSEP)
        if (!(pair[2] in known)) { printf "src/folders.txt: %s uses %s, which has no line of its own\n", pair[1], pair[2]; ++faults }
    }
    for (i = 1; i <= file_count; ++i) {
        file = files[i]
        from = folder_of(file)
        line_number = 0
        while ((getline text < file) > 0) {
            ++line_number
            if (text !~ /^[ \t]*#[ \t]*include[ \t]*"/) continue
            target = text
            sub(/^[^"]*"/, "", target)
            sub(/".*$/, "", target)
            if (index(target, "/") == 0) continue  # beside the including file
            to = folder_of("src/" target)
            if (to == from) continue
            if (!(from in known)) {
                printf "%s:%d: folder %s/ has no line in src/folders.txt\n", file, line_number, from
                ++faults
            } else if (!((from, to) in allowed)) {
                printf "%s:%d: %s/ includes %s, but src/folders.txt lets %s/ use only:%s\n", file, line_number, from, target, from, uses_list(from)
                ++faults
            }
        }
        close(file)
    }
    if (faults > 0) {
        printf "check-layers: %d include(s) or list entries out of place\n", faults
        exit 1
    }
}'
then
    exit 1
fi
