#!/usr/bin/env bash
# The real program with a simulated kit, each in a network namespace of its
# own joined by a veth pair (zwei_netze_aufbauen): the program on Qt's
# offscreen platform on the PC, with a home of its own that has a Documents
# folder; the kit (tests/hilfen/simulierter_bausatz.py) in the kits' WLAN
# announces itself from its own address, finds the program by DNS-SD,
# connects and passes all twelve items, then holds its connection.
#   - The protocol then holds the byte-order mark, the header and exactly
#     one row, with the kit's MAC and address (the success box is open by
#     then: the row is written before it is shown).
#   - SIGTERM ends the program within 2 s with status 0; the kit sees its
#     connection end, and its browser sees the service withdrawn.
#
#   programm_ende2ende.sh PROGRAM KIT
set -euo pipefail
. "$(dirname "$0")/../hilfen/skript_grundlagen.sh"
namensraeume_betreten "$@"
skript_beginnen
zwei_netze_aufbauen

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

bausatz_findet "$tmp/bausatz.log" "$beginn" 20 "$tmp/programm.err"
bausatz_besteht "$tmp/bausatz.log" "$beginn" 30 "$tmp/programm.err"

$PY "$SKRIPT_HILFEN/protokoll_pruefen.py" "$csv" $MAC $BAUSATZ1 || fehler=1

ende=$(jetzt)
kill -TERM "$pid"
programm_endet "$pid" 2 SIGTERM "$ende" "$tmp/programm.err"
bausatz_sieht_ende "$tmp/bausatz.log" "$ende" SIGTERM

[ $fehler -eq 0 ] && echo "programm_ende2ende: all checks passed"
exit $fehler
