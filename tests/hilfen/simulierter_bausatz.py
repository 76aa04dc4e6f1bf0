#!/usr/bin/python3
"""A simulated TARVOK kit: what an assembled ESP32 throttle does in a self-test.

  simulierter_bausatz.py --adresse ADRESSE [--mac MAC] [--rundruf ZIEL]
                         [--schritte N] [--halten] [--zweites-geraet]
                         [--dienst NAME] [--abstand S] [--pause S] [--frist S]
                         [--nur-suchen | --nur-anmelden]
                         [--vertauscht A:B] [--tot N] [--hoechste-fahrstufe S]
                         [--nicht-zurueck-auf-0] [--nur-eine-richtung]
                         [--reset-abstand S] [--unbekannte-zeile TEXT]

 1. Announces itself by UDP to port 51289 from ADRESSE ("TARVOK <MAC>" to
    ZIEL, by default the broadcast 255.255.255.255), at once and then every
    second, and once more when the server has greeted it: one sent before
    the server was up would have been lost.
 2. Finds the WiThrottle server by DNS-SD with python-zeroconf's own browser
    (ServiceBrowser, then get_service_info) on ADRESSE only; the first
    service of type _withrottle._tcp counts, or the one named NAME.
 3. Connects from ADRESSE to the address and port found, reads the 7-line
    greeting, names itself (N, HU, *+) and acquires loco S3 (M0+S3<;>S3),
    checking the 32 lines of the confirmation.
 4. Works through the twelve check items as the throttle's keys send them,
    each command after an empty CR LF line, commands ABSTAND apart, items
    PAUSE apart, a heartbeat "*" every half heartbeat period:
      STOP                M0A*<;>V0, M0A*<;>X
      F0 ... F16          M0AS3<;>F1n pressed, M0AS3<;>F0n released
      direction           M0A*<;>R0, M0A*<;>R1
      speed               M0A*<;>V10 ... V126 ... V0, as the knob turns
      C + STOP            M0AS3<;>F00 ... F027 (28 lines, well within 5 s)

--schritte N   only the first N items.
--halten       after the items keep the connection (with heartbeats): a line
               "weiter" on stdin goes on with the remaining items; otherwise
               the kit waits until the server ends the connection, and then
               up to 5 s for the service to be withdrawn.
--zweites-geraet  another kit: MAC 24:6F:28:0A:1B:2D and its own name.
--nur-suchen   only step 2, as a kit whose announcement never arrives: no
               datagram, no connection; the browser keeps searching until
               stdin ends.
--nur-anmelden steps 1 and 2, as a kit whose TCP connection is blocked:
               it announces itself at once and then every second, and its
               browser finds the server, but it never connects; it goes on
               announcing itself until stdin ends.

A wrongly built kit, with the mistakes builders make; any of them together:
--vertauscht A:B   function keys A and B (0 to 28) swapped: the key FA sends
                   function B and FB sends A (12:13: F12 never arrives).
--tot N            function key N sends nothing, pressed or released.
--hoechste-fahrstufe S  the speed knob ends at S (e.g. 118): it gives S for
                   every step above, and a knob at its end sends no more.
--nicht-zurueck-auf-0   the knob never goes below 1: 1 where it gives 0.
--nur-eine-richtung     the direction key sends R0 at each press.
--reset-abstand S  S seconds after each of the 28 off commands of C + STOP,
                   in place of ABSTAND: at 0.2 the 28 span 5.4 s, more than
                   the station's 5.0 s.
--unbekannte-zeile TEXT  sends TEXT, one line that is no WiThrottle command,
                   once right after the acquisition (after an empty CR LF
                   line, as every command).
The mistakes are the builder's wiring: the keys, the knob and the direction
key. C + STOP's 28 off commands come from the firmware and STOP's V0 is not
the knob's, so neither changes. The kit cannot tell what the station makes
of an item. After an item that cannot pass it goes on with the next, as a
builder does who presses on: it prints the item's "schritt" line once its
commands are out, "fertig" after the twelfth, and with --halten it then
holds its connection, so that a test can see in the window which items
stayed open. "fertig" therefore tells that the kit is through, not that it
passed (bausatz_besteht of tests/hilfen/skript_grundlagen.sh is no proof
for a kit with a mistake).

Prints one line per stage, flushed, for the scripts to wait on:
  angemeldet MAC ADRESSE         the first announcement is out
  gefunden NAME ADRESSE PORT S   the service, S seconds after the kit started
  rechner NAME                   the host its SRV record names
  verbunden, uebernommen         connected; the loco is acquired
  unbekannte_zeile TEXT          the line of --unbekannte-zeile is sent
  schritt K SCHLUESSEL S         item K's commands are out; they took S s
  fertig                         after the twelfth item
  gehalten                       holding the connection
  verbindung_beendet             the server ended the connection
  dienst_entfernt NAME           the browser saw the service withdrawn
Exits 1 with "FEHLER: ..." on stderr when no server is found within FRIST
seconds (default 20), or the server's greeting or acquisition reply does
not come within 3 s as a WiThrottle server must send it.
Only /usr/bin/python3 has the Debian package python3-zeroconf.
"""

