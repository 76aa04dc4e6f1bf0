#!/usr/bin/env python3
"""Writes a scenario for the firewall stand-in from one of the templates
here (NAME.vorlage), with the paths and addresses of the test that uses it:

    szenario.py NAME [--programm WINDOWS_PATH] [--adresse IP]
                [--adresse-wlan IP] [--ausgabe FILE]

A template is a scenario (tests/windows/attrappe/szenario.hpp) with
placeholders: @PROGRAMM@ (the program's exe as Windows names it, e.g.
C:\\Program Files\\TARVOK-Selbsttest\\tarvok-selbsttest.exe), @ADRESSE@
(the PC's address, on the adapter of its first network), @ADRESSE_WLAN@
(a second adapter's); and lines of their own: @WINDOWS11@ for the inbound
rules of a fresh Windows 11 (windows11.py, modelled), @AUFFUELLEN_BIS N@
for more rules up to N in all. Output is UTF-8, to FILE (replaced at once,
so that a stand-in following it never reads half of it) or stdout.

    szenario.py --namen    lists the templates
"""

import argparse
import os
import pathlib
import sys
import tempfile

HIER = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HIER))
sys.dont_write_bytecode = True  # the tests run it from the source tree
import windows11  # noqa: E402


def ersetzen(text, werte):
    for name, wert in werte.items():
        platzhalter = f"@{name}@"
        if platzhalter in text:
            if wert is None:
                raise SystemExit(f"szenario.py: the template needs --{name.lower().replace('_', '-')}")
            text = text.replace(platzhalter, wert.replace('"', '""'))
    return text


def erzeugen(vorlage, werte):
    zeilen = []
    for zeile in vorlage.splitlines():
        if zeile.strip() == "@WINDOWS11@":
            zeilen += windows11.regeln()
        elif zeile.strip().startswith("@AUFFUELLEN_BIS "):
            bis = int(zeile.split()[1].rstrip("@"))
            regeln = sum(1 for z in zeilen if z.startswith("regel "))
            zeilen += windows11.fuellregeln(max(0, bis - regeln))
        else:
            zeilen.append(ersetzen(zeile, werte))
    return "\n".join(zeilen) + "\n"


def main():
    teil = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    teil.add_argument("name", nargs="?")
    teil.add_argument("--namen", action="store_true")
    teil.add_argument("--programm")
    teil.add_argument("--adresse")
    teil.add_argument("--adresse-wlan")
    teil.add_argument("--ausgabe")
    a = teil.parse_args()
    if a.namen:
        print("\n".join(sorted(p.stem for p in HIER.glob("*.vorlage"))))
        return
    if not a.name:
        teil.error("a template's name is needed")
    pfad = HIER / f"{a.name}.vorlage"
    text = erzeugen(pfad.read_text(encoding="utf-8"),
                    {"PROGRAMM": a.programm, "ADRESSE": a.adresse, "ADRESSE_WLAN": a.adresse_wlan})
    if not a.ausgabe:
        sys.stdout.write(text)
        return
    ziel = pathlib.Path(a.ausgabe)
    fd, zwischen = tempfile.mkstemp(dir=ziel.parent, prefix=ziel.name + ".")
    with os.fdopen(fd, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(zwischen, ziel)


if __name__ == "__main__":
    main()
