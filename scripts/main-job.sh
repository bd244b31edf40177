#!/usr/bin/env bash
# The main job: Ferrowick's window where there is a display, otherwise what
# the window would show for the sample dump, printed in the terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ -n "${DISPLAY:-}" ] && [ -x "$build/ferrowick/qt/ferrowick" ]; then
  exec "$build/ferrowick/qt/ferrowick"
fi
if [ -x "$build/loopwarden/cli/loopwarden-cli" ]; then
  exec "$build/loopwarden/cli/loopwarden-cli" --backend simulated --out 0 --in 0
fi
exec "$build/ferrowick/cli/ferrowick-cli" info "${SAMPLE:-$build/ferrowick/sample-korvel-presets.mid}"
