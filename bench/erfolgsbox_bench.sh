#!/usr/bin/env bash
# Resident memory of the real program (tarvok-selbsttest, on Qt's offscreen
# platform, on a test LAN in a network namespace made here) while its
# success box is open and the kit goes on sending: a kit passes all twelve
# items, the box opens (nobody closes it here), and the kit sends LINES
# more action lines. The baseline is the program's own memory with the box
# open, before those lines.
#
#   bench/erfolgsbox_bench.sh PROGRAM [LINES]
set -euo pipefail
# In a PID namespace of its own, /proc of it mounted (the measurements read
# /proc/PID): the program and the kit end with the script, also when it
# stops at a failed step.
. "$(dirname "$0")/../tests/hilfen/skript_grundlagen.sh"
namensraeume_betreten "$@"
skript_beginnen
programm=$(realpath "$1")
zeilen=${2:-300000}
testlan_aufbauen
export QT_QPA_PLATFORM=offscreen HOME=$tmp

rss_kib() { awk '/^VmRSS:/ { print $2 }' /proc/"$1"/status; }

"$programm" >/dev/null 2>&1 &
pid=$!
prozesse+=("$pid")
mkfifo "$tmp/steuer"
# The kit: announces itself, connects from its own address, passes the
# twelve items, waits for "weiter" and then sends the lines and one query,
# whose answer says that the server has taken all of them.
cat >"$tmp/kit.py" <<'PY'
import os, socket, sys, time
anzahl = int(sys.argv[1])
bausatz, pc = sys.argv[3], sys.argv[4]
s = socket.socket()
s.bind((bausatz, 0))
ende = time.monotonic() + 20
while True:
    try:
        s.connect((pc, 12090))
        break
    except OSError:
        if time.monotonic() > ende:
            raise
        time.sleep(0.05)
udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
udp.bind((bausatz, 0))
udp.sendto(b"TARVOK 24:6F:28:0A:1B:2C", (pc, 51289))
datei = s.makefile("rb")
for _ in range(7):
    datei.readline()
time.sleep(0.5)
zeilen = ["X"] + [f"F1{n}" for n in (0, 1, 2, 3, 4, 8, 12, 16)] + ["R0", "R1", "V126", "V0"]
zeilen += [f"F0{n}" for n in range(28)]
s.sendall("".join(f"M0AS3<;>{z}\n" for z in zeilen).encode())
protokoll = os.path.join(sys.argv[2], "TARVOK-Selbsttest", "tarvok_selbsttest.csv")
while not (os.path.exists(protokoll) and open(protokoll, "rb").read().count(b"\r\n") == 2):
    time.sleep(0.05)
print("bestanden", flush=True)
sys.stdin.readline()
block = b"M0AS3<;>F112\n" * 1000
for _ in range(anzahl // 1000):
    s.sendall(block)
s.sendall(b"M0AS3<;>qV\n")
while datei.readline().strip() != b"M0AS3<;>V0":
    pass
print("genommen", flush=True)
sys.stdin.readline()
PY
$PY "$tmp/kit.py" "$zeilen" "$tmp" $TESTLAN_BAUSATZ $TESTLAN_PC <"$tmp/steuer" >"$tmp/kit" 2>&1 &
kit=$!
prozesse+=("$kit")
exec 8>"$tmp/steuer"
erwarte "$tmp/kit" bestanden 30 "the kit did not pass" || exit 1
sleep 1 # the success box is open
vorher=$(rss_kib $pid)
echo weiter >&8
erwarte "$tmp/kit" genommen 120 "the lines were not taken" || exit 1
sleep 1
nachher=$(rss_kib $pid)
beginn=$(date +%s%N)
kill -TERM $pid
wait $pid || true
dauer=$(( ($(date +%s%N) - beginn) / 1000000 ))
exec 8>&-
wait $kit || true
echo "=== resident memory with the success box open, before and after $zeilen more action lines"
echo "$vorher $nachher" | awk -v z="$zeilen" -v d="$dauer" '{
    printf "box open: %d KiB; after %d lines: %d KiB (%.0f bytes per line); ended %d ms after SIGTERM\n",
        $1, z, $2, ($2 - $1) * 1024 / z, d
    printf "ratio after/before: %.2f\n", $2 / $1 }'
