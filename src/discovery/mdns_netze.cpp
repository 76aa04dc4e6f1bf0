#include "discovery/mdns_netze.hpp"

#include <algorithm>

namespace tarvok {

std::vector<MdnsNetz> mdns_netze(const std::vector<Ipv4Schnittstelle>& schnittstellen, Ipv4Adresse bevorzugt) {
    std::vector<MdnsNetz> netze;
    for (const Ipv4Schnittstelle& s : schnittstellen) {
        const auto vorhanden =
            std::ranges::find(netze, s.index, [](const MdnsNetz& n) { return n.schnittstelle; });
        if (vorhanden == netze.end()) {
            netze.push_back({s.index, s.adresse});
        } else if (s.adresse == bevorzugt) {
            vorhanden->adresse = bevorzugt;
        }
    }
    return netze;
}

} // namespace tarvok
