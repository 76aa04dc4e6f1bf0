#pragma once

#include "server/selbsttest_server.hpp"

#include <thread>

// The throttle server's TCP side alone (no announcement listener, no
// DNS-SD), as the throughput and latency benchmarks use it: listening
// from construction, its accept loop on a thread of its own that the
// destructor ends, after the stop, before the server goes.
struct ThrottleServer {
    tarvok::EreignisQueue queue;
    tarvok::TARVOKSelbsttestServer server{queue};
    std::thread annahme;

    ThrottleServer() {
        server.tcp_server_starten();
        annahme = std::thread([this] { server.tcp_accept_loop(); });
    }
    ~ThrottleServer() {
        server.stoppen();
        annahme.join();
    }
    ThrottleServer(const ThrottleServer&) = delete;
    ThrottleServer& operator=(const ThrottleServer&) = delete;
};
