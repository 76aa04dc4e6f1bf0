#pragma once

#include "model/ereignis.hpp"

#include <optional>
#include <string>

namespace tarvok {

// Which of the server's listening ports is lost at the moment, and the
// system's text of its last failure, as the server's events tell it.
class Portlage {
public:
    // Takes port_verloren and port_wieder_offen; true for those, false
    // for every other kind, which changes nothing.
    bool aufnehmen(const Ereignis& ereignis);

    bool gestoert() const { return withrottle_ || anmeldung_; }

    // The server's status line while a port is lost: which is opened anew.
    std::string statuszeile() const;

    // For the line of what the station sees: why, and what cannot happen
    // meanwhile; nothing while both ports are open.
    std::optional<std::string> satz() const;

private:
    std::optional<std::string> withrottle_; // the TCP port's failure, while it is lost
    std::optional<std::string> anmeldung_;  // the UDP port's failure, while it is lost
};

} // namespace tarvok
