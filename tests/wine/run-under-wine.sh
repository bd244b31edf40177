#!/usr/bin/env bash
# Runs a Windows program of the cross build under wine64 (CTest's emulator
# for the Windows build). It uses the Wine prefix in $WINEPREFIX, or else one
# in the temporary folder, made on first use.
set -euo pipefail
export WINEDEBUG=${WINEDEBUG:--all}
# winedbg off: a program that crashes ends, instead of waiting for ever on
# the crash dialog (a test's stand-in DLL that lacks an export aborts so);
# and no menu files for what runs here, in the real home folder or anywhere.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winedbg.exe=d;winemenubuilder.exe=d"
wine=${WINE:-/usr/lib/wine/wine64}
if [ -z "${WINEPREFIX:-}" ]; then
  export WINEPREFIX=${TMPDIR:-/tmp}/ferrowick-wine-$(id -u)
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  # CTest runs tests side by side: one of them makes the prefix.
  mkdir -p "$WINEPREFIX"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    bash "$(dirname "$0")/make-prefix.sh" || true
  fi
  flock -u 9
  exec 9>&-
fi
# One wineserver serves the programs that follow each other closely (a new
# one takes seconds to start).
/usr/lib/wine/wineserver -p5 </dev/null >/dev/null 2>&1 || true

# Wine's own service processes, which the first program starts, inherit its
# output and outlive it: on a pipe (CTest, ninja, Python) the reader would
# wait for them for ever. So the program writes to files, shown afterwards.
output=$(mktemp "${TMPDIR:-/tmp}/wine-out.XXXXXX")
errors=$(mktemp "${TMPDIR:-/tmp}/wine-err.XXXXXX")
trap 'rm -f "$output" "$errors"' EXIT
run() {
  status=0
  "$wine" "$@" >"$output" 2>"$errors" || status=$?
}
run "$@"
# A failure without a single byte of output is Wine's, not the program's:
# every program here says why it fails, and a test program has printed its
# first test's name (GoogleTest flushes it) before the test can fail. Seen
# once in a CI run with many programs starting at once, in 0.03 s. Such a
# start is tried once more, and said on standard error either way.
if [ "$status" -ne 0 ] && [ ! -s "$output" ] && [ ! -s "$errors" ]; then
  echo "run-under-wine: wine64 ended with status $status before the program printed anything: starting it once more" >&2
  sleep 1
  run "$@"
fi
cat "$output"
cat "$errors" >&2
exit $status
