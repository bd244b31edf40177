#!/usr/bin/env bash
# Screenshots of the native Windows dialogs under Wine, in a Wine virtual
# desktop on Xvfb, as PNG files in the folder given: the dialogs' tests
# (tests/win32) take them at their steps (Ferrowick empty, receiving, loaded,
# the Ready box, after Transmit, the byte view, the about box, grown to
# 900x650, maximized and shrunk again; Loopwarden idle, both verdicts, the
# about box).
#   bash tests/wine/screenshots.sh OUTPUT_DIR [BUILD_DIR]
set -euo pipefail
out=$(realpath -m "${1:?usage: screenshots.sh OUTPUT_DIR [BUILD_DIR]}")
build=${2:-build-win}
cd "$(dirname "$0")/../.."
mkdir -p "$out"
export WINEDEBUG=-all
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/ferrowick-wine-XXXXXX")
export WINEPREFIX
display=":$((300 + RANDOM % 300))"
xvfb=
cleanup() {
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
bash tests/wine/make-prefix.sh
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
export WIN32_SCREENSHOTS="Z:${out//\//\\}"
for program in ferrowick_win32_tests loopwarden_win32_tests; do
  bash tests/wine/run-under-wine.sh "$build/tests/win32/$program.exe" >/dev/null
done
for bmp in "$out"/*.bmp; do
  convert-im6.q16 "$bmp" "${bmp%.bmp}.png"
  rm -f "$bmp"
  echo "${bmp%.bmp}.png"
done
