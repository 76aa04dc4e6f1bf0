// A listening port whose socket fails while the server runs: the window is
// told, the port is opened anew, and a kit announced afterwards is bound and
// a throttle connecting afterwards greeted. The failing socket is a real
// one of the other type, made readable, so that every call on it fails on
// Linux and Windows alike: a connected stream socket with data waiting,
// given to the accept loop, and a listening stream socket with a connection
// waiting, given to the announcement listener.// one and its peer. (Linux's own way to close a
// socket under a program, ss -K, is tried on the real program in
// tests/ui/programm_portverlust.sh.)

#include "hilfen/ereignisse.hpp"
#include "hilfen/netz_namensraum.hpp"
#include "hilfen/throttle_client.hpp"
#include "server/selbsttest_server.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

using namespace std::chrono;
using namespace std::chrono_literals;
using namespace tarvok;

namespace {

constexpr const char* MAC = "24:6F:28:0A:1B:2C";

// A socket of the wrong kind on a port of its own, with something waiting
// on it; the sockets that keep it readable live as long as it.
struct Kaputt {
    Socket s;
    Socket gegenstelle;
    Socket lauscher;
};

// What the announcement listener takes for its port: a listening stream
// socket with a connection waiting, on which every receive fails.
std::shared_ptr<Kaputt> kaputter_anmeldeport() {
    auto k = std::make_shared<Kaputt>();
    k->s = Socket::tcp();
    k->s.binden({testnetz::PC_IP, 0});
    k->s.lauschen(1);
    k->gegenstelle = Socket::tcp();
    k->gegenstelle.zeitlimit_setzen(2000ms);
    k->gegenstelle.verbinden(k->s.lokale_adresse());
    return k;
}

// What the accept loop takes for its listener: one end of a connection,
// with data waiting, on which every accept fails.
std::shared_ptr<Kaputt> kaputter_withrottle_port() {
    auto k = std::make_shared<Kaputt>();
    k->lauscher = Socket::tcp();
    k->lauscher.binden({testnetz::PC_IP, 0});
    k->lauscher.lauschen(1);
    k->lauscher.zeitlimit_setzen(2000ms);
    k->s = Socket::tcp();
    k->s.zeitlimit_setzen(2000ms);
    k->s.verbinden(k->lauscher.lokale_adresse());
    auto angenommen = k->lauscher.annehmen();
    if (!angenommen) {
        throw std::runtime_error("the test's own connection was not accepted");
    }
    k->gegenstelle = std::move(angenommen->first);
    k->gegenstelle.zeitlimit_setzen(2000ms);
    k->gegenstelle.senden("x");
    return k;
}

struct Fall {
    const char* name;
    bool withrottle; // which port fails: the WiThrottle port, else the announcement port
    // Another program holds the real port when the server first opens it
    // anew, and lets go of it a little later.
    bool eine_weile_belegt;
};

class Portverlust : public ::testing::TestWithParam<Fall> {
protected:
    // The opener hands out the failing socket once, then the real port.
    // The failing socket's handle moves into the server; its peer stays
    // here, so that it stays readable.
    std::function<Socket()> erst_kaputt(std::function<std::shared_ptr<Kaputt>()> machen,
                                        std::function<Socket()> richtig) {
        return [this, machen = std::move(machen), richtig = std::move(richtig)]() mutable {
            if (!kaputt_) {
                kaputt_ = machen();
                return std::move(kaputt_->s);
            }
            return richtig();
        };
    }

    // The real port, bound by another program.
    static Socket belegen(bool withrottle) {
        if (withrottle) {
            Socket s = Socket::tcp();
            s.binden({"0.0.0.0", WITHROTTLE_PORT});
            s.lauschen(1);
            return s;
        }
        Socket s = Socket::udp();
        s.binden({"0.0.0.0", UDP_PORT});
        return s;
    }

    static bool ist(const Ereignis& e, const char* art, bool withrottle) {
        return e.art == art && (withrottle ? e.tcp_port == WITHROTTLE_PORT : e.udp_port == UDP_PORT);
    }

