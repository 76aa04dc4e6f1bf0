#include "server/adresswahl.hpp"
#include "server/selbsttest_server.hpp"

namespace tarvok {

std::uint32_t TARVOKSelbsttestServer::adresse_nachfuehren(const std::vector<Ipv4Schnittstelle>& schnittstellen) {
    // The interface list, not the host-name look-up of the start: right
    // after a change the name service may be slow or still know the old
    // address, and this runs on the responder's thread.
    std::vector<std::string> adressen;
    for (const Ipv4Schnittstelle& s : schnittstellen) {
        adressen.push_back(ipv4_als_text(s.adresse));
    }
    const std::lock_guard lock(adress_sperre);
    if (auto neu = adresse_neu_waehlen(optionen.server_ip, *pc_ip, adressen)) {
        pc_ip = std::move(*neu);
        if (bereit_gemeldet) {
            ereignis({.art = ereignisart::SERVER_ADRESSE_GEAENDERT, .ip = *pc_ip, .tcp_port = WITHROTTLE_PORT,
                      .udp_port = UDP_PORT});
        }
    }
    return ipv4_klassisch_lesen(*pc_ip).value();
}

} // namespace tarvok
