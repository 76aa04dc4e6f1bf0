#include "platform/os_socket.hpp"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>

namespace tarvok::os {

void netz_initialisieren() {}

int letzter_fehler() { return errno; }

std::string namensfehler_text(int code) { return ::gai_strerror(code); }

bool wuerde_blockieren(int code) { return code == EAGAIN || code == EWOULDBLOCK || code == EINPROGRESS; }

bool unterbrochen(int code) { return code == EINTR; }

// ECONNABORTED, and the pending network errors that Linux passes on from
// the new connection, which accept(2) says to treat like EAGAIN.
bool annahme_verpasst(int code) {
    switch (code) {
    case ECONNABORTED:
    case ENETDOWN:
    case EPROTO:
    case ENOPROTOOPT:
    case EHOSTDOWN:
#ifdef ENONET
    case ENONET:
#endif
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH: return true;
    default: return false;
    }
}

bool ressourcen_knapp(int code) {
    return code == EMFILE || code == ENFILE || code == ENOBUFS || code == ENOMEM;
}

bool adresse_belegt(int code) { return code == EADDRINUSE; }

void schliessen(Handle h) noexcept { ::close(h); }

int nicht_blockierend_machen(Handle h) {
    const int flags = ::fcntl(h, F_GETFL, 0);
    return flags < 0 ? -1 : ::fcntl(h, F_SETFL, flags | O_NONBLOCK);
}

int warten(Handle h, bool schreiben, int millisekunden) {
    pollfd p{};
    p.fd = h;
    p.events = schreiben ? POLLOUT : POLLIN;
    return ::poll(&p, 1, millisekunden);
}

int sende_flags() { return MSG_NOSIGNAL; }

int ausstehender_fehler(Handle h) {
    int fehler = 0;
    socklen_t laenge = sizeof fehler;
    return ::getsockopt(h, SOL_SOCKET, SO_ERROR, &fehler, &laenge) == 0 ? fehler : errno;
}

int option_setzen(Handle h, int ebene, int name, int wert) {
    return ::setsockopt(h, ebene, name, &wert, sizeof wert);
}

int eigener_port_option() { return SO_REUSEADDR; }

} // namespace tarvok::os
