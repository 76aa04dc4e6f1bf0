#include "server/adresswahl.hpp"
#include "server/selbsttest_server.hpp"

#include "platform/bis_zum_stop.hpp"

namespace tarvok {

std::vector<Ipv4Adresse> TARVOKSelbsttestServer::namensadressen_bis_zum_stop() {
    return bis_zum_stop_ausfuehren(optionen.namensadressen, stop_event).value_or(std::vector<Ipv4Adresse>{});
}

void TARVOKSelbsttestServer::starten() noexcept {
    try {
        // A look-up given up at the stop adds nothing; the start ends below.
        ServerAdresse gewaehlt =
            server_ip_ermitteln(optionen.server_ip, [this] { return namensadressen_bis_zum_stop(); });
        if (stop_event.gesetzt()) {
            return;
        }
        {
            const std::lock_guard lock(adress_sperre);
            start_ip = gewaehlt.adresse;
            pc_ip = std::move(gewaehlt);
        }
        tcp_server_starten();
        zeroconf_starten();
        if (stop_event.gesetzt()) {
            return;
        }
        threads.starten([this] { udp_empfaenger(); });
        threads.starten([this] { tcp_accept_loop(); });
        // A configured address stays: nothing to follow, and no look-up
        // of the host name at every change of the network.
        if (!adresse_eingestellt(optionen.server_ip)) {
            threads.starten([this] { adresse_nachfuehren_schleife(); });
        }
        const std::lock_guard lock(adress_sperre);
        ereignis({.art = ereignisart::SERVER_BEREIT, .ip = pc_ip->anzeige, .adresse = pc_ip->adresse, .tcp_port = WITHROTTLE_PORT,
                  .udp_port = UDP_PORT});
        bereit_gemeldet = true;
    } catch (const std::exception& fehler) {
        start_gescheitert(fehler.what());
    } catch (...) {
        start_gescheitert("Unbekannter Fehler beim Start des Testservers.");
    }
}

void TARVOKSelbsttestServer::start_gescheitert(const std::string& fehler) noexcept {
    // After the stop nobody is left to read it; the failure may just be
    // the stop's own doing (a look-up given up, a socket shut).
    if (stop_event.gesetzt()) {
        return;
    }
    try {
        ereignis({.art = ereignisart::SERVER_FEHLER, .fehler = fehler});
    } catch (...) {
        // No memory even for the message: the window goes on saying that
        // the server is being started.
    }
}

void TARVOKSelbsttestServer::stoppen() {
    stop_event.setzen();
    {
        // So that the follow-up cannot miss it between its look at the
        // stop and its wait.
        const std::lock_guard lock(nachfuehr_sperre);
    }
    nachfuehr_signal.notify_all();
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
