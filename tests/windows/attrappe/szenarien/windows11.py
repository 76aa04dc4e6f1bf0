"""The inbound firewall rules of a fresh Windows 11 install (English, 23H2),
as scenario lines for the stand-in (tests/windows/attrappe/szenario.hpp).

Modelled, not captured: written from general knowledge of what Windows
ships (its rule groups, their ports, services and programs, which are on
and which off, the per-user rules of the Store apps), not read off a PC.
Names, numbers and the exact set differ from a real PC; what matters for
the program's diagnosis is there: rules for other programs and services on
the program's ports (mDNS on UDP 5353 for the DNS client and for Edge),
service rules and "*" service rules, rules for one profile only, disabled
groups (File and Printer Sharing, Remote Desktop), and Store-app rules that
have a package SID and an owner but no program path.
"""

import hashlib

SVCHOST = r"%SystemRoot%\system32\svchost.exe"
SYSTEM = "System"
# The first user of the PC, who owns the Store apps' rules.
BESITZER = "S-1-5-21-1004336348-1177238915-682003330-1001"


def zitat(wert):
    return '"' + str(wert).replace('"', '""') + '"'


def zeile(**felder):
    """One regel line; keys as the scenario names them, None left out."""
    teile = ["regel"]
    for schluessel, wert in felder.items():
        if wert is None:
            continue
        teile.append(f"{schluessel}={zitat(wert)}")
    return " ".join(teile)


def gruppe(nummer):
    return f"@FirewallAPI.dll,-{nummer}"


PROFIL_NAMEN = {"domaene": "Domain", "privat": "Private", "oeffentlich": "Public"}


def kernnetz():
    g = gruppe(25000)
    icmp6 = [
        ("Destination Unreachable", "1:*"), ("Packet Too Big", "2:*"), ("Time Exceeded", "3:*"),
        ("Parameter Problem", "4:*"), ("Neighbor Discovery Solicitation", "135:*"),
        ("Neighbor Discovery Advertisement", "136:*"), ("Router Advertisement", "134:*"),
        ("Router Solicitation", "133:*"), ("Multicast Listener Query", "130:*"),
        ("Multicast Listener Report", "131:*"), ("Multicast Listener Report v2", "143:*"),
        ("Multicast Listener Done", "132:*"),
    ]
    regeln = []
    for name, art in icmp6:
        entfernt = "fe80::/64" if name == "Router Advertisement" else (
            "LocalSubnet" if name.startswith("Multicast") else None)
        regeln.append(zeile(name=f"Core Networking - {name} (ICMPv6-In)", beschreibung=f"{name} messages.",
                            anwendung=SYSTEM, protokoll="icmpv6", icmp=art, entfernte_adressen=entfernt,
                            aktiv="ja", gruppe=g))
    regeln += [
        zeile(name="Core Networking - Destination Unreachable Fragmentation Needed (ICMPv4-In)",
              beschreibung="Destination Unreachable Fragmentation Needed error messages.", anwendung=SYSTEM,
              protokoll="icmpv4", icmp="3:4", aktiv="ja", gruppe=g),
        zeile(name="Core Networking - Dynamic Host Configuration Protocol (DHCP-In)",
              beschreibung="Allows DHCP messages for stateful auto-configuration.", anwendung=SVCHOST,
              dienst="dhcp", protokoll="udp", lokale_ports="68", entfernte_ports="67", aktiv="ja", gruppe=g),
        zeile(name="Core Networking - Dynamic Host Configuration Protocol for IPv6(DHCPV6-In)",
              beschreibung="Allows DHCPV6 messages for stateful and stateless configuration.", anwendung=SVCHOST,
              dienst="dhcp", protokoll="udp", lokale_ports="546", entfernte_ports="547", aktiv="ja", gruppe=g),
        zeile(name="Core Networking - Internet Group Management Protocol (IGMP-In)",
              beschreibung="IGMP messages are sent and received by nodes to create, join and depart multicast groups.",
              anwendung=SYSTEM, protokoll="2", aktiv="ja", gruppe=g),
        zeile(name="Core Networking - IPHTTPS (TCP-In)",
              beschreibung="Inbound TCP rule to allow IPHTTPS tunneling technology to provide connectivity across "
                           "HTTP proxies and firewalls.",
              anwendung=SYSTEM, protokoll="tcp", lokale_ports="IPHTTPSIn", aktiv="ja", gruppe=g),
        zeile(name="Core Networking - IPv6 (IPv6-In)",
              beschreibung="Inbound rule required to permit IPv6 traffic for ISATAP and 6to4 tunneling services.",
              anwendung=SYSTEM, protokoll="41", aktiv="ja", gruppe=g),
        zeile(name="Core Networking - Teredo (UDP-In)",
              beschreibung="Inbound UDP rule to allow Teredo edge traversal.", anwendung=SVCHOST, dienst="iphlpsvc",
              protokoll="udp", lokale_ports="Teredo", randdurchlauf="ja", aktiv="ja", gruppe=g),
    ]
    # Core Networking Diagnostics: off on a fresh install.
    for profil in ("domaene", "privat,oeffentlich"):
        namen = "/".join(PROFIL_NAMEN[p] for p in profil.split(","))
        for protokoll, art in (("icmpv4", "8:*"), ("icmpv6", "128:*")):
            regeln.append(zeile(
                name=f"Core Networking Diagnostics - ICMP Echo Request (ICMPv{protokoll[-1]}-In)",
                beschreibung=f"ICMP Echo Request messages are sent as ping requests to other nodes. ({namen})",
                anwendung=SYSTEM, protokoll=protokoll, icmp=art, profile=profil,
                entfernte_adressen=None if profil == "domaene" else "LocalSubnet", aktiv="nein",
                gruppe=gruppe(27000)))
    return regeln


