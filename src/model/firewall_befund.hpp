#pragma once

#include "model/konfiguration.hpp"
#include "platform/ipv4_adresse.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvok {

// Windows' network categories, which choose the firewall profile.
enum class Netzkategorie { oeffentlich, privat, domaene };

// How the PC is connected to that network, for the way to its settings.
enum class Verbindungsart { unbekannt, wlan, ethernet };

// One of the ports a kit must reach.
struct Eingangsport {
    enum class Protokoll { tcp, udp };
    Protokoll protokoll = Protokoll::tcp;
    std::uint16_t nummer = 0;

    bool operator==(const Eingangsport&) const = default;
};

// What a kit needs: the WiThrottle connection, the announcement, DNS-SD.
inline constexpr std::array<Eingangsport, 3> EINGANGSPORTS{{
    {Eingangsport::Protokoll::tcp, WITHROTTLE_PORT},
    {Eingangsport::Protokoll::udp, UDP_PORT},
    {Eingangsport::Protokoll::udp, MDNS_PORT},
}};

// Enabled inbound block rules of one name that stop a kit for sure. Windows'
// own prompt makes its rules in pairs of one name, one for TCP and one for
// UDP; removing them means removing every entry of that name.
struct Sperrregel {
    std::string name{};
    std::vector<Eingangsport> ports{}; // the kit's ports they stop
    int eintraege = 0;                 // how many rules have that name
    bool von_richtlinie = false;       // group policy's: only its administrator can remove them

    bool operator==(const Sperrregel&) const = default;
};

// What the station read of Windows' side for one network of the PC, and what
// its firewall does to a kit there. Every item is empty where it could not
// be read or the reading leaves doubt; an empty item says nothing.
struct FirewallBefund {
    std::optional<Netzkategorie> kategorie{};
    std::string netzname{}; // as Windows shows it; may be empty
    Verbindungsart art = Verbindungsart::unbekannt;

    // The firewall profile of that network: only read where the category is.
    std::optional<bool> firewall_an{};
    std::optional<bool> alles_eingehende_blockiert{};
    // Group policy sets what blocks a kit there: the user cannot mend it.
    bool von_richtlinie = false;
    // Empty: there is none.
    std::optional<std::vector<Sperrregel>> sperrregeln{};
    // The ports that no enabled inbound allow rule of the profile lets
    // through to this program, while the profile blocks what no rule
    // allows. Empty: every port gets through.
    std::optional<std::vector<Eingangsport>> ohne_freigabe{};
    // On a public network: whether the private profile lets every port
    // through, so that making the network private is all it needs.
    std::optional<bool> privat_frei{};
    // No rule of any profile names this program: Windows has not asked
    // about it yet, or its question is on the screen now.
    std::optional<bool> unbekanntes_programm{};

    bool operator==(const FirewallBefund&) const = default;
};

// One network of the PC, by the PC's address on it.
struct NetzBefund {
    Ipv4Adresse adresse{};
    int praefix = 32; // the length of its subnet's prefix
    FirewallBefund befund{};

    bool operator==(const NetzBefund&) const = default;
};

// A reading of every network the station serves, the PC-IP's first.
// Elsewhere than on Windows nothing is read, and it stays empty.
struct FirewallLesung {
    std::vector<NetzBefund> netze{};

    bool operator==(const FirewallLesung&) const = default;
};

} // namespace tarvok
