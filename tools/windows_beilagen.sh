# What the Windows program folder holds besides the program and its DLLs,
# for the ZIP and the installer alike. Sourced by tools/windows_pakete.sh,
# whose build ($bau, read with aus_dem_bau) and values ($version and the
# ports) it takes:
#
#   beilagen_einlegen FOLDER
#
# puts into FOLDER
#   Kurzanleitung.html   the short German guide (packaging/Kurzanleitung.html.in)
#   Lizenzen/            the program's copyright notice and what comes from
#                        whom (packaging/lizenzen/LIESMICH.txt.in), the
#                        licence texts of Qt (LGPL v3 and the GPL v3 it
#                        builds on, and Debian's record of Qt's copyrights,
#                        its bundled libraries' included), of the MinGW
#                        runtime (GCC's runtime library exception,
#                        winpthreads) and of PCRE2, and where Qt's source
#                        is (packaging/lizenzen/Qt-Quelltext.txt.in).
#
# The licence texts are copied from the Debian packages this build was made
# with, so that they are those of exactly these libraries; a text that is
# missing ends the packing with the package that brings it. The texts get
# Windows' line ends and a UTF-8 byte-order mark, so that every Notepad
# shows their umlauts.
paketversion() {
    dpkg-query -W -f='${Version}' "$1" 2>/dev/null ||
        { echo "the package $1 is missing: tools/windows_kreuzbau.sh installs it" >&2; exit 1; }
}

# fuer_windows FROM TO [PACKAGE]: a text as Windows' editors take it; FROM
# is brought by PACKAGE.
fuer_windows() {
    [ -r "$1" ] || { echo "$1 is missing${3:+ (the package $3 brings it)}" >&2; exit 1; }
    { printf '\xef\xbb\xbf'; sed 's/\r$//; s/$/\r/' "$1"; } >"$2"
}

# In a subshell of its own: the temporary folder's trap, Qt's options and
# the values read here stay out of the caller.
beilagen_einlegen() (
    local ordner=$1
    # The libraries as the build found them in tools/windows_bibliotheken.sh's
    # cache: Qt's folder is named qt-<Debian version>-<key>, PCRE2's
    # pcre2-<Debian version>-<key>.
    local qt_version pcre2_version gcc_version mingw_version
    qt_version=$(aus_dem_bau Qt6_DIR '.*/qt-\(.*\)-[0-9a-f]\{16\}/lib/cmake/Qt6$')
    pcre2_version=$(aus_dem_bau CMAKE_FIND_ROOT_PATH '.*/pcre2-\([^;]*\)-[0-9a-f]\{16\}\(;.*\)\{0,1\}$')
    # Qt's options from their one home (sourcing it only defines them).
    TOOLCHAIN=cmake/mingw-w64-x86_64.cmake
    . tools/windows_bibliotheken.sh
    gcc_version=$(paketversion gcc-mingw-w64-x86-64-posix-runtime)
    mingw_version=$(paketversion mingw-w64-common)

    roh=$(mktemp -d)
    trap 'rm -rf "$roh"' EXIT
    einsetzen() {
        sed -e "s|@VERSION@|$version|g" -e "s|@WITHROTTLE_PORT@|$withrottle_port|g" \
            -e "s|@UDP_PORT@|$udp_port|g" -e "s|@MDNS_PORT@|$mdns_port|g" \
            -e "s|@QT_VERSION@|$qt_version|g" -e "s|@QT_VERSION_URL@|${qt_version//+/%2B}|g" \
            -e "s|@PCRE2_VERSION@|$pcre2_version|g" -e "s|@GCC_VERSION@|$gcc_version|g" \
            -e "s|@MINGW_VERSION@|$mingw_version|g" "packaging/$1.in" >"$roh/$(basename "$1")"
    }
    einsetzen Kurzanleitung.html
    fuer_windows "$roh/Kurzanleitung.html" "$ordner/Kurzanleitung.html"

    local lizenzen=$ordner/Lizenzen
    mkdir -p "$lizenzen"
    einsetzen lizenzen/LIESMICH.txt
    einsetzen lizenzen/Qt-Quelltext.txt
    printf '  %s\n' "${QT_OPTIONEN[@]}" >>"$roh/Qt-Quelltext.txt"
    fuer_windows "$roh/LIESMICH.txt" "$lizenzen/LIESMICH.txt"
    fuer_windows "$roh/Qt-Quelltext.txt" "$lizenzen/Qt-Quelltext.txt"
    fuer_windows /usr/share/common-licenses/LGPL-3 "$lizenzen/Qt-LGPL-3.txt" base-files
    fuer_windows /usr/share/common-licenses/GPL-3 "$lizenzen/Qt-GPL-3.txt" base-files
    fuer_windows /usr/share/doc/libqt6core6/copyright "$lizenzen/Qt-Urheberrechte.txt" libqt6core6
    fuer_windows /usr/share/doc/gcc-mingw-w64-base/copyright "$lizenzen/GCC-Laufzeitbibliothek.txt" gcc-mingw-w64-base
    fuer_windows /usr/share/doc/mingw-w64-common/copyright "$lizenzen/mingw-w64-winpthreads.txt" mingw-w64-common
    fuer_windows /usr/share/doc/libpcre2-8-0/copyright "$lizenzen/PCRE2.txt" libpcre2-8-0
)
