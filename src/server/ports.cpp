#include "server/ports.hpp"

#include "model/konfiguration.hpp"

namespace tarvok {

namespace {

constexpr int WARTESCHLANGE = 5;

} // namespace

Socket anmeldeport_oeffnen() {
    Socket s = Socket::udp();
    s.adresse_wiederverwenden(Socket::Portfreigabe::eigen);
    s.broadcast_erlauben();
    s.binden(Endpunkt{Ipv4Adresse(HOST), UDP_PORT});
    return s;
}

Socket withrottle_port_oeffnen() {
    Socket s = Socket::tcp();
    s.adresse_wiederverwenden(Socket::Portfreigabe::eigen);
    s.binden(Endpunkt{Ipv4Adresse(HOST), WITHROTTLE_PORT});
    s.lauschen(WARTESCHLANGE);
    return s;
}

} // namespace tarvok
