# Sourced by tools/windows_kreuzbau.sh: the libraries the Windows build
# needs and Debian ships only for Linux, built from Debian's source packages
# with our mingw-w64 toolchain, once per machine:
#
#   pcre2_bereitstellen   PCRE2, static, 8-bit with Unicode   -> PCRE2_PREFIX
#   qt_bereitstellen      Qt's Core, Gui, Widgets and Test,   -> QT_PREFIX
#                         shared, with the Windows, offscreen
#                         and Windows-style plugins
#
# Each is kept in a cache outside the checkout, so that every clone and
# worktree on the machine shares it:
#
#   ${TARVOK_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tarvok-selbsttest}/<name>-<version>-<key>
#
# where the key is a hash of everything the build depends on besides the
# version (the toolchain file, the compiler, the build options). Point
# TARVOK_WINDOWS_CACHE at an empty folder to time a cold run. Several
# checkouts may run ./test.sh at once: a lock (flock) lets one of them build
# while the others wait, and a build goes into a temporary folder that is
# renamed into place when it is complete, so nobody sees half of one.
#
# Expects TOOLCHAIN (our toolchain file) to be set.

WINDOWS_CACHE=${TARVOK_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tarvok-selbsttest}

# Debian's archive no longer serves the source of PCRE2's security revision
# (10.42-1+deb12u2), so the tests here run against 10.42-1 without those
# fixes; the ZIP built with MSVC gets vcpkg's current PCRE2.
PCRE2_VERSION=10.42-1

# The same version as the host's Qt, whose moc, rcc and uic the cross build
# uses (QT_HOST_PATH).
QT_VERSION=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true)

# The machine is shared: the long Qt build yields to everything else.
BIBLIOTHEK_JOBS=$(nproc)

# ------------------------------------------------------------------ common

# werkzeug_kennung: what every library built here depends on besides its
# own version and options: the toolchain file and the compiler. Of the
# toolchain file only what CMake reads: a comment edited there must not
# cost the hour a Qt build takes on a small machine.
werkzeug_kennung() {
    grep -vE '^[[:space:]]*(#|$)' "$TOOLCHAIN"
    x86_64-w64-mingw32-g++-posix -v 2>&1
    dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev 2>/dev/null
}

# lager_ordner NAME VERSION OPTION...: the cache folder for that build.
lager_ordner() {
    local name=$1 version=$2
    shift 2
    local schluessel
    schluessel=$({ werkzeug_kennung; printf '%s\n' "$@"; } | sha256sum | cut -c1-16)
    echo "$WINDOWS_CACHE/$name-$version-$schluessel"
}

# apt_bereit: an apt directory of this run's own with deb-src added, so
# that the machine's apt configuration stays as it is; its lists are
# fetched once per run, for every library built in it. Sets APT_OPTIONEN.
apt_bereit() {
    [ -n "${APT_ORDNER:-}" ] && return 0
    APT_ORDNER=$(mktemp -d "${TMPDIR:-/tmp}/tarvok-apt-XXXXXX")
    trap 'rm -rf "$APT_ORDNER"' EXIT
    mkdir -p "$APT_ORDNER/sources.list.d" "$APT_ORDNER/lists/partial" "$APT_ORDNER/cache/archives/partial"
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed -E '/^Types:/ { /deb-src/! s/$/ deb-src/ }' /etc/apt/sources.list.d/debian.sources \
            >"$APT_ORDNER/sources.list.d/debian.sources"
    else
        grep -E '^deb [^#]*debian' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
            >"$APT_ORDNER/sources.list.d/debian.list"
    fi
    # Root's cache is not readable by apt's own download user.
    APT_OPTIONEN=(-o APT::Sandbox::User=root -o Dir::Etc::sourcelist=/dev/null
                  -o "Dir::Etc::sourceparts=$APT_ORDNER/sources.list.d"
                  -o "Dir::State::Lists=$APT_ORDNER/lists" -o "Dir::Cache=$APT_ORDNER/cache")
    apt-get -qq "${APT_OPTIONEN[@]}" update
}

