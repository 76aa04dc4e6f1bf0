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
# Provides what skript_grundlagen.sh provides (tmp, prozesse, fail/ok,
# seit, warte_auf, ...), and wlan_verbinden, which makes the veth pair.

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

. "$(dirname "${BASH_SOURCE[0]}")/skript_grundlagen.sh"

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

# The veth pair between the two; again after `ip link del tpc`, as a PC's
# network adapter that goes away and comes back.
wlan_verbinden() {
    ip link add tpc type veth peer name tbausatz
    ip link set tbausatz netns "$wlan_halter"
    ip addr add $PC/24 dev tpc
    ip link set tpc up
    ip route add 224.0.0.0/4 dev tpc
    ip route add default via 10.78.0.254 dev tpc onlink
    "${IM_WLAN[@]}" sh -c "ip link set lo up && ip addr add $BAUSATZ1/24 dev tbausatz &&
        ip addr add $BAUSATZ2/24 dev tbausatz && ip link set tbausatz up &&
        ip route add 224.0.0.0/4 dev tbausatz"
}
wlan_verbinden
export TARVOK_NETZ_NAMENSRAUM=1
