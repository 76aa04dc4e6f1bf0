#!/usr/bin/env bash
# The installer a Windows user downloads, under wine:
#   - A silent install (/S) into a folder whose path holds spaces and an
#     umlaut puts the program folder there, with the short guide and the
#     licence texts (beilagen_pruefen.sh), the Start-menu entries of the
#     program (with its description) and of the guide (no desktop one
#     unless asked for), the entry in "Installierte Apps" with its
#     uninstaller, icon and support address, starts nothing, and calls
#     netsh for three inbound firewall rules (TCP 12090, UDP 51289,
#     UDP 5353) for that program, its path quoted, in every profile and
#     from the local subnet only, each after deleting any rule of its name.
#     A recorder
#     (befehl_aufzeichnen.exe) stands in for netsh and keeps each command
#     line as it came; whether a netsh applies the rules is Windows' business.
#   - Installed once more over it, the installer replaces the three rules
#     the same way, so that no rule is left twice.
#   - The installed program passes the whole kit test (bausatz_durchlauf.sh)
#     and ends on the title bar's close button.
#   - An install while the installed program runs changes nothing (a file
#     of the folder, a Start-menu entry and a value of the uninstall entry
#     altered beforehand stay so, no netsh call): silently it ends with
#     status 2; interactively it says in a box that the program must be
#     closed first, ends on "Abbrechen" with status 2, asks again on
#     "Wiederholen" while the program runs, and installs once it has
#     ended. Its details then say in German for each rule that it was
#     added, with netsh's status, and hold no English line; the finish page
#     offers to start the program, ticked, and "Fertigstellen" starts it.
#   - An uninstall while the installed program runs removes nothing: the
#     files, the entries and the firewall rules stay (no netsh delete), and
#     it ends with an error status.
#   - Once the program has ended, a silent uninstall deletes the three rules
#     by name, the files, the folder and the entries; so does an
#     interactive one, which says before that the test protocols stay, and
#     in its details for each rule that it was removed, and that they stay.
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
. "$(dirname "$0")/beilagen_pruefen.sh"
[ -f "$setup" ] || { echo "FAIL: $setup is missing (tools/windows_pakete.sh makes it)"; exit 1; }

RECHNER=tarvokpc
wine_sitzung_starten tarvok
ziel='C:\Program Files\TARVOK Prüfstand'
ziel_linux="$WINEPREFIX/drive_c/Program Files/TARVOK Prüfstand"
startmenue="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/TARVOK-Selbsttest.lnk"
anleitung_eintrag="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/TARVOK-Selbsttest Kurzanleitung.lnk"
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

# verknuepfung_enthaelt LNK TEXT: whether the shortcut holds TEXT, as
# Windows writes it there (UTF-16) or as bytes.
verknuepfung_enthaelt() {
    python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); t = sys.argv[2]
sys.exit(0 if t.encode("utf-16-le") in d or t.encode() in d else 1)' "$1" "$2"
}

# seite TITEL TEXT SEKUNDEN: waits until the window whose title holds TITEL
# (an installer's) shows a line holding TEXT; what it shows is left in
# $tmp/seite.txt.
seite() {
    local ende=$((SECONDS + $3))
    while [ $SECONDS -lt $ende ]; do
        werkzeug inhalt "$1" >"$tmp/seite.txt" || true
        grep -qF -- "$2" "$tmp/seite.txt" && return 0
        sleep 0.2
    done
    return 1
}

# What an install or an uninstall changes: the files, the Start menu, the
# uninstall entry.
zustand() {
    (cd "$ziel_linux" && find . -type f -print0 | sort -z | xargs -0 md5sum)
    ls "$(dirname "$startmenue")"
    eintrag || true
}