def datei_und_drucker():
    """File and Printer Sharing: off until the user turns sharing on; once
    for the domain profile and once for private and public."""
    g = gruppe(28502)
    vorlagen = [
        ("File and Printer Sharing (Echo Request - ICMPv4-In)", dict(anwendung=SYSTEM, protokoll="icmpv4", icmp="8:*")),
        ("File and Printer Sharing (Echo Request - ICMPv6-In)", dict(anwendung=SYSTEM, protokoll="icmpv6", icmp="128:*")),
        ("File and Printer Sharing (LLMNR-UDP-In)", dict(anwendung=SVCHOST, dienst="dnscache", protokoll="udp",
                                                         lokale_ports="5355")),
        ("File and Printer Sharing (NB-Datagram-In)", dict(anwendung=SYSTEM, protokoll="udp", lokale_ports="138")),
        ("File and Printer Sharing (NB-Name-In)", dict(anwendung=SYSTEM, protokoll="udp", lokale_ports="137")),
        ("File and Printer Sharing (NB-Session-In)", dict(anwendung=SYSTEM, protokoll="tcp", lokale_ports="139")),
        ("File and Printer Sharing (SMB-In)", dict(anwendung=SYSTEM, protokoll="tcp", lokale_ports="445")),
        ("File and Printer Sharing (Spooler Service - RPC)",
         dict(anwendung=r"%SystemRoot%\system32\spoolsv.exe", dienst="Spooler", protokoll="tcp", lokale_ports="RPC")),
        ("File and Printer Sharing (Spooler Service - RPC-EPMAP)",
         dict(anwendung=SVCHOST, dienst="RPCSS", protokoll="tcp", lokale_ports="RPC-EPMap")),
    ]
    regeln = []
    for name, felder in vorlagen:
        for profil in ("domaene", "privat,oeffentlich"):
            regeln.append(zeile(name=name, beschreibung=f"Inbound rule for File and Printer Sharing. [{name}]",
                                profile=profil, entfernte_adressen=None if profil == "domaene" else "LocalSubnet",
                                aktiv="nein", gruppe=g, **felder))
    regeln.append(zeile(name="File and Printer Sharing over SMBDirect (iWARP-In)",
                        beschreibung="Inbound rule for File and Printer Sharing over SMBDirect to allow iWARP",
                        anwendung=SYSTEM, protokoll="tcp", lokale_ports="5445", aktiv="nein", gruppe=gruppe(28602)))
    return regeln


def netzwerkerkennung():
    """Network Discovery: on in the private profile, off elsewhere."""
    g = gruppe(32752)
    vorlagen = [
        ("Network Discovery (LLMNR-UDP-In)", dict(anwendung=SVCHOST, dienst="dnscache", protokoll="udp",
                                                  lokale_ports="5355")),
        ("Network Discovery (NB-Datagram-In)", dict(anwendung=SYSTEM, protokoll="udp", lokale_ports="138")),
        ("Network Discovery (NB-Name-In)", dict(anwendung=SYSTEM, protokoll="udp", lokale_ports="137")),
        ("Network Discovery (Pub-WSD-In)", dict(anwendung=SVCHOST, dienst="fdrespub", protokoll="udp",
                                                lokale_ports="3702")),
        ("Network Discovery (SSDP-In)", dict(anwendung=SVCHOST, dienst="Ssdpsrv", protokoll="udp",
                                             lokale_ports="1900")),
        ("Network Discovery (UPnP-In)", dict(anwendung=SYSTEM, protokoll="tcp", lokale_ports="2869")),
        ("Network Discovery (WSD Events-In)", dict(anwendung=SYSTEM, protokoll="tcp", lokale_ports="5357")),
        ("Network Discovery (WSD EventsSecure-In)", dict(anwendung=SYSTEM, protokoll="tcp", lokale_ports="5358")),
        ("Network Discovery (WSD-In)", dict(anwendung=SVCHOST, dienst="fdPHost", protokoll="udp",
                                            lokale_ports="3702")),
    ]
    regeln = []
    for name, felder in vorlagen:
        for profil in ("domaene", "privat", "oeffentlich"):
            regeln.append(zeile(name=name, beschreibung=f"Inbound rule for Network Discovery. [{name}]",
                                profile=profil, entfernte_adressen=None if profil == "domaene" else "LocalSubnet",
                                aktiv="ja" if profil == "privat" else "nein", gruppe=g, **felder))
    return regeln


