#pragma once

#include "platform/ipv4_adresse.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace tarvok {

// One IPv4 address of a network interface that is up.
struct Ipv4Schnittstelle {
    std::string name;            // for messages only
    std::uint32_t index = 0;     // the system's interface index; a new one when the interface is made anew
    Ipv4Adresse adresse;
    std::uint32_t netzmaske = 0; // host byte order

    bool operator==(const Ipv4Schnittstelle&) const = default;
};

// Which interfaces a list takes of those that are up and connected (a
// cable in, a WLAN joined), never the loopback interface.
enum class Schnittstellenwahl {
    multicast, // those that can do multicast: where mDNS is spoken
    alle,      // multicast or not, also a VPN tunnel or a PPP link
};

// The computer's IPv4 addresses on those interfaces, one entry per address
// (an interface with two addresses appears twice, its primary address
// first). Throws SystemFehler when the system cannot list its interfaces.
std::vector<Ipv4Schnittstelle> ipv4_schnittstellen(Schnittstellenwahl wahl);

// adresse lies in the subnet of the interface's address.
bool im_netz(const Ipv4Schnittstelle& schnittstelle, Ipv4Adresse adresse);

} // namespace tarvok
