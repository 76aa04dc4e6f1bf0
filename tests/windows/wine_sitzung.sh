# Sourced by the scripts of tests/windows, inside the PC's namespace
# (zwei_netze_aufbauen of tests/hilfen/skript_grundlagen.sh):
#
#   wine_sitzung_starten BENUTZER [BREITE HOEHE [DPI]]
#
# makes a Windows session for the user BENUTZER (wine takes the profile's
# name from USER): a fresh wine prefix in $tmp whose profile folders are
# real folders as on Windows, not links into the Linux home; a virtual X
# display (xvfb_starten) that only this mount namespace sees, and wine's own
# desktop of BREITE x HOEHE on it (default 1280 x 800), so that windows are
# drawn and maximised as on Windows without a window manager; DPI as the
# screen's scale (96 = 100 %, 144 = 150 %); and wine's fonts installed as
# Windows has its fonts. The session's wineserver runs in this namespace:
# it makes the sockets of the programs.
#
# Provides WINE (the loader; "$WINE" PROGRAM runs a Windows program, $! of
# a background one is the program's process), PROFIL (the profile folder,
# as a Linux path), winpfad (a Linux path as wine names it), werkzeug (runs
# tests/windows/fenster_werkzeug.exe, given as $WERKZEUG), and ends the
# session's programs at the end; attrappe_registrieren puts the firewall
# stand-in in place of Windows' own (below). tools/windows_kreuzbau.sh
# sources it too, for WINE and winpfad.

WINE=/usr/lib/wine/wine64

winpfad() { local p=${1//\//\\}; echo "Z:$p"; }

werkzeug() { "$WINE" "$WERKZEUG" "$@" 2>/dev/null | tr -d '\r'; }

wine_sitzung_starten() {
    local benutzer=$1 breite=${2:-1280} hoehe=${3:-800} dpi=${4:-96}
    export WINEPREFIX=$tmp/wine
    export USER=$benutzer
    export HOME=$tmp/linux-heim
    export WINEDEBUG=${WINEDEBUG:--all}
    export WINEDLLOVERRIDES="mscoree,mshtml=" # no Mono or Gecko installer
    unset WINEPATH WAYLAND_DISPLAY QT_QPA_PLATFORM
    mkdir -p "$HOME"
    xvfb_starten "${breite}x${hoehe}"

    # Ended before the namespace goes: a wineserver outlives its last
    # program by a few seconds otherwise.
    trap 'wineserver -k 2>/dev/null || true; aufraeumen' EXIT
    "$WINE" wineboot --init >/dev/null 2>&1
    PROFIL=$WINEPREFIX/drive_c/users/$benutzer
    local ordner
    for ordner in Desktop Documents Downloads Music Pictures Videos; do
        rm -f "$PROFIL/$ordner"
        mkdir -p "$PROFIL/$ordner"
    done
    cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
    "$WINE" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    "$WINE" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "${breite}x${hoehe}" /f >/dev/null 2>&1
    "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    "$WINE" reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
        /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    # The scale and fonts take effect in a new session; it lives until the
    # script ends, so that what is set in it (rechner_setzen) stays.
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    wineserver -p
    "$WINE" cmd /c exit >/dev/null 2>&1
}

# rechner_setzen NAME: the PC's name, as Windows keeps it. Wine takes it
# from the Linux host name at the start of each session, but turns each
# byte of a UTF-8 name into a character of its own ("Jürgen" becomes
# "JÃ¼rgen"); set in the running session, it holds until the session ends.
rechner_setzen() {
    printf '%s' "$1" >/proc/sys/kernel/hostname
    printf '%s %s\n' "$PC" "$1" >>"$tmp/hosts"
    "$WINE" reg add 'HKLM\System\CurrentControlSet\Services\Tcpip\Parameters' /v Hostname /d "$1" /f >/dev/null 2>&1
}

# attrappe_registrieren DLL: the firewall stand-in (tests/windows/attrappe,
# DLL its Linux path) in the place of Windows' Network List Manager and
# firewall (NetFwPolicy2) for every program of this session's prefix: the
# in-process server of both classes in HKCR\CLSID, from where wine 8 loads
# it for CoCreateInstance in place of its own netprofm and hnetcfg (it does
# not look in HKCU\Software\Classes). A program started afterwards answers
# from the scenario file named by TARVOK_ATTRAPPE_SZENARIO and logs to
# TARVOK_ATTRAPPE_PROTOKOLL (both winpfad of a Linux path; the scenario's
# format is in tests/windows/attrappe/szenario.hpp, templates and their
# generator in tests/windows/attrappe/szenarien). Returns 1 if a key could
# not be written.
ATTRAPPE_KLASSEN=('{E2B3C97F-6AE1-41AC-817A-F6F92166D7DD}' # NetFwPolicy2
                  '{DCB00C01-570F-4A9B-8D69-199FDBA5723B}') # NetworkListManager
attrappe_registrieren() {
    local dll klasse
    dll=$(winpfad "$(realpath "$1")")
    for klasse in "${ATTRAPPE_KLASSEN[@]}"; do
        "$WINE" reg add "HKCR\\CLSID\\$klasse\\InprocServer32" /ve /d "$dll" /f >/dev/null 2>&1 &&
            "$WINE" reg add "HKCR\\CLSID\\$klasse\\InprocServer32" /v ThreadingModel /d Both /f >/dev/null 2>&1 ||
            return 1
    done
}