def uebertragen_und_medien():
    regeln = []
    g = gruppe(36001)
    # Cast to Device: on, with its own address keyword for the public
    # profile.
    regeln += [
        zeile(name="Cast to Device functionality (qWave-TCP-In)",
              beschreibung="Inbound rule for the Cast to Device functionality to allow use of the Quality Windows "
                           "Audio Video Experience Service.",
              anwendung=SVCHOST, dienst="QWAVE", protokoll="tcp", lokale_ports="2177",
              entfernte_adressen="PlayToDevice", profile="privat,oeffentlich", aktiv="ja", gruppe=g),
        zeile(name="Cast to Device functionality (qWave-UDP-In)",
              beschreibung="Inbound rule for the Cast to Device functionality to allow use of the Quality Windows "
                           "Audio Video Experience Service.",
              anwendung=SVCHOST, dienst="QWAVE", protokoll="udp", lokale_ports="2177",
              entfernte_adressen="PlayToDevice", profile="privat,oeffentlich", aktiv="ja", gruppe=g),
        zeile(name="Cast to Device SSDP Discovery (UDP-In)",
              beschreibung="Inbound rule to allow discovery of Cast to Device targets using SSDP",
              anwendung=SVCHOST, dienst="SSDPSRV", protokoll="udp", lokale_ports="PlayToDiscovery",
              profile="oeffentlich", aktiv="ja", gruppe=g),
        zeile(name="Cast to Device UPnP Events (TCP-In)",
              beschreibung="Inbound rule to allow receiving UPnP Events from Cast to Device targets",
              anwendung=SYSTEM, protokoll="tcp", lokale_ports="2869", entfernte_adressen="PlayToDevice",
              profile="oeffentlich", aktiv="ja", gruppe=g),
    ]
    for art, protokoll, ports, programm in (
            ("HTTP-Streaming-In", "tcp", "10246", SYSTEM),
            ("RTCP-Streaming-In", "udp", None, r"%SystemRoot%\system32\mdeserver.exe"),
            ("RTSP-Streaming-In", "tcp", "23554,23555,23556", r"%SystemRoot%\system32\mdeserver.exe")):
        for profil, entfernt in (("domaene", None), ("privat", "LocalSubnet"), ("oeffentlich", "PlayToDevice")):
            regeln.append(zeile(name=f"Cast to Device streaming server ({art})",
                                beschreibung=f"Inbound rule for the Cast to Device server to allow streaming ({art}).",
                                anwendung=programm, protokoll=protokoll, lokale_ports=ports,
                                entfernte_adressen=entfernt, profile=profil, aktiv="ja", gruppe=g))
    # mDNS, the DNS client's: on in every profile, on public from the local
    # subnet only. Port 5353, like the program's own responder.
    for profil, entfernt in (("domaene", None), ("privat", None), ("oeffentlich", "LocalSubnet")):
        regeln.append(zeile(name="mDNS (UDP-In)", beschreibung="Inbound rule for mDNS traffic [UDP]",
                            anwendung=SVCHOST, dienst="dnscache", protokoll="udp", lokale_ports="5353",
                            entfernte_adressen=entfernt, profile=profil, aktiv="ja", gruppe=gruppe(37302)))
    regeln.append(zeile(name="Microsoft Edge (mDNS-In)", beschreibung="Inbound rule for Microsoft Edge to allow mDNS traffic.",
                        anwendung=r"C:\Program Files (x86)\Microsoft\Edge\Application\msedge.exe", protokoll="udp",
                        lokale_ports="5353", aktiv="ja", gruppe="Microsoft Edge"))
    regeln += [
        zeile(name="DIAL protocol server (HTTP-In)",
              beschreibung="Inbound rule for DIAL protocol server to allow remote control of Apps using HTTP.",
              anwendung=SYSTEM, protokoll="tcp", lokale_ports="10247", profile="domaene,privat", aktiv="ja",
              gruppe=gruppe(37101)),
        zeile(name="AllJoyn Router (TCP-In)", beschreibung="Inbound rule for AllJoyn Router traffic [TCP]",
              anwendung=SVCHOST, dienst="AJRouter", protokoll="tcp", lokale_ports="9955", profile="domaene,privat",
              randdurchlauf="ja", aktiv="ja", gruppe=gruppe(37002)),
        zeile(name="AllJoyn Router (UDP-In)", beschreibung="Inbound rule for AllJoyn Router traffic [UDP]",
              anwendung=SVCHOST, dienst="AJRouter", protokoll="udp", profile="domaene,privat", aktiv="ja",
              gruppe=gruppe(37002)),
        zeile(name="Microsoft Media Foundation Network Source IN [TCP 554]",
              beschreibung="Allow inbound TCP traffic on port 554 for RTSP streaming",
              anwendung=r"%SystemRoot%\system32\svchost.exe", protokoll="tcp", lokale_ports="554,8554-8558",
              aktiv="ja", gruppe=gruppe(54001)),
        zeile(name="Microsoft Media Foundation Network Source IN [UDP 5004-5009]",
              beschreibung="Allow inbound UDP traffic on ports 5004-5009 for RTP streaming",
              anwendung=r"%SystemRoot%\system32\svchost.exe", protokoll="udp", lokale_ports="5000-5020",
              aktiv="ja", gruppe=gruppe(54001)),
    ]
    for name, felder in (
            ("Windows Media Player (UDP-In)", dict(anwendung=r"%ProgramFiles(x86)%\Windows Media Player\wmplayer.exe",
                                                   protokoll="udp")),
            ("Windows Media Player x86 (UDP-In)", dict(anwendung=r"%ProgramFiles%\Windows Media Player\wmplayer.exe",
                                                       protokoll="udp")),
            ("Windows Media Player Network Sharing Service (HTTP-Streaming-In)",
             dict(anwendung=SYSTEM, protokoll="tcp", lokale_ports="10243")),
            ("Windows Media Player Network Sharing Service (qWave-TCP-In)",
             dict(anwendung=SVCHOST, dienst="QWAVE", protokoll="tcp", lokale_ports="2177")),
            ("Windows Media Player Network Sharing Service (qWave-UDP-In)",
             dict(anwendung=SVCHOST, dienst="QWAVE", protokoll="udp", lokale_ports="2177")),
            ("Windows Media Player Network Sharing Service (SSDP-In)",
             dict(anwendung=SVCHOST, dienst="SSDPSRV", protokoll="udp", lokale_ports="1900")),
            ("Windows Media Player Network Sharing Service (Streaming-UDP-In)",
             dict(anwendung=r"%ProgramFiles%\Windows Media Player\wmpnetwk.exe", protokoll="udp",
                  lokale_ports="1024-5000,5004,5005")),
            ("Windows Media Player Network Sharing Service (TCP-In)",
             dict(anwendung=r"%ProgramFiles%\Windows Media Player\wmpnetwk.exe", protokoll="tcp")),
            ("Windows Media Player Network Sharing Service (UDP-In)",
             dict(anwendung=r"%ProgramFiles%\Windows Media Player\wmpnetwk.exe", protokoll="udp")),
            ("Windows Media Player Network Sharing Service (UPnP-In)",
             dict(anwendung=SYSTEM, protokoll="tcp", lokale_ports="2869"))):
        for profil in ("domaene", "privat,oeffentlich"):
            regeln.append(zeile(name=name, beschreibung=f"Inbound rule for {name}.", profile=profil,
                                entfernte_adressen=None if profil == "domaene" else "LocalSubnet", aktiv="nein",
                                gruppe=gruppe(31002), **felder))
    return regeln


