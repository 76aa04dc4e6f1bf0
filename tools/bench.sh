#!/usr/bin/env bash
# Builds a Release with the benchmarks and runs every one; each figure is
# measured against its baseline in the same run (docs/performance.md).
# Everything that opens sockets runs in network namespaces of its own.
#   tools/bench.sh            all, the output also in build/bench-ergebnisse.txt
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/pakete.sh
pakete_installieren "${BAU_PAKETE[@]}" "${FENSTER_PAKETE[@]}" "${TEST_PAKETE[@]}"

bau=build/bench
cmake -S . -B "$bau" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVOK_BENCH=ON >/dev/null
cmake --build "$bau" -j 4 --target bench_durchsatz bench_latenz bench_speicher qt_minimal tarvok-selbsttest \
    dienst_veroeffentlicher

{
    echo "=== $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, commit $(git rev-parse --short HEAD)"
    echo "=== action lines through one connection, against a plain line echo"
    "$bau"/bench/bench_durchsatz 200000 9
    echo "=== line to event, against the echo's round trip"
    "$bau"/bench/bench_latenz 5000
    echo "=== memory and idle CPU of the core server, against the echo"
    "$bau"/bench/bench_speicher 1000 10
    bench/mdns_bench.sh "$bau"/tests/discovery/dienst_veroeffentlicher 40
    bench/programm_bench.sh "$bau"/src/ui/tarvok-selbsttest "$bau"/bench/qt_minimal \
        "$bau"/tests/discovery/dienst_veroeffentlicher 10
    bench/erfolgsbox_bench.sh "$bau"/src/ui/tarvok-selbsttest 300000
} 2>&1 | tee build/bench-ergebnisse.txt
