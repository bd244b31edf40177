#!/usr/bin/env bash
# Screenshots of Loopwarden's windows under Xvfb, on simulated ports: the
# dialog idle, without input ports, during a test, with both verdicts, with
# its context menu and with the about box, as PNG files in the folder given.
#   bash tests/screenshots/loopwarden.sh OUTPUT_DIR [BUILD_DIR]
set -euo pipefail
out=${1:?usage: loopwarden.sh OUTPUT_DIR [BUILD_DIR]}
build=${2:-build}
driver="$build/tests/loopwarden_qt/loopwarden_screenshot_driver"
[ -x "$driver" ] || { echo "missing $driver: build target loopwarden_screenshot_driver" >&2; exit 1; }
mkdir -p "$out"

display=":$((200 + RANDOM % 100))"
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
sleep 1

for mode in idle noports testing verdict failed menu about; do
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
  DISPLAY=$display import -window root "$out/loopwarden-$mode.png"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -f "$log"
  echo "$out/loopwarden-$mode.png"
done
