#!/bin/sh
# The real program: it ends with a console message and a non-zero status when
# the protocol folder cannot be created, and a termination signal ends it
# promptly and cleanly. It runs in a network namespace of its own, so nothing
# it opens reaches the machine's network.
#   programm_test.sh PROGRAM
set -u
if [ -z "${TARVOK_IM_NAMENSRAUM:-}" ]; then
    TARVOK_IM_NAMENSRAUM=1 exec unshare -rn "$0" "$@"
fi
programm=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fehler=0
export QT_QPA_PLATFORM=offscreen

# HOME is a file: the folder cannot be created under it.
: >"$tmp/datei"
HOME="$tmp/datei" timeout 20 "$programm" >"$tmp/aus" 2>"$tmp/err"
status=$?
if [ "$status" -eq 0 ] || [ "$status" -eq 124 ]; then
    echo "FAIL: exit status $status without a protocol folder"; fehler=1
fi
if ! grep -q "Der Protokollordner konnte nicht angelegt werden:" "$tmp/err" ||
   ! grep -q "datei/TARVOK-Selbsttest" "$tmp/err"; then
    echo "FAIL: no console message:"; cat "$tmp/err"; fehler=1
fi

# A normal start: the folder is created in HOME (there is no Documents
# folder), the server start fails here (no address in the namespace) and its
# box is open when SIGTERM comes.
mkdir "$tmp/heim"
HOME="$tmp/heim" "$programm" >"$tmp/aus" 2>"$tmp/err" &
pid=$!
i=0
while [ ! -d "$tmp/heim/TARVOK-Selbsttest" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
sleep 1
kill -TERM $pid
i=0
while kill -0 $pid 2>/dev/null && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
if kill -0 $pid 2>/dev/null; then
    echo "FAIL: still running 5 s after SIGTERM"; kill -KILL $pid; fehler=1
fi
wait $pid
status=$?
if [ "$status" -ne 0 ]; then
    echo "FAIL: exit status $status after SIGTERM:"; cat "$tmp/err"; fehler=1
fi
[ -d "$tmp/heim/TARVOK-Selbsttest" ] || { echo "FAIL: protocol folder not created"; fehler=1; }

[ $fehler -eq 0 ] && echo "programm_test: all checks passed"
exit $fehler
