#!/usr/bin/env bash
# Our mDNS responder against independent implementations: the real server
# (dienst_veroeffentlicher) publishes in one network namespace, Avahi,
# python-zeroconf and dig look at it from a second one joined by a veth pair.
#   1. avahi-browse resolves the service (address, port, both TXT entries)
#      and sees it go at the withdrawal; Avahi drops responses whose IP TTL
#      is not 255.
#   2. python-zeroconf's browser and get_service_info see the same.
#   3. dig gets PTR, SRV, TXT and A by legacy unicast.
#   4. With the name held by python-zeroconf, and then by avahi-publish,
#      ours takes "TARVOK-Selbsttest (2)" and both stay visible.
#   5. With Avahi on the PC itself, publishing the same host name (as the
#      system's own mDNS stack does on Windows and Linux), both share UDP
#      5353, the service is seen, and neither side sees a conflict.
#
#   mdns_gegenproben.sh PUBLISHER PYTHON_HELPER
#
# Everything runs in namespaces made here (namensraeume_betreten), so no
# packet can reach a real network, and every process ends with the script.
set -euo pipefail
. "$(dirname "$0")/../hilfen/skript_grundlagen.sh"
namensraeume_betreten "$@"
skript_beginnen

veroeffentlicher=$(realpath "$1")
helfer=$(realpath "$2")
NACHBAR=$BAUSATZ1
NAME=TARVOK-Selbsttest
TXT='"description=TARVOK Selbsttest fuer Bausatzempfaenger" "version=2.0"' # Avahi prints TXT reversed

# --- the two namespaces ---------------------------------------------------
hostname tarvokpc
ip link set lo up
# The observer: own network, own host name, and a private /run for D-Bus
# and Avahi. A command there is an array, so that $! of a background job
# is the command itself (nsenter execs it) and kill reaches it.
netz_halter_starten halter beobachter
BEOB=(nsenter -t "$halter" -n -m -u --)
avahi_laufzeit "${BEOB[@]}"
veth_verbinden "$halter" tpub tbeob $PC $NACHBAR

avahi_starten "$tmp/avahi.log" beobachter tbeob "${BEOB[@]}" || exit 1

export TARVOK_NETZ_NAMENSRAUM=1

# Starts the server; its control fd is 7. Every process started in the
# background closes fds 7 and 8, the write ends of the control fifos, so
# that closing them is seen as the end of input.
veroeffentlicher_starten() {
    rm -f "$tmp/steuer"
    mkfifo "$tmp/steuer"
    "$veroeffentlicher" $PC <"$tmp/steuer" >"$tmp/pub.log" 2>&1 7>&- 8>&- &
    pub=$!
    prozesse+=("$pub")
    exec 7>"$tmp/steuer"
    erwarte "$tmp/pub.log" "bereit $PC" 10 "the server did not start" || true
}
veroeffentlicher_stoppen() {
    echo stopp >&7
    exec 7>&-
    warte_auf "$tmp/pub.log" "gestoppt" 5 || fail "the server did not stop within 5 s"
    wait "$pub" || fail "the server ended with status $?"
}

browse_starten() {
    "${BEOB[@]}" avahi-browse -prk _withrottle._tcp >"$tmp/$1" 2>&1 7>&- 8>&- &
    prozesse+=($!)
    browse_pid=$!
}

# Avahi writes special characters of names as \DDD in its parsable output.
avahi_name() { printf '%s' "$1" | sed -e 's/ /\\032/g' -e 's/(/\\040/g' -e 's/)/\\041/g'; }
aufgeloest() { echo "=;tbeob;IPv4;$(avahi_name "$1");_withrottle._tcp;local;$2;$3;12090;"; }

# --- 1-3: one server, three kinds of observers ----------------------------
browse_starten browse1.txt
"${BEOB[@]}" $PY "$helfer" sehen $NACHBAR $NAME >"$tmp/py.txt" 2>&1 7>&- 8>&- &
prozesse+=($!)
sleep 0.5 # both browsers are listening before the service appears
beginn=$(jetzt)
veroeffentlicher_starten

