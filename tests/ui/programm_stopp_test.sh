#!/usr/bin/env bash
# The real program ends within 3 s of SIGTERM while it is busy: 200
# throttles connected and sending, announcements flooding in, and the
# DNS-SD name still being probed (the signal comes as soon as the
# connections are open, well inside the first second). It runs in
# namespaces of its own with the test LAN, so its server starts and nothing
# reaches the machine's network. Its loops look at the stop at least once a
# second, so it ends in about a second at most (50-350 ms alone); the limit
# leaves room for a sanitizer build on a busy two-core machine, and a stop
# that waited for its threads one after the other would still take far
# longer.
#   programm_stopp_test.sh PROGRAM
set -u
. "$(dirname "$0")/../hilfen/skript_grundlagen.sh"
namensraeume_betreten "$@"
skript_beginnen
programm=$1
testlan_aufbauen
export QT_QPA_PLATFORM=offscreen HOME="$tmp"

start=$(date +%s%N)
"$programm" >"$tmp/aus" 2>"$tmp/err" &
pid=$!
# 200 throttles: each reads its greeting; then all send lines (and the
# kit's address floods UDP 51289) until their input ends.
$PY - $TESTLAN_PC >"$tmp/last" 2>&1 <<'PY' &
import socket, sys, threading, time
pc = sys.argv[1]
ende = time.monotonic() + 20
verbindungen = []
while len(verbindungen) < 200 and time.monotonic() < ende:
    s = socket.socket()
    s.settimeout(2)
    try:
        s.connect((pc if len(verbindungen) % 10 == 0 else "127.0.0.1", 12090))
        gruss = b""
        while gruss.count(b"\n") < 7:
            gruss += s.recv(4096)
        s.setblocking(False)
        verbindungen.append(s)
    except OSError:
        s.close()
        time.sleep(0.01)
print("offen", len(verbindungen), flush=True)
udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
udp.setblocking(False)
while time.monotonic() < ende:
    for s in verbindungen:
        try:
            s.send(b"MTAL3<;>qV\nM0+S3<;>S3\nM0A*<;>X\n")
        except OSError:
            pass
    try:
        udp.sendto(b"TARVOK 02:00:00:00:00:01", (pc, 51289))
    except OSError:
        pass
PY
last=$!
prozesse+=("$pid" "$last")
if ! warte_auf "$tmp/last" "offen" 20 || ! grep -q "^offen 200" "$tmp/last"; then
    cat "$tmp/last" "$tmp/err"; fail "the 200 connections did not open (above)"
fi
sleep 0.1
beginn=$(date +%s%N)
kill -TERM $pid
i=0
while kill -0 $pid 2>/dev/null && [ $i -lt 500 ]; do sleep 0.01; i=$((i + 1)); done
ende=$(date +%s%N)
dauer=$(( (ende - beginn) / 1000000 ))
if kill -0 $pid 2>/dev/null; then
    fail "still running 5 s after SIGTERM"; kill -KILL $pid
fi
wait $pid
status=$?
kill $last 2>/dev/null
wait $last 2>/dev/null
echo "SIGTERM $(( (beginn - start) / 1000000 )) ms after the start; the program ended $dauer ms later (status $status)"
if [ "$status" -ne 0 ]; then
    cat "$tmp/err"; fail "exit status $status (its error output above)"
fi
if [ "$dauer" -gt 3000 ]; then
    fail "it took more than 3 s"
fi
[ $fehler -eq 0 ] && echo "programm_stopp_test: all checks passed"
exit $fehler
