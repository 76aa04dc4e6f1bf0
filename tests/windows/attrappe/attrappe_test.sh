#!/usr/bin/env bash
# The firewall stand-in under wine, registered in a session's prefix the
# way the program finds it (attrappe_registrieren), seen through COM by
# attrappe_probe from other processes, as the program sees it:
#   - for a scenario with every kind of record and value it answers what
#     Windows would (pruefung/erwartet.txt): defaults, NULL for empty
#     strings, two networks on the two adapters the PC has, each
#     connection's adapter GUID the one the program computes;
#   - each template of szenarien/ loads, with all its rules, the program's
#     path in those that name it;
#   - a change of the file's networks reaches a sink advised on each
#     connection point within 1 s, from the stand-in's thread, as Windows
#     tells it (pruefung/netze_ereignisse.txt), and writes nothing in the
#     firewall's store in the registry; a change of its firewall writes
#     there, and wakes a RegNotifyChangeKeyValue waiter in another process;
#   - a scenario with a mistake is refused with its line in the log, and a
#     mistaken change keeps the last good scenario;
#   - TARVOK_FENSTERLESER is loaded, or the log says why not;
#   - the real program, started in the session, reads its rules from it.
#
#   attrappe_test.sh DLL PROBE PROGRAMMORDNER
set -euo pipefail
. "$(dirname "$0")/../../hilfen/skript_grundlagen.sh"
namensraeume_betreten "$@"
skript_beginnen
zwei_netze_aufbauen
DLL=$(realpath "$1")
PROBE=$(realpath "$2")
PROGRAMMORDNER=$3
HIER=$(cd "$(dirname "$0")" && pwd)
. "$HIER/../wine_sitzung.sh"

# The PC's second adapter, its WLAN, as in pruefung/szenario.txt.
WLAN=192.168.178.20
zweiten_adapter_aufbauen $WLAN

wine_sitzung_starten "Jürgen Müller"
attrappe_registrieren "$DLL" || { fail "the stand-in could not be registered"; exit 1; }

# Scenario and log in a folder with umlauts, as a user's would be.
ordner="$PROFIL/Documents/Prüfung"
mkdir -p "$ordner"
szenario=$ordner/szenario.txt
protokoll=$ordner/protokoll.txt
export TARVOK_ATTRAPPE_SZENARIO TARVOK_ATTRAPPE_PROTOKOLL
TARVOK_ATTRAPPE_SZENARIO=$(winpfad "$szenario")
TARVOK_ATTRAPPE_PROTOKOLL=$(winpfad "$protokoll")
probe() { "$WINE" "$PROBE" "$@" 2>>"$tmp/probe.err"; }
# protokoll_seit N TEXT: whether a log line after the first N holds TEXT.
protokoll_seit() { tail -n +$(($1 + 1)) "$protokoll" | grep -qF -- "$2"; }
zeilen() { wc -l <"$protokoll" 2>/dev/null || echo 0; }

# --- everything read, against what Windows would answer -------------------------
cp "$HIER/pruefung/szenario.txt" "$szenario"
if TARVOK_FENSTERLESER='C:\windows\system32\version.dll' probe lesen >"$tmp/gelesen.txt" &&
   diff "$HIER/pruefung/erwartet.txt" "$tmp/gelesen.txt" >"$tmp/unterschied.txt"; then
    ok "the networks, connections, profiles and all 10 rules read as Windows would answer them"
else
    cat "$tmp/unterschied.txt" "$tmp/probe.err"; fail "the reading differs from pruefung/erwartet.txt"
fi
if grep -q 'fensterleser geladen C:\\windows\\system32\\version.dll' "$protokoll"; then
    ok "TARVOK_FENSTERLESER was loaded"
else
    cat "$protokoll"; fail "no log line of the TARVOK_FENSTERLESER DLL loaded"
fi

