#pragma once

#include "platform/socket.hpp"

namespace tarvok {

// The server's two listening ports, opened as the program needs them: at
// the start, and again whenever their socket was lost. Each throws the
// failing call's SystemFehler (AdresseBelegt, PortGesperrt among them).

// The announcement port, UDP_PORT on every interface, broadcasts included.
Socket anmeldeport_oeffnen();

// The WiThrottle port, WITHROTTLE_PORT on every interface, listening.
Socket withrottle_port_oeffnen();

} // namespace tarvok
