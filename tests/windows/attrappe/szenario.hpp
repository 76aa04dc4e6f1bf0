#pragma once

// The scenario the stand-in answers from: what a Windows PC's Network List
// Manager and firewall would say. A UTF-8 text file (a byte-order mark is
// allowed), one record per line; "#" starts a comment line, blank lines
// are left out. A record is a word and then KEY=VALUE pairs; a value with
// blanks or quotes is quoted, "..." with "" for a quote inside (so that
// Windows paths need no escapes: anwendung="C:\Program Files\x.exe"). An
// unknown word or key, a key given twice or a bad value refuses the whole
// file, and the stand-in says which line in its log.
//
//   netz name=Heimnetz kategorie=oeffentlich adresse=10.78.0.1
//       one network. name (required) and beschreibung (INetwork::GetName,
//       GetDescription; the description is the name unless given);
//       kategorie oeffentlich|privat|domaene or 0|1|2 (GetCategory;
//       default oeffentlich, as Windows 11 puts a new network);
//       adresse, an IPv4 address of the machine: the network is connected
//       through the adapter that has it, which the stand-in looks up
//       (GetAdaptersAddresses, ConvertInterfaceLuidToGuid) for
//       INetworkConnection::GetAdapterId; without adresse, or with
//       konnektivitaet=getrennt, it is a known network that is not
//       connected. konnektivitaet: NLM_CONNECTIVITY as a number or a
//       comma list of getrennt, ipv4_kein_verkehr, ipv6_kein_verkehr,
//       ipv4_subnetz, ipv4_lokal, ipv4_internet, ipv6_subnetz, ipv6_lokal,
//       ipv6_internet (default ipv4_internet,ipv6_kein_verkehr).
//       domaenentyp 0|1|2 (GetDomainType; default 2 for a domain network,
//       else 0). kennung, verbindung, adapter: the network's, the
//       connection's and the adapter's GUID ({...}), where they must be
//       fixed; by default the network's is made from its name (so it stays
//       the same when the file changes), the connection's is the adapter's.
//       Two networks on two adapters are two netz lines.
//
//   profil name=privat an=ja alles_blockieren=nein
//       one of the firewall's profiles, name domaene|privat|oeffentlich:
//       an (FirewallEnabled), alles_blockieren (BlockAllInboundTraffic),
//       eingehend, ausgehend zulassen|blockieren (DefaultInboundAction,
//       DefaultOutboundAction), benachrichtigungen_aus
//       (NotificationsDisabled), unicast_aus
//       (UnicastResponsesToMulticastBroadcastDisabled), ausgenommen (a
//       comma list of interface names, ExcludedInterfaces). A profile not
//       given, and each key not given, has Windows' defaults: on, not all
//       blocked, inbound blocked, outbound allowed, notifications on.
//
//   richtlinie modifizierbarkeit=gruppenrichtlinie
//       modifizierbarkeit ok|gruppenrichtlinie|eingehend_blockiert or
//       0|1|2 (LocalPolicyModifyState, default ok); aktuelle_profile, a
//       comma list of profile names or a number (CurrentProfileTypes; by
//       default the profiles of the connected networks, public without
//       any).
//
//   regel name="TARVOK-Selbsttest (TCP 12090)" aktion=zulassen ...
//       one firewall rule, in the order INetFwRules enumerates them; every
//       value as Windows returns it (the stand-in normalises nothing:
//       Windows gives "LocalSubnet", "10.0.0.1/255.255.255.255",
//       "%SystemRoot%\system32\svchost.exe"). Keys and their properties:
//         name                Name (required)
//         beschreibung        Description
//         anwendung           ApplicationName
//         dienst              ServiceName ("*" for every service)
//         protokoll           Protocol: tcp|udp|icmpv4|icmpv6|alle or a
//                             number (default alle, 256)
//         lokale_ports        LocalPorts   } default "*" for TCP and UDP,
//         entfernte_ports     RemotePorts  } none for other protocols
//         lokale_adressen     LocalAddresses  } default "*"
//         entfernte_adressen  RemoteAddresses }
//         icmp                IcmpTypesAndCodes (default "*" for ICMP)
//         richtung            Direction: ein|aus (default ein)
//         schnittstellen      Interfaces, a comma list of names
//         schnittstellenarten InterfaceTypes (default "All")
//         aktiv               Enabled: ja|nein (default nein)
//         gruppe              Grouping
//         profile             Profiles: alle, a comma list of domaene,
//                             privat, oeffentlich, or a number (default
//                             alle, 0x7FFFFFFF)
//         randdurchlauf       EdgeTraversal and EdgeTraversalOptions:
//                             nein|ja|app|benutzer (deny, allow, defer to
//                             the app, defer to the user; default nein)
//         aktion              Action: zulassen|blockieren (default
//                             zulassen)
//         paket               LocalAppPackageId (a Store app's SID)
//         besitzer            LocalUserOwner
//         lokale_benutzer     LocalUserAuthorizedList
//         entfernte_benutzer  RemoteUserAuthorizedList
//         entfernte_rechner   RemoteMachineAuthorizedList
//         sicherheit          SecureFlags (a number, default 0)
//         kennung             the rule's name in the firewall's store in
//                             the registry (default made from the line)
//       A property not given has the value Windows gives a new rule.
//
// Booleans are ja|nein; numbers decimal or 0x hexadecimal.

