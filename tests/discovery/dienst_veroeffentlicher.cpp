// The real server, started for a given address, for the tests against other
// mDNS implementations: it publishes exactly what the program publishes.
//
//   dienst_veroeffentlicher <server address>
//
// Prints "bereit" once the server runs (the DNS-SD name is then still being
// probed), stops the server when a line "stopp" arrives or stdin ends, and
// prints "gestoppt". Refuses to run outside a private network namespace,
// so that its multicast never reaches a real network.

#include "server/selbsttest_server.hpp"

#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

using namespace tarvok;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: dienst_veroeffentlicher <server address>\n";
        return 2;
    }
    if (std::getenv("TARVOK_NETZ_NAMENSRAUM") == nullptr) {
        std::cerr << "dienst_veroeffentlicher: only inside a private network namespace "
                     "(TARVOK_NETZ_NAMENSRAUM is not set)\n";
        return 2;
    }
    EreignisQueue queue;
    TARVOKSelbsttestServer server(queue, ServerOptionen{.server_ip = argv[1]});
    server.starten();
    // starten() has posted its outcome before it returned.
    for (auto e = queue.holen_ohne_warten(); e; e = queue.holen_ohne_warten()) {
        if (e->art == "server_fehler") {
            std::cerr << "server_fehler: " << e->fehler << "\n";
            return 1;
        }
        if (e->art == "server_bereit") {
            std::cout << "bereit " << e->ip << std::endl;
        }
    }
    std::string zeile;
    while (std::getline(std::cin, zeile) && zeile != "stopp") {
    }
    server.stoppen();
    std::cout << "gestoppt" << std::endl;
    return 0;
}
