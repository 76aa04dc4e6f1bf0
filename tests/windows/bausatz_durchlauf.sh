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
# Failures are counted in $fehler (tests/hilfen/skript_grundlagen.sh).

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
    bausatz_findet "$log" "$beginn" 30 "$tmp/programm.err"
    if grep -qxF "rechner $RECHNER.local." "$log"; then
        ok "the service's host is $RECHNER.local."
    else
        grep rechner "$log"; fail "the service's host is not $RECHNER.local."
    fi
    bausatz_besteht "$log" "$beginn" 40
    if werkzeug warten "Test erfolgreich" 10 >/dev/null; then
        ok "the success box is open"
    else
        fail "no success box"
    fi
    $PY "$SKRIPT_HILFEN/protokoll_pruefen.py" "$csv" $MAC $BAUSATZ1 || fehler=1
    werkzeug tasten "Test erfolgreich" enter

    local ende_beginn
    ende_beginn=$(jetzt)
    case $ende in
        schliessen) werkzeug schliessen "$TITEL" ;;
        abmelden) "$WINE" wineboot --end-session >/dev/null 2>&1 ;;
    esac
    # At a logoff Windows ends the processes after the session's end
    # messages, so any status will do there.
    local jeder_status=
    [ "$ende" = abmelden ] && jeder_status=ja
    programm_endet "$pid" 3 "$ende" "$ende_beginn" "$tmp/programm.err" $jeder_status
    bausatz_sieht_ende "$log" "$ende_beginn" "$ende"
}

