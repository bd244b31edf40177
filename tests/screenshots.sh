#!/usr/bin/env bash
# Screenshots of a program's windows under Xvfb, on simulated ports, as PNG
# files in the folder given:
#   ferrowick:  the main dialog empty, with a loaded dump (also grown larger),
#               while it waits for a dump, warning of a cut file, asking
#               before saving it, with the about box (also on a screen
#               scaled 2x), the application
#               icon, the bytes of a message, a list of 12,345 messages,
#               after a round on the simulated Korvel, transmitting, asking
#               before an unsaved dump goes, and Save As's file dialog;
#   loopwarden: the dialog idle, without input ports, during a test, with both
#               verdicts, with its context menu, with the about box (also
#               scaled 2x), the application icon, and on simulated MIDI.
#   bash tests/screenshots.sh ferrowick|loopwarden OUTPUT_DIR [BUILD_DIR]
# With SCREENSHOT_WM=openbox (or another window manager) the windows get
# their frames and captions.
set -euo pipefail
usage="usage: screenshots.sh ferrowick|loopwarden OUTPUT_DIR [BUILD_DIR]"
program=${1:?$usage}
out=${2:?$usage}
build=${3:-build}
case "$program" in
  ferrowick)  modes="empty loaded larger receiving transmitting unsaved saveas incomplete incompletesave about icon bytes longlist simulated about2x"; screen=1024x640x24 ;;
  loopwarden) modes="idle noports testing verdict failed menu about icon simulated about2x"; screen=800x600x24 ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
driver="$build/tests/${program}_qt/${program}_screenshot_driver"
[ -x "$driver" ] || { echo "missing $driver: build target ${program}_screenshot_driver" >&2; exit 1; }
mkdir -p "$out"

display=":$((90 + RANDOM % 200))"
Xvfb "$display" -screen 0 "$screen" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
wm=
trap 'kill $wm "$xvfb" 2>/dev/null || true' EXIT
sleep 1
if [ -n "${SCREENSHOT_WM:-}" ]; then
  DISPLAY=$display "$SCREENSHOT_WM" >/dev/null 2>&1 &
  wm=$!
  sleep 1
fi

for mode in $modes; do
  log=$(mktemp)
  scale=1
  case "$mode" in *2x) scale=2 ;; esac
  DISPLAY=$display QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale "$driver" "$mode" >"$log" 2>/dev/null &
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
