#!/usr/bin/env bash
# Windows' firewall as the real program reads and words it: the program
# folder's tarvok-selbsttest.exe under wine, its reader asking the stand-in
# for NetFwPolicy2 and the Network List Manager (tests/windows/attrappe,
# registered in the session's prefix) and group policy's part of the
# registry, and the diagnosis line read from its window by the window
# reader (tests/hilfen/fensterleser.cpp, which the stand-in loads into
# it). One scenario for each case a Windows 11 PC has, each with the
# sentence it must give or none:
#   - a fresh Windows 11 with its Store apps' and services' rules, none
#     for the program, on a public network: Windows' own prompt is the fix;
#   - the installer's rules: nothing to say;
#   - the prompt answered for private networks only: making the network
#     private; and once Windows reports the network private, the sentence
#     goes within 2 s;
#   - the prompt cancelled: both of its block rules' entries to delete;
#   - a block rule narrowed by remote ports, which might not meet a kit:
#     nothing to say;
#   - the program started through a drive letter for its folder, its rules
#     naming its path on Z:: the rules are its rules, nothing to say;
#   - group policy's "block all inbound" on public networks: its
#     administrator;
#   - the PC on two networks, the WLAN public and the rules for private
#     networks only: the WLAN is named;
#   - a kit that announced itself (a rule lets UDP 51289 through) but
#     cannot connect: which ports still are blocked.
#
#   firewall_szenarien_test.sh PROGRAMMORDNER ATTRAPPE_DLL FENSTERLESER_DLL KIT
set -euo pipefail
. "$(dirname "$0")/../hilfen/skript_grundlagen.sh"
namensraeume_betreten "$@"
skript_beginnen
zwei_netze_aufbauen
ordner=$(realpath "$1")
DLL=$(realpath "$2")
LESER=$(realpath "$3")
BAUSATZ=$(realpath "$4")
HIER=$(cd "$(dirname "$0")" && pwd)
VORLAGEN=$HIER/attrappe/szenarien
. "$HIER/wine_sitzung.sh"

# The PC's second adapter, a WLAN of its own.
WLAN=192.168.178.20
zweiten_adapter_aufbauen $WLAN

wine_sitzung_starten tarvok
attrappe_registrieren "$DLL" || { fail "the stand-in could not be registered"; exit 1; }
exe="$ordner/tarvok-selbsttest.exe"
[ -f "$exe" ] || { fail "$exe is missing (tools/windows_pakete.sh makes it)"; exit 1; }
szenario=$tmp/szenario.txt
protokoll=$tmp/attrappe.txt
export TARVOK_ATTRAPPE_SZENARIO TARVOK_ATTRAPPE_PROTOKOLL TARVOK_FENSTERLESER
TARVOK_ATTRAPPE_SZENARIO=$(winpfad "$szenario")
TARVOK_ATTRAPPE_PROTOKOLL=$(winpfad "$protokoll")
TARVOK_FENSTERLESER=$(winpfad "$LESER")
RICHTLINIE='HKLM\SOFTWARE\Policies\Microsoft\WindowsFirewall'

# szenario_schreiben VORLAGE [PROGRAM] [LINE...]: the template with the
# program's path (as Windows names it) and the PC's addresses, and the
# lines added.
szenario_schreiben() {
    local vorlage=$1 programm=${2:-$(winpfad "$exe")}
    shift 2 || shift $#
    $PY "$VORLAGEN/szenario.py" "$vorlage" --programm "$programm" --adresse $PC --adresse-wlan $WLAN \
        --ausgabe "$tmp/neu.txt"
    local zeile
    for zeile in "$@"; do
        printf '%s\n' "$zeile" >>"$tmp/neu.txt"
    done
    mv "$tmp/neu.txt" "$szenario"
}

regel_fuer() { # PROTOCOL PORT PROFILE: an allow rule of the program's
    echo "regel name=\"Freigabe $1 $2\" anwendung=\"$(winpfad "$exe")\" protokoll=$1 lokale_ports=$2 aktiv=ja aktion=zulassen profile=$3"
}

# programm_starten NAME [EXE_AS_STARTED]: the program, ready once its
# window says so; its window's file $tmp/NAME.fenster.
programm_starten() {
    fall=$1
    fenster=$tmp/$fall.fenster
    rm -f "$protokoll"
    TARVOK_FENSTERLESER_DATEI=$(winpfad "$fenster") "$WINE" "${2:-$exe}" >"$tmp/$fall.out" 2>"$tmp/$fall.err" &
    pid=$!
    prozesse+=("$pid")
    if ! fensterzeile_abwarten "$fenster" serverstatus_label "Testserver ist bereit." 40; then
        cat "$tmp/$fall.err" "$protokoll" 2>/dev/null | tail -20
        fail "$fall: the window did not say that the server is ready"
        return 1
    fi
}

programm_beenden() {
    "$WINE" taskkill /im tarvok-selbsttest.exe >/dev/null 2>&1 || true
    warte_auf_ende "$pid" 10 || fail "$fall: the program still runs 10 s after taskkill"
}

# satz TEXT: the diagnosis line says TEXT.
satz() {
    if fensterzeile_abwarten "$fenster" beobachtungen_label "$1" 15; then
        ok "$fall: \"…$1…\""
    else
        fail "$fall: the line does not say \"$1\""
    fi
}

# kein_satz: once the stand-in was read (and the line had the time to show
# what it made of it), the line says nothing of Windows' firewall.
kein_satz() {
    if ! warte_auf "$protokoll" "lesung_fertig" 15; then
        fail "$fall: the program did not read the firewall"
        return
    fi
    sleep 2.5
    local zeile
    zeile=$(fensterzeile "$fenster" beobachtungen_label) || zeile=""
    if [[ $zeile == *Windows* || $zeile == *Gruppenrichtlinie* || -z $zeile ]]; then
        fail "$fall: the line says \"$zeile\""
    else
        ok "$fall: nothing of the firewall in \"$zeile\""
    fi
}

