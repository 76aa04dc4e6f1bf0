#include "platform/os_socket.hpp"
#include "platform/schnittstellen.hpp"
#include "platform/system_fehler.hpp"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <map>
#include <memory>
#include <net/if.h>
#include <string>
#include <string_view>

namespace tarvok {

std::vector<Ipv4Schnittstelle> ipv4_schnittstellen(Schnittstellenwahl wahl) {
    ifaddrs* liste = nullptr;
    if (::getifaddrs(&liste) != 0) {
        throw SystemFehler(os::letzter_fehler());
    }
    const std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> halter(liste, &::freeifaddrs);
    // The indexes from the link entries of the same list: if_nametoindex
    // would need a descriptor of its own and, without one, say 0, which is
    // no interface, and could name an interface made anew since the list.
    std::map<std::string, std::uint32_t, std::less<>> indexe;
    for (const ifaddrs* i = liste; i != nullptr; i = i->ifa_next) {
        if (i->ifa_addr != nullptr && i->ifa_addr->sa_family == AF_PACKET) {
            const auto index = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr)->sll_ifindex;
            if (index > 0) {
                indexe.emplace(i->ifa_name, static_cast<std::uint32_t>(index));
            }
        }
    }
    std::vector<Ipv4Schnittstelle> ergebnis;
    for (const ifaddrs* i = liste; i != nullptr; i = i->ifa_next) {
        const unsigned flags = i->ifa_flags;
        // IFF_RUNNING: the link has its carrier. Without it, what we send
        // is lost, so the interface counts once it is connected.
        const bool ohne_multicast = (flags & IFF_MULTICAST) == 0;
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET || (flags & IFF_UP) == 0 ||
            (flags & IFF_RUNNING) == 0 || (wahl == Schnittstellenwahl::multicast && ohne_multicast) ||
            (flags & IFF_LOOPBACK) != 0) {
            continue;
        }
        Ipv4Schnittstelle s;
        s.name = i->ifa_name;
        // A labelled address ("eth0:1") belongs to the interface before the colon.
        const auto index = indexe.find(std::string_view(s.name).substr(0, s.name.find(':')));
        if (index == indexe.end()) {
            // Made between the two parts of the list: its own change
            // notice follows, and the next list has it whole. Failing the
            // whole list here would fail a start that is under way.
            continue;
        }
        s.index = index->second;
        s.adresse = Ipv4Adresse(ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr));
        // Without a mask, only the address itself counts as on the link.
        s.netzmaske = i->ifa_netmask != nullptr
                          ? ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr)
                          : 0xFFFFFFFFu;
        ergebnis.push_back(std::move(s));
    }
    return ergebnis;
}

} // namespace tarvok
