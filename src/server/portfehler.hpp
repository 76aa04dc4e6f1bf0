#pragma once

#include <exception>
#include <string>

namespace tarvok {

// What the operator reads when a port of the server cannot be opened.

// The WiThrottle port, from the failure of its bind: taken (most often by
// a copy of the program that runs already), kept by Windows for itself, or
// any other failure, which the system's text tells alone.
std::string withrottle_portfehler(const std::exception& fehler);

// The announcement port, from any failure of opening it.
std::string anmeldeport_fehler(const std::exception& fehler);

} // namespace tarvok
