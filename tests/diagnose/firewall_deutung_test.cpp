// What Windows' numbers and rule lists mean for a kit, from stand-ins for
// what the Network List Manager and the firewall API report: the rules
// Windows and our installer make, and the cases where a rule only might
// apply.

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
// on in every profile, inbound blocked unless a rule allows it, no rule.
WindowsNetzstand heimnetz() {
    WindowsNetzstand s;
    s.kategorie = OEFFENTLICH;
    s.netzname = "Heimnetz";
    s.adapterart = IF_WLAN;
    s.domaene = s.privat = s.oeffentlich = profil_an();
    s.lokale_richtlinie = 0;
    s.regeln = std::vector<FirewallRegel>{};
    return s;
}

// What firewall_deuten makes of heimnetz(): every port without a rule.
FirewallBefund heimnetz_befund() {
    FirewallBefund b = freies_heimnetz();
    b.ohne_freigabe = ALLE_PORTS;
    b.privat_frei = false;
    return b;
}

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
// (block): one rule for TCP and one for UDP, named by the program, for
// every port and address.
std::vector<FirewallRegel> von_der_abfrage(long aktion, long profile) {
    std::vector<FirewallRegel> regeln{erlauben(profile, TCP, "*"), erlauben(profile, UDP, "*")};
    for (FirewallRegel& r : regeln) {
        r.name = "tarvok-selbsttest.exe";
        r.aktion = aktion;
    }
    return regeln;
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
    EXPECT_EQ(firewall_deuten(stand), erwartet);
}

