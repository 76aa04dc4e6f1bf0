#pragma once

#include "platform/ipv4_adresse.hpp"
#include "platform/os_socket.hpp"

#include <vector>

namespace tarvok {

// The addresses of a resolver's answer list, in its order: getaddrinfo's
// addrinfo and the wide ADDRINFOW of Windows alike. The list was asked for
// IPv4 only.
template <class AdressInfo>
std::vector<Ipv4Adresse> ipv4_adressen(const AdressInfo* liste) {
    std::vector<Ipv4Adresse> adressen;
    for (const AdressInfo* a = liste; a != nullptr; a = a->ai_next) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        adressen.emplace_back(ntohl(v4->sin_addr.s_addr));
    }
    return adressen;
}

} // namespace tarvok