# --- the templates -------------------------------------------------------------
programm_win=$(winpfad "$PROGRAMMORDNER/tarvok-selbsttest.exe")
for name in $($PY "$HIER/szenarien/szenario.py" --namen); do
    $PY "$HIER/szenarien/szenario.py" "$name" --programm "$programm_win" --adresse $PC --adresse-wlan $WLAN \
        --ausgabe "$szenario"
    regeln=$(grep -c '^regel ' "$szenario")
    eigene=$(grep -cF "anwendung=\"$programm_win\"" "$szenario" || true)
    beginn=$(jetzt)
    if ! probe lesen >"$tmp/gelesen.txt"; then
        tail -3 "$tmp/probe.err"; fail "$name: the stand-in did not answer"; continue
    fi
    gelesen_eigene=$(grep -cF "anwendung=\"$programm_win\"" "$tmp/gelesen.txt" || true)
    if grep -qx "regeln anzahl=$regeln gelesen=$regeln" "$tmp/gelesen.txt" && [ "$gelesen_eigene" -eq "$eigene" ]; then
        ok "$name: $regeln rules, $eigene of them for the program, read in $(seit "$beginn") ($(tail -1 "$tmp/probe.err"))"
    else
        grep '^regeln' "$tmp/gelesen.txt"; fail "$name: not $regeln rules with $eigene for the program"
    fi
done

# --- changes while it runs -------------------------------------------------------
# pruefung/szenario.txt once more, with the firewall's store written for it
# (by the first process that loads it), before anyone waits on the store.
cp "$HIER/pruefung/szenario.txt" "$szenario"
probe lesen >/dev/null
probe warten 3 >"$tmp/warten1.txt" &
warten=$!
warte_auf "$tmp/warten1.txt" bereit 10 || fail "the registry waiter did not start"
probe ereignisse "$(winpfad "$HIER/pruefung/netze_geaendert.txt")" 1.5 >"$tmp/ereignisse.txt" || true
sed -n 's/^ereignis [0-9]* //p' "$tmp/ereignisse.txt" >"$tmp/ereignisse_ohne_zeit.txt"
spaetestes=$(sed -n 's/^ereignis \([0-9]*\) .*/\1/p' "$tmp/ereignisse.txt" | sort -n | tail -1)
if diff "$HIER/pruefung/netze_ereignisse.txt" "$tmp/ereignisse_ohne_zeit.txt" >"$tmp/unterschied.txt" &&
   [ "${spaetestes:-9999}" -le 1000 ]; then
    ok "the networks' change told to the sinks as Windows tells it, the last event ${spaetestes} ms after the file changed"
else
    cat "$tmp/ereignisse.txt" "$tmp/unterschied.txt"; fail "the networks' change was not told within 1 s as expected"
fi
wait "$warten" || true
if grep -qx nicht_geweckt "$tmp/warten1.txt" && grep -qx 'speicher still' "$tmp/ereignisse.txt"; then
    ok "a change of the networks only writes nothing in the firewall's store"
else
    cat "$tmp/warten1.txt" "$tmp/ereignisse.txt"; fail "a change of the networks only woke a waiter on the firewall's store"
fi

probe warten 10 >"$tmp/warten2.txt" &
warten=$!
warte_auf "$tmp/warten2.txt" bereit 10 || fail "the registry waiter did not start"
probe ereignisse "$(winpfad "$HIER/pruefung/firewall_geaendert.txt")" 1 >"$tmp/ereignisse.txt" || true
wait "$warten" || true
if grep -q '^geweckt' "$tmp/warten2.txt" && ! grep -q '^ereignis' "$tmp/ereignisse.txt" &&
   grep -qx 'danach regeln=11' "$tmp/ereignisse.txt" && grep -qx 'speicher geweckt' "$tmp/ereignisse.txt"; then
    ok "a change of the firewall only: no network event, and waiters on the firewall's store woken in the same process and in another one ($(sed -n 's/^geweckt //p' "$tmp/warten2.txt") ms after it began to wait)"
