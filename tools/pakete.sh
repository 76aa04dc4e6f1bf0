# Sourced by run.sh and test.sh: installs the Debian packages that are
# missing, with apt-get as root and through sudo otherwise.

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
