#!/usr/bin/env bash
# Resident memory and idle CPU of the real program (tarvok-selbsttest, on
# Qt's offscreen platform, its server started on a test LAN in a network
# namespace made here), against the smallest Qt Widgets program showing a
# window (qt_minimal) in the same run; how long the program takes to end
# after SIGTERM; and what each thread of the core server (the real server
# without window: dienst_veroeffentlicher) costs while idle.
#
#   bench/programm_bench.sh PROGRAM QT_MINIMAL PUBLISHER [SECONDS]
set -euo pipefail

if [ -z "${TARVOK_PROGRAMM_BENCH_INNEN:-}" ]; then
    flags=(--net --fork)
    [ "$(id -u)" -eq 0 ] || flags+=(--map-root-user)
    exec env TARVOK_PROGRAMM_BENCH_INNEN=1 unshare "${flags[@]}" "$0" "$@"
fi
programm=$(realpath "$1")
minimal=$(realpath "$2")
veroeffentlicher=$(realpath "$3")
dauer=${4:-10}
. "$(dirname "$0")/../tests/hilfen/testlan.sh"
testlan_aufbauen
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export QT_QPA_PLATFORM=offscreen HOME=$tmp

# CPU nanoseconds of all threads of a process.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f", s }'; }
rss_kib() { awk '/^VmRSS:/ { print $2 }' /proc/"$1"/status; }

messen() {
    local name=$1 pid
    shift
    "$@" >/dev/null 2>&1 &
    pid=$!
    sleep 4 # started, server up, DNS-SD name probed and announced
    local rss vorher nachher
    rss=$(rss_kib $pid)
    vorher=$(cpu_ns $pid)
    sleep "$dauer"
    nachher=$(cpu_ns $pid)
    local beginn=$(date +%s%N)
    kill -TERM $pid
    wait $pid || true
    local ende=$(date +%s%N)
    echo "$name $rss $(( (nachher - vorher) / dauer / 10000 )) $(( (ende - beginn) / 1000000 ))"
}

echo "=== resident memory after 4 s, CPU over the next $dauer s, exit after SIGTERM"
a=$(messen tarvok-selbsttest "$programm")
b=$(messen qt_minimal "$minimal")
echo "$a" "$b" | awk '{
    printf "tarvok-selbsttest: %d KiB resident, %.3f %% CPU, ended %d ms after SIGTERM\n", $2, $3 / 1000, $4
    printf "qt_minimal:        %d KiB resident, %.3f %% CPU, ended %d ms after SIGTERM\n", $6, $7 / 1000, $8
    printf "ratio program/qt_minimal: memory %.2f\n", $2 / $6
}'

echo "=== threads of the core server while idle, over $dauer s"
# It runs until its input ends: the fifo's writer is this script.
mkfifo "$tmp/steuer"
TARVOK_NETZ_NAMENSRAUM=1 "$veroeffentlicher" 10.77.0.1 <"$tmp/steuer" >/dev/null 2>&1 &
exec 8>"$tmp/steuer"
sleep 4
kern=$(pgrep -f "^$veroeffentlicher 10.77.0.1" | head -1)
faden() { for t in /proc/"$kern"/task/*; do echo "$(basename "$t") $(awk '{ print $1 }' "$t"/schedstat) $(awk '/^voluntary_ctxt_switches/ { print $2 }' "$t"/status)"; done | sort; }
faden >"$tmp/vorher"
sleep "$dauer"
faden >"$tmp/nachher"
echo "$(rss_kib "$kern") KiB resident"
join "$tmp/vorher" "$tmp/nachher" | awk -v d="$dauer" '{
    printf "thread %s: %.3f ms CPU (%.4f %% of a core), %d wake-ups, %.1f us each\n",
        $1, ($4 - $2) / 1e6, ($4 - $2) / d / 1e7, $5 - $3, ($5 - $3) ? ($4 - $2) / ($5 - $3) / 1e3 : 0 }'
exec 8>&-
wait
