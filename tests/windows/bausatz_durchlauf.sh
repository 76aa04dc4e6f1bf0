# Sourced by the scripts of tests/windows once the wine session is up
# (wine_sitzung.sh):
#
#   bausatz_durchlauf PROGRAMM ENDE
#
# the real program PROGRAMM (its Linux path) in the session, with the
# simulated kit ($BAUSATZ, tests/hilfen/simulierter_bausatz.py) in the
# kits' WLAN:
#   - the kit announces itself, finds the service by DNS-SD under the PC's
#     host name ($RECHNER), and passes all twelve items;
#   - the success box opens, and the protocol in the Documents folder of the
#     user's profile holds the byte-order mark, the header and exactly one
#     row with the kit's MAC and address;
#   - the box is closed, and the program is ended the way Windows ends it,
#     by ENDE: "schliessen" (the title bar's close button, WM_CLOSE: it ends
#     within 3 s with status 0) or "abmelden" (the session ends: wine's
#     wineboot sends WM_QUERYENDSESSION and WM_ENDSESSION to every window
#     and then ends the processes, as Windows does at a logoff); the kit
#     sees its connection end and its browser sees the service withdrawn.
# Failures are counted in $fehler (skript_grundlagen.sh).

MAC=24:6F:28:0A:1B:2C
# The window's title names the version the build has (CTest gives it).
TITEL="TARVOK-Selbsttest ${TARVOK_VERSION:?the program version, e.g. TARVOK_VERSION=1.2}"

bausatz_durchlauf() {
    local programm=$1 ende=$2
    local csv=$PROFIL/Documents/TARVOK-Selbsttest/tarvok_selbsttest.csv
    local log=$tmp/bausatz-$ende.log
    rm -f "$csv"

    local beginn
    beginn=$(jetzt)
    (cd "$(dirname "$programm")" && exec "$WINE" "$programm") >"$tmp/programm.out" 2>"$tmp/programm.err" &
    local pid=$!
    prozesse+=("$pid")
    "${IM_WLAN[@]}" $PY "$BAUSATZ" --adresse $BAUSATZ1 --halten </dev/null >"$log" 2>&1 &
    prozesse+=($!)

    if werkzeug warten "$TITEL" 30 >/dev/null; then
        ok "the window is open $(seit "$beginn") after the start"
    else
        fail "no window \"$TITEL\""
    fi
    if warte_auf "$log" "gefunden TARVOK-Selbsttest._withrottle._tcp.local. $PC 12090" 30; then
        ok "the kit found the program's service $(seit "$beginn") after the start"
    else
        cat "$log" "$tmp/programm.err"; fail "the kit did not find the program's service"
    fi
    if grep -qxF "rechner $RECHNER.local." "$log"; then
        ok "the service's host is $RECHNER.local."
    else
        grep rechner "$log"; fail "the service's host is not $RECHNER.local."
    fi
    if warte_auf "$log" "gehalten" 40 && grep -qx fertig "$log"; then
        ok "the kit passed all twelve items $(seit "$beginn") after the start"
    else
        cat "$log"; fail "the kit did not get through its items"
    fi
    if werkzeug warten "Test erfolgreich" 10 >/dev/null; then
        ok "the success box is open"
    else
        fail "no success box"
    fi
    $PY "$HILFEN/protokoll_pruefen.py" "$csv" $MAC $BAUSATZ1 || fehler=1
    werkzeug tasten "Test erfolgreich" enter

    local ende_beginn
    ende_beginn=$(jetzt)
    case $ende in
        schliessen) werkzeug schliessen "$TITEL" ;;
        abmelden) "$WINE" wineboot --end-session >/dev/null 2>&1 ;;
    esac
    if ! warte_auf_ende "$pid" 3; then
        fail "$ende: the program still runs 3 s after it"
        kill -KILL "$pid"
    elif [ "$status" -eq 0 ] || [ "$ende" = abmelden ]; then
        ok "$ende: the program ended $(seit "$ende_beginn") after it (status $status)"
    else
        cat "$tmp/programm.err"; fail "$ende: exit status $status"
    fi
    if warte_auf "$log" "verbindung_beendet" 3; then
        ok "the kit saw its connection end"
    else
        cat "$log"; fail "the kit's connection did not end"
    fi
    if warte_auf "$log" "dienst_entfernt TARVOK-Selbsttest._withrottle._tcp.local." 5; then
        ok "the kit's browser saw the service withdrawn $(seit "$ende_beginn") after $ende"
    else
        cat "$log"; fail "the kit's browser did not see the service withdrawn"
    fi
}

