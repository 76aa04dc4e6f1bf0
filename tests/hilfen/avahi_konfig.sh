# Sourced by the scripts that run avahi-daemon in a namespace of theirs.
#
# avahi_konfig HOST INTERFACE: avahi-daemon's configuration, on standard
# output, for a daemon with its own host name on that one interface, IPv4
# only, publishing nothing of its own. check-response-ttl makes it drop
# responses whose IP TTL is not 255; the rate limit is raised so that a
# test's bursts of queries are all answered.
avahi_konfig() {
    cat <<EOF
[server]
host-name=$1
use-ipv4=yes
use-ipv6=no
allow-interfaces=$2
check-response-ttl=yes
ratelimit-interval-usec=1000000
ratelimit-burst=1000
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
EOF
}