#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#  define NOMINMAX
#endif
#include <windows.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvok::attrappe {

struct NetzDaten {
    std::wstring name;
    std::wstring beschreibung;
    long kategorie = 0;
    long konnektivitaet = 0;
    long domaenentyp = 0;
    GUID kennung{};
    // The IPv4 address the network is connected through (empty: not
    // connected), and what the stand-in found for it.
    std::string adresse;
    bool hat_verbindung = false;
    bool adapter_gefunden = false;
    bool adapter_fest = false;
    bool verbindung_fest = false;
    GUID adapter{};
    GUID verbindung{};
};

struct ProfilDaten {
    bool an = true;
    bool alles_blockieren = false;
    long eingehend = 0; // NET_FW_ACTION_BLOCK
    long ausgehend = 1; // NET_FW_ACTION_ALLOW
    bool benachrichtigungen_aus = false;
    bool unicast_aus = false;
    std::vector<std::wstring> ausgenommen;
    bool operator==(const ProfilDaten&) const = default;
};

struct RegelDaten {
    std::wstring name;
    std::wstring beschreibung;
    std::wstring anwendung;
    std::wstring dienst;
    long protokoll = 256;
    std::wstring lokale_ports;
    std::wstring entfernte_ports;
    std::wstring lokale_adressen = L"*";
    std::wstring entfernte_adressen = L"*";
    std::wstring icmp;
    long richtung = 1; // NET_FW_RULE_DIR_IN
    std::vector<std::wstring> schnittstellen;
    std::wstring schnittstellenarten = L"All";
    bool aktiv = false;
    std::wstring gruppe;
    long profile = 0x7FFFFFFF;
    long randdurchlauf = 0; // NET_FW_EDGE_TRAVERSAL_TYPE_DENY
    long aktion = 1;        // NET_FW_ACTION_ALLOW
    std::wstring paket;
    std::wstring besitzer;
    std::wstring lokale_benutzer;
    std::wstring entfernte_benutzer;
    std::wstring entfernte_rechner;
    long sicherheit = 0;
    std::wstring kennung;
    bool operator==(const RegelDaten&) const = default;
};

// The profiles in the order of their bits: domain 1, private 2, public 4.
inline constexpr std::array<long, 3> profilbits{1, 2, 4};

struct Szenario {
    std::vector<NetzDaten> netze;
    std::array<ProfilDaten, 3> profile{};
    long modifizierbarkeit = 0;
    std::optional<long> aktuelle_profile;
    std::vector<std::shared_ptr<const RegelDaten>> regeln;

    // CurrentProfileTypes as Windows derives it from the connected networks.
    long aktuelle_profiltypen() const;
    // What the Network List Manager says of all networks together.
    long gesamtkonnektivitaet() const;
    // Whether the firewall's part differs from another scenario's.
    bool firewall_wie(const Szenario& anderes) const;
};

// The profile bit of a network category (public 0, private 1, domain 2).
long profil_der_kategorie(long kategorie);

// Reads a scenario; nothing, with the line and what is wrong in fehler,
// when the text is not one. Adapters are not looked up here.
std::optional<Szenario> szenario_lesen(std::string_view text, std::string& fehler);

// A GUID made from a text, the same for the same text.
GUID guid_aus(std::string_view text);

std::wstring breit(std::string_view utf8);
std::string utf8(std::wstring_view breit);
std::string guid_text(const GUID& kennung);

} // namespace tarvok::attrappe
