#include "diagnose/firewall_deutung.hpp"

#include "model/konfiguration.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

namespace tarvok {

namespace {

// Windows' values, from netlistmgr.h, icftypes.h and ipifcons.h.
constexpr long KATEGORIE_OEFFENTLICH = 0; // NLM_NETWORK_CATEGORY_PUBLIC
constexpr long KATEGORIE_PRIVAT = 1;      // NLM_NETWORK_CATEGORY_PRIVATE
constexpr long KATEGORIE_DOMAENE = 2;     // NLM_NETWORK_CATEGORY_DOMAIN_AUTHENTICATED
constexpr long PROFIL_DOMAENE = 0x1;      // NET_FW_PROFILE2_DOMAIN
constexpr long PROFIL_PRIVAT = 0x2;       // NET_FW_PROFILE2_PRIVATE
constexpr long PROFIL_OEFFENTLICH = 0x4;  // NET_FW_PROFILE2_PUBLIC
constexpr long RICHTUNG_EINGEHEND = 1;    // NET_FW_RULE_DIR_IN
constexpr long AKTION_SPERREN = 0;        // NET_FW_ACTION_BLOCK
constexpr long AKTION_ERLAUBEN = 1;       // NET_FW_ACTION_ALLOW
constexpr long PROTOKOLL_TCP = 6;         // NET_FW_IP_PROTOCOL_TCP
constexpr long PROTOKOLL_UDP = 17;        // NET_FW_IP_PROTOCOL_UDP
constexpr long PROTOKOLL_JEDES = 256;     // NET_FW_IP_PROTOCOL_ANY
constexpr long RICHTLINIE_GRUPPE = 1;     // NET_FW_MODIFY_STATE_GP_OVERRIDE
constexpr long ADAPTER_ETHERNET = 6;      // IF_TYPE_ETHERNET_CSMACD
constexpr long ADAPTER_WLAN = 71;         // IF_TYPE_IEEE80211

// What a kit needs: the WiThrottle connection, the announcement, DNS-SD.
constexpr std::array<Eingangsport, 3> EINGANGSPORTS{{
    {Eingangsport::Protokoll::tcp, WITHROTTLE_PORT},
    {Eingangsport::Protokoll::udp, UDP_PORT},
    {Eingangsport::Protokoll::udp, MDNS_PORT},
}};

// How sure it is that a rule applies to a kit's packet on a port.
enum class Deckung { nein, vielleicht, sicher };

Deckung schwaecher(Deckung a, Deckung b) { return std::min(a, b); }

bool gleich_ohne_gross_klein(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        const auto klein = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return klein(x) == klein(y);
    });
}

