#!/usr/bin/env bash
# The Windows lane: cross-builds the core (everything but the Qt window) and
# its tests with mingw-w64 and runs them under wine, inside a private
# network namespace. Steps: install the packages, fetch and build PCRE2 for
# Windows (cached under build/windows-pcre2), configure and build
# build/windows, run ctest under wine.
#
# Exit status 77: the packages could not be installed, nothing was tested.
set -euo pipefail
cd "$(dirname "$0")/.."
wurzel=$PWD

# Debian's archive no longer serves the source of the security revision
# (10.42-1+deb12u2), so the tests here run against 10.42-1 without those
# fixes; the ZIP for users gets vcpkg's current PCRE2.
PCRE2_VERSION=10.42-1
PCRE2_ZWISCHENLAGER=$wurzel/build/windows-pcre2
PCRE2_PREFIX=$PCRE2_ZWISCHENLAGER/prefix
BAU=$wurzel/build/windows
TOOLCHAIN=$wurzel/cmake/mingw-w64-x86_64.cmake
WINE=/usr/lib/wine/wine64
JOBS=4 # the machine is shared

# ---------------------------------------------------------------- packages

pakete() {
    . tools/pakete.sh
    # dpkg-dev unpacks the PCRE2 source package; wine64 brings wineserver
    # and the 64-bit loader; googletest its sources.
    local windows_pakete=(g++-mingw-w64-x86-64-posix wine wine64 dpkg-dev cmake ninja-build
                          googletest iproute2 util-linux)
    if ! pakete_installieren "${windows_pakete[@]}"; then
        echo "SKIPPED: Windows lane: the packages ${windows_pakete[*]} could not be installed." >&2
        exit 77
    fi
}

# ------------------------------------------------------------------- PCRE2

# Debian's source entry with deb-src added, in a private apt directory, so
# the machine's apt configuration stays as it is.
pcre2_quelle_holen() {
    local apt_dir=$PCRE2_ZWISCHENLAGER/apt
    rm -rf "$apt_dir" "$PCRE2_ZWISCHENLAGER/quelle"
    mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" \
        "$PCRE2_ZWISCHENLAGER/quelle"
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed -E '/^Types:/ { /deb-src/! s/$/ deb-src/ }' /etc/apt/sources.list.d/debian.sources \
            >"$apt_dir/sources.list.d/debian.sources"
    else
        grep -E '^deb [^#]*debian' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
            >"$apt_dir/sources.list.d/debian.list"
    fi
    local apt_optionen=(-o Dir::Etc::sourcelist=/dev/null -o "Dir::Etc::sourceparts=$apt_dir/sources.list.d"
                        -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
    apt-get -qq "${apt_optionen[@]}" update
    (cd "$PCRE2_ZWISCHENLAGER/quelle" && apt-get -qq "${apt_optionen[@]}" source "pcre2=$PCRE2_VERSION")
}

# Static, 8-bit only, Unicode and JIT on as in Debian's own build; no tools.
pcre2_bauen() {
    local stempel=$PCRE2_PREFIX/.gebaut-$PCRE2_VERSION-$(sha256sum "$TOOLCHAIN" | cut -c1-16)
    if [ -f "$stempel" ]; then
        echo "=== PCRE2 $PCRE2_VERSION for Windows: cached in $PCRE2_PREFIX"
        return
    fi
    echo "=== PCRE2 $PCRE2_VERSION for Windows"
    # The unpacked source stays too; only a missing one is fetched again.
    local quelle=$PCRE2_ZWISCHENLAGER/quelle/pcre2-${PCRE2_VERSION%-*}
    [ -f "$quelle/CMakeLists.txt" ] || pcre2_quelle_holen
    rm -rf "$PCRE2_ZWISCHENLAGER/bau" "$PCRE2_PREFIX"
    cmake -S "$quelle" -B "$PCRE2_ZWISCHENLAGER/bau" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$PCRE2_PREFIX" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON \
        -DPCRE2_BUILD_PCRE2_8=ON -DPCRE2_BUILD_PCRE2_16=OFF -DPCRE2_BUILD_PCRE2_32=OFF \
        -DPCRE2_SUPPORT_UNICODE=ON -DPCRE2_SUPPORT_JIT=ON \
        -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF >/dev/null
    cmake --build "$PCRE2_ZWISCHENLAGER/bau" -j "$JOBS" >/dev/null
    cmake --install "$PCRE2_ZWISCHENLAGER/bau" >/dev/null
    touch "$stempel"
}

# ------------------------------------------------------------------- build

bauen() {
    echo "=== build/windows"
    cmake -S . -B "$BAU" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTARVOK_FENSTER=OFF -DPCRE2_USE_STATIC_LIBS=ON -DCMAKE_FIND_ROOT_PATH="$PCRE2_PREFIX" \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$WINE" >/dev/null
    cmake --build "$BAU" -j "$JOBS"
}

# ------------------------------------------------------------------- tests

# Runs inside the namespace (see below). The test binaries cannot make a
# namespace of their own under wine, so this one has the addresses they
# expect: lo, and tnet0 10.77.0.1/24 <-> tnet1 10.77.0.2/24 with the
# multicast range and a default route on tnet0.
tests_im_namensraum() {
    . "$wurzel/tests/hilfen/testlan.sh"
    testlan_aufbauen
    # wine ties a datagram socket bound to an address to that address's
    # device (so that it receives broadcasts as on Windows); a datagram from
    # the kit's 10.77.0.2 then really crosses the veth pair, and Linux drops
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
    # canonicalized: its path would name the new, empty folder).
    exec 9<"$wurzel"
    mount -t tmpfs tmpfs /tmp
    case $wurzel in
        /tmp/*) mkdir -p "$wurzel" && mount --no-canonicalize --bind /proc/self/fd/9 "$wurzel" ;;
    esac
    exec 9<&-
    export WINEPREFIX=$wurzel/build/windows-wine/prefix
    # wine links the Windows profile folders (Documents, Desktop, ...) into
    # HOME; a home of the lane's own keeps tests out of the real one.
    export HOME=$wurzel/build/windows-wine/home
    mkdir -p "$HOME"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=" # no Mono or Gecko installer
    unset DISPLAY WAYLAND_DISPLAY
    # Started before ctest and ended after it: otherwise the first test
    # starts wine's background processes and ctest waits for them.
    # A persistent wineserver left behind would outlive the namespace's
    # last process, so it is ended on every way out.
    mkdir -p "$WINEPREFIX"
    trap 'wineserver -k 2>/dev/null || true' EXIT
    wineserver -p
    "$WINE" cmd /c exit
    ctest --test-dir "$BAU" --output-on-failure --timeout 300 -j "$JOBS"
}

tests() {
    echo "=== build/windows: tests under wine"
    local flags=(--net --mount --fork)
    [ "$(id -u)" -eq 0 ] || flags+=(--map-root-user)
    unshare "${flags[@]}" env TARVOK_WINDOWS_LANE_INNEN=1 "$0"
}

if [ "${TARVOK_WINDOWS_LANE_INNEN:-}" = 1 ]; then
    tests_im_namensraum
    exit
fi

beginn=$SECONDS
pakete
pcre2_bauen
bauen
tests
echo "=== Windows lane passed in $((SECONDS - beginn)) s"