import argparse
import queue
import socket
import sys
import threading
import time

from zeroconf import IPVersion, ServiceBrowser, Zeroconf

TYP = "_withrottle._tcp.local."
ANMELDE_PORT = 51289
LOK = "S3"
ERSTE_MAC = "24:6F:28:0A:1B:2C"
ZWEITE_MAC = "24:6F:28:0A:1B:2D"


class Fehler:
    """What a wrongly built kit does differently; by default nothing."""

    def __init__(self, vertauscht=None, tot=None, hoechste_fahrstufe=None,
                 nicht_zurueck_auf_0=False, nur_eine_richtung=False):
        self.vertauscht = vertauscht
        self.tot = tot
        self.hoechste_fahrstufe = hoechste_fahrstufe
        self.nicht_zurueck_auf_0 = nicht_zurueck_auf_0
        self.nur_eine_richtung = nur_eine_richtung

    def funktion(self, taste):
        """The function a key sends, or None for a dead key."""
        if taste == self.tot:
            return None
        if self.vertauscht:
            a, b = self.vertauscht
            return b if taste == a else a if taste == b else taste
        return taste

    def fahrstufen(self, stufen):
        """The knob's steps as the faulty knob gives them; a step that
        equals the one before is no change and sends nothing."""
        gegeben = []
        for v in stufen:
            if self.hoechste_fahrstufe is not None:
                v = min(v, self.hoechste_fahrstufe)
            if self.nicht_zurueck_auf_0:
                v = max(v, 1)
            if not gegeben or gegeben[-1] != v:
                gegeben.append(v)
        return gegeben


def schritte(fehler=None):
    """The twelve items as (key, commands), in the order the window asks for them."""
    fehler = fehler or Fehler()
    liste = [("stop", ["M0A*<;>V0", "M0A*<;>X"])]
    for n in (0, 1, 2, 3, 4, 8, 12, 16):
        f = fehler.funktion(n)
        liste.append((f"f{n}", [] if f is None else [f"M0A{LOK}<;>F1{f}", f"M0A{LOK}<;>F0{f}"]))
    richtungen = ["R0", "R0"] if fehler.nur_eine_richtung else ["R0", "R1"]
    liste.append(("richtung", [f"M0A*<;>{r}" for r in richtungen]))
    hoch = [10, 30, 60, 90, 120, 126]
    runter = [100, 60, 20, 0]
    liste.append(("geschwindigkeit", [f"M0A*<;>V{v}" for v in fehler.fahrstufen(hoch + runter)]))
    liste.append(("reset", [f"M0A{LOK}<;>F0{n}" for n in range(28)]))
    return liste


def ausgeben(text):
    print(text, flush=True)


def scheitern(text):
    print("FEHLER: " + text, file=sys.stderr, flush=True)
    sys.exit(1)


