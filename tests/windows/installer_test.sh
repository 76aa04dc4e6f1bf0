#!/usr/bin/env bash
# The installer a Windows user downloads, under wine:
#   - A silent install (/S) into a folder whose path holds spaces and an
#     umlaut puts the program folder there, the Start-menu entry (no desktop
#     one unless asked for), the entry in "Apps & Features" with its
#     uninstaller, and calls netsh for three inbound firewall rules (TCP
#     12090, UDP 51289, UDP 5353) for that program, its path quoted, in
#     every profile and from the local subnet only, each after deleting any
#     rule of its name. A recorder (befehl_aufzeichnen.exe) stands in for
#     netsh and keeps each command line as it came; whether a netsh applies
#     the rules is Windows' business.
#   - Installed once more over it, the installer replaces the three rules
#     the same way, so that no rule is left twice.
#   - The installed program passes the whole kit test (bausatz_durchlauf.sh)
#     and ends on the title bar's close button.
#   - An uninstall while the installed program runs removes nothing: the
#     files, the entries and the firewall rules stay (no netsh delete), and
#     it ends with an error status.
#   - Once the program has ended, a silent uninstall deletes the three rules
#     by name, the files, the folder and the entries.
#
#   installer_test.sh SETUP KIT FENSTER_WERKZEUG BEFEHL_AUFZEICHNEN
set -euo pipefail
. "$(dirname "$0")/../hilfen/skript_grundlagen.sh"
namensraeume_betreten "$@"
skript_beginnen
zwei_netze_aufbauen
setup=$(realpath "$1")
BAUSATZ=$(realpath "$2")
WERKZEUG=$(realpath "$3")
aufzeichnen=$(realpath "$4")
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
cp "$aufzeichnen" "$WINEPREFIX/drive_c/windows/system32/netsh.exe"
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;netsh.exe=n"
export TARVOK_BEFEHLE='C:\netsh-aufrufe.txt'
aufrufe=$WINEPREFIX/drive_c/netsh-aufrufe.txt

# The firewall calls since the last look, one a line.
firewall_aufrufe() { grep "$1" "$aufrufe" 2>/dev/null || true; rm -f "$aufrufe"; }

# The uninstall entry as text (reg query's output loses lines with umlauts
# on the way through wine's console).
eintrag() {
    rm -f "$WINEPREFIX/drive_c/eintrag.reg"
    "$WINE" reg export "$schluessel" 'C:\eintrag.reg' /y >/dev/null 2>&1 &&
        iconv -f UTF-16 -t UTF-8 "$WINEPREFIX/drive_c/eintrag.reg" | tr -d '\r'
}

# The firewall calls of an install (each rule deleted by name, then added)
# or of an uninstall (each deleted).
erwartete_regeln() {
    local art=$1 p
    for p in "TCP 12090" "UDP 51289" "UDP 5353"; do
        printf '"C:\\windows\\system32\\netsh.exe" advfirewall firewall delete rule name="TARVOK-Selbsttest (%s)"\n' "$p"
        if [ "$art" = installieren ]; then
            printf '"C:\\windows\\system32\\netsh.exe" advfirewall firewall add rule name="TARVOK-Selbsttest (%s)" dir=in action=allow program="%s\\tarvok-selbsttest.exe" enable=yes profile=any remoteip=localsubnet protocol=%s localport=%s\n' \
                "$p" "$ziel" "${p% *}" "${p#* }"
        fi
    done
}

# --- install ----------------------------------------------------------------
beginn=$(jetzt)
# As typed in a console: /D= takes the rest of the line unquoted.
if "$WINE" cmd /c "$(winpfad "$setup") /S /D=$ziel" >"$tmp/setup.out" 2>&1; then
    ok "silent install: $(seit "$beginn")"
else
    fail "the silent install ended with status $?"
fi
for datei in tarvok-selbsttest.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libstdc++-6.dll \
             platforms/qwindows.dll styles/qwindowsvistastyle.dll Deinstallieren.exe; do
    [ -f "$ziel_linux/$datei" ] || fail "not installed: $datei"
done
[ -f "$startmenue" ] && ok "Start-menu entry" || fail "no Start-menu entry"
[ ! -e "$desktop" ] && ok "no desktop entry without /DESKTOP" || fail "a desktop entry nobody asked for"
eintrag >"$tmp/eintrag.txt" || true
if grep -qxF '"DisplayName"="TARVOK-Selbsttest"' "$tmp/eintrag.txt" &&
   grep -qxF "\"QuietUninstallString\"=\"\\\"${ziel//\\/\\\\}\\\\Deinstallieren.exe\\\" /S\"" "$tmp/eintrag.txt"; then
    ok "the entry in Apps & Features names the uninstaller"
