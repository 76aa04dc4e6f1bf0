#!/usr/bin/env bash
# The real program with a simulated kit, each in a network namespace of its
# own joined by a veth pair (tests/hilfen/zwei_netze.sh): the program on
# Qt's offscreen platform on the PC, with a home of its own that has a
# Documents folder; the kit (tests/hilfen/simulierter_bausatz.py) in the
# kits' WLAN announces itself from its own address, finds the program by
# DNS-SD, connects and passes all twelve items, then holds its connection.
#   - The protocol then holds the byte-order mark, the header and exactly
#     one row, with the kit's MAC and address (the success box is open by
#     then: the row is written before it is shown).
#   - SIGTERM ends the program within 2 s with status 0; the kit sees its
#     connection end, and its browser sees the service withdrawn.
#
#   programm_ende2ende.sh PROGRAM KIT
set -euo pipefail
. "$(dirname "$0")/../hilfen/zwei_netze.sh"

programm=$(realpath "$1")
bausatz=$(realpath "$2")
MAC=24:6F:28:0A:1B:2C
export QT_QPA_PLATFORM=offscreen

heim="$tmp/heim"
mkdir -p "$heim/Documents"
csv="$heim/Documents/TARVOK-Selbsttest/tarvok_selbsttest.csv"

beginn=$(jetzt)
HOME="$heim" "$programm" >"$tmp/programm.out" 2>"$tmp/programm.err" &
pid=$!
prozesse+=("$pid")
"${IM_WLAN[@]}" $PY "$bausatz" --adresse $BAUSATZ1 --halten </dev/null >"$tmp/bausatz.log" 2>&1 &
prozesse+=($!)

if warte_auf "$tmp/bausatz.log" "gefunden TARVOK-Selbsttest._withrottle._tcp.local. $PC 12090" 20; then
    ok "the kit found the program's service $(seit "$beginn") after the program started"
else
    cat "$tmp/bausatz.log" "$tmp/programm.err"; fail "the kit did not find the program's service"
fi
if warte_auf "$tmp/bausatz.log" "gehalten" 30 && grep -qx fertig "$tmp/bausatz.log"; then
    ok "the kit passed all twelve items $(seit "$beginn") after the program started"
else
    cat "$tmp/bausatz.log" "$tmp/programm.err"; fail "the kit did not get through its items"
fi

$PY "$(dirname "$0")/../hilfen/protokoll_pruefen.py" "$csv" $MAC $BAUSATZ1 || fehler=1

ende=$(jetzt)
kill -TERM "$pid"
if ! warte_auf_ende "$pid" 2; then
    fail "the program still runs 2 s after SIGTERM"
    kill -KILL "$pid"
elif [ "$status" -eq 0 ]; then
    ok "SIGTERM: the program ended $(seit "$ende") after it with status 0"
else
    cat "$tmp/programm.err"; fail "SIGTERM: exit status $status"
fi
if warte_auf "$tmp/bausatz.log" "verbindung_beendet" 3; then
    ok "the kit saw its connection end"
else
    cat "$tmp/bausatz.log"; fail "the kit's connection did not end"
fi
if warte_auf "$tmp/bausatz.log" "dienst_entfernt TARVOK-Selbsttest._withrottle._tcp.local." 5; then
    ok "the kit's browser saw the service withdrawn $(seit "$ende") after SIGTERM"
else
    cat "$tmp/bausatz.log"; fail "the kit's browser did not see the service withdrawn"
fi

[ $fehler -eq 0 ] && echo "programm_ende2ende: all checks passed"
exit $fehler
