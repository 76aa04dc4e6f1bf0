#pragma once

#include "model/konfiguration.hpp"
#include "platform/socket.hpp"

#include <chrono>
#include <string>
#include <vector>

// A throttle as seen from the test: a TCP connection to the server that sends
// raw bytes and reads the server's lines.
class ThrottleClient {
public:
    // eigene_ip: the address to send from (a kit on the test LAN); 0.0.0.0
    // lets the system choose.
    explicit ThrottleClient(tarvok::Ipv4Adresse eigene_ip = {}, tarvok::Ipv4Adresse server_ip = "127.0.0.1",
                            std::uint16_t port = tarvok::WITHROTTLE_PORT);

    void senden(std::string_view bytes);

    // The next anzahl lines (without their LF); fewer if the limit passes or
    // the server closes first.
    std::vector<std::string> zeilen_lesen(std::size_t anzahl,
                                          std::chrono::milliseconds limit = std::chrono::milliseconds(3000));

    // Everything that arrives within dauer, raw.
    std::string alles_lesen(std::chrono::milliseconds dauer);

    // Whether the server ends the connection within limit; what it sends
    // until then is kept for the next read.
    bool wird_geschlossen(std::chrono::milliseconds limit);

    tarvok::Socket& socket() { return socket_; }

private:
    // Adds what arrives before frist to rest_, one read; false when nothing
    // came in time or the server had closed already.
    bool block_lesen(std::chrono::steady_clock::time_point frist);

    tarvok::Socket socket_;
    std::string rest_;
    bool zu_ = false;
};
