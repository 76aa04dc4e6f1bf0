// Action lines per second through one connection: the throttle server
// (framing, decoding, evaluation, reply) against the plain line echo, both
// in this process, measured in turns. Each line is a query that gets a
// one-line answer; the client sends them pipelined and counts the answers.
//
//   bench_durchsatz [LINES] [ROUNDS]

#include "echo_server.hpp"
#include "hilfen/netz_namensraum.hpp"
#include "messung.hpp"
#include "throttle_server.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

using namespace std::chrono;
using namespace tarvok;

namespace {

constexpr std::uint16_t ECHO_PORT = 12091;

// Seconds from the first byte sent to the last answer received; skip
// lines (the greeting) are counted but not sent for.
double laufen(std::uint16_t port, long zeilen, long vorspann) {
    Socket c = Socket::tcp();
    c.zeitlimit_setzen(milliseconds(5000));
    c.verbinden({"127.0.0.1", port});
    std::string block;
    for (int i = 0; i < 1000; ++i) {
        block += "M0A*<;>qV\n";
    }
    std::string erstes;
    const auto beginn = steady_clock::now();
    std::thread sender([&] {
        for (long gesendet = 0; gesendet < zeilen; gesendet += 1000) {
            c.senden(block);
        }
    });
    long gesehen = 0;
    std::vector<char> puffer(1 << 16);
    while (gesehen < zeilen + vorspann) {
        const auto n = c.empfangen(puffer);
        if (!n || *n == 0) {
            std::fprintf(stderr, "connection ended after %ld lines\n", gesehen);
            std::exit(1);
        }
        for (std::size_t i = 0; i < *n; ++i) {
            gesehen += puffer[i] == '\n';
        }
    }
    const double sekunden = duration<double>(steady_clock::now() - beginn).count();
    sender.join();
    return sekunden;
}

} // namespace

int main(int argc, char** argv) {
    const long zeilen = argc > 1 ? std::atol(argv[1]) : 200000;
    const int runden = argc > 2 ? std::atoi(argv[2]) : 7;
    if (!netz_namensraum_betreten()) {
        return 1;
    }
    ThrottleServer kern;
    EchoServer echo(ECHO_PORT);

    laufen(WITHROTTLE_PORT, zeilen / 10, 7); // warm-up
    laufen(ECHO_PORT, zeilen / 10, 0);
    std::vector<double> unsere;
    std::vector<double> echos;
    std::vector<double> verhaeltnisse;
    for (int r = 0; r < runden; ++r) {
        const double a = static_cast<double>(zeilen) / laufen(WITHROTTLE_PORT, zeilen, 7);
        const double b = static_cast<double>(zeilen) / laufen(ECHO_PORT, zeilen, 0);
        unsere.push_back(a);
        echos.push_back(b);
        verhaeltnisse.push_back(a / b);
        std::printf("round %d: server %.0f lines/s, echo %.0f lines/s, ratio %.2f\n", r + 1, a, b, a / b);
    }
    std::printf("lines/s median: server %.0f, echo %.0f; ratio median %.2f (min %.2f, max %.2f), %ld lines, %d rounds\n",
                median(unsere), median(echos), median(verhaeltnisse), anteil(verhaeltnisse, 0.0),
                anteil(verhaeltnisse, 1.0), zeilen, runden);
}
