#!/usr/bin/env bash
# Screenshots of Ferrowick's windows under Xvfb: the main dialog empty, with
# a loaded dump, while it waits for a dump, with the about box, and the
# application icon, as PNG files in the folder given.
#   bash tests/screenshots/ferrowick.sh OUTPUT_DIR [BUILD_DIR]
set -euo pipefail
out=${1:?usage: ferrowick.sh OUTPUT_DIR [BUILD_DIR]}
build=${2:-build}
driver="$build/tests/ferrowick_qt/ferrowick_screenshot_driver"
[ -x "$driver" ] || { echo "missing $driver: build target ferrowick_screenshot_driver" >&2; exit 1; }
mkdir -p "$out"

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1024x640x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
sleep 1

for mode in empty loaded receiving about icon; do
  DISPLAY=$display QT_QPA_PLATFORM=xcb "$driver" "$mode" &
  pid=$!
  sleep 2
  DISPLAY=$display import -window root "$out/ferrowick-$mode.png"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  echo "$out/ferrowick-$mode.png"
done