def verbindungen_und_dienste():
    regeln = []
    # Wi-Fi Direct and Connected Devices: on.
    for name, dienst in (("Wi-Fi Direct Network Discovery (In)", "WlanSvc"),
                         ("Wi-Fi Direct Scan Service Use (In)", "stisvc"),
                         ("Wi-Fi Direct Spooler Use (In)", "Spooler")):
        regeln.append(zeile(name=name, beschreibung=f"Inbound rule to allow {name[:-5]}.", anwendung=SVCHOST,
                            dienst=dienst, profile="oeffentlich", schnittstellenarten="Wireless", aktiv="ja",
                            gruppe=gruppe(36851)))
    regeln += [
        zeile(name="Connected Devices Platform (TCP-In)",
              beschreibung="Inbound rule for Connected Devices Platform traffic", anwendung=SVCHOST,
              dienst="CDPSvc", protokoll="tcp", profile="domaene,privat", aktiv="ja", gruppe=gruppe(37502)),
        zeile(name="Connected Devices Platform (UDP-In)",
              beschreibung="Inbound rule for Connected Devices Platform traffic", anwendung=SVCHOST,
              dienst="CDPSvc", protokoll="udp", profile="domaene,privat", aktiv="ja", gruppe=gruppe(37502)),
        zeile(name="Connected Devices Platform - Wi-Fi Direct Transport (TCP-In)",
              beschreibung="Inbound rule to use Wi-Fi Direct traffic in the Connected Devices Platform.",
              anwendung=SVCHOST, dienst="CDPSvc", protokoll="tcp", profile="oeffentlich", aktiv="ja",
              gruppe=gruppe(37502)),
        zeile(name="Delivery Optimization (TCP-In)",
              beschreibung="Inbound rule to allow Delivery Optimization to connect to remote endpoints",
              anwendung=SVCHOST, dienst="dosvc", protokoll="tcp", lokale_ports="7680", aktiv="ja",
              gruppe="DeliveryOptimization"),
        zeile(name="Delivery Optimization (UDP-In)",
              beschreibung="Inbound rule to allow Delivery Optimization to connect to remote endpoints",
              anwendung=SVCHOST, dienst="dosvc", protokoll="udp", lokale_ports="7680", aktiv="ja",
              gruppe="DeliveryOptimization"),
    ]
    # Remote Desktop: off until it is turned on in the settings.
    for name, felder in (
            ("Remote Desktop - User Mode (TCP-In)", dict(anwendung=SVCHOST, dienst="termservice", protokoll="tcp",
                                                         lokale_ports="3389")),
            ("Remote Desktop - User Mode (UDP-In)", dict(anwendung=SVCHOST, dienst="termservice", protokoll="udp",
                                                         lokale_ports="3389")),
            ("Remote Desktop - Shadow (TCP-In)", dict(anwendung=r"%SystemRoot%\system32\RdpSa.exe", protokoll="tcp",
                                                      randdurchlauf="app"))):
        regeln.append(zeile(name=name, beschreibung=f"Inbound rule for the Remote Desktop service. [{name}]",
                            aktiv="nein", gruppe=gruppe(28752), **felder))
    # Remote Assistance: partly on in the private profile.
    for name, felder, profil, an in (
            ("Remote Assistance (DCOM-In)", dict(anwendung=r"%SystemRoot%\System32\raserver.exe", protokoll="tcp",
                                                 lokale_ports="135"), "domaene", "nein"),
            ("Remote Assistance (PNRP-In)", dict(anwendung=SVCHOST, dienst="PNRPsvc", protokoll="udp",
                                                 lokale_ports="3540"), "domaene,privat", "ja"),
            ("Remote Assistance (PNRP-In)", dict(anwendung=SVCHOST, dienst="PNRPsvc", protokoll="udp",
                                                 lokale_ports="3540"), "oeffentlich", "nein"),
            ("Remote Assistance (RA Server TCP-In)", dict(anwendung=r"%SystemRoot%\System32\raserver.exe",
                                                          protokoll="tcp"), "domaene", "nein"),
            ("Remote Assistance (SSDP TCP-In)", dict(anwendung=SYSTEM, protokoll="tcp", lokale_ports="2869"),
             "domaene,privat", "ja"),
            ("Remote Assistance (SSDP UDP-In)", dict(anwendung=SVCHOST, dienst="Ssdpsrv", protokoll="udp",
                                                     lokale_ports="1900"), "domaene,privat", "ja"),
            ("Remote Assistance (TCP-In)", dict(anwendung=r"%SystemRoot%\System32\msra.exe", protokoll="tcp",
                                                randdurchlauf="benutzer"), "domaene,privat", "ja"),
            ("Remote Assistance (TCP-In)", dict(anwendung=r"%SystemRoot%\System32\msra.exe", protokoll="tcp"),
             "oeffentlich", "nein")):
        regeln.append(zeile(name=name, beschreibung=f"Inbound rule for Remote Assistance. [{name}]", profile=profil,
                            aktiv=an, gruppe=gruppe(33002), **felder))
    # Remote administration groups: off. Some hold for every service ("*").
    verwaltung = [
        ("Remote Event Log Management (NP-In)", gruppe(29252), dict(anwendung=SYSTEM, protokoll="tcp", lokale_ports="445")),
        ("Remote Event Log Management (RPC)", gruppe(29252), dict(anwendung=SVCHOST, dienst="Eventlog", protokoll="tcp",
                                                                  lokale_ports="RPC")),
        ("Remote Event Log Management (RPC-EPMAP)", gruppe(29252), dict(anwendung=SVCHOST, dienst="RPCSS",
                                                                        protokoll="tcp", lokale_ports="RPC-EPMap")),
        ("Remote Event Monitor (RPC)", gruppe(36802), dict(anwendung=SVCHOST, dienst="*", protokoll="tcp",
                                                           lokale_ports="RPC")),
        ("Remote Event Monitor (RPC-EPMAP)", gruppe(36802), dict(anwendung=SVCHOST, dienst="RPCSS", protokoll="tcp",
                                                                 lokale_ports="RPC-EPMap")),
        ("Remote Scheduled Tasks Management (RPC)", gruppe(33252), dict(anwendung=SVCHOST, dienst="schedule",
                                                                        protokoll="tcp", lokale_ports="RPC")),
        ("Remote Scheduled Tasks Management (RPC-EPMAP)", gruppe(33252), dict(anwendung=SVCHOST, dienst="RPCSS",
                                                                              protokoll="tcp", lokale_ports="RPC-EPMap")),
        ("Remote Service Management (NP-In)", gruppe(29502), dict(anwendung=SYSTEM, protokoll="tcp", lokale_ports="445")),
        ("Remote Service Management (RPC)", gruppe(29502), dict(anwendung=r"%SystemRoot%\system32\services.exe",
                                                                dienst="*", protokoll="tcp", lokale_ports="RPC")),
        ("Remote Service Management (RPC-EPMAP)", gruppe(29502), dict(anwendung=SVCHOST, dienst="RPCSS",
                                                                      protokoll="tcp", lokale_ports="RPC-EPMap")),
        ("Remote Volume Management - Virtual Disk Service (RPC)", gruppe(34501),
         dict(anwendung=r"%SystemRoot%\system32\vds.exe", dienst="vds", protokoll="tcp", lokale_ports="RPC")),
        ("Remote Volume Management - Virtual Disk Service Loader (RPC)", gruppe(34501),
         dict(anwendung=r"%SystemRoot%\system32\vdsldr.exe", protokoll="tcp", lokale_ports="RPC")),
        ("Remote Volume Management (RPC-EPMAP)", gruppe(34501), dict(anwendung=SVCHOST, dienst="RPCSS", protokoll="tcp",
                                                                     lokale_ports="RPC-EPMap")),
        ("Windows Management Instrumentation (ASync-In)", gruppe(34251),
         dict(anwendung=r"%systemroot%\system32\wbem\unsecapp.exe", protokoll="tcp")),
        ("Windows Management Instrumentation (DCOM-In)", gruppe(34251), dict(anwendung=SVCHOST, dienst="rpcss",
                                                                             protokoll="tcp", lokale_ports="135")),
        ("Windows Management Instrumentation (WMI-In)", gruppe(34251), dict(anwendung=SVCHOST, dienst="winmgmt",
                                                                            protokoll="tcp")),
        ("Windows Remote Management (HTTP-In)", gruppe(30267), dict(anwendung=SYSTEM, protokoll="tcp",
                                                                    lokale_ports="5985")),
        ("Windows Defender Firewall Remote Management (RPC)", gruppe(30002),
         dict(anwendung=SVCHOST, dienst="policyagent", protokoll="tcp", lokale_ports="RPC")),
        ("Windows Defender Firewall Remote Management (RPC-EPMAP)", gruppe(30002),
         dict(anwendung=SVCHOST, dienst="RPCSS", protokoll="tcp", lokale_ports="RPC-EPMap")),
        ("Performance Logs and Alerts (DCOM-In)", gruppe(34752), dict(anwendung=r"%systemroot%\system32\plasrv.exe",
                                                                      protokoll="tcp", lokale_ports="135")),
        ("Performance Logs and Alerts (TCP-In)", gruppe(34752), dict(anwendung=r"%systemroot%\system32\plasrv.exe",
                                                                     protokoll="tcp")),
        ("Distributed Transaction Coordinator (RPC)", gruppe(33502),
         dict(anwendung=r"%SystemRoot%\system32\msdtc.exe", protokoll="tcp", lokale_ports="RPC")),
        ("Distributed Transaction Coordinator (RPC-EPMAP)", gruppe(33502),
         dict(anwendung=SVCHOST, dienst="RPCSS", protokoll="tcp", lokale_ports="RPC-EPMap")),
        ("Distributed Transaction Coordinator (TCP-In)", gruppe(33502),
         dict(anwendung=r"%SystemRoot%\system32\msdtc.exe", protokoll="tcp")),
        ("iSCSI Service (TCP-In)", gruppe(29002), dict(anwendung=SVCHOST, dienst="Msiscsi", protokoll="tcp")),
        ("Key Management Service (TCP-In)", gruppe(28002), dict(anwendung=r"%SystemRoot%\system32\sppextcomobj.exe",
                                                                dienst="sppsvc", protokoll="tcp", lokale_ports="1688")),
        ("Netlogon Service (NP-In)", gruppe(37681), dict(anwendung=SYSTEM, protokoll="tcp", lokale_ports="445")),
        ("Netlogon Service Authz (RPC)", gruppe(37681), dict(anwendung=r"%SystemRoot%\System32\lsass.exe",
                                                             protokoll="tcp", lokale_ports="RPC")),
        ("BranchCache Content Retrieval (HTTP-In)", gruppe(32752 + 1000), dict(anwendung=SYSTEM, protokoll="tcp",
                                                                               lokale_ports="80")),
        ("BranchCache Hosted Cache Server (HTTP-In)", gruppe(32752 + 1002), dict(anwendung=SYSTEM, protokoll="tcp",
                                                                                 lokale_ports="80,443")),
        ("BranchCache Peer Discovery (WSD-In)", gruppe(32752 + 1004), dict(anwendung=SVCHOST, dienst="PeerDistSvc",
                                                                           protokoll="udp", lokale_ports="3702")),
        ("Proximity sharing over TCP (TCP sharing-In)", gruppe(36251),
         dict(anwendung=r"%SystemRoot%\system32\proximityuxhost.exe", protokoll="tcp")),
        ("Wireless Display (TCP-In)", gruppe(37052), dict(anwendung=r"%systemroot%\system32\WUDFHost.exe",
                                                          protokoll="tcp")),
        ("Wireless Portable Devices (SSDP-In)", gruppe(36502), dict(anwendung=SVCHOST, dienst="Ssdpsrv",
                                                                    protokoll="udp", lokale_ports="1900")),
        ("Wireless Portable Devices (UPnP-In)", gruppe(36502), dict(anwendung=SYSTEM, protokoll="tcp",
                                                                    lokale_ports="2869")),
    ]
    for name, g, felder in verwaltung:
        for profil in ("domaene", "privat,oeffentlich"):
            regeln.append(zeile(name=name, beschreibung=f"Inbound rule for remote administration. [{name}]",
                                profile=profil, entfernte_adressen=None if profil == "domaene" else "LocalSubnet",
                                aktiv="nein", gruppe=g, **felder))
    for name in ("TPM Virtual Smart Card Management (DCOM-In)", "TPM Virtual Smart Card Management (TCP-In)"):
        for profil in ("domaene", "privat,oeffentlich"):
            regeln.append(zeile(name=name, beschreibung="Inbound rule for remote TPM Virtual Smart Card Management.",
                                anwendung=r"%systemroot%\system32\RmtTpmVscMgrSvr.exe", protokoll="tcp",
                                profile=profil, entfernte_adressen=None if profil == "domaene" else "LocalSubnet",
                                aktiv="nein", gruppe=gruppe(36751)))
    for name, protokoll in (("Windows Peer to Peer Collaboration Foundation (PNRP-In)", "udp"),
                            ("Windows Peer to Peer Collaboration Foundation (SSDP-In)", "udp"),
                            ("Windows Peer to Peer Collaboration Foundation (TCP-In)", "tcp"),
                            ("Windows Peer to Peer Collaboration Foundation (WSD-In)", "udp"),
                            ("Windows Collaboration Computer Name Registration Service (PNRP-In)", "udp"),
                            ("Windows Collaboration Computer Name Registration Service (SSDP-In)", "udp")):
        regeln.append(zeile(name=name, beschreibung=f"Inbound rule for {name}.", anwendung=SVCHOST,
                            dienst="PNRPsvc", protokoll=protokoll, aktiv="nein", gruppe=gruppe(32102)))
    return regeln


