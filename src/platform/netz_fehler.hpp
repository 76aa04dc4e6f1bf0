#pragma once

#include "platform/system_fehler.hpp"

namespace tarvok {

// The failures of socket calls that callers treat apart from the others;
// every other one is a plain SystemFehler.

// A blocking call ran into its time limit. Kept apart because callers treat
// a timeout as "try again" rather than "give up".
class Zeitueberschreitung : public SystemFehler {
public:
    Zeitueberschreitung();
};

// The system had no descriptor, buffer or memory left for a new connection
// (EMFILE, ENFILE, ENOBUFS, ENOMEM; WSAEMFILE, WSAENOBUFS). The listener
// itself is fine: the connection waits in its queue until resources are
// free again, so the caller pauses and tries again instead of giving up.
class Ueberlastung : public SystemFehler {
public:
    explicit Ueberlastung(int code) : SystemFehler(code) {}
};

// Another socket holds the address and port a bind asked for (EADDRINUSE;
// WSAEADDRINUSE, or WSAEACCES with a socket on the port: see
// os::bindefehler). Kept apart because for a server's own port that is
// most often the same program, started a second time.
class AdresseBelegt : public SystemFehler {
public:
    explicit AdresseBelegt(int code) : SystemFehler(code) {}
};

// Windows refused the port, and no socket holds it (WSAEACCES): a port in
// one of the ranges it keeps for itself (Hyper-V, WSL 2, Docker and WinNAT
// take such ranges when it starts), or one a rule forbids. Kept apart
// because no second program is to be looked for then.
class PortGesperrt : public SystemFehler {
public:
    explicit PortGesperrt(int code) : SystemFehler(code) {}
};

} // namespace tarvok
