#include "platform/netz_fehler.hpp"
#include "server/portfehler.hpp"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

using namespace tarvok;

namespace {

const std::string TCP_GESPERRT =
    "Der WiThrottle-Port 12090 ist von Windows gesperrt oder reserviert. Windows reserviert Portbereiche für "
    "Hyper-V, WSL 2, Docker und WinNAT; welche, zeigt in der Eingabeaufforderung der Befehl\n"
    "netsh interface ipv4 show excludedportrange protocol=tcp\n\n";
const std::string UDP_GESPERRT =
    "Der UDP-Port 51289 ist von Windows gesperrt oder reserviert. Windows reserviert Portbereiche für "
    "Hyper-V, WSL 2, Docker und WinNAT; welche, zeigt in der Eingabeaufforderung der Befehl\n"
    "netsh interface ipv4 show excludedportrange protocol=udp\n\n";

// Each failure of a port, and what the operator reads: the sentence for its
// kind, then the system's own text (what()).
TEST(Portfehler, SatzNachDerArtDannDerSystemtext) {
    const AdresseBelegt belegt(98);
    const PortGesperrt gesperrt(10013);
    const SystemFehler anderer(99);
    const std::bad_alloc ohne_speicher;
    const std::string udp = "Der UDP-Port 51289 konnte nicht geöffnet werden:\n";
    struct Fall {
        const char* fall;
        std::string (*text)(const std::exception&);
        const std::exception& fehler;
        std::string satz;
    };
    const std::vector<Fall> faelle = {
        {"tcp belegt", withrottle_portfehler, belegt,
         "Der WiThrottle-Port 12090 ist schon belegt, wahrscheinlich von einem TARVOK-Selbsttest, der bereits "
         "läuft.\n\n"},
        {"tcp gesperrt", withrottle_portfehler, gesperrt, TCP_GESPERRT},
        {"tcp anderer", withrottle_portfehler, anderer, ""},
        {"udp belegt", anmeldeport_fehler, belegt, udp},
        {"udp gesperrt", anmeldeport_fehler, gesperrt, UDP_GESPERRT},
        {"udp anderer", anmeldeport_fehler, anderer, udp},
        {"udp ohne speicher", anmeldeport_fehler, ohne_speicher, udp},
    };
    for (const auto& f : faelle) {
        EXPECT_EQ(f.text(f.fehler), f.satz + f.fehler.what()) << f.fall;
    }
}

} // namespace
