#!/usr/bin/env bash
# Takes the README's screenshot: the window during a test in progress. The
# program runs on a virtual X server (Xvfb) in network namespaces of its own
# (tests/hilfen/zwei_netze.sh), a simulated kit announces itself, connects
# and does its first five items (STOP, F0 to F3) and holds; a second kit
# announces itself, which the hint reports on two lines; a kit number is
# typed into the entry field; then the window is photographed.
#
#   tools/bildschirmfoto.sh [PNG]      default: docs/fenster.png
#
# Installs what it needs (Xvfb, xdotool, ImageMagick, the kit's
# python3-zeroconf) and builds the program as run.sh does, in build/release.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${TARVOK_ZWEI_NETZE_INNEN:-}" ]; then
    . tools/pakete.sh
    BILD_PAKETE=(xvfb xdotool imagemagick python3-zeroconf iproute2 util-linux)
    pakete_installieren "${BAU_PAKETE[@]}" "${FENSTER_PAKETE[@]}" "${BILD_PAKETE[@]}"
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build build/release
    ziel=$(realpath -m "${1:-docs/fenster.png}")
    set -- "$ziel"
fi
. tests/hilfen/zwei_netze.sh
ziel=$1
programm=$PWD/build/release/src/ui/tarvok-selbsttest

# A display of our own: its socket in a folder only this mount namespace
# sees, so no real X server is touched.
mount -t tmpfs tmpfs /tmp/.X11-unix 2>/dev/null || { mkdir -p /tmp/.X11-unix && mount -t tmpfs tmpfs /tmp/.X11-unix; }
Xvfb :7 -screen 0 900x700x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
prozesse+=($!)
for ((i = 0; i < 100; i++)); do [ -S /tmp/.X11-unix/X7 ] && break; sleep 0.05; done
[ -S /tmp/.X11-unix/X7 ] || { cat "$tmp/xvfb.log"; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:7 QT_QPA_PLATFORM=xcb

mkdir -p "$tmp/heim/Documents"
HOME="$tmp/heim" "$programm" >"$tmp/programm.log" 2>&1 &
programm_pid=$!
prozesse+=("$programm_pid")
fenster=$(timeout 20 xdotool search --sync --name "^TARVOK-Selbsttest 1.2$" | head -1)

"${IM_WLAN[@]}" $PY tests/hilfen/simulierter_bausatz.py --adresse $BAUSATZ1 --schritte 5 --halten \
    </dev/null >"$tmp/bausatz.log" 2>&1 &
prozesse+=($!)
warte_auf "$tmp/bausatz.log" gehalten 30 || { cat "$tmp/bausatz.log"; echo "the kit did not get through its items" >&2; exit 1; }

"${IM_WLAN[@]}" $PY tests/hilfen/simulierter_bausatz.py --adresse $BAUSATZ2 --zweites-geraet --rundruf $RUNDRUF \
    --schritte 0 --halten </dev/null >"$tmp/bausatz2.log" 2>&1 &
prozesse+=($!)
warte_auf "$tmp/bausatz2.log" angemeldet 30 || { cat "$tmp/bausatz2.log"; echo "the second kit did not announce itself" >&2; exit 1; }

# The entry field has the focus; typed only now, since a new test empties it.
xdotool windowfocus --sync "$fenster"
xdotool type --delay 30 "K-0815"
sleep 0.5 # the pump has shown the last item and the typing is drawn
import -window "$fenster" "$ziel"
echo "saved $ziel ($(identify -format '%wx%h' "$ziel"))"
kill -TERM "$programm_pid"
warte_auf_ende "$programm_pid" 5 || true
