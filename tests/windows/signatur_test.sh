#!/usr/bin/env bash
# Signing with a maker's certificate (tools/windows_pakete.sh with
# TARVOK_SIGNATUR_PFX), with a throw-away one made here by openssl, valid
# for two days, and no time stamp, so that nothing is contacted:
#   - without a password file, or with a wrong password, packing ends with
#     an error and leaves neither ZIP nor installer;
#   - with the certificate and its password, the program (in its folder and
#     in the ZIP) and the setup.exe carry a valid signature of that
#     certificate (osslsigncode verify, trusting it), and so do, installed
#     silently under wine, the program and the uninstaller the installer
#     wrote.
#
#   signatur_test.sh BUILD
set -euo pipefail
. "$(dirname "$0")/../hilfen/skript_grundlagen.sh"
namensraeume_betreten "$@"
skript_beginnen
zwei_netze_aufbauen
bau=$(realpath "$1")
wurzel=$(realpath "$(dirname "$0")/../..")
. "$(dirname "$0")/wine_sitzung.sh"

name=TARVOK-Selbsttest-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$bau/CMakeCache.txt")
zertifikat=$tmp/zertifikat
mkdir -p "$zertifikat"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=TARVOK Testsignatur" \
    -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" \
    -keyout "$zertifikat/schluessel.pem" -out "$zertifikat/zertifikat.pem" 2>/dev/null
echo "Testpasswort 1" >"$zertifikat/passwort"
echo "falsch" >"$zertifikat/falsches-passwort"
openssl pkcs12 -export -inkey "$zertifikat/schluessel.pem" -in "$zertifikat/zertifikat.pem" \
    -out "$zertifikat/zertifikat.pfx" -passout "file:$zertifikat/passwort"

# packen FOLDER [VARIABLE=VALUE...]: the packages into FOLDER, signed with
# the certificate and what the variables add (never a time-stamp server);
# its output in FOLDER.log.
packen() {
    local ordner=$1
    shift
    env -u TARVOK_SIGNATUR_PASSWORT_DATEI -u TARVOK_SIGNATUR_ZEITSTEMPEL \
        TARVOK_SIGNATUR_PFX="$zertifikat/zertifikat.pfx" "$@" \
        "$wurzel/tools/windows_pakete.sh" "$bau" "$ordner" >"$ordner.log" 2>&1
}

# signiert WHAT FILE: whether FILE carries a valid signature of the
# certificate.
signiert() {
    if osslsigncode verify -CAfile "$zertifikat/zertifikat.pem" -in "$2" >"$tmp/pruefung" 2>&1 &&
       grep -qx "Signature verification: ok" "$tmp/pruefung" &&
       grep -q "Subject: .*CN *= *TARVOK Testsignatur" "$tmp/pruefung"; then
        ok "$1 is signed"
    else
        cat "$tmp/pruefung"; fail "$1 has no valid signature of the certificate"
    fi
}

# --- a signing that cannot be done --------------------------------------------
for fall in "ohne-passwort" "falsches-passwort TARVOK_SIGNATUR_PASSWORT_DATEI=$zertifikat/falsches-passwort"; do
    read -r was einstellung <<<"$fall"
    ordner=$tmp/pakete-$was
    status=0
    packen "$ordner" ${einstellung:+"$einstellung"} || status=$?
    if [ "$status" -ne 0 ] && grep -q "^signing: " "$ordner.log"; then
        ok "$was: packing ends with an error (status $status)"
    else
        cat "$ordner.log"; fail "$was: packing did not stop with a signing error"
    fi
    if [ -z "$(find "$ordner" -maxdepth 1 \( -name '*.zip' -o -name '*-setup.exe' \))" ]; then
        ok "$was: neither ZIP nor installer left behind"
    else
        ls "$ordner"; fail "$was: a package is left that looks finished"
    fi
done

# --- signed packages ------------------------------------------------------------
pakete=$tmp/pakete
if packen "$pakete" TARVOK_SIGNATUR_PASSWORT_DATEI="$zertifikat/passwort"; then
    ok "packed and signed"
else
    cat "$pakete.log"; fail "signed packing failed"; exit 1
fi
signiert "the program in its folder" "$pakete/$name-win64/tarvok-selbsttest.exe"
mkdir -p "$tmp/zip"
(cd "$tmp/zip" && cmake -E tar xf "$pakete/$name-win64.zip")
signiert "the program in the ZIP" "$tmp/zip/$name-win64/tarvok-selbsttest.exe"
signiert "the installer" "$pakete/$name-setup.exe"

wine_sitzung_starten tarvok
ziel='C:\Program Files\TARVOK-Selbsttest'
ziel_linux="$WINEPREFIX/drive_c/Program Files/TARVOK-Selbsttest"
"$WINE" cmd /c "$(winpfad "$pakete/$name-setup.exe") /S /D=$ziel" >"$tmp/setup.out" 2>&1 ||
    fail "the silent install ended with status $?"
signiert "the installed program" "$ziel_linux/tarvok-selbsttest.exe"
signiert "the uninstaller" "$ziel_linux/Deinstallieren.exe"

[ $fehler -eq 0 ] && echo "signatur_test: all checks passed"
exit $fehler
