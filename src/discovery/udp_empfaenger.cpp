#include "discovery/anmeldung.hpp"
#include "server/portfehler.hpp"
#include "server/selbsttest_server.hpp"

#include <vector>

namespace tarvok {

namespace {

// Room for any datagram IPv4 can carry (a packet is at most 65535 bytes),
// so that none is cut short.
constexpr std::size_t GROESSTES_DATAGRAMM = 65535;

} // namespace

void TARVOKSelbsttestServer::udp_empfaenger() {
    std::shared_ptr<Socket> s;
    try {
        s = std::make_shared<Socket>(Socket::udp());
        if (!socket_einsetzen(udp_socket, s)) {
            return;
        }
        s->adresse_wiederverwenden(Socket::Portfreigabe::eigen);
        s->broadcast_erlauben();
        s->binden(Endpunkt{Ipv4Adresse(HOST), UDP_PORT});
        s->zeitlimit_setzen(ZEITLIMIT);
    } catch (const std::exception& fehler) {
        ereignis({.art = ereignisart::SERVER_FEHLER, .fehler = anmeldeport_fehler(fehler)});
        return;
    }
    std::vector<char> puffer(GROESSTES_DATAGRAMM);
    while (!stop_event.gesetzt()) {
        beobachter.melden_wenn_faellig();
        Endpunkt absender;
        std::optional<std::size_t> laenge;
        try {
            laenge = s->empfangen_von(puffer, absender);
        } catch (const SystemFehler&) {
            // The socket failed: no test can start from now on, and the
            // window is not told.
            return;
        }
        if (s->beendet()) {
            return; // the stop
        }
        if (!laenge) {
            continue;
        }
        const Anmeldung anmeldung = anmeldung_auswerten({puffer.data(), *laenge});
        if (anmeldung.art == Anmeldung::Art::gueltig) {
            // First, so that the announcement that binds a device counts
            // in its test's stretch of time.
            test_starten(anmeldung.mac, absender.ip.text());
        }
        beobachter.datagramm(absender.ip, anmeldung.art);
    }
}

} // namespace tarvok