class Ankuendigung(threading.Thread):
    """The kit's UDP announcement, repeated every second until stopped."""

    def __init__(self, adresse, ziel, mac):
        super().__init__(daemon=True)
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
        self.sock.bind((adresse, 0))
        self.ziel = ziel
        self.text = f"TARVOK {mac}".encode()
        self.ende = threading.Event()

    def senden(self):
        self.sock.sendto(self.text, (self.ziel, ANMELDE_PORT))

    def run(self):
        while not self.ende.wait(1.0):
            try:
                self.senden()
            except OSError:
                pass


class Suche:
    """python-zeroconf's browser on the kit's own address."""

    def __init__(self, adresse):
        self.zc = Zeroconf(interfaces=[adresse], ip_version=IPVersion.V4Only)
        self.neu = queue.Queue()
        self.gewaehlt = None
        self.entfernt = threading.Event()
        suche = self

        class Zuhoerer:
            def add_service(self, zc_, typ, name):
                suche.neu.put(name)

            def remove_service(self, zc_, typ, name):
                if name == suche.gewaehlt:
                    ausgeben("dienst_entfernt " + name)
                    suche.entfernt.set()

            def update_service(self, zc_, typ, name):
                pass

        self.browser = ServiceBrowser(self.zc, TYP, Zuhoerer())

    def finden(self, wunschname, frist):
        """(name, address, port, host) of the first fitting service, or None."""
        ende = time.monotonic() + frist
        while time.monotonic() < ende:
            try:
                name = self.neu.get(timeout=max(0.01, ende - time.monotonic()))
            except queue.Empty:
                break
            if wunschname and name != f"{wunschname}.{TYP}":
                continue
            self.gewaehlt = name
            while time.monotonic() < ende:
                info = self.zc.get_service_info(TYP, name, 3000)
                if info is not None and info.parsed_addresses(IPVersion.V4Only):
                    return name, info.parsed_addresses(IPVersion.V4Only)[0], info.port, info.server
        return None

    def schliessen(self):
        self.browser.cancel()
        self.zc.close()


class Verbindung:
    """The throttle's TCP connection: one sender lock, one reader thread."""

    def __init__(self, adresse, ziel, port, abstand):
        self.sock = socket.create_connection((ziel, port), timeout=5, source_address=(adresse, 0))
        self.sock.settimeout(None)
        self.abstand = abstand
        self.sperre = threading.Lock()
        self.zeilen = queue.Queue()
        self.zu = threading.Event()
        threading.Thread(target=self._lesen, daemon=True).start()

    def _lesen(self):
        rest = b""
        try:
            while True:
                block = self.sock.recv(4096)
                if not block:
                    break
                rest += block
                while b"\n" in rest:
                    zeile, rest = rest.split(b"\n", 1)
                    self.zeilen.put(zeile.rstrip(b"\r").decode("utf-8", "replace"))
        except OSError:
            pass
        self.zu.set()

    def roh_senden(self, daten):
        with self.sperre:
            self.sock.sendall(daten)

    def befehl(self, text, abstand=None):
        """An empty CR LF line, then the command, as ESP32 clients send it."""
        with self.sperre:
            self.sock.sendall(b"\r\n")
            self.sock.sendall(text.encode() + b"\r\n")
        time.sleep(self.abstand if abstand is None else abstand)

    def zeilen_lesen(self, anzahl, frist):
        gelesen = []
        ende = time.monotonic() + frist
        while len(gelesen) < anzahl:
            try:
                gelesen.append(self.zeilen.get(timeout=max(0.01, ende - time.monotonic())))
            except queue.Empty:
                break
        return gelesen

    def schliessen(self):
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()


def herzschlag(verbindung, periode):
    while not verbindung.zu.wait(periode / 2):
        try:
            verbindung.roh_senden(b"*\r\n")
        except OSError:
            return


