#!/usr/bin/env bash
# The resources of what a Windows user downloads, read from the files as
# Windows reads them (wrestool and icotool of icoutils,
# ressourcen_lesen.py for the version information and the manifest):
#   - tarvok-selbsttest.exe: the icon IDI_ICON1 with its images of 16, 24,
#     32, 48, 64 and 256 px; German version information with the version
#     as four numbers and as text; exactly one manifest, RT_MANIFEST 1,
#     that asks for the user's rights, names Windows 10/11 and common
#     controls 6, and declares no DPI awareness (the program's call at
#     start does, startaufrufe_test.sh; an entry here would override it);
#   - the setup.exe and the uninstaller: the program's icon, image for
#     image, and version information that names each as what it is;
#   - all three unsigned, as they are built unless a certificate is given.
#
#   ressourcen_test.sh PROGRAMMORDNER SETUP DEINSTALLATION VERSION VERSION_VIERTEILIG
set -euo pipefail
# Reads files only: no namespace needed.
. "$(dirname "$0")/../hilfen/skript_grundlagen.sh"
skript_beginnen
programm=$(realpath "$1")/tarvok-selbsttest.exe
setup=$(realpath "$2")
deinstallation=$(realpath "$3")
version=$4
vierteilig=$5
lesen=$(dirname "$0")/ressourcen_lesen.py
for datei in "$programm" "$setup" "$deinstallation"; do
    [ -f "$datei" ] || { echo "FAIL: $datei is missing (tools/windows_pakete.sh makes it)"; exit 1; }
done

# vergleichen WHAT EXPECTED_FILE ACTUAL_FILE
vergleichen() {
    if diff "$2" "$3" >"$tmp/diff"; then
        ok "$1"
    else
        cat "$tmp/diff"; fail "$1: differs from what is expected (< expected, > found)"
    fi
}

# --- the icon ---------------------------------------------------------------
groessen() { icotool -l "$1" | sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\).*/\1x\2/p' | sort -n; }
wrestool -x --type=14 --name=IDI_ICON1 "$programm" -o "$tmp/programm.ico" 2>/dev/null || true
printf '%s\n' 16x16 24x24 32x32 48x48 64x64 256x256 >"$tmp/groessen"
if [ -s "$tmp/programm.ico" ]; then
    vergleichen "the program's icon IDI_ICON1 in every size" "$tmp/groessen" <(groessen "$tmp/programm.ico")
else
    wrestool -l "$programm"; fail "the program has no icon IDI_ICON1"
fi
# The installer's and the uninstaller's one icon group, whatever NSIS calls
# it.
mkdir -p "$tmp/programm"
icotool -x -o "$tmp/programm" "$tmp/programm.ico" 2>/dev/null || true
for datei in "$setup" "$deinstallation"; do
    name=$(basename "$datei" .exe)
    wrestool -x --type=14 "$datei" -o "$tmp/$name.ico" 2>/dev/null || true
    mkdir -p "$tmp/$name"
    icotool -x -o "$tmp/$name" "$tmp/$name.ico" 2>/dev/null || true
    if [ -n "$(ls "$tmp/$name")" ] &&
       diff <(cd "$tmp/programm" && md5sum -- * | sed 's/ .*_\([0-9x]*\)\.png$/ \1/' | sort) \
            <(cd "$tmp/$name" && md5sum -- * | sed 's/ .*_\([0-9x]*\)\.png$/ \1/' | sort) >/dev/null; then
        ok "$name has the program's icon, image for image"
    else
        icotool -l "$tmp/$name.ico" 2>&1; fail "$name's icon is not the program's"
    fi
done

# --- the version information -------------------------------------------------
cat >"$tmp/version" <<EOF
FILEVERSION $vierteilig
PRODUCTVERSION $vierteilig
040704B0 CompanyName=TARVOK
040704B0 FileDescription=TARVOK-Selbsttest – Funktionsprüfung für TARVOK-Bausätze
040704B0 FileVersion=$version
040704B0 InternalName=tarvok-selbsttest
040704B0 LegalCopyright=© TARVOK
040704B0 OriginalFilename=tarvok-selbsttest.exe
040704B0 ProductName=TARVOK-Selbsttest
040704B0 ProductVersion=$version
Translation 0407 04B0
EOF
wrestool -x --raw --type=16 "$programm" | "$lesen" version >"$tmp/programm.version" || true
vergleichen "the program's version information (German, UTF-16)" "$tmp/version" "$tmp/programm.version"
for fall in "$setup Installation" "$deinstallation Deinstallation"; do
    datei=${fall% *}
    cat >"$tmp/version" <<EOF
FILEVERSION $vierteilig
PRODUCTVERSION $vierteilig
040704B0 CompanyName=TARVOK
040704B0 FileDescription=TARVOK-Selbsttest $version ${fall##* }
040704B0 FileVersion=$version
040704B0 LegalCopyright=© TARVOK
040704B0 ProductName=TARVOK-Selbsttest
040704B0 ProductVersion=$version
Translation 0407 04B0
EOF
    wrestool -x --raw --type=16 "$datei" | "$lesen" version >"$tmp/gelesen.version" || true
    vergleichen "the version information of $(basename "$datei"): ${fall##* }" "$tmp/version" "$tmp/gelesen.version"
done

# --- the manifest --------------------------------------------------------------
# One only: a second one (a linker's or a toolkit's default beside ours)
# would leave it to chance which one Windows reads.
wrestool -l --type=24 "$programm" | sed 's/ \[.*//' >"$tmp/manifeste"
if [ "$(grep -c . "$tmp/manifeste")" -eq 1 ] && grep -q -- "--name=1 " "$tmp/manifeste"; then
    ok "one manifest, RT_MANIFEST 1"
else
    cat "$tmp/manifeste"; fail "not exactly one manifest with id 1"
fi
cat >"$tmp/manifest" <<EOF
requestedExecutionLevel asInvoker uiAccess=false
supportedOS {8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}
dependency Microsoft.Windows.Common-Controls 6.0.0.0
EOF
wrestool -x --raw --type=24 --name=1 "$programm" | "$lesen" manifest >"$tmp/programm.manifest" || true
vergleichen "the manifest: the user's rights, Windows 10/11, common controls 6, no DPI awareness" \
    "$tmp/manifest" "$tmp/programm.manifest"

# --- no signature ---------------------------------------------------------------
# The certificate table of the PE header (the "Security Directory") is where
# an Authenticode signature goes; unsigned, it is empty.
for datei in "$programm" "$setup" "$deinstallation"; do
    x86_64-w64-mingw32-objdump -p "$datei" >"$tmp/kopf"
    if grep -Eq '^Entry 4 0+ 0+ Security Directory' "$tmp/kopf"; then
        ok "$(basename "$datei") is unsigned"
    else
        fail "$(basename "$datei") carries a signature though no certificate was given"
    fi
done

[ $fehler -eq 0 ] && echo "ressourcen_test: all checks passed"
exit $fehler
