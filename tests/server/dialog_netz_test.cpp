#include "hilfen/ereignisse.hpp"
#include "hilfen/netz_namensraum.hpp"
#include "hilfen/throttle_client.hpp"
#include "server/selbsttest_server.hpp"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono;
using namespace tarvok;

namespace {

constexpr const char* MAC = "00:1A:2B:3C:4D:5E";

const std::string GRUSS = "VN2.0\nHTTARVOK C++ Selbsttest\nHtTARVOK Selbsttest fuer Bausatzempfaenger\nRL0\n"
                          "PTT]\\[Turnouts}|{Turnout]\\[2\nPPA1\n*10\n";

// The listener and accept loop of a real server on port 12090, without
// address choice or DNS-SD.
class Dialog : public testing::Test {
protected:
    EreignisQueue queue;
    TARVOKSelbsttestServer server{queue};
    std::thread annahme;

    void SetUp() override {
        server.tcp_server_starten();
        annahme = std::thread([this] { server.tcp_accept_loop(); });
    }

    void TearDown() override {
        server.stoppen();
        annahme.join();
    }

    // A throttle that has read its greeting.
    std::unique_ptr<ThrottleClient> verbinden(Ipv4Adresse eigene_ip = {}, Ipv4Adresse server_ip = "127.0.0.1") {
        auto c = std::make_unique<ThrottleClient>(eigene_ip, server_ip);
        EXPECT_EQ(c->zeilen_lesen(7).size(), 7u);
        return c;
    }
};

TEST_F(Dialog, BegruessungKommtSofortUndByteGenau) {
    ThrottleClient c;
    EXPECT_EQ(c.alles_lesen(milliseconds(300)), GRUSS);
}

TEST_F(Dialog, UebernahmeWirdMit32ZeilenBestaetigt) {
    auto c = verbinden();
    c->senden("MT+L3<;>L3\r\n");
    std::string erwartet = "MT+L3<;>\nMTAL3<;>V0\nMTAL3<;>R1\nMTAL3<;>s1\n";
    for (int n = 0; n < 28; ++n) {
        erwartet += "MTAL3<;>F0" + std::to_string(n) + "\n";
    }
    EXPECT_EQ(c->alles_lesen(milliseconds(300)), erwartet);
}

TEST_F(Dialog, NurAnfragenUndUebernahmenBekommenAntwort) {
    auto c = verbinden();
    c->senden("*\n*+\n*-\nNTARVOK\nHU1234\nMTAL3<;>V40\nMTAL3<;>qV\nMT12+L3<;>L3\n\tMT+L3<;>L3\n"
              "MTA*<;>qR\nMT-L3<;>r\nMTAL3<;>qV \n");
    EXPECT_EQ(c->alles_lesen(milliseconds(300)), "MTAL3<;>V0\nMTA*<;>R1\nMTAL3<;>V0\n");
}

TEST_F(Dialog, LeerzeichenUndNulAmRandZaehlenNicht) {
    auto c = verbinden();
    c->senden(std::string(" \0 MTAL3<;>qR\0 \n", 17));
    EXPECT_EQ(c->alles_lesen(milliseconds(300)), "MTAL3<;>R1\n");
}

TEST_F(Dialog, UngueltigesUtf8WirdErsetztUndTrotzdemBeantwortet) {
    auto c = verbinden();
    c->senden("M\xFF" "AL3<;>qV\n");
    EXPECT_EQ(c->alles_lesen(milliseconds(300)), "M\xEF\xBF\xBD" "AL3<;>V0\n");
}

TEST_F(Dialog, CrUndLfInZweiSendungenErgebenEineLeereZeile) {
    auto c = verbinden();
    c->senden("MTAL3<;>qV\r");
    std::this_thread::sleep_for(milliseconds(100));
    c->senden("\nMTAL3<;>qR\n");
    EXPECT_EQ(c->alles_lesen(milliseconds(300)), "MTAL3<;>V0\nMTAL3<;>R1\n");
}

TEST_F(Dialog, ZweiThrottlesBekommenJeIhreAntworten) {
    auto a = verbinden();
    auto b = verbinden();
    b->senden("MBAL2<;>qV\n");
    a->senden("MAAL1<;>qR\n");
    EXPECT_EQ(a->alles_lesen(milliseconds(300)), "MAAL1<;>R1\n");
    EXPECT_EQ(b->alles_lesen(milliseconds(300)), "MBAL2<;>V0\n");
}

TEST_F(Dialog, UeberlangeZeileWirdVerworfenDieVerbindungBleibt) {
    auto c = verbinden();
    c->senden(std::string(100 * 1024, 'x'));
    c->senden("\nMTAL3<;>qV\n");
    EXPECT_EQ(c->alles_lesen(milliseconds(500)), "MTAL3<;>V0\n");
}

TEST_F(Dialog, ZeilenDesGebundenenGeraetsFuehrenDenTestZumErfolg) {
    server.test_starten(MAC, testnetz::KIT_IP);
    auto fremd = verbinden();
    fremd->senden("MTAL3<;>X\n");
    auto kit = verbinden(testnetz::KIT_IP, testnetz::PC_IP);
    kit->senden("M0+S3<;>S3\n");
    EXPECT_EQ(kit->zeilen_lesen(32).size(), 32u);
    std::string zeilen = "M0A*<;>X\n";
    for (const int f : {0, 1, 2, 3, 4, 8, 12, 16}) {
        zeilen += "M0AS3<;>F1" + std::to_string(f) + "\r\nM0AS3<;>F0" + std::to_string(f) + "\r\n";
    }
    zeilen += "M0A*<;>R0\nM0A*<;>R1\nM0A*<;>V126\nM0A*<;>V0\n";
    for (int n = 0; n < 28; ++n) {
        zeilen += "M0AS3<;>f0" + std::to_string(n) + "\n";
    }
    kit->senden(zeilen);
    const auto e = ereignisse_abwarten(queue, [](const auto& bisher) {
        return !bisher.empty() && bisher.back().art == ereignisart::TEST_ERFOLGREICH;
    });
    ASSERT_GE(e.size(), 3u);
    EXPECT_EQ(e[0].art, ereignisart::TEST_GESTARTET);
    EXPECT_EQ(e[e.size() - 2].art, ereignisart::TEST_AKTUALISIERT);
    EXPECT_TRUE(e.back().test->abgeschlossen());
    EXPECT_EQ(std::count_if(e.begin(), e.end(),
                            [](const auto& x) { return x.art == ereignisart::TEST_ERFOLGREICH; }),
              1);
}

TEST_F(Dialog, UnterminierteBytesBeimSchliessenZaehlenNicht) {
    server.test_starten(MAC, testnetz::KIT_IP);
    alle_ereignisse(queue);
    {
        auto kit = verbinden(testnetz::KIT_IP, testnetz::PC_IP);
        kit->senden("M0A*<;>X");
    }
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_TRUE(alle_ereignisse(queue).empty());
    auto kit = verbinden(testnetz::KIT_IP, testnetz::PC_IP);
    kit->senden("M0A*<;>X\n");
    EXPECT_EQ(arten(ereignisse_abwarten(queue, [](const auto& e) { return !e.empty(); })),
              std::vector<std::string>{ereignisart::TEST_AKTUALISIERT});
}

// A throttle that stops reading: an answer that cannot go out within a
// second is cut short, but the connection stays. Lines still buffered wait
// for the next chunk, which the throttle's heartbeat provides.
TEST_F(Dialog, SendeZeitlimitKuerztDieAntwortUndHaeltDieVerbindung) {
    ThrottleClient c;
    // Long loco names make each confirmation about 128 KiB, so a few of them
    // fill every socket buffer between server and throttle.
    constexpr int uebernahmen = 60;
    std::string anfragen;
    for (int i = 0; i < uebernahmen; ++i) {
        anfragen += "MT+L" + std::to_string(i) + std::string(4000, 'x') + "<;>\n";
    }
    c.senden(anfragen);
    std::this_thread::sleep_for(milliseconds(2500));
    c.senden("MTAL9<;>qR\n");
    int bestaetigungen = 0;
    bool beantwortet = false;
    const auto frist = steady_clock::now() + seconds(20);
    while (!beantwortet && steady_clock::now() < frist) {
        for (const auto& zeile : c.zeilen_lesen(1000000, milliseconds(300))) {
            beantwortet = beantwortet || zeile == "MTAL9<;>R1";
            bestaetigungen += zeile.starts_with("MT") && zeile.size() > 4000;
        }
        c.senden("*\n");
    }
    EXPECT_TRUE(beantwortet);
    EXPECT_LT(bestaetigungen, uebernahmen * 32);
}

TEST_F(Dialog, StopBeendetVerbundeneThrottles) {
    auto a = verbinden();
    auto b = verbinden(testnetz::KIT_IP, testnetz::PC_IP);
    server.stoppen();
    EXPECT_TRUE(a->wird_geschlossen(milliseconds(1500)));
    EXPECT_TRUE(b->wird_geschlossen(milliseconds(1500)));
}

} // namespace
