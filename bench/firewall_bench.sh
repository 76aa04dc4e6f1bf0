#!/usr/bin/env bash
# What reading Windows' firewall costs the PC, under wine against the
# firewall stand-in (tests/windows/attrappe), each figure against a
# baseline of the same run:
#   1. readings of the real program in MINUTES idle minutes (no kit,
#      nothing changing, a firewall sentence on the line), against the
#      reading every 5 s that the program made before it read on Windows'
#      reports;
#   2. a network made private → the line without its sentence, against
#      the stand-in's own share: the time from the change to its event;
#   3. one reading of 1,000 rules, against one of none
#      (bench/windows/firewall_lesen_bench.cpp).
# Needs the Windows lane built and packed (tools/windows_kreuzbau.sh).
#
#   bench/firewall_bench.sh [BUILD_WINDOWS [MINUTES]]
set -euo pipefail
. "$(dirname "$0")/../tests/hilfen/skript_grundlagen.sh"
namensraeume_betreten "$@"
skript_beginnen
zwei_netze_aufbauen
wurzel=$(cd "$(dirname "$0")/.." && pwd)
bau=$(realpath "${1:-$wurzel/build/windows}")
minuten=${2:-10}
. "$wurzel/tests/windows/wine_sitzung.sh"
version=$(awk -F= '/^CMAKE_PROJECT_VERSION:/ { print $2 }' "$bau/CMakeCache.txt")
ordner=$bau/pakete/TARVOK-Selbsttest-$version-win64
exe=$ordner/tarvok-selbsttest.exe
DLL=$bau/tests/windows/attrappe/firewall_attrappe.dll
LESER=$bau/tests/fensterleser.dll
VORLAGEN=$wurzel/tests/windows/attrappe/szenarien
for datei in "$exe" "$DLL" "$LESER" "$bau/bench/windows/firewall_lesen_bench.exe"; do
    [ -f "$datei" ] || { echo "$datei is missing: build the Windows lane first (tools/windows_kreuzbau.sh)"; exit 1; }
done

wine_sitzung_starten tarvok
attrappe_registrieren "$DLL"
export TARVOK_ATTRAPPE_SZENARIO TARVOK_ATTRAPPE_PROTOKOLL TARVOK_FENSTERLESER TARVOK_FENSTERLESER_DATEI
TARVOK_ATTRAPPE_SZENARIO=$(winpfad "$tmp/szenario.txt")
TARVOK_ATTRAPPE_PROTOKOLL=$(winpfad "$tmp/attrappe.txt")
TARVOK_FENSTERLESER=$(winpfad "$LESER")
TARVOK_FENSTERLESER_DATEI=$(winpfad "$tmp/fenster")
$PY "$VORLAGEN/szenario.py" nur_privat --programm "$(winpfad "$exe")" --adresse $PC --ausgabe "$tmp/szenario.txt"

echo "=== $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, commit $(git -C "$wurzel" rev-parse --short HEAD), under wine"
"$WINE" "$exe" >/dev/null 2>&1 &
pid=$!
prozesse+=("$pid")
fensterzeile_abwarten "$tmp/fenster" beobachtungen_label "Windows-Firewall" 60 >/dev/null ||
    { echo "the program showed no firewall sentence"; exit 1; }

# 1. Nothing changes for the minutes given.
vorher=$(grep -c ' lesung ' "$tmp/attrappe.txt")
sleep $((minuten * 60))
lesungen=$(($(grep -c ' lesung ' "$tmp/attrappe.txt") - vorher))
awk -v n=$lesungen -v m="$minuten" 'BEGIN {
    printf "readings in %d idle minutes: %d; every 5 s: %d; ratio %.3f\n", m, n, m * 12, n / (m * 12) }'

# 2. The network made private, ten times, each back to public between.
umstellen() { # CATEGORY: the scenario with the network so; echoes the time of the change
    sed "s/^netz name=Heimnetz kategorie=[a-z]*/netz name=Heimnetz kategorie=$1/" "$tmp/szenario.txt" >"$tmp/neu.txt"
    jetzt
    mv "$tmp/neu.txt" "$tmp/szenario.txt"
}
# The stand-in's event for the change, by its log's time (ms, the clock
# of wine's GetTickCount64, the same as the window reader's steady_clock
# within a millisecond or so).
zeilen_davor=0
for runde in $(seq 1 10); do
    zeilen_davor=$(wc -l <"$tmp/attrappe.txt")
    beginn=$(umstellen privat)
    until ! fensterzeile "$tmp/fenster" beobachtungen_label | grep -q "Windows-Firewall"; do sleep 0.01; done
    echo "$(awk -v a="$beginn" -v b="$(jetzt)" 'BEGIN { print b - a }') \
$(tail -n +$((zeilen_davor + 1)) "$tmp/attrappe.txt" | awk '/szenario_neu_geladen/ && !n { n = $1 } /ereignis NetworkPropertyChanged/ && !e { e = $1 } END { print (e - n) / 1000 }')" \
        >>"$tmp/zeiten.txt"
    umstellen oeffentlich >/dev/null
    fensterzeile_abwarten "$tmp/fenster" beobachtungen_label "Windows-Firewall" 10 >/dev/null
    sleep 1.2 # past the line's second
done
sort -n "$tmp/zeiten.txt" | awk '{ linie[NR] = $1 } END {
    printf "network made private -> line without its sentence, median of %d: %.2f s (max %.2f s)\n", NR, linie[int((NR + 1) / 2)], linie[NR] }'
awk '{ print $2 }' "$tmp/zeiten.txt" | sort -n | awk '{ e[NR] = $1 } END {
    printf "  the stand-in'"'"'s own share (file noticed -> its event), median: %.3f s\n", e[int((NR + 1) / 2)] }'
"$WINE" taskkill /im tarvok-selbsttest.exe >/dev/null 2>&1 || true
warte_auf_ende "$pid" 10 || true

# 3. One reading, 1,000 rules against none.
$PY "$VORLAGEN/szenario.py" tausend_regeln --programm @PROGRAMM@ --adresse $PC --ausgabe "$tmp/tausend.txt"
$PY "$VORLAGEN/szenario.py" standard --programm @PROGRAMM@ --adresse $PC | grep -v '^regel' >"$tmp/leer.txt"
laufzeit=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
pthread=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")
WINEPATH="$(winpfad "$laufzeit");$(winpfad "$pthread")" "$WINE" "$bau/bench/windows/firewall_lesen_bench.exe" \
    "$(winpfad "$DLL")" "$(winpfad "$tmp/tausend.txt")" "$(winpfad "$tmp/leer.txt")" $PC 50
