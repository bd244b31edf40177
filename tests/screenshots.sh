#!/usr/bin/env bash
# Screenshots of a program's windows under Xvfb, on simulated ports, as PNG
# files in the folder given:
#   ferrowick:  the main dialog empty, with a loaded dump, while it waits for a
#               dump, warning of a cut file, with the about box, and the
#               application icon;
#   loopwarden: the dialog idle, without input ports, during a test, with both
#               verdicts, with its context menu and with the about box.
#   bash tests/screenshots.sh ferrowick|loopwarden OUTPUT_DIR [BUILD_DIR]
set -euo pipefail
usage="usage: screenshots.sh ferrowick|loopwarden OUTPUT_DIR [BUILD_DIR]"
program=${1:?$usage}
out=${2:?$usage}
build=${3:-build}
case "$program" in
  ferrowick)  modes="empty loaded receiving incomplete about icon"; screen=1024x640x24 ;;
  loopwarden) modes="idle noports testing verdict failed menu about"; screen=800x600x24 ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
driver="$build/tests/${program}_qt/${program}_screenshot_driver"
[ -x "$driver" ] || { echo "missing $driver: build target ${program}_screenshot_driver" >&2; exit 1; }
mkdir -p "$out"

display=":$((90 + RANDOM % 200))"
Xvfb "$display" -screen 0 "$screen" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
sleep 1

for mode in $modes; do
  log=$(mktemp)
  DISPLAY=$display QT_QPA_PLATFORM=xcb "$driver" "$mode" >"$log" 2>/dev/null &
  pid=$!
  # The driver says when its window is up; a test takes a while to get going.
  for _ in $(seq 1 300); do
    grep -q '^ready$' "$log" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q '^ready$' "$log" || { echo "driver $mode did not get ready" >&2; kill "$pid" 2>/dev/null || true; exit 1; }
  DISPLAY=$display import -window root "$out/$program-$mode.png"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -f "$log"
  echo "$out/$program-$mode.png"
done
