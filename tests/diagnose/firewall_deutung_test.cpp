// What Windows' numbers and rule lists mean for a kit, from stand-ins for
// what the Network List Manager, the firewall API and group policy's part
// of the registry report: the rules Windows, its prompt and our installer
// make, the Store apps' and services' rules a Windows 11 PC has, group
// policy, and the cases where a rule only might apply.

#include "diagnose/firewall_deutung.hpp"

#include "firewall_testdaten.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace tarvok {

namespace {

// Windows' numbers as its headers define them.
constexpr long OEFFENTLICH = 0, PRIVAT = 1, DOMAENE = 2;             // NLM_NETWORK_CATEGORY
constexpr long P_DOMAENE = 1, P_PRIVAT = 2, P_OEFFENTLICH = 4;       // NET_FW_PROFILE2_*
constexpr long P_ALLE = 0x7FFFFFFF;                                  // NET_FW_PROFILE2_ALL
constexpr long EIN = 1, AUS = 2;                                     // NET_FW_RULE_DIR_*
constexpr long SPERREN = 0, ERLAUBEN = 1;                            // NET_FW_ACTION_*
constexpr long TCP = 6, UDP = 17, JEDES = 256, ICMP = 1;             // protocols
constexpr long IF_WLAN = 71, IF_ETHERNET = 6, IF_TUNNEL = 131;       // IFTYPE

using Port = Eingangsport;
using namespace testdaten;

FirewallProfil profil_an() { return {.an = true, .alles_eingehende_blockiert = false, .eingehend_standard = SPERREN}; }

// The WLAN "Heimnetz" of a Windows 11 PC as it comes: public, the firewall
// on in every profile, inbound blocked unless a rule allows it, no rule
// for the program, no group policy.
WindowsNetzstand heimnetz() {
    WindowsNetzstand s;
    s.netze = {{.adresse = PC_IM_HEIMNETZ, .praefix = 24, .kategorie = OEFFENTLICH, .netzname = "Heimnetz",
                .adapterart = IF_WLAN}};
    s.domaene = s.privat = s.oeffentlich = profil_an();
    s.regeln = std::vector<FirewallRegel>{};
    s.richtlinie = Gruppenrichtlinie{.regeln = std::vector<FirewallRegel>{}};
    return s;
}

Netzanschluss& netz(WindowsNetzstand& s) { return s.netze.at(0); }

// What firewall_deuten makes of heimnetz(): every port without a rule, and
// Windows has not asked about the program yet.
FirewallBefund heimnetz_befund() {
    FirewallBefund b = freies_heimnetz();
    b.ohne_freigabe = ALLE_PORTS;
    b.privat_frei = false;
    b.unbekanntes_programm = true;
    return b;
}

// The program has a rule of its own somewhere.
void bekannt(FirewallBefund& b) { b.unbekanntes_programm = false; }

FirewallRegel erlauben(long profile, long protokoll, std::string ports) {
    return {.name = "Freigabe", .aktiv = true, .richtung = EIN, .aktion = ERLAUBEN, .profile = profile,
            .protokoll = protokoll, .lokale_ports = std::move(ports), .entfernte_adressen = "*",
            .schnittstellenarten = "All", .programm = RegelProgramm::dieses};
}

// The installer's three rules, for the profiles given.
std::vector<FirewallRegel> installiert(long profile, const std::string& entfernt) {
    std::vector<FirewallRegel> regeln{erlauben(profile, TCP, "12090"), erlauben(profile, UDP, "51289"),
                                      erlauben(profile, UDP, "5353")};
    for (FirewallRegel& r : regeln) {
        r.entfernte_adressen = entfernt;
    }
    return regeln;
}

// What Windows adds when its prompt is answered (allow) or cancelled
// (block): one rule for TCP and one for UDP, named after the program's
// description, for every port and address.
std::vector<FirewallRegel> von_der_abfrage(long aktion, long profile) {
    std::vector<FirewallRegel> regeln{erlauben(profile, TCP, "*"), erlauben(profile, UDP, "*")};
    for (FirewallRegel& r : regeln) {
        r.name = "TARVOK-Selbsttest";
        r.aktion = aktion;
    }
    return regeln;
}

// The prompt's two block rules stop every port of a kit.
Sperrregel abfrage_sperre() { return sperre("TARVOK-Selbsttest", ALLE_PORTS, 2); }

// What a Windows 11 PC has besides: a Store app's rule (its package names
// the program, its path is empty) and a rule for every service.
FirewallRegel store_app() {
    FirewallRegel r = erlauben(P_ALLE, JEDES, "");
    r.name = "Microsoft Teams";
    r.programm = RegelProgramm::anderes;
    return r;
}

FirewallRegel alle_dienste() {
    FirewallRegel r = erlauben(P_ALLE, JEDES, "");
    r.name = "Windows-Dienste";
    r.programm = RegelProgramm::alle;
    r.dienst = "*";
    return r;
}

FirewallRegel von_der_richtlinie(FirewallRegel r) {
    r.name += " (Richtlinie)";
    return r;
}

struct Fall {
    const char* name;
    std::function<void(WindowsNetzstand&)> windows;
    std::function<void(FirewallBefund&)> befund; // changes to heimnetz_befund()
};

void PrintTo(const Fall& fall, std::ostream* aus) { *aus << fall.name; }

class FirewallDeutung : public testing::TestWithParam<Fall> {};

TEST_P(FirewallDeutung, MachtAusWindowsZahlenUndRegelnDenBefund) {
    WindowsNetzstand stand = heimnetz();
    GetParam().windows(stand);
    FirewallBefund erwartet = heimnetz_befund();
    GetParam().befund(erwartet);
    const FirewallLesung lesung = firewall_deuten(stand);
    ASSERT_EQ(lesung.netze.size(), 1U);
    EXPECT_EQ(lesung.netze[0].adresse, PC_IM_HEIMNETZ);
    EXPECT_EQ(lesung.netze[0].praefix, 24);
    EXPECT_EQ(lesung.netze[0].befund, erwartet);
}

void alle_frei(FirewallBefund& b) {
    b.ohne_freigabe = std::vector<Port>{};
    bekannt(b);
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, FirewallDeutung,
    testing::Values(
        Fall{"ohne_regel", [](WindowsNetzstand&) {}, [](FirewallBefund&) {}},
        Fall{"installiert_jedes_profil_lokales_subnetz",
             [](WindowsNetzstand& s) { s.regeln = installiert(P_ALLE, "LocalSubnet"); },
             [](FirewallBefund& b) {
                 alle_frei(b);
                 b.privat_frei = true;
             }},
        Fall{"installiert_drei_profile_einzeln",
             [](WindowsNetzstand& s) { s.regeln = installiert(P_DOMAENE | P_PRIVAT | P_OEFFENTLICH, "*"); },
             [](FirewallBefund& b) {
                 alle_frei(b);
                 b.privat_frei = true;
             }},
        // The rules of the installer before this one: private only.
        Fall{"alte_regeln_nur_privat", [](WindowsNetzstand& s) { s.regeln = installiert(P_PRIVAT, "*"); },
             [](FirewallBefund& b) {
                 bekannt(b);
                 b.privat_frei = true;
             }},
        Fall{"abfrage_privat_zugelassen", [](WindowsNetzstand& s) { s.regeln = von_der_abfrage(ERLAUBEN, P_PRIVAT); },
             [](FirewallBefund& b) {
                 bekannt(b);
                 b.privat_frei = true;
             }},
        // What Windows' prompt leaves when only "Private Netzwerke" was
        // ticked: allow rules for private networks and block rules for
        // public ones, both pairs under one name.
        Fall{"abfrage_nur_privat_angekreuzt",
             [](WindowsNetzstand& s) {
                 s.regeln = von_der_abfrage(ERLAUBEN, P_PRIVAT);
                 for (const FirewallRegel& r : von_der_abfrage(SPERREN, P_OEFFENTLICH)) {
                     s.regeln->push_back(r);
                 }
             },
             [](FirewallBefund& b) {
                 bekannt(b);
                 b.sperrregeln = std::vector{abfrage_sperre()};
                 b.privat_frei = true;
             }},
        // Making the network private is not enough where the private
        // profile stops a kit in another way, and it is all it needs where
        // the private profile's firewall is off.
        Fall{"nur_privat_aber_dort_alles_blockiert",
             [](WindowsNetzstand& s) {
                 s.regeln = installiert(P_PRIVAT, "*");
                 s.privat.alles_eingehende_blockiert = true;
             },
             bekannt},
        Fall{"nur_privat_aber_dort_eine_sperrregel",
             [](WindowsNetzstand& s) {
                 s.regeln = installiert(P_PRIVAT, "*");
                 s.regeln->push_back(von_der_abfrage(SPERREN, P_PRIVAT)[1]);
             },
             bekannt},
        Fall{"nur_privat_und_dort_unbekannt_ob_alles_blockiert",
             [](WindowsNetzstand& s) {
                 s.regeln = installiert(P_PRIVAT, "*");
                 s.privat.alles_eingehende_blockiert.reset();
             },
             [](FirewallBefund& b) {
                 bekannt(b);
                 b.privat_frei.reset();
             }},
        Fall{"privat_ohne_firewall", [](WindowsNetzstand& s) { s.privat.an = false; },
             [](FirewallBefund& b) { b.privat_frei = true; }},
        Fall{"privat_unbekannt_ob_firewall_an",
             [](WindowsNetzstand& s) {
                 s.regeln = installiert(P_PRIVAT, "*");
                 s.privat.an.reset();
             },
             [](FirewallBefund& b) {
                 bekannt(b);
                 b.privat_frei.reset();
             }},
        Fall{"abfrage_abgebrochen",
             [](WindowsNetzstand& s) { s.regeln = von_der_abfrage(SPERREN, P_OEFFENTLICH); },
             [](FirewallBefund& b) {
                 bekannt(b);
                 b.sperrregeln = std::vector{abfrage_sperre()};
             }},
        // A block rule in another profile than the network's stops nothing.
        Fall{"sperrregel_anderes_profil",
             [](WindowsNetzstand& s) { s.regeln = von_der_abfrage(SPERREN, P_PRIVAT); }, bekannt},
        // Block rules that stop a kit for sure: for every program on one of
        // its ports, or for the kit's subnet.
        Fall{"sperrregel_fuer_alle_programme_auf_einem_port",
             [](WindowsNetzstand& s) {
                 FirewallRegel r = erlauben(P_ALLE, UDP, "5353");
                 r.name = "Kein mDNS";
                 r.aktion = SPERREN;
                 r.programm = RegelProgramm::alle;
                 r.entfernte_adressen = "localsubnet";
                 s.regeln = std::vector<FirewallRegel>{installiert(P_ALLE, "*")[0], r};
             },
             [](FirewallBefund& b) {
                 bekannt(b);
                 b.sperrregeln = std::vector{sperre("Kein mDNS", {UDP_5353})};
                 b.ohne_freigabe = std::vector{UDP_51289, UDP_5353};
             }},
        // Block rules that might not meet a kit: another program (a Store
        // app's too), certain addresses, another port, a port keyword,
        // certain interface kinds, services; and what the reading does not
        // judge: certain remote ports, certain local addresses, certain
        // adapters, edge traversal, IPsec, certain users.
        Fall{"sperrregeln_die_nicht_sicher_treffen",
             [](WindowsNetzstand& s) {
                 std::vector<FirewallRegel> regeln(12, von_der_abfrage(SPERREN, P_ALLE)[1]);
                 regeln[0].programm = RegelProgramm::anderes;
                 regeln[1].entfernte_adressen = "10.0.0.0/255.0.0.0";
                 regeln[2].lokale_ports = "137,138";
                 regeln[3].lokale_ports = "RPC";
                 regeln[4].schnittstellenarten = "RemoteAccess";
                 regeln[5].dienst = "*";
                 regeln[6].entfernte_ports = "53";
                 regeln[7].lokale_adressen = "10.78.0.99";
                 regeln[8].bestimmte_schnittstellen = true;
                 regeln[9].randueberquerung = true;
                 regeln[10].sicherheit = 1;
                 regeln[11].bestimmte_nutzer = true;
                 s.regeln = regeln;
             },
             bekannt},
        // Allow rules that do not count: off, outbound, another program,
        // a Store app (every port, but its package is another program), a
        // service (Windows' own mDNS rule), every service, another
        // protocol, another port, another interface kind than the WLAN,
        // IPsec demanded, which a kit never offers.
        Fall{"freigaben_die_nicht_gelten",
             [](WindowsNetzstand& s) {
                 std::vector<FirewallRegel> regeln(7, erlauben(P_ALLE, JEDES, ""));
                 regeln[0].aktiv = false;
                 regeln[1].richtung = AUS;
                 regeln[2].programm = RegelProgramm::anderes;
                 regeln[3] = erlauben(P_ALLE, UDP, "5353");
                 regeln[3].programm = RegelProgramm::alle;
                 regeln[3].dienst = "dnscache";
                 regeln[4].protokoll = ICMP;
                 regeln[5] = erlauben(P_ALLE, TCP, "12091-13000,51289");
                 regeln[6].schnittstellenarten = "Lan,RemoteAccess";
                 regeln.push_back(store_app());
                 regeln.push_back(alle_dienste());
                 regeln.push_back(erlauben(P_ALLE, JEDES, ""));
                 regeln.back().sicherheit = 1;
                 s.regeln = regeln;
             },
             bekannt},
        // Allow rules that might let a kit through count as letting it
        // through: a port keyword, certain addresses, certain remote ports
        // or local addresses, certain adapters.
        Fall{"freigaben_die_vielleicht_gelten",
             [](WindowsNetzstand& s) {
                 std::vector<FirewallRegel> regeln{erlauben(P_OEFFENTLICH, TCP, "RPC"),
                                                   erlauben(P_OEFFENTLICH, UDP, "51289"),
                                                   erlauben(P_OEFFENTLICH, UDP, "5353")};
                 regeln[1].entfernte_adressen = "192.168.1.0/24";
                 regeln[1].entfernte_ports = "1024-65535";
                 regeln[2].lokale_adressen = "10.78.0.1";
                 regeln[2].bestimmte_schnittstellen = true;
                 s.regeln = regeln;
             },
             alle_frei},
        Fall{"freigabe_bereich_und_liste",
             [](WindowsNetzstand& s) {
                 s.regeln = std::vector<FirewallRegel>{erlauben(P_ALLE, TCP, "12000-12100"),
                                                     erlauben(P_ALLE, UDP, " 5353 , 51289")};
             },
             [](FirewallBefund& b) {
                 alle_frei(b);
                 b.privat_frei = true;
             }},
        // A rule for every program lets a kit through, but does not name
        // this one: Windows would still ask about it.
        Fall{"freigabe_fuer_jedes_programm_und_protokoll",
             [](WindowsNetzstand& s) {
                 FirewallRegel r = erlauben(P_OEFFENTLICH, JEDES, "");
                 r.programm = RegelProgramm::alle;
                 r.schnittstellenarten = "Wireless";
                 s.regeln = std::vector<FirewallRegel>{r};
             },
             [](FirewallBefund& b) { b.ohne_freigabe = std::vector<Port>{}; }},
        // Where the profile lets in what no rule blocks, no rule is needed.
        Fall{"standard_erlauben", [](WindowsNetzstand& s) { s.oeffentlich.eingehend_standard = ERLAUBEN; },
             [](FirewallBefund& b) { b.ohne_freigabe = std::vector<Port>{}; }},
        Fall{"privates_netz_liest_das_private_profil",
             [](WindowsNetzstand& s) {
                 netz(s).kategorie = PRIVAT;
                 s.privat = {.an = false, .alles_eingehende_blockiert = true, .eingehend_standard = SPERREN};
                 s.regeln = installiert(P_PRIVAT, "*");
             },
             [](FirewallBefund& b) {
                 b.kategorie = Netzkategorie::privat;
                 b.firewall_an = false;
                 b.alles_eingehende_blockiert = true;
                 alle_frei(b);
                 b.privat_frei.reset();
             }},
        Fall{"domaene_liest_das_domaenenprofil",
             [](WindowsNetzstand& s) {
                 netz(s).kategorie = DOMAENE;
                 netz(s).adapterart = IF_ETHERNET;
                 s.domaene.alles_eingehende_blockiert = true;
                 s.regeln = installiert(P_DOMAENE, "*");
             },
             [](FirewallBefund& b) {
                 b.kategorie = Netzkategorie::domaene;
                 b.art = Verbindungsart::ethernet;
                 b.alles_eingehende_blockiert = true;
                 alle_frei(b);
                 b.privat_frei.reset();
             }},
        // On Ethernet, a rule for the LAN holds and one for the WLAN not.
        Fall{"ethernet_und_schnittstellenarten",
             [](WindowsNetzstand& s) {
                 netz(s).adapterart = IF_ETHERNET;
                 s.regeln = installiert(P_ALLE, "*");
                 s.regeln->at(0).schnittstellenarten = "Lan";
                 s.regeln->at(1).schnittstellenarten = "Wireless";
             },
             [](FirewallBefund& b) {
                 bekannt(b);
                 b.art = Verbindungsart::ethernet;
                 b.ohne_freigabe = std::vector{UDP_51289};
             }},
        // Of an adapter that is neither, any interface kind might be it.
        Fall{"andere_adapterart",
             [](WindowsNetzstand& s) {
                 netz(s).adapterart = IF_TUNNEL;
                 s.regeln = installiert(P_ALLE, "*");
                 s.regeln->at(0).schnittstellenarten = "Lan";
             },
             [](FirewallBefund& b) {
                 b.art = Verbindungsart::unbekannt;
                 alle_frei(b);
                 b.privat_frei = true;
             }},
        // What could not be read says nothing.
        Fall{"kategorie_unbekannt",
             [](WindowsNetzstand& s) {
                 netz(s).kategorie.reset();
                 netz(s).adapterart.reset();
             },
             [](FirewallBefund& b) { b = {.netzname = "Heimnetz"}; }},
        Fall{"kategorie_unbekannter_wert", [](WindowsNetzstand& s) { netz(s).kategorie = 7; },
             [](FirewallBefund& b) { b = {.netzname = "Heimnetz", .art = Verbindungsart::wlan}; }},
        Fall{"regeln_unbekannt", [](WindowsNetzstand& s) { s.regeln.reset(); },
             [](FirewallBefund& b) {
                 b.sperrregeln.reset();
                 b.ohne_freigabe.reset();
                 b.privat_frei.reset();
                 b.unbekanntes_programm.reset();
             }},
        Fall{"standardaktion_unbekannt",
             [](WindowsNetzstand& s) {
                 s.oeffentlich = {};
                 s.regeln = von_der_abfrage(SPERREN, P_OEFFENTLICH);
             },
             [](FirewallBefund& b) {
                 bekannt(b);
                 b.firewall_an.reset();
                 b.alles_eingehende_blockiert.reset();
                 b.sperrregeln = std::vector{abfrage_sperre()};
                 b.ohne_freigabe.reset();
             }},
        // Group policy's part could not be read: the local settings may not
        // be the ones that hold, so nothing is judged.
        Fall{"richtlinie_unbekannt",
             [](WindowsNetzstand& s) {
                 s.richtlinie.reset();
                 s.regeln = von_der_abfrage(SPERREN, P_OEFFENTLICH);
             },
             [](FirewallBefund& b) {
                 b = {.kategorie = Netzkategorie::oeffentlich, .netzname = "Heimnetz", .art = Verbindungsart::wlan};
             }},
        // Group policy's settings hold over the local ones, profile by
        // profile: "block all inbound", the firewall off, its default
        // action.
        Fall{"richtlinie_blockiert_alles",
             [](WindowsNetzstand& s) {
                 s.regeln = installiert(P_ALLE, "*");
                 s.richtlinie->oeffentlich.alles_eingehende_blockiert = true;
             },
             [](FirewallBefund& b) {
                 alle_frei(b);
                 b.alles_eingehende_blockiert = true;
                 b.von_richtlinie = true;
                 b.privat_frei = true;
             }},
        // "Block all inbound" holds where either store sets it.
        Fall{"richtlinie_hebt_lokales_alles_blockieren_nicht_auf",
             [](WindowsNetzstand& s) {
                 s.oeffentlich.alles_eingehende_blockiert = true;
                 s.richtlinie->oeffentlich.alles_eingehende_blockiert = false;
             },
             [](FirewallBefund& b) { b.alles_eingehende_blockiert = true; }},
        Fall{"richtlinie_schaltet_die_firewall_ab",
             [](WindowsNetzstand& s) {
                 s.oeffentlich.alles_eingehende_blockiert = true;
                 s.richtlinie->oeffentlich.an = false;
                 s.richtlinie->privat.an = false;
             },
             [](FirewallBefund& b) {
                 b.firewall_an = false;
                 b.alles_eingehende_blockiert = true;
                 b.privat_frei = true;
             }},
        Fall{"richtlinie_erlaubt_eingehend", [](WindowsNetzstand& s) { s.richtlinie->oeffentlich.eingehend_standard = ERLAUBEN; },
             [](FirewallBefund& b) { b.ohne_freigabe = std::vector<Port>{}; }},
        // The policy's rules count as the local ones do; its block rules
        // are its administrator's to remove.
        Fall{"richtlinie_mit_regeln",
             [](WindowsNetzstand& s) {
                 s.richtlinie->regeln = installiert(P_ALLE, "LocalSubnet");
                 s.richtlinie->regeln->push_back(von_der_richtlinie(von_der_abfrage(SPERREN, P_OEFFENTLICH)[0]));
             },
             [](FirewallBefund& b) {
                 alle_frei(b);
                 Sperrregel r = sperre("TARVOK-Selbsttest (Richtlinie)", {TCP_12090});
                 r.von_richtlinie = true;
                 b.sperrregeln = std::vector{r};
                 b.privat_frei = true;
             }},
        // Where the policy keeps the local rules out, the installer's rules
        // let no kit through, and only the administrator can change it.
        Fall{"richtlinie_laesst_lokale_regeln_nicht_gelten",
             [](WindowsNetzstand& s) {
                 s.regeln = installiert(P_ALLE, "*");
                 s.regeln->push_back(von_der_abfrage(SPERREN, P_OEFFENTLICH)[0]);
                 s.richtlinie->oeffentlich.lokale_regeln_gelten = false;
             },
             [](FirewallBefund& b) {
                 bekannt(b);
                 b.von_richtlinie = true;
                 b.privat_frei = true;
             }},
        // The policy's rules could not all be read: a sure block rule of the
        // local store still stops a kit, but what no rule allows is not
        // known.
        Fall{"richtlinienregeln_unbekannt",
             [](WindowsNetzstand& s) {
                 s.richtlinie->regeln.reset();
                 s.regeln = von_der_abfrage(SPERREN, P_OEFFENTLICH);
             },
             [](FirewallBefund& b) {
                 b.sperrregeln = std::vector{abfrage_sperre()};
                 b.ohne_freigabe.reset();
                 b.privat_frei.reset();
                 b.unbekanntes_programm.reset();
             }}),
    [](const auto& info) { return std::string(info.param.name); });

// Every network the station serves is judged in its own profile: here the
// PC's Ethernet is private and its WLAN public, and the program's rules
// hold in private networks only.
TEST(FirewallDeutungZweiNetze, JedesNetzInSeinemProfil) {
    WindowsNetzstand stand = heimnetz();
    stand.netze.push_back({.adresse = Ipv4Adresse("192.168.1.20"), .praefix = 24, .kategorie = PRIVAT,
                           .netzname = "Netzwerk 2", .adapterart = IF_ETHERNET});
    stand.regeln = installiert(P_PRIVAT, "*");
    const FirewallLesung lesung = firewall_deuten(stand);
    ASSERT_EQ(lesung.netze.size(), 2U);

    FirewallBefund wlan = heimnetz_befund();
    bekannt(wlan);
    wlan.privat_frei = true;
    EXPECT_EQ(lesung.netze[0].befund, wlan);
    EXPECT_EQ(lesung.netze[1].adresse, Ipv4Adresse("192.168.1.20"));
    EXPECT_EQ(lesung.netze[1].befund,
              (FirewallBefund{.kategorie = Netzkategorie::privat, .netzname = "Netzwerk 2",
                              .art = Verbindungsart::ethernet, .firewall_an = true,
                              .alles_eingehende_blockiert = false, .sperrregeln = std::vector<Sperrregel>{},
                              .ohne_freigabe = std::vector<Port>{}, .unbekanntes_programm = false}));
}

} // namespace
} // namespace tarvok