def begruessung_pruefen(verbindung):
    """The 7 greeting lines; returns the heartbeat period they ask for."""
    zeilen = verbindung.zeilen_lesen(7, 3.0)
    if len(zeilen) != 7:
        scheitern(f"greeting: {len(zeilen)} of 7 lines within 3 s: {zeilen}")
    praefixe = ["VN", "HT", "Ht", "RL", "PTT", "PPA", "*"]
    for zeile, praefix in zip(zeilen, praefixe):
        if not zeile.startswith(praefix):
            scheitern(f"greeting: '{zeile}' where a line starting with '{praefix}' belongs: {zeilen}")
    if zeilen[0] != "VN2.0" or not zeilen[6][1:].isdigit():
        scheitern(f"greeting: protocol or heartbeat period unreadable: {zeilen}")
    return int(zeilen[6][1:])


def uebernahme_pruefen(verbindung):
    erwartet = [f"M0+{LOK}<;>", f"M0A{LOK}<;>V0", f"M0A{LOK}<;>R1", f"M0A{LOK}<;>s1"]
    erwartet += [f"M0A{LOK}<;>F0{n}" for n in range(28)]
    zeilen = verbindung.zeilen_lesen(len(erwartet), 3.0)
    if zeilen != erwartet:
        scheitern(f"acquisition: expected the 32 lines {erwartet}, got {zeilen}")


def tastenpaar(text):
    try:
        a, b = (int(t) for t in text.split(":"))
    except ValueError:
        raise argparse.ArgumentTypeError(f"'{text}' is no pair of keys A:B") from None
    if a == b or not (0 <= a <= 28 and 0 <= b <= 28):
        raise argparse.ArgumentTypeError(f"'{text}': two different keys of 0 to 28")
    return a, b


def taste(text):
    n = int(text)
    if not 0 <= n <= 28:
        raise argparse.ArgumentTypeError(f"{n}: a key of 0 to 28")
    return n


def fahrstufe(text):
    s = int(text)
    if not 0 <= s <= 126:
        raise argparse.ArgumentTypeError(f"{s}: a speed step of 0 to 126")
    return s


def sekunden(text):
    s = float(text)
    if not s >= 0:
        raise argparse.ArgumentTypeError(f"{text}: seconds, not negative")
    return s


def eine_zeile(text):
    if not text or "\r" in text or "\n" in text:
        raise argparse.ArgumentTypeError("one line, not empty")
    return text


