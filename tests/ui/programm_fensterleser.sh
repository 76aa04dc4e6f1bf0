#!/usr/bin/env bash
# The real program with the window reader loaded (tests/hilfen/fensterleser.cpp,
# by LD_PRELOAD), on Qt's offscreen platform, against simulated kits in the
# kits' WLAN (zwei_netze_aufbauen); what the window showed is read from the
# reader's file. Each part starts the program afresh, with a home of its own.
#   1. Without a protocol folder the program ends with status 1 as ever:
#      the reader, which has no application to read, holds nothing up and
#      writes nothing.
#   2. A sound kit passes all twelve items: the file shows the server ready,
#      the kit's MAC, every item ticked, the success hint, and the success
#      box's text with its line breaks written as \n; each line has the
#      reader's form, the times in order. SIGTERM ends the program within
#      2 s with status 0, and the kit sees its connection end and the
#      service withdrawn.
#   3. A wrongly built kit (F12 and F13 swapped, F3 dead, the direction key
#      sending R0 only, a knob that never returns to 0, C + STOP's off
#      commands too slow for the 5 s, and an unknown line): it goes through
#      all items and holds; the items these break stay open, the others
#      are ticked, the hint asks for F3, the line below it says that F3
#      never came and what came instead, and counts the unknown line; no
#      row is written.
#   4. F12 and F13 swapped, the kit stopping after F12's item: the hint
#      asks for F12, and the line below it says that F13 came instead.
#   5. A knob that ends at 118: only the speed item stays open, the hint
#      asks for 126, and the line below it names 118.
#   6. C + STOP's 28 off commands 200 ms apart: only the reset item stays
#      open, and the line below the hint says how many came within 5.0 s.
#   7. A kit that announces itself but never connects: the window shows its
#      MAC and asks for STOP; its line counts the kit's DNS-SD queries and
#      no connection, and the line below the hint that no key came.
#   8. The system closes the announcement socket and the WiThrottle
#      listener under the running program (ss -K, as a driver reset or a
#      security tool can), and another program takes port 12090 meanwhile:
#      the status line says that the port is opened anew, the line below
#      the server details why; once the other program lets go, the window
#      says the server is ready again, and a kit announced and connecting
#      now passes all twelve items.
#
#   programm_fensterleser.sh PROGRAM KIT READER_LIBRARY
set -euo pipefail
. "$(dirname "$0")/../hilfen/skript_grundlagen.sh"
namensraeume_betreten "$@"
skript_beginnen
zwei_netze_aufbauen

programm=$(realpath "$1")
bausatz=$(realpath "$2")
vorladen=$(fensterleser_vorladen "$programm" "$(realpath "$3")")
MAC=24:6F:28:0A:1B:2C
SCHLUESSEL=(stop f0 f1 f2 f3 f4 f8 f12 f16 richtung geschwindigkeit reset)
export QT_QPA_PLATFORM=offscreen

# programm_starten NAME: the program with the reader, its file
# $tmp/NAME.fenster, its home $tmp/NAME; ready once the window says so.
programm_starten() {
    teil=$1
    fenster="$tmp/$teil.fenster"
    mkdir -p "$tmp/$teil/Documents"
    HOME="$tmp/$teil" LD_PRELOAD="$vorladen" TARVOK_FENSTERLESER_DATEI="$fenster" \
        "$programm" >"$tmp/$teil.out" 2>"$tmp/$teil.err" &
    pid=$!
    prozesse+=("$pid")
    beginn=$(jetzt)
    if ! fensterzeile_abwarten "$fenster" serverstatus_label "Testserver ist bereit." 20; then
        cat "$tmp/$teil.err"
        fail "$teil: the window did not say that the server is ready"
        exit 1
    fi
}

# zeigt LABEL TEXT [SECONDS]: the window's LABEL shows TEXT (within 5 s).
zeigt() {
    if fensterzeile_abwarten "$fenster" "$1" "$2" "${3:-5}"; then
        ok "$teil: $1 shows \"$2\""
    else
        fail "$teil: $1 does not show \"$2\""
    fi
}

# marken OPEN...: the items OPEN are open in the window and all others are
# ticked, once the kit's last line has been seen by the window (the
# window's pump and the reader each take up to 100 ms).
marken() {
    sleep 1
    local schluessel soll ist falsch=""
    for schluessel in "${SCHLUESSEL[@]}"; do
        soll=✓
        [[ " $* " == *" $schluessel "* ]] && soll=○
        ist=$(fensterzeile "$fenster" "marke_$schluessel") || ist="(none)"
        [ "$ist" = "$soll" ] || falsch+=" $schluessel:$ist"
    done
    if [ -z "$falsch" ]; then
        ok "$teil: open ${*:-none}, the other items ticked"
    else
        fail "$teil: items not as expected (open: ${*:-none}):$falsch"
    fi
}

