// OnLinkPrefixLength needs the Vista layout of the adapter structures.
#ifndef _WIN32_WINNT
#  define _WIN32_WINNT 0x0601
#endif

#include "platform/adapterliste_win32.hpp"
#include "platform/schnittstellen.hpp"
#include "platform/windows_text.hpp"

#include <vector>

namespace tarvok {

namespace {

std::string utf8_aus(const wchar_t* text) { return text == nullptr ? std::string() : os::utf8_aus_breit(text); }

std::uint32_t maske_aus_praefix(unsigned praefix) {
    return praefix == 0 ? 0 : praefix >= 32 ? 0xFFFFFFFFu : ~((1u << (32 - praefix)) - 1);
}

} // namespace

std::vector<Ipv4Schnittstelle> ipv4_schnittstellen(Schnittstellenwahl wahl) {
    const os::Adapterliste liste;
    std::vector<Ipv4Schnittstelle> ergebnis;
    for (auto* a = liste.adapter_anfang(); a != nullptr; a = a->Next) {
        // IfIndex 0: IPv4 is off on this adapter.
        const bool ohne_multicast = (a->Flags & IP_ADAPTER_NO_MULTICAST) != 0;
        if (a->OperStatus != IfOperStatusUp || (wahl == Schnittstellenwahl::multicast && ohne_multicast) ||
            a->IfType == IF_TYPE_SOFTWARE_LOOPBACK || a->IfIndex == 0) {
            continue;
        }
        for (auto* u = a->FirstUnicastAddress; u != nullptr; u = u->Next) {
            const sockaddr* roh = u->Address.lpSockaddr;
            // A new address is tentative while Windows checks that nobody
            // else has it; it counts once it can be used, which is another
            // change the system reports.
            if (roh == nullptr || roh->sa_family != AF_INET ||
                (u->DadState != IpDadStatePreferred && u->DadState != IpDadStateDeprecated)) {
                continue;
            }
            Ipv4Schnittstelle s;
            s.name = utf8_aus(a->FriendlyName);
            s.index = a->IfIndex;
            s.adresse = Ipv4Adresse(ntohl(reinterpret_cast<const sockaddr_in*>(roh)->sin_addr.s_addr));
            s.netzmaske = maske_aus_praefix(u->OnLinkPrefixLength);
            ergebnis.push_back(std::move(s));
        }
    }
    return ergebnis;
}

} // namespace tarvok
