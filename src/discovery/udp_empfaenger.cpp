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

// Ends only at the stop, or when the port cannot be opened at the start:
// then the window's error box says so, as it does for the other ports.
void TARVOKSelbsttestServer::udp_empfaenger() noexcept {
    std::shared_ptr<Socket> s;
    try {
        s = lauschport_oeffnen(Lauschport::anmeldung);
        if (!socket_einsetzen(udp_socket, s)) {
            return;
        }
    } catch (const std::exception& fehler) {
        try {
            ereignis({.art = ereignisart::SERVER_FEHLER, .fehler = anmeldeport_fehler(fehler)});
        } catch (...) {
            // No memory even for the message: nothing is left to tell it.
        }
        return;
    }
    std::vector<char> puffer;
    int fehler_in_folge = 0;
    while (s && !stop_event.gesetzt()) {
        try {
            // In the round, so that a buffer that found no memory is tried
            // again after the pause.
            puffer.resize(GROESSTES_DATAGRAMM);
            beobachter.melden_wenn_faellig();
            Endpunkt absender;
            std::optional<std::size_t> laenge;
            try {
                laenge = s->empfangen_von(puffer, absender);
            } catch (const SystemFehler& fehler) {
                if (!s->beendet()) {
                    s = nach_fehler(Lauschport::anmeldung, std::move(s), fehler, fehler_in_folge);
                }
                continue;
            }
            fehler_in_folge = 0;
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
        } catch (...) {
            if (!nach_ausnahme()) {
                return;
            }
        }
    }
}

} // namespace tarvok