# programm_beenden: SIGTERM, which ends the program within 2 s.
programm_beenden() {
    ende=$(jetzt)
    kill -TERM "$pid"
    programm_endet "$pid" 2 "$teil: SIGTERM" "$ende" "$tmp/$teil.err"
}

# bausatz_starten OPTION...: the simulated kit in the kits' WLAN, in the
# background, holding its connection after its last item; its log is
# $tmp/$teil.log.
bausatz_starten() {
    "${IM_WLAN[@]}" $PY "$bausatz" --adresse $BAUSATZ1 --halten "$@" </dev/null >"$tmp/$teil.log" 2>&1 &
    prozesse+=($!)
}

# bausatz_haelt SECONDS: the kit got through its items within SECONDS and
# holds its connection; else its log and the program's errors are shown.
bausatz_haelt() {
    erwarte "$tmp/$teil.log" gehalten "$1" "$teil: the kit did not get through its items" "$tmp/$teil.err"
}

# --- 1: no protocol folder, no application ---------------------------------
: >"$tmp/datei"
HOME="$tmp/datei" LD_PRELOAD="$vorladen" TARVOK_FENSTERLESER_DATEI="$tmp/ohne_ordner.fenster" \
    "$programm" >/dev/null 2>"$tmp/ohne_ordner.err" &
pid=$!
prozesse+=("$pid")
if ! warte_auf_ende "$pid" 10; then
    fail "without a protocol folder the program still runs after 10 s"
elif [ "$status" -eq 1 ] && grep -q "Der Protokollordner konnte nicht angelegt werden:" "$tmp/ohne_ordner.err"; then
    ok "without a protocol folder the program ended with status 1 and its message"
else
    cat "$tmp/ohne_ordner.err"; fail "without a protocol folder: status $status"
fi
if [ -e "$tmp/ohne_ordner.fenster" ]; then
    cat "$tmp/ohne_ordner.fenster"; fail "the reader wrote without an application"
fi

# --- 2: a sound kit -----------------------------------------------------------
programm_starten bestanden
ok "$teil: the window said the server is ready $(seit "$beginn") after the start"
bausatz_starten
bausatz_besteht "$tmp/$teil.log" "$beginn" 30 "$tmp/$teil.err"
zeigt mac_label "$MAC"
zeigt hinweis_label "TARVOK-TEST ERFOLGREICH. Alle Prüfschritte wurden erkannt und das Ergebnis wurde gespeichert."
zeigt qt_msgbox_label 'Der TARVOK-Selbsttest wurde erfolgreich abgeschlossen.\n\nMAC-Adresse: '"$MAC"'\n\n'
marken
if awk -F '\t' 'NF < 3 || $1 !~ /^[0-9]+$/ || $2 == "" || $1 + 0 < vorher { print "line " NR ": " $0; falsch = 1 }
        { vorher = $1 + 0 } END { exit falsch }' "$fenster"; then
    ok "$teil: $(wc -l <"$fenster") lines, each time, name and text, the times in order"
else
    fail "$teil: lines not of the reader's form"
fi
programm_beenden
bausatz_sieht_ende "$tmp/$teil.log" "$ende" SIGTERM

# --- 3: a wrongly built kit -----------------------------------------------------
programm_starten fehlerhaft
bausatz_starten --vertauscht 12:13 --tot 3 --nur-eine-richtung --nicht-zurueck-auf-0 --reset-abstand 0.2 \
    --unbekannte-zeile "XTARVOK unbekannt"
if bausatz_haelt 40 &&
    [ "$(grep -c '^schritt ' "$tmp/$teil.log")" -eq 12 ] && grep -qx "unbekannte_zeile XTARVOK unbekannt" "$tmp/$teil.log"; then
    ok "$teil: the kit sent its unknown line and all twelve items, and holds its connection"
else
    cat "$tmp/$teil.log"; fail "$teil: the kit's stage lines"
fi
zeigt mac_label "$MAC"
zeigt hinweis_label "Bitte jetzt F3 betätigen."
zeigt bausatz_label "Statt F3 kam F4, F8, F13 und F16 an: Tasten vertauscht? F3 kam noch nicht an."
zeigt bausatz_label "1 Zeile zählt für den Test nicht."
marken f3 f12 richtung geschwindigkeit reset
if grep -qs ERFOLGREICH "$tmp/$teil/Documents/TARVOK-Selbsttest/tarvok_selbsttest.csv"; then
    fail "$teil: a row was written for the faulty kit"
