#!/usr/bin/env bash
# The whole server, without the window, with simulated kits on the other
# side of a veth pair (zwei_netze_aufbauen): the real server
# (dienst_veroeffentlicher, which prints its event queue as lines) on the
# PC, the kits (tests/hilfen/simulierter_bausatz.py) in the kits' WLAN.
#   1. A kit announces itself, finds the server by DNS-SD, connects and
#      does four items, then holds; a second kit announces itself (the
#      server posts weiteres_geraet) and does all twelve items, which
#      changes nothing; the first kit does the rest: the queue ends with
#      test_aktualisiert and test_erfolgreich, each event as expected.
#      At the stop the held connection ends and the service is withdrawn.
#      Before the first kit a datagram without the product word arrives;
#      the window's line of what the server sees (as the server reports it
#      about once a second) names it, then the second kit's commands, and
#      at the end both kits' announcements, their browsers' DNS-SD queries
#      and their connections.
#   2. With UDP 51289 taken by a socket without address reuse, the server
#      is ready and reports the port with the system's text; throttles are
#      still served, but no test starts.
#   3. A stop during the start, and one while the DNS-SD name is being
#      probed, return at once, and a browser in the WLAN never sees the
#      service.
#
#   server_ende2ende.sh SERVER KIT
set -euo pipefail
. "$(dirname "$0")/../hilfen/skript_grundlagen.sh"
namensraeume_betreten "$@"
skript_beginnen
zwei_netze_aufbauen

server=$(realpath "$1")
bausatz=$(realpath "$2")
MAC1=24:6F:28:0A:1B:2C
MAC2=24:6F:28:0A:1B:2D
SCHLUESSEL=(stop f0 f1 f2 f3 f4 f8 f12 f16 richtung geschwindigkeit reset)

# Starts the server with its control fifo on fd 7. Every background process
# closes fds 7 and 8, the write ends of the fifos, so that closing them is
# seen as the end of input.
server_starten() {
    rm -f "$tmp/steuer"
    mkfifo "$tmp/steuer"
    "$server" <"$tmp/steuer" >"$tmp/server.log" 2>&1 7>&- 8>&- &
    server_pid=$!
    prozesse+=("$server_pid")
    exec 7>"$tmp/steuer"
}
server_stoppen() {
    echo stopp >&7
    exec 7>&-
}
ereignisse() { grep -v -e "^gestoppt" -e "^beobachtungen" "$tmp/server.log" || true; }
# The window's line as the server's last report words it.
zuletzt_gesehen() { grep "^beobachtungen" "$tmp/server.log" | tail -1 | cut -d' ' -f2-; }

# --- 1: a whole test, and a second kit meanwhile -----------------------------
server_starten
beginn=$(jetzt)
erwarte "$tmp/server.log" "server_bereit $PC 12090 51289" 10 "the server did not report server_bereit $PC" &&
    ok "server ready at its automatically chosen address $PC after $(seit "$beginn")"

"${IM_WLAN[@]}" $PY -c '
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind((sys.argv[1], 0))
s.sendto(b"HALLO " + sys.argv[2].encode(), (sys.argv[3], 51289))' $BAUSATZ2 $MAC1 $PC
ohne_wort="Seit dem Start: 0 Anmeldungen, 0 DNS-SD-Anfragen, 0 Verbindungen, 1 unbrauchbares Datagramm (von $BAUSATZ2). \
Am UDP-Port 51289 kommen Datagramme mit MAC-Adresse, aber ohne das Wort „TARVOK“ an; \
als Anmeldung zählt nur eines mit MAC-Adresse und dem Wort „TARVOK“."
erwarte "$tmp/server.log" "beobachtungen $ohne_wort" 5 "the line did not name the datagram without the product word" &&
    ok "a datagram without the product word: the line names it"

rm -f "$tmp/bausatz_steuer"
mkfifo "$tmp/bausatz_steuer"
"${IM_WLAN[@]}" $PY "$bausatz" --adresse $BAUSATZ1 --schritte 4 --halten \
    <"$tmp/bausatz_steuer" >"$tmp/bausatz1.log" 2>&1 7>&- 8>&- &
bausatz1=$!
prozesse+=("$bausatz1")
exec 8>"$tmp/bausatz_steuer"
erwarte "$tmp/bausatz1.log" "gehalten" 30 "kit 1 did not get through its first four items" &&
    ok "kit 1 found the service after $(awk '/^gefunden/ { print $5 }' "$tmp/bausatz1.log") s and did four items"
warte_auf "$tmp/server.log" "test_aktualisiert $MAC1 $BAUSATZ1 stop f0 f1 f2" 5 || true
sleep 0.3 # the last of its events are printed
vorher=$(ereignisse | wc -l)

