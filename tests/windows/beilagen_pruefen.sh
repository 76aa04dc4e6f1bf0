# Sourced by zip_test.sh and installer_test.sh (after skript_grundlagen.sh):
#
#   beilagen_pruefen WO ORDNER
#
# checks that the program folder ORDNER (WO names it in the output) holds
# what comes with the program (tools/windows_beilagen.sh): the short guide
# with each of its parts, and in Lizenzen/ the program's copyright notice
# and the licence texts of Qt, the MinGW runtime and PCRE2, each by a line
# only that text has, with the note on Qt's source naming the Debian source
# package of the Qt the program was built with.
beilagen_pruefen() {
    local wo=$1 ordner=$2 eintrag datei muster
    local anleitung=$ordner/Kurzanleitung.html
    if [ -f "$anleitung" ] && grep -q '<meta charset="utf-8">' "$anleitung"; then
        local fehlt=()
        for muster in "Zeroconf/Bonjour" "Nächster Schritt" "Test erfolgreich" "die Zeile unter den Serverdaten" \
                      "Windows-Sicherheitswarnung" "Trotzdem ausführen" "Dokumente\\TARVOK-Selbsttest\\tarvok_selbsttest.csv" \
                      "<td>TCP</td><td>12090</td>"; do
            grep -qF -- "$muster" "$anleitung" || fehlt+=("$muster")
        done
        [ ${#fehlt[@]} -eq 0 ] && ok "$wo: the short guide, with every part" ||
            fail "$wo: the short guide lacks: ${fehlt[*]}"
    else
        fail "$wo: no short guide (Kurzanleitung.html)"
    fi
    local texte=(
        "LIESMICH.txt|Copyright © TARVOK"
        "Qt-LGPL-3.txt|GNU LESSER GENERAL PUBLIC LICENSE"
        "Qt-GPL-3.txt|GNU GENERAL PUBLIC LICENSE"
        "Qt-Urheberrechte.txt|src/3rdparty/harfbuzz-ng"
        "GCC-Laufzeitbibliothek.txt|GCC RUNTIME LIBRARY EXCEPTION"
        "mingw-w64-winpthreads.txt|Files: mingw-w64-libraries/winpthreads/"
        "PCRE2.txt|University of Cambridge"
        "Qt-Quelltext.txt|apt-get source qt6-base=$(qt_paketversion)")
    for eintrag in "${texte[@]}"; do
        datei=$ordner/Lizenzen/${eintrag%%|*}
        muster=${eintrag#*|}
        if [ -f "$datei" ] && grep -qF -- "$muster" "$datei"; then
            ok "$wo: Lizenzen/${eintrag%%|*}"
        else
            fail "$wo: Lizenzen/${eintrag%%|*} is missing or lacks \"$muster\""
        fi
    done
}

# The Debian version of the Qt the Windows build took: the one the host's
# tools come from (tools/windows_bibliotheken.sh).
qt_paketversion() { dpkg-query -W -f='${Version}' qt6-base-dev; }
