# What the scripts that make their own namespaces share; sourced once
# they run inside them:
#
#   . "$(dirname "$0")/../hilfen/skript_grundlagen.sh"
#
# Provides tmp (a folder removed at the end), prozesse (PIDs killed at the
# end; add every background process), fehler/fail/ok, jetzt/seit,
# warte_auf and warte_auf_ende.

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
