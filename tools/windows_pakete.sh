#!/usr/bin/env bash
# Packs what a Windows user downloads, from the mingw cross build that
# tools/windows_kreuzbau.sh makes:
#
#   tools/windows_pakete.sh [BUILD [ZIEL]]   default: build/windows, BUILD/pakete
#
# writes into ZIEL
#   TARVOK-Selbsttest-<version>-win64/            the program folder: the exe,
#                                                 the DLLs, platforms/, styles/,
#                                                 the short guide and Lizenzen/
#                                                 (tools/windows_beilagen.sh)
#   TARVOK-Selbsttest-<version>-win64.zip         that folder, to unpack anywhere
#   Deinstallieren.exe                            the uninstaller (NSIS,
#                                                 packaging/deinstallation.nsi)
#   TARVOK-Selbsttest-<version>-setup.exe         the installer of both (NSIS,
#                                                 packaging/installer.nsi)
#
# Unsigned, unless TARVOK_SIGNATUR_PFX names a code-signing certificate:
# then the program, the uninstaller and the setup.exe are signed
# (tools/windows_signieren.sh says what else it takes), and a signing that
# fails leaves neither ZIP nor installer.
set -euo pipefail
cd "$(dirname "$0")/.."
bau=$(realpath "${1:-build/windows}")
[ -f "$bau/CMakeCache.txt" ] || { echo "$bau is no configured build" >&2; exit 1; }
ziel=$(realpath -m "${2:-$bau/pakete}")

# aus_dem_bau NAME [PATTERN]: the build's cache entry NAME, or the part of
# it that PATTERN's group matches (sed); an error if it has none. The
# version, the ports and the icon come so from their one home (the
# top-level CMakeLists.txt, cmake/Programmdaten.cmake).
aus_dem_bau() {
    local wert
    wert=$(sed -n "s|^$1:[A-Z]*=${2:-\\(.*\\)}|\1|p" "$bau/CMakeCache.txt")
    [ -n "$wert" ] || { echo "$bau has no $1${2:+ of the form $2}: configure it again" >&2; exit 1; }
    echo "$wert"
}
version=$(aus_dem_bau CMAKE_PROJECT_VERSION)
version_vierteilig=$(aus_dem_bau TARVOK_VERSION_VIERTEILIG)
withrottle_port=$(aus_dem_bau TARVOK_WITHROTTLE_PORT)
udp_port=$(aus_dem_bau TARVOK_UDP_PORT)
mdns_port=$(aus_dem_bau TARVOK_MDNS_PORT)
symbol=$(aus_dem_bau TARVOK_SYMBOL_DATEI)
name=TARVOK-Selbsttest-$version-win64

signierer=""
[ -z "${TARVOK_SIGNATUR_PFX:-}" ] || signierer=$PWD/tools/windows_signieren.sh

echo "=== Windows packages of version $version in $ziel"
rm -rf "$ziel"
mkdir -p "$ziel"
# A run that fails (a signing, above all) leaves no package behind that
# could be taken for a finished one.
fertig=0
trap '[ $fertig -eq 1 ] || rm -f "$ziel/$name.zip" "$ziel/TARVOK-Selbsttest-$version-setup.exe" "$ziel"/*.nsis-zwischen.exe' EXIT
cmake --install "$bau" --prefix "$ziel/$name" >/dev/null
# Neither the program's debug information nor the symbols of the DLLs are
# any use to a user.
find "$ziel/$name" \( -name '*.exe' -o -name '*.dll' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
# Signed once stripped (stripping would break the signature), before the
# ZIP and the installer take it.
[ -z "$signierer" ] || "$signierer" "$ziel/$name/tarvok-selbsttest.exe"
. tools/windows_beilagen.sh
beilagen_einlegen "$ziel/$name"

(cd "$ziel" && cmake -E tar cf "$name.zip" --format=zip "$name")

# What the uninstaller deletes: every file installed, then the folders,
# deepest first.
{
    (cd "$ziel/$name" && find . -type f | sort) | while read -r datei; do
        printf '  Delete "$INSTDIR\\%s"\n' "$(echo "${datei#./}" | tr / '\\')"
    done
    (cd "$ziel/$name" && find . -mindepth 1 -type d | sort -r) | while read -r ordner; do
        printf '  RMDir "$INSTDIR\\%s"\n' "$(echo "${ordner#./}" | tr / '\\')"
    done
} >"$ziel/dateien.nsh"
nsis_werte=(-V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DVERSION_VIERTEILIG="$version_vierteilig"
    -DWITHROTTLE_PORT="$withrottle_port" -DUDP_PORT="$udp_port" -DMDNS_PORT="$mdns_port" -DSYMBOL="$symbol")
[ -z "$signierer" ] || nsis_werte+=(-DSIGNIEREN="$signierer")
deinstallation=$ziel/Deinstallieren.exe
makensis "${nsis_werte[@]}" -DDATEILISTE="$ziel/dateien.nsh" -DAUSGABE="$deinstallation" \
    packaging/deinstallation.nsi
rm "$deinstallation.nsis-zwischen.exe"

# The picture of the finish page (164 x 314, as NSIS's pages take it): the
# program's icon on its own dark blue.
rsvg-convert -w 128 -h 128 packaging/tarvok-selbsttest.svg -o "$ziel/symbol.png"
convert -size 164x314 'xc:#1b3a5c' "$ziel/symbol.png" -geometry +18+72 -composite -alpha off \
    BMP3:"$ziel/abschluss.bmp"
rm "$ziel/symbol.png"

# What "Installierte Apps" shows as the size: the files installed.
groesse_kb=$(du -s --apparent-size --block-size=1K "$ziel/$name" "$deinstallation" | awk '{ s += $1 } END { print s }')
makensis "${nsis_werte[@]}" -DBILD="$ziel/abschluss.bmp" -DPROGRAMMORDNER="$ziel/$name" \
    -DDEINSTALLATIONSPROGRAMM="$deinstallation" -DGROESSE_KB="$groesse_kb" \
    -DAUSGABE="$ziel/TARVOK-Selbsttest-$version-setup.exe" packaging/installer.nsi

for paket in "$ziel/$name.zip" "$ziel/TARVOK-Selbsttest-$version-setup.exe"; do
    echo "    $(basename "$paket"): $(du -k "$paket" | cut -f1) KiB"
done
echo "    the program folder: $(du -sk "$ziel/$name" | cut -f1) KiB in $(find "$ziel/$name" -type f | wc -l) files"
fertig=1
