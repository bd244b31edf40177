#!/usr/bin/env bash
# Cross-builds the companions, the native dialogs and the tests for Windows
# with mingw-w64 and runs the tests under wine64, in a Wine prefix made for
# this run in a temporary folder (about 10 s) and removed afterwards. The
# dialogs' tests get an X display of their own (Xvfb).
#   bash tests/wine/run-windows-tests.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-win}
jobs=${JOBS:-$(nproc)}

export WINEDEBUG=-all
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/ferrowick-wine-XXXXXX")
export WINEPREFIX
wineserver=/usr/lib/wine/wineserver
xvfb=
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$WINEPREFIX.lock"
}
trap cleanup EXIT

# The build runs the test programs once to list their cases, so the prefix
# comes first; one wineserver then serves every program until the end.
bash tests/wine/make-prefix.sh
"$wineserver" -p </dev/null >/dev/null 2>&1

# The display of the dialogs' tests.
display=":$((300 + RANDOM % 300))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display

cmake -S . -B "$build" -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600