# nichts_veraendert WHAT: the state as it was before ($tmp/vorher.txt), and
# no firewall call.
nichts_veraendert() {
    zustand >"$tmp/nachher.txt"
    diff "$tmp/vorher.txt" "$tmp/nachher.txt" && ok "$1: nothing changed" || fail "$1 changed the above"
    firewall_aufrufe "firewall" >"$tmp/regeln.txt"
    [ ! -s "$tmp/regeln.txt" ] || { cat "$tmp/regeln.txt"; fail "$1: firewall calls"; }
}

# The installed program, as a user starts it; its process in $laufend.
programm_starten() {
    (cd "$ziel_linux" && exec "$WINE" "$ziel_linux/tarvok-selbsttest.exe") >"$tmp/laufend.out" 2>&1 &
    laufend=$!
    prozesse+=("$laufend")
    werkzeug warten "=$TITEL" 30 >/dev/null || fail "the installed program's window did not open"
}
programm_beenden() {
    werkzeug schliessen "=$TITEL"
    warte_auf_ende "$laufend" 5 || { fail "the program still runs 5 s after its close button"; kill -KILL "$laufend"; }
}

# Everything an uninstall removes is gone.
entfernt_pruefen() {
    local wie=$1
    [ ! -e "$ziel_linux" ] && ok "$wie: the program folder is gone" || { find "$ziel_linux"; fail "$wie: left behind"; }
    [ ! -e "$startmenue" ] && [ ! -e "$anleitung_eintrag" ] && ok "$wie: the Start-menu entries are gone" ||
        fail "$wie: a Start-menu entry is left"
    eintrag >/dev/null && fail "$wie: the uninstall entry is left" || ok "$wie: the uninstall entry is gone"
    firewall_aufrufe "firewall" >"$tmp/regeln.txt"
    if diff <(erwartete_regeln entfernen) "$tmp/regeln.txt"; then
        ok "$wie: the three firewall rules deleted by name"
    else
        fail "$wie: the firewall calls differ from the ones expected (above)"
    fi
}

# Waits for an uninstaller: it copies itself to the temporary folder and
# runs from there, so the one started returns at once; it is done when its
# entry is gone.
deinstallation_abwarten() {
    local i
    for ((i = 0; i < 300; i++)); do
        [ ! -e "$ziel_linux" ] && ! eintrag >/dev/null && return
        sleep 0.1
    done
}

