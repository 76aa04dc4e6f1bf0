#!/usr/bin/env bash
# The installer a Windows user downloads, under wine:
#   - A silent install (/S) into a folder whose path holds spaces and an
#     umlaut puts the program folder there, the Start-menu entry (no desktop
#     one unless asked for), the entry in "Apps & Features" with its
#     uninstaller, and calls netsh for three inbound firewall rules (TCP
#     12090, UDP 51289, UDP 5353) for that program on private networks, its
#     path quoted (WINEDEBUG=+process shows every command line; whether
#     wine's netsh applies rules does not matter).
#   - The installed program passes the whole kit test (bausatz_durchlauf.sh)
#     and ends on the title bar's close button.
#   - A silent uninstall deletes the three rules by name, the files, the
#     folder and the entries.
#
#   installer_test.sh SETUP KIT FENSTER_WERKZEUG
set -euo pipefail
. "$(dirname "$0")/../hilfen/zwei_netze.sh"
HILFEN=$(realpath "$(dirname "$0")/../hilfen")
setup=$(realpath "$1")
BAUSATZ=$(realpath "$2")
WERKZEUG=$(realpath "$3")
. "$(dirname "$0")/wine_sitzung.sh"
. "$(dirname "$0")/bausatz_durchlauf.sh"
[ -f "$setup" ] || { echo "FAIL: $setup is missing (tools/windows_pakete.sh makes it)"; exit 1; }

RECHNER=tarvokpc
wine_sitzung_starten tarvok
ziel='C:\Program Files\TARVOK Prüfstand'
ziel_linux="$WINEPREFIX/drive_c/Program Files/TARVOK Prüfstand"
startmenue="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/TARVOK-Selbsttest.lnk"
desktop="$WINEPREFIX/drive_c/users/Public/Desktop/TARVOK-Selbsttest.lnk"
schluessel='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\TARVOK-Selbsttest'

# The command lines of the processes a step starts, one a line.
befehle() { $PY "$(dirname "$0")/prozess_befehle.py" "$1"; }

erwartete_regeln() {
    local art=$1 p
    for p in "TCP 12090" "UDP 51289" "UDP 5353"; do
        if [ "$art" = add ]; then
            printf '"C:\\windows\\system32\\netsh.exe" advfirewall firewall add rule name="TARVOK-Selbsttest (%s)" dir=in action=allow program="%s\\tarvok-selbsttest.exe" enable=yes profile=private protocol=%s localport=%s\n' \
                "$p" "$ziel" "${p% *}" "${p#* }"
        else
            printf '"C:\\windows\\system32\\netsh.exe" advfirewall firewall delete rule name="TARVOK-Selbsttest (%s)"\n' "$p"
        fi
    done
}

# --- install ----------------------------------------------------------------
beginn=$(jetzt)
WINEDEBUG=+process "$WINE" "$setup" /S "/D=$ziel" >"$tmp/setup.out" 2>"$tmp/setup.log" || status=$?
ok "silent install: $(seit "$beginn"), status ${status:-0}"
for datei in tarvok-selbsttest.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libstdc++-6.dll \
             platforms/qwindows.dll styles/qwindowsvistastyle.dll Deinstallieren.exe; do
    [ -f "$ziel_linux/$datei" ] || fail "not installed: $datei"
done
[ -f "$startmenue" ] && ok "Start-menu entry" || fail "no Start-menu entry"
[ ! -e "$desktop" ] && ok "no desktop entry without /DESKTOP" || fail "a desktop entry nobody asked for"
"$WINE" reg query "$schluessel" >"$tmp/eintrag.txt" 2>/dev/null || true
if grep -q "DisplayName.*TARVOK-Selbsttest" "$tmp/eintrag.txt" &&
   grep -qF "\"$ziel\\Deinstallieren.exe\" /S" "$tmp/eintrag.txt"; then
    ok "the entry in Apps & Features names the uninstaller"
else
    cat "$tmp/eintrag.txt"; fail "no uninstall entry"
fi
befehle "$tmp/setup.log" | grep 'netsh.exe" advfirewall firewall add' >"$tmp/regeln.txt" || true
if diff <(erwartete_regeln add) "$tmp/regeln.txt"; then
    ok "three firewall rules added for the installed program, its path quoted"
else
    fail "the firewall calls differ from the ones expected (above)"
fi

# --- the installed program ---------------------------------------------------
bausatz_durchlauf "$ziel_linux/tarvok-selbsttest.exe" schliessen

# --- uninstall ----------------------------------------------------------------
# The uninstaller copies itself to the temporary folder and runs from there,
# so the one started returns at once; it is done when its entry is gone.
beginn=$(jetzt)
WINEDEBUG=+process "$WINE" "$ziel_linux/Deinstallieren.exe" /S >"$tmp/deinstallieren.out" 2>"$tmp/deinstallieren.log" || true
for ((i = 0; i < 300; i++)); do
    [ ! -e "$ziel_linux" ] && ! "$WINE" reg query "$schluessel" >/dev/null 2>&1 && break
    sleep 0.1
done
ok "silent uninstall: $(seit "$beginn")"
[ ! -e "$ziel_linux" ] && ok "the program folder is gone" || { find "$ziel_linux"; fail "left behind"; }
[ ! -e "$startmenue" ] && ok "the Start-menu entry is gone" || fail "the Start-menu entry is left"
"$WINE" reg query "$schluessel" >/dev/null 2>&1 && fail "the uninstall entry is left" || ok "the uninstall entry is gone"
wineserver -w 2>/dev/null || true
befehle "$tmp/deinstallieren.log" | grep 'netsh.exe" advfirewall firewall delete' >"$tmp/regeln.txt" || true
if diff <(erwartete_regeln delete) "$tmp/regeln.txt"; then
    ok "the three firewall rules deleted by name"
else
    fail "the firewall calls differ from the ones expected (above)"
fi

[ $fehler -eq 0 ] && echo "installer_test: all checks passed"
exit $fehler