void alle_frei(FirewallBefund& b) { b.ohne_freigabe = std::vector<Port>{}; }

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
             [](FirewallBefund& b) { b.privat_frei = true; }},
        Fall{"abfrage_privat_zugelassen", [](WindowsNetzstand& s) { s.regeln = von_der_abfrage(ERLAUBEN, P_PRIVAT); },
             [](FirewallBefund& b) { b.privat_frei = true; }},
        // Making the network private is not enough where the private
        // profile stops a kit in another way, and it is all it needs where
        // the private profile's firewall is off.
        Fall{"nur_privat_aber_dort_alles_blockiert",
             [](WindowsNetzstand& s) {
                 s.regeln = installiert(P_PRIVAT, "*");
                 s.privat.alles_eingehende_blockiert = true;
             },
             [](FirewallBefund&) {}},
        Fall{"nur_privat_aber_dort_eine_sperrregel",
             [](WindowsNetzstand& s) {
                 s.regeln = installiert(P_PRIVAT, "*");
                 s.regeln->push_back(von_der_abfrage(SPERREN, P_PRIVAT)[1]);
             },
             [](FirewallBefund&) {}},
        Fall{"nur_privat_und_dort_unbekannt_ob_alles_blockiert",
             [](WindowsNetzstand& s) {
                 s.regeln = installiert(P_PRIVAT, "*");
                 s.privat.alles_eingehende_blockiert.reset();
             },
             [](FirewallBefund& b) { b.privat_frei.reset(); }},
        Fall{"privat_ohne_firewall", [](WindowsNetzstand& s) { s.privat.an = false; },
             [](FirewallBefund& b) { b.privat_frei = true; }},
        Fall{"privat_unbekannt_ob_firewall_an",
             [](WindowsNetzstand& s) {
                 s.regeln = installiert(P_PRIVAT, "*");
                 s.privat.an.reset();
             },
             [](FirewallBefund& b) { b.privat_frei.reset(); }},
        Fall{"abfrage_abgebrochen",
             [](WindowsNetzstand& s) { s.regeln = von_der_abfrage(SPERREN, P_OEFFENTLICH); },
             [](FirewallBefund& b) { b.sperrregeln = std::vector<std::string>{"tarvok-selbsttest.exe"}; }},
        // A block rule in another profile than the network's stops nothing.
        Fall{"sperrregel_anderes_profil",
             [](WindowsNetzstand& s) { s.regeln = von_der_abfrage(SPERREN, P_PRIVAT); }, [](FirewallBefund&) {}},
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
                 b.sperrregeln = std::vector<std::string>{"Kein mDNS"};
                 b.ohne_freigabe = std::vector{UDP_51289, UDP_5353};
             }},
        // Block rules that might not meet a kit: another program, certain
        // addresses, another port, a port keyword, certain interface kinds.
        Fall{"sperrregeln_die_nicht_sicher_treffen",
             [](WindowsNetzstand& s) {
                 std::vector<FirewallRegel> regeln(6, von_der_abfrage(SPERREN, P_ALLE)[1]);
                 regeln[0].programm = RegelProgramm::anderes;
                 regeln[1].entfernte_adressen = "10.0.0.0/255.0.0.0";
                 regeln[2].lokale_ports = "137,138";
                 regeln[3].lokale_ports = "RPC";
                 regeln[4].schnittstellenarten = "RemoteAccess";
                 regeln[5].dienst = "*";
                 s.regeln = regeln;
             },
             [](FirewallBefund&) {}},
        // Allow rules that do not count: off, outbound, another program,
        // a service (Windows' own mDNS rule), another protocol, another
        // port, another interface kind than the WLAN.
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
                 s.regeln = regeln;
             },
             [](FirewallBefund&) {}},
        // Allow rules that might let a kit through count as letting it
        // through: a port keyword, certain addresses, "*" for services.
        Fall{"freigaben_die_vielleicht_gelten",
             [](WindowsNetzstand& s) {
                 std::vector<FirewallRegel> regeln{erlauben(P_OEFFENTLICH, TCP, "RPC"),
                                                   erlauben(P_OEFFENTLICH, UDP, "51289")};
                 regeln[1].entfernte_adressen = "192.168.1.0/24";
                 regeln.push_back(erlauben(P_OEFFENTLICH, UDP, "5353"));
                 regeln[2].dienst = "*";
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
        Fall{"freigabe_fuer_jedes_programm_und_protokoll",
             [](WindowsNetzstand& s) {
                 FirewallRegel r = erlauben(P_OEFFENTLICH, JEDES, "");
                 r.programm = RegelProgramm::alle;
                 r.schnittstellenarten = "Wireless";
                 s.regeln = std::vector<FirewallRegel>{r};
             },
             alle_frei},
        // Where the profile lets in what no rule blocks, no rule is needed.
        Fall{"standard_erlauben",
             [](WindowsNetzstand& s) { s.oeffentlich.eingehend_standard = ERLAUBEN; }, alle_frei},
        Fall{"privates_netz_liest_das_private_profil",
             [](WindowsNetzstand& s) {
                 s.kategorie = PRIVAT;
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
                 s.kategorie = DOMAENE;
                 s.adapterart = IF_ETHERNET;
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
                 s.adapterart = IF_ETHERNET;
                 s.regeln = installiert(P_ALLE, "*");
                 s.regeln->at(0).schnittstellenarten = "Lan";
                 s.regeln->at(1).schnittstellenarten = "Wireless";
             },
             [](FirewallBefund& b) {
                 b.art = Verbindungsart::ethernet;
                 b.ohne_freigabe = std::vector{UDP_51289};
             }},
        // Of an adapter that is neither, any interface kind might be it.
        Fall{"andere_adapterart",
             [](WindowsNetzstand& s) {
                 s.adapterart = IF_TUNNEL;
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
                 s.kategorie.reset();
                 s.adapterart.reset();
             },
             [](FirewallBefund& b) { b = {.netzname = "Heimnetz"}; }},
        Fall{"kategorie_unbekannter_wert", [](WindowsNetzstand& s) { s.kategorie = 7; },
             [](FirewallBefund& b) { b = {.netzname = "Heimnetz", .art = Verbindungsart::wlan}; }},
        Fall{"regeln_unbekannt", [](WindowsNetzstand& s) { s.regeln.reset(); },
             [](FirewallBefund& b) {
                 b.sperrregeln.reset();
                 b.ohne_freigabe.reset();
                 b.privat_frei.reset();
             }},
        Fall{"standardaktion_unbekannt",
             [](WindowsNetzstand& s) {
                 s.oeffentlich = {};
                 s.regeln = von_der_abfrage(SPERREN, P_OEFFENTLICH);
             },
             [](FirewallBefund& b) {
                 b.firewall_an.reset();
                 b.alles_eingehende_blockiert.reset();
                 b.sperrregeln = std::vector<std::string>{"tarvok-selbsttest.exe"};
                 b.ohne_freigabe.reset();
             }},
        // Group policy overrides the local settings and rules read here.
        Fall{"gruppenrichtlinie",
             [](WindowsNetzstand& s) {
                 s.lokale_richtlinie = 1;
                 s.regeln = von_der_abfrage(SPERREN, P_OEFFENTLICH);
             },
             [](FirewallBefund& b) {
                 b = {.kategorie = Netzkategorie::oeffentlich, .netzname = "Heimnetz", .art = Verbindungsart::wlan};
             }},
        Fall{"richtlinie_unbekannt", [](WindowsNetzstand& s) { s.lokale_richtlinie.reset(); },
             [](FirewallBefund& b) {
                 b = {.kategorie = Netzkategorie::oeffentlich, .netzname = "Heimnetz", .art = Verbindungsart::wlan};
             }},
        // "Inbound blocked" is the local settings' own doing.
        Fall{"richtlinie_eingehend_blockiert",
             [](WindowsNetzstand& s) {
                 s.lokale_richtlinie = 2;
                 s.oeffentlich.alles_eingehende_blockiert = true;
             },
             [](FirewallBefund& b) { b.alles_eingehende_blockiert = true; }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tarvok
