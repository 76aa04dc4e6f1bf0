#!/usr/bin/python3
"""python-zeroconf on the observer's side of the mDNS checks.

  zeroconf_gegenprobe.py sehen ADRESSE NAME
      Browses _withrottle._tcp on the interface with ADRESSE. When NAME is
      found, prints one line "gefunden <json>" (server, addresses, port, TXT
      as get_service_info reports them); when it is removed, "entfernt".
      Ends after the removal, or after 60 s.

  zeroconf_gegenprobe.py veroeffentlichen ADRESSE NAME SERVER
      Registers NAME (without allowing a new name) for ADRESSE, port 12090,
      prints "registriert" and keeps it until a line "stopp" arrives or
      stdin ends; then unregisters and prints "beendet".

Only /usr/bin/python3 has the Debian package python3-zeroconf.
"""

import json
import socket
import sys
import threading

from zeroconf import IPVersion, ServiceBrowser, ServiceInfo, Zeroconf

TYP = "_withrottle._tcp.local."


def ausgeben(text):
    print(text, flush=True)


def sehen(adresse, name):
    zc = Zeroconf(interfaces=[adresse], ip_version=IPVersion.V4Only)
    voll = name + "." + TYP
    weg = threading.Event()
    gesehen = threading.Event()

    def aufloesen():
        info = zc.get_service_info(TYP, voll, 3000)
        while info is None and not weg.is_set():
            info = zc.get_service_info(TYP, voll, 3000)
        if info is None:
            return
        ausgeben("gefunden " + json.dumps({
            "name": info.name,
            "server": info.server,
            "adressen": info.parsed_addresses(),
            "port": info.port,
            "txt": {k.decode(): (v.decode() if v is not None else None) for k, v in info.properties.items()},
        }))
        gesehen.set()

    class Zuhoerer:
        def add_service(self, zc_, typ, n):
            if n == voll:
                threading.Thread(target=aufloesen, daemon=True).start()

        def remove_service(self, zc_, typ, n):
            if n == voll and gesehen.is_set():
                ausgeben("entfernt")
                weg.set()

        def update_service(self, zc_, typ, n):
            pass

    ServiceBrowser(zc, TYP, Zuhoerer())
    weg.wait(60)
    zc.close()


def veroeffentlichen(adresse, name, server):
    zc = Zeroconf(interfaces=[adresse], ip_version=IPVersion.V4Only)
    info = ServiceInfo(TYP, name + "." + TYP, addresses=[socket.inet_aton(adresse)], port=12090,
                       properties={"version": "2.0"}, server=server)
    zc.register_service(info, allow_name_change=False)
    ausgeben("registriert")
    for zeile in sys.stdin:
        if zeile.strip() == "stopp":
            break
    zc.unregister_service(info)
    zc.close()
    ausgeben("beendet")


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "sehen":
        sehen(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 5 and sys.argv[1] == "veroeffentlichen":
        veroeffentlichen(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        sys.exit(__doc__)