else
    cat "$tmp/eintrag.txt"; fail "no uninstall entry"
fi
if grep -qxF "\"DisplayIcon\"=\"${ziel//\\/\\\\}\\\\tarvok-selbsttest.exe,0\"" "$tmp/eintrag.txt"; then
    ok "the entry in Apps & Features shows the program's icon"
else
    grep DisplayIcon "$tmp/eintrag.txt"; fail "the entry in Apps & Features does not show the program's icon"
fi
firewall_aufrufe "firewall" >"$tmp/regeln.txt"
if diff <(erwartete_regeln installieren) "$tmp/regeln.txt"; then
    ok "three firewall rules added for the installed program, its path quoted, in every profile from the local subnet"
else
    fail "the firewall calls differ from the ones expected (above)"
fi

# --- installed again over it --------------------------------------------------
if "$WINE" cmd /c "$(winpfad "$setup") /S /D=$ziel" >"$tmp/setup.out" 2>&1; then
    ok "silent install over the installed program"
else
    fail "the second silent install ended with status $?"
fi
firewall_aufrufe "firewall" >"$tmp/regeln.txt"
if diff <(erwartete_regeln installieren) "$tmp/regeln.txt"; then
    ok "the second install replaces the three rules by name"
else
    fail "the firewall calls differ from the ones expected (above)"
fi

# --- the installed program ---------------------------------------------------
bausatz_durchlauf "$ziel_linux/tarvok-selbsttest.exe" schliessen

# --- uninstall while the program runs ---------------------------------------
# Run in place (_?=, the rest of the line, unquoted: hence the folder as
# separate words), so that wine waits for the uninstaller and its status.
(cd "$ziel_linux" && exec "$WINE" "$ziel_linux/tarvok-selbsttest.exe") >"$tmp/laufend.out" 2>&1 &
laufend=$!
prozesse+=("$laufend")
werkzeug warten "$TITEL" 30 >/dev/null || fail "the installed program's window did not open"
read -ra ziel_woerter <<<"_?=$ziel"
status=0
"$WINE" "$ziel_linux/Deinstallieren.exe" /S "${ziel_woerter[@]}" >"$tmp/deinstallieren.out" 2>&1 || status=$?
[ "$status" -ne 0 ] && ok "an uninstall while the program runs stops (status $status)" ||
    fail "an uninstall while the program runs reported success"
for datei in tarvok-selbsttest.exe Qt6Core.dll platforms/qwindows.dll Deinstallieren.exe; do
    [ -f "$ziel_linux/$datei" ] || fail "removed while the program runs: $datei"
done
[ -f "$startmenue" ] || fail "the Start-menu entry removed while the program runs"
eintrag >/dev/null && ok "the uninstall entry stays while the program runs" ||
    fail "the uninstall entry removed while the program runs"
firewall_aufrufe "firewall" >"$tmp/regeln.txt"
[ ! -s "$tmp/regeln.txt" ] && ok "no firewall rule deleted while the program runs" ||
    { cat "$tmp/regeln.txt"; fail "firewall calls while the program runs"; }
kill -0 "$laufend" 2>/dev/null && ok "the program still runs" || fail "the program ended during the uninstall"
werkzeug schliessen "$TITEL"
warte_auf_ende "$laufend" 3 || { fail "the program still runs 3 s after its close button"; kill -KILL "$laufend"; }

# --- uninstall ----------------------------------------------------------------
# The uninstaller copies itself to the temporary folder and runs from there,
# so the one started returns at once; it is done when its entry is gone.
beginn=$(jetzt)
"$WINE" "$ziel_linux/Deinstallieren.exe" /S >"$tmp/deinstallieren.out" 2>&1 || true
for ((i = 0; i < 300; i++)); do
    [ ! -e "$ziel_linux" ] && ! eintrag >/dev/null && break
    sleep 0.1
done
ok "silent uninstall: $(seit "$beginn")"
[ ! -e "$ziel_linux" ] && ok "the program folder is gone" || { find "$ziel_linux"; fail "left behind"; }
[ ! -e "$startmenue" ] && ok "the Start-menu entry is gone" || fail "the Start-menu entry is left"
eintrag >/dev/null && fail "the uninstall entry is left" || ok "the uninstall entry is gone"
firewall_aufrufe "firewall" >"$tmp/regeln.txt"
if diff <(erwartete_regeln entfernen) "$tmp/regeln.txt"; then
    ok "the three firewall rules deleted by name"
else
    fail "the firewall calls differ from the ones expected (above)"
fi

[ $fehler -eq 0 ] && echo "installer_test: all checks passed"
exit $fehler