else
    cat "$tmp/warten2.txt" "$tmp/ereignisse.txt"; fail "a change of the firewall only was not seen as Windows shows it"
fi
schluessel='HKLM\SYSTEM\CurrentControlSet\Services\SharedAccess\Parameters\FirewallPolicy'
"$WINE" reg query "$schluessel\\FirewallRules" >"$tmp/speicher.txt" 2>/dev/null || true
if grep -qF 'TCP Query User{2B6A0F8E-3C1D-4E5F-8A9B-0C1D2E3F4A5B}C:\spiele\spiel.exe    REG_SZ    v2.33|Action=Block|Active=TRUE|Dir=In|Protocol=6|Profile=Public|App=C:\Spiele\spiel.exe|Name=Anderes|' \
   "$tmp/speicher.txt"; then
    ok "the new rule is in the store under its id, in the service's form"
else
    cat "$tmp/speicher.txt"; fail "the new rule is not in the firewall's store"
fi

# A mistaken change: nothing is told, the last good scenario stays.
vorher=$(zeilen)
probe ereignisse "$(winpfad "$HIER/pruefung/kaputt.txt")" 1 >"$tmp/ereignisse.txt" || true
if ! grep -q '^ereignis' "$tmp/ereignisse.txt" && grep -qx 'danach regeln=11' "$tmp/ereignisse.txt" &&
   grep -qx 'speicher still' "$tmp/ereignisse.txt" &&
   protokoll_seit "$vorher" "szenario_fehler line 3: unknown key aktoin in a regel record"; then
    ok "a mistaken change is refused with its line, and the last good scenario answers on"
else
    cat "$tmp/ereignisse.txt"; tail -5 "$protokoll"; fail "a mistaken change was not refused as it should be"
fi
# A mistaken scenario from the start: no objects, and the log says why.
vorher=$(zeilen)
if ! TARVOK_FENSTERLESER='C:\gibt es nicht.dll' probe lesen >"$tmp/gelesen.txt" &&
   protokoll_seit "$vorher" "szenario_fehler line 3: unknown key aktoin" && protokoll_seit "$vorher" "objekt_verweigert" &&
   protokoll_seit "$vorher" 'fensterleser nicht_geladen fehler=126 C:\gibt es nicht.dll'; then
    ok "a mistaken scenario gives no objects, and the log says which line and that TARVOK_FENSTERLESER did not load"
else
    cat "$tmp/gelesen.txt"; tail -5 "$protokoll"; fail "a mistaken scenario was not refused with its reason"
fi

# --- the program itself ----------------------------------------------------------
$PY "$HIER/szenarien/szenario.py" installer --programm "$programm_win" --adresse $PC --ausgabe "$szenario"
regeln=$(grep -c '^regel ' "$szenario")
vorher=$(zeilen)
beginn=$(jetzt)
(cd "$PROGRAMMORDNER" && exec "$WINE" tarvok-selbsttest.exe) >"$tmp/programm.out" 2>&1 &
programm=$!
prozesse+=($programm)
for ((i = 0; i < 600; i++)); do
    protokoll_seit "$vorher" "lesung_fertig regeln=$regeln" && break
    sleep 0.05
done
if protokoll_seit "$vorher" "objekt NetworkListManager" && protokoll_seit "$vorher" "lesung_fertig regeln=$regeln"; then
    ok "the program read the networks and all $regeln rules from the stand-in $(seit "$beginn") after its start"
else
    tail -n +$((vorher + 1)) "$protokoll"; fail "the program did not read from the stand-in within 30 s"
fi
# Closed as its user would close it (taskkill without /f asks its window).
"$WINE" taskkill /im tarvok-selbsttest.exe >/dev/null 2>&1 || true
warte_auf_ende "$programm" 10 || true

[ $fehler -eq 0 ] && echo "attrappe_test: all checks passed"
exit $fehler