# The Store apps a fresh Windows 11 has, each with its rules for the first
# user: (display name, package family, how many inbound rules).
STORE_APPS = [
    ("Microsoft Store", "Microsoft.WindowsStore_8wekyb3d8bbwe", 3),
    ("Xbox", "Microsoft.GamingApp_8wekyb3d8bbwe", 3),
    ("Xbox Game Bar", "Microsoft.XboxGamingOverlay_8wekyb3d8bbwe", 3),
    ("Xbox Game Bar Plugin", "Microsoft.XboxGameOverlay_8wekyb3d8bbwe", 2),
    ("Xbox Identity Provider", "Microsoft.XboxIdentityProvider_8wekyb3d8bbwe", 2),
    ("Xbox TCUI", "Microsoft.Xbox.TCUI_8wekyb3d8bbwe", 2),
    ("Gaming Services", "Microsoft.GamingServices_8wekyb3d8bbwe", 2),
    ("Phone Link", "Microsoft.YourPhone_8wekyb3d8bbwe", 3),
    ("Microsoft Teams", "MicrosoftTeams_8wekyb3d8bbwe", 3),
    ("Media Player", "Microsoft.ZuneMusic_8wekyb3d8bbwe", 3),
    ("Movies & TV", "Microsoft.ZuneVideo_8wekyb3d8bbwe", 3),
    ("Microsoft Photos", "Microsoft.Windows.Photos_8wekyb3d8bbwe", 3),
    ("Mail and Calendar", "microsoft.windowscommunicationsapps_8wekyb3d8bbwe", 3),
    ("Microsoft People", "Microsoft.People_8wekyb3d8bbwe", 2),
    ("Microsoft Solitaire Collection", "Microsoft.MicrosoftSolitaireCollection_8wekyb3d8bbwe", 2),
    ("Feedback Hub", "Microsoft.WindowsFeedbackHub_8wekyb3d8bbwe", 2),
    ("Get Help", "Microsoft.GetHelp_8wekyb3d8bbwe", 2),
    ("Microsoft To Do", "Microsoft.Todos_8wekyb3d8bbwe", 2),
    ("Microsoft Clipchamp", "Clipchamp.Clipchamp_yxz26nhyzhsrt", 2),
    ("Windows Web Experience Pack", "MicrosoftWindows.Client.WebExperience_cw5n1h2txyewy", 3),
    ("Microsoft Family", "MicrosoftCorporationII.MicrosoftFamily_8wekyb3d8bbwe", 2),
    ("Quick Assist", "MicrosoftCorporationII.QuickAssist_8wekyb3d8bbwe", 2),
    ("Windows Maps", "Microsoft.WindowsMaps_8wekyb3d8bbwe", 2),
    ("Microsoft Sticky Notes", "Microsoft.MicrosoftStickyNotes_8wekyb3d8bbwe", 2),
    ("Windows Camera", "Microsoft.WindowsCamera_8wekyb3d8bbwe", 2),
    ("Microsoft Bing", "Microsoft.BingSearch_8wekyb3d8bbwe", 2),
    ("MSN Weather", "Microsoft.BingWeather_8wekyb3d8bbwe", 2),
    ("Microsoft News", "Microsoft.BingNews_8wekyb3d8bbwe", 2),
    ("Microsoft 365 (Office)", "Microsoft.MicrosoftOfficeHub_8wekyb3d8bbwe", 3),
    ("Outlook for Windows", "Microsoft.OutlookForWindows_8wekyb3d8bbwe", 3),
    ("Power Automate", "Microsoft.PowerAutomateDesktop_8wekyb3d8bbwe", 2),
    ("Windows Terminal", "Microsoft.WindowsTerminal_8wekyb3d8bbwe", 2),
    ("Dev Home", "Microsoft.Windows.DevHome_8wekyb3d8bbwe", 2),
    ("Microsoft Copilot", "Microsoft.Copilot_8wekyb3d8bbwe", 2),
    ("Snipping Tool", "Microsoft.ScreenSketch_8wekyb3d8bbwe", 2),
    ("Paint", "Microsoft.Paint_8wekyb3d8bbwe", 2),
    ("Windows Security", "Microsoft.SecHealthUI_8wekyb3d8bbwe", 2),
    ("Start", "Microsoft.Windows.StartMenuExperienceHost_cw5n1h2txyewy", 2),
    ("Windows Search", "Microsoft.Windows.Search_cw5n1h2txyewy", 2),
    ("Work or school account", "Microsoft.AAD.BrokerPlugin_cw5n1h2txyewy", 2),
    ("Email and accounts", "Microsoft.AccountsControl_cw5n1h2txyewy", 2),
    ("Your account", "Microsoft.Windows.CloudExperienceHost_cw5n1h2txyewy", 2),
    ("Captive Portal Flow", "Microsoft.Windows.OOBENetworkCaptivePortal_cw5n1h2txyewy", 2),
    ("Narrator QuickStart", "Microsoft.Windows.NarratorQuickStart_8wekyb3d8bbwe", 2),
    ("Cross Device Experience Host", "MicrosoftWindows.CrossDevice_cw5n1h2txyewy", 3),
]

