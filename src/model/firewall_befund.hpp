#pragma once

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

// What the station read of Windows' side: the network the PC-IP belongs to
// and what its firewall does to a kit there. Every item is empty where it
// could not be read; an empty item says nothing. Elsewhere than on Windows
// nothing is read, and every item stays empty.
struct FirewallBefund {
    std::optional<Netzkategorie> kategorie{};
    std::string netzname{}; // as Windows shows it; may be empty
    Verbindungsart art = Verbindungsart::unbekannt;

    // The firewall profile of that network: only read where the category is.
    std::optional<bool> firewall_an{};
    std::optional<bool> alles_eingehende_blockiert{};
    // The names of enabled inbound block rules that stop a kit for sure:
    // for this program (or every program), on one of its ports. Empty:
    // there is none.
    std::optional<std::vector<std::string>> sperrregeln{};
    // The ports that no enabled inbound allow rule of the profile lets
    // through to this program, while the profile blocks what no rule
    // allows. Empty: every port gets through.
    std::optional<std::vector<Eingangsport>> ohne_freigabe{};
    // On a public network: whether the private profile lets every port
    // through, so that making the network private is all it needs.
    std::optional<bool> privat_frei{};

    bool operator==(const FirewallBefund&) const = default;
};

} // namespace tarvok