erwarte "$tmp/browse1.txt" "$(aufgeloest $NAME tarvokpc.local $PC)$TXT" 15 \
    "Avahi did not resolve $NAME with both TXT entries" && ok "Avahi resolved $NAME after $(seit "$beginn")"
if erwarte "$tmp/py.txt" "gefunden" 15 "python-zeroconf did not resolve $NAME"; then
    ok "python-zeroconf resolved $NAME after $(seit "$beginn")"
    $PY - "$tmp/py.txt" $PC <<'EOF' || fehler=1
import json, sys
zeile = next(z for z in open(sys.argv[1]) if z.startswith("gefunden "))
info = json.loads(zeile[len("gefunden "):])
erwartet = {
    "name": "TARVOK-Selbsttest._withrottle._tcp.local.",
    "server": "tarvokpc.local.",
    "adressen": [sys.argv[2]],
    "port": 12090,
    "txt": {"version": "2.0", "description": "TARVOK Selbsttest fuer Bausatzempfaenger"},
}
if info != erwartet:
    print("FAIL: python-zeroconf saw", info, "expected", erwartet)
    sys.exit(1)
print("ok: python-zeroconf: server, address, port and TXT as published")
EOF
fi

# dig NAME TYPE PATTERN: a legacy unicast query; the one question comes
# back, the answer has class IN (a cache-flush bit would show as
# CLASS32769) and a TTL of at most 10 s.
dig_pruefen() {
    local aus
    aus=$("${BEOB[@]}" dig @$PC -p 5353 +norec +time=2 +tries=2 "$1" "$2" 2>&1) || true
    if ! grep -q "status: NOERROR" <<<"$aus" || ! grep -q "QUERY: 1, ANSWER: 1," <<<"$aus"; then
        echo "$aus"; fail "dig $1 $2: no single answer to the one question"; return
    fi
    if grep -q "CLASS32769" <<<"$aus"; then
        echo "$aus"; fail "dig $1 $2: cache-flush bit in a legacy reply"; return
    fi
    local zeile
    zeile=$(sed -n '/^;; ANSWER SECTION:/{n;p}' <<<"$aus")
    if ! awk -v typ="$2" -v muster="$3" '
        $3 == "IN" && $4 == typ && $2 <= 10 && index($0, muster) { gut = 1 }
        END { exit !gut }' <<<"$zeile"; then
        echo "$aus"; fail "dig $1 $2: answer '$zeile' is not class IN, TTL <= 10 with '$3'"; return
    fi
    if ! grep -q "^;$1\.[[:space:]]*IN[[:space:]]*$2" <<<"$aus"; then
        echo "$aus"; fail "dig $1 $2: question not echoed"; return
    fi
    ok "dig $2 $1: $zeile"
}
dig_pruefen _withrottle._tcp.local PTR "$NAME._withrottle._tcp.local."
dig_pruefen $NAME._withrottle._tcp.local SRV "0 0 12090 tarvokpc.local."
dig_pruefen $NAME._withrottle._tcp.local TXT '"version=2.0" "description=TARVOK Selbsttest fuer Bausatzempfaenger"'
dig_pruefen tarvokpc.local A "$PC"

ende=$(jetzt)
veroeffentlicher_stoppen
dienst_zurueckgezogen Avahi "$tmp/browse1.txt" "$ende" "the stop" "-;tbeob;IPv4;$NAME;_withrottle._tcp;local"
dienst_zurueckgezogen python-zeroconf "$tmp/py.txt" "$ende" "the stop" entfernt
kill "$browse_pid" 2>/dev/null || true