# --- a fresh Windows 11, no rule for the program -----------------------------
# Its Store apps' rules allow every port for their packages, and rules
# for every service ("*") hold for services only: neither lets the kit
# through to this program.
szenario_schreiben standard
programm_starten frisch && {
    satz "Im öffentlichen Netzwerk „Heimnetz“ fragt Windows, ob der TARVOK-Selbsttest kommunizieren darf. Abhilfe: im Fenster „Windows-Sicherheitswarnung“ „Öffentliche Netzwerke“ ankreuzen und „Zugriff zulassen“ wählen"
    programm_beenden
}

szenario_schreiben installer
programm_starten installiert && { kein_satz; programm_beenden; }

# --- the prompt answered for private networks only ----------------------------
szenario_schreiben nur_privat
programm_starten nur_privat && {
    satz "Im öffentlichen Netzwerk „Heimnetz“ sperrt die Windows-Firewall den TARVOK-Selbsttest, in privaten Netzwerken nicht. Abhilfe: Einstellungen > Netzwerk und Internet > "
    # Windows reports the new category; the line follows within 2 s.
    sed 's/^netz name=Heimnetz kategorie=oeffentlich/netz name=Heimnetz kategorie=privat/' "$szenario" >"$tmp/neu.txt"
    beginn=$(jetzt)
    mv "$tmp/neu.txt" "$szenario"
    for ((i = 0; i < 100; i++)); do
        zeile=$(fensterzeile "$fenster" beobachtungen_label) || zeile=""
        [[ $zeile != *Windows-Firewall* ]] && break
        sleep 0.05
    done
    if [[ $zeile == *Windows-Firewall* ]]; then
        fail "$fall: the sentence stayed after the network was made private"
    else
        dauer=$(seit "$beginn")
        if awk -v d="${dauer% s}" 'BEGIN { exit !(d < 2.0) }'; then
            ok "$fall: the network made private, the sentence went $dauer later"
        else
            fail "$fall: the sentence went only $dauer after the network was made private"
        fi
    fi
    programm_beenden
}

szenario_schreiben abgebrochen
programm_starten abgebrochen && {
    satz "Die Windows-Firewall sperrt den TARVOK-Selbsttest mit der Regel „TARVOK-Selbsttest“. Abhilfe: Windows-Sicherheit > Firewall- & Netzwerkschutz > „Erweiterte Einstellungen“ > „Eingehende Regeln“ > beide Einträge „TARVOK-Selbsttest“ (TCP und UDP) löschen."
    programm_beenden
}

szenario_schreiben installer "" \
    "regel name=\"Sperre nach Port 80\" anwendung=\"$(winpfad "$exe")\" protokoll=tcp entfernte_ports=80 aktiv=ja aktion=blockieren"
programm_starten sperre_eingeschraenkt && { kein_satz; programm_beenden; }

# --- the program by another name of its file ----------------------------------
# A drive letter for its folder, as subst or a mapped share gives one (wine
# keeps drive letters as links in the prefix; its subst lasts only for the
# process that made it).
szenario_schreiben installer
ln -s "$ordner" "$WINEPREFIX/dosdevices/t:"
programm_starten laufwerk "T:\\tarvok-selbsttest.exe" && { kein_satz; programm_beenden; }
rm "$WINEPREFIX/dosdevices/t:"

# --- group policy -----------------------------------------------------------------
szenario_schreiben installer
"$WINE" reg add "$RICHTLINIE\\PublicProfile" /v DoNotAllowExceptions /t REG_DWORD /d 1 /f >/dev/null 2>&1
programm_starten richtlinie && {
    satz "Im öffentlichen Netzwerk „Heimnetz“ blockiert die Windows-Firewall alle eingehenden Verbindungen; so legt es eine Gruppenrichtlinie fest. Abhilfe: den Administrator dieses PCs fragen."
    programm_beenden
}
"$WINE" reg delete "$RICHTLINIE" /f >/dev/null 2>&1

# --- two networks ----------------------------------------------------------------
szenario_schreiben zwei_adapter "" "$(regel_fuer tcp 12090 privat)" "$(regel_fuer udp 51289 privat)" \
    "$(regel_fuer udp 5353 privat)"
programm_starten zwei_netze && {
    satz "Im öffentlichen Netzwerk „Bausatz-WLAN“ lässt die Windows-Firewall den TARVOK-Selbsttest nicht durch, nur in privaten Netzwerken."
    programm_beenden
}

# --- a kit announced, not connected ------------------------------------------------
szenario_schreiben standard "" "$(regel_fuer udp 51289 oeffentlich)"
programm_starten angemeldet && {
    mkfifo "$tmp/steuer"
    "${IM_WLAN[@]}" $PY "$BAUSATZ" --adresse $BAUSATZ1 --nur-anmelden <"$tmp/steuer" >"$tmp/bausatz.log" 2>&1 &
    prozesse+=($!)
    exec 8>"$tmp/steuer"
    satz "Der TARVOK hat sich angemeldet, verbindet sich aber nicht: Im öffentlichen Netzwerk „Heimnetz“ lässt keine Firewall-Regel TCP 12090 und UDP 5353 zum TARVOK-Selbsttest durch."
    exec 8>&-
    programm_beenden
}

[ $fehler -eq 0 ] && echo "firewall_szenarien_test: all checks passed"
exit $fehler
