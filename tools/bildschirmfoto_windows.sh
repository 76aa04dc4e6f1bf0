#!/usr/bin/env bash
# Takes the README's screenshot of the Windows program: the program folder
# of the cross build (build/windows/pakete, made by tools/windows_kreuzbau.sh)
# under wine, on wine's desktop on a virtual X server (Xvfb), in network
# namespaces of its own (zwei_netze_aufbauen of
# tests/hilfen/skript_grundlagen.sh, tests/windows/wine_sitzung.sh). The
# same moment as tools/bildschirmfoto.sh
# shows: a simulated kit announces itself, connects, does its first five
# items (STOP, F0 to F3) and holds; a second kit announces itself; a kit
# number is typed into the entry field; then the screen is photographed.
#
#   tools/bildschirmfoto_windows.sh [PNG [BREITExHOEHE [DPI]]]
#
# default docs/fenster_windows.png at 1280x800 and 96 DPI (100 %); 144 DPI
# is 150 %. Installs what it needs besides the cross build (Xvfb, xdotool,
# ImageMagick, wine, python3-zeroconf).
set -euo pipefail
. "$(dirname "$0")/../tests/hilfen/skript_grundlagen.sh"
cd "$(dirname "$0")/.."

if ! im_eigenen_namensraum; then
    . tools/pakete.sh
    pakete_installieren "${BILD_PAKETE[@]}" "${WINE_PAKETE[@]}"
    ordner=$(find build/windows/pakete -maxdepth 1 -type d -name 'TARVOK-Selbsttest-*-win64' 2>/dev/null | head -1)
    if [ -z "$ordner" ]; then
        echo "No program folder in build/windows/pakete: run tools/windows_kreuzbau.sh first." >&2
        exit 1
    fi
    # The window's title carries the version of the build.
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
    set -- "$(realpath -m "${1:-docs/fenster_windows.png}")" "${2:-1280x800}" "${3:-96}" "$(realpath "$ordner")" "$version"
fi
namensraeume_betreten "$@"
skript_beginnen
zwei_netze_aufbauen
ziel=$1
groesse=$2
dpi=$3
programm=$4/tarvok-selbsttest.exe
titel="TARVOK-Selbsttest $5"
WERKZEUG=$PWD/build/windows/tests/windows/fenster_werkzeug.exe
. tests/windows/wine_sitzung.sh

wine_sitzung_starten "Jürgen Müller" "${groesse%x*}" "${groesse#*x}" "$dpi"
(cd "$(dirname "$programm")" && exec "$WINE" "$programm") >"$tmp/programm.log" 2>&1 &
prozesse+=($!)
werkzeug warten "$titel" 30 >/dev/null || { echo "the window did not open" >&2; exit 1; }

zwei_bausaetze_mitten_im_test

# The entry field has the focus; typed only now, since a new test empties it.
fenster=$(xdotool search --name "^$titel\$" | head -1)
xdotool windowfocus --sync "$fenster" 2>/dev/null || true
xdotool type --delay 50 "K-0815"
# The pump has shown the last item and the typing is drawn, and the line of
# what the station sees (reported about once a second) has the second
# kit's announcement.
sleep 2.5
import -window root "$ziel"
echo "saved $ziel ($(identify -format '%wx%h' "$ziel"), $dpi DPI)"