# What each rule of an app lets in: the app's capabilities
# (internetClientServer, privateNetworkClientServer, and a third for apps
# that host a local server).
STORE_ARTEN = [
    dict(profile="alle", entfernte_adressen=None),
    dict(profile="domaene,privat", entfernte_adressen="LocalSubnet"),
    dict(profile="privat", entfernte_adressen="Intranet"),
]


def paket_sid(familie):
    """A package SID of the form Windows derives from the package family:
    S-1-15-2- and seven numbers (here from a hash of the name)."""
    h = hashlib.sha256(familie.encode()).digest()
    zahlen = [int.from_bytes(h[4 * i:4 * i + 4], "little") for i in range(7)]
    return "S-1-15-2-" + "-".join(str(z) for z in zahlen)


def store_regel(name, familie, art):
    return zeile(name=name, beschreibung=name, paket=paket_sid(familie), besitzer=BESITZER,
                 aktiv="ja", gruppe=f"@{{{familie.split('_')[0]}?ms-resource://{familie.split('_')[0]}/resources/"
                                    f"AppDisplayName}}", **STORE_ARTEN[art])


def store_apps():
    regeln = []
    for name, familie, anzahl in STORE_APPS:
        for art in range(anzahl):
            regeln.append(store_regel(name, familie, art))
    return regeln


