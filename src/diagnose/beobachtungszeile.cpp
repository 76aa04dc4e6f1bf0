#include "diagnose/beobachtungszeile.hpp"

#include "model/konfiguration.hpp"
#include "model/tarvok_test.hpp"
#include "diagnose/firewall_hinweis.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tarvok {

namespace {

// At most this many addresses are named; the rest are "weitere".
constexpr std::size_t GENANNTE_ADRESSEN = 2;

bool im_subnetz(const NetzBefund& netz, Ipv4Adresse a) {
    const std::uint32_t maske = netz.praefix <= 0 ? 0 : ~std::uint32_t{0} << (32 - std::min(netz.praefix, 32));
    return (a.zahl() & maske) == (netz.adresse.zahl() & maske);
}

// 1.234.567, as a German reader writes it.
std::string zahl(std::uint64_t n) {
    std::string ziffern = std::to_string(n);
    for (auto i = static_cast<std::ptrdiff_t>(ziffern.size()) - 3; i > 0; i -= 3) {
        ziffern.insert(static_cast<std::size_t>(i), 1, '.');
    }
    return ziffern;
}

std::string anzahl(std::uint64_t n, std::string_view einzahl, std::string_view mehrzahl) {
    return zahl(n) + " " + std::string(n == 1 ? einzahl : mehrzahl);
}

// "a", "a und b", or "a, b und weiteren".
std::string aufzaehlen(const std::vector<Ipv4Adresse>& adressen, bool weitere) {
    const bool gekuerzt = weitere || adressen.size() > GENANNTE_ADRESSEN;
    const std::size_t genannt = std::min(adressen.size(), GENANNTE_ADRESSEN);
    std::string text;
    for (std::size_t i = 0; i < genannt; ++i) {
        if (i > 0) {
            text += (i + 1 == genannt && !gekuerzt) ? " und " : ", ";
        }
        text += adressen[i].text();
    }
    return gekuerzt ? text + " und weiteren" : text;
}

std::string von(const Absender& absender) {
    if (absender.adressen.empty()) {
        return {};
    }
    return " (von " + aufzaehlen(absender.adressen, absender.weitere) + ")";
}

std::string tatsachen(const Zaehlung& z) {
    std::string text = "Seit dem Start: " + anzahl(z.anmeldungen, "Anmeldung", "Anmeldungen") + von(z.anmeldung_von) +
                       ", " + anzahl(z.dnssd_anfragen, "DNS-SD-Anfrage", "DNS-SD-Anfragen") + von(z.anfrage_von) +
                       ", " + anzahl(z.verbindungen, "Verbindung", "Verbindungen") + von(z.verbindung_von);
    if (const std::uint64_t unbrauchbar = z.ohne_mac + z.ohne_produktwort; unbrauchbar > 0) {
        text += ", " + anzahl(unbrauchbar, "unbrauchbares Datagramm", "unbrauchbare Datagramme") +
                von(z.unbrauchbar_von);
    }
    return text + ".";
}

// The network a kit is on: the one into whose subnet something came from
// (a kit's announcement, its search, its connection); where nothing came,
// or from none of them, every network may be it.
std::optional<Ipv4Adresse> netz_mit(const FirewallLesung& lesung, Ipv4Adresse a) {
    for (const NetzBefund& netz : lesung.netze) {
        if (im_subnetz(netz, a)) {
            return netz.adresse;
        }
    }
    return std::nullopt;
}

std::optional<Ipv4Adresse> kit_netz(const Zaehlung& z, const FirewallLesung& lesung) {
    for (const Absender* absender : {&z.anmeldung_von, &z.anfrage_von, &z.verbindung_von, &z.unbrauchbar_von}) {
        for (const Ipv4Adresse a : absender->adressen) {
            if (const std::optional<Ipv4Adresse> netz = netz_mit(lesung, a)) {
                return netz;
            }
        }
    }
    return std::nullopt;
}

// What Windows says of the kit's network, or of the first network that
// explains a silence where the kit's is not known.
std::optional<std::string> firewall_satz(const FirewallLesung& lesung, std::optional<Ipv4Adresse> kit,
                                         std::span<const Eingangsport> ports) {
    const bool mehrere = lesung.netze.size() > 1;
    for (const NetzBefund& netz : lesung.netze) {
        if (!kit || netz.adresse == *kit) {
            if (auto satz = firewall_hinweis(netz, mehrere, ports)) {
                return satz;
            }
        }
    }
    return std::nullopt;
}

// What came shows that the kit is there; whether the firewall lets its
// announcement through, Windows may say for the network it came from.
std::string udp_freigabe(const Zaehlung& z, const FirewallLesung& lesung) {
    constexpr std::array<Eingangsport, 1> ANMELDUNG{EINGANGSPORTS[1]};
    if (auto satz = firewall_satz(lesung, kit_netz(z, lesung), ANMELDUNG)) {
        return *satz;
    }
    return "Lässt die Firewall UDP-Port " + std::to_string(UDP_PORT) + " durch?";
}

// No kit is bound: what arrived instead of an announcement, if anything.
std::optional<std::string> statt_anmeldung(const Zaehlung& z, const FirewallLesung& lesung) {
    if (z.ohne_mac > 0 || z.ohne_produktwort > 0) {
        const std::string_view wie = z.ohne_produktwort == 0 ? "ohne lesbare MAC-Adresse"
                                     : z.ohne_mac == 0       ? "mit MAC-Adresse, aber ohne das Wort „TARVOK“"
                                                             : "ohne lesbare MAC-Adresse oder ohne das Wort „TARVOK“";
        return "Am UDP-Port " + std::to_string(UDP_PORT) + " kommen Datagramme " + std::string(wie) +
               " an; als Anmeldung zählt nur eines mit MAC-Adresse und dem Wort „TARVOK“.";
    }
    if (z.verbindungen > 0) {
        return "Ein Throttle hat sich verbunden, aber keine UDP-Anmeldung kam an: " + udp_freigabe(z, lesung);
    }
    if (z.dnssd_anfragen > 0) {
        return "DNS-SD-Anfragen kommen an, aber keine UDP-Anmeldung: " + udp_freigabe(z, lesung);
    }
    return std::nullopt;
}

bool etwas_angekommen(const Zaehlung& z) {
    return z.anmeldungen + z.ohne_mac + z.ohne_produktwort + z.dnssd_anfragen + z.verbindungen > 0;
}

std::string nichts_angekommen(const Beobachtungen& gesehen) {
    std::string pc = "dieser PC";
    if (!gesehen.schnittstellen.empty()) {
        pc += " (" + aufzaehlen(gesehen.schnittstellen, false) + ")";
    }
    // After "Neuen Test starten" the counts since the start are not nothing.
    const std::string_view seit =
        etwas_angekommen(gesehen.seit_start) ? "Seit dem letzten Test ist nichts angekommen." : "Noch nichts angekommen.";
    return std::string(seit) + " Mögliche Ursachen: Die Firewall sperrt TCP " + std::to_string(WITHROTTLE_PORT) +
           ", UDP " + std::to_string(UDP_PORT) + " oder UDP " + std::to_string(MDNS_PORT) +
           ", der TARVOK ist in einem anderen WLAN als " + pc + ", oder seine Zeroconf-Suche ist ausgeschaltet.";
}

// A kit is bound: commands from other addresses do not count for it.
std::optional<std::string> fremde_befehle(const Zaehlung& z, const std::string& geraet_ip) {
    // Lines the kit sent before it was bound were foreign then.
    std::vector<Ipv4Adresse> andere;
    std::ranges::copy_if(z.fremde_von.adressen, std::back_inserter(andere),
                         [&](Ipv4Adresse a) { return a.text() != geraet_ip; });
    if (andere.empty()) {
        return std::nullopt;
    }
    return "Befehle kommen auch von " + aufzaehlen(andere, z.fremde_von.weitere) +
           "; für den Test zählen nur die des angemeldeten TARVOK (" + geraet_ip + ").";
}

// Announcements that bind no test: the kit sends them before it has an
// address of its own.
bool nur_ohne_adresse(const Absender& absender) {
    return !absender.adressen.empty() && !absender.weitere &&
           std::ranges::all_of(absender.adressen, [](Ipv4Adresse a) { return a.text() == ADRESSE_OHNE_LEASE; });
}

// The box has shown the error; the line keeps in sight that the result is
// not in the protocol and that the kit's next action line, which brings
// the passed test again, saves it.
std::string nicht_gespeichert(const Ungespeichert& ungespeichert) {
    std::string satz = "Das Prüfergebnis ist noch nicht gespeichert: ";
    if (ungespeichert.anderswo_offen) {
        satz += "Das Prüfprotokoll „" + ungespeichert.datei +
                "“ ist in einem anderen Programm geöffnet (etwa einer Tabellenkalkulation). Bitte die Datei dort "
                "schließen";
    } else {
        satz += "Bitte den Fehler aus der Meldung „Speicherfehler“ beheben";
    }
    return satz + "; danach speichert es der nächste Tastendruck am TARVOK.";
}

// The kit announced itself, so the announcement got through; a connection
// never came, and Windows says why: the WiThrottle port or DNS-SD, by
// which the kit finds the station, is blocked in its network.
std::optional<std::string> nicht_verbunden(const Beobachtungen& gesehen, const Serverlage& lage) {
    const std::optional<Ipv4Adresse> kit = Ipv4Adresse::lesen(*lage.geraet_ip);
    if (!kit || geraet_verbunden(gesehen, *lage.geraet_ip)) {
        return std::nullopt;
    }
    constexpr std::array<Eingangsport, 2> VERBINDUNG{EINGANGSPORTS[0], EINGANGSPORTS[2]};
    if (auto satz = firewall_satz(lage.firewall, netz_mit(lage.firewall, *kit), VERBINDUNG)) {
        return "Der TARVOK hat sich angemeldet, verbindet sich aber nicht: " + *satz;
    }
    return std::nullopt;
}

std::optional<std::string> umbenannt(const std::string& dienstname) {
    if (dienstname.empty() || dienstname == SERVICE_DISPLAY_NAME) {
        return std::nullopt;
    }
    return "Der Name „" + std::string(SERVICE_DISPLAY_NAME) +
           "“ ist im Netz schon vergeben (läuft ein zweiter Selbsttest?); dieser PC ist als „" + dienstname +
           "“ zu finden.";
}

std::optional<std::string> ursache(const Beobachtungen& gesehen, const Serverlage& lage) {
    // A fact, not a guess from silence: no quiet time, and it comes before
    // every guess, as no kit can get through meanwhile.
    if (lage.verlorene_ports) {
        return lage.verlorene_ports;
    }
    if (lage.fehler) {
        return std::nullopt; // the error box has said what is wrong
    }
    const Zaehlung& z = gesehen.seit_testbeginn;
    if (lage.geraet_ip) {
        if (lage.ungespeichert) {
            return nicht_gespeichert(*lage.ungespeichert);
        }
        if (auto satz = nicht_verbunden(gesehen, lage)) {
            return satz;
        }
        if (auto satz = fremde_befehle(z, *lage.geraet_ip)) {
            return satz;
        }
    } else if (nur_ohne_adresse(z.anmeldung_von)) {
        return "Anmeldungen kommen von " + std::string(ADRESSE_OHNE_LEASE) +
               ": Der TARVOK hat im WLAN noch keine IP-Adresse.";
    } else if (z.anmeldungen == 0) {
        if (auto satz = statt_anmeldung(z, lage.firewall)) {
            return satz;
        }
        // What Windows says of its firewall is a reading, not a guess from
        // silence: it needs no quiet time, and while it explains the
        // silence the likely causes are not guessed at.
        // Nothing came since the last test: the last kit's network is the
        // likeliest for the next one.
        if (auto satz = firewall_satz(lage.firewall, kit_netz(gesehen.seit_start, lage.firewall), EINGANGSPORTS)) {
            return satz;
        }
        if (lage.ruhezeit_vorbei) {
            return nichts_angekommen(gesehen);
        }
    }
    return umbenannt(gesehen.dienstname);
}

} // namespace

bool geraet_verbunden(const Beobachtungen& gesehen, const std::string& geraet_ip) {
    const std::vector<Ipv4Adresse>& verbunden = gesehen.seit_start.verbindung_von.adressen;
    return gesehen.bausatz.zuletzt ||
           std::ranges::any_of(verbunden, [&](Ipv4Adresse a) { return a.text() == geraet_ip; });
}

std::string beobachtungszeile(const Beobachtungen& gesehen, const Serverlage& lage) {
    std::string zeile = tatsachen(gesehen.seit_start);
    if (const auto satz = ursache(gesehen, lage)) {
        zeile += " " + *satz;
    }
    return zeile;
}

} // namespace tarvok
