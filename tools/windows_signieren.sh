#!/usr/bin/env bash
# Signs Windows programs in place with the maker's code-signing certificate
# (Authenticode, SHA-256, by osslsigncode). tools/windows_pakete.sh runs it
# for the program, and makensis for the uninstaller and the setup.exe:
#
#   TARVOK_SIGNATUR_PFX=<certificate and key, .pfx>
#   TARVOK_SIGNATUR_PASSWORT_DATEI=<file whose first line is its password>
#   TARVOK_SIGNATUR_ZEITSTEMPEL=<URL of an RFC 3161 time-stamp server>  (optional)
#   tools/windows_signieren.sh FILE...
#
# A signature without a time stamp is worth nothing once the certificate
# has expired; with one, Windows accepts it for as long as the file exists.
# The time-stamp server is the one place a signing run reaches out to.
set -euo pipefail
[ -n "${TARVOK_SIGNATUR_PFX:-}" ] && [ -r "$TARVOK_SIGNATUR_PFX" ] ||
    { echo "signing: TARVOK_SIGNATUR_PFX must name a readable certificate (.pfx)" >&2; exit 1; }
[ -n "${TARVOK_SIGNATUR_PASSWORT_DATEI:-}" ] && [ -r "$TARVOK_SIGNATUR_PASSWORT_DATEI" ] ||
    { echo "signing: TARVOK_SIGNATUR_PASSWORT_DATEI must name a readable file with the certificate's password" >&2; exit 1; }
zeitstempel=()
[ -z "${TARVOK_SIGNATUR_ZEITSTEMPEL:-}" ] || zeitstempel=(-ts "$TARVOK_SIGNATUR_ZEITSTEMPEL")

for datei in "$@"; do
    signiert=$datei.signiert
    # osslsigncode writes a new file; a failed run leaves none behind.
    if ! osslsigncode sign -pkcs12 "$TARVOK_SIGNATUR_PFX" -readpass "$TARVOK_SIGNATUR_PASSWORT_DATEI" \
            -h sha256 -n "TARVOK-Selbsttest" "${zeitstempel[@]}" -in "$datei" -out "$signiert" >/dev/null; then
        rm -f "$signiert"
        echo "signing: $datei could not be signed" >&2
        exit 1
    fi
    mv "$signiert" "$datei"
done
