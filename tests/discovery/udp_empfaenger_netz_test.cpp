#include "hilfen/ereignisse.hpp"
#include "hilfen/netz_namensraum.hpp"
#include "server/selbsttest_server.hpp"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono;
using namespace tarvok;

namespace {

class Anmeldung : public testing::Test {
protected:
    EreignisQueue queue;
    TARVOKSelbsttestServer server{queue};
    std::thread empfaenger;

    void starten() {
        empfaenger = std::thread([this] { server.udp_empfaenger(); });
        std::this_thread::sleep_for(milliseconds(100)); // until the port is bound
    }

    void TearDown() override {
        server.stoppen();
        if (empfaenger.joinable()) {
            empfaenger.join();
        }
    }

    static void senden(const std::string& text, const std::string& ziel = testnetz::PC_IP) {
        Socket kit = Socket::udp();
        kit.broadcast_erlauben();
        kit.binden({testnetz::KIT_IP, 0});
        kit.senden_an(text, {ziel, UDP_PORT});
    }
};

TEST_F(Anmeldung, GueltigeAnmeldungStartetDenTestMitDerAbsenderadresse) {
    starten();
    senden("TARVOK 00-1a-2b-3c-4d-5e 10.1.2.3");
    const auto e = ereignisse_abwarten(queue, [](const auto& bisher) { return !bisher.empty(); });
    ASSERT_EQ(arten(e), std::vector<std::string>{ereignisart::TEST_GESTARTET});
    EXPECT_EQ(e[0].test->mac, "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(e[0].test->ip, testnetz::KIT_IP);
}

TEST_F(Anmeldung, AuchRundrufeKommenAn) {
    starten();
    senden("tarvok 00:1A:2B:3C:4D:5E", "10.77.0.255");
    EXPECT_EQ(arten(ereignisse_abwarten(queue, [](const auto& bisher) { return !bisher.empty(); })),
              std::vector<std::string>{ereignisart::TEST_GESTARTET});
}

TEST_F(Anmeldung, UngueltigeDatagrammeWerdenStillVerworfen) {
    starten();
    for (const char* text : {"00:1A:2B:3C:4D:5E", "TARVOK", "", "\xFF\xFE"}) {
        senden(text);
    }
    senden("TARVOK " + std::string(65000, 'x'));
    std::this_thread::sleep_for(milliseconds(200));
    EXPECT_TRUE(alle_ereignisse(queue).empty());
}

TEST_F(Anmeldung, BelegterPortMeldetDenSystemtext) {
    Socket belegt = Socket::udp();
    belegt.binden({"0.0.0.0", UDP_PORT});
    starten();
    const auto e = ereignisse_abwarten(queue, [](const auto& bisher) { return !bisher.empty(); });
    ASSERT_EQ(arten(e), std::vector<std::string>{ereignisart::SERVER_FEHLER});
#ifdef _WIN32
    EXPECT_TRUE(e[0].fehler.starts_with("Der UDP-Port 51289 konnte nicht geöffnet werden:\n[WinError ")) << e[0].fehler;
#else
    EXPECT_EQ(e[0].fehler, "Der UDP-Port 51289 konnte nicht geöffnet werden:\n[Errno 98] Address already in use");
#endif
    empfaenger.join(); // the listener ends by itself after reporting
}

TEST_F(Anmeldung, StopBeendetDenEmpfaengerSofort) {
    starten();
    const auto vorher = steady_clock::now();
    server.stoppen();
    empfaenger.join();
    EXPECT_LT(steady_clock::now() - vorher, milliseconds(1500));
}

} // namespace
