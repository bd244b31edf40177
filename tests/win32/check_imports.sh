#!/usr/bin/env bash
# Each windowed program is a GUI-subsystem program that needs nothing beyond
# Windows' own DLLs:
#   bash check_imports.sh OBJDUMP PROGRAM.exe...
set -euo pipefail
objdump=$1
shift
allowed=" comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll shell32.dll user32.dll winmm.dll "
status=0
for program in "$@"; do
  headers=$("$objdump" -p "$program")
  if ! grep -q 'Subsystem.*(Windows GUI)' <<<"$headers"; then
    echo "$program: not a GUI-subsystem program" >&2
    status=1
  fi
  while read -r dll; do
    lower=${dll,,}
    if [[ "$allowed" != *" $lower "* ]]; then
      echo "$program imports $dll, which Windows does not bring" >&2
      status=1
    fi
  done < <(sed -n 's/.*DLL Name: //p' <<<"$headers")
  echo "$program: $(sed -n 's/.*DLL Name: //p' <<<"$headers" | tr '\n' ' ')"
done
exit $status