    // Takes events until the port's event of that kind has come; all taken.
    static std::vector<Ereignis> abwarten(EreignisQueue& queue, const char* art, bool withrottle,
                                          milliseconds limit = 3000ms) {
        return ereignisse_abwarten(queue, [&](const auto& bisher) {
            return std::ranges::any_of(bisher, [&](const Ereignis& x) { return ist(x, art, withrottle); });
        }, limit);
    }

    std::shared_ptr<Kaputt> kaputt_;
};

TEST_P(Portverlust, FensterErfaehrtEsUndDerPortWirdWiederGeoeffnet) {
    const Fall& fall = GetParam();
    std::optional<Socket> belegt;
    ServerOptionen optionen{.server_ip = testnetz::PC_IP};
    if (fall.withrottle) {
        optionen.withrottle_port = erst_kaputt(kaputter_withrottle_port, withrottle_port_oeffnen);
    } else {
        optionen.anmeldeport = erst_kaputt(kaputter_anmeldeport, anmeldeport_oeffnen);
    }
    EreignisQueue queue;
    auto server = std::make_unique<TARVOKSelbsttestServer>(queue, optionen);
    server->starten();
    if (fall.eine_weile_belegt) {
        // Before the second failure in a row, 100 ms after the first.
        belegt = belegen(fall.withrottle);
    }

    // Lost: told with the system's text of the failure.
    auto e = abwarten(queue, ereignisart::PORT_VERLOREN, fall.withrottle);
    const auto verloren = std::ranges::find_if(e, [&](const Ereignis& x) { return ist(x, ereignisart::PORT_VERLOREN, fall.withrottle); });
    ASSERT_NE(verloren, e.end()) << ::testing::PrintToString(arten(e));
    const std::string erster_grund = verloren->fehler;
    EXPECT_FALSE(erster_grund.empty());
    EXPECT_TRUE(std::ranges::any_of(e, [](const Ereignis& x) { return x.art == ereignisart::SERVER_BEREIT; }));

    if (fall.eine_weile_belegt) {
        // The port taken: told again with that failure, and tried on.
        e = abwarten(queue, ereignisart::PORT_VERLOREN, fall.withrottle);
        ASSERT_EQ(arten(e), std::vector<std::string>{ereignisart::PORT_VERLOREN});
        EXPECT_NE(e[0].fehler, erster_grund);
        std::this_thread::sleep_for(1500ms);
        EXPECT_TRUE(alle_ereignisse(queue).empty()) << "told again with the same text";
        belegt.reset();
    }

    // Open again within a try or two.
    e = abwarten(queue, ereignisart::PORT_WIEDER_OFFEN, fall.withrottle, 4000ms);
    ASSERT_EQ(arten(e), std::vector<std::string>{ereignisart::PORT_WIEDER_OFFEN});

    // And it works: a kit announced now is bound, a throttle connecting
    // now is greeted.
    Socket kit = Socket::udp();
    kit.binden({testnetz::KIT_IP, 0});
    kit.senden_an(std::string("TARVOK ") + MAC, {testnetz::PC_IP, UDP_PORT});
    e = ereignisse_abwarten(queue, [](const auto& bisher) { return !bisher.empty(); });
    ASSERT_EQ(arten(e), std::vector<std::string>{ereignisart::TEST_GESTARTET});
    EXPECT_EQ(e[0].test->mac, MAC);
    ThrottleClient throttle(testnetz::KIT_IP, testnetz::PC_IP);
    EXPECT_EQ(throttle.zeilen_lesen(7).size(), 7u);

    // The stop ends the server as ever, also after a reopening.
    const auto vor_dem_stopp = steady_clock::now();
    server.reset();
    EXPECT_LT(steady_clock::now() - vor_dem_stopp, 3s);
}

void PrintTo(const Fall& fall, std::ostream* aus) { *aus << fall.name; }

INSTANTIATE_TEST_SUITE_P(Ports, Portverlust,
                         ::testing::Values(Fall{"WiThrottlePort", true, false}, Fall{"Anmeldeport", false, false},
                                           Fall{"WiThrottlePortEineWeileBelegt", true, true},
                                           Fall{"AnmeldeportEineWeileBelegt", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
