# Sourced at the top of the end-to-end scripts, before anything else:
#
#   . "$(dirname "$0")/../hilfen/zwei_netze.sh"
#
# Runs the script again inside network, mount, UTS and PID namespaces of its
# own (a user namespace too when not root), so that no packet can reach a
# real network and every process ends with the script. There it builds the
# test LAN of two network namespaces joined by a veth pair:
#
#   the PC (the script itself)      host name tarvokpc, tpc $PC/24, default
#                                   route onto the LAN; tarvokpc resolves to
#                                   $PC as on a PC in its home network
#   the kits' WLAN ("${IM_WLAN[@]}" CMD)  tbausatz $BAUSATZ1/24 and $BAUSATZ2/24
#
# Provides tmp (a folder removed at the end), prozesse (PIDs killed at the
# end; add every background process), fehler/fail/ok, jetzt/seit,
# warte_auf and warte_auf_ende.

if [ -z "${TARVOK_ZWEI_NETZE_INNEN:-}" ]; then
    flags=(--net --mount --uts --pid --fork --kill-child --mount-proc --propagation private)
    [ "$(id -u)" -eq 0 ] || flags+=(--user --map-root-user)
    exec env TARVOK_ZWEI_NETZE_INNEN=1 unshare "${flags[@]}" "$0" "$@"
fi
set -euo pipefail

PC=10.78.0.1
BAUSATZ1=10.78.0.2
BAUSATZ2=10.78.0.3
RUNDRUF=10.78.0.255
PY=/usr/bin/python3 # the only one with python3-zeroconf

tmp=$(mktemp -d)
prozesse=()
aufraeumen() {
    local p
    for p in "${prozesse[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
trap aufraeumen EXIT

fehler=0
fail() { echo "FAIL: $*"; fehler=1; }
ok() { echo "ok: $*"; }
jetzt() { date +%s.%N; }
# seit START: the seconds since START, as "1.23 s"
seit() { awk -v a="$1" -v b="$(jetzt)" 'BEGIN { printf "%.2f s", b - a }'; }

# warte_auf FILE FIXED_STRING SECONDS
warte_auf() {
    local i
    for ((i = 0; i < $3 * 20; i++)); do
        grep -qF -- "$2" "$1" 2>/dev/null && return 0
        sleep 0.05
    done
    return 1
}

# warte_auf_ende PID SECONDS: whether the background process PID has ended
# within SECONDS; its exit status is then in $status.
warte_auf_ende() {
    local i
    for ((i = 0; i < $2 * 20; i++)); do
        if ! kill -0 "$1" 2>/dev/null; then
            status=0
            wait "$1" || status=$?
            return 0
        fi
        sleep 0.05
    done
    return 1
}

# --- the PC ---------------------------------------------------------------
hostname tarvokpc
printf '127.0.0.1 localhost\n%s tarvokpc\n' $PC >"$tmp/hosts"
mount --bind "$tmp/hosts" /etc/hosts
# No name server is reachable here: a look-up fails at once instead of
# waiting for one.
printf 'nameserver 127.0.0.1\n' >"$tmp/resolv.conf"
mount --bind "$tmp/resolv.conf" /etc/resolv.conf
ip link set lo up

# --- the kits' WLAN ---------------------------------------------------------
unshare --net --uts sh -c 'hostname bausatz; exec sleep 1000' &
wlan_halter=$!
prozesse+=("$wlan_halter")
for ((i = 0; i < 100; i++)); do
    [ "$(readlink /proc/$wlan_halter/ns/net)" != "$(readlink /proc/self/ns/net)" ] &&
        [ "$(cat /proc/$wlan_halter/comm 2>/dev/null)" = sleep ] && break
    sleep 0.05
done
# A command on the kits' side; as an array, so that $! of a background job
# is the command itself (nsenter execs it) and kill reaches it.
IM_WLAN=(nsenter -t "$wlan_halter" -n -u --)

ip link add tpc type veth peer name tbausatz
ip link set tbausatz netns "$wlan_halter"
ip addr add $PC/24 dev tpc
ip link set tpc up
ip route add 224.0.0.0/4 dev tpc
ip route add default via 10.78.0.254 dev tpc onlink
"${IM_WLAN[@]}" sh -c "ip link set lo up && ip addr add $BAUSATZ1/24 dev tbausatz &&
    ip addr add $BAUSATZ2/24 dev tbausatz && ip link set tbausatz up &&
    ip route add 224.0.0.0/4 dev tbausatz"
export TARVOK_NETZ_NAMENSRAUM=1
