#!/usr/bin/env bash
# Resident memory and CPU of the real program (tarvok-selbsttest, on Qt's
# offscreen platform, its server started on a test LAN in a network
# namespace made here), against the smallest Qt Widgets program showing a
# window (qt_minimal) in the same run; how long the program takes to end
# after SIGTERM; and what each thread costs while idle, of the program and
# of the core server (the real server without window: dienst_veroeffentlicher).
#
# Memory is taken 4 s after the start (server up, DNS-SD name probed and
# announced). CPU is taken over the 20 s after that, while the program
# still has its one-off steps to do (the last announcement at 3 s, the text
# cursor stops blinking at 10 s, the line of what the station sees names
# the likely causes once nothing has arrived for 20 s), and over the SECONDS
# after those: the program idle, waiting for a kit.
#
#   bench/programm_bench.sh PROGRAM QT_MINIMAL PUBLISHER [SECONDS]
set -euo pipefail
# In a PID namespace of its own, /proc of it mounted (the measurements read
# /proc/PID): the program and the kit end with the script, also when it
# stops at a failed step.
. "$(dirname "$0")/../tests/hilfen/skript_grundlagen.sh"
namensraeume_betreten "$@"
skript_beginnen
programm=$(realpath "$1")
minimal=$(realpath "$2")
veroeffentlicher=$(realpath "$3")
dauer=${4:-10}
ANLAUF=20
testlan_aufbauen
export QT_QPA_PLATFORM=offscreen HOME=$tmp

rss_kib() { awk '/^VmRSS:/ { print $2 }' /proc/"$1"/status; }
# One line per thread: id, CPU nanoseconds, voluntary context switches
# (each is a wake-up after sleeping).
faeden() {
    for t in /proc/"$1"/task/*; do
        echo "$(basename "$t") $(awk '{ print $1 }' "$t"/schedstat) $(awk '/^voluntary_ctxt_switches/ { print $2 }' "$t"/status)"
    done | sort
}
# cpu_zwischen BEFORE AFTER: CPU nanoseconds of the threads between two
# snapshots of faeden, a thread new in AFTER counted from nothing. Not
# the sum over the process at both times: a thread that ends in between
# (Qt's pool lets idle ones go after 30 s) would take its whole past with it.
cpu_zwischen() {
    awk 'NR == FNR { vorher[$1] = $2; next } { s += $2 - vorher[$1] } END { printf "%.0f", s }' "$1" "$2"
}
# faeden_vergleichen PID BEFORE AFTER: the threads' costs between the two.
faeden_vergleichen() {
    join "$2" "$3" | awk -v d="$dauer" -v haupt="$1" '{
        printf "thread %s%s: %.3f ms CPU (%.4f %% of a core), %d wake-ups, %.1f us each\n",
            $1, $1 == haupt ? " (main)" : "", ($4 - $2) / 1e6, ($4 - $2) / d / 1e7, $5 - $3,
            ($5 - $3) ? ($4 - $2) / ($5 - $3) / 1e3 : 0 }'
}

# messen NAME CMD...: "NAME RSS_KIB CPU_START CPU_IDLE EXIT_MS" (CPU in
# thousandths of a percent of a core); the idle threads go to $tmp/NAME.faeden.
messen() {
    local name=$1 pid
    shift
    "$@" >/dev/null 2>&1 &
    pid=$!
    sleep 4
    local rss anlauf ruhe
    rss=$(rss_kib $pid)
    faeden $pid >"$tmp/anfang"
    sleep "$ANLAUF"
    faeden $pid >"$tmp/vorher"
    sleep "$dauer"
    faeden $pid >"$tmp/nachher"
    anlauf=$(cpu_zwischen "$tmp/anfang" "$tmp/vorher")
    ruhe=$(cpu_zwischen "$tmp/vorher" "$tmp/nachher")
    faeden_vergleichen $pid "$tmp/vorher" "$tmp/nachher" >"$tmp/$name.faeden"
    local beginn=$(date +%s%N)
    kill -TERM $pid
    wait $pid || true
    local schluss=$(date +%s%N)
    echo "$name $rss $(( anlauf / ANLAUF / 10000 )) $(( ruhe / dauer / 10000 ))" \
        "$(( (schluss - beginn) / 1000000 ))"
}

echo "=== resident memory after 4 s; CPU over the next $ANLAUF s and, idle, the $dauer s after; exit after SIGTERM"
a=$(messen tarvok-selbsttest "$programm")
b=$(messen qt_minimal "$minimal")
echo "$a" "$b" | awk '{
    printf "tarvok-selbsttest: %d KiB resident, %.3f %% CPU after the start, %.3f %% CPU idle, ended %d ms after SIGTERM\n",
        $2, $3 / 1000, $4 / 1000, $5
    printf "qt_minimal:        %d KiB resident, %.3f %% CPU after the start, %.3f %% CPU idle, ended %d ms after SIGTERM\n",
        $7, $8 / 1000, $9 / 1000, $10
    printf "ratio program/qt_minimal: memory %.2f; idle CPU above qt_minimal: %.3f %% of a core\n",
        $2 / $7, ($4 - $9) / 1000
}'
echo "=== threads of tarvok-selbsttest while idle, over $dauer s"
cat "$tmp/tarvok-selbsttest.faeden"
echo "=== threads of qt_minimal while idle, over $dauer s"
cat "$tmp/qt_minimal.faeden"

echo "=== threads of the core server while idle, over $dauer s"
# It runs until its input ends: the fifo's writer is this script.
mkfifo "$tmp/steuer"
"$veroeffentlicher" $TESTLAN_PC <"$tmp/steuer" >/dev/null 2>&1 &
kern=$!
prozesse+=("$kern")
exec 8>"$tmp/steuer"
sleep 4
faeden "$kern" >"$tmp/vorher"
sleep "$dauer"
faeden "$kern" >"$tmp/nachher"
echo "$(rss_kib "$kern") KiB resident"
faeden_vergleichen "$kern" "$tmp/vorher" "$tmp/nachher"
exec 8>&-
wait
