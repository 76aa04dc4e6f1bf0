#!/usr/bin/env bash
# Closing the program never waits on the network: with a name service that
# does not answer, the start's look-up of the host name hangs for 10 s, and
# SIGTERM during it must still end the program at once and cleanly. It
# runs in namespaces of its own (namensraeume_betreten): network (the test
# LAN), UTS (a host name that no file knows) and mount (resolv.conf,
# nsswitch.conf and hosts of its own, pointing at a name server on
# 127.0.0.1 that reads and never answers).
#   programm_namensdienst_test.sh PROGRAM
set -u
. "$(dirname "$0")/../hilfen/skript_grundlagen.sh"
namensraeume_betreten "$@"
skript_beginnen
programm=$1
testlan_aufbauen
hostname tarvok-pc
printf 'nameserver 127.0.0.1\noptions timeout:10 attempts:1\n' >"$tmp/resolv.conf"
printf 'hosts: files dns\n' >"$tmp/nsswitch.conf"
printf '127.0.0.1 localhost\n' >"$tmp/hosts"
for datei in resolv.conf nsswitch.conf hosts; do
    mount --bind "$tmp/$datei" "/etc/$datei" || { echo "FAIL: cannot put /etc/$datei in place"; exit 1; }
done
/usr/bin/python3 - >"$tmp/dns" 2>&1 <<'PY' &
import socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 53))
print("bereit", flush=True)
while True:
    daten, absender = s.recvfrom(512)
    print("frage", len(daten), flush=True)
PY
prozesse+=($!)
erwarte "$tmp/dns" bereit 5 "the silent name server did not start" || exit 1

export QT_QPA_PLATFORM=offscreen HOME="$tmp"
start=$(jetzt)
"$programm" >"$tmp/aus" 2>"$tmp/err" &
pid=$!
prozesse+=($pid)
erwarte "$tmp/dns" frage 10 "no question reached the name server" &&
    ok "the program asks the name server for its host name ($(seit "$start") after the start)"
sleep 0.3
beginn=$(jetzt)
kill -TERM $pid
if warte_auf_ende $pid 5; then
    dauer=$(seit "$beginn")
    # 10 s is what the look-up waits; far less than that means it did not
    # (alone it ends in under 0.1 s; the rest is room for a sanitizer build
    # on a busy machine).
    if awk -v d="${dauer% s}" 'BEGIN { exit !(d < 4.0) }'; then
        ok "SIGTERM during the look-up: the program ended after $dauer"
    else
        fail "SIGTERM during the look-up: the program ended only after $dauer"
    fi
    [ "$status" -eq 0 ] || { cat "$tmp/err"; fail "exit status $status"; }
else
    kill -KILL $pid
    fail "still running 5 s after SIGTERM"
fi
if grep -q "Sanitizer" "$tmp/err"; then
    cat "$tmp/err"; fail "a sanitizer reported"
fi
[ $fehler -eq 0 ] && echo "programm_namensdienst_test: all checks passed"
exit $fehler
