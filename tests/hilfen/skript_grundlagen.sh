# What the test, benchmark and screenshot scripts share. Sourced first of
# all; sourcing only defines, it starts nothing:
#
#   . "$(dirname "$0")/../hilfen/skript_grundlagen.sh"
#   namensraeume_betreten "$@"     # before anything opens a socket
#   skript_beginnen
#
# namensraeume_betreten runs the script again inside namespaces of its own
# and returns at once in that run; skript_beginnen gives it tmp, prozesse
# and fehler. Then one of
#
#   testlan_aufbauen      one namespace with the test LAN of the C++ tests
#   zwei_netze_aufbauen   the PC (the script) and the kits' WLAN, joined by
#                         a veth pair
#
# or networks of the script's own from netz_halter_starten and
# veth_verbinden. The checks: fail/ok, warte_auf, erwarte, warte_auf_ende;
# those of the program and the simulated kit, bausatz_findet,
# bausatz_besteht, programm_endet, bausatz_sieht_ende and
# dienst_zurueckgezogen; those of the window reader, fensterleser_vorladen,
# fensterzeile and fensterzeile_abwarten. Besides: xvfb_starten,
# avahi_laufzeit and avahi_starten.

SKRIPT_HILFEN=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The script's own path, to run it again: taken when this is sourced, which
# comes before the script changes its folder.
SKRIPT_SELBST=$(realpath -- "$0" 2>/dev/null || echo "$0")
PY=/usr/bin/python3 # the only one with python3-zeroconf

# --- namespaces -------------------------------------------------------------

# The run that namensraeume_betreten starts knows itself by two signs: the
# variable it is given, cleared here so that a script it starts makes
# namespaces of its own in turn, and being the first process of its PID
# namespace, so that a variable left in some shell's environment makes no
# script skip them.
if [ -n "${TARVOK_EIGENE_NAMENSRAEUME:-}" ] && [ $$ -eq 1 ]; then
    in_eigenen_namensraeumen=1
else
    in_eigenen_namensraeumen=
fi
unset TARVOK_EIGENE_NAMENSRAEUME

# Whether this is the run inside the script's own namespaces.
im_eigenen_namensraum() { [ -n "$in_eigenen_namensraeumen" ]; }

# namensraeume_betreten ARG...: runs the script again, with ARG..., inside
# network, mount, UTS and PID namespaces of its own (a user namespace too
# when not root), and ends with it; there it returns at once. No packet
# can reach a real network from there, mounts and the host name stay
# inside, and every process started there ends with the script.
namensraeume_betreten() {
    im_eigenen_namensraum && return 0
    local flags=(--net --mount --uts --pid --fork --kill-child --mount-proc --propagation private)
    [ "$(id -u)" -eq 0 ] || flags+=(--user --map-root-user)
    exec env TARVOK_EIGENE_NAMENSRAEUME=1 unshare "${flags[@]}" "$SKRIPT_SELBST" "$@"
}

# Whether the script runs in a user namespace, where only our own user
# exists.
im_benutzerraum() {
    local anzahl
    read -r _ _ anzahl </proc/self/uid_map
    [ "$anzahl" != 4294967295 ]
}

# --- the script's own things ------------------------------------------------

# skript_beginnen: tmp, a folder removed at the end; prozesse, PIDs killed
# at the end (add every background process); fehler, set by fail.
skript_beginnen() {
    tmp=$(mktemp -d)
    prozesse=()
    fehler=0
    trap aufraeumen EXIT
}
aufraeumen() {
    local p
    for p in "${prozesse[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$tmp"
}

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

