#include "server/selbsttest_server.hpp"

#include "discovery/mdns_responder.hpp"

namespace tarvok {

TARVOKSelbsttestServer::TARVOKSelbsttestServer(EreignisQueue& queue, ServerOptionen optionen_)
    : SelbsttestModell(queue, optionen_.uhr), optionen(std::move(optionen_)), beobachter(queue, optionen.uhr) {}

TARVOKSelbsttestServer::~TARVOKSelbsttestServer() {
    TARVOKSelbsttestServer::stoppen();
    threads.alle_verbinden();
}

void TARVOKSelbsttestServer::testabschnitt_beginnt() { beobachter.neuer_testabschnitt(); }

void TARVOKSelbsttestServer::verlauf_geaendert(const BausatzVerlauf& verlauf) noexcept { beobachter.bausatz(verlauf); }

bool TARVOKSelbsttestServer::socket_einsetzen(std::shared_ptr<Socket>& platz, std::shared_ptr<Socket> s) {
    const std::lock_guard lock(socket_sperre);
    if (stop_event.gesetzt()) {
        return false;
    }
    platz = std::move(s);
    return true;
}

std::shared_ptr<Socket>& TARVOKSelbsttestServer::lauschplatz(Lauschport port) {
    return port == Lauschport::anmeldung ? udp_socket : tcp_socket;
}

std::shared_ptr<Socket> TARVOKSelbsttestServer::lauschport_oeffnen(Lauschport port) {
    auto s = std::make_shared<Socket>(port == Lauschport::anmeldung ? optionen.anmeldeport() : optionen.withrottle_port());
    s->zeitlimit_setzen(ZEITLIMIT);
    return s;
}

std::shared_ptr<Socket> TARVOKSelbsttestServer::socket_holen(const std::shared_ptr<Socket>& platz) {
    const std::lock_guard lock(socket_sperre);
    return platz;
}

void TARVOKSelbsttestServer::socket_freigeben(std::shared_ptr<Socket>& platz) {
    std::shared_ptr<Socket> s;
    {
        const std::lock_guard lock(socket_sperre);
        s = std::move(platz);
    }
    if (s) {
        s->beenden();
    }
}

} // namespace tarvok
