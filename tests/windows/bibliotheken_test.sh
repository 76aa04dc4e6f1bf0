#!/usr/bin/env bash
# The cache of tools/windows_bibliotheken.sh, against a stand-in for apt-get
# that logs its calls (no archive is asked, nothing is built):
#   - the key stays when only comments or blank lines of the toolchain file
#     change, and changes with a line CMake reads;
#   - a cached run asks the archive nothing;
#   - a pinned source version the archive no longer serves gives way to the
#     one it serves, which names the cache folder, and the run says so; one
#     it still serves stays;
#   - the archive's lists are fetched once per run, for PCRE2 and Qt
#     together, into an apt directory that is gone after the run.
#
#   bibliotheken_test.sh
set -euo pipefail
. "$(dirname "$0")/../hilfen/skript_grundlagen.sh"
skript_beginnen
bibliotheken=$(realpath "$(dirname "$0")/../../tools/windows_bibliotheken.sh")
toolchain=$(realpath "$(dirname "$0")/../../cmake/mingw-w64-x86_64.cmake")

# The archive as the stand-in serves it: SERVIERT="PAKET=VERSION ...".
mkdir -p "$tmp/bin"
cat >"$tmp/bin/apt-get" <<'EOF'
#!/bin/sh
echo "$*" >>"$APT_AUFRUFE"
case " $* " in *" update "*) exit 0 ;; esac
for angebot in $SERVIERT; do
    paket=${angebot%%=*}
    case " $* " in
        *" --print-uris $angebot "*) exit 0 ;;
        *" --print-uris $paket "*)
            echo "'http://archiv/${paket}_${angebot#*=}.dsc' ${paket}_${angebot#*=}.dsc 2000 SHA256:00"
            exit 0 ;;
    esac
done
echo "E: Unable to find a source package" >&2
exit 100
EOF
chmod +x "$tmp/bin/apt-get"
export PATH=$tmp/bin:$PATH TMPDIR=$tmp APT_AUFRUFE=$tmp/apt-aufrufe
export TARVOK_WINDOWS_CACHE=$tmp/lager
mkdir -p "$TARVOK_WINDOWS_CACHE"

# ordner TOOLCHAIN NAME VERSION: the cache folder of that build.
ordner() (
    TOOLCHAIN=$1
    . "$bibliotheken"
    case $2 in
        pcre2) lager_ordner pcre2 "$3" "${PCRE2_OPTIONEN[@]}" ;;
        qt) lager_ordner qt "$3" "${QT_OPTIONEN[@]}" ;;
    esac
)

# --- the key ------------------------------------------------------------------
{ echo "# a comment added"; echo; sed 's/^# Cross build/#   Cross build/' "$toolchain"; } >"$tmp/kommentar.cmake"
sed 's/^set(CMAKE_SYSTEM_PROCESSOR x86_64)$/set(CMAKE_SYSTEM_PROCESSOR AMD64)/' "$toolchain" >"$tmp/geaendert.cmake"
cmp -s "$toolchain" "$tmp/geaendert.cmake" && fail "the test's toolchain edit changed nothing"
urspruenglich=$(ordner "$toolchain" qt 1)
[ "$(ordner "$tmp/kommentar.cmake" qt 1)" = "$urspruenglich" ] &&
    ok "comments and blank lines in the toolchain file keep the key" ||
    fail "a comment in the toolchain file changed the key"
[ "$(ordner "$tmp/geaendert.cmake" qt 1)" != "$urspruenglich" ] &&
    ok "a line CMake reads changes the key" || fail "a changed toolchain line kept the key"

# --- the versions ---------------------------------------------------------------
# Each case: what the archive serves, the pinned PCRE2 and Qt, the versions
# the run must use (their folders are put in place, so that nothing is
# built), and how often it may fetch the lists.
faelle=(
    "pcre2=10.42-1 qt6-base=6.4.2+dfsg-10|10.42-1|6.4.2+dfsg-10|10.42-1|6.4.2+dfsg-10|0|cached"
    "pcre2=10.42-1+deb12u9 qt6-base=6.4.2+dfsg-10|10.42-1|6.4.2+dfsg-10|10.42-1+deb12u9|6.4.2+dfsg-10|1|PCRE2 gone"
    "pcre2=10.42-1+deb12u9 qt6-base=6.4.2+dfsg-11|10.42-1|6.4.2+dfsg-10|10.42-1+deb12u9|6.4.2+dfsg-11|1|both gone"
)
for fall in "${faelle[@]}"; do
    IFS='|' read -r serviert pcre2_fest qt_fest pcre2_soll qt_soll updates name <<<"$fall"
    rm -rf "${TARVOK_WINDOWS_CACHE:?}"/* "$APT_AUFRUFE"
    mkdir -p "$(ordner "$toolchain" pcre2 "$pcre2_soll")" "$(ordner "$toolchain" qt "$qt_soll")"
    export SERVIERT=$serviert
    # As a job of its own, so that set -e holds inside it.
    status=0
    (
        TOOLCHAIN=$toolchain
        . "$bibliotheken"
        PCRE2_VERSION=$pcre2_fest QT_VERSION=$qt_fest
        pcre2_bereitstellen
        qt_bereitstellen
        echo "PCRE2_PREFIX=$PCRE2_PREFIX"
        echo "QT_PREFIX=$QT_PREFIX"
    ) >"$tmp/lauf.out" 2>&1 &
    wait $! || status=$?
    [ "$status" -eq 0 ] || { cat "$tmp/lauf.out"; fail "$name: the run failed"; continue; }
    grep -qxF "PCRE2_PREFIX=$(ordner "$toolchain" pcre2 "$pcre2_soll")" "$tmp/lauf.out" &&
        grep -qxF "QT_PREFIX=$(ordner "$toolchain" qt "$qt_soll")" "$tmp/lauf.out" &&
        ok "$name: PCRE2 $pcre2_soll and Qt $qt_soll used" ||
        { cat "$tmp/lauf.out"; fail "$name: not PCRE2 $pcre2_soll and Qt $qt_soll"; }
    for paar in "PCRE2 $pcre2_fest $pcre2_soll" "Qt $qt_fest $qt_soll"; do
        read -r bib fest soll <<<"$paar"
        meldung="$bib $fest is no longer in Debian's archive; building its $soll instead"
        if [ "$fest" != "$soll" ]; then
            grep -qF "$meldung" "$tmp/lauf.out" && ok "$name: the run says $bib $fest is gone" ||
                { cat "$tmp/lauf.out"; fail "$name: no word that $bib $fest is gone"; }
        elif grep -qF "$bib $fest is no longer" "$tmp/lauf.out"; then
            fail "$name: $bib $fest called gone"
        fi
    done
    gezaehlt=$(grep -c ' update$' "$APT_AUFRUFE" 2>/dev/null || true)
    [ "${gezaehlt:-0}" -eq "$updates" ] && ok "$name: the lists fetched $updates time(s)" ||
        { cat "$APT_AUFRUFE"; fail "$name: the lists fetched ${gezaehlt:-0} times, not $updates"; }
    [ "$updates" -ne 0 ] || [ ! -s "$APT_AUFRUFE" ] || { cat "$APT_AUFRUFE"; fail "$name: the archive asked"; }
    compgen -G "$tmp/tarvok-apt-*" >/dev/null && fail "$name: the run's apt directory is left" || true
done

[ $fehler -eq 0 ] && echo "bibliotheken_test: all checks passed"
exit $fehler