# erwarte FILE FIXED_STRING SECONDS MESSAGE [LOG...]: waits for the string
# in FILE; when it does not come, shows FILE and each LOG and fails with
# MESSAGE. Meant for a condition: `erwarte ... && ok "..."` (the ok's text,
# times included, is made once the string came), `erwarte ... || exit 1`,
# in a function `if erwarte ...; then ok "..."; fi`, and `erwarte ... ||
# true` where the script goes on without a word of success. As a command
# of its own, or as the last one of a function, a miss would end a script
# under set -e.
erwarte() {
    local datei=$1 text=$2 sekunden=$3 meldung=$4
    shift 4
    warte_auf "$datei" "$text" "$sekunden" && return 0
    cat "$datei" "$@" || true
    fail "$meldung"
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

# --- the program and the simulated kit --------------------------------------
# (tests/hilfen/simulierter_bausatz.py, its output in a log of its own)

DIENST=TARVOK-Selbsttest._withrottle._tcp.local.

# bausatz_findet LOG START SECONDS [LOG...]: the kit finds the service at
# $PC within SECONDS of the program's start at START.
bausatz_findet() {
    local log=$1 beginn=$2 sekunden=$3
    shift 3
    if erwarte "$log" "gefunden $DIENST $PC 12090" "$sekunden" "the kit did not find the program's service" "$@"; then
        ok "the kit found the program's service $(seit "$beginn") after the start"
    fi
}

# bausatz_besteht LOG START SECONDS [LOG...]: the kit (--halten) passes all
# twelve items within SECONDS and holds its connection.
bausatz_besteht() {
    local log=$1 beginn=$2 sekunden=$3
    shift 3
    if warte_auf "$log" gehalten "$sekunden" && grep -qx fertig "$log"; then
        ok "the kit passed all twelve items $(seit "$beginn") after the start"
    else
        cat "$log" "$@"; fail "the kit did not get through its items"
    fi
}

# programm_endet PID SECONDS WHAT START ERR_LOG [ANY_STATUS]: the program
# PID ends within SECONDS of WHAT, done at START, with status 0 (with any
# status when a sixth word is given), or it is killed.
programm_endet() {
    local pid=$1 sekunden=$2 was=$3 beginn=$4 fehlerausgabe=$5 jeder_status=${6:-}
    if ! warte_auf_ende "$pid" "$sekunden"; then
        fail "$was: the program still runs $sekunden s after it"
        kill -KILL "$pid"
    elif [ "$status" -eq 0 ] || [ -n "$jeder_status" ]; then
        ok "$was: the program ended $(seit "$beginn") after it (status $status)"
    else
        cat "$fehlerausgabe"; fail "$was: exit status $status"
    fi
}

# bausatz_sieht_ende LOG START WHAT: then the kit sees its connection end
# within 3 s, and its browser the service withdrawn.
bausatz_sieht_ende() {
    if erwarte "$1" "verbindung_beendet" 3 "the kit's connection did not end"; then
        ok "the kit saw its connection end"
    fi
    dienst_zurueckgezogen "the kit's browser" "$1" "$2" "$3"
}

# zwei_bausaetze_mitten_im_test: the moment the screenshots show: a kit has
# done its first five items (STOP, F0 to F3) and holds, and a second one
# has announced itself; their logs are $tmp/bausatz.log and bausatz2.log.
zwei_bausaetze_mitten_im_test() {
    "${IM_WLAN[@]}" $PY "$SKRIPT_HILFEN/simulierter_bausatz.py" --adresse $BAUSATZ1 --schritte 5 --halten \
        </dev/null >"$tmp/bausatz.log" 2>&1 &
    prozesse+=($!)
    erwarte "$tmp/bausatz.log" gehalten 30 "the kit did not get through its items" || exit 1
    "${IM_WLAN[@]}" $PY "$SKRIPT_HILFEN/simulierter_bausatz.py" --adresse $BAUSATZ2 --zweites-geraet \
        --rundruf $RUNDRUF --schritte 0 --halten </dev/null >"$tmp/bausatz2.log" 2>&1 &
    prozesse+=($!)
    erwarte "$tmp/bausatz2.log" angemeldet 30 "the second kit did not announce itself" || exit 1
}

# dienst_zurueckgezogen WHO LOG START WHAT [TEXT]: WHO, a browser writing
# to LOG, sees the service withdrawn within 5 s of WHAT, done at START.
# TEXT is how LOG says so; by default as the simulated kit says it.
dienst_zurueckgezogen() {
    if erwarte "$2" "${5:-dienst_entfernt $DIENST}" 5 "$1 did not see the service withdrawn"; then
        ok "$1 saw the service withdrawn $(seit "$3") after $4"
    fi
}

# --- the window reader -------------------------------------------------------
# (tests/hilfen/fensterleser.cpp: loaded into the real program, it writes
# each changed text of the window's named labels to the file given in
# TARVOK_FENSTERLESER_DATEI, a line "<milliseconds>\t<objectName>\t<text>"
# each, a newline in the text written as \n)

# fensterleser_vorladen PROGRAM LIBRARY: the LD_PRELOAD that loads the
# reader LIBRARY into PROGRAM, for that one command only (exported, it
# would load Qt into every tool the script runs), and for the program
# itself, not a wrapper such as timeout: the reader takes its variable out
# of the environment of the process it is loaded into, for that process's
# children to do nothing.
#
#   LD_PRELOAD=$(fensterleser_vorladen "$programm" "$leser") \
#       TARVOK_FENSTERLESER_DATEI="$tmp/fenster" "$programm" &
#
# In the AddressSanitizer build its runtime goes first: it refuses to run
# behind a preloaded library, and the reader, built with the same flags,
# needs it too.
fensterleser_vorladen() {
    local asan
    asan=$(ldd "$1" | awk '$1 ~ /^libasan\.so/ { print $3 }')
    echo "${asan:+$asan }$2"
}

# fensterzeile FILE LABEL: the latest text of LABEL in FILE, as the file has
# it (a newline as \n); status 1 while FILE has none.
fensterzeile() {
    awk -F '\t' -v name="$2" '$2 == name { text = substr($0, length($1) + length($2) + 3); da = 1 }
        END { if (!da) exit 1; print text }' "$1" 2>/dev/null
}

# fensterzeile_abwarten FILE LABEL TEXT SECONDS: waits until the latest
# text of LABEL in FILE holds TEXT (a fixed string, in the file's form);
# when it does not within SECONDS, shows LABEL's last lines and returns 1.
# Meant for a condition, as erwarte is, but it fails nothing itself.
fensterzeile_abwarten() {
    local datei=$1 name=$2 text=$3 sekunden=$4 zuletzt i
    for ((i = 0; i < sekunden * 20; i++)); do
        zuletzt=$(fensterzeile "$datei" "$name") && [[ $zuletzt == *"$text"* ]] && return 0
        sleep 0.05
    done
    echo "the window's $name did not show \"$text\" within $sekunden s; its last lines in $datei:"
    awk -F '\t' -v name="$name" '$2 == name' "$datei" 2>/dev/null | tail -5
    return 1
}

# --- networks ---------------------------------------------------------------

# The test LAN of the C++ tests (tests/hilfen/netz_namensraum.cpp builds it
# with testlan_aufbauen, and CMake reads both addresses from these two
# lines: cmake/Testnetz.cmake) and of the scripts that need one namespace.
TESTLAN_PC=10.77.0.1
TESTLAN_BAUSATZ=10.77.0.2

# testlan_aufbauen: in this network namespace, lo (multicast on) and a veth
# pair tnet0 $TESTLAN_PC/24 <-> tnet1 $TESTLAN_BAUSATZ/24 with the
# multicast range and a default route on tnet0, so that the route probe
# finds $TESTLAN_PC and nothing can leave the namespace.
testlan_aufbauen() {
    ip link set lo up
    ip link set lo multicast on
    ip link add tnet0 type veth peer name tnet1
    ip addr add $TESTLAN_PC/24 dev tnet0
    ip addr add $TESTLAN_BAUSATZ/24 dev tnet1
    ip link set tnet0 up
    ip link set tnet1 up
    ip route add 224.0.0.0/4 dev tnet0
    ip route add default via "${TESTLAN_PC%.*}.254" dev tnet0 onlink
    export TARVOK_NETZ_NAMENSRAUM=1
}

# netz_halter_starten VAR HOST: a process that holds network, UTS and
# mount namespaces of their own, with the host name HOST, as long as the
# script runs; its PID in VAR. `nsenter -t PID -n -u [-m] --` runs a
# command there; a mount made there stays there.
netz_halter_starten() {
    local -n _halter=$1
    unshare --net --uts --mount --propagation private sh -c "hostname $2 && exec sleep 1000" &
    _halter=$!
    prozesse+=("$_halter")
    local i
    for ((i = 0; i < 100; i++)); do
        [ "$(cat "/proc/$_halter/comm" 2>/dev/null)" = sleep ] && return 0
        sleep 0.05
    done
    echo "FAIL: no namespaces for $2"
    exit 1
}

# veth_verbinden PID HERE THERE ADDRESS ADDRESS...: a veth pair between this
# network namespace and the one of process PID: HERE here with the first
# ADDRESS/24, THERE there with the others; both up with the multicast
# range, lo up there, and here a default route onto the pair, as a PC has
# one into its home network (nothing behind it answers).
veth_verbinden() {
    local halter=$1 hier=$2 dort=$3 eigene=$4
    shift 4
    local drueben=(nsenter -t "$halter" -n --)
    ip link add "$hier" type veth peer name "$dort"
    ip link set "$dort" netns "$halter"
    ip addr add "$eigene/24" dev "$hier"
    ip link set "$hier" up
    ip route add 224.0.0.0/4 dev "$hier"
    ip route add default via "${eigene%.*}.254" dev "$hier" onlink
    "${drueben[@]}" ip link set lo up
    local adresse
    for adresse in "$@"; do "${drueben[@]}" ip addr add "$adresse/24" dev "$dort"; done
    "${drueben[@]}" ip link set "$dort" up
    "${drueben[@]}" ip route add 224.0.0.0/4 dev "$dort"
}

# zweiten_adapter_aufbauen ADDRESS: a second network adapter of the PC,
# twlan ADDRESS/24, the end of a veth pair with nothing behind it: a
# network the PC is in beside the kits' (a WLAN of its own), as Windows'
# firewall is read for each.
zweiten_adapter_aufbauen() {
    ip link add twlan type veth peer name twlan1
    ip addr add "$1/24" dev twlan
    ip link set twlan up
    ip link set twlan1 up
}

# The two networks of zwei_netze_aufbauen:
#
#   the PC (the script itself)      host name tarvokpc, tpc $PC/24, default
#                                   route onto the LAN; tarvokpc resolves to
#                                   $PC as on a PC in its home network
#   the kits' WLAN ("${IM_WLAN[@]}" CMD)  tbausatz $BAUSATZ1/24 and $BAUSATZ2/24
PC=10.78.0.1
BAUSATZ1=10.78.0.2
BAUSATZ2=10.78.0.3
RUNDRUF=10.78.0.255

zwei_netze_aufbauen() {
    hostname tarvokpc
    printf '127.0.0.1 localhost\n%s tarvokpc\n' $PC >"$tmp/hosts"
    mount --bind "$tmp/hosts" /etc/hosts
    # No name server is reachable here: a look-up fails at once instead of
    # waiting for one.
    printf 'nameserver 127.0.0.1\n' >"$tmp/resolv.conf"
    mount --bind "$tmp/resolv.conf" /etc/resolv.conf
    ip link set lo up

    netz_halter_starten wlan_halter bausatz
    # A command on the kits' side; as an array, so that $! of a background
    # job is the command itself (nsenter execs it) and kill reaches it.
    IM_WLAN=(nsenter -t "$wlan_halter" -n -u --)
    wlan_verbinden
    export TARVOK_NETZ_NAMENSRAUM=1
}

# The veth pair between the two; again after `ip link del tpc`, as a PC's
# network adapter that goes away and comes back.
wlan_verbinden() { veth_verbinden "$wlan_halter" tpc tbausatz $PC $BAUSATZ1 $BAUSATZ2; }

# --- a display --------------------------------------------------------------

# xvfb_starten WIDTHxHEIGHT: a virtual X display of that size, as DISPLAY.
# Its socket lies in a folder only this mount namespace sees, so that no
# real X server is touched; its number is the first one free (the lock
# files stay in the shared /tmp, and other tests may run at the same time).
xvfb_starten() {
    mount -t tmpfs tmpfs /tmp/.X11-unix 2>/dev/null ||
        { mkdir -p /tmp/.X11-unix && mount -t tmpfs tmpfs /tmp/.X11-unix; }
    Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$tmp/anzeige" >"$tmp/xvfb.log" 2>&1 &
    prozesse+=($!)
    local i
    for ((i = 0; i < 100; i++)); do [ -s "$tmp/anzeige" ] && break; sleep 0.05; done
    [ -s "$tmp/anzeige" ] || { cat "$tmp/xvfb.log"; echo "Xvfb did not start" >&2; exit 1; }
    export DISPLAY=:$(head -1 "$tmp/anzeige")
}

# --- Avahi ------------------------------------------------------------------

# avahi_laufzeit [PREFIX...]: a private /run for D-Bus and Avahi in the
# mount namespace where PREFIX runs commands (this one without). In a user
# namespace only our own user exists, but avahi-daemon wants its runtime
# folder to belong to the user "avahi": there, "avahi" is made our user in
# a copy of /etc/passwd and /etc/group of that namespace's own.
avahi_laufzeit() {
    "$@" mount -t tmpfs tmpfs /run
    "$@" mkdir -p /run/dbus /run/avahi-daemon
    if im_benutzerraum; then
        sed 's/^avahi:\([^:]*\):[0-9]*:[0-9]*:/avahi:\1:0:0:/' /etc/passwd >"$tmp/passwd"
        sed 's/^avahi:\([^:]*\):[0-9]*:/avahi:\1:0:/' /etc/group >"$tmp/group"
        "$@" mount --bind "$tmp/passwd" /etc/passwd
        "$@" mount --bind "$tmp/group" /etc/group
    fi
}

# avahi_starten LOG HOST INTERFACE [PREFIX...]: D-Bus and avahi-daemon, run
# by PREFIX where avahi_laufzeit made /run, the daemon with its own host
# name HOST on that one interface, IPv4 only, publishing nothing of its
# own; its output in LOG, its PID in avahi_pid. Returns once it is up, or
# shows LOG and fails. check-response-ttl makes it drop responses whose IP
# TTL is not 255; the rate limit is raised so that a test's bursts of
# queries are all answered. Root is kept (no user switch, no chroot) so
# that this works in a user namespace too.
avahi_starten() {
    local log=$1 rechner=$2 schnittstelle=$3
    shift 3
    cat >"$log.conf" <<EOF
[server]
host-name=$rechner
use-ipv4=yes
use-ipv6=no
allow-interfaces=$schnittstelle
check-response-ttl=yes
ratelimit-interval-usec=1000000
ratelimit-burst=1000
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
EOF
    "$@" dbus-daemon --config-file="$SKRIPT_HILFEN/dbus_system.conf" --fork --nopidfile 7>&- 8>&-
    "$@" avahi-daemon -f "$log.conf" --no-drop-root --no-chroot --no-rlimits --no-proc-title \
        >"$log" 2>&1 7>&- 8>&- &
    avahi_pid=$!
    prozesse+=("$avahi_pid")
    erwarte "$log" "Server startup complete" 10 "Avahi on $rechner did not start"
}
