#include "diagnose/portlage.hpp"

#include "model/konfiguration.hpp"

namespace tarvok {

namespace {

const std::string WITHROTTLE_PORT_NAME = "WiThrottle-Port " + std::to_string(WITHROTTLE_PORT);
const std::string ANMELDEPORT_NAME = "UDP-Port " + std::to_string(UDP_PORT);

} // namespace

bool Portlage::aufnehmen(const Ereignis& e) {
    const bool verloren = e.art == ereignisart::PORT_VERLOREN;
    if (!verloren && e.art != ereignisart::PORT_WIEDER_OFFEN) {
        return false;
    }
    std::optional<std::string>& port = e.tcp_port != 0 ? withrottle_ : anmeldung_;
    if (verloren) {
        port = e.fehler;
    } else {
        port.reset();
    }
    return true;
}

std::string Portlage::statuszeile() const {
    if (withrottle_ && anmeldung_) {
        return "Testserver gestört: " + WITHROTTLE_PORT_NAME + " und " + ANMELDEPORT_NAME +
               " werden neu geöffnet.";
    }
    return "Testserver gestört: Der " + (withrottle_ ? WITHROTTLE_PORT_NAME : ANMELDEPORT_NAME) +
           " wird neu geöffnet.";
}

std::optional<std::string> Portlage::satz() const {
    std::string satz;
    if (withrottle_) {
        satz = "Der " + WITHROTTLE_PORT_NAME + " ist verloren gegangen (" + *withrottle_ +
               "); bis er wieder offen ist, kann sich kein TARVOK verbinden.";
    }
    if (anmeldung_) {
        satz += (satz.empty() ? "" : " ") + std::string("Der ") + ANMELDEPORT_NAME + " ist verloren gegangen (" +
                *anmeldung_ + "); bis er wieder offen ist, kann kein Test beginnen.";
    }
    if (satz.empty()) {
        return std::nullopt;
    }
    return satz;
}

} // namespace tarvok
