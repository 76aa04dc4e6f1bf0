#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: a normal build,
# then AddressSanitizer + UndefinedBehaviorSanitizer, then ThreadSanitizer,
# then a short run of every fuzz target, then the Windows lane
# (tools/windows_kreuzbau.sh).
set -euo pipefail
cd "$(dirname "$0")"
. tools/pakete.sh
pakete_installieren "${BAU_PAKETE[@]}" "${FENSTER_PAKETE[@]}" "${TEST_PAKETE[@]}"

jobs=$(nproc)

lauf() {
    local name=$1
    shift
    echo "=== build/$name"
    cmake -S . -B "build/$name" -G Ninja "$@" >/dev/null
    cmake --build "build/$name"
    ctest --test-dir "build/$name" --output-on-failure --timeout 300 -j "$jobs"
}

lauf normal -DCMAKE_BUILD_TYPE=RelWithDebInfo
lauf asan -DCMAKE_BUILD_TYPE=Debug -DTARVOK_SANITIZER=address
lauf tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVOK_SANITIZER=thread

echo "=== fuzz smoke run"
tools/fuzz.sh kurz
# The whole program cross-built for Windows, its ZIP and installer, and the
# tests of all three under wine.
windows=0
tools/windows_kreuzbau.sh || windows=$?
if [ "$windows" -eq 77 ]; then
    echo "=== build/windows SKIPPED: its packages could not be installed (see above)"
elif [ "$windows" -ne 0 ]; then
    exit "$windows"
fi

echo "All tests passed."
