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
    if (withrottle_ && anmeldung_) {
        // Most often both fail alike (the network's driver reset): the
        // text once, so that the line keeps within the window.
        const std::string gruende = *withrottle_ == *anmeldung_ ? *withrottle_ : *withrottle_ + "; " + *anmeldung_;
        return "Der " + WITHROTTLE_PORT_NAME + " und der " + ANMELDEPORT_NAME + " sind verloren gegangen (" +
               gruende + "); bis sie wieder offen sind, kann sich kein TARVOK verbinden und kein Test beginnen.";
    }
    if (withrottle_) {
        return "Der " + WITHROTTLE_PORT_NAME + " ist verloren gegangen (" + *withrottle_ +
               "); bis er wieder offen ist, kann sich kein TARVOK verbinden.";
    }
    if (anmeldung_) {
        return "Der " + ANMELDEPORT_NAME + " ist verloren gegangen (" + *anmeldung_ +
               "); bis er wieder offen ist, kann kein Test beginnen.";
    }
    return std::nullopt;
}

} // namespace tarvok
