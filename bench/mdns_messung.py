#!/usr/bin/python3
"""The observer's side of the mDNS benchmark (bench/mdns_bench.sh).

  mdns_messung.py sichtbar ADRESSE RUNDEN NAME_A 'CMD_A' NAME_B 'CMD_B'
      A python-zeroconf browser on the interface with ADRESSE is started
      and left to settle; then, in turns, CMD_A and CMD_B are started (each
      publishes the service NAME_x of type _withrottle._tcp), the time from
      the start until the browser first sees NAME_x is taken, and the
      command is ended ("stopp" on its input, else SIGTERM; the browser
      must see the service go before the next round). Prints one line per round and the medians.

  mdns_messung.py antwort ADRESSE RUNDEN TYP_A TYP_B
      Sends PTR queries for TYP_A and TYP_B in turns to the mDNS group from
      port 5353, QM and QU, and takes the time to the first response that
      answers it. Queries of one type are 1.2 s apart, so that the
      responders' limit of one multicast per record and second never holds
      an answer back.

Only /usr/bin/python3 has the Debian package python3-zeroconf.
"""

import signal
import socket
import statistics
import struct
import subprocess
import sys
import threading
import time

from zeroconf import IPVersion, ServiceBrowser, Zeroconf

TYP = "_withrottle._tcp.local."
GRUPPE = "224.0.0.251"


