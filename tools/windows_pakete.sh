#!/usr/bin/env bash
# Packs what a Windows user downloads, from the mingw cross build that
# tools/windows_kreuzbau.sh makes:
#
#   tools/windows_pakete.sh [BUILD]        default: build/windows
#
# writes into BUILD/pakete
#   TARVOK-Selbsttest-<version>-win64/            the program folder: the exe,
#                                                 the DLLs, platforms/, styles/
#   TARVOK-Selbsttest-<version>-win64.zip         that folder, to unpack anywhere
#   TARVOK-Selbsttest-<version>-setup.exe         its installer (NSIS,
#                                                 packaging/installer.nsi)
set -euo pipefail
cd "$(dirname "$0")/.."
bau=$(realpath "${1:-build/windows}")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$bau/CMakeCache.txt")
[ -n "$version" ] || { echo "$bau is no configured build" >&2; exit 1; }
ziel=$bau/pakete
name=TARVOK-Selbsttest-$version-win64

echo "=== Windows packages of version $version in $ziel"
rm -rf "$ziel"
mkdir -p "$ziel"
cmake --install "$bau" --prefix "$ziel/$name" >/dev/null
# Neither the program's debug information nor the symbols of the DLLs are
# any use to a user.
find "$ziel/$name" \( -name '*.exe' -o -name '*.dll' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +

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
# The installer's version resource takes four numbers (1.2 -> 1.2.0.0).
IFS=. read -ra teile <<<"$version"
while [ ${#teile[@]} -lt 4 ]; do teile+=(0); done
version_vierteilig=$(IFS=.; echo "${teile[*]}")
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DVERSION_VIERTEILIG="$version_vierteilig" -DPROGRAMMORDNER="$ziel/$name" \
    -DDATEILISTE="$ziel/dateien.nsh" -DAUSGABE="$ziel/TARVOK-Selbsttest-$version-setup.exe" \
    packaging/installer.nsi

for paket in "$ziel/$name.zip" "$ziel/TARVOK-Selbsttest-$version-setup.exe"; do
    echo "    $(basename "$paket"): $(du -k "$paket" | cut -f1) KiB"
done
echo "    the program folder: $(du -sk "$ziel/$name" | cut -f1) KiB in $(find "$ziel/$name" -type f | wc -l) files"
