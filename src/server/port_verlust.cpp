#include "server/selbsttest_server.hpp"

namespace tarvok {

namespace {

// After a first failure: long enough that a fault of the moment has passed,
// short enough that a kit's datagram or a throttle's connect waits hardly.
constexpr std::chrono::milliseconds KURZE_PAUSE{100};
// Between two tries to open a lost port: a port another program holds is
// tried once a second, without a flood of binds.
constexpr std::chrono::milliseconds NEUER_VERSUCH{1000};

} // namespace

std::shared_ptr<Socket> TARVOKSelbsttestServer::nach_fehler(Lauschport port, std::shared_ptr<Socket> s,
                                                           const std::exception& fehler, int& in_folge) {
    // A socket that the system closed under us reports that once on Linux
    // and then goes on receiving (UDP); a listener closed so fails at every
    // accept (TCP). The first failure is therefore given a second chance.
    if (++in_folge < 2) {
        return stop_event.warten(KURZE_PAUSE) ? nullptr : s;
    }
    in_folge = 0;
    {
        // Freed here, before the port is bound again: a socket of ours
        // still open on it would keep the port taken.
        std::shared_ptr<Socket>& platz = lauschplatz(port);
        const std::lock_guard lock(socket_sperre);
        if (platz == s) {
            platz.reset();
        }
    }
    s.reset();
    return wieder_oeffnen(port, fehler.what());
}

std::shared_ptr<Socket> TARVOKSelbsttestServer::wieder_oeffnen(Lauschport port, std::string grund) {
    port_melden(port, ereignisart::PORT_VERLOREN, grund);
    while (!stop_event.warten(NEUER_VERSUCH)) {
        try {
            auto s = lauschport_oeffnen(port);
            if (!socket_einsetzen(lauschplatz(port), s)) {
                return nullptr;
            }
            port_melden(port, ereignisart::PORT_WIEDER_OFFEN, {});
            return s;
        } catch (const std::exception& fehler) {
            if (fehler.what() != grund) {
                grund = fehler.what();
                port_melden(port, ereignisart::PORT_VERLOREN, grund);
            }
        }
    }
    return nullptr;
}

bool TARVOKSelbsttestServer::nach_ausnahme() { return !stop_event.warten(NEUER_VERSUCH); }

void TARVOKSelbsttestServer::port_melden(Lauschport port, const char* art, std::string fehler) {
    Ereignis e{.art = art, .fehler = std::move(fehler)};
    if (port == Lauschport::anmeldung) {
        e.udp_port = UDP_PORT;
    } else {
        e.tcp_port = WITHROTTLE_PORT;
    }
    try {
        ereignis(std::move(e));
    } catch (...) {
        // Not posted for want of memory: the port is opened all the same,
        // and the window learns of the next change.
    }
}

} // namespace tarvok