def sichtbar(adresse, runden, befehle):
    zc = Zeroconf(interfaces=[adresse], ip_version=IPVersion.V4Only)
    ereignisse = {}
    sperre = threading.Condition()

    class Zuhoerer:
        def add_service(self, zc_, typ, name):
            with sperre:
                ereignisse[("da", name)] = time.monotonic()
                sperre.notify_all()

        def remove_service(self, zc_, typ, name):
            with sperre:
                ereignisse[("weg", name)] = time.monotonic()
                sperre.notify_all()

        def update_service(self, zc_, typ, name):
            pass

    ServiceBrowser(zc, TYP, Zuhoerer())
    time.sleep(2.0)  # the browser's first queries are through
    zeiten = {name: [] for name, _ in befehle}
    for runde in range(runden):
        for name, befehl in befehle:
            voll = name + "." + TYP
            with sperre:
                ereignisse.pop(("da", voll), None)
                ereignisse.pop(("weg", voll), None)
            beginn = time.monotonic()
            prozess = subprocess.Popen(befehl, shell=True, stdin=subprocess.PIPE,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            with sperre:
                sperre.wait_for(lambda: ("da", voll) in ereignisse, timeout=10)
                gesehen = ereignisse.get(("da", voll))
            if gesehen is None:
                print(f"round {runde + 1}: {name} not seen within 10 s", flush=True)
            else:
                zeiten[name].append(gesehen - beginn)
                print(f"round {runde + 1}: {name} seen after {gesehen - beginn:.3f} s", flush=True)
            time.sleep(0.3)
            # Our publisher ends on "stopp" or the end of its input, Avahi's
            # on SIGTERM; both withdraw the service.
            try:
                prozess.communicate(b"stopp\n", timeout=0.5)
            except subprocess.TimeoutExpired:
                prozess.send_signal(signal.SIGTERM)
                try:
                    prozess.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    prozess.kill()
            with sperre:
                sperre.wait_for(lambda: ("weg", voll) in ereignisse, timeout=5)
            time.sleep(1.0)
    for name, werte in zeiten.items():
        if werte:
            print(f"{name}: seen after median {statistics.median(werte):.3f} s "
                  f"(min {min(werte):.3f}, max {max(werte):.3f}, {len(werte)} rounds)", flush=True)
    a, b = (zeiten[name] for name, _ in befehle)
    if a and b:
        paare = [x / y for x, y in zip(a, b)]
        print(f"ratio {befehle[0][0]}/{befehle[1][0]}: median {statistics.median(paare):.2f} "
              f"(min {min(paare):.2f}, max {max(paare):.2f})", flush=True)
    zc.close()


def name_bytes(name):
    return b"".join(bytes([len(l)]) + l.encode() for l in name.rstrip(".").split(".")) + b"\0"


def namen_lesen(daten, pos):
    """The name at pos (with compression) and the position after it."""
    teile = []
    ende = None
    for _ in range(128):
        laenge = daten[pos]
        if laenge == 0:
            return ".".join(teile).lower(), (ende if ende is not None else pos + 1)
        if laenge & 0xC0 == 0xC0:
            if ende is None:
                ende = pos + 2
            pos = ((laenge & 0x3F) << 8) | daten[pos + 1]
            continue
        teile.append(daten[pos + 1:pos + 1 + laenge].decode("utf-8", "replace"))
        pos += 1 + laenge
    raise ValueError("name loop")


def beantwortet(daten, typ):
    """Whether the packet is a response with a PTR answer for typ."""
    if len(daten) < 12:
        return False
    _id, flags, qd, an = struct.unpack(">HHHH", daten[:8])
    if not flags & 0x8000:
        return False
    try:
        pos = 12
        for _ in range(qd):
            _, pos = namen_lesen(daten, pos)
            pos += 4
        for _ in range(an):
            name, pos = namen_lesen(daten, pos)
            rtyp, _kl, _ttl, laenge = struct.unpack(">HHIH", daten[pos:pos + 10])
            pos += 10 + laenge
            if rtyp == 12 and name == typ.rstrip(".").lower():
                return True
    except (IndexError, ValueError, struct.error):
        return False
    return False


def antwort(adresse, runden, typen):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("0.0.0.0", 5353))
    s.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                 socket.inet_aton(GRUPPE) + socket.inet_aton(adresse))
    s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(adresse))
    s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_TTL, 255)
    zeiten = {(t, qu): [] for t in typen for qu in (False, True)}
    for runde in range(runden):
        for qu in (False, True):
            for typ in typen:
                anfrage = struct.pack(">HHHHHH", 0, 0, 1, 0, 0, 0) + name_bytes(typ) + \
                    struct.pack(">HH", 12, 0x8001 if qu else 1)
                s.settimeout(0)
                try:
                    while True:
                        s.recv(9000)
                except BlockingIOError:
                    pass
                beginn = time.monotonic()
                s.sendto(anfrage, (GRUPPE, 5353))
                frist = beginn + 1.0
                while time.monotonic() < frist:
                    s.settimeout(max(frist - time.monotonic(), 0.001))
                    try:
                        daten = s.recv(9000)
                    except socket.timeout:
                        break
                    if beantwortet(daten, typ):
                        zeiten[(typ, qu)].append((time.monotonic() - beginn) * 1000)
                        break
                time.sleep(0.6)
    for (typ, qu), werte in zeiten.items():
        art = "QU" if qu else "QM"
        if werte:
            print(f"{art} PTR {typ}: answered after median {statistics.median(werte):.1f} ms "
                  f"(min {min(werte):.1f}, max {max(werte):.1f}, {len(werte)}/{runden} answered)", flush=True)
        else:
            print(f"{art} PTR {typ}: never answered", flush=True)
    for qu in (False, True):
        a, b = zeiten[(typen[0], qu)], zeiten[(typen[1], qu)]
        if a and b:
            print(f"ratio {'QU' if qu else 'QM'} {typen[0]}/{typen[1]}: medians "
                  f"{statistics.median(a) / statistics.median(b):.2f}", flush=True)


if __name__ == "__main__":
    if len(sys.argv) == 8 and sys.argv[1] == "sichtbar":
        sichtbar(sys.argv[2], int(sys.argv[3]), [(sys.argv[4], sys.argv[5]), (sys.argv[6], sys.argv[7])])
    elif len(sys.argv) == 6 and sys.argv[1] == "antwort":
        antwort(sys.argv[2], int(sys.argv[3]), [sys.argv[4], sys.argv[5]])
    else:
        sys.exit(__doc__)
