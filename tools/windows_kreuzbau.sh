#!/usr/bin/env bash
# The Windows lane: cross-builds the whole program, window included, and its
# tests with mingw-w64, packs what a Windows user downloads (the ZIP and the
# installer, tools/windows_pakete.sh) and runs every test under wine, inside
# a private network namespace. Steps: install the packages; build PCRE2 and
# Qt for Windows once per machine (tools/windows_bibliotheken.sh, cached
# outside the checkout); configure and build build/windows; pack; run ctest
# under wine: the core tests, the window tests, and the real program, the
# ZIP and the installer against a simulated kit (tests/windows).
#
#   tools/windows_kreuzbau.sh [CTEST_ARGUMENT...]    e.g. -R fenster
#
# Exit status 77: the packages could not be installed, nothing was tested.
set -euo pipefail
. "$(dirname "$0")/../tests/hilfen/skript_grundlagen.sh"
cd "$(dirname "$0")/.."
wurzel=$PWD

BAU=$wurzel/build/windows
TOOLCHAIN=$wurzel/cmake/mingw-w64-x86_64.cmake
# WINE and winpfad, as the wine tests use them.
. tests/windows/wine_sitzung.sh
# Compiling takes every core it is given (taskset narrows nproc). The tests
# under wine keep the 4 at once they always ran with: they mostly wait on
# wine and have time limits, so more of them at once would only crowd
# those limits on a small machine.
BAU_JOBS=$(nproc)
TEST_JOBS=4

# ---------------------------------------------------------------- packages

pakete() {
    . tools/pakete.sh
    if ! pakete_installieren "${WINDOWS_PAKETE[@]}"; then
        echo "SKIPPED: Windows lane: the packages ${WINDOWS_PAKETE[*]} could not be installed." >&2
        exit 77
    fi
}

# ------------------------------------------------------------------- build

bauen() {
    echo "=== build/windows"
    cmake -S . -B "$BAU" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTARVOK_FENSTER=ON -DPCRE2_USE_STATIC_LIBS=ON \
        -DCMAKE_FIND_ROOT_PATH="$PCRE2_PREFIX;$QT_PREFIX" -DCMAKE_PREFIX_PATH="$QT_PREFIX" \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$WINE" >/dev/null
    cmake --build "$BAU" -j "$BAU_JOBS"
}

# ------------------------------------------------------------------- tests

# Runs inside the namespaces (see below). The test binaries cannot make a
# namespace of their own under wine, so this one has the test LAN they
# expect (testlan_aufbauen). The scripts of tests/windows make namespaces
# of their own inside it.
tests_im_namensraum() {
    testlan_aufbauen
    # wine ties a datagram socket bound to an address to that address's
    # device (so that it receives broadcasts as on Windows); a datagram from
    # the kit's address then really crosses the veth pair, and Linux drops
    # packets that arrive with one of its own addresses as the source unless
    # told to accept them.
    local k
    for k in all tnet0 tnet1; do
        echo 1 >"/proc/sys/net/ipv4/conf/$k/accept_local"
        echo 0 >"/proc/sys/net/ipv4/conf/$k/rp_filter"
    done

    # wineserver makes the sockets, so it must be one started here, in this
    # namespace: a private /tmp hides any wineserver of the machine (its
    # socket lives in /tmp/.wine-UID), and the prefix is the lane's own.
    # A checkout below /tmp (a clone in /tmp/x) is bound back into the
    # private /tmp through a descriptor opened before it was hidden (not
    # canonicalized: its path would name the new, empty folder); so is the
    # Qt cache.
    exec 8<"$QT_PREFIX" 9<"$wurzel"
    mount -t tmpfs tmpfs /tmp
    case $wurzel in
        /tmp/*) mkdir -p "$wurzel" && mount --no-canonicalize --bind /proc/self/fd/9 "$wurzel" ;;
    esac
    case $QT_PREFIX in
        /tmp/*) mkdir -p "$QT_PREFIX" && mount --no-canonicalize --bind /proc/self/fd/8 "$QT_PREFIX" ;;
    esac
    exec 8<&- 9<&-
    export WINEPREFIX=$wurzel/build/windows-wine/prefix
    # wine links the Windows profile folders (Documents, Desktop, ...) into
    # HOME; a home of the lane's own keeps tests out of the real one.
    export HOME=$wurzel/build/windows-wine/home
    mkdir -p "$HOME"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=" # no Mono or Gecko installer
    unset DISPLAY WAYLAND_DISPLAY
    # The DLLs the test programs load: the compiler's runtime and Qt's.
    local laufzeit
    laufzeit=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
    local pthread
    pthread=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")
    export WINEPATH="$(winpfad "$laufzeit");$(winpfad "$pthread");$(winpfad "$QT_PREFIX/bin")"
    # Started before ctest and ended after it: otherwise the first test
    # starts wine's background processes and ctest waits for them.
    # A persistent wineserver left behind would outlive the namespace's
    # last process, so it is ended on every way out.
    mkdir -p "$WINEPREFIX"
    trap 'wineserver -k 2>/dev/null || true' EXIT
    wineserver -p
    "$WINE" cmd /c exit
    # wine ends its desktop's process (explorer.exe /desktop) a second
    # after the last program on the desktop has gone, and the next window
    # test starts it again as its own child, with the test's output: ctest
    # then waits for that output's end, after the test has passed, until
    # the desktop is idle again, which other window tests put off by
    # seconds or minutes. A holder with no output of ctest's keeps the
    # desktop in use from before the first test to the end.
    local bereit=$wurzel/build/windows-wine/desktop-halter
    rm -f "$bereit"
    "$WINE" "$BAU/tests/windows/fenster_werkzeug.exe" halten >"$bereit" 2>/dev/null </dev/null &
    local i
    for ((i = 0; i < 100; i++)); do
        grep -qs bereit "$bereit" && break
        sleep 0.1
    done
    grep -qs bereit "$bereit" || echo "WARNING: the desktop holder did not start; window tests may end late." >&2
    # A failing test gets one more run: now and then, under load, a test
    # program ends at once under wine with nothing printed, not even the
    # test framework's first line, and passes when run again; the same
    # code's tests run in the Linux lanes without that.
    # A --repeat among the arguments (--repeat until-fail:200, to run the
    # tests many times in a row) takes the place of this one: ctest takes
    # only one.
    local wiederholung=(--repeat until-pass:2) a
    for a in "$@"; do
        case $a in --repeat | --repeat=*) wiederholung=() ;; esac
    done
    ctest --test-dir "$BAU" --output-on-failure --timeout 300 -j "$TEST_JOBS" "${wiederholung[@]}" "$@"
}

tests() {
    echo "=== build/windows: tests under wine"
    # The PID namespace matters here too: a wineserver or a test program
    # that outlives ctest (wineserver -p never ends by itself) ends with it.
    # In a subshell, so that the lane goes on here once the tests have run.
    export QT_PREFIX
    (namensraeume_betreten "$@")
}

if im_eigenen_namensraum; then
    tests_im_namensraum "$@"
    exit
fi

beginn=$SECONDS
pakete
. tools/windows_bibliotheken.sh
pcre2_bereitstellen
qt_bereitstellen
bauen
# The lane packs and checks the unsigned packages: a maker's signing
# settings in the environment stay out of it, and with them the time-stamp
# server.
env -u TARVOK_SIGNATUR_PFX -u TARVOK_SIGNATUR_PASSWORT_DATEI -u TARVOK_SIGNATUR_ZEITSTEMPEL \
    tools/windows_pakete.sh "$BAU"
tests "$@"
echo "=== Windows lane passed in $((SECONDS - beginn)) s"
