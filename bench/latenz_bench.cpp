// Latency from a line's arrival to its event in the queue: a bound device
// sends STOP, and the time until test_aktualisiert can be taken from the
// queue is measured (the queue is polled as fast as possible). Baseline:
// the round trip of the same line through the plain echo, over the same
// loopback. Both clients send without delay (TCP_NODELAY), one after the
// other.
//
//   bench_latenz [SAMPLES]

#include "echo_server.hpp"
#include "hilfen/netz_namensraum.hpp"
#include "messung.hpp"
#include "throttle_server.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <array>

using namespace std::chrono;
using namespace tarvok;

namespace {

constexpr std::uint16_t ECHO_PORT = 12091;

Socket verbinden(std::uint16_t port) {
    Socket c = Socket::tcp();
    c.zeitlimit_setzen(milliseconds(5000));
    c.verbinden({"127.0.0.1", port});
    c.verzoegerung_abschalten();
    return c;
}

void zeilen_lesen(Socket& c, int anzahl) {
    char z = 0;
    std::array<char, 1> eins;
    while (anzahl > 0) {
        const auto n = c.empfangen(eins);
        if (!n || *n == 0) {
            std::fprintf(stderr, "connection ended\n");
            std::exit(1);
        }
        z = eins[0];
        anzahl -= z == '\n';
    }
}

} // namespace

int main(int argc, char** argv) {
    const int proben = argc > 1 ? std::atoi(argv[1]) : 5000;
    if (!netz_namensraum_betreten()) {
        return 1;
    }
    ThrottleServer kern;
    auto& server = kern.server;
    auto& queue = kern.queue;
    EchoServer echo(ECHO_PORT);

    Socket kit = verbinden(WITHROTTLE_PORT);
    zeilen_lesen(kit, 7);
    Socket e = verbinden(ECHO_PORT);
    std::vector<double> unsere;
    std::vector<double> echos;
    for (int i = -200; i < proben; ++i) { // the first 200 warm up
        server.test_zuruecksetzen();
        server.test_starten("00:1A:2B:3C:4D:5E", "127.0.0.1");
        while (queue.holen_ohne_warten()) {
        }
        auto beginn = steady_clock::now();
        kit.senden("M0A*<;>X\n");
        for (;;) {
            const auto ereignis = queue.holen_ohne_warten();
            if (ereignis && ereignis->art == ereignisart::TEST_AKTUALISIERT) {
                break;
            }
        }
        const double a = duration<double, std::micro>(steady_clock::now() - beginn).count();
        beginn = steady_clock::now();
        e.senden("M0A*<;>X\n");
        zeilen_lesen(e, 1);
        const double b = duration<double, std::micro>(steady_clock::now() - beginn).count();
        if (i >= 0) {
            unsere.push_back(a);
            echos.push_back(b);
        }
    }
    std::printf("line -> event: p50 %.1f us, p99 %.1f us, max %.1f us; echo round trip: p50 %.1f us, p99 %.1f us; "
                "ratio p50 %.2f, p99 %.2f; %d samples\n",
                anteil(unsere, 0.5), anteil(unsere, 0.99), anteil(unsere, 1.0), anteil(echos, 0.5),
                anteil(echos, 0.99), anteil(unsere, 0.5) / anteil(echos, 0.5),
                anteil(unsere, 0.99) / anteil(echos, 0.99), proben);
}
