#!/usr/bin/env bash
# What reading Windows' firewall costs the PC, under wine against the
# firewall stand-in (tests/windows/attrappe), each figure against a
# baseline of the same run:
#   1. readings of the real program in MINUTES idle minutes (no kit,
#      nothing changing, a firewall sentence on the line), against the
#      reading every 5 s that the program made before it read on Windows'
#      reports;
#   2. Windows reports a network made private → the line without its
#      sentence, against the 2.5 s such a change waited on average for the
#      next reading every 5 s (the window reader takes up to 100 ms of it);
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

# 2. The network made private, ten times, each back to public between:
# from Windows' report (the stand-in's event, by its log) to the line
# without the sentence (by the window reader's file). Both logs take
# wine's monotonic clock in milliseconds (GetTickCount64, and
# steady_clock over QueryPerformanceCounter), one source in wine.
umstellen() { # CATEGORY: the scenario with the network so
    sed "s/^netz name=Heimnetz kategorie=[a-z]*/netz name=Heimnetz kategorie=$1/" "$tmp/szenario.txt" >"$tmp/neu.txt"
    mv "$tmp/neu.txt" "$tmp/szenario.txt"
}
for runde in $(seq 1 10); do
    zeilen_davor=$(wc -l <"$tmp/attrappe.txt")
    fenster_davor=$(wc -l <"$tmp/fenster")
    umstellen privat
    until tail -n +$((fenster_davor + 1)) "$tmp/fenster" |
        awk -F '\t' '$2 == "beobachtungen_label" && $3 !~ /Windows-Firewall/ { gefunden = 1 } END { exit !gefunden }'; do
        sleep 0.01
    done
    ereignis=$(tail -n +$((zeilen_davor + 1)) "$tmp/attrappe.txt" | awk '/ereignis NetworkPropertyChanged/ { print $1; exit }')
    zeile=$(tail -n +$((fenster_davor + 1)) "$tmp/fenster" |
        awk -F '\t' '$2 == "beobachtungen_label" && $3 !~ /Windows-Firewall/ { print $1; exit }')
    awk -v a="$ereignis" -v b="$zeile" 'BEGIN { print b - a }' >>"$tmp/zeiten.txt"
    umstellen oeffentlich
    fensterzeile_abwarten "$tmp/fenster" beobachtungen_label "Windows-Firewall" 10 >/dev/null
    sleep 1.2 # past the line's second
done
# Before, the program read every 5 s: a change waited 2.5 s on average for
# the next reading (computed, not measured: that program is gone).
sort -n "$tmp/zeiten.txt" | awk '{ ms[NR] = $1 } END {
    m = ms[int((NR + 1) / 2)]
    printf "Windows reports the network private -> line without its sentence, median of %d: %.0f ms (max %.0f ms); ", NR, m, ms[NR]
    printf "reading every 5 s: 2500 ms on average; ratio %.2f\n", m / 2500 }'
"$WINE" taskkill /im tarvok-selbsttest.exe >/dev/null 2>&1 || true
warte_auf_ende "$pid" 10 || true

# 3. One reading, 1,000 rules against none.
$PY "$VORLAGEN/szenario.py" tausend_regeln --programm @PROGRAMM@ --adresse $PC --ausgabe "$tmp/tausend.txt"
$PY "$VORLAGEN/szenario.py" standard --programm @PROGRAMM@ --adresse $PC | grep -v '^regel' >"$tmp/leer.txt"
laufzeit=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
pthread=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")
WINEPATH="$(winpfad "$laufzeit");$(winpfad "$pthread")" "$WINE" "$bau/bench/windows/firewall_lesen_bench.exe" \
    "$(winpfad "$DLL")" "$(winpfad "$tmp/tausend.txt")" "$(winpfad "$tmp/leer.txt")" $PC 50