# quell_version NAME PAKET VERSION: sets QUELL_VERSION to VERSION if
# Debian's archive still serves that source, else to the version it serves
# now, and says so: a pinned revision that left the archive would fail
# every run. (Not through $(...): the run's apt directory is made here.)
quell_version() {
    local name=$1 paket=$2 version=$3
    apt_bereit
    QUELL_VERSION=$version
    apt-get -qq "${APT_OPTIONEN[@]}" source --print-uris "$paket=$version" >/dev/null 2>&1 && return 0
    QUELL_VERSION=$(apt-get -qq "${APT_OPTIONEN[@]}" source --print-uris "$paket" 2>/dev/null |
                    sed -n "s/^'[^']*' ${paket}_\(.*\)\.dsc .*/\1/p" | head -1)
    if [ -z "$QUELL_VERSION" ]; then
        echo "    Debian's archive serves no source of $paket" >&2
        return 1
    fi
    echo "    $name $version is no longer in Debian's archive; building its $QUELL_VERSION instead"
}

# debian_quelle_holen PAKET=VERSION ZIEL: fetches and unpacks a Debian
# source package into ZIEL (patches applied), through the run's apt
# directory (apt_bereit, called before).
debian_quelle_holen() {
    local paket=$1 ziel=$2
    (cd "$ziel" && apt-get -qq "${APT_OPTIONEN[@]}" source "$paket" >/dev/null)
}

# im_lager_bauen ORDNER BAUFUNKTION: runs BAUFUNKTION QUELLE PREFIX (the
# source goes to QUELLE, the result to PREFIX) unless ORDNER is complete,
# under the cache's lock, and renames PREFIX to ORDNER when it succeeded.
im_lager_bauen() {
    local ordner=$1 baufunktion=$2
    [ -d "$ordner" ] && return 0
    mkdir -p "$WINDOWS_CACHE"
    local sperre
    exec {sperre}>>"$WINDOWS_CACHE/.sperre"
    if ! flock -n "$sperre"; then
        echo "    another checkout is building into $WINDOWS_CACHE; waiting for it"
        flock "$sperre"
    fi
    if [ -d "$ordner" ]; then
        exec {sperre}>&-
        return 0
    fi
    # Left by a build that was killed; nobody else builds while we hold the
    # lock.
    rm -rf "$WINDOWS_CACHE"/.bau-*
    local arbeit
    arbeit=$(mktemp -d "$WINDOWS_CACHE/.bau-XXXXXX")
    # As a job of its own, so that set -e holds inside it (it would not in
    # a subshell followed by ||).
    local status=0
    "$baufunktion" "$arbeit/quelle" "$arbeit/prefix" &
    wait $! || status=$?
    if [ "$status" -eq 0 ]; then
        mv -T "$arbeit/prefix" "$ordner"
    fi
    rm -rf "$arbeit"
    exec {sperre}>&-
    return "$status"
}

# bereitstellen NAME PAKET KURZ VERSION_VAR PREFIX_VAR BAUFUNKTION ZUSATZ
#               OPTION...: sets PREFIX_VAR to the cache folder of the library
# and builds it there unless it is cached. A pinned source version that
# left Debian's archive gives way to the one it serves (VERSION_VAR is set
# to it), which names the folder. ZUSATZ ends the line that says a build
# starts.
bereitstellen() {
    local name=$1 paket=$2 kurz=$3 baufunktion=$6 zusatz=$7
    local -n version=$4 prefix=$5
    shift 7
    prefix=$(lager_ordner "$kurz" "$version" "$@")
    if [ ! -d "$prefix" ]; then
        quell_version "$name" "$paket" "$version" || return 1
        if [ "$QUELL_VERSION" != "$version" ]; then
            version=$QUELL_VERSION
            prefix=$(lager_ordner "$kurz" "$version" "$@")
        fi
    fi
    if [ -d "$prefix" ]; then
        echo "=== $name $version for Windows: cached in $prefix"
        return
    fi
    echo "=== $name $version for Windows, into $prefix$zusatz"
    im_lager_bauen "$prefix" "$baufunktion"
}

# ------------------------------------------------------------------- PCRE2

