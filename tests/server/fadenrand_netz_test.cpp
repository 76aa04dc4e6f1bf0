// What a listener's round throws (no memory above all) must not end its
// thread, nor the program with it: the round is dropped, and the listener
// goes on. The throw comes from the queue's wake-up, as the window's can
// when it finds no memory to post itself a call, once the bound kit's
// test_gestartet is queued.

#include "hilfen/ereignisse.hpp"
#include "hilfen/netz_namensraum.hpp"
#include "hilfen/throttle_client.hpp"
#include "server/selbsttest_server.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <new>
#include <ostream>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using namespace tarvok;

namespace {

struct Fall {
    const char* name;
    std::function<void()> werfen;
};

class Fadenrand : public ::testing::TestWithParam<Fall> {};

void anmelden(const std::string& mac) {
    Socket kit = Socket::udp();
    kit.binden({testnetz::KIT_IP, 0});
    kit.senden_an("TARVOK " + mac, {testnetz::PC_IP, UDP_PORT});
}

TEST_P(Fadenrand, AnmeldungNachEinerAusnahmeKommtNochAn) {
    EreignisQueue queue;
    TARVOKSelbsttestServer server(queue, {.server_ip = testnetz::PC_IP});
    server.starten();
    ASSERT_EQ(arten(ereignisse_abwarten(queue, [](const auto& e) { return !e.empty(); })),
              std::vector<std::string>{ereignisart::SERVER_BEREIT});
    // Once the counts have been reported, nothing else is posted until the
    // announcement: its test_gestartet is the event that wakes.
    std::this_thread::sleep_for(1200ms);
    alle_ereignisse(queue);
    std::atomic<int> geworfen = 0;
    queue.weckruf_setzen([&] {
        if (geworfen++ == 0) {
            GetParam().werfen();
        }
    });

    anmelden("AA:BB:CC:DD:EE:01");
    auto e = ereignisse_abwarten(queue, [](const auto& bisher) { return !bisher.empty(); });
    ASSERT_EQ(arten(e), std::vector<std::string>{ereignisart::TEST_GESTARTET});
    ASSERT_GE(geworfen.load(), 1);

    // The listener is still there: a second kit is seen, and the first can
    // connect.
    anmelden("AA:BB:CC:DD:EE:02");
    e = ereignisse_abwarten(queue, [](const auto& bisher) { return !bisher.empty(); }, 3000ms);
    EXPECT_EQ(arten(e), std::vector<std::string>{ereignisart::WEITERES_GERAET});
    ThrottleClient throttle(testnetz::KIT_IP, testnetz::PC_IP);
    EXPECT_EQ(throttle.zeilen_lesen(7).size(), 7u);
    queue.weckruf_setzen({});
}

void PrintTo(const Fall& fall, std::ostream* aus) { *aus << fall.name; }

INSTANTIATE_TEST_SUITE_P(Ausnahmen, Fadenrand,
                         ::testing::Values(Fall{"KeinSpeicher", [] { throw std::bad_alloc(); }},
                                           Fall{"KeineStandardausnahme", [] { throw 42; }}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