fi
grep -q verbindung_beendet "$tmp/$teil.log" && fail "$teil: the kit's connection ended before the program did"
programm_beenden

# --- 4: F12 and F13 swapped, as far as F12 ---------------------------------------------
programm_starten vertauscht
bausatz_starten --vertauscht 12:13 --schritte 8
bausatz_haelt 30 || true
zeigt hinweis_label "Bitte jetzt F12 betätigen."
zeigt bausatz_label "Statt F12 kam F13 an: Tasten vertauscht? F12 kam noch nicht an."
programm_beenden

# --- 5: a knob that ends at 118 -----------------------------------------------------
programm_starten fahrstufe_118
bausatz_starten --hoechste-fahrstufe 118
bausatz_haelt 30 || true
zeigt hinweis_label "Bitte die Geschwindigkeit von 0 auf 126 erhöhen."
zeigt bausatz_label "Höchste Fahrstufe bisher 118 von 126."
marken geschwindigkeit
programm_beenden

# --- 6: C + STOP too slow ----------------------------------------------------------
programm_starten reset_langsam
bausatz_starten --reset-abstand 0.2
bausatz_haelt 40 || true
zeigt hinweis_label "Bitte jetzt C und STOP gleichzeitig betätigen. "
# 28 commands 0.2 s apart take 5.4 s: 25 or 26 of them fit the 5.0 s,
# as the timers of kit and PC fall.
zeigt bausatz_label " von 28 Funktionen kamen innerhalb von 5,0 s als AUS an, es fehlen F0"
marken reset
programm_beenden

# --- 7: announced, never connected ----------------------------------------------------
programm_starten nur_angemeldet
# Its stdin is a fifo held open by fd 8: the kit goes on announcing itself
# until the script ends.
mkfifo "$tmp/$teil.steuer"
"${IM_WLAN[@]}" $PY "$bausatz" --adresse $BAUSATZ1 --nur-anmelden \
    <"$tmp/$teil.steuer" >"$tmp/$teil.log" 2>&1 &
prozesse+=($!)
exec 8>"$tmp/$teil.steuer"
erwarte "$tmp/$teil.log" gefunden 20 "$teil: the kit did not find the service" || true
zeigt mac_label "$MAC"
zeigt hinweis_label "Bitte jetzt STOP betätigen."
# The server reports its counts about once a second.
zeigt beobachtungen_label "(von $BAUSATZ1), 0 Verbindungen." 5
zeigt bausatz_label "Vom TARVOK kam noch kein Tastendruck an."
grep -q verbunden "$tmp/$teil.log" && fail "$teil: the kit connected"
programm_beenden
exec 8>&-

# --- 8: the ports closed under the program -------------------------------------------
programm_starten ports_verloren
getoetet=$(ss -K -u -a sport = :51289; ss -K -t state listening sport = :12090) || true
if [[ $getoetet == *":51289"* && $getoetet == *":12090"* ]]; then
    ok "$teil: ss -K closed the announcement socket and the WiThrottle listener"
else
    echo "$getoetet"; fail "$teil: ss -K did not close both sockets"
fi
# Bound within the second before the program opens its port again.
$PY -c '
import socket, sys, time
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
ende = time.monotonic() + 3
while True:
    try:
        s.bind(("0.0.0.0", 12090)); break
    except OSError:
        if time.monotonic() > ende: sys.exit("port 12090 not to be had")
        time.sleep(0.01)
s.listen(1)
print("belegt", flush=True)
time.sleep(60)
' >"$tmp/$teil.belegt" 2>&1 &
belegt=$!
prozesse+=("$belegt")
erwarte "$tmp/$teil.belegt" belegt 5 "$teil: the other program did not take port 12090" || true
zeigt serverstatus_label "Testserver gestört: Der WiThrottle-Port 12090 wird neu geöffnet."
zeigt beobachtungen_label "Der WiThrottle-Port 12090 ist verloren gegangen ([Errno 98] Address already in use); bis er wieder offen ist, kann sich kein TARVOK verbinden."
kill "$belegt"
zeigt serverstatus_label "Testserver ist bereit."
beginn=$(jetzt)
bausatz_starten
bausatz_besteht "$tmp/$teil.log" "$beginn" 30 "$tmp/$teil.err"
zeigt hinweis_label "TARVOK-TEST ERFOLGREICH."
marken
programm_beenden

[ $fehler -eq 0 ] && echo "programm_fensterleser: all checks passed"
exit $fehler
