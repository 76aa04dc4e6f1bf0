#pragma once

#include "platform/ipv4_adresse.hpp"

#include <optional>
#include <string>
#include <vector>

// What Windows says of the networks the PC's addresses belong to and of its
// firewall, as the Network List Manager, the Windows Firewall COM API and
// the group policy's part of the registry report it, in their own numbers
// (NLM_NETWORK_CATEGORY, NET_FW_*, IFTYPE). Plain data, so that what the
// numbers mean can be worked out and tested on every system; only
// os::netzstand_lesen is Windows'. Whatever could not be read stays empty.
namespace tarvok {

// Whom a rule's ApplicationName covers, compared as Windows compares files
// (environment variables expanded, case ignored, the same file by another
// name, such as its short 8.3 name or a drive letter of subst).
enum class RegelProgramm {
    alle,    // no program named: every program
    dieses,  // this program's exe
    anderes, // another program, or a Store app's package
};

// One inbound or outbound rule, of the local store (INetFwPolicy2::Rules)
// or of group policy.
struct FirewallRegel {
    std::string name{};
    bool aktiv = false;               // Enabled
    long richtung = 0;                // NET_FW_RULE_DIRECTION
    long aktion = 0;                  // NET_FW_ACTION
    long profile = 0;                 // NET_FW_PROFILE_TYPE2 bits
    long protokoll = 0;               // an IANA protocol number, or NET_FW_IP_PROTOCOL_ANY
    std::string lokale_ports{};       // "*", "12090", "5000-5010,12090", or a keyword such as "RPC"
    std::string entfernte_ports{};    // RemotePorts, in the same form
    std::string lokale_adressen{};    // LocalAddresses: "*", addresses, ranges, keywords; comma-separated
    std::string entfernte_adressen{}; // RemoteAddresses, in the same form
    std::string schnittstellenarten{}; // "All", or some of "Lan", "Wireless", "RemoteAccess"
    bool bestimmte_schnittstellen = false; // Interfaces: only on the adapters it names
    bool randueberquerung = false;    // EdgeTraversal, or EdgeTraversalOptions other than deny
    long sicherheit = 0;              // SecureFlags (INetFwRule3): IPsec required, a NET_FW_AUTHENTICATE_TYPE
    // Local users or remote users or machines authorized (INetFwRule3):
    // only their traffic meets the rule.
    bool bestimmte_nutzer = false;
    std::string dienst{};             // ServiceName: empty for every process, "*" for every service
    RegelProgramm programm = RegelProgramm::alle; // also from LocalAppPackageId and LocalUserOwner

    bool operator==(const FirewallRegel&) const = default;
};

// The settings of one firewall profile (domain, private, public).
struct FirewallProfil {
    std::optional<bool> an{};                         // FirewallEnabled
    std::optional<bool> alles_eingehende_blockiert{}; // BlockAllInboundTraffic
    std::optional<long> eingehend_standard{};         // DefaultInboundAction, a NET_FW_ACTION

    bool operator==(const FirewallProfil&) const = default;
};

// What group policy sets for the firewall, from
// HKLM\SOFTWARE\Policies\Microsoft\WindowsFirewall, which every user may
// read; it overrides the local settings of the same name. An item that the
// policy does not set stays empty: there the local setting holds.
struct Gruppenrichtlinie {
    struct Profil {
        std::optional<bool> an{};                         // EnableFirewall
        std::optional<bool> alles_eingehende_blockiert{}; // DoNotAllowExceptions
        std::optional<long> eingehend_standard{};         // DefaultInboundAction, a NET_FW_ACTION
        // AllowLocalPolicyMerge: false when the local store's rules do not
        // apply in this profile, only the policy's.
        std::optional<bool> lokale_regeln_gelten{};

        bool operator==(const Profil&) const = default;
    };
    Profil domaene{};
    Profil privat{};
    Profil oeffentlich{};
    // The policy's rules (its FirewallRules value entries). Nothing if any
    // of them could not be read or understood: a list with gaps could hide
    // the rule that matters.
    std::optional<std::vector<FirewallRegel>> regeln{};

    bool operator==(const Gruppenrichtlinie&) const = default;
};

// One network the PC is connected to: the one of the adapter that has one
// of the addresses asked about.
struct Netzanschluss {
    Ipv4Adresse adresse{};            // the PC's address asked about
    int praefix = 32;                 // its subnet's prefix length, where the adapter is found
    std::optional<long> kategorie{};  // NLM_NETWORK_CATEGORY
    std::string netzname{};           // as Windows shows it
    std::optional<long> adapterart{}; // the adapter's IFTYPE

    bool operator==(const Netzanschluss&) const = default;
};

struct WindowsNetzstand {
    // One entry for each address asked about, in the order asked.
    std::vector<Netzanschluss> netze{};

    FirewallProfil domaene{};
    FirewallProfil privat{};
    FirewallProfil oeffentlich{};
    // The local store's rules. Nothing if any rule could not be read: a
    // list with gaps could hide the rule that matters.
    std::optional<std::vector<FirewallRegel>> regeln{};
    // Nothing if the policy's key exists but could not be read; an empty
    // one where no policy is set.
    std::optional<Gruppenrichtlinie> richtlinie{};

    bool operator==(const WindowsNetzstand&) const = default;
};

} // namespace tarvok