def ausgehend():
    """A few of the outbound rules, which the program's reading must leave
    out."""
    g = gruppe(25000)
    return [
        zeile(name="Core Networking - DNS (UDP-Out)", beschreibung="Outbound rule to allow DNS requests.",
              anwendung=SVCHOST, dienst="dnscache", protokoll="udp", entfernte_ports="53", richtung="aus",
              aktiv="ja", gruppe=g),
        zeile(name="Core Networking - Dynamic Host Configuration Protocol (DHCP-Out)",
              beschreibung="Allows DHCP messages for stateful auto-configuration.", anwendung=SVCHOST,
              dienst="dhcp", protokoll="udp", lokale_ports="68", entfernte_ports="67", richtung="aus", aktiv="ja",
              gruppe=g),
        zeile(name="Core Networking - Group Policy (TCP-Out)", beschreibung="Outbound rule to allow remote RPC traffic for Group Policy updates.",
              anwendung=SVCHOST, protokoll="tcp", richtung="aus", profile="domaene", aktiv="ja", gruppe=g),
        zeile(name="Core Networking - IPHTTPS (TCP-Out)", beschreibung="Outbound TCP rule to allow IPHTTPS tunneling.",
              anwendung=SVCHOST, dienst="iphlpsvc", protokoll="tcp", entfernte_ports="IPHTTPSOut", richtung="aus",
              aktiv="ja", gruppe=g),
        zeile(name="mDNS (UDP-Out)", beschreibung="Outbound rule for mDNS traffic [UDP]", anwendung=SVCHOST,
              dienst="dnscache", protokoll="udp", entfernte_ports="5353", richtung="aus", aktiv="ja",
              gruppe=gruppe(37302)),
        zeile(name="File and Printer Sharing (SMB-Out)", beschreibung="Outbound rule for File and Printer Sharing.",
              anwendung=SYSTEM, protokoll="tcp", entfernte_ports="445", richtung="aus", aktiv="nein",
              gruppe=gruppe(28502)),
    ]


