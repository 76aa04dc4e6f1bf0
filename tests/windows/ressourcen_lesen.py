#!/usr/bin/env python3
"""Prints a Windows resource, as wrestool --raw extracts it onto standard
input, as lines of text that a test compares with what it expects:

  ressourcen_lesen.py version    the version information (VS_VERSIONINFO):
                                 "FILEVERSION a.b.c.d", "PRODUCTVERSION
                                 a.b.c.d" from its numbers, then
                                 "<block> <name>=<text>" for each text and
                                 "Translation <language> <code page>"
  ressourcen_lesen.py manifest   what a program's manifest asks of Windows,
                                 one "<element> <value>" a line; a manifest
                                 that is no well-formed XML (Windows would
                                 refuse to start the program) fails here

Exit status 1 on a resource it cannot read.
"""
import struct
import sys
import xml.etree.ElementTree as ET


def ausrichten(stelle):
    return (stelle + 3) & ~3


def utf16_bis_null(daten, stelle, ende):
    """The UTF-16 text from stelle up to its terminating zero (or ende)."""
    schluss = stelle
    while schluss + 1 < ende and daten[schluss:schluss + 2] != b"\0\0":
        schluss += 2
    return daten[stelle:schluss].decode("utf-16-le"), schluss + 2


def knoten(daten, anfang):
    """One node of the version tree: (name, value bytes or text, children,
    end). Texts are read up to their zero: tools disagree whether their
    length counts characters or bytes."""
    laenge, wertlaenge, ist_text = struct.unpack_from("<HHH", daten, anfang)
    ende = anfang + laenge
    if laenge < 6 or ende > len(daten):
        raise ValueError(f"node at {anfang} of length {laenge}")
    name, stelle = utf16_bis_null(daten, anfang + 6, ende)
    stelle = ausrichten(stelle)
    if ist_text and wertlaenge:
        wert, stelle = utf16_bis_null(daten, stelle, ende)
    else:
        wert = daten[stelle:stelle + wertlaenge]
        stelle += wertlaenge
    kinder = []
    stelle = ausrichten(stelle)
    while stelle < ende:
        kind = knoten(daten, stelle)
        kinder.append(kind)
        stelle = ausrichten(kind[3])
    return name, wert, kinder, ende


def version(daten):
    name, fest, kinder, _ = knoten(daten, 0)
    if name != "VS_VERSION_INFO" or len(fest) < 52:
        raise ValueError(f"no VS_VERSION_INFO ({name!r})")
    signatur, _, datei_hoch, datei_tief, produkt_hoch, produkt_tief = struct.unpack_from("<6I", fest)
    if signatur != 0xFEEF04BD:
        raise ValueError(f"VS_FIXEDFILEINFO signature {signatur:#x}")

    def zahlen(hoch, tief):
        return f"{hoch >> 16}.{hoch & 0xFFFF}.{tief >> 16}.{tief & 0xFFFF}"

    zeilen = [f"FILEVERSION {zahlen(datei_hoch, datei_tief)}",
              f"PRODUCTVERSION {zahlen(produkt_hoch, produkt_tief)}"]
    for art, _, bloecke, _ in kinder:
        for block, wert, eintraege, _ in bloecke:
            if art == "StringFileInfo":
                zeilen += [f"{block.upper()} {schluessel}={text}" for schluessel, text, _, _ in eintraege]
            elif art == "VarFileInfo" and block == "Translation":
                for i in range(0, len(wert) - 3, 4):
                    sprache, codeseite = struct.unpack_from("<HH", wert, i)
                    zeilen.append(f"Translation {sprache:04X} {codeseite:04X}")
    return zeilen


def manifest(daten):
    wurzel = ET.fromstring(daten)
    zeilen = []
    for element in wurzel.iter():
        name = element.tag.rsplit("}", 1)[-1]
        if name == "requestedExecutionLevel":
            zeilen.append(f"{name} {element.get('level')} uiAccess={element.get('uiAccess')}")
        elif name == "supportedOS":
            zeilen.append(f"{name} {element.get('Id')}")
        elif name == "windowsSettings":
            # Every setting, whatever its schema's year: DPI awareness,
            # GDI scaling and the like all live here.
            zeilen += [f"{kind.tag.rsplit('}', 1)[-1]} {(kind.text or '').strip()}" for kind in element]
        elif name == "assemblyIdentity" and element.get("name") == "Microsoft.Windows.Common-Controls":
            zeilen.append(f"dependency {element.get('name')} {element.get('version')}")
    return zeilen


def main():
    lesen = {"version": version, "manifest": manifest}
    if len(sys.argv) != 2 or sys.argv[1] not in lesen:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        zeilen = lesen[sys.argv[1]](sys.stdin.buffer.read())
    except (ValueError, struct.error, ET.ParseError) as fehler:
        print(f"ressourcen_lesen.py: {fehler}", file=sys.stderr)
        return 1
    sys.stdout.write("".join(zeile + "\n" for zeile in zeilen))
    return 0


if __name__ == "__main__":
    sys.exit(main())
