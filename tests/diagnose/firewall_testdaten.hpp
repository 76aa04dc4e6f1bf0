#pragma once

#include "model/firewall_befund.hpp"

#include <ostream>
#include <string>
#include <vector>

namespace tarvok {

// Failures name the items, not the bytes.
inline void PrintTo(const FirewallBefund& b, std::ostream* aus) {
    const auto ja_nein = [](const std::optional<bool>& w) { return !w ? "?" : *w ? "ja" : "nein"; };
    *aus << "{kategorie " << (b.kategorie ? static_cast<int>(*b.kategorie) : -1) << ", \"" << b.netzname << "\", art "
         << static_cast<int>(b.art) << ", an " << ja_nein(b.firewall_an) << ", alles blockiert "
         << ja_nein(b.alles_eingehende_blockiert) << ", sperrregeln";
    if (b.sperrregeln) {
        for (const std::string& r : *b.sperrregeln) {
            *aus << " \"" << r << '"';
        }
    } else {
        *aus << " ?";
    }
    *aus << ", ohne freigabe";
    if (b.ohne_freigabe) {
        for (const Eingangsport& p : *b.ohne_freigabe) {
            *aus << ' ' << (p.protokoll == Eingangsport::Protokoll::tcp ? "TCP " : "UDP ") << p.nummer;
        }
    } else {
        *aus << " ?";
    }
    *aus << ", privat frei " << ja_nein(b.privat_frei) << '}';
}

namespace testdaten {

inline constexpr Eingangsport TCP_12090{Eingangsport::Protokoll::tcp, 12090};
inline constexpr Eingangsport UDP_51289{Eingangsport::Protokoll::udp, 51289};
inline constexpr Eingangsport UDP_5353{Eingangsport::Protokoll::udp, 5353};
inline const std::vector<Eingangsport> ALLE_PORTS{TCP_12090, UDP_51289, UDP_5353};

// A WLAN "Heimnetz" that Windows counts as public, its firewall on, and
// nothing in the way of a kit, in this profile and the private one.
inline FirewallBefund freies_heimnetz() {
    FirewallBefund b;
    b.kategorie = Netzkategorie::oeffentlich;
    b.netzname = "Heimnetz";
    b.art = Verbindungsart::wlan;
    b.firewall_an = true;
    b.alles_eingehende_blockiert = false;
    b.sperrregeln = std::vector<std::string>{};
    b.ohne_freigabe = std::vector<Eingangsport>{};
    b.privat_frei = true;
    return b;
}

} // namespace testdaten
} // namespace tarvok
