#!/usr/bin/env bash
# The ZIP a Windows user downloads, under wine, for a user whose name has
# umlauts ("Jürgen Müller") on a PC whose name has one ("Jürgen-PC"):
#   - The ZIP holds the short guide and the licence texts
#     (beilagen_pruefen.sh).
#   - Unpacked into a folder whose path holds spaces and umlauts, the
#     program starts from there and passes the whole kit test
#     (bausatz_durchlauf.sh): the service names the host Jürgen-PC.local.,
#     the row lands in that user's Documents folder, and logging off ends
#     the program with the service withdrawn.
#   - When the protocol folder cannot be created (a file stands in its
#     place), the program ends with status 1 before its window, with the
#     German message naming the folder correctly in a message box and on
#     its error output, or on the console it was started from.
#
#   zip_test.sh ZIP KIT FENSTER_WERKZEUG
set -euo pipefail
. "$(dirname "$0")/../hilfen/skript_grundlagen.sh"
namensraeume_betreten "$@"
skript_beginnen
zwei_netze_aufbauen
zip=$(realpath "$1")
BAUSATZ=$(realpath "$2")
WERKZEUG=$(realpath "$3")
. "$(dirname "$0")/wine_sitzung.sh"
. "$(dirname "$0")/bausatz_durchlauf.sh"
. "$(dirname "$0")/beilagen_pruefen.sh"
[ -f "$zip" ] || { echo "FAIL: $zip is missing (tools/windows_pakete.sh makes it)"; exit 1; }

RECHNER=Jürgen-PC
wine_sitzung_starten "Jürgen Müller"
rechner_setzen "$RECHNER"

ordner="$PROFIL/Downloads/Prüfstand für Bausätze"
mkdir -p "$ordner"
(cd "$ordner" && cmake -E tar xf "$zip")
programm=$(find "$ordner" -name tarvok-selbsttest.exe)
if [ -n "$programm" ] && [ -f "$(dirname "$programm")/platforms/qwindows.dll" ]; then
    ok "unpacked into $(winpfad "$ordner")"
else
    fail "the ZIP holds no program folder"; exit 1
fi
beilagen_pruefen "the ZIP" "$(dirname "$programm")"

bausatz_durchlauf "$programm" abmelden

# "Protokollordner öffnen" (the entry field has the focus, "Neuen Test
# starten" is off, so one Tab reaches the button): Explorer opens the
# folder in this profile; a path that lost its umlauts would not be found,
# and the program would show its "Fehler" box instead.
"$WINE" "$programm" >/dev/null 2>&1 &
pid=$!
prozesse+=("$pid")
werkzeug warten "$TITEL" 30 >/dev/null
werkzeug tasten "$TITEL" tab space
if werkzeug warten "=TARVOK-Selbsttest" 15 >/dev/null; then
    ok "Explorer shows the protocol folder"
else
    fail "no Explorer window for the protocol folder"
fi
werkzeug warten "=Fehler" 1 >/dev/null && fail "the program could not open its folder"
werkzeug schliessen "=TARVOK-Selbsttest"
werkzeug schliessen "$TITEL"
warte_auf_ende "$pid" 5 || fail "the program still runs 5 s after its window was closed"

# The message the program gives when the folder cannot be created: started
# with its error output going to a file, and started from a console (a
# terminal of its own, so that wine's console has somewhere to write; a
# Windows console does not give a GUI program its handles, it attaches
# to the console itself).
dokumente='C:\users\Jürgen Müller\Documents\TARVOK-Selbsttest'
rm -rf "$PROFIL/Documents/TARVOK-Selbsttest"
: >"$PROFIL/Documents/TARVOK-Selbsttest"
for weg in umgeleitet konsole; do
    if [ $weg = umgeleitet ]; then
        "$WINE" "$programm" >/dev/null 2>"$tmp/start.txt" &
    else
        # start takes a first quoted word for a window title: an empty one.
        script -qec "stty cols 300; $WINE cmd /c start /wait '' \"$(winpfad "$programm")\"" /dev/null \
            </dev/null >"$tmp/start.txt" 2>&1 &
    fi
    pid=$!
    prozesse+=("$pid")
    werkzeug box "TARVOK-Selbsttest" 20 >"$tmp/box.txt" || true
    if grep -qF "Der Protokollordner konnte nicht angelegt werden:" "$tmp/box.txt" &&
       grep -qF "$dokumente" "$tmp/box.txt"; then
        ok "$weg: the start-up failure's box names the folder: $(tr '\n' ' ' <"$tmp/box.txt")"
    else
        cat "$tmp/box.txt"; fail "$weg: no box naming $dokumente"
    fi
    if ! warte_auf_ende "$pid" 5; then
        fail "$weg: the program still runs 5 s after its start-up failure"
    elif [ $weg = umgeleitet ] && [ "$status" -ne 1 ]; then
        fail "$weg: exit status $status after the start-up failure"
    fi
    if grep -aqF "Der Protokollordner konnte nicht angelegt werden:" "$tmp/start.txt" &&
       grep -aqF "$dokumente" "$tmp/start.txt"; then
        ok "$weg: the same on the error output"
    else
        cat -A "$tmp/start.txt"; fail "$weg: the error output does not name $dokumente"
    fi
done

[ $fehler -eq 0 ] && echo "zip_test: all checks passed"
exit $fehler
