#!/usr/bin/python3
"""Checks a test protocol after one passed test of a simulated kit.

  protokoll_pruefen.py PFAD MAC IP

Waits up to 5 s for the row (the window writes it when its pump, every
100 ms, handles the test's success). The file must hold the byte-order mark, the header and exactly one row, each
ending in CR LF: the row of a passed test of the kit with that MAC and
address, dated and timed, with "ERFOLGREICH", twelve "OK" and the version.
Prints "ok: ..." or "FAIL: ..." and exits 0 or 1.
"""

import re
import sys
import time

KOPF = ("Bausatz-/Gerätenummer;MAC-Adresse;IP-Adresse;Datum;Uhrzeit;Testergebnis;STOP;F0;F1;F2;F3;F4;"
        "F8;F12;F16;Richtungswechsel;Geschwindigkeit 0-126-0;C+STOP F0-F27 AUS;Programmversion")


def fehler_von(daten, mac, ip):
    zeile = re.compile(";" + re.escape(mac) + ";" + re.escape(ip) +
                       r";\d\d\.\d\d\.\d{4};\d\d:\d\d:\d\d;ERFOLGREICH" + ";OK" * 12 + r";1\.2")
    if not daten.startswith(b"\xef\xbb\xbf"):
        return "no byte-order mark"
    zeilen = daten[3:].decode("utf-8").split("\r\n")
    if zeilen[-1] != "" or len(zeilen) != 3:
        return f"{len(zeilen) - 1} rows ending in CR LF, expected header and one row"
    if zeilen[0] != KOPF:
        return f"header {zeilen[0]!r}"
    if not zeile.fullmatch(zeilen[1]):
        return f"row {zeilen[1]!r}"
    return None


def main():
    pfad, mac, ip = sys.argv[1:]
    ende = time.monotonic() + 5
    while True:
        try:
            daten = open(pfad, "rb").read()
        except OSError as fehler:
            daten, grund = b"", fehler
        if daten.count(b"\r\n") >= 2 or time.monotonic() > ende:
            break
        time.sleep(0.1)
    if not daten:
        print("FAIL: protocol:", grund)
        return 1
    fehler = fehler_von(daten, mac, ip)
    if fehler:
        print("FAIL: protocol:", fehler, "in", repr(daten))
        return 1
    print("ok: protocol: byte-order mark, header, one row:", daten[3:].decode("utf-8").split("\r\n")[1])
    return 0


if __name__ == "__main__":
    sys.exit(main())
