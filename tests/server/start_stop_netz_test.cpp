#include "hilfen/netz_namensraum.hpp"
#include "hilfen/throttle_client.hpp"
#include "server/selbsttest_server.hpp"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono;
using namespace tarvok;

namespace {

TEST(ServerStart, BelegterWiThrottlePortMeldetDenSystemtextUndKeinBereit) {
    Socket belegt = Socket::tcp();
    belegt.binden({"0.0.0.0", WITHROTTLE_PORT});
    belegt.lauschen(1);
    EreignisQueue queue;
    TARVOKSelbsttestServer server(queue);
    server.starten();
    std::this_thread::sleep_for(milliseconds(200));
    const auto e = alle_ereignisse(queue);
    ASSERT_EQ(arten(e), std::vector<std::string>{"server_fehler"});
    EXPECT_EQ(e[0].fehler, "[Errno 98] Address already in use");
}

TEST(ServerStart, UngueltigeFesteAdresseMeldetIhrenText) {
    EreignisQueue queue;
    TARVOKSelbsttestServer server(queue, {.server_ip = " 10.0.0.300 "});
    server.starten();
    const auto e = alle_ereignisse(queue);
    ASSERT_EQ(arten(e), std::vector<std::string>{"server_fehler"});
    EXPECT_EQ(e[0].fehler, "Die eingetragene SERVER_IP '10.0.0.300' ist ungültig.");
}

TEST(ServerStart, StopNachFehlgeschlagenemStartBlockiertNicht) {
    EreignisQueue queue;
    auto server = std::make_unique<TARVOKSelbsttestServer>(queue, ServerOptionen{.server_ip = "x"});
    server->starten();
    server->stoppen();
    server->stoppen();
    server.reset();
    EXPECT_EQ(arten(alle_ereignisse(queue)), std::vector<std::string>{"server_fehler"});
}

} // namespace
