#!/usr/bin/env bash
# Makes the screenshots that the AppStream metainfo shows, with
# tests/screenshots.sh, cut to the window; run it after a window changes and
# commit the PNG files:  bash packaging/update-screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
bash tests/screenshots.sh ferrowick "$scratch" "$build" >/dev/null
bash tests/screenshots.sh loopwarden "$scratch" "$build" >/dev/null
for shot in ferrowick-loaded loopwarden-idle loopwarden-verdict; do
    # The screen around the window is black; a border of it makes -trim find the window.
    convert "$scratch/$shot.png" -bordercolor black -border 1 -trim +repage -strip \
        "packaging/screenshots/$shot.png"
    echo "packaging/screenshots/$shot.png"
done
