#!/usr/bin/env bash
# Installs what is missing, builds a Release and starts the program. The
# program opens its ports on this machine's network: that is what it is for.
set -euo pipefail
cd "$(dirname "$0")"
. tools/pakete.sh

pakete_installieren "${BAU_PAKETE[@]}" "${FENSTER_PAKETE[@]}"

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release

programm=build/release/src/ui/tarvok-selbsttest
if [ "$(uname -s)" = "Linux" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] &&
   [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "Built $programm, but there is no graphical session to show its window in" >&2
    echo "(neither DISPLAY nor WAYLAND_DISPLAY is set). Start it from an X11 or Wayland desktop." >&2
    exit 1
fi
exec "$programm"
