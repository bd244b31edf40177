#!/usr/bin/env bash
# 'bash scripts/setup.sh run' builds the target 'programs': the programs the
# main job runs, and none of the tests, VM programs or benchmarks.
#   first_run_test.sh BUILD_DIR SOURCE_DIR
set -o pipefail
build=${1:?usage: first_run_test.sh BUILD_DIR SOURCE_DIR}
source=${2:?usage: first_run_test.sh BUILD_DIR SOURCE_DIR}
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

grep -q -- '--target programs' "$source/scripts/setup.sh" || fail "setup.sh run does not build the target 'programs'"
# What the target builds: every command ninja would run for it.
commands=$(ninja -C "$build" -t commands programs) || { echo "FAIL: no target 'programs'"; exit 1; }
built=$(grep -oE ' -o [^ ]+' <<<"$commands" | sed 's/^ -o //' | sort -u)
grep -q 'sample-korvel-presets.mid' <<<"$commands" || fail "'programs' does not write the sample dump"
# The programs that main-job.sh starts (the window only where windows are built).
for started in $(grep -oE '\$build/[a-z/-]+' "$source/scripts/main-job.sh" | sed 's|\$build/||' | sort -u); do
    case $started in
    *.mid | *-presets) continue ;;
    ferrowick/qt/ferrowick) [ -d "$build/ferrowick/qt" ] || continue ;;
    esac
    grep -qx -- "$started" <<<"$built" || fail "main-job.sh starts $started, which 'programs' does not build"
done
unwanted=$(grep -E '(^|/)(tests|bench)/' <<<"$built" | head -5)
[ -z "$unwanted" ] || fail "'programs' builds tests or benchmarks: $unwanted"
[ $failures -eq 0 ] && echo "first run builds only the programs"
exit $((failures > 0))
