#include "discovery/mdns_ablauf.hpp"
#include "discovery/mdns_nachricht.hpp"
#include "hilfen/ereignisse.hpp"
#include "hilfen/ipv4_ausgabe.hpp"
#include "hilfen/netz_namensraum.hpp"
#include "hilfen/throttle_client.hpp"
#include "platform/system_fehler.hpp"
#include "server/selbsttest_server.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

using namespace std::chrono;
using namespace std::chrono_literals;
using namespace tarvok;

namespace {

const std::string ZWEITE_KOPIE =
    "Der WiThrottle-Port 12090 ist schon belegt, wahrscheinlich von einem TARVOK-Selbsttest, der bereits läuft.\n\n";

// Another program on the port, and the usual case: the program started a
// second time, whose server holds the port as ours does.
TEST(ServerStart, BelegterWiThrottlePortErklaertSichMitDemSystemtextUndKeinBereit) {
    Socket belegt = Socket::tcp();
    belegt.binden({"0.0.0.0", WITHROTTLE_PORT});
    belegt.lauschen(1);
    EreignisQueue queue;
    TARVOKSelbsttestServer server(queue);
    server.starten();
    std::this_thread::sleep_for(milliseconds(200));
    const auto e = alle_ereignisse(queue);
    ASSERT_EQ(arten(e), std::vector<std::string>{ereignisart::SERVER_FEHLER});
#ifdef _WIN32
    EXPECT_TRUE(e[0].fehler.starts_with(ZWEITE_KOPIE + "[WinError 10048] ")) << e[0].fehler;
#else
    EXPECT_EQ(e[0].fehler, ZWEITE_KOPIE + "[Errno 98] Address already in use");
#endif
}

// Both hold the port with SO_EXCLUSIVEADDRUSE on Windows; there (under
// wine always) the second bind gets WSAEACCES, the number Windows also
// gives for a port it keeps, and only the system's list of listeners tells
// that the port is taken.
TEST(ServerStart, ZweiteKopieErklaertSich) {
    EreignisQueue erste_queue;
    TARVOKSelbsttestServer erste(erste_queue, {.server_ip = testnetz::PC_IP});
    erste.tcp_server_starten();
    EreignisQueue queue;
    TARVOKSelbsttestServer zweite(queue, {.server_ip = testnetz::PC_IP});
    zweite.starten();
    const auto e = alle_ereignisse(queue);
    ASSERT_EQ(arten(e), std::vector<std::string>{"server_fehler"});
    EXPECT_TRUE(e[0].fehler.starts_with(ZWEITE_KOPIE)) << e[0].fehler;
    erste.stoppen();
}

// A name service that does not answer holds the host-name look-up for
// seconds. The stop must not wait for it: the start ends at once with
// nothing posted, and the look-up, when it comes back long after the server
// is gone, touches nothing of it (the sanitizer builds watch that).
TEST(ServerStart, StopWaehrendHaengenderNamensaufloesungEndetDenStartSofort) {
    auto schranke = std::make_shared<StopSignal>();
    auto zu_ende = std::make_shared<StopSignal>();
    auto gefragt = std::make_shared<std::atomic<bool>>(false);
    ServerOptionen optionen;
    optionen.namensadressen = [schranke, zu_ende, gefragt] {
        *gefragt = true;
        schranke->warten(std::chrono::hours(1));
        zu_ende->setzen();
        return std::vector<Ipv4Adresse>{testnetz::PC_IP};
    };
    EreignisQueue queue;
    auto server = std::make_unique<TARVOKSelbsttestServer>(queue, optionen);
    std::atomic<bool> gestartet{false};
    std::thread start([&] {
        server->starten();
        gestartet = true;
    });
    for (int i = 0; i < 500 && !*gefragt; ++i) {
        std::this_thread::sleep_for(milliseconds(10));
    }
    ASSERT_TRUE(*gefragt);
    server->stoppen();
    // Far longer than the start needs; without the fix it waits for as
    // long as the look-up hangs.
    for (int i = 0; i < 500 && !gestartet; ++i) {
        std::this_thread::sleep_for(milliseconds(10));
    }
    EXPECT_TRUE(gestartet) << "the start still waits for the look-up";
    if (!gestartet) {
        schranke->setzen();
    }
    start.join();
    server.reset();
    EXPECT_TRUE(alle_ereignisse(queue).empty());
    schranke->setzen();
    zu_ende->warten(std::chrono::hours(1));
}

TEST(ServerStart, UngueltigeFesteAdresseMeldetIhrenText) {
    EreignisQueue queue;
    TARVOKSelbsttestServer server(queue, {.server_ip = " 10.0.0.300 "});
    server.starten();
    const auto e = alle_ereignisse(queue);
    ASSERT_EQ(arten(e), std::vector<std::string>{ereignisart::SERVER_FEHLER});
    EXPECT_EQ(e[0].fehler, "Die eingetragene SERVER_IP '10.0.0.300' ist ungültig.");
}

TEST(ServerStart, StopNachFehlgeschlagenemStartBlockiertNicht) {
    EreignisQueue queue;
    auto server = std::make_unique<TARVOKSelbsttestServer>(queue, ServerOptionen{.server_ip = "x"});
    server->starten();
    server->stoppen();
    server->stoppen();
    server.reset();
    EXPECT_EQ(arten(alle_ereignisse(queue)), std::vector<std::string>{ereignisart::SERVER_FEHLER});
}

// After each change the follow-up reads what the computer has. Beside the
// WLAN a virtual adapter (docker0, a VPN): while the WLAN reconnects the
// server moves there, and back to the start's address once the WLAN has it
// again; the window hears of both moves.
TEST(ServerAdresse, KehrtZurAdresseDesStartsZurueck) {
    EreignisQueue queue;
    TARVOKSelbsttestServer server(
        queue, {.namensadressen = [] { return std::vector<Ipv4Adresse>{testnetz::PC_IP}; }});
    server.starten();
    const auto bereit = alle_ereignisse(queue);
    ASSERT_EQ(arten(bereit), std::vector<std::string>{ereignisart::SERVER_BEREIT});
    ASSERT_EQ(bereit[0].ip, testnetz::PC_IP);

    const Ipv4Adresse wlan = testnetz::PC_IP;
    const Ipv4Adresse docker = "172.17.0.1";
    // The host name resolves to each address, all on multicast links.
    const auto nur = [](const std::vector<Ipv4Adresse>& a) { return Adresslage{a, a, a}; };

    EXPECT_EQ(server.adresse_nachfuehren(nur({docker})), docker);
    EXPECT_EQ(server.adresse_nachfuehren(nur({docker, wlan})), wlan);
    EXPECT_EQ(server.adresse_nachfuehren(nur({wlan, docker})), wlan);
    const auto e = alle_ereignisse(queue);
    ASSERT_EQ(arten(e), std::vector<std::string>(2, ereignisart::SERVER_ADRESSE_GEAENDERT));
    EXPECT_EQ(e[0].ip, "172.17.0.1");
    EXPECT_EQ(e[1].ip, testnetz::PC_IP);
    EXPECT_EQ(e[1].tcp_port, WITHROTTLE_PORT);
    EXPECT_EQ(e[1].udp_port, UDP_PORT);
}

#ifndef _WIN32
void ip(const std::string& befehl) { ASSERT_EQ(std::system(("ip " + befehl).c_str()), 0) << befehl; }

// A VPN tunnel or a PPP link has no multicast, so the responder does not
// serve it; the start may still take its address, from the host name or the
// default route. An address that comes elsewhere must leave the server
// there. When the tunnel goes, the server moves as the start would choose
// (the host name still names the tunnel's address, the default route the
// WLAN's), and it comes back with the tunnel.
TEST(ServerAdresse, StartadresseOhneMulticastBleibtBeiEinemNetzwechsel) {
    struct Aufraeumen {
        ~Aufraeumen() {
            (void)std::system("ip link del tvpn0 2>/dev/null; ip addr del 10.77.0.9/24 dev tnet0 2>/dev/null");
        }
    } aufraeumen;
    ip("link add tvpn0 type veth peer name tvpn1");
    ip("addr add 10.5.0.1/24 dev tvpn0");
    ip("link set tvpn0 multicast off");
    ip("link set tvpn0 up");
    ip("link set tvpn1 up");
    EreignisQueue queue;
    TARVOKSelbsttestServer server(queue, {.namensadressen = [] { return std::vector<Ipv4Adresse>{"10.5.0.1"}; }});
    server.starten();
    const auto bereit = alle_ereignisse(queue);
    ASSERT_EQ(arten(bereit), std::vector<std::string>{ereignisart::SERVER_BEREIT});
    ASSERT_EQ(bereit[0].ip, "10.5.0.1");
    const auto naechste = [&](milliseconds limit) {
        return ereignisse_abwarten(queue, [](const auto& bisher) { return !bisher.empty(); }, limit);
    };

    ip("addr add 10.77.0.9/24 dev tnet0");
    // The follow-up takes milliseconds; a move would have come long before.
    EXPECT_EQ(arten(naechste(1500ms)), std::vector<std::string>{});

    ip("link set tvpn0 down");
    const auto weg = naechste(5000ms);
    ASSERT_EQ(arten(weg), std::vector<std::string>{ereignisart::SERVER_ADRESSE_GEAENDERT});
    EXPECT_EQ(weg[0].ip, testnetz::PC_IP);

    ip("link set tvpn0 up");
    const auto zurueck = naechste(5000ms);
    ASSERT_EQ(arten(zurueck), std::vector<std::string>{ereignisart::SERVER_ADRESSE_GEAENDERT});
    EXPECT_EQ(zurueck[0].ip, "10.5.0.1");
    server.stoppen();
}

// The system reports a change once. A follow-up that cannot read the
// interfaces just then (no descriptor left, no memory) tries again by
// itself, as no further report may come.
TEST(ServerAdresse, NachfuehrungVersuchtEsNachEinemFehlerWieder) {
    struct Aufraeumen {
        ~Aufraeumen() { (void)std::system("ip link del tvpn0 2>/dev/null"); }
    } aufraeumen;
    ip("link add tvpn0 type veth peer name tvpn1");
    ip("addr add 10.5.0.1/24 dev tvpn0");
    ip("link set tvpn0 up");
    ip("link set tvpn1 up");
    // Every read fails until this time: through all the reports that the
    // one change brings.
    auto versagt_bis = std::make_shared<std::atomic<steady_clock::rep>>(0);
    EreignisQueue queue;
    TARVOKSelbsttestServer server(
        queue, {.namensadressen = [] { return std::vector<Ipv4Adresse>{"10.5.0.1"}; },
                .schnittstellen = [versagt_bis](Schnittstellenwahl wahl) {
                    if (steady_clock::now().time_since_epoch().count() < versagt_bis->load()) {
                        throw SystemFehler(EMFILE);
                    }
                    return ipv4_schnittstellen(wahl);
                }});
    server.starten();
    const auto bereit = alle_ereignisse(queue);
    ASSERT_EQ(arten(bereit), std::vector<std::string>{ereignisart::SERVER_BEREIT});
    ASSERT_EQ(bereit[0].ip, "10.5.0.1");

    versagt_bis->store((steady_clock::now() + 1500ms).time_since_epoch().count());
    ip("link set tvpn0 down");
    const auto weg = ereignisse_abwarten(queue, [](const auto& bisher) { return !bisher.empty(); }, 6000ms);
    ASSERT_EQ(arten(weg), std::vector<std::string>{ereignisart::SERVER_ADRESSE_GEAENDERT});
    EXPECT_EQ(weg[0].ip, testnetz::PC_IP);
    server.stoppen();
}

// A configured address stays through every change of the network: the
// server reads no interfaces and looks up no host name for it.
TEST(ServerAdresse, EingetrageneAdresseWirdNichtNachgefuehrt) {
    struct Aufraeumen {
        ~Aufraeumen() { (void)std::system("ip addr del 10.77.0.9/24 dev tnet0 2>/dev/null"); }
    } aufraeumen;
    auto gelesen = std::make_shared<std::atomic<int>>(0);
    EreignisQueue queue;
    TARVOKSelbsttestServer server(queue, {.server_ip = std::string(testnetz::PC_IP),
                                          .namensadressen =
                                              [gelesen] {
                                                  ++*gelesen;
                                                  return std::vector<Ipv4Adresse>{};
                                              },
                                          .schnittstellen = [gelesen](Schnittstellenwahl wahl) {
                                              ++*gelesen;
                                              return ipv4_schnittstellen(wahl);
                                          }});
    server.starten();
    ASSERT_EQ(arten(alle_ereignisse(queue)), std::vector<std::string>{ereignisart::SERVER_BEREIT});

    ip("addr add 10.77.0.9/24 dev tnet0");
    // A follow-up would have read the interfaces within milliseconds.
    EXPECT_EQ(arten(ereignisse_abwarten(queue, [](const auto& bisher) { return !bisher.empty(); }, 1500ms)),
              std::vector<std::string>{});
    EXPECT_EQ(gelesen->load(), 0);
    server.stoppen();
}

// The responder's answer to a plain resolver on the kit's address asking
// for the service, within limit (after the name is probed: until then it
// asks again).
std::optional<MdnsNachricht> antwort_an_einen_resolver(milliseconds limit) {
    MdnsNachricht frage;
    frage.id = 7;
    frage.fragen.push_back({name_aus_text("_withrottle._tcp.local"), dns_typ::PTR, DNS_KLASSE_IN, false});
    const auto bytes = mdns_nachricht_schreiben(frage);
    Socket resolver = Socket::udp();
    resolver.binden({testnetz::KIT_IP, 0});
    resolver.zeitlimit_setzen(200ms);
    std::array<char, 9000> puffer;
    for (const auto ende = steady_clock::now() + limit; steady_clock::now() < ende;) {
        resolver.senden_an({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, {testnetz::PC_IP, MDNS_PORT});
        Endpunkt von;
        if (const auto n = resolver.empfangen_von(puffer, von)) {
            const auto antwort = mdns_nachricht_lesen({reinterpret_cast<const std::uint8_t*>(puffer.data()), *n});
            if (antwort && antwort->ist_antwort() && antwort->id == 7) {
                return antwort;
            }
        }
    }
    return std::nullopt;
}

// A SERVER_IP typed in a short form of the classic notation (the test
// LAN's address as a.b.c, the last part filling two bytes): the window is
// told it as typed, and DNS-SD carries the address it stands for.
TEST(ServerAdresse, EingetrageneKurzformWieGetipptImDnsSdAusgeschrieben) {
    const std::uint32_t pc = Ipv4Adresse(testnetz::PC_IP).zahl();
    const std::string kurz =
        std::to_string(pc >> 24) + "." + std::to_string((pc >> 16) & 0xFF) + "." + std::to_string(pc & 0xFFFF);
    EreignisQueue queue;
    TARVOKSelbsttestServer server(queue, {.server_ip = " " + kurz + " "});
    server.starten();
    const auto bereit = alle_ereignisse(queue);
    ASSERT_EQ(arten(bereit), std::vector<std::string>{ereignisart::SERVER_BEREIT});
    EXPECT_EQ(bereit[0].ip, kurz);

    const auto antwort = antwort_an_einen_resolver(5000ms);
    ASSERT_TRUE(antwort);
    const auto a = std::ranges::find(antwort->zusaetzlich, dns_typ::A, &MdnsEintrag::typ);
    ASSERT_NE(a, antwort->zusaetzlich.end());
    EXPECT_EQ(a->rdata, rdata_a(testnetz::PC_IP));
    server.stoppen();
}

// The follow-up's host-name look-up may hang on a name service that does
// not answer, as the start's may. The responder, which reports the change,
// answers on meanwhile, and the stop does not wait for the look-up, which
// touches nothing of the server when it comes back.
TEST(ServerAdresse, HaengendeNamensaufloesungHaeltWederResponderNochStoppAuf) {
    struct Aufraeumen {
        ~Aufraeumen() { (void)std::system("ip addr del 10.77.0.9/24 dev tnet0 2>/dev/null"); }
    } aufraeumen;
    auto schranke = std::make_shared<StopSignal>();
    auto zu_ende = std::make_shared<StopSignal>();
    auto aufrufe = std::make_shared<std::atomic<int>>(0);
    ServerOptionen optionen;
    optionen.namensadressen = [schranke, zu_ende, aufrufe] {
        if (++*aufrufe > 1) { // the follow-up's; the start's answers
            schranke->warten(std::chrono::hours(1));
            zu_ende->setzen();
        }
        return std::vector<Ipv4Adresse>{testnetz::PC_IP};
    };
    EreignisQueue queue;
    auto server = std::make_unique<TARVOKSelbsttestServer>(queue, optionen);
    server->starten();
    ASSERT_EQ(arten(alle_ereignisse(queue)), std::vector<std::string>{ereignisart::SERVER_BEREIT});
    ASSERT_TRUE(antwort_an_einen_resolver(5000ms));

    ip("addr add 10.77.0.9/24 dev tnet0");
    for (int i = 0; i < 500 && *aufrufe < 2; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_GE(*aufrufe, 2) << "the follow-up did not look the host name up";
    EXPECT_TRUE(antwort_an_einen_resolver(2000ms)) << "the responder waits for the look-up";

    const auto beginn = steady_clock::now();
    server.reset();
    EXPECT_LT(steady_clock::now() - beginn, 2500ms) << "the stop waits for the look-up";
    schranke->setzen();
    zu_ende->warten(std::chrono::hours(1));
}
#endif

// Every loop of the server (accept, announcements, each connection) must
// notice the stop within about a second, also where shutting a socket down
// does not wake the thread that waits on it (Winsock, wine): there only the
// one-second limits end the waits. The destructor joins all of them.
TEST(Stopp, EndetAlleSchleifenBinnenEtwaEinerSekunde) {
    EreignisQueue queue;
    auto server = std::make_unique<TARVOKSelbsttestServer>(queue);
    server->tcp_server_starten();
    std::thread annahme([&] { server->tcp_accept_loop(); });
    std::thread ankuendigung([&] { server->udp_empfaenger(); });
    ThrottleClient throttle(testnetz::KIT_IP, testnetz::PC_IP);
    ASSERT_EQ(throttle.zeilen_lesen(7).size(), 7u); // its thread now waits for lines
    std::this_thread::sleep_for(milliseconds(100)); // and the listeners in their waits

    const auto beginn = steady_clock::now();
    server->stoppen();
    annahme.join();
    ankuendigung.join();
    server.reset();
    const auto dauer = steady_clock::now() - beginn;

    // One limit of 1 s, plus room for a slow machine; a loop that misses
    // the stop would wait on forever.
    EXPECT_LT(dauer, milliseconds(2500));
    EXPECT_TRUE(throttle.wird_geschlossen(milliseconds(1500)));
}

} // namespace
