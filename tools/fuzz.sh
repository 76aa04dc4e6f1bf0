#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each.
#   tools/fuzz.sh kurz                    a few seconds per target (part of ./test.sh)
#   tools/fuzz.sh lang [RUNS] [JOBS]      RUNS executions per target (default 10 million),
#                                         shared by JOBS processes (default 8)
#   tools/fuzz.sh lang RUNS JOBS ZIEL...  only the named targets (verbindung, zeilen, ...)
# The corpus in fuzz/korpus/<target> is the seed; new inputs found go to
# build/fuzz-korpus/<target>, crashes to build/fuzz-funde/, the long run's
# logs to build/fuzz-logs/<target>/. The last line per target gives the
# executions and crashes counted. TARVOK_FUZZ_BAU names another build
# folder (default build/fuzz), so that a second run can be built while the
# binaries of a first one are still running.
set -euo pipefail
cd "$(dirname "$0")/.."
wurzel=$PWD
. tools/pakete.sh
pakete_installieren "${BAU_PAKETE[@]}" "${FUZZ_PAKETE[@]}"

modus=${1:-kurz}
laeufe=${2:-10000000}
jobs=${3:-8}
shift $(($# < 3 ? $# : 3))
bau=${TARVOK_FUZZ_BAU:-build/fuzz}
CC=clang-14 CXX=clang++-14 cmake -S . -B "$bau" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVOK_FUZZ=ON >/dev/null
cmake --build "$bau" -j 4

ziele=("$@")
if [ ${#ziele[@]} -eq 0 ]; then
    for ziel in "$bau"/fuzz/fuzz_*; do
        name=$(basename "$ziel")
        ziele+=("${name#fuzz_}")
    done
fi

mkdir -p build/fuzz-funde
for name in "${ziele[@]}"; do
    ziel=$wurzel/$bau/fuzz/fuzz_$name
    korpus=$wurzel/build/fuzz-korpus/$name
    mkdir -p "$korpus"
    optionen=(-timeout=10 -rss_limit_mb=2048 -print_final_stats=1
              -artifact_prefix="$wurzel/build/fuzz-funde/$name-" "$korpus" "$wurzel/fuzz/korpus/$name")
    if [ "$modus" = lang ]; then
        # Each job runs its share; libFuzzer writes one log per job into
        # the current folder.
        logs=$wurzel/build/fuzz-logs/$name
        rm -rf "$logs"
        mkdir -p "$logs"
        echo "=== fuzz $name: $laeufe runs in $jobs jobs"
        beginn=$SECONDS
        (cd "$logs" && "$ziel" -runs=$((laeufe / jobs)) -jobs="$jobs" -workers="$jobs" "${optionen[@]}" \
            >"$logs/haupt.log" 2>&1) || true
        ausgefuehrt=$(cat "$logs"/fuzz-*.log | awk '/^stat::number_of_executed_units/ { s += $2 } END { print s + 0 }')
        abstuerze=$( (grep -lE '^==[0-9]+==ERROR|deadly signal|Test unit written' "$logs"/fuzz-*.log || true) | wc -l)
        echo "fuzz $name: $ausgefuehrt executions, $((SECONDS - beginn)) s, $abstuerze jobs with a crash," \
             "corpus $(ls "$korpus" | wc -l) inputs"
        [ "$abstuerze" -eq 0 ] || { grep -hE '^==[0-9]+==ERROR|SUMMARY|Test unit written' "$logs"/fuzz-*.log; exit 1; }
    else
        echo "=== fuzz $name (-max_total_time=5)"
        "$ziel" -max_total_time=5 "${optionen[@]}" 2>&1 |
            grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|==|SUMMARY|Done)' || true
        [ "${PIPESTATUS[0]}" -eq 0 ] || { echo "fuzz target $name failed"; exit 1; }
    fi
done
