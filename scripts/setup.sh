#!/usr/bin/env bash
# Installs what the project needs from Debian's packages, builds it, and then
#   run:   runs the main job (Ferrowick's window on a display, else a
#          simulated loopback test in the terminal);
#   test:  runs the whole test suite.
# Run it as root from the checkout: bash scripts/setup.sh run|test
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-run}
build=${BUILD_DIR:-build}

packages=(
  build-essential cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  qt6-base-dev libgl-dev libxkbcommon-dev libasound2-dev alsa-utils python3-mido
  xvfb xauth imagemagick fonts-dejavu-core
  qemu-system-x86 linux-image-amd64 busybox-static cpio python3
  help2man man-db bash-completion appstream file lintian
)
# The Windows build and its tests under Wine belong to the test command only.
if [ "$mode" = test ]; then
  packages+=(g++-mingw-w64-x86-64-posix wine64 fonts-wine nsis)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# A run builds only the programs it runs; the tests, VM programs and
# benchmarks are the test command's.
if [ "$mode" = run ]; then
  cmake --build "$build" -j "$(nproc)" --target programs
else
  cmake --build "$build" -j "$(nproc)"
fi

case "$mode" in
  run)
    exec bash scripts/main-job.sh "$build"
    ;;
  test)
    status=0
    # Most tests wait on the MIDI wire rate, not on a core: three at a time
    # per core (on two cores -j6 took 236 s against 449 s for -j2).
    ctest --test-dir "$build" --output-on-failure -j "$(( $(nproc) * 3 ))" --timeout 900 || status=$?
    if [ -f tests/fuzz/run.sh ]; then
      bash tests/fuzz/run.sh build-fuzz 30 || status=1
    fi
    bash tests/wine/run-windows-tests.sh "${WINDOWS_BUILD_DIR:-build-win}" || status=1
    exit $status
    ;;
  *)
    echo "usage: bash scripts/setup.sh run|test" >&2
    exit 2
    ;;
esac