"${IM_WLAN[@]}" $PY "$bausatz" --adresse $BAUSATZ2 --zweites-geraet --rundruf $RUNDRUF \
    >"$tmp/bausatz2.log" 2>&1 7>&- 8>&- &
bausatz2=$!
prozesse+=("$bausatz2")
if warte_auf_ende "$bausatz2" 40 && [ "$status" -eq 0 ] && grep -qx fertig "$tmp/bausatz2.log"; then
    ok "kit 2 did all twelve items"
else
    cat "$tmp/bausatz2.log"; fail "kit 2 did not get through its items"
fi
fremd="Befehle kommen auch von $BAUSATZ2; für den Test zählen nur die des angemeldeten TARVOK ($BAUSATZ1)."
erwarte "$tmp/server.log" "$fremd" 3 "the line did not name kit 2's commands" &&
    ok "kit 2's commands: the line says that only kit 1's count"
sleep 0.3
waehrenddessen=$(ereignisse | tail -n +$((vorher + 1)))
if [ -n "$waehrenddessen" ] && ! grep -qvx weiteres_geraet <<<"$waehrenddessen"; then
    ok "kit 2: $(wc -l <<<"$waehrenddessen") x weiteres_geraet (one per announcement), nothing else"
else
    echo "$waehrenddessen"; fail "kit 2 should have caused weiteres_geraet and nothing else"
fi

echo weiter >&8
erwarte "$tmp/bausatz1.log" "fertig" 30 "kit 1 did not finish" &&
    erwarte "$tmp/server.log" "test_erfolgreich" 5 "kit 1 did not finish: no test_erfolgreich" "$tmp/bausatz1.log" &&
    ok "kit 1 did the remaining eight items"
sleep 0.3

# Every event of kit 1, in order: one per item, two each for the two-stage
# items (direction, speed), test_erfolgreich after the last.
{
    echo "server_bereit $PC 12090 51289"
    echo "test_gestartet $MAC1 $BAUSATZ1"
    erledigt=""
    for s in "${SCHLUESSEL[@]}"; do
        if [ "$s" = richtung ] || [ "$s" = geschwindigkeit ]; then
            echo "test_aktualisiert $MAC1 $BAUSATZ1$erledigt"
        fi
        erledigt+=" $s"
        echo "test_aktualisiert $MAC1 $BAUSATZ1$erledigt"
    done
    echo "test_erfolgreich $MAC1 $BAUSATZ1$erledigt"
} >"$tmp/erwartet"
if ereignisse | grep -vx weiteres_geraet | diff -u "$tmp/erwartet" - >"$tmp/unterschied"; then
    ok "the queue holds kit 1's events in order and ends with test_aktualisiert, test_erfolgreich"
else
    cat "$tmp/unterschied"; fail "the events differ from the expected ones"
fi

# Most recent first; both kits announce themselves again and again.
beide="($BAUSATZ1 und $BAUSATZ2|$BAUSATZ2 und $BAUSATZ1)"
gesehen="^Seit dem Start: [0-9]+ Anmeldungen \(von $beide\), [0-9]+ DNS-SD-Anfragen \(von $beide\), \
2 Verbindungen \(von $BAUSATZ2 und $BAUSATZ1\), 1 unbrauchbares Datagramm \(von $BAUSATZ2\)\. Befehle kommen"
for ((i = 0; i < 30; i++)); do
    grep -qE "$gesehen" <<<"$(zuletzt_gesehen)" && break
    sleep 0.1
done
if grep -qE "$gesehen" <<<"$(zuletzt_gesehen)"; then
    ok "the line: $(zuletzt_gesehen)"
else
    zuletzt_gesehen; fail "the line does not show both kits' announcements, queries and connections"
fi

ende=$(jetzt)
server_stoppen
erwarte "$tmp/bausatz1.log" "verbindung_beendet" 3 "the held connection did not end at the stop" &&
    ok "the held connection ended $(seit "$ende") after the stop"
if warte_auf_ende "$server_pid" 5 && [ "$status" -eq 0 ]; then
    ok "the server stopped in $(awk '/^gestoppt/ { print $2 }' "$tmp/server.log") ms and ended after $(seit "$ende")"
else
    cat "$tmp/server.log"; fail "the server did not end within 5 s of the stop"
fi
dienst_zurueckgezogen "kit 1's browser" "$tmp/bausatz1.log" "$ende" "the stop"
exec 8>&-
warte_auf_ende "$bausatz1" 10 || fail "kit 1 did not end"

