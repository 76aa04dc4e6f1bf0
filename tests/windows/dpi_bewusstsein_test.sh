#!/usr/bin/env bash
# The program's DPI awareness at start, under wine, seen in wine's trace of
# the program's calls into its DLLs (relay, for the few functions that
# matter here, and the DLLs' loading). Wine answers SetProcessDpiAwareness
# with E_ACCESSDENIED and runs every program per monitor aware, so the
# effect cannot be seen; the call can:
#   - started normally, the program's first call of SetProcessDpiAwareness
#     asks for 1 (system DPI aware), before Qt's platform plugin is loaded
#     and before any window is created (whatever Qt asks for afterwards is
#     refused on Windows, as the process is aware by then); the window
#     opens all the same, as under wine the call is refused;
#   - when the protocol folder cannot be created, the same call has come
#     before the start-up failure's box, which is thus drawn for the same
#     DPI as the window would be.
#
#   dpi_bewusstsein_test.sh PROGRAMMORDNER FENSTER_WERKZEUG
set -euo pipefail
. "$(dirname "$0")/../hilfen/skript_grundlagen.sh"
namensraeume_betreten "$@"
skript_beginnen
zwei_netze_aufbauen
programm=$(realpath "$1")/tarvok-selbsttest.exe
WERKZEUG=$(realpath "$2")
. "$(dirname "$0")/wine_sitzung.sh"
. "$(dirname "$0")/bausatz_durchlauf.sh" # TITEL
[ -f "$programm" ] || { fail "$programm is missing (tools/windows_pakete.sh makes it)"; exit 1; }

wine_sitzung_starten tarvok
"$WINE" reg add 'HKCU\Software\Wine\Debug' /v RelayInclude \
    /d 'shcore.SetProcessDpiAwareness;user32.CreateWindowExW;user32.MessageBoxW' /f >/dev/null 2>&1
spur=$tmp/spur.txt

# starten: the program, traced, in the background; pid.
starten() {
    (cd "$(dirname "$programm")" && WINEDEBUG=-all,+relay,+loaddll exec "$WINE" "$programm") \
        >/dev/null 2>"$spur" &
    pid=$!
    prozesse+=("$pid")
}

# zeile PATTERN: the number of the trace's first line with PATTERN (an
# extended regular expression), or 999999999.
zeile() { grep -nE -m1 -- "$1" "$spur" | cut -d: -f1 | grep . || echo 999999999; }

# vor_dpi_aufruf WHAT PATTERN: the first SetProcessDpiAwareness call asks
# for 1 and comes before the first line with PATTERN.
vor_dpi_aufruf() {
    local aufruf
    aufruf=$(grep -m1 -E 'Call shcore\.SetProcessDpiAwareness\(' "$spur" || true)
    if [ -z "$aufruf" ]; then
        fail "$1: no SetProcessDpiAwareness call"
    elif [[ $aufruf != *"SetProcessDpiAwareness(00000001)"* ]]; then
        fail "$1: the first DPI call is not for system awareness (1): $aufruf"
    elif [ "$(zeile 'Call shcore\.SetProcessDpiAwareness\(')" -ge "$(zeile "$2")" ]; then
        grep -E "SetProcessDpiAwareness|$2" "$spur" | head -5
        fail "$1: the DPI call comes too late"
    else
        ok "$1 (wine answers $(grep -E -m1 'Ret  shcore\.SetProcessDpiAwareness' "$spur" | sed 's/.*retval=\([0-9a-f]*\).*/\1/'))"
    fi
}

starten
if werkzeug warten "$TITEL" 30 >/dev/null; then
    ok "the window is open"
else
    fail "no window \"$TITEL\""
fi
vor_dpi_aufruf "system aware before Qt's platform plugin" 'Loaded .*qwindows\.dll'
vor_dpi_aufruf "system aware before the first window" 'Call user32\.CreateWindowExW\('
echo "the process's SetProcessDpiAwareness calls, in order (Qt's own after the program's):" \
     "$(grep -E 'Call shcore\.SetProcessDpiAwareness\(' "$spur" | sed 's/.*(\(.*\)).*/\1/' | paste -sd ' ')"
werkzeug schliessen "$TITEL"
warte_auf_ende "$pid" 10 || fail "the program still runs 10 s after its window was closed"

rm -rf "$PROFIL/Documents/TARVOK-Selbsttest"
: >"$PROFIL/Documents/TARVOK-Selbsttest"
starten
if werkzeug box "TARVOK-Selbsttest" 20 | grep -qF "Der Protokollordner konnte nicht angelegt werden:"; then
    ok "the start-up failure's box is shown"
else
    fail "no box for the protocol folder"
fi
warte_auf_ende "$pid" 10 || fail "the program still runs 10 s after its start-up failure"
vor_dpi_aufruf "system aware before the start-up failure's box" 'Call user32\.MessageBoxW\('

[ $fehler -eq 0 ] && echo "dpi_bewusstsein_test: all checks passed"
exit $fehler
