#!/usr/bin/env bash
# The main job: Ferrowick's window where there is a display, otherwise a
# simulated Loopwarden test in the terminal. Without a MIDI port to an
# instrument (none, or only ALSA's "Midi Through"), the window runs on the
# simulated Korvel, which sends a sample dump once Receive is pressed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cli="$build/ferrowick/cli/ferrowick-cli"
if [ -n "${DISPLAY:-}" ] && [ -x "$build/ferrowick/qt/ferrowick" ]; then
  backend=()
  # Port lines of 'ferrowick-cli ports' start with their number.
  if ! "$cli" ports 2>/dev/null | grep -E '^  [0-9]+  ' | grep -vq 'Midi Through'; then
    echo "No MIDI port to an instrument found: Ferrowick runs on a simulated Korvel." >&2
    backend=(--backend simulated)
  fi
  exec "$build/ferrowick/qt/ferrowick" "${backend[@]}"
fi
if [ -x "$build/loopwarden/cli/loopwarden-cli" ]; then
  exec "$build/loopwarden/cli/loopwarden-cli" --backend simulated --out 0 --in 0
fi
exec "$cli" info "${SAMPLE:-$build/ferrowick/sample-korvel-presets.mid}"