# --- 2: UDP 51289 taken -------------------------------------------------------
rm -f "$tmp/halter_steuer"
mkfifo "$tmp/halter_steuer"
$PY -c '
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)  # no SO_REUSEADDR
s.bind(("0.0.0.0", 51289))
print("belegt", flush=True)
sys.stdin.read()' <"$tmp/halter_steuer" >"$tmp/halter.log" 2>&1 7>&- 8>&- &
prozesse+=($!)
exec 8>"$tmp/halter_steuer"
erwarte "$tmp/halter.log" belegt 5 "could not take UDP 51289" && ok "UDP 51289 taken by a socket without address reuse"
server_starten
portfehler='server_fehler Der UDP-Port 51289 konnte nicht geöffnet werden:\n[Errno 98] Address already in use'
erwarte "$tmp/server.log" "$portfehler" 10 "UDP port taken: expected server_bereit and '$portfehler'" &&
    erwarte "$tmp/server.log" "server_bereit $PC" 5 "UDP port taken: expected server_bereit and '$portfehler'" &&
    ok "UDP port taken: server_bereit and server_fehler with the system's text ($(ereignisse | cut -d' ' -f1 | paste -sd' '))"
"${IM_WLAN[@]}" $PY "$bausatz" --adresse $BAUSATZ1 --schritte 2 >"$tmp/bausatz3.log" 2>&1 7>&- 8>&- &
bausatz3=$!
prozesse+=("$bausatz3")
if warte_auf_ende "$bausatz3" 30 && [ "$status" -eq 0 ] && grep -q "^schritt 2" "$tmp/bausatz3.log"; then
    ok "UDP port taken: a throttle is still served"
else
    cat "$tmp/bausatz3.log"; fail "UDP port taken: the throttle was not served"
fi
sleep 0.3
if [ "$(ereignisse | wc -l)" -eq 2 ]; then
    ok "UDP port taken: its announcements start no test"
else
    cat "$tmp/server.log"; fail "UDP port taken: events beyond the two expected"
fi
server_stoppen
warte_auf_ende "$server_pid" 5 || fail "UDP port taken: the server did not end within 5 s of the stop"
exec 8>&-

# --- 3: stop during the start ---------------------------------------------------
cat >"$tmp/beobachter.py" <<'EOF'
import sys, time
from zeroconf import IPVersion, ServiceBrowser, Zeroconf
zc = Zeroconf(interfaces=[sys.argv[1]], ip_version=IPVersion.V4Only)
class Zuhoerer:
    def add_service(self, zc_, typ, name): print("gesehen " + name, flush=True)
    def remove_service(self, zc_, typ, name): print("entfernt " + name, flush=True)
    def update_service(self, zc_, typ, name): pass
ServiceBrowser(zc, "_withrottle._tcp.local.", Zuhoerer())
print("sucht", flush=True)
time.sleep(60)
EOF
"${IM_WLAN[@]}" $PY "$tmp/beobachter.py" $BAUSATZ1 >"$tmp/beobachter.log" 2>&1 7>&- 8>&- &
prozesse+=($!)
erwarte "$tmp/beobachter.log" sucht 10 "the browser did not start" && ok "a browser in the WLAN searches for the service"
sleep 0.5 # its first queries are out

# 3a: the stop comes while starten() runs (or even before it).
beginn=$(jetzt)
echo stopp | "$server" >"$tmp/server.log" 2>&1 7>&- 8>&- &
server_pid=$!
prozesse+=("$server_pid")
if warte_auf_ende "$server_pid" 3 && [ "$status" -eq 0 ]; then
    ok "stop during the start: ended after $(seit "$beginn") ($(ereignisse | cut -d' ' -f1 | paste -sd' ' | sed 's/^$/no events/'))"
else
    cat "$tmp/server.log"; fail "stop during the start: the server did not end within 3 s"
fi

# 3b: the stop comes right after server_bereit, while the responder probes
# the name (three probes 250 ms apart before anything is announced).
server_starten
warte_auf "$tmp/server.log" "server_bereit" 10 || fail "the server did not become ready"
beginn=$(jetzt)
server_stoppen
if warte_auf_ende "$server_pid" 3 && [ "$status" -eq 0 ]; then
    ok "stop while probing: stopped in $(awk '/^gestoppt/ { print $2 }' "$tmp/server.log") ms, ended after $(seit "$beginn")"
else
    cat "$tmp/server.log"; fail "stop while probing: the server did not end within 3 s"
fi
sleep 3 # longer than probing and the first announcement would take
if grep -q . <(grep -v '^sucht' "$tmp/beobachter.log"); then
    cat "$tmp/beobachter.log"; fail "a stop during the start left something the browser saw"
else
    ok "the browser in the WLAN never saw the service"
fi

[ $fehler -eq 0 ] && echo "server_ende2ende: all checks passed"
exit $fehler
