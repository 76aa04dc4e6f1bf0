#include "diagnose/beobachtungszeile.hpp"

#include "model/konfiguration.hpp"
#include "model/tarvok_test.hpp"
#include "diagnose/firewall_hinweis.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tarvok {

namespace {

// At most this many addresses are named; the rest are "weitere".
constexpr std::size_t GENANNTE_ADRESSEN = 2;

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
std::string aufzaehlen(const std::vector<std::string>& adressen, bool weitere) {
    const bool gekuerzt = weitere || adressen.size() > GENANNTE_ADRESSEN;
    const std::size_t genannt = std::min(adressen.size(), GENANNTE_ADRESSEN);
    std::string text;
    for (std::size_t i = 0; i < genannt; ++i) {
        if (i > 0) {
            text += (i + 1 == genannt && !gekuerzt) ? " und " : ", ";
        }
        text += adressen[i];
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

std::string udp_freigabe() { return "Lässt die Firewall UDP-Port " + std::to_string(UDP_PORT) + " durch?"; }

// No kit is bound: what arrived instead of an announcement, if anything.
std::optional<std::string> statt_anmeldung(const Zaehlung& z) {
    if (z.ohne_mac > 0 || z.ohne_produktwort > 0) {
        const std::string_view wie = z.ohne_produktwort == 0 ? "ohne lesbare MAC-Adresse"
                                     : z.ohne_mac == 0       ? "mit MAC-Adresse, aber ohne das Wort „TARVOK“"
                                                             : "ohne lesbare MAC-Adresse oder ohne das Wort „TARVOK“";
        return "Am UDP-Port " + std::to_string(UDP_PORT) + " kommen Datagramme " + std::string(wie) +
               " an; als Anmeldung zählt nur eines mit MAC-Adresse und dem Wort „TARVOK“.";
    }
    if (z.verbindungen > 0) {
        return "Ein Throttle hat sich verbunden, aber keine UDP-Anmeldung kam an: " + udp_freigabe();
    }
    if (z.dnssd_anfragen > 0) {
        return "DNS-SD-Anfragen kommen an, aber keine UDP-Anmeldung: " + udp_freigabe();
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
    std::vector<std::string> andere;
    std::ranges::copy_if(z.fremde_von.adressen, std::back_inserter(andere),
                         [&](const std::string& a) { return a != geraet_ip; });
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
           std::ranges::all_of(absender.adressen, [](const std::string& a) { return a == ADRESSE_OHNE_LEASE; });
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

std::optional<std::string> umbenannt(const std::string& dienstname) {
    if (dienstname.empty() || dienstname == SERVICE_DISPLAY_NAME) {
        return std::nullopt;
    }
    return "Der Name „" + std::string(SERVICE_DISPLAY_NAME) +
           "“ ist im Netz schon vergeben (läuft ein zweiter Selbsttest?); dieser PC ist als „" + dienstname +
           "“ zu finden.";
}

std::optional<std::string> ursache(const Beobachtungen& gesehen, const Serverlage& lage) {
    if (lage.fehler) {
        return std::nullopt; // the error box has said what is wrong
    }
    const Zaehlung& z = gesehen.seit_testbeginn;
    if (lage.geraet_ip) {
        if (lage.ungespeichert) {
            return nicht_gespeichert(*lage.ungespeichert);
        }
        if (auto satz = fremde_befehle(z, *lage.geraet_ip)) {
            return satz;
        }
    } else if (nur_ohne_adresse(z.anmeldung_von)) {
        return "Anmeldungen kommen von " + std::string(ADRESSE_OHNE_LEASE) +
               ": Der TARVOK hat im WLAN noch keine IP-Adresse.";
    } else if (z.anmeldungen == 0) {
        if (auto satz = statt_anmeldung(z)) {
            return satz;
        }
        // What Windows says of its firewall is a reading, not a guess from
        // silence: it needs no quiet time, and while it explains the
        // silence the likely causes are not guessed at.
        if (auto satz = firewall_hinweis(lage.firewall)) {
            return satz;
        }
        if (lage.sekunden_ohne_geraet >= RUHEZEIT) {
            return nichts_angekommen(gesehen);
        }
    }
    return umbenannt(gesehen.dienstname);
}

} // namespace

std::string beobachtungszeile(const Beobachtungen& gesehen, const Serverlage& lage) {
    std::string zeile = tatsachen(gesehen.seit_start);
    if (const auto satz = ursache(gesehen, lage)) {
        zeile += " " + *satz;
    }
    return zeile;
}

} // namespace tarvok
