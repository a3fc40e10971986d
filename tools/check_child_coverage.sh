#!/bin/sh
# In a build with coverage instrumentation (ZINTU_COVERAGE): the scripts of a suite run
# in forked children (zintu-run -j), and what they executed is counted. The counts go to
# a folder of their own (GCOV_PREFIX), so that no other test's counts mix in; the run of
# a script (run_batch) happens only in the children, so a count there is theirs.
#
# Usage: sh tools/check_child_coverage.sh ZINTU_RUN BUILD_DIR DATA_DIR
set -eu
run=$1 build=$2 data=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$data/DEMO.LIS" "$work/A.LIS"
cp "$data/DEMO.LIS" "$work/B.LIS"
cp "$data/zt00.rst" "$work/"
strip=$(printf '%s' "$build" | tr -cd / | wc -c)
(cd "$work" && GCOV_PREFIX="$work/counts" GCOV_PREFIX_STRIP=$strip "$run" A.LIS B.LIS -j 2 >/dev/null)
objects="CMakeFiles/zintu_batch.dir/src/batch"
gcda=$(find "$work/counts" -path "*$objects/batch_run.cpp.gcda" | head -n 1)
if [ -z "$gcda" ]; then
    echo "check-child-coverage: no counts of batch_run.cpp were written" >&2
    exit 1
fi
cp "$build/$objects/batch_run.cpp.gcno" "$(dirname "$gcda")/"
cd "$(dirname "$gcda")"
gcov batch_run.cpp.gcda >/dev/null 2>&1 || true
if ! grep -E '^ +[0-9]+\*?: +[0-9]+:BatchResult run_batch\(' batch_run.cpp.gcov >/dev/null; then
    echo "check-child-coverage: the children's run_batch was not counted" >&2
    grep -n 'BatchResult run_batch(' batch_run.cpp.gcov >&2 || true
    exit 1
fi