# --- 4: the name is taken ------------------------------------------------
# beide_sichtbar LABEL BROWSE_FILE HOLDER_HOST HOLDER_ADDRESS
beide_sichtbar() {
    if erwarte "$tmp/$2" "$(aufgeloest "$NAME (2)" tarvokpc.local $PC)$TXT" 15 \
        "$1 holds $NAME: ours did not show up as \"$NAME (2)\"" "$tmp/pub.log"; then
        ok "$1 holds $NAME: ours is published as \"$NAME (2)\" after $(seit "$beginn")"
    fi
    if erwarte "$tmp/$2" "$(aufgeloest $NAME "$3" "$4")" 5 "$1 holds $NAME: the holder's service is not visible"; then
        sleep 2 # and the holder keeps it once ours has announced
        if grep -qF -- "-;tbeob;IPv4;$NAME;" "$tmp/$2"; then
            cat "$tmp/$2"; fail "$1 holds $NAME: the holder's service went away"
        else
            ok "$1 holds $NAME: the holder's service stays visible"
        fi
    fi
}

# 4a: python-zeroconf registered first.
rm -f "$tmp/py_steuer"
mkfifo "$tmp/py_steuer"
"${BEOB[@]}" $PY "$helfer" veroeffentlichen $NACHBAR $NAME zeroconf-gast.local. <"$tmp/py_steuer" >"$tmp/py_pub.txt" 2>&1 7>&- 8>&- &
prozesse+=($!)
exec 8>"$tmp/py_steuer"
erwarte "$tmp/py_pub.txt" "registriert" 10 "python-zeroconf could not register" &&
    ok "python-zeroconf registered $NAME first"
browse_starten browse2.txt
beginn=$(jetzt)
veroeffentlicher_starten
beide_sichtbar python-zeroconf browse2.txt zeroconf-gast.local $NACHBAR
veroeffentlicher_stoppen
echo stopp >&8
exec 8>&-
warte_auf "$tmp/py_pub.txt" "beendet" 5 || fail "python-zeroconf did not unregister"
kill "$browse_pid" 2>/dev/null || true

# 4b: avahi-publish registered first.
"${BEOB[@]}" avahi-publish -s $NAME _withrottle._tcp 12090 version=2.0 >"$tmp/avahi_pub.txt" 2>&1 7>&- 8>&- &
prozesse+=($!)
avahi_pub=$!
erwarte "$tmp/avahi_pub.txt" "Established under name '$NAME'" 10 "avahi-publish could not register" &&
    ok "avahi-publish registered $NAME first"
sleep 1 # Avahi's announcements are out
browse_starten browse3.txt
beginn=$(jetzt)
veroeffentlicher_starten
beide_sichtbar avahi-publish browse3.txt beobachter.local $NACHBAR
if grep -q "collision" "$tmp/avahi_pub.txt"; then
    cat "$tmp/avahi_pub.txt"; fail "avahi-publish had to rename its service"
fi
veroeffentlicher_stoppen
kill "$avahi_pub" "$browse_pid" 2>/dev/null || true

# 5: Avahi on the PC, as the system's mDNS stack, with the PC's host name.
avahi_laufzeit
if avahi_starten "$tmp/avahi_pc.log" tarvokpc tpub; then
    browse_starten browse4.txt
    beginn=$(jetzt)
    veroeffentlicher_starten
    if erwarte "$tmp/browse4.txt" "$(aufgeloest $NAME tarvokpc.local $PC)$TXT" 15 \
        "Avahi on the PC as well: $NAME not resolved" "$tmp/pub.log"; then
        ok "Avahi on the PC as well: the observer resolved $NAME after $(seit "$beginn")"
    fi
    sleep 2 # the announcements are through
    veroeffentlicher_stoppen
    if grep -qi "conflict" "$tmp/avahi_pc.log" "$tmp/avahi.log"; then
        grep -i "conflict" "$tmp/avahi_pc.log" "$tmp/avahi.log"; fail "Avahi on the PC as well: a name conflict"
    fi
    kill "$avahi_pid" "$browse_pid" 2>/dev/null || true
fi

if grep -q "invalid TTL" "$tmp/avahi.log"; then
    grep "invalid TTL" "$tmp/avahi.log"; fail "Avahi saw responses with an IP TTL other than 255"
fi

[ $fehler -eq 0 ] && echo "mdns_gegenproben: all checks passed"
exit $fehler
