#!/usr/bin/env bash
# Takes the README's screenshots. The program runs on a virtual X server
# (Xvfb) in network namespaces of its own (zwei_netze_aufbauen of
# tests/hilfen/skript_grundlagen.sh), with simulated kits in the kits'
# WLAN; then the window is photographed.
#   test            the window during a test in progress: a kit announces
#                   itself, connects, does its first five items (STOP, F0 to
#                   F3) and holds; a second kit announces itself, which the
#                   hint reports on two lines; a kit number is typed into
#                   the entry field
#   ohne-anmeldung  a station that sees DNS-SD queries but no announcement:
#                   the kit only searches for the server
#
#   tools/bildschirmfoto.sh [SZENE] [PNG]
#       default: test, docs/fenster.png; ohne-anmeldung: docs/ohne_anmeldung.png
#
# The virtual screen is 900 x 700, the window's size; TARVOK_BILDSCHIRM=WxH
# gives another, e.g. 1093x580 for a laptop's work area at 125 %, where the
# window keeps within the screen and its content scrolls.
#
# Installs what it needs (Xvfb, xdotool, ImageMagick, the kit's
# python3-zeroconf) and builds the program as run.sh does, in build/release.
set -euo pipefail
. "$(dirname "$0")/../tests/hilfen/skript_grundlagen.sh"
cd "$(dirname "$0")/.."

if ! im_eigenen_namensraum; then
    szene=test
    case "${1:-}" in
    test | ohne-anmeldung) szene=$1 && shift ;;
    esac
    vorgabe=docs/fenster.png
    [ "$szene" = test ] || vorgabe=docs/ohne_anmeldung.png
    . tools/pakete.sh
    pakete_installieren "${BAU_PAKETE[@]}" "${FENSTER_PAKETE[@]}" "${BILD_PAKETE[@]}"
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build build/release
    ziel=$(realpath -m "${1:-$vorgabe}")
    # The window's title carries the version of the build.
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release/CMakeCache.txt)
    set -- "$szene" "$ziel" "$version"
fi
namensraeume_betreten "$@"
skript_beginnen
zwei_netze_aufbauen
szene=$1
ziel=$2
titel="TARVOK-Selbsttest $3"
programm=$PWD/build/release/src/ui/tarvok-selbsttest

xvfb_starten "${TARVOK_BILDSCHIRM:-900x700}"
export QT_QPA_PLATFORM=xcb

mkdir -p "$tmp/heim/Documents"
HOME="$tmp/heim" "$programm" >"$tmp/programm.log" 2>&1 &
programm_pid=$!
prozesse+=("$programm_pid")
fenster=$(timeout 20 xdotool search --sync --name "^$titel\$" | head -1)

if [ "$szene" = test ]; then
    zwei_bausaetze_mitten_im_test

    # The entry field has the focus; typed only now, since a new test empties it.
    xdotool windowfocus --sync "$fenster"
    xdotool type --delay 30 "K-0815"
    # The pump has shown the last item and the typing is drawn, and the line
    # of what the station sees (reported about once a second) has the
    # second kit's announcement.
    sleep 2.5
else
    # Its stdin is a fifo held open by fd 8: the browser searches until the
    # script ends.
    mkfifo "$tmp/suche_steuer"
    "${IM_WLAN[@]}" $PY tests/hilfen/simulierter_bausatz.py --adresse $BAUSATZ1 --nur-suchen \
        <"$tmp/suche_steuer" >"$tmp/bausatz.log" 2>&1 8>&- &
    prozesse+=($!)
    exec 8>"$tmp/suche_steuer"
    erwarte "$tmp/bausatz.log" gefunden 30 "the kit did not find the service" || exit 1
    # The server reports about once a second, the window's line follows
    # within another.
    sleep 3
fi
import -window "$fenster" "$ziel"
echo "saved $ziel ($(identify -format '%wx%h' "$ziel"))"
kill -TERM "$programm_pid"
warte_auf_ende "$programm_pid" 5 || true