# Static, 8-bit only, Unicode and JIT on as in Debian's own build; no tools.
PCRE2_OPTIONEN=(-DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON
                -DPCRE2_BUILD_PCRE2_8=ON -DPCRE2_BUILD_PCRE2_16=OFF -DPCRE2_BUILD_PCRE2_32=OFF
                -DPCRE2_SUPPORT_UNICODE=ON -DPCRE2_SUPPORT_JIT=ON
                -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF)

pcre2_bauen() {
    local quelle=$1 prefix=$2
    mkdir -p "$quelle"
    debian_quelle_holen "pcre2=$PCRE2_VERSION" "$quelle"
    local pcre2_quelle
    pcre2_quelle=$(find "$quelle" -mindepth 1 -maxdepth 1 -type d -name 'pcre2-*' | head -1)
    cmake -S "$pcre2_quelle" -B "$quelle/bau" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" "${PCRE2_OPTIONEN[@]}" >/dev/null
    nice cmake --build "$quelle/bau" -j "$BIBLIOTHEK_JOBS" >/dev/null
    cmake --install "$quelle/bau" >/dev/null
}

pcre2_bereitstellen() {
    bereitstellen PCRE2 pcre2 pcre2 PCRE2_VERSION PCRE2_PREFIX pcre2_bauen "" "${PCRE2_OPTIONEN[@]}"
}

# ---------------------------------------------------------------------- Qt

# Only what the window and its tests use. Gui and Widgets with the Windows
# platform plugin and the Windows styles; Test and FreeType (which the
# offscreen platform needs) for the window tests under wine. zlib, PCRE2,
# HarfBuzz, libpng and FreeType are Qt's bundled copies, built into its
# DLLs. OpenGL is off entirely: with FEATURE_opengl=OFF alone the Windows
# plugin does not build, dynamic GL has to go too. Debian removed the wintab
# headers that tablet events need.
QT_OPTIONEN=(-DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
             -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_vulkan=OFF
             -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
             -DFEATURE_zstd=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_pkg_config=OFF
             -DFEATURE_icu=OFF -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF
             -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF -DFEATURE_system_freetype=OFF
             -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_opengl_dynamic=OFF -DFEATURE_dynamicgl=OFF
             -DFEATURE_tabletevent=OFF -DFEATURE_androiddeployqt=OFF
             -DFEATURE_testlib=ON -DFEATURE_freetype=ON)

qt_bauen() {
    local quelle=$1 prefix=$2
    mkdir -p "$quelle"
    local beginn=$SECONDS
    debian_quelle_holen "qt6-base=$QT_VERSION" "$quelle"
    local qt_quelle
    qt_quelle=$(find "$quelle" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -1)
    echo "    fetched in $((SECONDS - beginn)) s; configuring"
    cmake -S "$qt_quelle" -B "$quelle/bau" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        "${QT_OPTIONEN[@]}" >"$quelle/konfiguration.log" 2>&1 ||
        { tail -50 "$quelle/konfiguration.log"; exit 1; }
    echo "    configured after $((SECONDS - beginn)) s; building with $BIBLIOTHEK_JOBS jobs"
    nice -n 10 cmake --build "$quelle/bau" -j "$BIBLIOTHEK_JOBS" >"$quelle/bau.log" 2>&1 ||
        { tail -50 "$quelle/bau.log"; exit 1; }
    cmake --install "$quelle/bau" >/dev/null
    # The processor time tells what a machine with fewer cores would take.
    # (times into a file: in a pipe or $(...) it would run in a subshell,
    # which has no children yet.)
    times >"$quelle/zeiten"
    local cpu
    cpu=$(awk 'NR == 2 { split($1, u, /[ms]/); split($2, s, /[ms]/); printf "%d", (u[1] + s[1]) + (u[2] + s[2]) / 60 }' "$quelle/zeiten")
    echo "    built and installed after $((SECONDS - beginn)) s, $cpu min of processor time"
}

qt_bereitstellen() {
    if [ -z "$QT_VERSION" ]; then
        echo "the host's Qt (qt6-base-dev) is missing; its tools build Qt for Windows" >&2
        return 1
    fi
    # Another Debian revision of the same Qt works with the host's tools.
    bereitstellen Qt qt6-base qt QT_VERSION QT_PREFIX qt_bauen " (once per machine)" "${QT_OPTIONEN[@]}"
}
