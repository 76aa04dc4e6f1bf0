// The line of what the station sees: which counts it names and which
// likely cause it adds, in which state of the window.

#include "diagnose/beobachtungszeile.hpp"

#include "diagnose/firewall_hinweis.hpp"

#include "firewall_testdaten.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace tarvok;

namespace {

const std::string NICHTS = "Seit dem Start: 0 Anmeldungen, 0 DNS-SD-Anfragen, 0 Verbindungen.";
const std::string URSACHEN = " Mögliche Ursachen: Die Firewall sperrt TCP 12090, UDP 51289 oder UDP 5353, der TARVOK "
                             "ist in einem anderen WLAN als dieser PC";
const std::string RUHE_ANFANG = "Noch nichts angekommen." + URSACHEN;
const std::string RUHE_ENDE = ", oder seine Zeroconf-Suche ist ausgeschaltet.";
const std::string UDP_FRAGE = "Lässt die Firewall UDP-Port 51289 durch?";
const std::string NUR_ANMELDUNG = "; als Anmeldung zählt nur eines mit MAC-Adresse und dem Wort „TARVOK“.";

Absender von(std::vector<Ipv4Adresse> adressen, bool weitere = false) { return {std::move(adressen), weitere}; }

// What the station saw of the kit at 10.0.0.7 before the operator started
// a new test: the stretch of the new test is still empty.
void frueher_ein_test(Beobachtungen& b) {
    b.seit_start.anmeldungen = 1;
    b.seit_start.anmeldung_von = von({"10.0.0.7"});
    b.seit_start.dnssd_anfragen = 1;
    b.seit_start.anfrage_von = von({"10.0.0.7"});
    b.seit_start.verbindungen = 1;
    b.seit_start.verbindung_von = von({"10.0.0.7"});
}

// The same counts since the start and in the current stretch.
std::function<void(Beobachtungen&)> in_beiden(std::function<void(Zaehlung&)> zaehlen) {
    return [zaehlen](Beobachtungen& b) {
        zaehlen(b.seit_start);
        zaehlen(b.seit_testbeginn);
    };
}

// The window's state, spelled out plainly: an optional in the table trips
// GCC 12's -Wmaybe-uninitialized.
struct Lage {
    bool ruhezeit_vorbei = false;
    const char* geraet_ip = nullptr;
    bool fehler = false;
    const char* ungespeichert_in = nullptr; // the protocol file of a passed test not saved
    bool anderswo_offen = false;
    const FirewallLesung* firewall = nullptr;
};

// Windows says that no rule lets a kit through on the public network.
const FirewallBefund GESPERRT_BEFUND = [] {
    FirewallBefund b = testdaten::freies_heimnetz();
    b.ohne_freigabe = testdaten::ALLE_PORTS;
    b.privat_frei = false;
    return b;
}();
const FirewallLesung GESPERRT{{testdaten::im_heimnetz(GESPERRT_BEFUND)}};
// Its sentences, whose words firewall_hinweis_test checks: before a kit is
// bound, and for a bound kit that does not connect.
const std::string FIREWALL =
    " " + firewall_hinweis(testdaten::im_heimnetz(GESPERRT_BEFUND), false, testdaten::ALLE_PORTS).value_or("(none)");
const std::string ANMELDUNG_GESPERRT =
    firewall_hinweis(testdaten::im_heimnetz(GESPERRT_BEFUND), false, std::vector{testdaten::UDP_51289})
        .value_or("(none)");
const std::string FIREWALL_VERBINDUNG =
    firewall_hinweis(testdaten::im_heimnetz(GESPERRT_BEFUND), false, testdaten::VERBINDUNGSPORTS).value_or("(none)");

// The PC in two networks: its Ethernet free of obstacles, its WLAN public
// and without a rule for the program.
const FirewallLesung ZWEI_NETZE{{
    {.adresse = Ipv4Adresse("192.168.1.20"), .praefix = 24, .befund = testdaten::freies_heimnetz()},
    testdaten::im_heimnetz(GESPERRT_BEFUND),
}};

struct Fall {
    const char* name;
    std::function<void(Beobachtungen&)> gesehen;
    Lage lage;
    std::string zeile;
};

class Beobachtungszeile : public testing::TestWithParam<Fall> {};

TEST_P(Beobachtungszeile, NenntWasKamUndDieWahrscheinlicheUrsache) {
    Beobachtungen b;
    if (GetParam().gesehen) {
        GetParam().gesehen(b);
    }
    const Lage& l = GetParam().lage;
    Serverlage lage{.fehler = l.fehler, .ruhezeit_vorbei = l.ruhezeit_vorbei};
    if (l.geraet_ip != nullptr) {
        lage.geraet_ip = l.geraet_ip;
    }
    if (l.ungespeichert_in != nullptr) {
        lage.ungespeichert = Ungespeichert{.datei = l.ungespeichert_in, .anderswo_offen = l.anderswo_offen};
    }
    if (l.firewall != nullptr) {
        lage.firewall = *l.firewall;
    }
    EXPECT_EQ(beobachtungszeile(b, lage), GetParam().zeile);
}

const Lage GERAET{.ruhezeit_vorbei = true, .geraet_ip = "10.0.0.7"};
const Lage UNGESPEICHERT{.ruhezeit_vorbei = true, .geraet_ip = "10.0.0.7", .ungespeichert_in = "protokoll.csv"};
const Lage ANDERSWO_OFFEN{.ruhezeit_vorbei = true,
                          .geraet_ip = "10.0.0.7",
                          .ungespeichert_in = "protokoll.csv",
                          .anderswo_offen = true};
const std::string NICHT_GESPEICHERT = " Das Prüfergebnis ist noch nicht gespeichert: ";
const std::string NAECHSTE_TASTE = "; danach speichert es der nächste Tastendruck am TARVOK.";

INSTANTIATE_TEST_SUITE_P(
    Faelle, Beobachtungszeile,
    testing::Values(
        Fall{"nichts_vor_der_ruhezeit", {}, {.ruhezeit_vorbei = false}, NICHTS},
        Fall{"nichts_nach_der_ruhezeit",
             [](Beobachtungen& b) { b.schnittstellen = {Ipv4Adresse("10.77.0.1")}; },
             {.ruhezeit_vorbei = true},
             NICHTS + " " + RUHE_ANFANG + " (10.77.0.1)" + RUHE_ENDE},
        Fall{"ruhe_ohne_bekannte_schnittstelle", {}, {.ruhezeit_vorbei = true}, NICHTS + " " + RUHE_ANFANG + RUHE_ENDE},
        Fall{"ruhe_drei_schnittstellen",
             [](Beobachtungen& b) { b.schnittstellen = {Ipv4Adresse("10.77.0.1"), Ipv4Adresse("192.168.1.20"), Ipv4Adresse("172.16.0.5")}; },
             {.ruhezeit_vorbei = true},
             NICHTS + " " + RUHE_ANFANG + " (10.77.0.1, 192.168.1.20 und weiteren)" + RUHE_ENDE},
        Fall{"einzahl_frueherer_test", frueher_ein_test, {.ruhezeit_vorbei = false},
             "Seit dem Start: 1 Anmeldung (von 10.0.0.7), 1 DNS-SD-Anfrage (von 10.0.0.7), 1 Verbindung (von 10.0.0.7)."},
        // Since the new test nothing came, though the station saw a kit before.
        Fall{"ruhe_seit_dem_neuen_test", frueher_ein_test, {.ruhezeit_vorbei = true},
             "Seit dem Start: 1 Anmeldung (von 10.0.0.7), 1 DNS-SD-Anfrage (von 10.0.0.7), 1 Verbindung (von 10.0.0.7). "
             "Seit dem letzten Test ist nichts angekommen." + URSACHEN + RUHE_ENDE},
        Fall{"anfragen_ohne_anmeldung_sofort",
             in_beiden([](Zaehlung& z) {
                 z.dnssd_anfragen = 4;
                 z.anfrage_von = von({"192.168.1.57"});
             }),
             {},
             "Seit dem Start: 0 Anmeldungen, 4 DNS-SD-Anfragen (von 192.168.1.57), 0 Verbindungen. DNS-SD-Anfragen "
             "kommen an, aber keine UDP-Anmeldung: " + UDP_FRAGE},
        Fall{"zwei_adressen",
             in_beiden([](Zaehlung& z) {
                 z.dnssd_anfragen = 2;
                 z.anfrage_von = von({"192.168.1.57", "192.168.1.9"});
             }),
             {},
             "Seit dem Start: 0 Anmeldungen, 2 DNS-SD-Anfragen (von 192.168.1.57 und 192.168.1.9), 0 Verbindungen. "
             "DNS-SD-Anfragen kommen an, aber keine UDP-Anmeldung: " + UDP_FRAGE},
        Fall{"verbindung_vor_anfragen",
             in_beiden([](Zaehlung& z) {
                 z.dnssd_anfragen = 2;
                 z.anfrage_von = von({"10.0.0.9"});
                 z.verbindungen = 1;
                 z.verbindung_von = von({"10.0.0.9"});
             }),
             {},
             "Seit dem Start: 0 Anmeldungen, 2 DNS-SD-Anfragen (von 10.0.0.9), 1 Verbindung (von 10.0.0.9). Ein "
             "Throttle hat sich verbunden, aber keine UDP-Anmeldung kam an: " + UDP_FRAGE},
        Fall{"ohne_mac_tausender_und_weitere",
             in_beiden([](Zaehlung& z) {
                 z.ohne_mac = 123456;
                 z.unbrauchbar_von = von({"10.0.0.3", "10.0.0.2", "10.0.0.1"});
             }),
             {},
             "Seit dem Start: 0 Anmeldungen, 0 DNS-SD-Anfragen, 0 Verbindungen, 123.456 unbrauchbare Datagramme (von "
             "10.0.0.3, 10.0.0.2 und weiteren). Am UDP-Port 51289 kommen Datagramme ohne lesbare MAC-Adresse an" +
                 NUR_ANMELDUNG},
        Fall{"ohne_produktwort_vor_verbindung",
             in_beiden([](Zaehlung& z) {
                 z.ohne_produktwort = 1;
                 z.unbrauchbar_von = von({"10.0.0.3"});
                 z.verbindungen = 1;
                 z.verbindung_von = von({"10.0.0.3"});
             }),
             {},
             "Seit dem Start: 0 Anmeldungen, 0 DNS-SD-Anfragen, 1 Verbindung (von 10.0.0.3), 1 unbrauchbares "
             "Datagramm (von 10.0.0.3). Am UDP-Port 51289 kommen Datagramme mit MAC-Adresse, aber ohne das Wort "
             "„TARVOK“ an" + NUR_ANMELDUNG},
        Fall{"beides_unbrauchbar_weitere_ohne_zahl",
             in_beiden([](Zaehlung& z) {
                 z.ohne_mac = 1;
                 z.ohne_produktwort = 1;
                 z.unbrauchbar_von = von({"10.0.0.3", "10.0.0.2"}, true);
             }),
             {},
             "Seit dem Start: 0 Anmeldungen, 0 DNS-SD-Anfragen, 0 Verbindungen, 2 unbrauchbare Datagramme (von "
             "10.0.0.3, 10.0.0.2 und weiteren). Am UDP-Port 51289 kommen Datagramme ohne lesbare MAC-Adresse oder "
             "ohne das Wort „TARVOK“ an" + NUR_ANMELDUNG},
        // A kit without an address yet: its announcements bind no test.
        Fall{"anmeldungen_ohne_adresse",
             in_beiden([](Zaehlung& z) {
                 z.anmeldungen = 3;
                 z.anmeldung_von = von({"0.0.0.0"});
                 z.dnssd_anfragen = 1;
                 z.anfrage_von = von({"10.0.0.7"});
             }),
             {},
             "Seit dem Start: 3 Anmeldungen (von 0.0.0.0), 1 DNS-SD-Anfrage (von 10.0.0.7), 0 Verbindungen. "
             "Anmeldungen kommen von 0.0.0.0: Der TARVOK hat im WLAN noch keine IP-Adresse."},
        Fall{"geraet_befehle_von_anderen",
             in_beiden([](Zaehlung& z) {
                 z.fremde_aktionen = 3;
                 z.fremde_von = von({"10.0.0.9", "10.0.0.7"});
             }),
             GERAET, NICHTS + " Befehle kommen auch von 10.0.0.9; für den Test zählen nur die des angemeldeten TARVOK "
                              "(10.0.0.7)."},
        // Lines the kit sent before it was bound were foreign then.
        Fall{"geraet_nur_eigene_fruehere_befehle",
             in_beiden([](Zaehlung& z) {
                 z.fremde_aktionen = 2;
                 z.fremde_von = von({"10.0.0.7"});
             }),
             GERAET, NICHTS},
        Fall{"geraet_gebunden_keine_ruhe", {}, GERAET, NICHTS},
        Fall{"geraet_gebunden_unbrauchbares_zaehlt_nicht",
             in_beiden([](Zaehlung& z) {
                 z.ohne_mac = 1;
                 z.unbrauchbar_von = von({"10.0.0.3"});
             }),
             GERAET, "Seit dem Start: 0 Anmeldungen, 0 DNS-SD-Anfragen, 0 Verbindungen, 1 unbrauchbares Datagramm (von "
                     "10.0.0.3)."},
        // The passed test is not saved: the line says so and how to save it,
        // before any other sentence about the bound kit.
        Fall{"ungespeichert", {}, UNGESPEICHERT,
             NICHTS + NICHT_GESPEICHERT + "Bitte den Fehler aus der Meldung „Speicherfehler“ beheben" + NAECHSTE_TASTE},
        Fall{"ungespeichert_weil_anderswo_offen", {}, ANDERSWO_OFFEN,
             NICHTS + NICHT_GESPEICHERT + "Das Prüfprotokoll „protokoll.csv“ ist in einem anderen Programm geöffnet "
                                          "(etwa einer Tabellenkalkulation). Bitte die Datei dort schließen" +
                 NAECHSTE_TASTE},
        Fall{"ungespeichert_geht_fremden_befehlen_vor",
             [](Beobachtungen& b) {
                 b.seit_testbeginn.fremde_aktionen = 3;
                 b.seit_testbeginn.fremde_von = von({"10.0.0.9"});
                 b.dienstname = "TARVOK-Selbsttest (2)";
             },
             UNGESPEICHERT,
             NICHTS + NICHT_GESPEICHERT + "Bitte den Fehler aus der Meldung „Speicherfehler“ beheben" + NAECHSTE_TASTE},
        Fall{"serverfehler_nennt_keine_ursache",
             in_beiden([](Zaehlung& z) {
                 z.dnssd_anfragen = 1;
                 z.anfrage_von = von({"10.0.0.9"});
             }),
             {.ruhezeit_vorbei = true, .fehler = true},
             "Seit dem Start: 0 Anmeldungen, 1 DNS-SD-Anfrage (von 10.0.0.9), 0 Verbindungen."},
        Fall{"umbenannt", [](Beobachtungen& b) { b.dienstname = "TARVOK-Selbsttest (2)"; }, {.ruhezeit_vorbei = false},
             NICHTS + " Der Name „TARVOK-Selbsttest“ ist im Netz schon vergeben (läuft ein zweiter Selbsttest?); "
                      "dieser PC ist als „TARVOK-Selbsttest (2)“ zu finden."},
        Fall{"umbenannt_aber_ruhe_geht_vor", [](Beobachtungen& b) { b.dienstname = "TARVOK-Selbsttest (2)"; },
             {.ruhezeit_vorbei = true}, NICHTS + " " + RUHE_ANFANG + RUHE_ENDE},
        Fall{"eigener_name", [](Beobachtungen& b) { b.dienstname = "TARVOK-Selbsttest"; }, {.ruhezeit_vorbei = false},
             NICHTS},
        // What Windows says of its firewall is read, not guessed: it comes
        // at once, and in place of the likely causes after the quiet time.
        Fall{"firewall_sofort", {}, {.firewall = &GESPERRT}, NICHTS + FIREWALL},
        Fall{"firewall_statt_der_ursachen", [](Beobachtungen& b) { b.schnittstellen = {Ipv4Adresse("10.77.0.1")}; },
             {.ruhezeit_vorbei = true, .firewall = &GESPERRT}, NICHTS + FIREWALL},
        Fall{"firewall_nach_dem_letzten_test", frueher_ein_test, {.ruhezeit_vorbei = true, .firewall = &GESPERRT},
             "Seit dem Start: 1 Anmeldung (von 10.0.0.7), 1 DNS-SD-Anfrage (von 10.0.0.7), 1 Verbindung (von "
             "10.0.0.7)." + FIREWALL},
        // What did arrive says more than what the rules would let through;
        // where it came from tells the kit's network, and what Windows says
        // of that network's UDP 51289 answers why no announcement came.
        Fall{"anfragen_und_die_firewall_des_kitnetzes",
             in_beiden([](Zaehlung& z) {
                 z.dnssd_anfragen = 1;
                 z.anfrage_von = von({"10.78.0.57"});
             }),
             {.firewall = &GESPERRT},
             "Seit dem Start: 0 Anmeldungen, 1 DNS-SD-Anfrage (von 10.78.0.57), 0 Verbindungen. DNS-SD-Anfragen kommen "
             "an, aber keine UDP-Anmeldung: " + ANMELDUNG_GESPERRT},
        Fall{"anfragen_aus_dem_freien_netz",
             in_beiden([](Zaehlung& z) {
                 z.dnssd_anfragen = 1;
                 z.anfrage_von = von({"192.168.1.57"});
             }),
             {.firewall = &ZWEI_NETZE},
             "Seit dem Start: 0 Anmeldungen, 1 DNS-SD-Anfrage (von 192.168.1.57), 0 Verbindungen. DNS-SD-Anfragen "
             "kommen an, aber keine UDP-Anmeldung: " + UDP_FRAGE},
        // Nothing came: of two networks, the one that blocks is named.
        Fall{"zwei_netze_das_sperrende", {}, {.firewall = &ZWEI_NETZE}, NICHTS + FIREWALL},
        // Nothing came since the last test, whose kit was in the free
        // network: the next one likely is too.
        Fall{"zwei_netze_das_des_letzten_kits",
             [](Beobachtungen& b) {
                 b.seit_start.anmeldungen = 1;
                 b.seit_start.anmeldung_von = von({"192.168.1.57"});
             },
             {.ruhezeit_vorbei = true, .firewall = &ZWEI_NETZE},
             "Seit dem Start: 1 Anmeldung (von 192.168.1.57), 0 DNS-SD-Anfragen, 0 Verbindungen. Seit dem letzten "
             "Test ist nichts angekommen." + URSACHEN + RUHE_ENDE},
        Fall{"anmeldungen_ohne_adresse_vor_der_firewall",
             in_beiden([](Zaehlung& z) {
                 z.anmeldungen = 2;
                 z.anmeldung_von = von({"0.0.0.0"});
             }),
             {.ruhezeit_vorbei = true, .firewall = &GESPERRT},
             "Seit dem Start: 2 Anmeldungen (von 0.0.0.0), 0 DNS-SD-Anfragen, 0 Verbindungen. Anmeldungen kommen von "
             "0.0.0.0: Der TARVOK hat im WLAN noch keine IP-Adresse."},
        Fall{"firewall_vor_dem_neuen_namen", [](Beobachtungen& b) { b.dienstname = "TARVOK-Selbsttest (2)"; },
             {.firewall = &GESPERRT}, NICHTS + FIREWALL},
        // A bound kit's announcement got through; whether it connects is
        // for Windows to say of TCP 12090 and UDP 5353. Once it has
        // connected, or sent a line, its test runs.
        Fall{"gebundenes_geraet_ohne_verbindung", {},
             {.ruhezeit_vorbei = true, .geraet_ip = "10.78.0.7", .firewall = &GESPERRT},
             NICHTS + " Der TARVOK hat sich angemeldet, verbindet sich aber nicht: " + FIREWALL_VERBINDUNG},
        Fall{"gebundenes_geraet_verbunden",
             in_beiden([](Zaehlung& z) {
                 z.verbindungen = 1;
                 z.verbindung_von = von({"10.78.0.7"});
             }),
             {.ruhezeit_vorbei = true, .geraet_ip = "10.78.0.7", .firewall = &GESPERRT},
             "Seit dem Start: 0 Anmeldungen, 0 DNS-SD-Anfragen, 1 Verbindung (von 10.78.0.7)."},
        Fall{"gebundenes_geraet_sendet",
             [](Beobachtungen& b) { b.bausatz.zuletzt = BausatzVerlauf::Zeile{}; },
             {.ruhezeit_vorbei = true, .geraet_ip = "10.78.0.7", .firewall = &GESPERRT}, NICHTS},
        // After a start failure its box has said what is wrong.
        Fall{"firewall_nicht_nach_serverfehler", {},
             {.ruhezeit_vorbei = true, .fehler = true, .firewall = &GESPERRT}, NICHTS}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
