#!/usr/bin/env bash
# DNS-SD follows the PC's network. The real server (dienst_veroeffentlicher,
# its address chosen as the program chooses it) runs on the PC, simulated
# kits (python-zeroconf's browser) in the kits' WLAN, the two joined by a
# veth pair (zwei_netze_aufbauen). After each change the PC's network goes
# through, a kit started afresh must find the service at a working address
# within 10 s: it connects there and acquires a loco.
#   1. The PC's adapter goes away and comes back with the same address (a
#      driver reset, sleep and resume): the server keeps its address.
#   2. The PC moves to another subnet (another WLAN): both sides get
#      10.79.0.x; the server reports its new address.
#   3. The PC's address changes within the subnet (a new lease): the server
#      reports it, and the old address is no longer handed out.
#
#   mdns_netzwechsel.sh SERVER KIT
set -euo pipefail
. "$(dirname "$0")/../hilfen/skript_grundlagen.sh"
namensraeume_betreten "$@"
skript_beginnen
zwei_netze_aufbauen

server=$(realpath "$1")
bausatz=$(realpath "$2")
NAME=TARVOK-Selbsttest._withrottle._tcp.local.

rm -f "$tmp/steuer"
mkfifo "$tmp/steuer"
"$server" <"$tmp/steuer" >"$tmp/server.log" 2>&1 7>&- &
server_pid=$!
prozesse+=("$server_pid")
exec 7>"$tmp/steuer"
erwarte "$tmp/server.log" "server_bereit $PC 12090 51289" 10 "the server did not start at $PC" &&
    ok "the server is ready at $PC"

# neue_adresse_gemeldet CASE ADDRESS: the server reports ADDRESS as its
# new one (the window's "PC-IP") within 10 s of the change.
neue_adresse_gemeldet() {
    if erwarte "$tmp/server.log" "server_adresse_geaendert $2 12090 51289" 10 "$1: the server did not report $2"; then
        ok "$1: the server reported its new address $2 after $(seit "$geaendert")"
    fi
}

# finden LABEL KIT_ADDRESS SERVER_ADDRESS: a new kit at KIT_ADDRESS finds the
# service at SERVER_ADDRESS within 10 s of the change made just before, and
# acquires a loco there.
finden() {
    local log="$tmp/bausatz_$1.log"
    "${IM_WLAN[@]}" $PY "$bausatz" --adresse "$2" --schritte 0 --frist 10 >"$log" 2>&1 7>&- &
    local kit=$!
    prozesse+=("$kit")
    if erwarte "$log" "gefunden $NAME " 12 "$1: no kit found the service within 12 s of the change" \
        "$tmp/server.log"; then
        if grep -q "^gefunden $NAME $3 12090 " "$log"; then
            ok "$1: a new kit found the service at $3 $(seit "$geaendert") after the change"
        else
            cat "$log"; fail "$1: the service was found, but not at $3"
        fi
    fi
    if warte_auf_ende "$kit" 10 && [ "$status" -eq 0 ] && grep -qx uebernommen "$log"; then
        ok "$1: the kit connected to $3 and acquired its loco"
    else
        cat "$log"; fail "$1: the kit could not work with the address it found"
    fi
}

geaendert=$(jetzt)
finden "before any change" $BAUSATZ1 $PC

# --- 1: the adapter goes away and comes back ----------------------------------
ip link del tpc
sleep 1
wlan_verbinden
geaendert=$(jetzt)
finden "adapter back" $BAUSATZ1 $PC
if grep -q "^server_adresse_geaendert" "$tmp/server.log"; then
    cat "$tmp/server.log"; fail "adapter back: the server changed its address although it is the same"
fi

# --- 2: another subnet ----------------------------------------------------------
ip addr del $PC/24 dev tpc
"${IM_WLAN[@]}" sh -c "ip addr flush dev tbausatz && ip addr add 10.79.0.2/24 dev tbausatz"
ip addr add 10.79.0.1/24 dev tpc
geaendert=$(jetzt)
neue_adresse_gemeldet "another subnet" 10.79.0.1
finden "another subnet" 10.79.0.2 10.79.0.1

# --- 3: a new address in the same subnet ----------------------------------------
# The new address comes first, as some DHCP clients do it; it must stay when
# the old one, the interface's primary, is removed.
echo 1 >/proc/sys/net/ipv4/conf/tpc/promote_secondaries
ip addr add 10.79.0.7/24 dev tpc
ip addr del 10.79.0.1/24 dev tpc
geaendert=$(jetzt)
neue_adresse_gemeldet "new lease" 10.79.0.7
finden "new lease" 10.79.0.2 10.79.0.7

echo stopp >&7
exec 7>&-
warte_auf "$tmp/server.log" "gestoppt" 5 || fail "the server did not stop within 5 s"
if grep -q "^server_fehler" "$tmp/server.log"; then
    cat "$tmp/server.log"; fail "the server reported a failure"
fi

[ $fehler -eq 0 ] && echo "mdns_netzwechsel: all checks passed"
exit $fehler
