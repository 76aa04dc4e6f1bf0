#include "server/adresswahl.hpp"
#include "server/selbsttest_server.hpp"

namespace tarvok {

void TARVOKSelbsttestServer::starten() {
    try {
        pc_ip = server_ip_ermitteln(optionen.server_ip);
        tcp_server_starten();
        zeroconf_starten();
        if (stop_event.gesetzt()) {
            return;
        }
        threads.starten([this] { udp_empfaenger(); });
        threads.starten([this] { tcp_accept_loop(); });
        ereignis({.art = ereignisart::SERVER_BEREIT, .ip = *pc_ip, .tcp_port = WITHROTTLE_PORT, .udp_port = UDP_PORT});
    } catch (const std::exception& fehler) {
        ereignis({.art = ereignisart::SERVER_FEHLER, .fehler = fehler.what()});
    }
}

void TARVOKSelbsttestServer::stoppen() {
    stop_event.setzen();
    socket_freigeben(tcp_socket);
    socket_freigeben(udp_socket);
    {
        const std::lock_guard lock(client_sperre);
        for (const auto& client : client_sockets) {
            client->beenden();
        }
        client_sockets.clear();
    }
    zeroconf_stoppen();
}

} // namespace tarvok
