#pragma once

#include "platform/os_socket.hpp"

#include <string>
#include <vector>

namespace tarvok {

// The addresses of a resolver's answer list as dotted text, in its order:
// getaddrinfo's addrinfo and the wide ADDRINFOW of Windows alike. The list
// was asked for IPv4 only.
template <class AdressInfo>
std::vector<std::string> ipv4_texte(const AdressInfo* liste) {
    std::vector<std::string> adressen;
    for (const AdressInfo* a = liste; a != nullptr; a = a->ai_next) {
        char text[INET_ADDRSTRLEN] = {};
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        if (::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text) != nullptr) {
            adressen.emplace_back(text);
        }
    }
    return adressen;
}

} // namespace tarvok
