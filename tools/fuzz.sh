#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each.
#   tools/fuzz.sh kurz          a few seconds per target (part of ./test.sh)
#   tools/fuzz.sh lang [RUNS]   RUNS executions per target (default 10 million)
# The corpus in fuzz/korpus/<target> is the seed; new inputs found go to
# build/fuzz-korpus/<target>, crashes to build/fuzz-funde/.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/pakete.sh
pakete_installieren "${BAU_PAKETE[@]}" clang-14 libclang-rt-14-dev iproute2

modus=${1:-kurz}
laeufe=${2:-10000000}
bau=build/fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$bau" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVOK_FUZZ=ON >/dev/null
cmake --build "$bau"

mkdir -p build/fuzz-funde
for ziel in "$bau"/fuzz/fuzz_*; do
    name=$(basename "$ziel")
    name=${name#fuzz_}
    korpus=build/fuzz-korpus/$name
    mkdir -p "$korpus"
    if [ "$modus" = lang ]; then
        grenze=(-runs="$laeufe")
    else
        grenze=(-max_total_time=5)
    fi
    echo "=== fuzz $name (${grenze[*]})"
    "$ziel" "${grenze[@]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix=build/fuzz-funde/"$name"- "$korpus" fuzz/korpus/"$name" 2>&1 |
        grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|==|SUMMARY|Done)' || true
    [ "${PIPESTATUS[0]}" -eq 0 ] || { echo "fuzz target $name failed"; exit 1; }
done
