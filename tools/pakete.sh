# Sourced by run.sh, test.sh and the tools: installs the Debian packages
# that are missing, with apt-get as root and through sudo otherwise, and
# names what each of them needs.

pakete_installieren() {
    local fehlend=()
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            fehlend+=("$p")
        fi
    done
    [ ${#fehlend[@]} -eq 0 ] && return 0
    echo "Installing missing packages: ${fehlend[*]}"
    local als_root=()
    [ "$(id -u)" -eq 0 ] || als_root=(sudo)
    # A daemon among the packages (avahi-daemon for the mDNS tests) must not
    # be started by its installation: it would announce this machine on the
    # real network. Debian's policy-rc.d forbids it while apt runs; one that
    # exists already (as in containers) is left alone.
    local sperre=/usr/sbin/policy-rc.d
    local eigene_sperre=0
    if [ ! -e "$sperre" ]; then
        printf '#!/bin/sh\nexit 101\n' | "${als_root[@]}" tee "$sperre" >/dev/null
        "${als_root[@]}" chmod 755 "$sperre"
        eigene_sperre=1
    fi
    local status=0
    # --no-install-recommends keeps out libnss-mdns, which would rewrite
    # /etc/nsswitch.conf on the developer's machine.
    "${als_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
        "${als_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
            "${fehlend[@]}" || status=$?
    [ "$eigene_sperre" -eq 0 ] || "${als_root[@]}" rm -f "$sperre"
    return "$status"
}

# What building the program needs; librsvg2-bin renders its icon.
BAU_PAKETE=(g++ cmake ninja-build pkg-config libpcre2-dev qt6-base-dev librsvg2-bin)

# What showing the window needs: Qt's X11 and offscreen platforms, its
# Wayland platform, and a font for the texts.
FENSTER_PAKETE=(qt6-qpa-plugins qt6-wayland fonts-dejavu-core)

# What the tests and benchmarks need besides: GoogleTest; iproute2 and
# util-linux for the namespaces; avahi-daemon, avahi-utils, dbus,
# python3-zeroconf and dnsutils, the independent mDNS peers our responder
# is checked against (python3-zeroconf is also the browser of the
# simulated kit).
TEST_PAKETE=(googletest libgtest-dev libgmock-dev iproute2 util-linux
    avahi-daemon avahi-utils dbus python3-zeroconf dnsutils)

# The fuzz targets (tools/fuzz.sh) are built with clang; one of them runs
# in a network namespace.
FUZZ_PAKETE=(clang-14 libclang-rt-14-dev iproute2)

# wine64 brings wineserver and the 64-bit loader, fonts-wine the fonts a
# Windows session has.
WINE_PAKETE=(wine wine64 fonts-wine)

# The Windows lane (tools/windows_kreuzbau.sh): dpkg-dev unpacks the source
# packages; googletest its sources; qt6-base-dev the host's moc, rcc and
# uic for Qt's and our cross build; nsis the installer; Xvfb, wine's fonts
# and python3-zeroconf (the simulated kit) the tests of the real program;
# librsvg2-bin and icoutils the program's icon and the check of the
# resources, imagemagick the picture of the installer's finish page,
# osslsigncode and openssl the signing and its test. The licence texts the
# packages ship come from these packages' dependencies (base-files,
# libqt6core6, gcc-mingw-w64-base, mingw-w64-common, libpcre2-8-0).
WINDOWS_PAKETE=(g++-mingw-w64-x86-64-posix "${WINE_PAKETE[@]}" dpkg-dev cmake ninja-build
    googletest qt6-base-dev nsis xvfb fonts-dejavu-core python3-zeroconf iproute2 util-linux
    librsvg2-bin icoutils imagemagick osslsigncode openssl)

# The screenshots (tools/bildschirmfoto*.sh): a virtual X server, xdotool to
# type, ImageMagick to take the window, and the simulated kit.
BILD_PAKETE=(xvfb xdotool imagemagick python3-zeroconf iproute2 util-linux)
