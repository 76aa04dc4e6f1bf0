#!/usr/bin/env bash
# The real program: it ends with a console message and a non-zero status when
# the protocol folder cannot be created, and a termination signal ends it
# promptly and cleanly. It runs in namespaces of its own with nothing but a
# loopback that is down, so nothing it opens reaches the machine's network.
#   programm_test.sh PROGRAM
set -u
. "$(dirname "$0")/../hilfen/skript_grundlagen.sh"
namensraeume_betreten "$@"
skript_beginnen
programm=$1
export QT_QPA_PLATFORM=offscreen

# HOME is a file: the folder cannot be created under it.
: >"$tmp/datei"
HOME="$tmp/datei" timeout 20 "$programm" >"$tmp/aus" 2>"$tmp/err"
status=$?
if [ "$status" -eq 0 ] || [ "$status" -eq 124 ]; then
    fail "exit status $status without a protocol folder"
fi
if ! grep -q "Der Protokollordner konnte nicht angelegt werden:" "$tmp/err" ||
   ! grep -q "datei/TARVOK-Selbsttest" "$tmp/err"; then
    cat "$tmp/err"; fail "no console message (its error output above)"
fi

# A normal start: the folder is created in HOME (there is no Documents
# folder), the server start fails here (no address in the namespace) and its
# box is open when SIGTERM comes.
mkdir "$tmp/heim"
HOME="$tmp/heim" "$programm" >"$tmp/aus" 2>"$tmp/err" &
pid=$!
prozesse+=("$pid")
i=0
while [ ! -d "$tmp/heim/TARVOK-Selbsttest" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
sleep 1
beginn=$(jetzt)
kill -TERM $pid
programm_endet "$pid" 5 SIGTERM "$beginn" "$tmp/err"
[ -d "$tmp/heim/TARVOK-Selbsttest" ] || fail "protocol folder not created"

[ $fehler -eq 0 ] && echo "programm_test: all checks passed"
exit $fehler