std::string_view ohne_leerzeichen(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

// Calls eintrag for each item of a comma-separated list until it says stop.
template <class F>
void eintraege(std::string_view liste, F eintrag) {
    while (true) {
        const std::size_t komma = liste.find(',');
        if (!eintrag(ohne_leerzeichen(liste.substr(0, komma))) || komma == std::string_view::npos) {
            return;
        }
        liste.remove_prefix(komma + 1);
    }
}

std::optional<long> zahl(std::string_view text) {
    long wert = 0;
    const auto [ende, fehler] = std::from_chars(text.data(), text.data() + text.size(), wert);
    if (fehler != std::errc() || ende != text.data() + text.size()) {
        return std::nullopt;
    }
    return wert;
}

// LocalPorts: "*", numbers, ranges "a-b", or keywords such as "RPC", whose
// ports are Windows' to choose.
Deckung ports_decken(std::string_view liste, std::uint16_t port) {
    if (ohne_leerzeichen(liste).empty()) {
        return Deckung::sicher;
    }
    Deckung ergebnis = Deckung::nein;
    eintraege(liste, [&](std::string_view e) {
        const std::size_t strich = e.find('-');
        const std::optional<long> von = zahl(e.substr(0, strich));
        const std::optional<long> bis = strich == std::string_view::npos ? von : zahl(e.substr(strich + 1));
        if (e == "*" || (von && bis && *von <= port && port <= *bis)) {
            ergebnis = Deckung::sicher;
            return false;
        }
        if (!von || !bis) {
            ergebnis = Deckung::vielleicht;
        }
        return true;
    });
    return ergebnis;
}

// RemoteAddresses: a kit is on the PC's own subnet; whether it is among
// other addresses or keywords is not known here.
Deckung adressen_decken(std::string_view liste) {
    Deckung ergebnis = ohne_leerzeichen(liste).empty() ? Deckung::sicher : Deckung::vielleicht;
    eintraege(liste, [&](std::string_view e) {
        if (e == "*" || gleich_ohne_gross_klein(e, "LocalSubnet")) {
            ergebnis = Deckung::sicher;
            return false;
        }
        return true;
    });
    return ergebnis;
}

Deckung schnittstellen_decken(std::string_view arten, Verbindungsart art) {
    if (ohne_leerzeichen(arten).empty()) {
        return Deckung::sicher;
    }
    Deckung ergebnis = Deckung::nein;
    eintraege(arten, [&](std::string_view e) {
        const bool passend = gleich_ohne_gross_klein(e, "All") ||
                             (art == Verbindungsart::wlan && gleich_ohne_gross_klein(e, "Wireless")) ||
                             (art == Verbindungsart::ethernet && gleich_ohne_gross_klein(e, "Lan"));
        if (passend) {
            ergebnis = Deckung::sicher;
            return false;
        }
        // Without the adapter's kind any other kind might be it.
        if (art == Verbindungsart::unbekannt) {
            ergebnis = Deckung::vielleicht;
        }
        return true;
    });
    return ergebnis;
}

// Whether the rule of the given action applies to a kit's packet for this
// program on the port, in the profile.
Deckung deckt(const FirewallRegel& r, long aktion, long profil, const Eingangsport& port, Verbindungsart art) {
    if (!r.aktiv || r.richtung != RICHTUNG_EINGEHEND || r.aktion != aktion || (r.profile & profil) == 0 ||
        r.programm == RegelProgramm::anderes) {
        return Deckung::nein;
    }
    // A rule for services applies to their processes, and this program is
    // none; "*" stands for every service, whatever Windows counts as one.
    Deckung d = r.dienst.empty() ? Deckung::sicher : r.dienst == "*" ? Deckung::vielleicht : Deckung::nein;
    const long protokoll = port.protokoll == Eingangsport::Protokoll::tcp ? PROTOKOLL_TCP : PROTOKOLL_UDP;
    if (r.protokoll != PROTOKOLL_JEDES) {
        if (r.protokoll != protokoll) {
            return Deckung::nein;
        }
        d = schwaecher(d, ports_decken(r.lokale_ports, port.nummer));
    }
    d = schwaecher(d, adressen_decken(r.entfernte_adressen));
    return schwaecher(d, schnittstellen_decken(r.schnittstellenarten, art));
}

std::optional<std::vector<Eingangsport>> ohne_freigabe(const WindowsNetzstand& stand, const FirewallProfil& profil,
                                                       long profilbit, Verbindungsart art) {
    if (!stand.regeln || !profil.eingehend_standard) {
        return std::nullopt;
    }
    std::vector<Eingangsport> ports;
    if (*profil.eingehend_standard == AKTION_ERLAUBEN) {
        return ports;
    }
    for (const Eingangsport& port : EINGANGSPORTS) {
        const bool frei = std::ranges::any_of(*stand.regeln, [&](const FirewallRegel& r) {
            return deckt(r, AKTION_ERLAUBEN, profilbit, port, art) != Deckung::nein;
        });
        if (!frei) {
            ports.push_back(port);
        }
    }
    return ports;
}

std::vector<std::string> sperrregeln(const std::vector<FirewallRegel>& regeln, long profilbit, Verbindungsart art) {
    std::vector<std::string> namen;
    for (const FirewallRegel& r : regeln) {
        const bool sperrt = std::ranges::any_of(EINGANGSPORTS, [&](const Eingangsport& port) {
            return deckt(r, AKTION_SPERREN, profilbit, port, art) == Deckung::sicher;
        });
        // The prompt's block rules come in pairs of one name (TCP and UDP).
        if (sperrt && std::ranges::find(namen, r.name) == namen.end()) {
            namen.push_back(r.name);
        }
    }
    return namen;
}

// Whether the private profile lets a kit through on every port: its
// firewall off, or on without "block all inbound", without a block rule
// that stops a kit, and with a rule for every port.
std::optional<bool> privat_frei(const WindowsNetzstand& stand, Verbindungsart art) {
    const FirewallProfil& privat = stand.privat;
    if (privat.an == false) {
        return true;
    }
    if (!privat.an || !privat.alles_eingehende_blockiert) {
        return std::nullopt;
    }
    if (*privat.alles_eingehende_blockiert) {
        return false;
    }
    const std::optional<std::vector<Eingangsport>> ports = ohne_freigabe(stand, privat, PROFIL_PRIVAT, art);
    if (!ports) {
        return std::nullopt;
    }
    return ports->empty() && sperrregeln(*stand.regeln, PROFIL_PRIVAT, art).empty();
}

Verbindungsart verbindungsart(const std::optional<long>& adapterart) {
    if (adapterart == ADAPTER_WLAN) {
        return Verbindungsart::wlan;
    }
    if (adapterart == ADAPTER_ETHERNET) {
        return Verbindungsart::ethernet;
    }
    return Verbindungsart::unbekannt;
}

} // namespace

FirewallBefund firewall_deuten(const WindowsNetzstand& stand) {
    FirewallBefund befund;
    befund.netzname = stand.netzname;
    befund.art = verbindungsart(stand.adapterart);
    const FirewallProfil* profil = nullptr;
    long profilbit = 0;
    switch (stand.kategorie.value_or(-1)) {
    case KATEGORIE_OEFFENTLICH:
        befund.kategorie = Netzkategorie::oeffentlich;
        profil = &stand.oeffentlich;
        profilbit = PROFIL_OEFFENTLICH;
        break;
    case KATEGORIE_PRIVAT:
        befund.kategorie = Netzkategorie::privat;
        profil = &stand.privat;
        profilbit = PROFIL_PRIVAT;
        break;
    case KATEGORIE_DOMAENE:
        befund.kategorie = Netzkategorie::domaene;
        profil = &stand.domaene;
        profilbit = PROFIL_DOMAENE;
        break;
    default:
        return befund;
    }
    if (!stand.lokale_richtlinie || *stand.lokale_richtlinie == RICHTLINIE_GRUPPE) {
        return befund;
    }
    befund.firewall_an = profil->an;
    befund.alles_eingehende_blockiert = profil->alles_eingehende_blockiert;
    if (stand.regeln) {
        befund.sperrregeln = sperrregeln(*stand.regeln, profilbit, befund.art);
    }
    befund.ohne_freigabe = ohne_freigabe(stand, *profil, profilbit, befund.art);
    if (befund.kategorie == Netzkategorie::oeffentlich) {
        befund.privat_frei = privat_frei(stand, befund.art);
    }
    return befund;
}

} // namespace tarvok