def regeln():
    """The whole set, in an order like the one Windows enumerates in."""
    return (kernnetz() + datei_und_drucker() + netzwerkerkennung() + uebertragen_und_medien() +
            verbindungen_und_dienste() + store_apps() + ausgehend())


def fuellregeln(anzahl):
    """More rules of the kinds a PC collects over the years (programs'
    first-start pairs, installers' port rules, more Store apps), to make up
    a set of a given size for a benchmark."""
    regeln = []
    i = 0
    while len(regeln) < anzahl:
        art = i % 3
        if art == 0:
            programm = rf"C:\Program Files\Hersteller {i // 3}\programm{i}.exe"
            for protokoll in ("tcp", "udp"):
                regeln.append(zeile(name=f"Programm {i}", beschreibung=f"Programm {i}", anwendung=programm,
                                    protokoll=protokoll, profile="privat", randdurchlauf="benutzer", aktiv="ja"))
        elif art == 1:
            regeln.append(zeile(name=f"Dienst {i} (TCP {20000 + i})", anwendung=rf"C:\Program Files\Dienst {i}\dienst.exe",
                                protokoll="tcp", lokale_ports=str(20000 + i), entfernte_adressen="LocalSubnet",
                                aktiv="ja"))
        else:
            regeln.append(store_regel(f"App {i}", f"Hersteller.App{i}_abcdefghijklm", i % len(STORE_ARTEN)))
        i += 1
    return regeln[:anzahl]
