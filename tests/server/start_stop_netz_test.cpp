#include "hilfen/ereignisse.hpp"
#include "hilfen/ipv4_ausgabe.hpp"
#include "hilfen/netz_namensraum.hpp"
#include "hilfen/throttle_client.hpp"
#include "server/selbsttest_server.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

using namespace std::chrono;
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

// The responder hands the server the interfaces after each change. Beside
// the WLAN a virtual adapter (docker0, a VPN): while the WLAN reconnects
// the server moves there, and back to the start's address once the WLAN
// has it again; the window hears of both moves.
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
    const Ipv4Schnittstelle wlan0{.name = "wlan0", .index = 3, .adresse = wlan, .netzmaske = 0xFFFFFF00};
    const Ipv4Schnittstelle docker0{.name = "docker0", .index = 4, .adresse = docker, .netzmaske = 0xFFFF0000};

    EXPECT_EQ(server.adresse_nachfuehren({docker0}), docker);
    EXPECT_EQ(server.adresse_nachfuehren({docker0, wlan0}), wlan);
    EXPECT_EQ(server.adresse_nachfuehren({wlan0, docker0}), wlan);
    const auto e = alle_ereignisse(queue);
    ASSERT_EQ(arten(e), std::vector<std::string>(2, ereignisart::SERVER_ADRESSE_GEAENDERT));
    EXPECT_EQ(e[0].ip, "172.17.0.1");
    EXPECT_EQ(e[1].ip, testnetz::PC_IP);
    EXPECT_EQ(e[1].tcp_port, WITHROTTLE_PORT);
    EXPECT_EQ(e[1].udp_port, UDP_PORT);
}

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
