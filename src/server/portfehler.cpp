#include "server/portfehler.hpp"

#include "model/konfiguration.hpp"
#include "platform/netz_fehler.hpp"

#include <cstdint>
#include <string_view>

namespace tarvok {

namespace {

// No other program is to be looked for then, but the ranges Windows keeps
// (netsh names them "excluded port ranges").
std::string gesperrt(std::string_view port_name, std::uint16_t port, std::string_view protokoll,
                     const std::exception& fehler) {
    return std::string(port_name) + " " + std::to_string(port) +
           " ist von Windows gesperrt oder reserviert. Windows reserviert Portbereiche für Hyper-V, WSL 2, "
           "Docker und WinNAT; welche, zeigt in der Eingabeaufforderung der Befehl\n"
           "netsh interface ipv4 show excludedportrange protocol=" +
           std::string(protokoll) + "\n\n" + fehler.what();
}

} // namespace

std::string withrottle_portfehler(const std::exception& fehler) {
    if (dynamic_cast<const AdresseBelegt*>(&fehler) != nullptr) {
        // Started twice, the program finds its own port taken; the system's
        // text alone ("Address already in use") does not say that.
        return "Der WiThrottle-Port " + std::to_string(WITHROTTLE_PORT) +
               " ist schon belegt, wahrscheinlich von einem TARVOK-Selbsttest, der bereits läuft.\n\n" +
               fehler.what();
    }
    if (dynamic_cast<const PortGesperrt*>(&fehler) != nullptr) {
        return gesperrt("Der WiThrottle-Port", WITHROTTLE_PORT, "tcp", fehler);
    }
    return fehler.what();
}

std::string anmeldeport_fehler(const std::exception& fehler) {
    if (dynamic_cast<const PortGesperrt*>(&fehler) != nullptr) {
        return gesperrt("Der UDP-Port", UDP_PORT, "udp", fehler);
    }
    return "Der UDP-Port " + std::to_string(UDP_PORT) + " konnte nicht geöffnet werden:\n" + fehler.what();
}

} // namespace tarvok
