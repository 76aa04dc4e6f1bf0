#pragma once

#include "platform/ipv4_adresse.hpp"

#include <optional>
#include <string>
#include <vector>

// What Windows says of the network a PC address belongs to and of its
// firewall, as the Network List Manager and the Windows Firewall COM API
// report it, in their own numbers (NLM_NETWORK_CATEGORY, NET_FW_*, IFTYPE).
// Plain data, so that what the numbers mean can be worked out and tested on
// every system; only os::netzstand_lesen is Windows'. Whatever could not be
// read stays empty.
namespace tarvok {

// Whom a rule's ApplicationName covers, compared as Windows compares paths
// (environment variables expanded, case ignored).
enum class RegelProgramm {
    alle,    // no program named: every program
    dieses,  // this program's exe
    anderes, // another program
};

// One rule of INetFwPolicy2::Rules.
struct FirewallRegel {
    std::string name{};
    bool aktiv = false;               // Enabled
    long richtung = 0;                // NET_FW_RULE_DIRECTION
    long aktion = 0;                  // NET_FW_ACTION
    long profile = 0;                 // NET_FW_PROFILE_TYPE2 bits
    long protokoll = 0;               // an IANA protocol number, or NET_FW_IP_PROTOCOL_ANY
    std::string lokale_ports{};       // "*", "12090", "5000-5010,12090", or a keyword such as "RPC"
    std::string entfernte_adressen{}; // "*", "LocalSubnet", addresses, ranges, keywords; comma-separated
    std::string schnittstellenarten{}; // "All", or some of "Lan", "Wireless", "RemoteAccess"
    std::string dienst{};             // ServiceName: empty for every process
    RegelProgramm programm = RegelProgramm::alle;

    bool operator==(const FirewallRegel&) const = default;
};

// The settings of one firewall profile (domain, private, public).
struct FirewallProfil {
    std::optional<bool> an{};                         // FirewallEnabled
    std::optional<bool> alles_eingehende_blockiert{}; // BlockAllInboundTraffic
    std::optional<long> eingehend_standard{};         // DefaultInboundAction, a NET_FW_ACTION

    bool operator==(const FirewallProfil&) const = default;
};

struct WindowsNetzstand {
    // The network of the adapter that has the address.
    std::optional<long> kategorie{}; // NLM_NETWORK_CATEGORY
    std::string netzname{};          // as Windows shows it
    std::optional<long> adapterart{}; // the adapter's IFTYPE

    FirewallProfil domaene{};
    FirewallProfil privat{};
    FirewallProfil oeffentlich{};
    // LocalPolicyModifyState, a NET_FW_MODIFY_STATE: whether group policy
    // overrides the local settings and rules read here.
    std::optional<long> lokale_richtlinie{};
    // Nothing if any rule could not be read: a list with gaps could hide
    // the rule that matters.
    std::optional<std::vector<FirewallRegel>> regeln{};

    bool operator==(const WindowsNetzstand&) const = default;
};

#ifdef _WIN32
namespace os {

// Reads all of the above for pc_ip and this program's exe.
// COM is initialised on the calling thread for the call (multithreaded),
// or used as the thread has it. Every failure of Windows leaves its part
// empty; only a lack of memory throws. A call into the system's network
// and firewall services may take long or hang: callers that must not wait
// run it on a thread of its own.
WindowsNetzstand netzstand_lesen(Ipv4Adresse pc_ip);

} // namespace os
#endif

} // namespace tarvok
