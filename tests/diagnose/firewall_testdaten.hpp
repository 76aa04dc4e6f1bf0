#pragma once

#include "model/firewall_befund.hpp"
#include "platform/ipv4_adresse.hpp"

#include <ostream>
#include <string>
#include <vector>

namespace tarvok {

inline void PrintTo(const Eingangsport& p, std::ostream* aus) {
    *aus << (p.protokoll == Eingangsport::Protokoll::tcp ? "TCP " : "UDP ") << p.nummer;
}

// Failures name the items, not the bytes.
inline void PrintTo(const FirewallBefund& b, std::ostream* aus) {
    const auto ja_nein = [](const std::optional<bool>& w) { return !w ? "?" : *w ? "ja" : "nein"; };
    *aus << "{kategorie " << (b.kategorie ? static_cast<int>(*b.kategorie) : -1) << ", \"" << b.netzname << "\", art "
         << static_cast<int>(b.art) << ", an " << ja_nein(b.firewall_an) << ", alles blockiert "
         << ja_nein(b.alles_eingehende_blockiert) << (b.von_richtlinie ? ", von der richtlinie" : "")
         << ", sperrregeln";
    if (b.sperrregeln) {
        for (const Sperrregel& r : *b.sperrregeln) {
            *aus << " \"" << r.name << "\" (" << r.eintraege << "x" << (r.von_richtlinie ? ", richtlinie" : "");
            for (const Eingangsport& p : r.ports) {
                *aus << ", ";
                PrintTo(p, aus);
            }
            *aus << ')';
        }
    } else {
        *aus << " ?";
    }
    *aus << ", ohne freigabe";
    if (b.ohne_freigabe) {
        for (const Eingangsport& p : *b.ohne_freigabe) {
            *aus << ' ';
            PrintTo(p, aus);
        }
    } else {
        *aus << " ?";
    }
    *aus << ", privat frei " << ja_nein(b.privat_frei) << ", unbekanntes programm " << ja_nein(b.unbekanntes_programm)
         << '}';
}

inline void PrintTo(const FirewallLesung& l, std::ostream* aus) {
    for (const NetzBefund& n : l.netze) {
        *aus << n.adresse.text() << '/' << n.praefix << ' ';
        PrintTo(n.befund, aus);
        *aus << ' ';
    }
}

namespace testdaten {

inline constexpr Eingangsport TCP_12090{Eingangsport::Protokoll::tcp, 12090};
inline constexpr Eingangsport UDP_51289{Eingangsport::Protokoll::udp, 51289};
inline constexpr Eingangsport UDP_5353{Eingangsport::Protokoll::udp, 5353};
inline const std::vector<Eingangsport> ALLE_PORTS{TCP_12090, UDP_51289, UDP_5353};
// What a bound kit still needs once its announcement got through.
inline const std::vector<Eingangsport> VERBINDUNGSPORTS{TCP_12090, UDP_5353};

// A WLAN "Heimnetz" that Windows counts as public, its firewall on, and
// nothing in the way of a kit, in this profile and the private one: the
// installer's rules.
inline FirewallBefund freies_heimnetz() {
    FirewallBefund b;
    b.kategorie = Netzkategorie::oeffentlich;
    b.netzname = "Heimnetz";
    b.art = Verbindungsart::wlan;
    b.firewall_an = true;
    b.alles_eingehende_blockiert = false;
    b.sperrregeln = std::vector<Sperrregel>{};
    b.ohne_freigabe = std::vector<Eingangsport>{};
    b.privat_frei = true;
    b.unbekanntes_programm = false;
    return b;
}

// The PC's address in the Heimnetz, and the network as the line gets it.
inline constexpr Ipv4Adresse PC_IM_HEIMNETZ{"10.78.0.1"};

inline NetzBefund im_heimnetz(FirewallBefund b) { return {.adresse = PC_IM_HEIMNETZ, .praefix = 24, .befund = std::move(b)}; }

// Windows' block rules of one name, stopping these ports.
inline Sperrregel sperre(std::string name, std::vector<Eingangsport> ports, int eintraege = 1) {
    return {.name = std::move(name), .ports = std::move(ports), .eintraege = eintraege};
}

} // namespace testdaten
} // namespace tarvok
