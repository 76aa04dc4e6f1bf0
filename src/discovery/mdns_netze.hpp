#pragma once

#include "platform/schnittstellen.hpp"

#include <cstdint>
#include <vector>

namespace tarvok {

// One interface the service is published on, and the address its address
// record carries there: RFC 6762 14 asks that an answer on one interface
// name only addresses that are valid on it.
struct MdnsNetz {
    std::uint32_t schnittstelle = 0; // the system's interface index
    Ipv4Adresse adresse;

    bool operator==(const MdnsNetz&) const = default;
};

// The interfaces of the list, each once, in the list's order; each with
// bevorzugt where it has that address, else with its first address.
std::vector<MdnsNetz> mdns_netze(const std::vector<Ipv4Schnittstelle>& schnittstellen, Ipv4Adresse bevorzugt);

} // namespace tarvok
