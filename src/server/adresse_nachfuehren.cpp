#include "server/adresswahl.hpp"
#include "server/selbsttest_server.hpp"

#include <exception>

namespace tarvok {

Ipv4Adresse TARVOKSelbsttestServer::adresse_nachfuehren(const std::vector<Ipv4Schnittstelle>& schnittstellen) noexcept {
    const std::lock_guard lock(adress_sperre);
    try {
        // The interface list, not the host-name look-up of the start: right
        // after a change the name service may be slow or still know the old
        // address, and this runs on the responder's thread.
        std::vector<Ipv4Adresse> adressen;
        for (const Ipv4Schnittstelle& s : schnittstellen) {
            adressen.push_back(s.adresse);
        }
        if (const auto neu = adresse_neu_waehlen(optionen.server_ip, pc_ip->adresse, start_ip, adressen)) {
            ServerAdresse gewaehlt{*neu, neu->text()};
            // Told first, taken then: if the event cannot be posted, the
            // service and the window both stay at the old address.
            if (bereit_gemeldet) {
                ereignis({.art = ereignisart::SERVER_ADRESSE_GEAENDERT, .ip = gewaehlt.anzeige,
                          .tcp_port = WITHROTTLE_PORT, .udp_port = UDP_PORT});
            }
            pc_ip = std::move(gewaehlt);
        }
    } catch (const std::exception&) {
        // Out of memory on the responder's thread: the service keeps its
        // address until the next change of the interfaces.
    }
    return pc_ip->adresse;
}

} // namespace tarvok
