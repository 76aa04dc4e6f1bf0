#include "diagnose/firewall_deutung.hpp"

#include <algorithm>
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
constexpr long ADAPTER_ETHERNET = 6;      // IF_TYPE_ETHERNET_CSMACD
constexpr long ADAPTER_WLAN = 71;         // IF_TYPE_IEEE80211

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

// A list that holds every value: empty, or "*" among its items.
bool alles(std::string_view liste) {
    if (ohne_leerzeichen(liste).empty()) {
        return true;
    }
    bool gefunden = false;
    eintraege(liste, [&](std::string_view e) {
        gefunden = e == "*";
        return !gefunden;
    });
    return gefunden;
}

// LocalPorts: "*", numbers, ranges "a-b", or keywords such as "RPC", whose
// ports are Windows' to choose.
Deckung ports_decken(std::string_view liste, std::uint16_t port) {
    if (alles(liste)) {
        return Deckung::sicher;
    }
    Deckung ergebnis = Deckung::nein;
    eintraege(liste, [&](std::string_view e) {
        const std::size_t strich = e.find('-');
        const std::optional<long> von = zahl(e.substr(0, strich));
        const std::optional<long> bis = strich == std::string_view::npos ? von : zahl(e.substr(strich + 1));
        if (von && bis && *von <= port && port <= *bis) {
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
    Deckung ergebnis = alles(liste) ? Deckung::sicher : Deckung::vielleicht;
    eintraege(liste, [&](std::string_view e) {
        if (gleich_ohne_gross_klein(e, "LocalSubnet")) {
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

// What a rule narrows beyond port, protocol and addresses: a kit's packet
// might or might not be among what is left.
Deckung eingeschraenkt(const FirewallRegel& r, long aktion) {
    // The kit's own port is its own choice; the PC's address the kit
    // reaches may be one of several, or the broadcast.
    Deckung d = alles(r.entfernte_ports) && alles(r.lokale_adressen) && !r.bestimmte_schnittstellen &&
                        !r.bestimmte_nutzer
                    ? Deckung::sicher
                    : Deckung::vielleicht;
    // Traffic from beyond a NAT's edge is what edge traversal adds; for a
    // block rule it narrows what it stops to a case not judged here.
    if (aktion == AKTION_SPERREN && r.randueberquerung) {
        d = Deckung::vielleicht;
    }
    return d;
}

// Whether the rule of the given action applies to a kit's packet for this
// program on the port, in the profile.
Deckung deckt(const FirewallRegel& r, long aktion, long profil, const Eingangsport& port, Verbindungsart art) {
    // A rule for services applies to their processes, "*" to every
    // service's, and this program is none; a Store app's rule to that app.
    if (!r.aktiv || r.richtung != RICHTUNG_EINGEHEND || r.aktion != aktion || (r.profile & profil) == 0 ||
        r.programm == RegelProgramm::anderes || !r.dienst.empty()) {
        return Deckung::nein;
    }
    // An allow rule that demands IPsec lets no kit through: a kit has none.
    if (r.sicherheit != 0) {
        return aktion == AKTION_ERLAUBEN ? Deckung::nein : Deckung::vielleicht;
    }
    Deckung d = eingeschraenkt(r, aktion);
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

// The settings and rules that hold in one profile: group policy's where
// it sets them, the local ones otherwise.
struct Geltend {
    std::optional<bool> an;
    std::optional<bool> alles_blockiert;
    bool alles_blockiert_von_richtlinie = false;
    std::optional<long> eingehend_standard;
    // The rules of the stores that apply, each with whether it is group
    // policy's; a store that could not be read stands as nothing.
    struct Quelle {
        const std::optional<std::vector<FirewallRegel>>* regeln;
        bool von_richtlinie;
    };
    std::vector<Quelle> quellen;
    long profilbit = 0;

    bool alle_regeln_bekannt() const {
        return std::ranges::all_of(quellen, [](const Quelle& q) { return q.regeln->has_value(); });
    }
};

Geltend geltend(const WindowsNetzstand& stand, const FirewallProfil& lokal, const Gruppenrichtlinie::Profil& gp,
                long profilbit) {
    Geltend g;
    g.profilbit = profilbit;
    g.an = gp.an ? gp.an : lokal.an;
    // "Block all inbound" holds where either store sets it; the policy's
    // "no" does not lift the local "yes".
    g.alles_blockiert = gp.alles_eingehende_blockiert == true ? gp.alles_eingehende_blockiert
                                                               : lokal.alles_eingehende_blockiert;
    g.alles_blockiert_von_richtlinie = gp.alles_eingehende_blockiert == true;
    g.eingehend_standard = gp.eingehend_standard ? gp.eingehend_standard : lokal.eingehend_standard;
    g.quellen.push_back({&stand.richtlinie->regeln, true});
    if (gp.lokale_regeln_gelten != false) {
        g.quellen.push_back({&stand.regeln, false});
    }
    return g;
}

// Calls f(regel, von_richtlinie) for every rule of the stores that were read.
template <class F>
void jede_regel(const Geltend& g, F f) {
    for (const Geltend::Quelle& q : g.quellen) {
        if (*q.regeln) {
            for (const FirewallRegel& r : **q.regeln) {
                f(r, q.von_richtlinie);
            }
        }
    }
}

std::optional<std::vector<Eingangsport>> ohne_freigabe(const Geltend& g, Verbindungsart art) {
    if (!g.alle_regeln_bekannt() || !g.eingehend_standard) {
        return std::nullopt;
    }
    std::vector<Eingangsport> ports;
    if (*g.eingehend_standard == AKTION_ERLAUBEN) {
        return ports;
    }
    for (const Eingangsport& port : EINGANGSPORTS) {
        bool frei = false;
        jede_regel(g, [&](const FirewallRegel& r, bool) {
            frei = frei || deckt(r, AKTION_ERLAUBEN, g.profilbit, port, art) != Deckung::nein;
        });
        if (!frei) {
            ports.push_back(port);
        }
    }
    return ports;
}

// The block rules that stop a kit for sure, gathered by name. A sure one
// is sure whatever else is unknown: a block rule beats every allow rule.
std::optional<std::vector<Sperrregel>> sperrregeln(const Geltend& g, Verbindungsart art) {
    std::vector<Sperrregel> gefunden;
    jede_regel(g, [&](const FirewallRegel& r, bool von_richtlinie) {
        std::vector<Eingangsport> ports;
        std::ranges::copy_if(EINGANGSPORTS, std::back_inserter(ports), [&](const Eingangsport& port) {
            return deckt(r, AKTION_SPERREN, g.profilbit, port, art) == Deckung::sicher;
        });
        if (ports.empty()) {
            return;
        }
        auto sperre = std::ranges::find(gefunden, r.name, &Sperrregel::name);
        if (sperre == gefunden.end()) {
            gefunden.push_back({.name = r.name});
            sperre = std::prev(gefunden.end());
        }
        ++sperre->eintraege;
        sperre->von_richtlinie = sperre->von_richtlinie || von_richtlinie;
        for (const Eingangsport& port : ports) {
            if (std::ranges::find(sperre->ports, port) == sperre->ports.end()) {
                sperre->ports.push_back(port);
            }
        }
    });
    if (gefunden.empty() && !g.alle_regeln_bekannt()) {
        return std::nullopt;
    }
    return gefunden;
}

// Whether the profile lets a kit through on every port: its firewall off,
// or on without "block all inbound", without a block rule that stops a
// kit, and with a rule for every port.
std::optional<bool> frei(const Geltend& g, Verbindungsart art) {
    if (g.an == false) {
        return true;
    }
    if (!g.an || !g.alles_blockiert) {
        return std::nullopt;
    }
    if (*g.alles_blockiert) {
        return false;
    }
    const std::optional<std::vector<Sperrregel>> sperren = sperrregeln(g, art);
    if (sperren && !sperren->empty()) {
        return false;
    }
    const std::optional<std::vector<Eingangsport>> ports = ohne_freigabe(g, art);
    if (!ports || !sperren) {
        return std::nullopt;
    }
    return ports->empty();
}

// Whether any rule of either store, in any profile, names this program:
// Windows asks about a program only while it has none.
std::optional<bool> unbekannt(const WindowsNetzstand& stand) {
    if (!stand.regeln || !stand.richtlinie->regeln) {
        return std::nullopt;
    }
    const auto dieses = [](const FirewallRegel& r) { return r.programm == RegelProgramm::dieses; };
    return std::ranges::none_of(*stand.regeln, dieses) && std::ranges::none_of(*stand.richtlinie->regeln, dieses);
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

std::optional<Netzkategorie> kategorie_von(long kategorie) {
    switch (kategorie) {
    case KATEGORIE_OEFFENTLICH:
        return Netzkategorie::oeffentlich;
    case KATEGORIE_PRIVAT:
        return Netzkategorie::privat;
    case KATEGORIE_DOMAENE:
        return Netzkategorie::domaene;
    default:
        return std::nullopt;
    }
}

// The network's profile, in the local settings and in group policy's.
struct Profilwahl {
    const FirewallProfil* lokal;
    const Gruppenrichtlinie::Profil* richtlinie;
    long bit;
};

Profilwahl profil_des_netzes(const WindowsNetzstand& stand, Netzkategorie kategorie) {
    const Gruppenrichtlinie& gp = *stand.richtlinie;
    switch (kategorie) {
    case Netzkategorie::oeffentlich:
        return {&stand.oeffentlich, &gp.oeffentlich, PROFIL_OEFFENTLICH};
    case Netzkategorie::privat:
        return {&stand.privat, &gp.privat, PROFIL_PRIVAT};
    case Netzkategorie::domaene:
        break;
    }
    return {&stand.domaene, &gp.domaene, PROFIL_DOMAENE};
}

FirewallBefund netz_deuten(const WindowsNetzstand& stand, const Netzanschluss& netz) {
    FirewallBefund befund;
    befund.netzname = netz.netzname;
    befund.art = verbindungsart(netz.adapterart);
    befund.kategorie = netz.kategorie ? kategorie_von(*netz.kategorie) : std::nullopt;
    // Without group policy's part the local settings may not be the ones
    // that hold: then nothing is judged.
    if (!befund.kategorie || !stand.richtlinie) {
        return befund;
    }
    const Profilwahl wahl = profil_des_netzes(stand, *befund.kategorie);
    const Geltend g = geltend(stand, *wahl.lokal, *wahl.richtlinie, wahl.bit);
    befund.firewall_an = g.an;
    befund.alles_eingehende_blockiert = g.alles_blockiert;
    befund.sperrregeln = sperrregeln(g, befund.art);
    befund.ohne_freigabe = ohne_freigabe(g, befund.art);
    // Where the policy blocks everything, or keeps the local rules out
    // and itself lets no kit through, the user cannot mend it alone.
    befund.von_richtlinie = g.alles_blockiert_von_richtlinie ||
                            (wahl.richtlinie->lokale_regeln_gelten == false && befund.ohne_freigabe &&
                             !befund.ohne_freigabe->empty());
    befund.unbekanntes_programm = unbekannt(stand);
    if (befund.kategorie == Netzkategorie::oeffentlich) {
        const Geltend privat = geltend(stand, stand.privat, stand.richtlinie->privat, PROFIL_PRIVAT);
        befund.privat_frei = frei(privat, befund.art);
    }
    return befund;
}

} // namespace

FirewallLesung firewall_deuten(const WindowsNetzstand& stand) {
    FirewallLesung lesung;
    for (const Netzanschluss& netz : stand.netze) {
        // Built in place: GCC 12 takes a braced temporary's optionals for
        // uninitialised.
        NetzBefund& befund = lesung.netze.emplace_back();
        befund.adresse = netz.adresse;
        befund.praefix = netz.praefix;
        befund.befund = netz_deuten(stand, netz);
    }
    return lesung;
}

} // namespace tarvok
