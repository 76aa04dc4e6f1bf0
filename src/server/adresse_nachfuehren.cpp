#include "server/adresswahl.hpp"
#include "server/selbsttest_server.hpp"

#include <exception>

namespace tarvok {

std::uint32_t TARVOKSelbsttestServer::adresse_nachfuehren(const std::vector<Ipv4Schnittstelle>& schnittstellen) noexcept {
    const std::lock_guard lock(adress_sperre);
    try {
        // The interface list, not the host-name look-up of the start: right
        // after a change the name service may be slow or still know the old
        // address, and this runs on the responder's thread.
        std::vector<std::string> adressen;
        for (const Ipv4Schnittstelle& s : schnittstellen) {
            adressen.push_back(ipv4_als_text(s.adresse));
        }
        if (auto neu = adresse_neu_waehlen(optionen.server_ip, *pc_ip, start_ip, adressen)) {
            // Told first, taken then: if the event cannot be posted, the
            // service and the window both stay at the old address.
            if (bereit_gemeldet) {
                ereignis({.art = ereignisart::SERVER_ADRESSE_GEAENDERT, .ip = *neu, .tcp_port = WITHROTTLE_PORT,
                          .udp_port = UDP_PORT});
            }
            pc_ip = std::move(*neu);
        }
    } catch (const std::exception&) {
        // Out of memory on the responder's thread: the service keeps its
        // address until the next change of the interfaces.
    }
    return pc_ip_als_zahl();
}

std::uint32_t TARVOKSelbsttestServer::pc_ip_als_zahl() const {
    // Chosen among the computer's addresses or a SERVER_IP checked at the
    // start, so it always reads.
    return ipv4_klassisch_lesen(*pc_ip).value();
}

} // namespace tarvok
