#!/usr/bin/env bash
# What the program asks of Windows as it starts, under wine, seen in wine's
# trace of the program's calls into its DLLs (relay, for the few functions
# that matter here, and the DLLs' loading). Wine does neither of the two
# things asked (it answers SetProcessDpiAwareness with E_ACCESSDENIED and
# runs every program per monitor aware; it never reports a gone peer on an
# unconnected UDP socket), so their effect cannot be seen; the calls can:
#   - started normally, the program's first call of SetProcessDpiAwareness
#     asks for 1 (system DPI aware), before Qt's platform plugin is loaded
#     and before any window is created (whatever Qt asks for afterwards is
#     refused on Windows, as the process is aware by then); the window
#     opens all the same, as under wine the call is refused;
#   - the UDP sockets the program opens to the network (the address
#     probe's, the announcement listener's and the responder's) have
#     SIO_UDP_CONNRESET and SIO_UDP_NETRESET switched off (WSAIoctl with a
#     BOOL), so that an answered querier that has gone fails no later
#     receive on Windows; only the responder's wake-up pair over loopback,
#     which sends to nobody but itself, keeps them;
#   - when the protocol folder cannot be created, the DPI call has come
#     before the start-up failure's box, which is thus drawn for the same
#     DPI as the window would be.
#
#   startaufrufe_test.sh PROGRAMMORDNER FENSTER_WERKZEUG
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
"$WINE" reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /f \
    /d 'shcore.SetProcessDpiAwareness;user32.CreateWindowExW;user32.MessageBoxW;ws2_32.socket;ws2_32.WSAIoctl' \
    >/dev/null 2>&1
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

# udp_sockets: one line per UDP socket (socket(AF_INET, SOCK_DGRAM, ...))
# the trace shows made, in order: its handle, then "connreset" and
# "netreset" for each of the two switched off on it (WSAIoctl with an
# input of 4 bytes). A handle closed and given out again starts a new line.
udp_sockets() {
    awk '
        function zahl(text) { sub(/^0+/, "", text); return text }
        match($0, /^[0-9a-f]+:Call ws2_32\.socket\(00000002,00000002,/) {
            udp[substr($0, 1, index($0, ":") - 1)] = 1
        }
        match($0, /^[0-9a-f]+:Ret  ws2_32\.socket\(\) retval=[0-9a-f]+/) {
            faden = substr($0, 1, index($0, ":") - 1)
            if (udp[faden]) {
                udp[faden] = 0
                wert = $0; sub(/.*retval=/, "", wert); sub(/ .*/, "", wert)
                n++; handle[n] = zahl(wert); nummer[handle[n]] = n
            }
        }
        match($0, /:Call ws2_32\.WSAIoctl\([0-9a-f]+,[0-9a-f]+,[0-9a-f]+,[0-9a-f]+,/) {
            split(substr($0, index($0, "(") + 1), a, ",")
            s = nummer[zahl(a[1])]
            if (s && zahl(a[4]) == "4") {
                if (a[2] == "9800000c") rc[s] = " connreset"
                if (a[2] == "9800000f") rn[s] = " netreset"
            }
        }
        END { for (i = 1; i <= n; i++) print handle[i] rc[i] rn[i] }
    ' "$spur"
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

# The server starts on a thread of its own once the window is there; its
# sockets are made within a few seconds, the wake-up pair right after the
# responder's socket. Each socket's calls follow its making at once, so a
# look that falls between the two is followed by one that does not.
udp_ansehen() {
    udp_sockets >"$tmp/udp.txt"
    mit=$(grep -cE ' connreset netreset$' "$tmp/udp.txt" || true)
    ohne=$(grep -cvE ' connreset netreset$' "$tmp/udp.txt" || true)
    [ "$mit" -ge 3 ] && [ "$ohne" -eq 2 ]
}
for ((i = 0; i < 200; i++)); do
    udp_ansehen && break
    sleep 0.1
done
if udp_ansehen; then
    ok "$mit UDP sockets with SIO_UDP_CONNRESET and SIO_UDP_NETRESET off, and only the wake-up pair without"
else
    cat "$tmp/udp.txt"
    fail "not 3 UDP sockets with SIO_UDP_CONNRESET and SIO_UDP_NETRESET off and the wake-up pair without"
fi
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

[ $fehler -eq 0 ] && echo "startaufrufe_test: all checks passed"
exit $fehler