def main():
    p = argparse.ArgumentParser(description="A simulated TARVOK kit.")
    p.add_argument("--adresse", required=True, help="the kit's own IPv4 address")
    p.add_argument("--mac")
    p.add_argument("--rundruf", default="255.255.255.255", help="where the announcement goes")
    p.add_argument("--schritte", type=int, default=12)
    p.add_argument("--halten", action="store_true")
    p.add_argument("--zweites-geraet", action="store_true")
    p.add_argument("--dienst", help="the DNS-SD instance name to connect to (default: the first found)")
    p.add_argument("--abstand", type=float, default=0.05, help="seconds between commands")
    p.add_argument("--pause", type=float, default=0.2, help="seconds between items")
    p.add_argument("--frist", type=float, default=20.0, help="seconds to find the server")
    nur = p.add_mutually_exclusive_group()
    nur.add_argument("--nur-suchen", action="store_true", help="search for the server, nothing else")
    nur.add_argument("--nur-anmelden", action="store_true", help="announce itself and search, never connect")
    p.add_argument("--vertauscht", type=tastenpaar, metavar="A:B", help="function keys A and B swapped")
    p.add_argument("--tot", type=taste, metavar="N", help="function key N sends nothing")
    p.add_argument("--hoechste-fahrstufe", type=fahrstufe, metavar="S", help="the speed knob ends at S")
    p.add_argument("--nicht-zurueck-auf-0", action="store_true", help="the speed knob never goes below 1")
    p.add_argument("--nur-eine-richtung", action="store_true", help="the direction key sends R0 only")
    p.add_argument("--reset-abstand", type=sekunden, metavar="S", help="seconds between C + STOP's off commands")
    p.add_argument("--unbekannte-zeile", type=eine_zeile, metavar="TEXT", help="one unknown line after the acquisition")
    a = p.parse_args()
    fehler = Fehler(a.vertauscht, a.tot, a.hoechste_fahrstufe, a.nicht_zurueck_auf_0, a.nur_eine_richtung)
    mac = a.mac or (ZWEITE_MAC if a.zweites_geraet else ERSTE_MAC)
    name = "TARVOK-2" if a.zweites_geraet else "TARVOK"
    beginn = time.monotonic()

    if a.nur_suchen:
        suche = Suche(a.adresse)
        gefunden = suche.finden(a.dienst, a.frist)
        if gefunden is None:
            scheitern(f"no WiThrottle service found within {a.frist} s")
        ausgeben(f"gefunden {gefunden[0]} {gefunden[1]} {gefunden[2]} {time.monotonic() - beginn:.2f}")
        sys.stdin.read()
        suche.schliessen()
        return

    ankuendigung = Ankuendigung(a.adresse, a.rundruf, mac)
    ankuendigung.senden()
    ankuendigung.start()
    ausgeben(f"angemeldet {mac} {a.adresse}")

    suche = Suche(a.adresse)
    gefunden = suche.finden(a.dienst, a.frist)
    if gefunden is None:
        scheitern(f"no WiThrottle service found within {a.frist} s")
    dienst, ziel, port, rechner = gefunden
    ausgeben(f"gefunden {dienst} {ziel} {port} {time.monotonic() - beginn:.2f}")
    ausgeben(f"rechner {rechner}")

    if a.nur_anmelden:
        sys.stdin.read()
        ankuendigung.ende.set()
        suche.schliessen()
        return

    verbindung = Verbindung(a.adresse, ziel, port, a.abstand)
    ausgeben("verbunden")
    periode = begruessung_pruefen(verbindung)
    ankuendigung.senden()
    for zeile in (f"N{name}", f"HU{mac.replace(':', '')}", "*+"):
        verbindung.befehl(zeile)
    threading.Thread(target=herzschlag, args=(verbindung, periode), daemon=True).start()
    verbindung.befehl(f"M0+{LOK}<;>{LOK}")
    uebernahme_pruefen(verbindung)
    ausgeben("uebernommen")
    if a.unbekannte_zeile is not None:
        verbindung.befehl(a.unbekannte_zeile)
        ausgeben(f"unbekannte_zeile {a.unbekannte_zeile}")

    weiter = queue.Queue()

    def stdin_lesen():
        for zeile in sys.stdin:
            weiter.put(zeile.strip())
        weiter.put(None)

    def auf_weiter_warten():
        """True on "weiter"; False once the server has ended the connection."""
        while not verbindung.zu.is_set():
            try:
                zeile = weiter.get(timeout=0.1)
            except queue.Empty:
                continue
            if zeile == "weiter":
                return True
            if zeile is None:
                verbindung.zu.wait()
        return False

    if a.halten:
        threading.Thread(target=stdin_lesen, daemon=True).start()

    alle = schritte(fehler)
    naechster = 0
    grenze = min(a.schritte, len(alle))
    while True:
        while naechster < grenze:
            schluessel, befehle = alle[naechster]
            time.sleep(a.pause)
            anfang = time.monotonic()
            abstand = a.reset_abstand if schluessel == "reset" else None
            for befehl in befehle:
                verbindung.befehl(befehl, abstand)
            naechster += 1
            ausgeben(f"schritt {naechster} {schluessel} {time.monotonic() - anfang:.2f}")
            if naechster == len(alle):
                ausgeben("fertig")
        if not a.halten:
            break
        ausgeben("gehalten")
        if not auf_weiter_warten():
            ausgeben("verbindung_beendet")
            suche.entfernt.wait(5.0)
            break
        grenze = len(alle)

    ankuendigung.ende.set()
    verbindung.schliessen()
    suche.schliessen()


if __name__ == "__main__":
    main()
