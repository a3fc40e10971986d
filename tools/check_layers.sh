#!/bin/sh
# The floor check: every #include "..." under src/ and tools/ must run from a folder
# down to a folder on a lower floor. Folders on the same floor (memory and help) must
# not include each other, and a folder missing from the order is refused until it is
# given a floor. Prints FILE:LINE for each include that runs the wrong way; exit 1 then.
#
# Usage: sh tools/check_layers.sh [SOURCE_ROOT]   (default: the folder above tools/)
set -eu

root=${1:-$(dirname "$0")/..}
cd "$root"

# Lowest first; folders separated by a comma share a floor.
floors='platform < sim/scsi < sim/engine < sim/watch < sim/machine < screen < ui < chip < chip_window < listing < memory, help < debug < asm, host < batch < app < tools'

if ! find src tools -type f \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort |
    xargs awk -v floors="$floors" '
BEGIN {
    n = split(floors, level, "<")
    for (i = 1; i <= n; ++i) {
        m = split(level[i], names, ",")
        for (j = 1; j <= m; ++j) {
            name = names[j]
            gsub(/[ \t]/, "", name)
            floor_of[name] = i
        }
    }
    faults = 0
}
# A folder, or a room of sim/ (sim/engine, sim/scsi, ...), which is a folder of its own.
function folder_of(path,    parts, n) {
    n = split(path, parts, "/")
    if (parts[1] != "src") return parts[1]
    return parts[2] == "sim" && n > 3 ? parts[2] "/" parts[3] : parts[2]
}
FNR == 1 { from = folder_of(FILENAME) }
/^[ \t]*#[ \t]*include[ \t]*"/ {
    target = $0
    sub(/^[^"]*"/, "", target)
    sub(/".*$/, "", target)
    if (index(target, "/") == 0) next  # beside the including file
    to = folder_of("src/" target)
    if (to == from) next
    if (!(from in floor_of)) {
        printf "%s:%d: folder %s/ has no floor in the order: %s\n", FILENAME, FNR, from, floors
        ++faults
    } else if (!(to in floor_of)) {
        printf "%s:%d: includes %s from %s/, which has no floor in the order: %s\n", FILENAME, FNR, target, to, floors
        ++faults
    } else if (floor_of[to] == floor_of[from]) {
        printf "%s:%d: %s/ includes %s, but %s/ and %s/ share a floor\n", FILENAME, FNR, from, target, from, to
        ++faults
    } else if (floor_of[to] > floor_of[from]) {
        printf "%s:%d: %s/ includes %s from the higher %s/ (floors: %s)\n", FILENAME, FNR, from, target, to, floors
        ++faults
    }
}
END {
    if (faults > 0) {
        printf "check-layers: %d include(s) run up or across the floors\n", faults
        exit 1
    }
}'
then
    exit 1
fi
