#!/usr/bin/env bash
# Our mDNS responder against avahi-daemon, measured in the same run, in
# network namespaces made here (nothing reaches a real network):
#   1. the time from starting the publisher until an independent browser
#      (python-zeroconf, in a second namespace) first sees the service:
#      our real server (dienst_veroeffentlicher) against avahi-publish
#      registering the same type with the avahi-daemon already running;
#   2. the time until a PTR query (QM and QU) is answered: ours for
#      _withrottle._tcp against avahi-daemon for a service of its own.
#
#   bench/mdns_bench.sh PUBLISHER [ROUNDS]
set -euo pipefail
. "$(dirname "$0")/../tests/hilfen/skript_grundlagen.sh"
namensraeume_betreten "$@"
skript_beginnen

veroeffentlicher=$(realpath "$1")
runden=${2:-9}
messung=$(realpath "$(dirname "$0")/mdns_messung.py")
NACHBAR=$BAUSATZ1

# This namespace is the PC; the observer gets its own, joined by veth.
hostname tarvokpc
ip link set lo up
netz_halter_starten halter beobachter
BEOB=(nsenter -t "$halter" -n -u --)
PCNS="nsenter -t $$ -n -u --"
veth_verbinden "$halter" tpub tbeob $PC $NACHBAR

# avahi-daemon on the PC, as a system's mDNS stack would run there; its
# start is not measured. Its own host name keeps it out of our host's way.
avahi_laufzeit
avahi_starten "$tmp/avahi.log" avahipc tpub || exit 1
sleep 1 # its host name is probed and announced

export TARVOK_NETZ_NAMENSRAUM=1
echo "=== 1. start until a python-zeroconf browser sees the service ($runden rounds each, in turns)"
"${BEOB[@]}" $PY "$messung" sichtbar $NACHBAR "$runden" \
    TARVOK-Selbsttest "exec $PCNS $veroeffentlicher $PC" \
    Avahi-Messung "exec $PCNS avahi-publish -s Avahi-Messung _withrottle._tcp 12090 version=2.0"

echo "=== 2. PTR query until its answer ($runden rounds each, QM and QU, in turns)"
# The publisher runs until its input ends: the fifo's writer is this script
# (a pipe from sleep would leave the sleep behind for the trap to wait on).
mkfifo "$tmp/steuer"
"$veroeffentlicher" $PC <"$tmp/steuer" >/dev/null 2>&1 &
prozesse+=($!)
exec 8>"$tmp/steuer"
avahi-publish -s Messung _messung._tcp 9 >/dev/null 2>&1 &
prozesse+=($!)
# Both probed and announced, and their last announcement more than a
# second old, so that the once-a-second limit holds no answer back.
sleep 6
"${BEOB[@]}" $PY "$messung" antwort $NACHBAR "$runden" _withrottle._tcp.local _messung._tcp.local
