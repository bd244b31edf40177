#!/usr/bin/env bash
# The Windows installer's round trip under Wine: a silent install (/S) puts
# the programs, the README, the Start menu entries and the uninstaller's
# registration in place; the installed programs run (--version, --help);
# a silent uninstall takes all of it away again.
#   bash installer_test.sh SETUP.exe   (in the prefix $WINEPREFIX)
set -euo pipefail
setup=$1
here=$(dirname "$0")
run() { bash "$here/run-under-wine.sh" "$@"; }
: "${WINEPREFIX:=${TMPDIR:-/tmp}/ferrowick-wine-$(id -u)}"
export WINEPREFIX
folder="$WINEPREFIX/drive_c/Program Files/Ferrowick"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Ferrowick"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ferrowick'
fail() { echo "FAIL: $*" >&2; exit 1; }
registered() { run reg query "$key" /v UninstallString /reg:64 >/dev/null 2>&1; }
# Waits for a state, at most 60 s (the uninstaller runs from a copy of itself
# and returns before its work is done).
wait_for() {
  for _ in $(seq 1 300); do
    if eval "$1"; then return 0; fi
    sleep 0.2
  done
  return 1
}

rm -rf "$folder" "$menu"
run "$(realpath "$setup")" /S || fail "the installer failed"
for file in ferrowick.exe loopwarden.exe ferrowick-cli.exe loopwarden-cli.exe README.txt uninstall.exe; do
  [ -f "$folder/$file" ] || fail "$file not installed"
done
for entry in Ferrowick.lnk Loopwarden.lnk README.lnk; do
  [ -f "$menu/$entry" ] || fail "no Start menu entry $entry"
done
registered || fail "the uninstaller is not registered"
echo "installed: $(ls "$folder" | tr '\n' ' ')"

# The installed programs run.
for expected in "ferrowick (Ferrowick) 3.5" "loopwarden (Loopwarden) 1.2" "ferrowick-cli (Ferrowick) 3.5" \
                "loopwarden-cli (Loopwarden) 1.2"; do
  program=${expected%% *}
  out=$(run "$folder/$program.exe" --version | tr -d "\r") || fail "$program.exe --version failed"
  [ "$out" = "$expected" ] || fail "$program.exe --version said '$out'"
done
for program in ferrowick loopwarden; do
  run "$folder/$program.exe" --help | grep "^Usage: $program \[--backend=NAME\]" >/dev/null || fail "$program.exe --help"
done
echo "the installed programs run"

run "$folder/uninstall.exe" /S || fail "the uninstaller failed"
wait_for '[ ! -e "$folder" ] && [ ! -e "$menu" ] && ! registered' ||
  fail "left behind: $(ls -A "$folder" "$menu" 2>/dev/null | tr '\n' ' ') $(registered && echo registration)"
echo "uninstalled, nothing left behind"
