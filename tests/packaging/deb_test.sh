#!/usr/bin/env bash
# The Debian package, in four steps that CTest runs as separate tests:
#   deb_test.sh build CPACK BUILD_DIR SCRATCH   cpack -G DEB, then dpkg-deb -x into SCRATCH/root
#   deb_test.sh contents SCRATCH          what it holds, its dependencies, its metainfo
#   deb_test.sh companions SCRATCH        the unpacked companions run, completion works
#   deb_test.sh lintian SCRATCH           lintian reports no error
set -o pipefail
usage="usage: deb_test.sh build CPACK BUILD_DIR SCRATCH | contents|companions|lintian SCRATCH"
step=${1:?$usage}
here=$(cd "$(dirname "$0")" && pwd)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
finish() { [ "$failures" -eq 0 ] && echo "deb $step: passed"; exit $((failures > 0)); }

case "$step" in
build)
    cpack=${2:?$usage}
    build=${3:?$usage}
    scratch=${4:?$usage}
    rm -rf "$scratch" && mkdir -p "$scratch/out" || exit 1
    "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" || exit 1
    debs=("$scratch"/out/ferrowick_*_*.deb)
    [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: expected one ferrowick_VERSION_ARCH.deb, got: ${debs[*]}"; exit 1; }
    ln -s "${debs[0]}" "$scratch/ferrowick.deb"
    dpkg-deb -x "$scratch/ferrowick.deb" "$scratch/root" || exit 1
    echo "built and unpacked $(basename "${debs[0]}")"
    ;;

contents)
    scratch=${2:?$usage}
    root=$scratch/root
    share=$root/usr/share
    for program in ferrowick loopwarden ferrowick-cli loopwarden-cli; do
        [ -x "$root/usr/bin/$program" ] || fail "no program usr/bin/$program"
        [ -f "$share/man/man1/$program.1.gz" ] || fail "no man page for $program"
        [ -f "$share/bash-completion/completions/$program" ] || fail "no bash completion for $program"
        if readelf -d "$root/usr/bin/$program" | grep -qE 'RPATH|RUNPATH'; then
            fail "$program keeps a library search path from the build"
        fi
        missing=$(ldd "$root/usr/bin/$program" | grep 'not found')
        [ -z "$missing" ] || fail "$program needs libraries that are not here: $missing"
    done
    for entry in ferrowick loopwarden; do
        [ -f "$share/applications/$entry.desktop" ] || fail "no desktop entry $entry.desktop"
    done
    [ -f "$share/icons/hicolor/scalable/apps/ferrowick.svg" ] || fail "no Ferrowick icon"
    for side in 16 24 32 48 64 128 256; do
        [ -f "$share/icons/hicolor/${side}x$side/apps/loopwarden.png" ] || fail "no Loopwarden icon of $side px"
    done
    for doc in copyright changelog.gz; do
        [ -f "$share/doc/ferrowick/$doc" ] || fail "no usr/share/doc/ferrowick/$doc"
    done

    # Dependencies: what dpkg-shlibdeps found in the programs' libraries.
    depends=$(dpkg-deb -f "$scratch/ferrowick.deb" Depends)
    for library in libc6 libstdc++6 libasound2 libqt6core6 libqt6widgets6; do
        [[ $depends == *"$library "* ]] || fail "Depends lacks $library: $depends"
    done

    # Metainfo: one per windowed program, valid with its desktop entry, and
    # every screenshot it names is in the package.
    metainfo=("$share"/metainfo/*.metainfo.xml)
    [ ${#metainfo[@]} -eq 2 ] || fail "expected two metainfo files, got: ${metainfo[*]}"
    appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree refuses the package"
    for image in $(sed -n 's:.*<image>\(.*\)</image>.*:\1:p' "${metainfo[@]}"); do
        [ -f "$share/ferrowick/screenshots/$(basename "$image")" ] || fail "screenshot $image is not in usr/share/ferrowick/screenshots"
    done

    bash "$here/man_pages_test.sh" "$share/man/man1" "$root/usr/bin" \
        ferrowick-cli loopwarden-cli ferrowick loopwarden || fail "man pages"
    finish
    ;;

companions)
    scratch=${2:?$usage}
    bin=$scratch/root/usr/bin
    for program in ferrowick-cli loopwarden-cli; do
        out=$("$bin/$program" --help) || fail "$program --help ends with status $?"
        [[ $out == "Usage: $program"* ]] || fail "$program --help shows no usage: $out"
    done
    out=$("$bin/ferrowick-cli" --backend simulated ports) || fail "ferrowick-cli ports ends with status $?"
    [[ $out == *"0  Simulated MIDI In"* ]] || fail "ferrowick-cli ports lists no simulated port: $out"

    bash "$here/completion_test.sh" "$scratch/root/usr/share/bash-completion/completions" "$bin" || fail "completion"

    # The whole loopback test once (about 45 s): the simulated cable paces
    # like a MIDI cable, and the message has no shorter form.
    out=$("$bin/loopwarden-cli" --backend simulated --out 0 --in 0 2>&1) || fail "loopwarden-cli test ends with status $?: $out"
    [[ $out == *"The message came back unchanged."* ]] || fail "loopwarden-cli gives no pass verdict: $out"
    finish
    ;;

lintian)
    scratch=${2:?$usage}
    # Every tag down to the pedantic ones goes to the log; only errors fail.
    report=$(lintian --display-info --pedantic --fail-on none "$scratch/ferrowick.deb" 2>&1)
    status=$?
    echo "$report"
    [ $status -eq 0 ] || fail "lintian could not check the package (status $status)"
    errors=$(grep -c '^E: ' <<<"$report")
    [ "$errors" -eq 0 ] || fail "lintian reports $errors errors"
    finish
    ;;

*)
    echo "$usage" >&2
    exit 2
    ;;
esac