# The installer's and the uninstaller's titles, as their boxes have them
# (their windows add a space).
installation="Installation von TARVOK-Selbsttest $TARVOK_VERSION"
deinstallation="Deinstallation von TARVOK-Selbsttest $TARVOK_VERSION"
regel_zeile() {
    printf 'Firewall-Regel „TARVOK-Selbsttest (%s)“ %s (netsh: 0).\n' "$1" "$2"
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
sleep 1
pgrep -f 'tarvok-selbsttest\.exe' >/dev/null && fail "the silent install started the program" ||
    ok "the silent install starts nothing"
[ -f "$startmenue" ] && ok "Start-menu entry" || fail "no Start-menu entry"
verknuepfung_enthaelt "$startmenue" "Funktionsprüfung für TARVOK-Bausätze" &&
    ok "the Start-menu entry describes the program" || fail "the Start-menu entry has no description"
[ -f "$anleitung_eintrag" ] && verknuepfung_enthaelt "$anleitung_eintrag" "Kurzanleitung.html" &&
    ok "Start-menu entry of the short guide" || fail "no Start-menu entry of the short guide"
beilagen_pruefen "installed" "$ziel_linux"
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
if grep -qxF '"URLInfoAbout"="https://www.tarvok.example/selbsttest"' "$tmp/eintrag.txt" &&
   grep -qxF '"HelpLink"="https://www.tarvok.example/selbsttest"' "$tmp/eintrag.txt"; then
    ok "the entry in Installierte Apps has the support address"
else
    grep -E 'URLInfoAbout|HelpLink' "$tmp/eintrag.txt"; fail "the entry in Installierte Apps has no support address"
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

# --- install while the program runs -------------------------------------------
# Altered so that an install would show: it writes the guide anew, makes its
# Start-menu entry and writes the support address.
echo "<!-- verändert -->" >>"$ziel_linux/Kurzanleitung.html"
rm "$anleitung_eintrag"
"$WINE" reg delete "$schluessel" /v HelpLink /f >/dev/null 2>&1
zustand >"$tmp/vorher.txt"
programm_starten
status=0
"$WINE" cmd /c "$(winpfad "$setup") /S /D=$ziel" >"$tmp/setup.out" 2>&1 || status=$?
[ "$status" -eq 2 ] && ok "a silent install while the program runs ends with status 2" ||
    fail "a silent install while the program runs ended with status $status"
nichts_veraendert "the silent install while the program runs"

# interaktiv ENDE: the installer as a user starts it (it finds the folder
# in the uninstall entry), through its pages to the box that says the
# program runs; ENDE is what the box is answered with.
interaktiv() {
    "$WINE" "$setup" >"$tmp/setup.out" 2>&1 &
    setup_pid=$!
    prozesse+=("$setup_pid")
    seite "$installation" "&Weiter >" 30 || fail "no installer window"
    werkzeug klicken "$installation" "Weiter >" || fail "no button \"Weiter >\""
    seite "$installation" "&Installieren" 10 || fail "no components page"
    if [ "$1" = abbrechen ]; then
        grep -F "Firewall-Regeln" "$tmp/seite.txt" >"$tmp/satz.txt" &&
            ok "the components page words the firewall rules: $(cat "$tmp/satz.txt")" ||
            { cat "$tmp/seite.txt"; fail "the components page does not word the firewall rules"; }
    fi
    werkzeug klicken "$installation" "Installieren" || fail "no button \"Installieren\""
    werkzeug box "$installation" 20 "$1" >"$tmp/box.txt" || true
    if grep -qF "TARVOK-Selbsttest läuft noch und muss vor der Installation beendet werden." "$tmp/box.txt"; then
        ok "$1: the installer says the program must be closed: $(tr '\n' ' ' <"$tmp/box.txt")"
    else
        cat "$tmp/box.txt"; fail "$1: no box saying the program must be closed"
    fi
}
interaktiv abbrechen
if warte_auf_ende "$setup_pid" 10; then
    [ "$status" -eq 2 ] && ok "\"Abbrechen\" ends the install with status 2" ||
        fail "\"Abbrechen\" ended the install with status $status"
else
    fail "the installer still runs 10 s after \"Abbrechen\""
fi
nichts_veraendert "the install cancelled while the program runs"

interaktiv wiederholen
if werkzeug box "$installation" 10 keiner | grep -qF "läuft noch"; then
    ok "\"Wiederholen\" while the program runs asks again"
else
    fail "\"Wiederholen\" while the program runs did not ask again"
fi
programm_beenden
werkzeug box "$installation" 5 wiederholen >/dev/null || fail "the box to try again is gone"
if seite "$installation" "TARVOK-Selbsttest (UDP 5353)“ ersetzt" 60; then
    fehlend=0
    for p in "TCP 12090" "UDP 51289" "UDP 5353"; do
        zeile=$(regel_zeile "$p" ersetzt)
        grep -qxF -- "$zeile" "$tmp/seite.txt" || { echo "missing: $zeile"; fehlend=1; }
    done
    [ $fehlend -eq 0 ] && ok "\"Wiederholen\" once the program ended installs; the details say each rule in German" ||
        { cat "$tmp/seite.txt"; fail "the details do not say each rule"; }
    grep -E '^(Size|Files|Folders):' "$tmp/seite.txt" && fail "English lines in the details"
else
    cat "$tmp/seite.txt"; fail "the install after \"Wiederholen\" did not come to its rules"
fi
grep -qF "verändert" "$ziel_linux/Kurzanleitung.html" && fail "the install after \"Wiederholen\" left the guide as it was"
[ -f "$anleitung_eintrag" ] || fail "the install after \"Wiederholen\" made no Start-menu entry of the guide"
firewall_aufrufe "firewall" >"$tmp/regeln.txt"
diff <(erwartete_regeln installieren) "$tmp/regeln.txt" || fail "the firewall calls differ from the ones expected (above)"

# The finish page: the program is started by the shell, as the user.
werkzeug klicken "$installation" "Weiter >" || fail "no button \"Weiter >\""
if seite "$installation" "jetzt starten" 10 && grep -qxF "[x] TARVOK-Selbsttest jetzt starten" "$tmp/seite.txt"; then
    ok "the finish page offers to start the program, ticked"
else
    cat "$tmp/seite.txt"; fail "the finish page does not offer to start the program, ticked"
fi
werkzeug klicken "$installation" "Fertigstellen" || fail "no button \"Fertigstellen\""
warte_auf_ende "$setup_pid" 10 && [ "$status" -eq 0 ] || fail "the interactive install did not end with status 0"
if werkzeug warten "=$TITEL" 30 >/dev/null; then
    ok "\"Fertigstellen\" starts the program"
    # Not a child of this script: it is gone when no process of it is left.
    werkzeug schliessen "=$TITEL"
    for ((i = 0; i < 50; i++)); do
        pgrep -f 'tarvok-selbsttest\.exe' >/dev/null || break
        sleep 0.1
    done
    pgrep -f 'tarvok-selbsttest\.exe' >/dev/null && fail "the program started by the finish page still runs 5 s after its close button"
else
    fail "\"Fertigstellen\" did not start the program"
fi

# --- uninstall while the program runs ---------------------------------------
# Run in place (_?=, the rest of the line, unquoted: hence the folder as
# separate words), so that wine waits for the uninstaller and its status.
programm_starten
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
programm_beenden

# --- uninstall ----------------------------------------------------------------
beginn=$(jetzt)
"$WINE" "$ziel_linux/Deinstallieren.exe" /S >"$tmp/deinstallieren.out" 2>&1 || true
deinstallation_abwarten
ok "silent uninstall: $(seit "$beginn")"
entfernt_pruefen "silent uninstall"

# Installed again, and uninstalled as a user does, page by page.
"$WINE" cmd /c "$(winpfad "$setup") /S /D=$ziel" >"$tmp/setup.out" 2>&1 || fail "the third silent install ended with status $?"
firewall_aufrufe "firewall" >/dev/null
"$WINE" "$ziel_linux/Deinstallieren.exe" >"$tmp/deinstallieren.out" 2>&1 || true
if seite "$deinstallation" "Testprotokolle" 30; then
    ok "the uninstaller says first: $(grep -F Testprotokolle "$tmp/seite.txt")"
else
    cat "$tmp/seite.txt"; fail "the uninstaller does not say that the test protocols stay"
fi
werkzeug klicken "$deinstallation" "Deinstallieren" || fail "no button \"Deinstallieren\""
bleiben="Die Testprotokolle in „Dokumente\TARVOK-Selbsttest“ bleiben erhalten."
if seite "$deinstallation" "$bleiben" 60; then
    fehlend=0
    for p in "TCP 12090" "UDP 51289" "UDP 5353"; do
        grep -qxF -- "$(regel_zeile "$p" entfernt)" "$tmp/seite.txt" || { echo "missing: $(regel_zeile "$p" entfernt)"; fehlend=1; }
    done
    [ $fehlend -eq 0 ] && ok "the uninstaller's details say each rule removed in German, and that the protocols stay" ||
        { cat "$tmp/seite.txt"; fail "the uninstaller's details do not say each rule"; }
else
    cat "$tmp/seite.txt"; fail "the uninstaller's details do not say that the protocols stay"
fi
werkzeug klicken "$deinstallation" "Beenden" || fail "no button \"Beenden\""
deinstallation_abwarten
entfernt_pruefen "interactive uninstall"

[ $fehler -eq 0 ] && echo "installer_test: all checks passed"
exit $fehler
