#pragma once

#include "platform/ipv4_adresse.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tarvok {

// One DNS-SD service as the responder publishes it. Names are absolute
// ("...local.").
struct DienstBeschreibung {
    std::string typ;     // "_withrottle._tcp.local."
    std::string name;    // instance: "<display name>._withrottle._tcp.local."
    std::string server;  // target host: "<host name>.local."
    Ipv4Adresse adresse;
    std::uint16_t port = 0;
    // TXT entries in the order they go on the wire.
    std::vector<std::pair<std::string, std::string>> eigenschaften;

    bool operator==(const DienstBeschreibung&) const = default;
};

} // namespace tarvok
