# Sourced by scripts already inside a network namespace of their own:
#
#   . "$(dirname "$0")/../hilfen/testlan.sh" && testlan_aufbauen
#
# builds the test LAN the C++ tests expect (tests/hilfen/netz_namensraum.cpp):
# lo, and tnet0 10.77.0.1/24 <-> tnet1 10.77.0.2/24 with the multicast
# range and a default route on tnet0, so that the route probe finds
# 10.77.0.1 and nothing can leave the namespace.
testlan_aufbauen() {
    ip link set lo up
    ip link set lo multicast on
    ip link add tnet0 type veth peer name tnet1
    ip addr add 10.77.0.1/24 dev tnet0
    ip addr add 10.77.0.2/24 dev tnet1
    ip link set tnet0 up
    ip link set tnet1 up
    ip route add 224.0.0.0/4 dev tnet0
    ip route add default via 10.77.0.254 dev tnet0 onlink
}
