#include "platform/os_socket.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/uio.h>

namespace tarvok::os {

void netz_initialisieren() {}

int letzter_fehler() { return errno; }

std::string namensfehler_meldung(int code) { return ::gai_strerror(code); }

int zeitlimit_code() { return ETIMEDOUT; }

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

Bindefehler bindefehler_deuten(int code, const std::function<bool()>&) {
    return code == EADDRINUSE ? Bindefehler::belegt : Bindefehler::anderer;
}

Bindefehler bindefehler(Handle, int code, std::uint16_t) { return bindefehler_deuten(code, {}); }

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

bool frueherer_sendefehler(int code) { return code == ECONNREFUSED; }

void sendefehler_meldungen_abschalten(Handle) noexcept {}

long long datagramm_empfangen(Handle h, char* puffer, int laenge, sockaddr_in& absender, std::uint32_t* ziel,
                              std::uint32_t* schnittstelle) {
    iovec teil{puffer, static_cast<std::size_t>(laenge)};
    alignas(cmsghdr) char steuerung[CMSG_SPACE(sizeof(in_pktinfo))];
    msghdr m{};
    m.msg_name = &absender;
    m.msg_namelen = sizeof absender;
    m.msg_iov = &teil;
    m.msg_iovlen = 1;
    if (ziel != nullptr) {
        m.msg_control = steuerung;
        m.msg_controllen = sizeof steuerung;
    }
    const ssize_t n = ::recvmsg(h, &m, 0);
    if (n < 0 || ziel == nullptr) {
        return n;
    }
    *ziel = 0;
    *schnittstelle = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&m); c != nullptr; c = CMSG_NXTHDR(&m, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            in_pktinfo info{};
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            *ziel = ntohl(info.ipi_addr.s_addr);
            *schnittstelle = static_cast<std::uint32_t>(info.ipi_ifindex);
        }
    }
    return n;
}

// By index (ip_mreqn): a membership made by address would stay with the
// address when the interface is made anew, and leaving it could hit the
// wrong one of two entries with the same address.
int mitgliedschaft_aendern(Handle h, bool beitreten, in_addr gruppe, std::uint32_t index, in_addr) {
    ip_mreqn m{};
    m.imr_multiaddr = gruppe;
    m.imr_ifindex = static_cast<int>(index);
    return ::setsockopt(h, IPPROTO_IP, beitreten ? IP_ADD_MEMBERSHIP : IP_DROP_MEMBERSHIP, &m, sizeof m);
}

} // namespace tarvok::os
