#!/usr/bin/env bash
# Makes the Wine prefix $WINEPREFIX for the Windows tests: Wine's own fonts
# (Tahoma, MS Shell Dlg, the caption buttons' Marlett; else Wine draws them
# as Liberation Sans), no crash dialog, no menu files, and a virtual desktop
# so that windows have captions in screenshots.
set -euo pipefail
: "${WINEPREFIX:?}"
wine=${WINE:-/usr/lib/wine/wine64}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
"$wine" wineboot -i </dev/null >/dev/null 2>&1
/usr/lib/wine/wineserver -w # the prefix is complete once its first server has ended
cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
settings=$(mktemp "${TMPDIR:-/tmp}/wine-settings.XXXXXX.reg")
trap 'rm -f "$settings"' EXIT
cat >"$settings" <<'REG'
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"Default"="1024x768"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\DllOverrides]
"winemenubuilder.exe"=""
REG
"$wine" regedit /S "$settings" </dev/null >/dev/null 2>&1
/usr/lib/wine/wineserver -w
